// One shape for what a lower layer reaches above itself: each layer's
// `...Callouts` struct, filled by the program in game/engine_hooks.cpp and
// nowhere else in src/; what tests and the runners set lives in the layers'
// seams headers and is never set by the engine.
#include "base/base_callouts.h"
#include "battle/screens/battle_callouts.h"
#include "platform/platform_callouts.h"
#include "screens/screens_callouts.h"
#include "script/script_callouts.h"
#include "ui/ui_callouts.h"
#include "world/world_callouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The lines of the source files below src/ (other than `except`) that match
// `pattern`, as "path:line: text".
std::vector<std::string> sourceLinesMatching(const std::regex& pattern, const std::vector<std::string>& except)
{
    const fs::path root = fs::path(MIREL_SOURCE_DIR) / "src";
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        if (std::find(except.begin(), except.end(), relative) != except.end())
            continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const size_t comment = line.find("//");
            const std::string code = comment == std::string::npos ? line : line.substr(0, comment);
            if (std::regex_search(code, pattern))
                found.push_back(relative + ":" + std::to_string(number) + ": " + line);
        }
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::ostringstream out;
    for (const std::string& line : lines)
        out << line << '\n';
    return out.str();
}

} // namespace

TEST(Callouts, AreFilledOnlyByTheProgramsHookFile)
{
    // An assignment to a slot (or a whole group) of any layer's callouts.
    const std::regex filled(R"(\b(base|platform|script|ui|world|battle|screens)Callouts(\.[A-Za-z_]+)*\s*=[^=])");
    const std::vector<std::string> lines = sourceLinesMatching(filled, {"game/engine_hooks.cpp"});
    EXPECT_TRUE(lines.empty()) << joined(lines);
}

TEST(Callouts, TestSeamsAreNeverSetByTheEngine)
{
    // Their definitions and the menus' table connecting its screens are the
    // only places that name them on the left of an assignment.
    const std::regex set(R"(\b(battleCommandSource|battleRandomSource|battleTraceSink|actionShownObserver|)"
                         R"(playbackPausePointHook|eventSourceFactory|textDrawListener|menuScreens)\s*=[^=])");
    const std::vector<std::string> lines =
        sourceLinesMatching(set, {"battle/battle_seams.cpp", "ui/ui_seams.cpp", "graphics/graphics_seams.cpp",
                                  "screens/menus/menu_screens.cpp"});
    EXPECT_TRUE(lines.empty()) << joined(lines);

    // The platform's seams are setters, named only where they are declared
    // and defined.
    const std::regex called(R"(\b(setPlatformClock|setPlatformInput|setSystemMessageHook|setInputTextHook)\s*\()");
    const std::vector<std::string> calls =
        sourceLinesMatching(called, {"platform/platform_seams.h", "platform/sdl_platform.cpp", "platform/desktop.cpp"});
    EXPECT_TRUE(calls.empty()) << joined(calls);
}

namespace {
void noMessageBox(const char*, const char*) {}
void nothing() {}
void noFullScreen(int) {}
void noBag(int) {}
CGraphInterface* noPortrait(int)
{
    return nullptr;
}
} // namespace

// A reset gives every slot its default again: empty, or for the quit request
// the game's end at once.
TEST(Callouts, AResetGivesEverySlotItsDefault)
{
    BaseCallouts base;
    base.messageBox = noMessageBox;
    base.reset();
    EXPECT_EQ(base.messageBox, nullptr);

    PlatformCallouts platform;
    platform.closing = nothing;
    platform.leaveFullScreen = nothing;
    platform.reset();
    EXPECT_EQ(platform.closing, nullptr);
    EXPECT_EQ(platform.leaveFullScreen, nullptr);

    ScriptCallouts script;
    script.loopPass = nothing;
    script.setUp = nothing;
    script.reset();
    EXPECT_EQ(script.loopPass, nullptr);
    EXPECT_EQ(script.setUp, nullptr);

    UiCallouts ui;
    ui.quitRequest = nothing;
    ui.rolePortrait = noPortrait;
    ui.reset();
    EXPECT_EQ(ui.quitRequest, &throwGameQuit);
    EXPECT_EQ(ui.rolePortrait, nullptr);

    WorldCallouts world;
    world.savedSlotLoaded = nothing;
    world.events.summonCompanion = nothing;
    world.maps.openMainMenu = nothing;
    world.battle.runningMap = [] { return 3; };
    world.reset();
    EXPECT_EQ(world.savedSlotLoaded, nullptr);
    EXPECT_EQ(world.events.summonCompanion, nullptr);
    EXPECT_EQ(world.maps.openMainMenu, nullptr);
    EXPECT_EQ(world.battle.runningMap, nullptr);

    BattleCallouts battle;
    battle.lookAtBag = noBag;
    battle.showBattleRoleList = nothing;
    battle.reset();
    EXPECT_EQ(battle.lookAtBag, nullptr);
    EXPECT_EQ(battle.showBattleRoleList, nullptr);

    ScreensCallouts screens;
    screens.setFullScreen = noFullScreen;
    screens.reset();
    EXPECT_EQ(screens.setFullScreen, nullptr);
}
