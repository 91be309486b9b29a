// The replay panel through the map runner's title mode, on a copy of the
// built demo holding one kept replay of a demo battle: the title's replay
// button opens the panel, the replay plays under the playback bar, a pause
// holds it, a click on the bar while paused jumps there and stays paused,
// and played to its end the battle gives back the panel, the game as it was
// and then the title.
#include "demo_folder_copy.h"
#include "hostile_replays.h"
#include "runner_lines.h"
#include "shot_pixels.h"
#include "shot_texts.h"
#include "battle/commands/attack_info.h"
#include "battle/replays/replay_info.h"
#include "files/compressed_file.h"
#include "files/xml_config.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace map_run_replay {

const std::string kReplayRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";

// The fields of "LABEL: playback P playing Y seeking S held H action A of N".
struct PlaybackLine {
    int playback = -1, playing = -1, seeking = -1, held = -1, action = -2, actions = -1;
};

PlaybackLine playbackLine(const std::string& output, const std::string& label)
{
    PlaybackLine p;
    std::istringstream line(lineOf(output, label));
    std::string word;
    line >> word >> p.playback >> word >> p.playing >> word >> p.seeking >> word >> p.held >> word >> p.action >>
        word >> p.actions;
    return p;
}

// How many colours a picture shows, counted on a grid of every fourth pixel:
// a blank or single-coloured picture shows one or two.
size_t coloursShown(const Shot& shot)
{
    std::set<int> colours;
    for (int y = 0; y < shot.height; y += 4)
        for (int x = 0; x < shot.width; x += 4)
            colours.insert(shot.at(x, y).r << 16 | shot.at(x, y).g << 8 | shot.at(x, y).b);
    return colours.size();
}

// The playback bar's green fill along its inner progress bar (x 12 to 247 at
// y 408).
int barFill(const Shot& shot)
{
    int green = 0;
    for (int x = 12; x < 248 && !shot.empty(); ++x)
        green += shot.at(x, 408).g > 200 && shot.at(x, 408).r < 60;
    return green;
}

// Yellow pixels (the status line's text) in a box of a picture.
int yellowIn(const Shot& shot, int left, int top, int right, int bottom)
{
    int yellow = 0;
    for (int y = top; y < bottom && y < shot.height; ++y)
        for (int x = left; x < right && x < shot.width; ++x)
            yellow += shot.at(x, y).r > 200 && shot.at(x, y).g > 200 && shot.at(x, y).b < 100;
    return yellow;
}

class MapRunReplayTest : public DemoFolderSuite {
protected:
    // A fresh copy of the demo (no updater, first-run notice or sound) with
    // the kept replay of the bandit fight in its replay folder.
    static void copyDemoWithReplay(const TempDir& to)
    {
        copyDemo(to);
        std::filesystem::create_directories(to.file("replay"));
        std::filesystem::copy_file(std::string(MIREL_TEST_FIXTURES) + "/replays/bandits_turns.zyrrep",
                                   to.file("replay/bandits.zyrrep"));
    }
    static ProgramResult fromTitle(const TempDir& folder, const std::vector<std::string>& keys)
    {
        std::vector<std::string> argv = {kReplayRunner, folder.path(), "--title", "--shots", folder.file("shots"), "--keys"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        return runProgram(argv, folder.path(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    }
};

// The title's replay button opens the panel over a kept replay; the replay
// opens paused, its help comes with the first press of play, a pause holds
// it, a click on the bar while paused jumps there and it stays paused; played
// to its end, the panel, the game as the title left it and the title come
// back, without the playback's status line.
TEST_F(MapRunReplayTest, AKeptReplayPlaysFromTheTitleAndASeekWhilePausedStaysPaused)
{
    TempDir folder;
    copyDemoWithReplay(folder);
    std::filesystem::create_directories(folder.file("shots"));
    // The inner progress bar runs from x 12 to 247 at y 406 to 411: a click
    // at x 200 asks for action 47 x 188 / 236 = 37.  The help dialog is of
    // the panel's kind (114), the field 113.  The pause is pressed 2.5 s into
    // the play, while the field has the focus (a space given while an actor's
    // mini status page waits only closes the page).
    const ProgramResult run = fromTitle(
        folder, {"state:before", "tap:right", "wait:100", "tap:return", "wait:focus=114", "tap:down", "wait:200",
                 "screen:listed", "shot:replays", "tap:1", "wait:battle=1", "wait:500", "playback:opened",
                 "shot:start", "tap:space", "wait:playing=1", "wait:focus=114", "shot:help", "tap:return",
                 "wait:focus=113", "wait:2500", "tap:space", "wait:playing=0", "wait:300", "playback:paused",
                 "shot:paused", "wait:600", "playback:still", "mclick:200:408", "wait:300", "wait:seeking=0",
                 "wait:held=1", "playback:seek", "shot:seek", "wait:800", "playback:stays", "shot:stays",
                 "tap:space", "wait:playing=1", "taps:return:battle=0", "wait:focus=114", "screen:back",
                 "state:after", "shot:back", "tap:escape", "wait:focus=123", "print:title", "shot:title"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    EXPECT_EQ(lineOf(run.output, "listed"), "replays 1 current 0 playable 1 item bandits") << run.output;

    // Opened paused at its start; the kept record holds 47 actions.
    const PlaybackLine opened = playbackLine(run.output, "opened");
    EXPECT_EQ(opened.playback, 1) << run.output;
    EXPECT_EQ(opened.playing, 0);
    EXPECT_EQ(opened.actions, 47);
    EXPECT_LE(opened.action, 0);
    // Played a while, then paused: it goes no further.
    const PlaybackLine paused = playbackLine(run.output, "paused");
    const PlaybackLine still = playbackLine(run.output, "still");
    EXPECT_EQ(paused.playing, 0) << run.output;
    EXPECT_GE(paused.action, 0);
    EXPECT_LT(paused.action, 37);
    EXPECT_EQ(still.action, paused.action) << "a paused replay went on";
    // The click on the bar while paused: the battle ran silently to action
    // 37 and holds there, still paused.
    const PlaybackLine seek = playbackLine(run.output, "seek");
    const PlaybackLine stays = playbackLine(run.output, "stays");
    EXPECT_EQ(seek.playing, 0) << run.output;
    EXPECT_EQ(seek.seeking, 0);
    EXPECT_EQ(seek.held, 1);
    EXPECT_EQ(seek.action, 37);
    EXPECT_EQ(stays.action, 37) << "the seek made while paused went on playing";
    EXPECT_EQ(stays.playing, 0);

    // Played to its end: the panel with its item, the game as the title
    // left it, then the title.
    EXPECT_EQ(lineOf(run.output, "back"), "replays 1 current 0 playable 1 item bandits") << run.output;
    EXPECT_FALSE(lineOf(run.output, "before").empty()) << run.output;
    EXPECT_EQ(lineOf(run.output, "after"), lineOf(run.output, "before"));
    const std::string title = lineOf(run.output, "title");
    EXPECT_NE(title.find(" title 1 "), std::string::npos) << title;
    EXPECT_NE(title.find(" focus 123 "), std::string::npos) << title;

    // Every picture shows something; the bar fills as the record plays, at
    // the clicked place after the seek, and is gone with the battle.
    std::map<std::string, Shot> shots;
    for (const char* name : {"replays", "start", "help", "paused", "seek", "stays", "back", "title"}) {
        shots[name] = loadShot(folder.file(std::string("shots/") + name + ".png"));
        ASSERT_FALSE(shots[name].empty()) << name;
        EXPECT_GT(coloursShown(shots[name]), 20u) << name << " is blank";
    }
    EXPECT_LT(barFill(shots["start"]), 30);
    EXPECT_GT(barFill(shots["seek"]), 150);
    EXPECT_LT(barFill(shots["seek"]), 236);
    EXPECT_EQ(barFill(shots["stays"]), barFill(shots["seek"]));
    EXPECT_EQ(barFill(shots["back"]), 0);
    // The status line of the playback (yellow text at the top left) is gone
    // from the panel and the title.
    for (const char* name : {"back", "title"})
        EXPECT_EQ(yellowIn(shots[name], 0, 0, 120, 28), 0) << name << " keeps the playback's status line";
}

// The window closed while a seek runs: the quit question stands on the
// field as the seek has left it, not on a black screen; answered 否, the
// seek goes on to its action.
TEST_F(MapRunReplayTest, TheQuitQuestionAskedDuringASeekStandsOnTheField)
{
    TempDir folder;
    copyDemoWithReplay(folder);
    std::filesystem::create_directories(folder.file("shots"));
    const ProgramResult run = fromTitle(
        folder, {"tap:right", "wait:100", "tap:return", "wait:focus=114", "tap:down", "wait:200", "tap:1",
                 "wait:battle=1", "wait:held=1", "tap:space", "wait:focus=114", "tap:return", "wait:playing=1",
                 "wait:500", "mclick:246:408", "wait:seeking=2", "close", "wait:focus=104", "playback:asked",
                 "shot:asked", "tap:escape", "wait:seeking=0", "playback:after"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    EXPECT_NE(lineOf(run.output, "asked").find(" seeking 1 "), std::string::npos) << run.output;
    EXPECT_NE(lineOf(run.output, "after").find(" seeking 0 "), std::string::npos) << run.output;
    const Shot asked = loadShot(folder.file("shots/asked.png"));
    ASSERT_FALSE(asked.empty());
    // Above the question's box and between it and the playback bar.
    int black = 0, all = 0;
    for (const auto& [top, bottom] : {std::pair{0, 100}, std::pair{230, 390}})
        for (int y = top; y < bottom; y += 2)
            for (int x = 0; x < 640; x += 2, ++all) {
                const ShotPixel& p = asked.at(x, y);
                black += p.r < 8 && p.g < 8 && p.b < 8;
            }
    EXPECT_LT(black, all / 10) << "the question stands on a black screen";
}

// A seek asked for at the playback's first hold (the battle-start hook shows
// its effects before the replay's help) runs to its action without waiting
// for a key, and holds there paused.
TEST_F(MapRunReplayTest, ASeekAtTheFirstHoldRunsToItsActionWithoutAKey)
{
    TempDir folder;
    copyDemoWithReplay(folder);
    std::filesystem::create_directories(folder.file("shots"));
    const ProgramResult run =
        fromTitle(folder, {"tap:right", "wait:100", "tap:return", "wait:focus=114", "tap:down", "wait:200", "tap:1",
                           "wait:held=1", "playback:first", "ctrl+right", "wait:seeking=0", "wait:held=1",
                           "playback:seek", "shot:seek"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    const PlaybackLine first = playbackLine(run.output, "first");
    EXPECT_EQ(first.held, 1) << run.output;
    EXPECT_LE(first.action, 0);
    const PlaybackLine seek = playbackLine(run.output, "seek");
    EXPECT_EQ(seek.seeking, 0) << run.output;
    EXPECT_EQ(seek.playing, 0);
    EXPECT_EQ(seek.held, 1);
    EXPECT_EQ(seek.action, 10);
    EXPECT_GT(barFill(loadShot(folder.file("shots/seek.png"))), 40);
}

// The kept bandit fight damaged in one field each, as a player's copy may
// be, played through the panel on screen: each is listed by its header, and
// either refused by the check when it is played (the notice of a replay the
// panel cannot play, then marked "? ", play disabled) or played until its
// record cannot go on, where the playback stops with its message; a key closes it
// and the panel comes back.  None holds the game: every playback ends within
// a bounded game time.
TEST_F(MapRunReplayTest, EveryKindOfDamageIsRefusedOrEndsItsPlaybackOnScreen)
{
    TempDir folder;
    copyDemo(folder);
    std::filesystem::create_directories(folder.file("replay"));
    const std::string kept = std::string(MIREL_TEST_FIXTURES) + "/replays/bandits_turns.zyrrep";
    const auto loaded = [&kept] {
        auto replay = std::make_unique<CReplayInfo>();
        EXPECT_GT(replay->loadFromFile(kept.c_str()), 0);
        return replay;
    };
    // The first turn of a role, its first command, and its first list's first effect.
    const auto firstTurn = [](CReplayInfo& r) -> ReplayAction& {
        for (ReplayAction& action : r.actions)
            if (action.actor >= 0 && !action.attacks.empty() && !action.damageLists.empty() &&
                !action.damageLists[0].empty())
                return action;
        ADD_FAILURE() << "no turn with a command and its effects";
        return r.actions[0];
    };
    const std::unique_ptr<CReplayInfo> original = loaded();
    const std::string turn = std::to_string(&firstTurn(*original) - original->actions.data() + 1);
    struct Damage {
        const char* name;
        std::function<void(CReplayInfo&)> change;
        const char* stop; // the playback's end ("" refused, "result" played to its end)
    };
    const auto actor = [&](int16_t a) { return [&firstTurn, a](CReplayInfo& r) { firstTurn(r).attacks[0].actor = a; }; };
    // The log (UTF-8 on the console) names the action as the bar counts it.
    const std::string commandStop = utf8(u8"录像第") + turn + utf8(u8"个行动的指令属于战场上没有的人物");
    const std::string turnStop = utf8(u8"录像第") + turn + utf8(u8"个行动属于战场上没有的人物");
    const std::string effectStop = utf8(u8"录像第") + turn + utf8(u8"个行动的效果属于战场上没有的人物");
    const Damage damages[] = {
        {"d01_actor_minus2", actor(-2), ""},
        {"d02_actor_64", actor(64), commandStop.c_str()},
        {"d03_actor_99", actor(99), commandStop.c_str()},
        {"d04_actor_30000", actor(30000), commandStop.c_str()},
        {"d05_actor_minus32768", actor(-32768), ""},
        {"d06_code_14", [&](CReplayInfo& r) { firstTurn(r).attacks[0].command = 14; }, ""},
        {"d07_code_none", [&](CReplayInfo& r) { firstTurn(r).attacks[0].command = CMD_NONE; }, "result"},
        {"d08_turn_64", [&](CReplayInfo& r) { firstTurn(r).actor = 64; }, turnStop.c_str()},
        {"d09_effect_64", [&](CReplayInfo& r) { firstTurn(r).damageLists[0][0].battleIndex = 64; },
         effectStop.c_str()},
        {"d10_effect_minus5", [&](CReplayInfo& r) { firstTurn(r).damageLists[0][0].battleIndex = -5; }, ""},
        {"d11_no_actions", [](CReplayInfo& r) { r.actions.clear(); }, ""},
    };
    for (const Damage& d : damages) {
        const std::unique_ptr<CReplayInfo> replay = loaded();
        d.change(*replay);
        replay->saveToFile(folder.file(std::string("replay/") + d.name + ".zyrrep").c_str());
    }
    // The counts of the state arts and of the team states (both empty in the
    // record) raised: the payload's bytes after them read as table entries.
    ASSERT_TRUE(original->stateArts.empty() && original->teamStateArts.empty() && original->stateSkillTable.empty());
    const std::vector<uint8_t> payload = original->serialized();
    const std::unique_ptr<CReplayInfo> bare = loaded();
    bare->actions.clear();
    // The bare payload ends with the counts of the state arts, the team
    // states, the state skills and the actions.
    const size_t stateCountAt = bare->serialized().size() - 16;
    for (const auto& [name, at, count] : {std::tuple{"d12_state_arts_2", stateCountAt, 2},
                                          std::tuple{"d13_team_states_3", stateCountAt + 4, 3}}) {
        std::vector<uint8_t> bytes = payload;
        ASSERT_EQ(bytes[at] | bytes[at + 1] | bytes[at + 2] | bytes[at + 3], 0);
        bytes[at] = uint8_t(count);
        ASSERT_GT(writeCompressedDocument(bytes.data(), int32_t(bytes.size()),
                                          folder.file(std::string("replay/") + name + ".zyrrep").c_str(), true, true),
                  0);
    }
    const int listed = int(std::size(damages)) + 2;

    std::vector<std::string> argv = {kReplayRunner, folder.path(), "--title", "--keys", "tap:right", "wait:100",
                                     "tap:return", "wait:focus=114"};
    std::vector<int> played;
    for (int i = 1; i <= listed; ++i) {
        const std::string n = std::to_string(i);
        for (const std::string& step : {std::string("tap:down"), std::string("wait:200"), "screen:item" + n,
                                        std::string("tap:1"), std::string("wait:300")})
            argv.push_back(step);
        const bool playable = i <= int(std::size(damages)) && *damages[i - 1].stop != '\0';
        if (!playable) {
            // The notice of a replay the panel cannot play, which a key closes.
            for (const std::string& step : {std::string("wait:focus=101"), "playback:not" + n,
                                            std::string("tap:return"), std::string("wait:focus=114"),
                                            "screen:after" + n})
                argv.push_back(step);
            continue;
        }
        played.push_back(i);
        // Play; the replay's help; then keys that nothing but a box takes.
        for (const std::string& step : {std::string("wait:battle=1"), std::string("tap:space"),
                                        std::string("wait:playing=1"), std::string("wait:focus=114"),
                                        std::string("tap:return"), std::string("taps:x:battle=0"),
                                        std::string("wait:focus=114"), "screen:after" + n})
            argv.push_back(step);
    }
    const ProgramResult run = runProgram(argv, folder.path(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    for (int i = 1; i <= listed; ++i) {
        const std::string n = std::to_string(i);
        const std::string name = i <= int(std::size(damages)) ? damages[i - 1].name : i == listed - 1
                                                                                           ? "d12_state_arts_2"
                                                                                           : "d13_team_states_3";
        SCOPED_TRACE(name);
        const bool playable = std::find(played.begin(), played.end(), i) != played.end();
        // Listed by its header, which fits; the whole check comes with the play.
        EXPECT_EQ(lineOf(run.output, "item" + n), "replays " + std::to_string(listed) + " current " +
                                                      std::to_string(i - 1) + " playable 1 item " + name)
            << run.output;
        if (!playable) {
            EXPECT_EQ(lineOf(run.output, "not" + n), "no battle");
            EXPECT_EQ(lineOf(run.output, "after" + n), "replays " + std::to_string(listed) + " current " +
                                                           std::to_string(i - 1) + " playable 0 item ? " + name);
            continue;
        }
        EXPECT_EQ(lineOf(run.output, "after" + n), "replays " + std::to_string(listed) + " current " +
                                                       std::to_string(i - 1) + " playable 1 item " + name);
        const std::string stop = damages[i - 1].stop;
        EXPECT_NE(run.output.find(stop == "result" ? "result 2 rounds 7" : "Battle replay of battle 1 stops: " + stop),
                  std::string::npos)
            << run.output;
    }
    // The playbacks end on their own: the stops at once, the one played whole
    // in its recorded length.
    const size_t at = run.output.find("game time: ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(std::stol(run.output.substr(at + 11)), 60000L * long(played.size())) << run.output;
}

// The environment of a runner whose every allocation stays small: under the
// address sanitizer none may pass `mb` MB (it takes the whole address space
// for its shadow, so no limit of that can hold), else the runner starts under
// an address-space limit of 450 MB, with which the game runs.
std::vector<std::string> boundedRun(std::vector<std::string>& argv, int mb)
{
    std::vector<std::string> environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
#if defined(__SANITIZE_ADDRESS__)
    (void)argv;
    const char* options = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (options ? std::string(options) + ":" : "") +
                          "max_allocation_size_mb=" + std::to_string(mb));
#else
    (void)mb;
    argv.insert(argv.begin(), {"/bin/sh", "-c", "ulimit -v 460800 && exec \"$0\" \"$@\""});
#endif
    return environment;
}

// Made from the kept bandit payload: nine automatic replays (by their names)
// of a far-future recording time, each unpacking from 11 KB to 3.9 million
// round markers, one unpacking to an effect of 4.19 million buffs, and the
// six participants repeated to 143 (one more than a battle's role slots;
// at 4097 the last found no free cell, and the set-up's error ended the
// game).  The
// panel lists them all reading no more than their headers (no allocation of
// the runner passes 16 MB: before, each took 316 MB in one and seconds),
// the crowd as refused; the two that unpack to millions are refused when
// played, with the notice of a file the panel cannot play, and marked so.
TEST_F(MapRunReplayTest, ACrowdAndFilesUnpackingToMillionsAreRefusedAndListedCheaply)
{
    TempDir folder;
    copyDemoWithReplay(folder);
    {
        const std::string markers = folder.file("replay/auto2036_1.zyrrep");
        hostile_replays::writeReplayDocument(hostile_replays::markersPayload(2100000000), markers);
        for (int k = 2; k <= 9; ++k)
            std::filesystem::copy_file(markers, folder.file("replay/auto2036_" + std::to_string(k) + ".zyrrep"));
        hostile_replays::writeReplayDocument(hostile_replays::buffsPayload(), folder.file("replay/buffs.zyrrep"));
        hostile_replays::writeReplayDocument(hostile_replays::crowdPayload(kReplayMostParticipants + 1),
                                             folder.file("replay/crowd.zyrrep"));
    }
    EXPECT_LT(std::filesystem::file_size(folder.file("replay/auto2036_1.zyrrep")), 64u * 1024);
    const std::vector<std::string> names = {"auto2036_1", "auto2036_2", "auto2036_3", "auto2036_4",
                                            "auto2036_5", "auto2036_6", "auto2036_7", "auto2036_8",
                                            "auto2036_9", "bandits",    "buffs",      "crowd"};
    const std::vector<std::string> open = {kReplayRunner, folder.path(), "--title", "--keys", "tap:right",
                                           "wait:100", "tap:return", "wait:focus=114"};
    const auto item = [&names](size_t i, bool playable) {
        return "replays 12 current " + std::to_string(i) + " playable " + (playable ? "1 item " : "0 item ? ") +
               names[i];
    };

    // The list alone, every allocation small.
    std::vector<std::string> argv = open;
    for (size_t i = 0; i < names.size(); ++i)
        for (const std::string& step : {std::string("tap:down"), std::string("wait:100"), "screen:item" + std::to_string(i)})
            argv.push_back(step);
    argv.push_back("tap:escape");
    std::vector<std::string> environment = boundedRun(argv, 16);
    ProgramResult run = runProgram(argv, folder.path(), environment);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(lineOf(run.output, "item" + std::to_string(i)), item(i, names[i] != "crowd")) << run.output;
    EXPECT_NE(run.output.find("Replay replay/crowd.zyrrep is refused: more participants than the 142 role slots of a "
                              "battle."),
              std::string::npos)
        << run.output;

    // Played, the two that unpack to millions are refused with the notice
    // (a box that a key closes) and marked; no battle starts.
    argv = open;
    for (const auto& [i, down] : {std::pair{size_t(0), 1}, std::pair{size_t(10), 10}}) {
        const std::string n = std::to_string(i);
        for (const std::string& step : {"tap:down:" + std::to_string(down), std::string("wait:100"), std::string("tap:1"),
                                        std::string("wait:focus=101"), "playback:not" + n, std::string("tap:return"),
                                        std::string("wait:focus=114"), "screen:after" + n})
            argv.push_back(step);
    }
    environment = boundedRun(argv, 128);
    run = runProgram(argv, folder.path(), environment);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    for (const size_t i : {size_t(0), size_t(10)}) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(lineOf(run.output, "not" + n), "no battle") << run.output;
        EXPECT_EQ(lineOf(run.output, "after" + n), item(i, false)) << run.output;
    }
    for (const char* refusal :
         {"Replay replay/auto2036_1.zyrrep is refused: its record would take more than the 128 MiB of memory a "
          "replay may use.",
          "Replay replay/buffs.zyrrep is refused: an effect with more new buffs than the 9 states and 32768 arts."})
        EXPECT_NE(run.output.find(refusal), std::string::npos) << refusal << "\n" << run.output;
}

// A rule script that fails while the replay plays (here at the end of the
// first round) stops the playback with its message, shown whole: the '#' of
// the error's code is no line break.  Then the panel, the game as the title
// left it and the title come back, where the error used to end the program.
TEST_F(MapRunReplayTest, AScriptErrorInAPlaybackGivesThePanelAndTheGameBack)
{
    TempDir folder;
    copyDemoWithReplay(folder);
    std::filesystem::create_directories(folder.file("shots"));
    folder.write("mirel/velt/每回合后的处理.velt", "#伤 <-- ?S角色受伤资料(99)\n");
    // The stop box waits for a key with the focus (the wait's, kind 101); the
    // playback's timed boxes leave it with the field.
    std::vector<std::string> argv = {kReplayRunner, folder.path(), "--title", "--shots", folder.file("shots"),
                                     "--text-boxes", "--keys"};
    for (const char* step : {"state:before", "tap:right", "wait:100", "tap:return", "wait:focus=114", "tap:down",
                             "wait:200", "tap:1", "wait:battle=1", "wait:500", "tap:space", "wait:playing=1",
                             "wait:focus=114", "tap:return", "wait:focus=101", "shot:stopped", "tap:return",
                             "wait:battle=0", "wait:focus=114", "screen:back", "state:after", "tap:escape",
                             "wait:focus=123", "print:title"})
        argv.push_back(step);
    const ProgramResult run = runProgram(argv, folder.path(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Battle replay of battle 1 stops on a script error: "), std::string::npos)
        << run.output;
    std::string shown;
    const std::vector<ShotGlyph> glyphs = loadShotGlyphs(folder.file("shots/stopped.texts"));
    for (const ShotGlyph& glyph : glyphs)
        shown += glyph.text;
    for (const char8_t* part : {u8"录像中的脚本出错，播放停止：", u8"语法错误(#4096)", u8"每回合后的处理.velt", u8"行1",
                                u8"列27"})
        EXPECT_NE(shown.find(utf8(part)), std::string::npos) << utf8(part) << " not in " << shown;
    const ShotMarks marks = loadShotMarks(folder.file("shots/stopped.texts"));
    EXPECT_EQ(shotTextFaults(loadShot(folder.file("shots/stopped.png")), marks), std::vector<std::string>{});
    EXPECT_EQ(lineOf(run.output, "back"), "replays 1 current 0 playable 1 item bandits") << run.output;
    EXPECT_FALSE(lineOf(run.output, "before").empty()) << run.output;
    EXPECT_EQ(lineOf(run.output, "after"), lineOf(run.output, "before"));
    EXPECT_NE(lineOf(run.output, "title").find(" focus 123 "), std::string::npos) << run.output;
}

} // namespace map_run_replay
