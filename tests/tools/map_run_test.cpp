// The map runner on a copy of the built demo: held arrow keys walk the lead
// out of the village's exit onto the world map and into the town, with the
// cells the scene records give; under the X server the real window of both
// back ends is captured on the world map and in the town.  From the title:
// the whole program's way through the title menu by keys, into a new game of
// each kind, through the load panel and the replay panel, and out by the quit
// button.
#include "demo_builder.h"
#include "demo_folder_copy.h"
#include "runner_lines.h"
#include "shot_pixels.h"
#include "files/pak_archive.h"
#include "files/save_format.h"
#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "world/records/game_data.h"
#include "support/pak_builder.h"
#include "support/game_process.h"
#include "support/private_x_server.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/test_gaps.h"
#include "support/window_capture.h"
#include "support/worst_files.h"

#include <SDL/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

const std::string kRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";

// The walk: out of 青禾村 by its south exit, up the road and east into 澜州城.
const std::vector<std::string> kWalk = {"print:village", "hold:down:place=0", "print:world", "hold:up:y=228",
                                        "hold:right:place=1", "print:town"};

// How far apart a picture of the logical screen and a capture of it shown
// scaled by `scale` from the capture's top left corner are: the mean channel
// difference at every fourth pixel, the lead in the middle left out (his idle
// steps change him).
double meanDifference(const Shot& screen, const Shot& capture, double scale)
{
    long total = 0, count = 0;
    for (int y = 0; y < 480; y += 4)
        for (int x = 0; x < 640; x += 4) {
            if (x >= 260 && x < 380 && y >= 160 && y < 300)
                continue;
            const int cx = int(x * scale + scale / 2), cy = int(y * scale + scale / 2);
            if (cx >= capture.width || cy >= capture.height)
                return 255;
            total += colourDistance(screen.at(x, y), capture.at(cx, cy));
            ++count;
        }
    return double(total) / double(3 * count);
}

class MapRunTest : public DemoFolderSuite {
protected:
    static ProgramResult walk(const TempDir& folder, std::vector<std::string> extra,
                              const std::vector<std::string>& environment)
    {
        std::vector<std::string> argv = {kRunner, folder.path()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return runProgram(argv, folder.path(), environment);
    }
    // A run that ended with status 0, its output holding `lines` in this
    // order (each at a line's start), no "never:" checkpoint, no exception and
    // no leak.
    static void expectEndedCleanly(const ProgramResult& run, const std::vector<std::string>& lines)
    {
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        size_t at = 0;
        for (const std::string& line : lines) {
            at = run.output.find("\n" + line, at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << run.output;
            ++at;
        }
        EXPECT_EQ(run.output.find("\nnever: "), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("exception: "), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("LeakSanitizer"), std::string::npos) << run.output;
    }
    static std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // The fields of a checkpoint line "LABEL: place P scene S world X Y
    // scene-cell X Y facing W S map M slot11 B record EX EY SX SY title T
    // buttons N focus K slots N".
    struct Checkpoint {
        int place = -1, scene = -1, worldX = -1, worldY = -1, sceneX = -1, sceneY = -1, slot11 = -1;
        int entranceX = -2, entranceY = -2, startX = -2, startY = -2;
        int title = -1, buttons = -1, focus = -2, slots = -1;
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
            c.entranceY >> c.startX >> c.startY >> word >> c.title >> word >> c.buttons >> word >> c.focus >> word >>
            c.slots;
        return c;
    }
};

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

// Below the town's south wall the player sees the river and the forest
// beyond it, not a flat grey field of wall blocks.
// 'g' on the world map opens the carriage; its list enters the village,
// saving to the automatic slot first.
TEST_F(MapRunTest, TheCarriageTakesTheLeadFromTheWorldMapIntoAScene)
{
    TempDir folder;
    copyDemo(folder, 0);
    const ProgramResult run =
        walk(folder,
             // The list in name order: 澜州城, 青禾村, 云栖山 (the cottage and the
             // temple have no world entrance).
             {"--keys", "hold:down:place=0", "print:world", "tap:g", "wait:300", "print:carriage", "tap:49", "wait:300",
              "tap:down", "tap:return", "wait:place=1", "print:village"},
             {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const Checkpoint world = checkpoint(run.output, "world");
    EXPECT_EQ(world.place, 0);
    EXPECT_EQ(world.slot11, 0);
    EXPECT_EQ(checkpoint(run.output, "carriage").focus, 101) << run.output;
    const Checkpoint village = checkpoint(run.output, "village");
    EXPECT_EQ(village.place, 1);
    EXPECT_EQ(village.scene, 70);
    EXPECT_EQ(village.slot11, 1);
}

TEST_F(MapRunTest, TheTownShowsItsRiverAndForestBeyondItsWalls)
{
    TempDir folder;
    copyDemo(folder, 0);
    const std::string shots = folder.file("shots");
    std::filesystem::create_directories(shots);
    // Into the town, past its greetings, until the scene's name is gone.
    std::vector<std::string> keys = {"--shots", shots, "--keys"};
    keys.insert(keys.end(), kWalk.begin(), kWalk.end());
    for (const char* step : {"wait:300", "tap:return", "wait:300", "tap:return", "wait:300", "tap:return",
                             "wait:3000", "shot:town"})
        keys.push_back(step);
    const ProgramResult run = walk(folder, keys, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const Shot shot = loadShot(shots + "/town.png");
    ASSERT_FALSE(shot.empty());
    // The lower left quarter lies beyond the wall (the lead is at the gate).
    std::map<uint32_t, int> colours;
    int water = 0, green = 0, all = 0;
    for (int y = 300; y < 480; ++y)
        for (int x = 0; x < 320; ++x, ++all) {
            const ShotPixel& p = shot.at(x, y);
            ++colours[uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b)];
            water += p.b > p.r + 60 && p.b > 150;
            green += p.g > p.r + 30 && p.g > p.b;
        }
    int most = 0;
    for (const auto& [colour, count] : colours)
        most = std::max(most, count);
    EXPECT_LT(most, all / 5) << "a flat area of one colour";
    EXPECT_GT(water, all / 20);
    EXPECT_GT(green, all / 5);
}

// With sound on (SDL's silent driver), the village, the world map and the
// town each play their own tune from the demo's music folder.
TEST_F(MapRunTest, TheVillageTheWorldMapAndTheTownPlayTheirMusic)
{
    TempDir folder;
    copyDemo(folder, 0);
    {
        CXMLConfig config(folder.file("config.xml"), false);
        config.setInt("Audio", 1, "");
        config.save();
    }
    const ProgramResult run = walk(folder,
                                   {"--keys", "music:village", "hold:down:place=0", "music:world", "hold:up:y=228",
                                    "hold:right:place=1", "music:town"},
                                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    for (const char* line : {"\nvillage: music 1 playing 1\n", "\nworld: music 16 playing 1\n",
                             "\ntown: music 2 playing 1\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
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

// A game held without a pass of its loops (here by the busy: step) is
// reported by the stall watch, counted on the process's processor time, with
// the step it stands at; the run ends with status 1 without waiting for the
// step's end.  The limit leaves the load of the slot before the first step
// room to spare on a loaded machine under the sanitizers.
TEST_F(MapRunTest, AGameHeldWithoutAPassOfItsLoopsIsReportedStalled)
{
    TempDir folder;
    copyDemo(folder, 0);
    const ProgramResult run = walk(folder, {"--stall-limit", "5", "--keys", "wait:100", "busy:600000", "wait:100"},
                                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("\nstalled: no pass of the game's loops in 5 s of processor time (step 2 of 3: "
                              "busy:600000)\n"),
              std::string::npos)
        << run.output;
}

// SIGTERM ends the runner as it ends the game, also while a script loops on
// the runner's clock, which stands still while the script runs.
TEST_F(MapRunTest, SigtermEndsTheRunWhileAScriptLoopsOnTheFakeClock)
{
    TempDir folder;
    copyDemo(folder, 0);
    folder.write("mirel/velt/每场战斗开始前的处理.velt", "$i <-- 0\n每当 1 的时候 $i + <-- 1\n"); // GBK literals
    const GameRun run = runProgramUntil({kRunner, folder.path(), "--battle", "2", "--ai", "--seed", "1", "--keys",
                                         "wait:600000"},
                                        folder.path(), utf8(u8"call 每场战斗开始前的处理"), 30, 500);
    EXPECT_TRUE(run.reachedMarker) << run.output;
    EXPECT_TRUE(run.stillRunning) << run.output;
    EXPECT_EQ(run.exitStatus, 1) << "the runner did not end on SIGTERM\n" << run.output;
    EXPECT_NE(run.output.find("exception: 2 Game quit."), std::string::npos) << run.output;
}

// A slot saved at the village's tablet goes on with the tablet's event when
// it is loaded, at its last talk: the steps (or --event's keys) play in it
// first, and a run whose steps end while it still waits is reported stuck.
TEST_F(MapRunTest, ASlotSavedAtASavePointGoesOnWithItsEventDrivenByTheSteps)
{
    TempDir folder;
    copyDemo(folder, 0);
    const std::vector<std::string> dummy = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    // The tablet: its two talks, 记下 (left), the save panel's first slot.
    std::vector<std::string> save = {"--event", "696", "--keys"};
    save.insert(save.end(), {"return", "return", "left", "return", "return", "return", "return", "return"});
    const ProgramResult saved = walk(folder, save, dummy);
    ASSERT_EQ(saved.exitStatus, 0) << saved.output;
    ASSERT_NE(saved.output.find("Game progress 1 is saved."), std::string::npos) << saved.output;

    struct Row {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> lines; // in this order
    };
    const Row rows[] = {
        {{}, 1, {"resumed: event 696 offset 12", "stuck: the resumed event 696 waits with no step left", "stuck"}},
        {{"--keys", "tap:return", "wait:event=0", "print:after"}, 0, {"resumed: event 696 offset 12", "loaded: ", "after: ", "done"}},
        {{"--keys", "wait:focus=114"}, 1, {"resumed: event 696 offset 12", "stuck: focus=114 never came", "stuck"}},
        // With --event the first key ends the tablet's talk; 柳三娘's event
        // runs once the load is over.
        {{"--event", "695", "--keys", "return", "return", "return"}, 0, {"resumed: event 696 offset 12", "loaded: ", "state: ", "done"}},
        {{"--event", "695"}, 1, {"resumed: event 696 offset 12", "stuck: the event waits with no key left", "stuck"}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = {"--slot", "1"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const ProgramResult run = walk(folder, args, dummy);
        SCOPED_TRACE(row.args.empty() ? std::string("no steps") : row.args.back());
        EXPECT_EQ(run.exitStatus, row.status) << run.output;
        size_t at = 0;
        for (const std::string& line : row.lines) {
            at = run.output.find("\n" + line, at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << run.output;
            ++at;
        }
        if (row.status != 0) {
            EXPECT_EQ(run.output.find("\nloaded: "), std::string::npos) << run.output;
        }
    }
}

// Keys that end the game end the run as the game ends: the picture menu's
// 离开 in the loaded place and after a battle ("quit", status 0, nothing
// leaked); and steps that run out on the new game's question whether to
// keep a legend lead, reached from the loaded place by going back to the
// title, end the game there as the signal does ("done").
TEST_F(MapRunTest, KeysThatEndTheGameEndTheRunCleanlyInEveryMode)
{
    TempDir folder;
    copyDemo(folder, 0);
    const std::vector<std::string> quit = {"tap:escape", "wait:500", "tap:r",     "wait:500",
                                           "tap:left",   "wait:100", "tap:return", "wait:500", "print:never"};
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string> lines; // in this order
    };
    const Row rows[] = {
        {joined({"--keys"}, quit), {"loaded: ", "quit"}},
        {joined({"--battle", "2", "--ai", "--seed", "1", "--keys", "wait:500", "tap:escape", "taps:return:battle=0"},
              quit),
         {"loaded: ", "Enter battle 2.", "quit"}},
        {{"--keys", "tap:escape", "wait:500", "tap:e", "wait:300", "tap:y", "wait:title=1", "tap:left", "wait:100",
          "tap:return", "wait:focus=101", "tap:return", "wait:100", "tap:return", "wait:100", "tap:return", "wait:100",
          "tap:return", "wait:100", "tap:return", "wait:100", "tap:return", "wait:500", "lead:legend"},
         {"loaded: ", "The game in play is left for the title.", "legend: lead ", "done"}},
    };
    for (const Row& row : rows) {
        const ProgramResult run = walk(folder, row.args, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        SCOPED_TRACE(row.lines.back() + " after " + row.args.back());
        expectEndedCleanly(run, row.lines);
    }
}

// A slot saved in the town (澜州城, scene 71), whose entry script greets a
// first visit with messages that wait for a key: its load waits before any
// step has started, and the runner says so instead of waiting for ever.
TEST_F(MapRunTest, ALoadThatWaitsForInputBeforeTheStepsIsReportedStuck)
{
    TempDir folder;
    copyDemo(folder, 0);
    const std::vector<std::string> dummy = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    const ProgramResult saved =
        walk(folder, {"--event", "696", "--keys", "return", "return", "left", "return", "return", "return", "return",
                      "return"},
             dummy);
    ASSERT_NE(saved.output.find("Game progress 1 is saved."), std::string::npos) << saved.output;
    // The slot's header (the first words of its record entry, which is
    // scrambled) moved into the town, at its start cell, no event to go on
    // with.
    CFileCompress archive;
    const std::string path = folder.file("save/mirel_save1.zx");
    ASSERT_GE(archive.loadArchive(path.c_str()), 0);
    const char* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(archive.findEntry(slotEntryName('R', 1), data, size), 0);
    std::vector<int16_t> words(size / 2);
    unscrambleInto(data, words.data(), words.size() * 2);
    ASSERT_EQ(words[StateWord::currentScene], 70);
    words[StateWord::sceneX] = 16;
    words[StateWord::sceneY] = 28;
    words[StateWord::currentScene] = 71;
    words[StateWord::resumeEvent] = 0;
    scrambleBuffer(words.data(), words.size() * 2);
    ASSERT_GE(archive.addEntry(slotEntryName('R', 1), words.data(), uint32_t(words.size() * 2)), 0);
    ASSERT_GE(archive.saveArchive(path.c_str(), true, true), 1);

    const ProgramResult run = walk(folder, {"--slot", "1", "--keys", "wait:1000,print:loaded"}, dummy);
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("\nstuck: the load waits for input (focus 101)\nstuck\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("\nloaded: "), std::string::npos) << run.output;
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

// The state step prints the save header's words, the bag, the team with its
// HP, the lead's arts and the playthrough on one line; with --levels the log's
// warnings and errors come once more, tagged, and an info line does not.
TEST_F(MapRunTest, TheStateStepPrintsTheNewGameAndLevelsTagTheLogsErrors)
{
    TempDir folder;
    copyDemo(folder, 0);
    const ProgramResult run =
        walk(folder, {"--levels", "--shots", folder.file("missing/dir"), "--keys", "state:start,wait:event=0,shot:x"},
             {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("\nstart: words 1 237 233 13 25 0 3 25 13 70 | bag 174*20 2*2 1*3 11*1 9*5 | team 0 | life 0 120/120 | "
                              "arts 1:900 4:0 3:0 15:300 | inner 0 light 0 | worn 27 26 -1 | mode 0 | playthrough 1 unlocked 1\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\nlog error: Cannot create " + folder.file("missing/dir") + "/x.png\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("log warning: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("log error: Game progress"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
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

// Instruction 6 of the bandit chief's event starts battle 1 and jumps by its
// result; here the battle's own start hook decides it before anyone acts.
TEST_F(MapRunTest, TheBanditsEventTakesTheWonOrTheLostBranchOfItsBattle)
{
    for (const int result : {1, 2}) {
        SCOPED_TRACE(result);
        TempDir folder;
        copyDemo(folder, 0);
        CXMLConfig config(folder.file("config.xml"), false);
        config.setInt("ShowHelpWhenBattle", 0, "");
        config.setInt("ShowTipWhenBattleEnd", 0, "");
        config.save();
        folder.write("mirel/velt/battle/battle0001_run_before_battle.velt",
                     "$S战斗状态 <-- " + std::to_string(result) + "\n");
        // The talk, "fight", the lead chosen and the choice confirmed, the
        // result's box, after a win the talk and the token's notice.
        const ProgramResult run = walk(
            folder, {"--event", "701", "--keys", "return", "y", "return", "down", "return", "return", "return", "return"},
            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("Enter battle 1.\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("\nresult " + std::to_string(result) + " rounds 0\n"), std::string::npos)
            << run.output;
        const size_t bag = run.output.find("\nbag: ");
        ASSERT_NE(bag, std::string::npos) << run.output;
        const std::string bagLine = run.output.substr(bag, run.output.find('\n', bag + 1) - bag);
        // The won branch gives the bandits' token (item 144).
        EXPECT_EQ(bagLine.find(" 144*1") != std::string::npos, result == 1) << bagLine;
    }
}

TEST_F(MapRunTest, TheRealWindowOfBothBackEndsIsCapturedOnTheWorldMapAndInTheTown)
{
    // The screen is captured whole: on an X server of the test's own, where no
    // window of another test can cover the game's.
    const PrivateXServer server;
    if (server.display().empty()) {
        cannotRunHere("Xvfb does not start");
        return;
    }
    // The pictures of this run, in a folder of its own: the test also runs in
    // its program's whole run, which ctest may start at the same time.
    TempDir shotFolder;
    const std::string shots = shotFolder.path();
    for (int openGL : {0, 1}) {
        SCOPED_TRACE(openGL);
        const std::string suffix = openGL ? "-gl" : "-sw";
        const std::vector<std::string> keys = {"--shots", shots, "--xwd", "--keys", "hold:down:place=0",
                                               "wait:300", "shot:world" + suffix, "hold:up:y=228",
                                               "hold:right:place=1", "wait:300", "shot:town" + suffix};
        TempDir folder;
        copyDemo(folder, openGL);
        const ProgramResult run =
            walk(folder, keys, {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.display()});
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_EQ(run.output.find("capture failed"), std::string::npos) << run.output;
        for (const char* name : {"world", "town"}) {
            const std::string path = shots + "/" + name + suffix + ".png";
            EXPECT_GT(distinctColours(path), 20u) << path << "\n" << run.output;
        }
    }
    // For a look, the pictures stay in the build tree.
    keepPictures(shots, std::string(MIREL_BINARY_DIR) + "/map_run_shots");
}

// The OpenGL window resized by the player, as a window manager does it: the
// whole picture is drawn at the new size, clicks land on the cells where the
// player sees them (also beyond the window's first size), and resizing back
// brings back the first picture and the clicks with it.
TEST_F(MapRunTest, TheOpenGLWindowDrawsAndClicksAtTheSizeThePlayerGivesIt)
{
    if (requireDisplay().empty())
        return;
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    TempDir folder;
    const std::string shots = folder.file("shots");
    // On the world map at 青禾村's entrance (238, 233): (246, 229) is at (536,
    // 276) of the logical screen, (804, 414) of a 960 x 720 window; (243,
    // 229), seen from there, at (266, 213).
    const std::vector<std::string> keys = {
        "--shots", shots, "--xwd", "--keys", "hold:down:place=0", "wait:3000", "shot:small", "resize:960x720",
        "wait:window=960x720", "wait:500", "shot:big", "resize:640x480", "wait:window=640x480", "wait:500",
        "shot:back", "resize:960x720", "wait:window=960x720", "click:804:414", "wait:x=246", "print:far",
        "resize:640x480", "wait:window=640x480", "click:266:213", "wait:x=243", "print:near"};
    // A loaded X server now and then refuses a connection: that alone is tried again.
    ProgramResult run;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        std::filesystem::remove_all(folder.path());
        copyDemo(folder, 1);
        std::filesystem::create_directories(shots);
        run = walk(folder, keys, {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.display()});
        if (run.output.find("Couldn't open X11 display") == std::string::npos)
            break;
    }
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("capture failed"), std::string::npos) << run.output;
    const Checkpoint far = checkpoint(run.output, "far");
    EXPECT_EQ(far.worldX, 246);
    EXPECT_EQ(far.worldY, 229);
    const Checkpoint near = checkpoint(run.output, "near");
    EXPECT_EQ(near.worldX, 243);
    EXPECT_EQ(near.worldY, 229);

    // The window lies at the screen's top left corner.
    const Shot small = loadShot(shots + "/small.png");
    const Shot big = loadShot(shots + "/big.png");
    const Shot back = loadShot(shots + "/back.png");
    ASSERT_FALSE(small.empty() || big.empty() || back.empty());
    EXPECT_LT(meanDifference(small, big, 1.5), 12.0) << "the enlarged window shows another picture";
    EXPECT_LT(meanDifference(small, back, 1.0), 4.0) << "the window resized back shows another picture";
}

// The program's whole way from the title (the runner's --title mode): its
// entry, the start-up, the title sequence and menu, all by keys; one copy of
// the demo per test, one game start per case.
class TitleRunTest : public MapRunTest {
protected:
    static ProgramResult fromTitle(const TempDir& folder, std::vector<std::string> options,
                                   const std::vector<std::string>& keys)
    {
        options.insert(options.begin(), "--title");
        options.push_back("--keys");
        options.insert(options.end(), keys.begin(), keys.end());
        return walk(folder, options, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    }
    // A checkpoint in scene `scene`'s map with the lead on (x, y).
    static void expectInScene(const Checkpoint& at, int scene, int x, int y)
    {
        EXPECT_EQ(at.place, 1);
        EXPECT_EQ(at.scene, scene);
        EXPECT_EQ(at.map, "scene");
        EXPECT_EQ(at.sceneX, x);
        EXPECT_EQ(at.sceneY, y);
        EXPECT_EQ(at.title, 0);
    }
    // The line "LABEL: lead NAME ..." cut to its name.
    static std::string leadName(const std::string& output, const std::string& label)
    {
        const std::string start = "\n" + label + ": lead ";
        const size_t at = output.find(start);
        if (at == std::string::npos)
            return "";
        const size_t name = at + start.size();
        return output.substr(name, output.find(' ', name) - name);
    }
    // Waits of 100 ms between the keys of the option pages.
    static std::vector<std::string> pages(const std::vector<std::string>& keys)
    {
        std::vector<std::string> steps;
        for (const std::string& key : keys) {
            steps.push_back("tap:" + key);
            steps.push_back("wait:100");
        }
        return steps;
    }
    // The bandit fight (battle 1) played by the computer through the map
    // runner; the name of the automatic replay it leaves (with its
    // thumbnail), or "" (a failure noted).
    static std::string fightBandits(const TempDir& folder)
    {
        const ProgramResult fight =
            walk(folder,
                 {"--battle", "1", "--ai", "--seed", "2", "--keys", "wait:focus=106", "tap:return", "wait:100",
                  "tap:down", "wait:100", "tap:return", "taps:return:battle=0"},
                 {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(fight.exitStatus, 0) << fight.output;
        std::string name;
        if (std::filesystem::is_directory(folder.file("replay")))
            for (const auto& entry : std::filesystem::directory_iterator(folder.file("replay")))
                if (entry.path().extension() == ".zyrrep")
                    name = entry.path().stem().string();
        EXPECT_EQ(name.rfind("auto", 0), 0u) << fight.output;
        EXPECT_TRUE(folder.exists("replay/" + name + ".png"));
        return name.rfind("auto", 0) == 0 ? name : "";
    }
    // From the title menu (the load button lit) to the new game's options.
    static std::vector<std::string> newGame()
    {
        return {"print:title", "tap:left", "wait:100", "tap:return", "wait:focus=101"};
    }
    // The demo's pack made again without one of its files.
    static void repackWithout(const TempDir& folder, const std::string& left)
    {
        ScopedChdir inFolder(folder.path());
        PakContents files;
        {
            CPakArchive packs("pak/pak.txt");
            for (const std::string& path : linesOf(readFileBytes("pak/demo.lst"))) {
                const char* data = nullptr;
                uint32_t size = 0;
                if (path.empty() || path == left)
                    continue;
                ASSERT_EQ(packs.readFile(path.c_str(), data, size), 0) << path;
                files.emplace_back(path, std::string(data, size));
            }
        }
        ASSERT_GT(files.size(), 100u);
        ASSERT_TRUE(buildTestPak(folder.file("repack"), "pak/demo.pak", files));
    }
    static std::vector<std::string> concat(std::vector<std::vector<std::string>> parts)
    {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }
    // Past the opening text (a key) to the opening's first talk, which
    // waits for a key: the lead is where the new game put it.
    static const std::vector<std::string>& atTheFirstTalk()
    {
        static const std::vector<std::string> steps = {"taps:return:scene=70", "wait:1000", "print:opening",
                                                       "lead:lead"};
        return steps;
    }
};

// A poke: clicks in the middle of the title's first button (新的开始, 88 x 44
// at (84, 272)) and opens the new game's options; counted round the five
// buttons, the eighth thing shown is the third button, the replay panel's.
// With --trace-steps each step and each poke's click are printed.
// The runner's clock moves with the game, so a run is the same every time;
// inside a read of a replay (a pass of its gate), which the game paces by its
// clock, it moves with the processor time of the work as the game's clock
// does, and the steps go on at the next pass.  Work outside a read moves it
// not.
TEST_F(TitleRunTest, TheClockFollowsTheWorkOfAReplaysReadAsTheGamesDoes)
{
    TempDir folder;
    copyDemo(folder, 0);
    const auto gameTime = [&folder](const char* busy) {
        const ProgramResult run = fromTitle(folder, {}, {"wait:focus=123", busy, "wait:100"});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        const size_t at = run.output.find("game time: ");
        return at == std::string::npos ? -1L : std::stol(run.output.substr(at + 11));
    };
    const long outside = gameTime("busy:300");
    const long inside = gameTime("busy:300:read");
    ASSERT_GT(outside, 0);
    EXPECT_GE(inside - outside, 290) << outside << " ms, " << inside << " ms";
}

TEST_F(TitleRunTest, APokeClicksInsideTheNthThingShownCountedRound)
{
    TempDir folder;
    copyDemo(folder, 0);
    for (const auto& [poke, click, screen] :
         {std::tuple{"poke:0:50:50", "mclick:128:294", "poked: options page 0"},
          std::tuple{"poke:7:0:99", "mclick:274:315", "poked: replays "}}) {
        const ProgramResult run = fromTitle(folder, {"--trace-steps"}, {poke, "wait:300", "screen:poked"});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find(std::string("step 1: ") + poke + "\npoke: " + click + "\nstep 2: wait:300\n"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(std::string("\n") + screen), std::string::npos) << run.output;
    }
}

TEST_F(TitleRunTest, ANewGameByTheOptionPagesReachesScene70AndItsSaveLoadsFromThePanel)
{
    TempDir folder;
    copyDemo(folder, 0);
    // Playthrough 1, difficulty 2, turn-based, an ordinary lead, male, the
    // first talent; the name; the first roll kept; the opening's talks; then
    // a step down to the village's stone tablet, whose save point saves into
    // the first slot.
    const ProgramResult first = fromTitle(
        folder, {"--seed", "7", "--text", utf8(u8"林"), "--text", utf8(u8"小舟")},
        concat({newGame(), pages({"return", "right", "return", "return", "return", "return", "return"}),
                {"wait:400", "tap:y"}, atTheFirstTalk(),
                {"taps:return:menu=0", "print:scene", "skip:talked", "hold:down:y=28", "hold:left:100", "tap:return",
                 "wait:500", "tap:return", "wait:500", "tap:return", "wait:500", "tap:left", "wait:100", "tap:return",
                 "wait:focus=112", "print:save", "skip:panel", "tap:return", "wait:500", "tap:return",
                 "wait:focus=113", "print:saved"}}));
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    ASSERT_NE(first.output.find("\ndone\n"), std::string::npos) << first.output;

    const Checkpoint title = checkpoint(first.output, "title");
    EXPECT_EQ(title.place, 3);
    EXPECT_EQ(title.title, 1);
    EXPECT_EQ(title.buttons, 5);
    EXPECT_EQ(title.focus, 123);
    // Entered at (13, 25) of scene 70, named as typed, before the opening's talks.
    expectInScene(checkpoint(first.output, "opening"), 70, 13, 25);
    EXPECT_EQ(leadName(first.output, "lead"), utf8(u8"林小舟"));
    EXPECT_NE(first.output.find(utf8(u8"text: 请输入姓氏 林\n")), std::string::npos) << first.output;
    // Event 691 ran to its end: its walk is in the log, the title is gone and
    // the lead stands where the walk ended.
    const size_t walkTrace = first.output.find("Instruction 30 is called. Parameter length = 4, para: ");
    ASSERT_NE(walkTrace, std::string::npos) << first.output;
    EXPECT_LT(first.output.find("\nopening: "), walkTrace);
    EXPECT_LT(walkTrace, first.output.find("\nscene: "));
    expectInScene(checkpoint(first.output, "scene"), 70, 13, 27);
    EXPECT_EQ(checkpoint(first.output, "save").slots, 10);
    // The skip button went with the talks: not over the village nor over the
    // save panel that the tablet's talk opened.
    EXPECT_NE(first.output.find("\ntalked: skip button shown 0 enabled 0\n"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("\npanel: skip button shown 0 enabled 0\n"), std::string::npos) << first.output;
    expectInScene(checkpoint(first.output, "saved"), 70, 13, 28);
    ASSERT_TRUE(folder.exists("save/mirel_save1.zx"));

    // The next start: Load Game shows the eleven slots, Escape goes back to
    // the title menu, and the first slot loads where it was saved (the
    // tablet's last talk, after the save, goes on first).
    const ProgramResult second =
        fromTitle(folder, {}, {"tap:return", "wait:focus=112", "print:panel", "tap:escape", "wait:focus=123",
                               "print:back", "tap:return", "wait:focus=112", "tap:return", "taps:return:menu=0",
                               "print:loaded", "lead:lead"});
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    ASSERT_NE(second.output.find("\ndone\n"), std::string::npos) << second.output;
    const Checkpoint panel = checkpoint(second.output, "panel");
    EXPECT_EQ(panel.slots, 11);
    EXPECT_EQ(panel.title, 0);
    EXPECT_EQ(panel.place, 3);
    const Checkpoint back = checkpoint(second.output, "back");
    EXPECT_EQ(back.title, 1);
    EXPECT_EQ(back.focus, 123);
    EXPECT_EQ(back.slots, 0);
    expectInScene(checkpoint(second.output, "loaded"), 70, 13, 28);
    EXPECT_EQ(leadName(second.output, "lead"), utf8(u8"林小舟"));
    EXPECT_NE(second.output.find("Game progress 1 is loaded."), std::string::npos) << second.output;
}

// The worst settings stores, patch descriptions and slot picture that every
// bound lets through (support/worst_files.h), with the automatic updates on:
// the game starts on them, the title reads the fetched description, the load
// panel shows the slot's picture, and every key is answered.
TEST_F(TitleRunTest, TheWorstFilesEveryBoundLetsThroughStartTheGameAndShowInTheLoadPanel)
{
    TempDir folder;
    copyDemo(folder, 0);
    {
        // Every key the game reads, as it writes them.
        ScopedChdir inFolder(folder.path());
        loadSettings();
        releaseSettingStores();
        resetSettingsGlobals();
    }
    SettingKeys keys = settingKeysOf(folder.read("config.xml"));
    for (auto& [key, value] : keys)
        if (key == "AutoUpdate")
            value = "1";
    keys.emplace_back("NotRemindVersion", "V0.01"); // read by the title's notice
    writeWorstFiles(folder.path(), keys, kWorstFileSeed);
    folder.write("save/mirel_save1.zx", "x");
    const std::string config = folder.read("config.xml");

    const ProgramResult run = fromTitle(folder, {},
                                        {"print:title", "tap:return", "wait:focus=112", "print:panel", "tap:down",
                                         "wait:100", "tap:up", "wait:100", "tap:escape", "wait:focus=123", "print:back"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    EXPECT_EQ(checkpoint(run.output, "title").title, 1);
    EXPECT_EQ(checkpoint(run.output, "panel").slots, 11);
    EXPECT_EQ(checkpoint(run.output, "back").focus, 123);
    for (const char* refusal :
         {"damaged", "is outside", "it is not read", "not zoomed", "not well-formed", "Cannot write", "create error"})
        EXPECT_EQ(run.output.find(refusal), std::string::npos) << refusal << "\n" << run.output;
    EXPECT_EQ(folder.read("config.xml"), config);
}

// The load panel writes "空存档" for an empty slot in near-black where the
// screenshot goes: on the demo's panel that place is pale parchment.
TEST_F(TitleRunTest, TheLoadPanelsEmptySlotIsReadOnParchment)
{
    TempDir folder;
    copyDemo(folder, 0);
    const std::string shots = folder.file("shots");
    std::filesystem::create_directories(shots);
    const ProgramResult run =
        fromTitle(folder, {"--shots", shots}, {"tap:return", "wait:focus=112", "wait:300", "shot:load"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const Shot shot = loadShot(shots + "/load.png");
    ASSERT_FALSE(shot.empty());
    // The text's place: (30, 70), 20-pixel characters.
    int light = 0, dark = 0, all = 0;
    for (int y = 64; y < 100; ++y)
        for (int x = 24; x < 110; ++x, ++all) {
            const int brightest = shot.at(x, y).brightest();
            light += brightest >= 170;
            dark += brightest <= 70;
        }
    EXPECT_GT(light, all * 6 / 10) << "the place of the text is not light";
    EXPECT_GT(dark, 60) << "no dark strokes of text";
}

// A demo battle leaves its automatic replay with the thumbnail of its start;
// the title's replay button (right of the lit load button) opens the panel,
// which lists it as playable and shows the thumbnail behind the list.
TEST_F(TitleRunTest, ADemoBattlesReplayIsListedByTheTitlesReplayPanel)
{
    TempDir folder;
    copyDemo(folder, 0);
    const std::string name = fightBandits(folder);
    ASSERT_FALSE(name.empty());

    const std::string shots = folder.file("shots");
    std::filesystem::create_directories(shots);
    const ProgramResult run = fromTitle(folder, {"--shots", shots},
                                        {"tap:right", "wait:100", "tap:return", "wait:focus=114", "print:panel",
                                         "screen:none", "tap:down", "wait:300", "screen:listed", "shot:replays",
                                         "tap:escape", "wait:focus=123", "print:back"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    const Checkpoint panel = checkpoint(run.output, "panel");
    EXPECT_EQ(panel.focus, 114);
    EXPECT_EQ(panel.title, 0);
    EXPECT_EQ(panel.place, 3);
    EXPECT_NE(run.output.find("none: replays 1 current -1 playable 0 item -\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("listed: replays 1 current 0 playable 1 item " + name + "\n"), std::string::npos)
        << run.output;
    const Checkpoint back = checkpoint(run.output, "back");
    EXPECT_EQ(back.title, 1);
    EXPECT_EQ(back.focus, 123);

    // Left of the panel (x below 90) the thumbnail of the battle's start shows.
    const Shot shot = loadShot(shots + "/replays.png");
    const Shot thumbnail = loadShot(folder.file("replay/" + name + ".png"));
    ASSERT_FALSE(shot.empty());
    ASSERT_FALSE(thumbnail.empty());
    long difference = 0, count = 0;
    for (int y = 100; y < 380; y += 3)
        for (int x = 0; x < 88; x += 3, ++count)
            difference += colourDistance(shot.at(x, y), thumbnail.at(x, y));
    EXPECT_LT(double(difference) / double(3 * count), 4.0) << "the thumbnail is not behind the panel";
}

// The replay played from the title's panel: it starts paused under its help,
// plays, pauses, jumps where the bar is clicked, plays to its end, and the
// panel and then the title come back.
TEST_F(TitleRunTest, TheTitlesReplayPanelPlaysAReplayWithPauseAndSeekOnTheBar)
{
    TempDir folder;
    copyDemo(folder, 0);
    const std::string name = fightBandits(folder);
    ASSERT_FALSE(name.empty());
    const std::string shots = folder.file("shots");
    std::filesystem::create_directories(shots);
    // The inner progress bar runs from x 12 to 247 at y 406 to 411.  Space
    // pressed while an action plays may come to nothing: it is pressed until
    // the playback pauses, and after the seek until it plays on.
    const ProgramResult run = fromTitle(
        folder, {"--shots", shots},
        {"tap:right", "wait:100", "tap:return", "wait:focus=114", "tap:down", "wait:200", "tap:1", "wait:battle=1",
         "wait:500", "shot:help", "taps:return:focus=113", "screen:field", "shot:start", "tap:space", "wait:2000",
         "shot:playing", "taps:space:playing=0", "wait:300", "shot:paused", "mclick:200:408", "wait:1000",
         "shot:seek", "taps:space:playing=1", "taps:return:battle=0", "wait:focus=114", "screen:listed",
         "print:after", "shot:back",
         "tap:escape", "wait:focus=123", "print:title"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("field: focus 113\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("listed: replays 1 current 0 playable 1 item " + name + "\n"), std::string::npos)
        << run.output;
    const Checkpoint after = checkpoint(run.output, "after");
    EXPECT_EQ(after.place, 3);
    EXPECT_EQ(after.focus, 114);
    EXPECT_EQ(after.title, 0);
    const Checkpoint title = checkpoint(run.output, "title");
    EXPECT_EQ(title.title, 1);
    EXPECT_EQ(title.focus, 123);

    // The bar's green fill: short at the start, at the clicked place after
    // the seek (about 188 / 236 of the bar), none of the bar after the end.
    const auto fill = [&](const std::string& shot) {
        const Shot picture = loadShot(shots + "/" + shot + ".png");
        int green = 0;
        for (int x = 12; x < 248 && !picture.empty(); ++x)
            green += picture.at(x, 408).g > 200 && picture.at(x, 408).r < 60;
        return green;
    };
    EXPECT_LT(fill("start"), 30);
    EXPECT_GT(fill("seek"), 150);
    EXPECT_LT(fill("seek"), 236);
    EXPECT_EQ(fill("back"), 0);
}

// The close step closes the window as its close button does: the quit
// question comes in the title, in a game loaded by the runner and in the
// middle of a replay's seek (which takes it at its pause points), yes ends the
// run with "quit" and no lets it go on to "done".
TEST_F(TitleRunTest, TheCloseStepAsksToQuitEverywhereAndAQuitItChoosesEndsWithQuit)
{
    TempDir folder;
    copyDemo(folder, 0);
    std::filesystem::create_directories(folder.file("replay"));
    std::filesystem::copy_file(std::string(MIREL_TEST_FIXTURES) + "/replays/bandits_turns.zyrrep",
                               folder.file("replay/bandits.zyrrep"));
    const std::vector<std::string> answered = {"wait:focus=104", "print:asked", "tap:y", "wait:500", "print:never"};
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> lines; // in this order
    };
    const Row rows[] = {
        {"the title", joined({"--title", "--keys", "close"}, answered), {"asked: ", "quit"}},
        {"the title, answered no",
         {"--title", "--keys", "close", "wait:focus=104", "tap:n", "wait:300", "print:goeson"},
         {"goeson: ", "done"}},
        {"a loaded game", joined({"--keys", "wait:300", "close"}, answered), {"loaded: ", "asked: ", "quit"}},
        {"a seek",
         joined({"--title", "--keys", "tap:right", "wait:100", "tap:return", "wait:focus=114", "tap:down", "wait:200",
               "tap:1", "wait:battle=1", "wait:held=1", "tap:space", "wait:focus=114", "tap:return",
               "wait:playing=1", "mclick:246:408", "wait:seeking=2", "close", "wait:focus=104",
               "playback:inseek"},
              answered),
         {"inseek: playback 1 playing 1 seeking 1 ", "quit"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramResult run = walk(folder, row.args, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        expectEndedCleanly(run, row.lines);
        if (row.lines.back() == "quit") {
            EXPECT_NE(lineOf(run.output, "asked").find(" focus 104"), std::string::npos) << run.output;
        }
    }
}

TEST_F(TitleRunTest, TheRandomLegendAndTheCompanionCopyReachTheOpeningByTheOptionPages)
{
    TempDir folder;
    copyDemo(folder, 0);
    // 江湖少侠 draws a legendary lead: the first one is refused, the second kept.
    const ProgramResult legend = fromTitle(
        folder, {"--seed", "11"},
        concat({newGame(), pages({"return", "return", "return"}),
                {"wait:400", "lead:drawn", "tap:n", "wait:400", "lead:again", "tap:y"}, atTheFirstTalk()}));
    ASSERT_EQ(legend.exitStatus, 0) << legend.output;
    ASSERT_NE(legend.output.find("\ndone\n"), std::string::npos) << legend.output;
    const std::set<std::string> legends = {utf8(u8"端木青岚"), utf8(u8"林听涛"),   utf8(u8"沈一苇"), utf8(u8"上官寒舟"),
                                           utf8(u8"司徒明镜"), utf8(u8"南宫望月"), utf8(u8"顾砚秋"), utf8(u8"苏落雁")};
    EXPECT_EQ(legends.count(leadName(legend.output, "drawn")), 1u) << legend.output;
    EXPECT_EQ(legends.count(leadName(legend.output, "again")), 1u) << legend.output;
    EXPECT_EQ(leadName(legend.output, "lead"), leadName(legend.output, "again"));
    expectInScene(checkpoint(legend.output, "opening"), 70, 13, 25);

    // A profile with the second playthrough open and 苏晚晴 (76) met at
    // difficulty 2: the title offers nine buttons, and playthrough 2,
    // difficulty 2, "复制队友" lists 阮青萝 (56) and 苏晚晴; her copy
    // button makes her the lead.
    const ProgramResult copy = fromTitle(
        folder, {"--profile", "2:3:76@2"},
        concat({newGame(), pages({"right", "return", "right", "return", "return", "right", "return"}),
                {"wait:focus=101", "screen:cards", "tap:right", "wait:100", "tap:right", "wait:100", "screen:chosen",
                 "tap:return"},
                atTheFirstTalk()}));
    ASSERT_EQ(copy.exitStatus, 0) << copy.output;
    ASSERT_NE(copy.output.find("\ndone\n"), std::string::npos) << copy.output;
    EXPECT_EQ(checkpoint(copy.output, "title").buttons, 9);
    // Two cards, the first one's copy button lit; two stops on, the second's.
    EXPECT_NE(copy.output.find("\ncards: cards 2 row 0 column 0 list 0\n"), std::string::npos) << copy.output;
    EXPECT_NE(copy.output.find("\nchosen: cards 2 row 0 column 1 list 0\n"), std::string::npos) << copy.output;
    EXPECT_EQ(leadName(copy.output, "lead"), utf8(u8"苏晚晴")) << copy.output;
    expectInScene(checkpoint(copy.output, "opening"), 70, 13, 25);
}

// Runs a program under the X server with x_keys typing the round of keys
// into its window until it ends; its dialogs on the console.
ProgramResult typeInto(const std::string& program, const std::string& round, const TempDir& folder,
                       const std::string& display)
{
    const std::string typist = std::string(MIREL_BINARY_DIR) + "/tests/runners/x_keys/x_keys";
    // The X library keeps a few bytes for the life of the process, as in the
    // tests' own programs: the sanitizer build's leak check is told so by name.
    const std::string suppressions = folder.file("x_leaks.supp");
    std::ofstream(suppressions) << "leak:libX11\nleak:libxcb\n";
    ProgramResult run;
    // An X server that resets when its last client leaves (the test command's
    // does not) refuses the connections that come meanwhile: that alone is tried again.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        run = runProgram({typist, round, "--", program}, folder.path(),
                         {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + display,
                          "MIREL_CONSOLE_DIALOGS=1", "LSAN_OPTIONS=print_suppressions=0:suppressions=" + suppressions},
                         120);
        if (run.output.find("Couldn't open X11 display") == std::string::npos)
            break;
    }
    return run;
}

// The game program itself under the X server, its keys typed into its window:
// the quit button ends it through the shutdown, which saves the settings and
// closes the log last; without the quit button's picture it fails with the
// message.
TEST_F(TitleRunTest, TheGameProgramQuitsByItsButtonAndFailsWithoutItsPicture)
{
    const std::string display = requireDisplay();
    if (display.empty())
        return;
    TempDir folder;
    copyDemo(folder, 0);
    // Settings of their own (with the demo's font): the keys read with a
    // default are written back only by the shutdown's save.
    std::filesystem::remove(folder.file("config.xml"));
    {
        CXMLConfig config(folder.file("config.xml"), false);
        for (const char* key : {"FirstTimeRun", "AutoUpdate", "Audio", "OpenGL"})
            config.setInt(key, 0, "");
        config.setString("FontName", kDemoFontName, "");
        config.save();
    }
    ASSERT_FALSE(CXMLConfig(folder.file("config.xml"), false, true).hasKey("WalkSpeed"));
    const char* binary = std::getenv("MIREL_BINARY");
    ASSERT_NE(binary, nullptr);
    // Over and over until the program ends: the title's keys swallow
    // Escape, and from the lit load button six steps right reach the quit
    // button, whatever the title was doing when the round began (an Escape
    // closes the load panel that an early Return opens).
    const ProgramResult quit = typeInto(binary, "escape,right,right,right,right,right,right,return", folder, display);
    EXPECT_EQ(quit.exitStatus, 0) << quit.output;
    EXPECT_TRUE(CXMLConfig(folder.file("config.xml"), false, true).hasKey("WalkSpeed"));
    // The shutdown's last lines end the log.
    const size_t released = quit.output.find("All file resources released.\n");
    ASSERT_NE(released, std::string::npos) << quit.output;
    EXPECT_EQ(quit.output.substr(released), "All file resources released.\nPlatform closed.\n");

    repackWithout(folder, "resource/start_ui/quitgame_a.png");
    // Escape cuts the title's opening animation short.
    const ProgramResult missing = typeInto(binary, "escape", folder, display);
    EXPECT_NE(missing.exitStatus, 0) << missing.output;
    EXPECT_NE(missing.exitStatus, -1) << missing.output;
    EXPECT_NE(missing.output.find(utf8(u8"错误: 开始菜单图片缺失")), std::string::npos) << missing.output;
    EXPECT_NE(missing.output.find("resource/start_ui/quitgame_a.png"), std::string::npos) << missing.output;
}

} // namespace

// The bright pixels of a picture (any channel above 100).
static int brightPixels(const Shot& shot)
{
    int lit = 0;
    for (const ShotPixel& p : shot.pixels)
        lit += p.brightest() > 100;
    return lit;
}

// 陆辞远's sword form before his talk (50/44): the strike over the lead's cell,
// then the effect, each pictured at its second frame.
TEST_F(MapRunTest, TheSwordsmansFormPlaysItsStrikeAndItsEffect)
{
    TempDir folder;
    copyDemo(folder, 0);
    TempDir shots;
    const ProgramResult run = walk(folder, {"--event", "698", "--shots", shots.path(), "--keys", "return", "return"},
                                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("para: 44 0 4 2 2 0 0"), std::string::npos) << run.output;
    const Shot strike = loadShot(shots.file("anim01.png"));
    const Shot effect = loadShot(shots.file("anim02.png"));
    ASSERT_FALSE(strike.empty());
    ASSERT_FALSE(effect.empty());
    // The scene stays under both; they differ where the two animations stand.
    EXPECT_GT(brightPixels(strike), 1000);
    int differing = 0;
    for (size_t i = 0; i < strike.pixels.size() && i < effect.pixels.size(); ++i)
        differing += strike.pixels[i].r != effect.pixels[i].r || strike.pixels[i].b != effect.pixels[i].b;
    EXPECT_GT(differing, 50);
}

// The bandit fight on the screen, led by the computer: a bandit's blade
// strike and, later, the great move's large effect are drawn (seed 12, where
// 流云剑 is followed by 流云破浪 after the first blade strike).
TEST_F(MapRunTest, TheBanditFightShowsABladeStrikeAndTheLargeEffect)
{
    TempDir folder;
    copyDemo(folder, 0);
    TempDir shots;
    const ProgramResult run =
        walk(folder,
             {"--battle", "1", "--ai", "--seed", "12", "--shots", shots.path(), "--keys", "wait:focus=106", "shot:menu",
              "tap:return", "wait:100", "tap:down", "wait:100", "tap:return", "taps:return:round=1", "wait:effect=3",
              "shot:strike", "wait:effect=200", "shot:great"},
             {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("shown: kind 3 effect 3 sound 3"), std::string::npos);
    EXPECT_NE(run.output.find("shown: kind 2 effect 200 sound 1 placed 1"), std::string::npos);
    EXPECT_GT(brightPixels(loadShot(shots.file("strike.png"))), 10);
    EXPECT_GT(brightPixels(loadShot(shots.file("great.png"))), 300);
}
