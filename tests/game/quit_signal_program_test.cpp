// SIGTERM and SIGINT end the game program in every state, also while one of
// the desktop's boxes waits for its OK: the first-run notice, shown before SDL
// is up, closes and the game quits normally; the box that reports a failure
// (here: SDL finds no video driver) closes and the game ends with the
// failure's status.  The box is seen on the X server before the signal is
// sent.
#include "support/game_process.h"

#include "files/xml_config.h"
#include "support/temp_dir.h"
#include "support/test_gaps.h"
#include "support/text.h"
#include "support/x_windows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

// The leaks of the system's libraries that every test program suppresses
// (support/test_environment.cpp); the game program started here shows the
// toolkit's boxes and keeps them too.
extern "C" const char* __lsan_default_suppressions();

namespace {

TEST(QuitSignalInABox, TheDesktopsBoxesCloseAndTheGameEnds)
{
    const std::string display = requireDisplay();
    if (display.empty())
        return;
    const char* binary = std::getenv("MIREL_BINARY");
    ASSERT_NE(binary, nullptr);
    const XWindowWatch watch(display);
    ASSERT_TRUE(watch.connected()) << display;

    struct Case {
        const char* name;
        int firstTimeRun;
        std::string title;   // the box's, UTF-8
        std::string console; // a part of what the closed box leaves on the console
        int status;          // a normal quit, or the failure's
    };
    const Case cases[] = {
        {"the first-run notice, before SDL is up", 1, utf8(u8"欢迎 welcome"),
         utf8(u8"欢迎 welcome: 感谢您玩玉简绛霓录。"), 0},
        {"the box reporting a failure", 0, "Error", "Error: Exception caught.\nError number: 9.", 1},
    };
    for (const Case& c : cases) {
        for (const int signal : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(signal));
            TempDir data;
            writeStartableDataFolder(data.path(), {{"FirstTimeRun", c.firstTimeRun}, {"OpenGL", 1}});
            std::ofstream(data.file("leaks.supp")) << __lsan_default_suppressions();
            const GameRun run = runProgramWhen(
                {binary}, data.path(),
                {"DISPLAY=" + display, "SDL_VIDEODRIVER=nosuchdriver", "MIREL_CONSOLE_DIALOGS=0",
                 "LSAN_OPTIONS=print_suppressions=0:suppressions=" + data.file("leaks.supp")},
                [&](pid_t child, const std::string&) { return watch.shows(child, c.title); }, signal);
            ASSERT_TRUE(run.reachedMarker) << "the box never showed\n" << run.output;
            EXPECT_TRUE(run.stillRunning) << run.output;
            EXPECT_EQ(run.exitStatus, c.status) << run.output;
            EXPECT_NE(run.output.find(c.console), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("Platform closed."), std::string::npos) << run.output; // the whole shutdown
            // The notice never had its OK: it shows again next time.
            EXPECT_EQ(CXMLConfig(data.file("config.xml"), false, true).getInt("FirstTimeRun", 0, ""),
                      c.firstTimeRun);
        }
    }
}

} // namespace
