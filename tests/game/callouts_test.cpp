// One shape for what a lower layer reaches above itself: each layer's
// `...Callouts` struct (and the picture and system-function tables handed
// down beside them), filled by the program in game/engine_hooks.cpp and
// nowhere else in src/, neither directly nor through a reference bound to
// them; what tests and the runners set lives in the layers' seams headers
// and is never set by the engine.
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

// The lines of the source files below src/ (other than `except`) that hold
// one of the `words` and match `pattern`, as "path:line: text".
std::vector<std::string> sourceLinesMatching(const std::regex& pattern, const std::vector<std::string>& except,
                                             const std::vector<std::string>& words)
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
            const auto holds = [&code](const std::string& word) { return code.find(word) != std::string::npos; };
            if (std::any_of(words.begin(), words.end(), holds) && std::regex_search(code, pattern))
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

namespace {

// An assignment to a slot (or a whole group) of any layer's callouts, or to
// one of the two tables the program hands down beside them: the picture
// look-up's tables and the scripts' system-function rows.
const std::regex kFilled(R"(\b((base|platform|script|ui|world|battle|screens)Callouts(\.[A-Za-z_]+)*|)"
                         R"(pictureTables(\.[A-Za-z_]+)*|systemFunctionTable)\s*=[^=])");
// A reference or a pointer that may change a callouts struct or a group of it,
// bound to it: what is set through it is set outside the hook file too.  A
// const one only reads.
const std::regex kBound(R"(^(?!.*\bconst\s+[A-Za-z_][\w:<>]*\s*[&*]).*\b[A-Za-z_][\w:<>]*\s*[&*]\s*[A-Za-z_]\w*\s*=)"
                        R"(\s*&?\s*(base|platform|script|ui|world|battle|screens)Callouts\b)");

} // namespace

TEST(Callouts, AreFilledOnlyByTheProgramsHookFile)
{
    const std::vector<std::string> lines =
        sourceLinesMatching(kFilled, {"game/engine_hooks.cpp"}, {"Callouts", "pictureTables", "systemFunctionTable"});
    EXPECT_TRUE(lines.empty()) << joined(lines);
    const std::vector<std::string> bound = sourceLinesMatching(kBound, {"game/engine_hooks.cpp"}, {"Callouts"});
    EXPECT_TRUE(bound.empty()) << joined(bound);
}

// The two patterns see what they are for, and no more.
TEST(Callouts, TheCheckSeesAssignmentsAndBoundReferences)
{
    const struct {
        const char* line;
        bool filled, bound;
    } rows[] = {
        {"    worldCallouts.maps.openMainMenu = openMainMenu;", true, false},
        {"    battleCallouts = BattleCallouts{};", true, false},
        {"    pictureTables = PictureTables{};", true, false},
        {"    pictureTables.worldMap = &gameData.WorldMapPictures;", true, false},
        {"    systemFunctionTable = systemFunctionRows;", true, false},
        {"    if (worldCallouts.maps.openMainMenu == nullptr)", false, false},
        {"    EventCallouts& events = worldCallouts.events;", false, true},
        {"    auto& slots = uiCallouts;", false, true},
        {"    BattleScriptCallouts* battle = &worldCallouts.battle;", false, true},
        {"    const BattleScriptCallouts& battle = worldCallouts.battle;", false, false},
        {"    const auto* maps = &worldCallouts.maps;", false, false},
        {"    if (worldCallouts.showTitleMenu)", false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(std::regex_search(row.line, kFilled), row.filled) << row.line;
        EXPECT_EQ(std::regex_search(row.line, kBound), row.bound) << row.line;
    }
}

TEST(Callouts, TestSeamsAreNeverSetByTheEngine)
{
    // Their definitions and the menus' table connecting its screens are the
    // only places that name them on the left of an assignment.
    const std::vector<std::string> seams = {"battleCommandSource", "battleRandomSource", "battleTraceSink",
                                            "actionShownObserver", "playbackPausePointHook", "eventSourceFactory",
                                            "textDrawListener", "menuScreens", "replayPlaybackRunner",
                                            "pictureDecoderWatch"};
    std::string names;
    for (const std::string& seam : seams)
        names += (names.empty() ? "" : "|") + seam;
    const std::regex set("\\b(" + names + ")\\s*=[^=]");
    const std::vector<std::string> lines =
        sourceLinesMatching(set,
                            {"battle/battle_seams.cpp", "ui/ui_seams.cpp", "graphics/graphics_seams.cpp",
                             "screens/menus/menu_screens.cpp", "screens/replay_panel.cpp"},
                            seams);
    EXPECT_TRUE(lines.empty()) << joined(lines);

    // The platform's and the log's seams are setters, named only where they
    // are declared and defined.
    const std::regex called(R"(\b(setPlatformClock|setPlatformInput|setSystemMessageHook|setInputTextHook|)"
                            R"(setLogSink|flushLogLine)\s*\()");
    const std::vector<std::string> calls =
        sourceLinesMatching(called,
                            {"platform/platform_seams.h", "platform/sdl_platform.cpp", "platform/desktop.cpp",
                             "base/base_seams.h", "base/log.cpp"},
                            {"setPlatform", "Hook", "setLogSink", "flushLogLine"});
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
