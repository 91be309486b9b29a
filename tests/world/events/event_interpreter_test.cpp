// The event interpreter: stepping, jumps, the trace line, the resume point,
// unreadable instructions, nesting and the busy guard.
#include "world/event_fixture.h"

#include "base/zyr_exception.h"
#include "support/log_guard.h"
#include "ui/loop/busy_guard.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/message_services.h"
#include "ui/ui_callouts.h"
#include "world/world_callouts.h"

#include <string>

namespace {

// Runs small event lists through the interpreter and judges each run by its trace, the state
// words, the screen and the clock. Instruction 40 serves as the visible step, because its
// parameter ends up as the lead's facing, and instruction 57 as filler. As 57 takes no parameters,
// passes(n) puts whatever follows it at offset n, which lets tests place an instruction exactly.
// Callouts for saving and quitting are replaced by functions that record what they see while the
// run is still going on.
Words passes(int count)
{
    return Words(size_t(count), 57);
}


TEST_F(EventTest, StepsAsTheTableOfCasesSays)
{
    // Written to the facing before each run; no list sets it, so finding it again means that no
    // instruction 40 ran.
    constexpr int kUnchanged = -99;
    struct Case {
        const char* name;
        Words words;
        int16_t start;
        int place;
        std::string log;
        int facing; // GameStateWords word 7 after the run
    };
    // Jumps count from the word after the parameters. The test at offset 20 ends at 22, so a jump
    // of 5 leads from 23 to 28, where 40 9 stands. A jump of -1 leads to 22, the jump word itself,
    // whose -1 ends the list. Instruction 61 goes one word further than its number: 3 leads from
    // offset 3 to 7, where 40 5 stands.
    const Case cases[] = {
        {"a list that starts with a negative word", {-1, 40, 3}, 0, 1, "", kUnchanged},
        {"redraw and fade are never traced", {0, 14, -1}, 0, 1, "", kUnchanged},
        {"7 is traced and ends the run", {7, 40, 3, -1}, 0, 1, trace(7, {}), kUnchanged},
        {"a test's jump of 5 at offset 20 reads offset 28 next",
         passes(20) + Words{20, 0, 5, 40, 1, 40, 2, 57, 40, 9, -1}, 20, 1, trace(20, {0, 5}) + trace(40, {9}), 9},
        {"a jump word 65535 steps one word back to offset 22", passes(20) + Words{20, 0, -1, 40, 1}, 20, 1,
         trace(20, {0, -1}), kUnchanged},
        {"a start offset inside an instruction reads that word as an opcode", {40, 57, 40, 4, -1}, 1, 1,
         trace(57, {}) + trace(40, {4}), 4},
        {"an offset past the end runs nothing", {40, 4, -1}, 100, 1, "", kUnchanged},
        {"a negative start offset runs nothing", {40, 4, -1}, -3, 1, "", kUnchanged},
        {"the end of the list ends the run without -1", {40, 6}, 0, 1, trace(40, {6}), 6},
        {"skip 3 jumps four words past its parameters", {61, 3, 0, 40, 1, 40, 2, 40, 5, -1}, 0, 1,
         trace(61, {3, 0}) + trace(40, {5}), 5},
        {"on the world map the run is the same", {40, 2, -1}, 0, 0, trace(40, {2}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        header()[StateWord::currentPlace] = int16_t(c.place);
        header()[StateWord::sceneFacing] = kUnchanged;
        // The lead's cell differs from the view's 0, 0, so centring at the end of the run can be
        // told from leaving the view alone.
        header()[StateWord::sceneX] = 11;
        header()[StateWord::sceneY] = 12;
        header()[StateWord::sceneViewX] = 0;
        header()[StateWord::sceneViewY] = 0;
        EXPECT_EQ(run(c.words, c.start), c.log);
        EXPECT_EQ(header()[StateWord::sceneFacing], c.facing);
        // In a scene the view goes back to the lead; elsewhere it stays.
        EXPECT_EQ(header()[StateWord::sceneViewX], c.place == 1 ? 11 : 0);
        EXPECT_EQ(header()[StateWord::sceneViewY], c.place == 1 ? 12 : 0);
    }
}

TEST_F(EventTest, ANegativeOrAbsentEventRunsNothingAndLeavesTheViewAlone)
{
    // Event 1 has an empty list and event 2 is missing. Event 0 would set the facing to 1, so
    // falling back to it would be noticed.
    setEvents({{0, {40, 1, -1}}, {1, {}}});
    header()[StateWord::currentPlace] = 1;
    header()[StateWord::sceneX] = 7;
    for (int16_t event : {-1, 1, 2, 5000}) {
        SCOPED_TRACE(event);
        EXPECT_EQ(runLogged(event), "");
        // Unlike a run that merely starts past the end of its list, an event without a list does
        // not centre the view either.
        EXPECT_EQ(header()[StateWord::sceneViewX], 0);
        EXPECT_EQ(header()[StateWord::sceneFacing], 0);
    }
}

TEST_F(EventTest, RedrawAndFadeRequestTheRedrawAndDrawTheBlackScreen)
{
    redrawNeeded = false;
    // A colour other than black makes both the faded area and its untouched border visible.
    ScreenSurface->fillRect(0, 0, 640, 480, 200, 100, 50, 255);
    const uint32_t before = ui().clock().ticks();
    EXPECT_EQ(run({0, 14, -1}), "");
    EXPECT_TRUE(redrawNeeded);
    EXPECT_EQ(pixel(0, 0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(638, 478), (std::array<int, 3>{0, 0, 0}));
    // 639 x 479: the last column and row keep their colour.
    EXPECT_EQ(pixel(639, 100), (std::array<int, 3>{200, 100, 50}));
    EXPECT_EQ(pixel(100, 479), (std::array<int, 3>{200, 100, 50}));
    EXPECT_EQ(ui().clock().ticks() - before, 50u);
}

TEST_F(EventTest, TheFadeIsSkippedWhileCtrlIsHeld)
{
    holdCtrl();
    ScreenSurface->fillRect(0, 0, 640, 480, 200, 100, 50, 255);
    run({14, -1});
    // The colour from before is still there: the black screen is not drawn at all.
    EXPECT_EQ(pixel(0, 0), (std::array<int, 3>{200, 100, 50}));
}

int16_t resumeSeen[2];
// Has to copy the words while the panel is open, because they are back at 0 when the run has
// ended.
void recordResumePoint()
{
    resumeSeen[0] = gameData.GameStateWords[StateWord::resumeEvent];
    resumeSeen[1] = gameData.GameStateWords[StateWord::resumeOffset];
}

TEST_F(EventTest, TheSavePointHoldsTheResumePointWhileThePanelIsOpen)
{
    worldCallouts.events.chooseAndSaveGame = recordResumePoint;
    // The save instruction sits at offset 10, so the resume offset is 11, the word after it;
    // resuming there does not open the panel again.
    setEvents({{3, passes(10) + Words{71, -1}}});
    const std::string log = runLogged(3);
    // Only the tail is compared, since the ten filler instructions are traced before it.
    EXPECT_EQ(log.substr(log.size() - trace(71, {}).size()), trace(71, {}));
    EXPECT_EQ(resumeSeen[0], 3);
    EXPECT_EQ(resumeSeen[1], 11);
    EXPECT_EQ(header()[StateWord::resumeEvent], 0);
    EXPECT_EQ(header()[StateWord::resumeOffset], 0);
}

TEST_F(EventTest, AnUnreadableInstructionIsReportedAndEndsTheRun)
{
    struct Case {
        const char* name;
        Words words;
        std::string unknown;
        std::string where;
    };
    // Each list starts with 40 1, so the bad word is at offset 2 and the facing shows how far the
    // run came. In the last row just three words follow instruction 3, fewer than it takes.
    const Case cases[] = {
        {"87", {40, 1, 87, 40, 2, -1}, "unknown instruction 87\n", "event 0 offset 2: no instruction has this number"},
        {"a large word", {40, 1, 30000, -1}, "unknown instruction 30000\n", "event 0 offset 2: no instruction"},
        {"parameters past the end", {40, 1, 3, 0, 0, 0}, "unknown instruction 3\n",
         "event 0 offset 2: the instruction's parameters run past the list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise the message of the row before could satisfy the check at the end.
        clearStatusMessage();
        ExpectLogged unknown(c.unknown);
        ExpectLogged where(c.where);
        const std::string log = run(c.words);
        // A search from the back that may match only at position 0 asks whether the log starts
        // with this text.
        EXPECT_EQ(log.rfind(trace(40, {1}) + c.unknown, 0), 0u) << log;
        EXPECT_NE(log.find(c.where), std::string::npos) << log;
        EXPECT_EQ(header()[StateWord::sceneFacing], 1);
        EXPECT_STREQ(statusMessageText(), "发现没有实现的指令。请将错误日志发送给作者。");
    }
}

TEST_F(EventTest, InstructionsWithoutAnImplementationReportAndTheRunGoesOn)
{
    // Each instruction comes with its full number of parameters. The run has to step over exactly
    // these, or 40 8 would not be read as an instruction.
    for (const Words& unimplemented : {Words{24}, Words{33, 1, 2, 3}, Words{44, 1, 2, 3, 4, 5, 6}, Words{58}, Words{64}}) {
        SCOPED_TRACE(unimplemented[0]);
        ExpectLogged unknown("unknown instruction " + std::to_string(unimplemented[0]));
        const std::string log = run(unimplemented + Words{40, 8, -1});
        EXPECT_NE(log.find("unknown instruction " + std::to_string(unimplemented[0]) + "\n"), std::string::npos);
        EXPECT_EQ(header()[StateWord::sceneFacing], 8);
        // Cleared so that the 8 found in the next round comes from that round's run.
        header()[StateWord::sceneFacing] = 0;
    }
}

TEST_F(EventTest, EndCalledByAnotherRoadIsAnInternalError)
{
    const Words end = {7};
    ExpectLogged internal("Internal Error: game shouldn't enter inst_endInstruction().");
    LoggedSince logged;
    try {
        // The call goes straight to the instruction. In a run the interpreter ends the list at 7
        // itself and does not get here.
        call(end);
        FAIL() << "no exception";
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), 19);
        EXPECT_STREQ(e.message(), "Internal Error: game shouldn't enter inst_endInstruction().");
    }
    EXPECT_EQ(logged.consoleText(), "Internal Error: game shouldn't enter inst_endInstruction().\n");
}

TEST_F(EventTest, AnExceptionLeavesTheRunAtOnceWithoutCentringTheView)
{
    header()[StateWord::currentPlace] = 1;
    header()[StateWord::sceneX] = 9;
    try {
        // The instruction 50 in the middle throws, so 40 1 has taken effect and 40 2 is not
        // reached.
        run({40, 1, 50, 6, 0, 0, 0, 0, 0, 0, 40, 2, -1});
        FAIL() << "no exception";
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), 19);
        EXPECT_STREQ(e.message(), "未实现的指令 50 6\n");
    }
    EXPECT_EQ(header()[StateWord::sceneFacing], 1);
    // A run that ends normally would have moved the view to 9 here.
    EXPECT_EQ(header()[StateWord::sceneViewX], 0);
    // The nesting count must come back to 0 on the way out by exception too, or later runs would
    // start closer to the limit.
    EXPECT_EQ(eventNestingDepth(), 0);
}

TEST_F(EventTest, NestedEventsRunInsideTheirCallerAndASelfCallingEventMeetsTheLimit)
{
    // Event 1 calls event 2 with four arguments, then sets the facing.
    setEvents({{1, {50, 43, 0, 2, 5, 6, 7, 8, 40, 1, -1}}, {2, {50, 2, 0, 0, 28928, 0, 100, 0, -1}},
               {3, {50, 43, 0, 3, 0, 0, 0, 0, -1}}});
    runLogged(1);
    EXPECT_EQ(eventVariables[100], 5);
    EXPECT_EQ(header()[StateWord::sceneFacing], 1);
    try {
        runLogged(3);
        FAIL() << "no exception";
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), 19);
        EXPECT_NE(std::string(e.message()).find("event 3"), std::string::npos) << e.message();
    }
    EXPECT_EQ(eventNestingDepth(), 0);
}

TEST_F(EventTest, AnOutOfTableParameterIsLoggedWithItsEventAndOffset)
{
    ExpectLogged outside("event 0 offset 2: instruction 39: scene 500 is outside its table");
    // 40 1 takes offsets 0 and 1, so instruction 39 is at offset 2, and run() files the list as
    // event 0.
    const std::string log = run({40, 1, 39, 500, 16, 0, 0, 0, -1});
    EXPECT_NE(log.find("event 0 offset 2: instruction 39: scene 500 is outside its table"), std::string::npos) << log;
}

bool quitAsked = false;
// Throws as the way out of the endless list; the flag tells the test that the request really came
// through here.
void takeQuit()
{
    quitAsked = true;
    throw ZYR_Exception(2, "Game quit.");
}

TEST_F(EventTest, AnEndlessListStopsTracingAtTheThresholdAndHandsOnTheQuitRequest)
{
    // The guard's count is global, and steps left over from earlier tests would make the trace
    // stop too soon.
    busyGuard.reset();
    uiCallouts.quitRequest = takeQuit;
    quitAsked = false;
    // The request is already waiting when the run starts; the list has no instruction that waits
    // and could take it.
    ui().closeWindow();
    std::string log;
    LoggedSince logged;
    try {
        // Instruction 61 ends at offset 4, and its -4 leads from 5 back to 2, to itself. So 40 1
        // runs once and 61 repeats without end.
        setEvents({{0, {40, 1, 61, -4, 0}}});
        runEvent(0, 0);
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), 2);
    }
    log = logged.consoleText();
    EXPECT_TRUE(quitAsked);
    // The first kBusySteps instructions are traced, then one line says why
    // the trace stops.
    size_t lines = 0;
    // Counts the trace lines by their capital letter; the closing message writes "instructions" in
    // lower case and is not counted.
    for (size_t at = log.find("Instruction "); at != std::string::npos; at = log.find("Instruction ", at + 1))
        ++lines;
    EXPECT_EQ(lines, size_t(kBusySteps));
    EXPECT_NE(log.find("instructions without waiting; tracing stops until it waits.\n"), std::string::npos);
    EXPECT_EQ(eventNestingDepth(), 0);
}

} // namespace
