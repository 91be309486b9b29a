// The battle runner's suites: one copy of the demo folder for the suite, set
// for a headless run without updater, first-run notice, sound, battle help or
// end tips, at battle speed 4, and a runner started on it.
#pragma once

#include "demo_folder_copy.h"
#include "files/xml_config.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline const std::string kBattleRun = std::string(MIREL_BINARY_DIR) + "/tests/runners/battle_run/battle_run";

class BattleRunSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        demo = new TempDir();
        copyDemoFolder(demo->path());
        CXMLConfig config(demo->file("config.xml"), false);
        for (const char* key : {"FirstTimeRun", "AutoUpdate", "Audio", "OpenGL", "ShowHelpWhenBattle",
                                "ShowTipWhenBattleEnd"})
            config.setInt(key, 0, "");
        config.setInt("BattleSpeed", 4, "");
        config.save();
    }
    static void TearDownTestSuite()
    {
        delete demo;
        demo = nullptr;
    }
    // `program` with `arguments` in the suite's folder, dummy video and audio,
    // at most 120 seconds.
    static ProgramResult run(const std::string& program, std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), program);
        return runProgram(arguments, demo->path(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, 120);
    }
    static inline TempDir* demo = nullptr;
};
