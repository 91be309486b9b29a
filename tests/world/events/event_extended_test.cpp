// The extended instruction 50: variables, arithmetic, comparisons, strings,
// raw records, emulated addresses, key waits, nested events and name input.
#include "world/event_fixture.h"

#include "platform/platform_seams.h"
#include "support/log_guard.h"
#include "support/text.h"
#include "ui/ui_callouts.h"
#include "world/world_callouts.h"

#include "base/text_encoding.h"
#include "base/zyr_exception.h"
#include "platform/desktop.h"
#include "platform/quit_signal.h"
#include "ui/loop/event_source.h"
#include "ui/objects/zyr_object.h"
#include "world/rules/bag.h"

#include <cstring>
#include <functional>
#include <optional>

namespace {

// Runs the sub-instructions of instruction 50 one at a time through call() and checks what they
// leave behind. Words and strings share one memory, eventVariables: x() gives a reference to one
// element, while stringAt() and putString() treat the same elements as bytes. Tests prepare
// variables, records, key presses or callouts first, make the call, then read back variables, the
// compare flag, the state words, the clock or the log. Larger groups are tables of rows, each
// starting from a fresh state, and dialogs are answered by hooks that have to be removed again.
int16_t& x(int i)
{
    return eventVariables[i];
}

// An element holds two bytes, so the string at element 40 starts at byte 80. It reads up to the
// first zero byte and has no bound of its own.
std::string stringAt(int i)
{
    return reinterpret_cast<const char*>(eventVariables) + 2 * i;
}

// The terminator is copied too: "abc" takes four bytes and so fills elements 40 and 41. The caller
// must leave room, as nothing is checked here.
void putString(int i, const std::string& text)
{
    std::memcpy(reinterpret_cast<char*>(eventVariables) + 2 * i, text.c_str(), text.size() + 1);
}

TEST_F(EventTest, SubInstructionsComputeAsTheirEdgeCasesSay)
{
    struct Case {
        const char* name;
        // Runs after the reset and before the instruction, so whatever it sets is what the
        // instruction meets.
        std::function<void()> arrange;
        // The first word is the sub-instruction. Where a row has a mask, it comes second, and a
        // set bit makes a parameter name a variable instead of being the value. In ext(1, 2, 1,
        // 100, 5, 3), bit 1 turns the last 3 into x(3), whose low byte 0x34 goes to element 100 +
        // 5. In ext(1, 1, 0, 100, 1, 77), bit 0 turns the offset 1 into x(1) = 4, so 77 goes to
        // element 104.
        Words instruction;
        std::function<void()> check;
        const char* logged = ""; // the warning the row gives
    };
    // Some results worked out: 300 * 300 = 90000 wraps to 24464; -7 / 2 truncates to -3 with
    // remainder -1; -2 read unsigned is 65534, and half of that is 32767. A compare that holds
    // sets the flag to 0, one that fails sets it to 1. Record fields are given as byte offsets, so
    // 36 is word 18 and 35 rounds down to word 17. Element 65534 is the last one: an index of -2
    // reaches it and -1 is just outside.
    const Case cases[] = {
        {"set", [] {}, ext(0, 10, -7), [] { EXPECT_EQ(x(10), -7); }},
        {"store a low byte", [] { x(3) = 0x1234; }, ext(1, 2, 1, 100, 5, 3), [] { EXPECT_EQ(x(105), 0x34); }},
        {"store with a variable offset", [] { x(1) = 4; }, ext(1, 1, 0, 100, 1, 77), [] { EXPECT_EQ(x(104), 77); }},
        {"load a low byte, the element unchanged", [] { x(105) = 0x1234; }, ext(2, 0, 1, 100, 5, 20),
         [] {
             EXPECT_EQ(x(20), 0x34);
             EXPECT_EQ(x(105), 0x1234);
         }},
        {"add", [] { x(5) = 30; }, ext(3, 0, 0, 4, 5, 12), [] { EXPECT_EQ(x(4), 42); }},
        {"subtract a variable", [] { x(5) = 30, x(6) = 40; }, ext(3, 1, 1, 4, 5, 6), [] { EXPECT_EQ(x(4), -10); }},
        {"multiply wraps at 16 bits", [] { x(5) = 300; }, ext(3, 0, 2, 4, 5, 300), [] { EXPECT_EQ(x(4), int16_t(90000)); }},
        {"signed division", [] { x(5) = -7; }, ext(3, 0, 3, 4, 5, 2), [] { EXPECT_EQ(x(4), -3); }},
        {"signed remainder", [] { x(5) = -7; }, ext(3, 0, 4, 4, 5, 2), [] { EXPECT_EQ(x(4), -1); }},
        {"unsigned division", [] { x(5) = -2; }, ext(3, 0, 5, 4, 5, 2), [] { EXPECT_EQ(x(4), 32767); }},
        {"division by 0 leaves the target", [] { x(4) = 9, x(5) = 7; }, ext(3, 0, 3, 4, 5, 0),
         [] { EXPECT_EQ(x(4), 9); }},
        {"an operation above 5 does nothing", [] { x(4) = 9; }, ext(3, 0, 6, 4, 5, 2), [] { EXPECT_EQ(x(4), 9); }},
        {"compare: always holds", [] { compareFlag = 1; }, ext(4, 0, 6, 4, 0), [] { EXPECT_EQ(compareFlag, 0); }},
        {"compare: never holds", [] {}, ext(4, 0, 7, 4, 0), [] { EXPECT_EQ(compareFlag, 1); }},
        {"compare: 8 leaves it 0", [] { compareFlag = 1; }, ext(4, 0, 8, 4, 0), [] { EXPECT_EQ(compareFlag, 0); }},
        {"compare: less, signed", [] { x(4) = -5; }, ext(4, 0, 0, 4, 3), [] { EXPECT_EQ(compareFlag, 0); }},
        {"compare: equal to a variable fails", [] { x(4) = 2, x(9) = 3; }, ext(4, 1, 2, 4, 9),
         [] { EXPECT_EQ(compareFlag, 1); }},
        {"clear", [] { x(0) = 1, x(65534) = 2; }, ext(5), [] { EXPECT_EQ(x(0) + x(65534), 0); }},
        {"string length", [] { putString(40, "abc"); }, ext(10, 40, 7), [] { EXPECT_EQ(x(7), 3); }},
        {"concatenate", [] { putString(40, "ab"), putString(50, "cd"); }, ext(11, 60, 40, 50),
         [] { EXPECT_EQ(stringAt(60), "abcd"); }},
        {"concatenate onto itself", [] { putString(40, "ab"); }, ext(11, 40, 40, 40),
         [] { EXPECT_EQ(stringAt(40), "abab"); }},
        {"blanks", [] {}, ext(12, 0, 40, 3), [] { EXPECT_EQ(stringAt(40), "   "); }},
        {"no blanks: the empty string", [] { putString(40, "xy"); }, ext(12, 0, 40, 0),
         [] { EXPECT_EQ(stringAt(40), ""); }},
        {"write a role field, clamped", [] {}, ext(16, 0, 0, 3, 36, -5),
         [] { EXPECT_EQ(gameData.RoleTable[3][18], 0); }},
        {"write at byte offset 35 writes word 17", [] {}, ext(16, 0, 1, 7, 35, 99),
         [] { EXPECT_EQ(gameData.ItemTable[7][17], 99); }},
        {"read a scene field", [] { gameData.SceneTable[4][9] = 5; }, ext(17, 0, 2, 4, 18, 30),
         [] { EXPECT_EQ(x(30), 5); }},
        {"a table above 4 writes nothing", [] {}, ext(16, 0, 5, 0, 0, 1), [] {}},
        {"write a team slot", [] {}, ext(18, 0, 3, 44), [] { EXPECT_EQ(gameData.TeamList[3], 44); }},
        {"read a team slot", [] {}, ext(19, 0, 0, 8), [] { EXPECT_EQ(x(8), 0); }},
        {"bag count", [] { gameData.Bag[0] = {9, 12}; }, ext(20, 0, 9, 8), [] { EXPECT_EQ(x(8), 12); }},
        {"write a scene event field", [] { x(1) = 3; }, ext(21, 1, 1, 2, 4, 77),
         [] { EXPECT_EQ(gameData.SceneEventTable[3][2][4], 77); }},
        {"read a scene event field", [] { gameData.SceneEventTable[1][2][10] = 6; }, ext(22, 0, 1, 2, 10, 9),
         [] { EXPECT_EQ(x(9), 6); }},
        {"write a tile", [] {}, ext(23, 0, 2, 1, 10, 20, 30), [] { EXPECT_EQ(gameData.SceneLayerTable[2][1][20][10], 30); }},
        {"read a tile", [] { gameData.SceneLayerTable[2][1][20][10] = 8; }, ext(24, 0, 2, 1, 10, 20, 11),
         [] { EXPECT_EQ(x(11), 8); }},
        {"emulated write of the scene x", [] { redrawNeeded = false; }, ext(25, 0, 0, 0x295a, 29, 17, 0),
         [] {
             // The address is given in two words, with a further byte offset as the last
             // parameter: 0 is the scene x here and 2 would be the scene y. The write also has to
             // ask for a redraw, which is why the row clears that flag first.
             EXPECT_EQ(gameData.GameStateWords[StateWord::sceneX], 17);
             EXPECT_TRUE(redrawNeeded);
         }},
        {"emulated write of a palette word", [] {}, ext(25, 0, 0, 0x1c83, 5, 0x0102, 10),
         [] {
             // Byte 10 is 3 * 3 + 1, the second component of colour 3. The word 0x0102 goes in low
             // byte first, so 2 lands there and 1 in the component after it. The bag rows count
             // likewise: byte 6 is entry 1 (4 bytes each) plus 2, its count.
             EXPECT_EQ(GamePalette[3][1], 2);
             EXPECT_EQ(GamePalette[3][2], 1);
         }},
        {"emulated write of a bag count", [] {}, ext(25, 0, 0, 0xfe2c, 24, 5, 6),
         [] { EXPECT_EQ(gameData.Bag[1].count, 5); }},
        {"emulated read of a bag count", [] { gameData.Bag[1] = {3, 21}; }, ext(26, 0, 0, 0xfe2c, 24, 12, 6),
         [] { EXPECT_EQ(x(12), 21); }},
        {"emulated read of the constant", [] {}, ext(26, 0, 0, 0xb53a, 5, 12, 0), [] { EXPECT_EQ(x(12), 1); }},
        {"emulated read elsewhere leaves the variable", [] { x(12) = 4; }, ext(26, 0, 0, 1, 0, 12, 0),
         [] { EXPECT_EQ(x(12), 4); }},
        {"a role's name with a blank", [] { setRoleName(2, "贺伯"); }, ext(27, 0, 0, 2, 40),
         [] { EXPECT_EQ(stringAt(40), "贺伯 "); }},
        {"a scene's name", [] { setSceneName(5, "青禾村"); },
         ext(27, 0, 2, 5, 40), [] { EXPECT_EQ(stringAt(40), "青禾村 "); }},
        {"another kind: only the blank", [] {}, ext(27, 0, 7, 5, 40), [] { EXPECT_EQ(stringAt(40), " "); }},
        {"word 28005", [] { x(28005) = 31; }, ext(28, 3), [] { EXPECT_EQ(x(3), 31); }},
        {"random below the divisor", [] {}, ext(38, 0, 6, 9), [] { EXPECT_TRUE(x(9) >= 0 && x(9) < 6); }},
        {"random with divisor 0 leaves it", [] { x(9) = 44; }, ext(38, 0, 0, 9), [] { EXPECT_EQ(x(9), 44); }},
        {"a variable outside the space does nothing", [] {}, ext(0, -1, 5), [] {},
         "instruction 50: event variable 65535 is outside its table; the instruction does nothing."},
        {"an index past the end does nothing", [] { x(65534) = 3; }, ext(1, 0, 0, -2, 1, 9),
         [] { EXPECT_EQ(x(65534), 3); },
         "instruction 50: event variable 65535 is outside its table; the instruction does nothing."},
        {"a string at the end does not run past it", [] { x(65534) = 0x4141; }, ext(10, -2, 7),
         [] { EXPECT_EQ(x(7), 2); }},
        {"a string too long to fit is not written", [] {}, ext(12, 0, -2, 5), [] { EXPECT_EQ(x(65534), 0); },
         "instruction 50: string length 5 is outside its table; the instruction does nothing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up before the call, since the warning has to fall within its lifetime; it ends with
        // the row.
        ExpectLogged logged(c.logged);
        // Without the reset a row would see variables left by the one before, and several rows
        // rely on elements that start at 0.
        resetGame();
        c.arrange();
        const int jump = call(c.instruction);
        // Refused instructions return 0 as well, so the event list goes on with the next
        // instruction.
        EXPECT_EQ(jump, 0);
        c.check();
    }
}

TEST_F(EventTest, TheComputedJumpSkipsItsSumAndWrapsToTheNextInstruction)
{
    x(3) = 4;
    // The jump is the sum plus one: 4 + 2 + 1 = 7.
    EXPECT_EQ(call(ext(32, 0, 3, 2)), 7);
    x(3) = -1;
    // Here the sum is -1, and one more gives 0, so the instruction right behind is read next and
    // sets the facing to 5.
    run(ext(32, 0, 3, 0) + Words{40, 5, -1});
    EXPECT_EQ(header()[StateWord::sceneFacing], 5);
}

TEST_F(EventTest, KeyWaitsStoreTheKeyAndTheQuestionSetsTheFlag)
{
    // The key is queued before the call, because the call does not return until it has one.
    ui().tapKey(SDLK_y);
    call(ext(36, 4));
    EXPECT_EQ(x(4), SDLK_y);
    EXPECT_EQ(compareFlag, 0);
    ui().tapKey(SDLK_n);
    call(ext(36, 4));
    // The flag follows the compare convention: y left it at 0 for yes, n sets it to 1.
    EXPECT_EQ(compareFlag, 1);
    ui().tapKey(SDLK_q);
    // Sub-instruction 35 takes a key that is neither y nor n and just stores it.
    call(ext(35, 5));
    EXPECT_EQ(x(5), SDLK_q);
    const uint32_t before = ui().clock().ticks();
    call(ext(37, 0, 120));
    EXPECT_EQ(ui().clock().ticks() - before, 120u);
}

int quitRequestsAnswered = 0;
// Returning normally is the answer "no"; a handler that agrees to quit throws instead. The count
// shows how often the wait asked.
void answerNo()
{
    ++quitRequestsAnswered;
}

// The delay (up to 65.5 s a step, and an event list may loop over it) takes
// the window's close button and the signal flag while it waits: the game's
// quit leaves it at once, an answer "no" lets it wait out its time.
TEST_F(EventTest, TheDelayTakesQuitRequestsAndTheSignalWhileItWaits)
{
    const uint16_t longest = 65535;
    struct Case {
        const char* what;
        void (*handler)();
        // Chooses the source of the request: true raises the signal flag, false closes the window.
        bool signal;
        bool quits;
    };
    // The SIGTERM row keeps the handler that answers no, so its quit can come from the flag alone
    // and not from the handler.
    const Case cases[] = {
        {"the close button and the game's quit", throwGameQuit, false, true},
        {"the close button answered no", answerNo, false, false},
        {"SIGTERM's flag", answerNo, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uiCallouts.quitRequest = c.handler;
        quitRequestsAnswered = 0;
        if (c.signal)
            quitSignalReceived = 1;
        else
            ui().closeWindow();
        // Ten times the longest delay leaves room for the row that waits out its full time.
        ui().clock().armWatchdog(10 * longest);
        const uint32_t before = ui().clock().ticks();
        int error = 0;
        try {
            // As a signed word 65535 is -1. The delay must read it unsigned, which the last row of
            // checks sees as a wait of exactly 65535 ticks.
            call(ext(37, 0, int16_t(longest)));
        } catch (const ZYR_Exception& e) {
            error = e.errorNumber();
        }
        // The flag is global: left set, it would end the waits of later rows and tests.
        quitSignalReceived = 0;
        const uint32_t waited = ui().clock().ticks() - before;
        if (c.quits) {
            EXPECT_EQ(error, ERR_GAME_QUIT);
            EXPECT_LT(waited, 100u);
        } else {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(quitRequestsAnswered, 1);
            EXPECT_EQ(waited, longest);
        }
        // The close request must have been taken from the queue, or the next row would start with
        // it.
        EXPECT_EQ(ui().pendingEvents(), 0);
    }
}

TEST_F(EventTest, TalkTextsCopyIntoStringsAndABadNumberIsLogged)
{
    setTalks({{3, "河上起雾了"}});
    call(ext(8, 0, 3, 40));
    EXPECT_EQ(stringAt(40), "河上起雾了");
    // Set after the successful copy, so the log compared below belongs to the failing call alone.
    ExpectLogged invalid("Instruction 50x sub-inst 8 talk num invalid.");
    LoggedSince logged;
    call(ext(8, 0, 9, 60));
    EXPECT_EQ(logged.consoleText(), "Instruction 50x sub-inst 8 talk num invalid.\n");
    // A refused talk number leaves the target string untouched; its element still has the 0 it
    // started with.
    EXPECT_EQ(x(60), 0);
}

TEST_F(EventTest, ArrayAccessIsLoggedBeforeItsWork)
{
    LoggedSince logged;
    call(ext(1, 0, 0, 100, 5, 3));
    // The line lists the sub-instruction and its five parameters, without the leading 50.
    EXPECT_EQ(logged.consoleText(), "Instruction 50x called. Para: 1 0 0 100 5 3.\n");
}

TEST_F(EventTest, UnimplementedSubInstructionsThrowOrReportAsListed)
{
    // These end the run by an exception. The number is printed signed, so -1 appears as -1 and not
    // as 65535.
    for (int16_t sub : {6, 7, 9, 13, 14, 15, 30, 47, 49, 52, 128, -1}) {
        SCOPED_TRACE(sub);
        try {
            call(ext(sub));
            // Records the failure without leaving the test, so the remaining numbers are still
            // tried.
            ADD_FAILURE() << "no exception";
        } catch (const ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), 19);
            EXPECT_EQ(std::string(e.message()), "未实现的指令 50 " + std::to_string(sub) + "\n");
        }
    }
    // These only report themselves and return a jump of 0, so an event list containing them
    // carries on.
    for (int16_t sub : {29, 31, 33, 34, 39, 40, 41, 45, 46, 48}) {
        SCOPED_TRACE(sub);
        ExpectLogged unknown("unknown instruction 50");
        LoggedSince logged;
        EXPECT_EQ(call(ext(sub)), 0);
        EXPECT_EQ(logged.consoleText(), "unknown instruction 50\n");
    }
}

TEST_F(EventTest, ASceneExitStoresThePlaceAndRequestsTheScene)
{
    // Static, so that the lambda below can write it without a capture.
    static int requested = 0;
    worldCallouts.events.enterScene = [](int scene) { requested = scene; };
    // The 999 stands where a nested call has its event number and makes this a scene exit; scene
    // 12 and the cell (30, 31) follow it.
    call(ext(43, 0, 999, 12, 30, 31, 0));
    // The callout gets -1, not 12: the target scene travels in the state words, stored along with
    // the place.
    EXPECT_EQ(requested, -1);
    EXPECT_EQ(header()[StateWord::currentScene], 12);
    EXPECT_EQ(header()[StateWord::sceneX], 30);
    EXPECT_EQ(header()[StateWord::sceneViewX], 30);
    EXPECT_EQ(header()[StateWord::sceneY], 31);
    EXPECT_EQ(header()[StateWord::sceneViewY], 31);
    // The scene number is also left in variable 28928, where a nested event finds its first
    // argument.
    EXPECT_EQ(x(28928), 12);
}

// A place outside its map or a scene outside the table would be saved and
// then refused by every load: the rows store nothing and go nowhere.
TEST_F(EventTest, APlaceOutsideItsMapIsNeitherStoredNorEntered)
{
    static int requests = 0;
    struct Case {
        const char* name;
        Words instruction;
        // Only the start of the warning; the loop adds the part that the rows have in common.
        const char* logged;
    };
    // The cell numbers are products: 64 * 64 + 31 = 4127 lies past a scene's 4096 cells, and 480 *
    // 480 = 230400 is one past the last world cell. The row with y -1 gives 3 * 480 - 1 = 1439,
    // which would pass as a cell number, so x and y have to be judged separately.
    const Case cases[] = {
        {"a scene beyond the capacity", ext(43, 0, 999, 5000, 30, 31, 0), "scene 5000"},
        {"a scene the table lacks", ext(43, 0, 999, 12, 30, 31, 0), "scene 12"},
        {"a negative scene", ext(43, 0, 999, -1, 30, 31, 0), "scene -1"},
        {"a scene cell beyond the scene", ext(43, 0, 999, 3, 64, 31, 0), "cell x * 64 + y 4127"},
        {"a world cell beyond the map", ext(42, 0, 5000, 5000), "world-map cell x * 480 + y 2405000"},
        {"a world x of 480", ext(42, 0, 480, 0), "world-map cell x * 480 + y 230400"},
        {"a negative world y", ext(42, 0, 3, -1), "world-map cell x * 480 + y 1439"},
        {"the emulated scene x beyond the scene", ext(25, 0, 0, 0x295a, 29, 64, 0), "scene cell 64"},
        {"the emulated scene y below 0", ext(25, 0, 0, 0x295a, 29, -1, 2), "scene cell -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGame();
        // With ten scenes, 12 is missing from the table while 3 exists, so the row with x 64 can
        // fail by its cell alone.
        gameData.allocateRecordTables(kRoles, kItemNumbers, 10, 1000, 5);
        worldCallouts.events.enterScene = [](int) { ++requests; };
        worldCallouts.events.enterBigMap = [] { ++requests; };
        requests = 0;
        redrawNeeded = false;
        // Gives each state word its own non-zero value, so a stray write, even of 0, shows up in
        // the comparison with the copy.
        for (int w = 0; w < kStateWords; ++w)
            header()[w] = int16_t(w + 1);
        const std::vector<int16_t> before(header(), header() + kStateWords);
        ExpectLogged outside(std::string(c.logged) + " is outside its table; the instruction does nothing.");
        LoggedSince logged;
        EXPECT_EQ(call(c.instruction), 0);
        const std::string log = logged.consoleText();
        EXPECT_EQ(std::vector<int16_t>(header(), header() + kStateWords), before);
        EXPECT_EQ(requests, 0);
        EXPECT_FALSE(redrawNeeded);
        EXPECT_NE(log.find(std::string(c.logged) + " is outside its table; the instruction does nothing."),
                  std::string::npos)
            << log;
    }
    // The edges of the maps are places.
    resetGame();
    worldCallouts.events.enterBigMap = [] { ++requests; };
    worldCallouts.events.enterScene = [](int) { ++requests; };
    requests = 0;
    call(ext(42, 0, 479, 0));
    EXPECT_EQ(header()[StateWord::worldX], 479);
    // Scene 199 is accepted here because the reset undid the ten-scene table.
    call(ext(43, 0, 999, 199, 63, 0, 0));
    EXPECT_EQ(header()[StateWord::currentScene], 199);
    EXPECT_EQ(header()[StateWord::sceneX], 63);
    call(ext(25, 0, 0, 0x295a, 29, 63, 2));
    EXPECT_EQ(header()[StateWord::sceneY], 63);
    // One request for the world map and one for the scene; the emulated write moves the lead
    // without entering anything.
    EXPECT_EQ(requests, 2);
}

// Prompt and offered text of each dialog, in the order they were opened. Both lists live outside
// the test so that the hook needs no capture.
std::vector<std::pair<std::string, std::string>> asked;
std::vector<std::optional<std::string>> answers;

TEST_F(EventTest, NamingTheLeadKeepsTwoSurnameCharactersAndCutsOnCharacters)
{
    // A save keeps a name in Big5 through the game's Chinese converters,
    // which the game opens at its start: the prompt judges with them.
    ASSERT_TRUE(openChineseConverters());
    // Closes the converters on every way out, including the early return of a failed ASSERT below.
    struct CloseConverters {
        ~CloseConverters() { closeChineseConverters(); }
    } closeConverters;
    asked.clear();
    // The dialogs speak UTF-8.
    answers = {utf8(u8"欧阳青"), utf8(u8"归舟长长长长长长长")};
    setInputTextHook([](const std::string& prompt, const std::string& initial) {
        asked.emplace_back(prompt, initial);
        // Copied before the erase, which destroys the front element. There must be one answer for
        // each prompt, since front() on an empty vector is undefined.
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    setRoleName(0, "叶归舟");
    // One character of surname splits the old name into the two offered texts, the first character
    // and the remaining two.
    header()[StateWord::surnameLength] = 1;
    call(ext(50, 0, 0, 0));
    // Removed before the ASSERT, which could otherwise leave the hook in place for later tests.
    setInputTextHook(nullptr);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, utf8(u8"请输入姓氏"));
    EXPECT_EQ(asked[0].second, utf8(u8"叶"));
    EXPECT_EQ(asked[1].first, utf8(u8"请输入名"));
    EXPECT_EQ(asked[1].second, utf8(u8"归舟"));
    // Three characters were typed as the surname; two are kept and the third is dropped, not moved
    // to the given name.
    EXPECT_EQ(header()[StateWord::surnameLength], 2);
    // "欧阳" and then the given name, cut after five characters (10 bytes).
    EXPECT_EQ(std::string(role(0).textOf(RoleField::Name, 10)), "欧阳归舟长");
}

TEST_F(EventTest, NamingAnItemKeepsTheOfferedNameOnACancelledDialog)
{
    setItemName(431, "新剑");
    // An empty optional stands for the cancelled dialog, as distinct from a typed empty text.
    setInputTextHook([](const std::string&, const std::string&) { return std::optional<std::string>(); });
    call(ext(50, 0, 1, 431));
    setInputTextHook(nullptr);
    EXPECT_EQ(std::string(item(431).textOf(ItemField::Name, 20)), "新剑");
}

// A typed name loses its control bytes; one with a mark that would act in a
// dialogue (a picture in backticks, '#', '|', the story brackets) or a
// character with no GBK form, or with no Big5 form (a save would keep "？" in
// its place), is not kept, and the player is told why.
TEST_F(EventTest, TypedNamesLoseControlBytesAndNamesThatCannotBeKeptAreSaidSo)
{
    // A save keeps a name in Big5 through the game's Chinese converters,
    // which the game opens at its start: the prompt judges with them.
    ASSERT_TRUE(openChineseConverters());
    struct CloseConverters {
        ~CloseConverters() { closeChineseConverters(); }
    } closeConverters;
    struct Case {
        const char* what;
        std::string typed; // UTF-8, as the dialog gives it
        const char* kept;  // the item's name after
        const char* told;  // the message, UTF-8; "" for none
    };
    // The rows keep pointers into these three strings, so they have to outlive the table.
    const std::string codes = utf8(u8"名字中不能有 ` # | 〈 「 『 【 等符号，原来的名字不变。");
    const std::string notGbk = utf8(u8"名字中有不能显示的字，原来的名字不变。");
    const std::string notBig5 = utf8(u8"名字中有不能存档的字，原来的名字不变。");
    // The last row types eleven characters into an item name, of which nine are kept. The é is the
    // eleventh and would be refused by itself, as the row with "剑é" shows, but it is cut off
    // before the check. A name made of control bytes alone ends up empty and leaves the old one
    // without a message.
    const Case cases[] = {
        {"a plain name", utf8(u8"好剑"), "好剑", ""},
        {"control bytes are dropped", utf8(u8"好\x1b\x05剑\n"), "好剑", ""},
        {"only control bytes keep the old name", "\x1c\x02", "新剑", ""},
        {"a picture in backticks", "`mirel/pic/x.png`", "新剑", codes.c_str()},
        {"a colour code", utf8(u8"|r红剑"), "新剑", codes.c_str()},
        {"a line break mark", "a#b", "新剑", codes.c_str()},
        {"a story bracket", utf8(u8"【剑】"), "新剑", codes.c_str()},
        {"no GBK form", "\xF0\x9F\x97\xA1", "新剑", notGbk.c_str()},
        {"a character with no GBK form after others", utf8(u8"剑") + "\xF0\x9F\x97\xA1", "新剑", notGbk.c_str()},
        {"a GBK letter with no Big5 form", utf8(u8"剑é"), "新剑", notBig5.c_str()},
        {"a GBK symbol with no Big5 form", utf8(u8"剑ā"), "新剑", notBig5.c_str()},
        {"simplified characters save as their traditional forms", utf8(u8"铁剑"), "铁剑", ""},
        {"a character past the cut is not looked at", utf8(u8"一二三四五六七八九十é"), "一二三四五六七八九", ""},
    };
    // Static, so that the two hooks can reach them without captures; the loop sets them anew for
    // each row.
    static std::string typed;
    static std::vector<std::string> told;
    setInputTextHook([](const std::string&, const std::string&) { return std::optional<std::string>(typed); });
    setSystemMessageHook([](const std::string& text, const std::string&) { told.push_back(text); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the old name, which is what the refused rows compare against.
        setItemName(431, "新剑");
        typed = c.typed;
        told.clear();
        call(ext(50, 0, 1, 431));
        EXPECT_EQ(std::string(item(431).textOf(ItemField::Name, 20)), c.kept);
        // Compares the whole list, so a second message, or one in a row that expects none, fails
        // too.
        EXPECT_EQ(told, *c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
    }
    setInputTextHook(nullptr);
    setSystemMessageHook(nullptr);
}

} // namespace
