// The replay panel through the map runner's title mode, on a copy of the
// built demo holding one kept replay of a demo battle: the title's replay
// button opens the panel, the replay plays under the playback bar, a pause
// holds it, a click on the bar while paused jumps there and stays paused,
// and played to its end the battle gives back the panel, the game as it was
// and then the title.
#include "demo_folder_copy.h"
#include "shot_pixels.h"
#include "files/xml_config.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace map_run_replay {

const std::string kReplayRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";

// The line "LABEL: ..." of the output without its label, or "".
std::string lineOf(const std::string& output, const std::string& label)
{
    const std::string start = "\n" + label + ": ";
    const size_t at = output.find(start);
    if (at == std::string::npos)
        return "";
    const size_t from = at + start.size();
    return output.substr(from, output.find('\n', from) - from);
}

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

// A rule script that fails while the replay plays (here at the end of the
// first round) stops the playback with its message: the panel, the game as
// the title left it and the title come back, where the error used to end
// the program.
TEST_F(MapRunReplayTest, AScriptErrorInAPlaybackGivesThePanelAndTheGameBack)
{
    TempDir folder;
    copyDemoWithReplay(folder);
    std::filesystem::create_directories(folder.file("shots"));
    folder.write("mirel/velt/每回合后的处理.velt", "#伤 <-- ?S角色受伤资料(99)\n");
    const ProgramResult run =
        fromTitle(folder, {"state:before", "tap:right", "wait:100", "tap:return", "wait:focus=114", "tap:down",
                           "wait:200", "tap:1", "wait:battle=1", "wait:500", "tap:space", "taps:return:battle=0",
                           "wait:focus=114", "screen:back", "state:after", "tap:escape", "wait:focus=123",
                           "print:title"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Battle replay of battle 1 stops on a script error: "), std::string::npos)
        << run.output;
    EXPECT_EQ(lineOf(run.output, "back"), "replays 1 current 0 playable 1 item bandits") << run.output;
    EXPECT_FALSE(lineOf(run.output, "before").empty()) << run.output;
    EXPECT_EQ(lineOf(run.output, "after"), lineOf(run.output, "before"));
    EXPECT_NE(lineOf(run.output, "title").find(" focus 123 "), std::string::npos) << run.output;
}

} // namespace map_run_replay
