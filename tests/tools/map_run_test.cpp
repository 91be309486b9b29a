// The map runner on a copy of the built demo: held arrow keys walk the lead
// out of the village's exit onto the world map and into the town, with the
// cells the scene records give; under the X server the real window of both
// back ends is captured on the world map and in the town.
#include "demo_folder_copy.h"
#include "files/xml_config.h"
#include "support/temp_dir.h"
#include "support/test_gaps.h"

#include <SDL/SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";

// The walk: out of 青禾村 by its south exit, up the road and east into 澜州城.
const std::vector<std::string> kWalk = {"print:village", "hold:down:place=0", "print:world", "hold:up:y=228",
                                        "hold:right:place=1", "print:town"};

class MapRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        demo = new TempDir();
        copyDemoFolder(demo->path());
    }
    static void TearDownTestSuite()
    {
        delete demo;
        demo = nullptr;
    }
    // A fresh copy of the built demo with the settings of a run without
    // updater or first-run notice, and the back end asked for.
    static void copyDemo(const TempDir& to, int openGL)
    {
        std::filesystem::copy(demo->path(), to.path(), std::filesystem::copy_options::recursive |
                                                           std::filesystem::copy_options::overwrite_existing);
        CXMLConfig config(to.file("config.xml"), false);
        for (const char* key : {"FirstTimeRun", "AutoUpdate", "Audio"})
            config.setInt(key, 0, "");
        config.setInt("OpenGL", openGL, "");
        config.save();
    }
    static ProgramResult walk(const TempDir& folder, std::vector<std::string> extra,
                              const std::vector<std::string>& environment)
    {
        std::vector<std::string> argv = {kRunner, folder.path()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return runProgram(argv, folder.path(), environment, 120);
    }
    // The fields of a checkpoint line "LABEL: place P scene S world X Y
    // scene-cell X Y facing W S map M slot11 B record EX EY SX SY".
    struct Checkpoint {
        int place = -1, scene = -1, worldX = -1, worldY = -1, sceneX = -1, sceneY = -1, slot11 = -1;
        int entranceX = -2, entranceY = -2, startX = -2, startY = -2;
        std::string map;
    };
    static Checkpoint checkpoint(const std::string& output, const std::string& label)
    {
        Checkpoint c;
        const size_t at = output.find("\n" + label + ": ");
        if (at == std::string::npos)
            return c;
        std::istringstream line(output.substr(at + label.size() + 3, output.find('\n', at + 1) - at));
        std::string word;
        int facing[2];
        line >> word >> c.place >> word >> c.scene >> word >> c.worldX >> c.worldY >> word >> c.sceneX >> c.sceneY >>
            word >> facing[0] >> facing[1] >> word >> c.map >> word >> c.slot11 >> word >> c.entranceX >>
            c.entranceY >> c.startX >> c.startY;
        return c;
    }
    static TempDir* demo;
};
TempDir* MapRunTest::demo = nullptr;

TEST_F(MapRunTest, TheLeadWalksOutOfTheVillageAndIntoTheTown)
{
    TempDir folder;
    copyDemo(folder, 0);
    std::vector<std::string> keys = {"--keys"};
    keys.insert(keys.end(), kWalk.begin(), kWalk.end());
    const ProgramResult run = walk(folder, keys, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;

    const Checkpoint village = checkpoint(run.output, "village");
    EXPECT_EQ(village.place, 1);
    EXPECT_EQ(village.scene, 70);
    EXPECT_EQ(village.map, "scene");
    EXPECT_EQ(village.slot11, 0);

    // On the world map, on the village's entrance cell.
    const Checkpoint world = checkpoint(run.output, "world");
    EXPECT_EQ(world.place, 0);
    EXPECT_EQ(world.map, "world");
    EXPECT_EQ(world.worldX, village.entranceX);
    EXPECT_EQ(world.worldY, village.entranceY);

    // In the town, on its start cell, saved in the automatic slot first.
    const Checkpoint town = checkpoint(run.output, "town");
    EXPECT_EQ(town.place, 1);
    EXPECT_EQ(town.scene, 71);
    EXPECT_EQ(town.map, "scene");
    EXPECT_EQ(town.sceneX, town.startX);
    EXPECT_EQ(town.sceneY, town.startY);
    EXPECT_EQ(town.worldX, town.entranceX);
    EXPECT_EQ(town.slot11, 1);
    EXPECT_TRUE(folder.exists("save/mirel_save11.zx"));
    EXPECT_LT(run.output.find("Game progress 11 is saved."), run.output.find("Enter scene 71."));
}

TEST_F(MapRunTest, AStepThatNeverEndsIsReportedStuck)
{
    TempDir folder;
    copyDemo(folder, 0);
    const ProgramResult run =
        walk(folder, {"--keys", "hold:up:place=4"}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("\nstuck\n"), std::string::npos) << run.output;
}

// Distinct colours of a PNG file; 0 when it cannot be read.
size_t distinctColours(const std::string& path)
{
    SDL_Surface* picture = IMG_Load(path.c_str());
    if (!picture)
        return 0;
    std::set<uint32_t> colours;
    SDL_LockSurface(picture);
    for (int y = 0; y < picture->h; y += 2) {
        for (int x = 0; x < picture->w; x += 2) {
            const uint8_t* p =
                static_cast<const uint8_t*>(picture->pixels) + y * picture->pitch + x * picture->format->BytesPerPixel;
            uint32_t value = 0;
            std::memcpy(&value, p, picture->format->BytesPerPixel);
            colours.insert(value);
        }
    }
    SDL_UnlockSurface(picture);
    SDL_FreeSurface(picture);
    return colours.size();
}

TEST_F(MapRunTest, AnEventRunsInTheEnteredSceneWithOneKeyPerWait)
{
    TempDir folder;
    copyDemo(folder, 0);
    const std::string shots = folder.file("shots");
    std::filesystem::create_directories(shots);
    // The opening of 青禾村: its talks wait for keys, its walk does not.
    std::vector<std::string> args = {"--event", "691", "--shots", shots, "--keys"};
    args.insert(args.end(), 20, "return");
    const ProgramResult run = walk(folder, args, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const size_t walkTrace = run.output.find("Instruction 30 is called. Parameter length = 4, para: ");
    const size_t state = run.output.find("\nstate: 1 ");
    ASSERT_NE(walkTrace, std::string::npos) << run.output;
    ASSERT_NE(state, std::string::npos) << run.output;
    EXPECT_LT(walkTrace, state);
    EXPECT_NE(run.output.find("\nbag: ", state), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nteam: 0 -1 ", state), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\ndone\n", state), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(shots + "/wait01.png"));

    // The same event without keys: its first talk waits for ever.
    TempDir again;
    copyDemo(again, 0);
    const ProgramResult waiting =
        walk(again, {"--event", "691"}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(waiting.exitStatus, 1) << waiting.output;
    EXPECT_NE(waiting.output.find("\nstuck\n"), std::string::npos) << waiting.output;
    EXPECT_EQ(waiting.output.find("\nstate: "), std::string::npos) << waiting.output;
}

TEST_F(MapRunTest, TheRealWindowOfBothBackEndsIsCapturedOnTheWorldMapAndInTheTown)
{
    const std::string display = requireDisplay();
    if (display.empty())
        return;
    // For a look: the pictures stay in the build tree.
    const std::string shots = std::string(MIREL_BINARY_DIR) + "/map_run_shots";
    std::filesystem::create_directories(shots);
    for (int openGL : {0, 1}) {
        SCOPED_TRACE(openGL);
        const std::string suffix = openGL ? "-gl" : "-sw";
        const std::vector<std::string> keys = {"--shots", shots, "--xwd", "--keys", "hold:down:place=0",
                                               "wait:300", "shot:world" + suffix, "hold:up:y=228",
                                               "hold:right:place=1", "wait:300", "shot:town" + suffix};
        // A loaded X server now and then refuses a connection: that alone is tried again.
        ProgramResult run;
        for (int attempt = 1; attempt <= 5; ++attempt) {
            TempDir folder;
            copyDemo(folder, openGL);
            run = walk(folder, keys, {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + display});
            if (run.output.find("Couldn't open X11 display") == std::string::npos)
                break;
        }
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_EQ(run.output.find("capture failed"), std::string::npos) << run.output;
        for (const char* name : {"world", "town"}) {
            const std::string path = shots + "/" + name + suffix + ".png";
            EXPECT_GT(distinctColours(path), 20u) << path << "\n" << run.output;
        }
    }
}

} // namespace
