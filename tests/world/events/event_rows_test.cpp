// The rows of the instruction table by family: the jumps of the tests, the
// state they leave, their notices and questions, and the rows that wait for a
// service the program has not handed down.
#include "support/log_guard.h"
#include "world/event_fixture.h"
#include "world/maps/map_state.h"

#include "base/zyr_exception.h"
#include "world/rules/bag.h"

#include <functional>

namespace {

using Arrange = std::function<void()>;

// Puts one stack into the first bag slot, replacing what was there. A second call therefore does
// not add a second item; rows that need several items fill the slots themselves.
void giveItem(int n, int count)
{
    // The casts cut both numbers to 16 bits. A count of 40000 is stored as 40000 - 65536 = -25536,
    // and the money row that asks for 30000 still expects it to be enough, so the count has to be
    // read as an unsigned word.
    gameData.Bag[0] = {int16_t(n), int16_t(count)};
}

// Runs each test instruction on a fresh game and compares the jump that call() returns. In most
// rows the last two operands are the jumps for a test that holds and one that fails, which is why
// each row uses two different numbers there: the result shows which branch was taken.
TEST_F(EventTest, TestsJumpAsTheirRowsSay)
{
    struct Case {
        const char* name;
        Arrange setup;
        Words instruction;
        int jump;
        const char* logged = ""; // the warning the row gives
    };
    // Ranges include both ends: with 40 to 60, morality 60 and attack 40 hold and 61 fails.
    // Instruction 20 takes its first jump when the party is full. Instruction 36 with 256 reads
    // compareFlag, where 0 means the comparison held; with a sex as operand it jumps when the
    // lead's differs and returns 0, going on, when it is the same. The last row returns -3 as
    // 65536 - 3 = 65533, so a caller has to turn the word back into a signed step.
    const Case cases[] = {
        {"item used: the item", [] { itemUsedOnEvent = 5; }, {4, 5, 10, 20}, 10},
        {"item used: another item", [] { itemUsedOnEvent = 6; }, {4, 5, 10, 20}, 20},
        {"in the party", [] {}, {16, 0, 3, 4}, 3},
        {"not in the party", [] {}, {16, 7, 3, 4}, 4},
        {"owns the item", [] { giveItem(9, 1); }, {18, 9, 3, 4}, 3},
        {"does not own it", [] {}, {18, 9, 3, 4}, 4},
        {"owns an item outside the table: the failed jump", [] {}, {18, 5000, 3, 4}, 4,
         "instruction 18: item 5000 is outside its table; the instruction does nothing."},
        {"party not full", [] {}, {20, 6, 7}, 7},
        {"party full", [] { std::fill(gameData.TeamList, gameData.TeamList + gameData.teamCapacity, 1); },
         {20, 6, 7}, 6},
        {"morality in range", [] { role(0)[RoleField::Morality] = 60; }, {28, 0, 40, 60, 7, 8}, 7},
        {"morality out of range", [] { role(0)[RoleField::Morality] = 61; }, {28, 0, 40, 60, 7, 8}, 8},
        {"attack in range", [] { role(3)[RoleField::Attack] = 40; }, {29, 3, 40, 60, 7, 8}, 7},
        {"money -1 always holds", [] {}, {31, -1, 2, 3}, 2},
        {"money short", [] { giveItem(kSilverItem, 10); }, {31, 20, 2, 3}, 3},
        {"money enough", [] { giveItem(kSilverItem, 40000); }, {31, 30000, 2, 3}, 2},
        {"after a failed comparison", [] { compareFlag = 1; }, {36, 256, 2, 3}, 3},
        {"after a comparison that held", [] { compareFlag = 0; }, {36, 256, 2, 3}, 2},
        {"the lead's sex differs", [] { role(0)[RoleField::Sex] = 1; }, {36, 0, 2, 3}, 2},
        {"the lead's sex is the same: on", [] { role(0)[RoleField::Sex] = 1; }, {36, 1, 2, 3}, 0},
        {"a woman in the party",
         [] {
             // Slot 1 follows the lead directly, so the search reaches role 4 and finds sex 1.
             gameData.TeamList[1] = 4;
             role(4)[RoleField::Sex] = 1;
         },
         {42, 5, 6}, 5},
        {"a woman past the first empty slot does not count",
         [] {
             // Slot 1 stays empty here. The search ends at that gap and does not reach role 4 in
             // slot 2.
             gameData.TeamList[2] = 4;
             role(4)[RoleField::Sex] = 1;
         },
         {42, 5, 6}, 6},
        {"obtained this playthrough", [] { gameData.ItemsObtained.thisPlaythrough.insert(12); }, {43, 12, 2, 3}, 2},
        {"obtained in an earlier one only", [] { gameData.ItemsObtained.allPlaythroughs.insert(12); }, {43, 12, 2, 3}, 3},
        {"a scene event's action", [] { gameData.SceneEventTable[0][4][2] = 700; }, {55, 4, 700, 1, 2}, 1},
        {"another action", [] {}, {55, 4, 700, 1, 2}, 2},
        {"a scene event's picture",
         [] {
             // The scene operand -2 stands for the current scene, so the event is looked up in
             // scene 3, and index 5 is the picture that is compared with 64.
             gameData.SceneEventTable[3][4][5] = 64;
             header()[StateWord::currentScene] = 3;
         },
         {60, -2, 4, 64, 1, 2}, 1},
        {"obtained and owned", [] {
             // The obtained mark and the bag are separate records, so both are set. The row after
             // this one sets only the mark, for instruction 72, and expects the failed jump.
             gameData.ItemsObtained.thisPlaythrough.insert(9);
             giveItem(9, 1);
         }, {69, 9, 2, 3}, 2},
        {"obtained, not owned", [] { gameData.ItemsObtained.thisPlaythrough.insert(9); }, {72, 9, 2, 3}, 3},
        {"a short battle", [] { lastBattleRounds = 3; }, {75, 5, 1, 2}, 2},
        {"a long battle", [] { lastBattleRounds = 5; }, {75, 5, 1, 2}, 1},
        {"free slots enough", [] {}, {81, 1, 1, 2}, 1},
        {"free slots short", [] {}, {81, 30, 1, 2}, 2},
        {"playthrough at least", [] {}, {82, 1, 1, 2}, 1},
        {"playthrough short", [] {}, {82, 2, 1, 2}, 2},
        {"level below", [] { role(0)[RoleField::Level] = 3; }, {83, 0, 4, 1, 2}, 2},
        {"level reached", [] { role(0)[RoleField::Level] = 4; }, {83, 0, 4, 1, 2}, 1},
        {"five items owned", [] {
             // The five items need five bag slots, which giveItem cannot provide because it writes
             // only the first.
             for (int k = 0; k < 5; ++k)
                 gameData.Bag[k] = {int16_t(200 + k), 1};
         }, {50, 200, 201, 202, 203, 204, 9, 8}, 9},
        {"one of five missing", [] { giveItem(200, 1); }, {50, 200, 201, 202, 203, 204, 9, 8}, 8},
        {"a negative jump comes back as its unsigned word", [] {}, {16, 0, -3, 4}, 65533},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so a warning is accepted only in the row that names it.
        ExpectLogged logged(c.logged);
        // The reset comes before the setup; the other way round it would wipe what the row
        // arranged.
        resetGame();
        c.setup();
        const int jump = call(c.instruction);
        EXPECT_EQ(jump, c.jump);
    }
}

// Runs instructions that change data and do not jump, each on a fresh game, and lets the row's own
// check read the result. Limits differ by row: morality 10 - 30 stops at 0, while reputation goes
// down to -5. The portrait row toggles, adding 10000 to 17 and taking it off again from 10017. The
// last word of instruction 85 is a chance in percent, tested at 100 and 0 so that the outcome does
// not depend on luck.
TEST_F(EventTest, DataRowsLeaveTheGameAsTheirRowsSay)
{
    struct Case {
        const char* name;
        Arrange setup;
        Words instruction;
        std::function<void()> check;
        const char* logged = ""; // the warning the row gives
    };
    // Instruction 3 takes a scene, an event and eleven fields, and -2 keeps a field as it is.
    // Fields 9 and 10 are x and y, while the layer is indexed y first, so x 10, y 12 becomes
    // [12][10]. The rejected cell is 64 * 64 + 6 = 4102, past the 4096 cells of a map, and its row
    // shows that not even field 0 is written then.
    const Case cases[] = {
        {"set event: fields and the event layer",
         [] {},
         {3, 5, 7, 1, -2, 700, -2, -2, 64, -2, -2, -2, 10, 12},
         [] {
             const SceneEvent& e = gameData.SceneEventTable[5][7];
             EXPECT_EQ(e[0], 1);
             EXPECT_EQ(e[2], 700);
             EXPECT_EQ(e[5], 64);
             EXPECT_EQ(gameData.SceneLayerTable[5][3][12][10], 7);
         }},
        {"set event: every field kept still writes the running event at its cell",
         [] {
             // With -2 for scene and event, the instruction works on event 4 of scene 2. The cell
             // at x 3, y 5 starts as -1, so the 4 found there afterwards was written by the call
             // although no field changed.
             runningSceneEvent = 4;
             header()[StateWord::currentScene] = 2;
             gameData.SceneEventTable[2][4][9] = 3;
             gameData.SceneEventTable[2][4][10] = 5;
             gameData.SceneLayerTable[2][3][5][3] = -1;
         },
         {3, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2},
         [] {
             EXPECT_EQ(gameData.SceneLayerTable[2][3][5][3], 4);
             EXPECT_EQ(gameData.SceneEventTable[2][4][9], 3);
         }},
        {"set event: a moved event leaves its old cell",
         [] {
             // The event starts at x 3, y 3 and its number stands in that cell. The move to x 4, y
             // 6 must clear the old cell as well, or the event would be found in two places.
             gameData.SceneEventTable[1][2][9] = 3;
             gameData.SceneEventTable[1][2][10] = 3;
             gameData.SceneLayerTable[1][3][3][3] = 2;
         },
         {3, 1, 2, -2, -2, -2, -2, -2, -2, -2, -2, -2, 4, 6},
         [] {
             EXPECT_EQ(gameData.SceneLayerTable[1][3][3][3], -1);
             EXPECT_EQ(gameData.SceneLayerTable[1][3][6][4], 2);
         }},
        {"set event: a cell outside the map changes nothing",
         [] {},
         {3, 1, 2, 9, -2, -2, -2, -2, -2, -2, -2, -2, 64, 6},
         [] { EXPECT_EQ(gameData.SceneEventTable[1][2][0], 0); },
         "instruction 3: cell x * 64 + y 4102 is outside its table; the instruction does nothing."},
        {"set tile", [] {}, {17, 3, 1, 10, 20, 26},
         [] { EXPECT_EQ(gameData.SceneLayerTable[3][1][20][10], 26); }},
        {"set tile: layer 6 is outside", [] {}, {17, 3, 6, 10, 20, 26}, [] {},
         "instruction 17: layer 6 is outside its table; the instruction does nothing."},
        {"add to a scene event",
         [] { gameData.SceneEventTable[0][1][2] = 10; },
         {26, -2, 1, 5, 6, 7},
         [] {
             // The three amounts go to fields 2, 3 and 4 in turn: 10 + 5 = 15, and the other two
             // rise from 0 to 6 and 7. Scene -2 is the current scene, which is 0 after the reset.
             EXPECT_EQ(gameData.SceneEventTable[0][1][2], 15);
             EXPECT_EQ(gameData.SceneEventTable[0][1][3], 6);
             EXPECT_EQ(gameData.SceneEventTable[0][1][4], 7);
         }},
        {"replace tiles in the current scene",
         [] {
             // The two tiles lie near opposite corners, with 63 the last row and column, so a scan
             // that stops short would miss one. In this instruction -1 selects the current scene.
             header()[StateWord::currentScene] = 4;
             gameData.SceneLayerTable[4][0][1][1] = 8;
             gameData.SceneLayerTable[4][0][63][63] = 8;
         },
         {38, -1, 0, 8, 10},
         [] {
             EXPECT_EQ(gameData.SceneLayerTable[4][0][1][1], 10);
             EXPECT_EQ(gameData.SceneLayerTable[4][0][63][63], 10);
         }},
        {"open a scene", [] { gameData.SceneTable[9][SceneField::EntryCondition] = 1; }, {39, 9},
         [] { EXPECT_EQ(gameData.SceneTable[9][SceneField::EntryCondition], 0); }},
        {"open all scenes",
         [] {
             // 3 is none of the values expected afterwards, so a checked scene that the
             // instruction skipped would show up.
             for (uint32_t n = 0; n < gameData.sceneCount; ++n)
                 gameData.SceneTable[n][SceneField::EntryCondition] = 3;
         },
         {54},
         [] {
             // Opening all scenes does not set one value throughout: 2 and 38 end at 2, 75 and 80
             // at 1, and the other scenes sampled here at 0.
             for (int n : {0, 1, 3, 199})
                 EXPECT_EQ(gameData.SceneTable[n][SceneField::EntryCondition], 0) << n;
             for (int n : {2, 38})
                 EXPECT_EQ(gameData.SceneTable[n][SceneField::EntryCondition], 2) << n;
             for (int n : {75, 80})
                 EXPECT_EQ(gameData.SceneTable[n][SceneField::EntryCondition], 1) << n;
         }},
        {"set facing", [] {}, {40, 3}, [] { EXPECT_EQ(header()[StateWord::sceneFacing], 3); }},
        {"rest all",
         [] {
             // A second member is added because the rest covers the party and not just the lead.
             // Life and inner force rise to each role's own maximum, so these are set to different
             // numbers, 100 and 80.
             gameData.TeamList[1] = 5;
             for (int r : {0, 5}) {
                 role(r)[RoleField::Injury] = 30;
                 role(r)[RoleField::Poisoned] = 20;
                 role(r)[RoleField::MaxLife] = 100;
                 role(r)[RoleField::MaxForce] = 80;
             }
         },
         {12},
         [] {
             for (int r : {0, 5}) {
                 EXPECT_EQ(role(r)[RoleField::Injury], 0);
                 EXPECT_EQ(role(r)[RoleField::Poisoned], 0);
                 EXPECT_EQ(role(r)[RoleField::Life], 100);
                 EXPECT_EQ(role(r)[RoleField::Force], 80);
                 EXPECT_EQ(role(r)[RoleField::Stamina], 100);
             }
         }},
        {"drain inner force", [] { role(0)[RoleField::Force] = 50; }, {22},
         [] { EXPECT_EQ(role(0)[RoleField::Force], 0); }},
        {"set poison skill", [] {}, {23, 6, 44}, [] { EXPECT_EQ(role(6)[RoleField::Poisoning], 44); }},
        {"morality up, clamped", [] { role(0)[RoleField::Morality] = 10; }, {37, -30},
         [] { EXPECT_EQ(role(0)[RoleField::Morality], 0); }},
        {"balanced inner force", [] {}, {49, 6, 0}, [] { EXPECT_EQ(role(6)[RoleField::ForceNature], 2); }},
        {"reputation up, no clamp", [] {}, {56, 0, -5}, [] { EXPECT_EQ(role(0)[RoleField::Kills], -5); }},
        {"dismiss companions",
         [] {
             // The list and the count are set together. Afterwards the lead must still hold slot
             // 0, with both others at -1 and the count back at 1.
             gameData.TeamList[1] = 3;
             gameData.TeamList[2] = 4;
             gameData.teamMemberCount = 3;
         },
         {59},
         [] {
             EXPECT_EQ(gameData.TeamList[0], 0);
             EXPECT_EQ(gameData.TeamList[1], -1);
             EXPECT_EQ(gameData.TeamList[2], -1);
             EXPECT_EQ(gameData.teamMemberCount, 1);
         }},
        {"set sex", [] {}, {63, 2, 1}, [] { EXPECT_EQ(role(2)[RoleField::Sex], 1); }},
        {"portrait set up", [] { role(2)[RoleField::Figure] = 17; }, {73, 2},
         [] { EXPECT_EQ(role(2)[RoleField::Figure], 10017); }},
        {"portrait set back", [] { role(2)[RoleField::Figure] = 10017; }, {73, 2},
         [] { EXPECT_EQ(role(2)[RoleField::Figure], 17); }},
        {"random scene event with 100 always", [] {},
         {85, 1, 1, 1, -2, -2, -2, -2, -2, -2, -2, -2, 2, 2, 100},
         [] { EXPECT_EQ(gameData.SceneEventTable[1][1][0], 1); }},
        {"random scene event with 0 never", [] {},
         {85, 1, 1, 1, -2, -2, -2, -2, -2, -2, -2, -2, 2, 2, 0},
         [] { EXPECT_EQ(gameData.SceneEventTable[1][1][0], 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectLogged logged(c.logged);
        resetGame();
        c.setup();
        const int jump = call(c.instruction);
        // Data rows return 0, including those refused with a warning, so the script simply goes on
        // with the next instruction.
        EXPECT_EQ(jump, 0);
        c.check();
    }
}

TEST_F(EventTest, NoticesShowTheirTextsInTheirBars)
{
    setRoleName(0, "叶归舟");
    setRoleName(3, "贺伯");
    setItemName(8, "旧船桨");
    role(3)[RoleField::MaxLife] = 100;
    role(0)[RoleField::Morality] = 55;
    role(0)[RoleField::Kills] = 7;
    setTalks({{30, "找回船桨"}});
    // With Ctrl held the notices float, so no key has to be queued for each row.
    holdCtrl();
    struct Case {
        Words instruction;
        std::string text;
        int style;
    };
    // Gains and losses have their own wording, and the number is shown without its sign: -4
    // appears as a loss of 4. The number after the text is the style of the bar.
    const Case cases[] = {
        {{2, 8, 2}, "得到:旧船桨，数量:2", 2},
        {{2, 8, -1}, "失去:旧船桨，数量:1", 2},
        {{32, 8, 3}, "获得旧船桨 3", 2},
        {{32, 8, -4}, "失去旧船桨 4", 2},
        {{34, 3, 5}, "贺伯 资质增加 5", 3},
        {{45, 3, 6}, "贺伯 轻功增加 6", 3},
        {{46, 3, 7}, "贺伯 最大内力增加 7", 3},
        {{47, 3, 8}, "贺伯 攻击力增加 8", 3},
        {{48, 3, 9}, "贺伯 血量增加 9", 3},
        {{79, 3, 10}, "贺伯 防御增加 10", 3},
        {{80, 3, 1, 11}, "贺伯 御剑系数增加 11", 3},
        {{52}, "您的道德指数为55", 5},
        {{53}, "您的声望指数为7", 5},
        {{77, 30}, "新任务：找回船桨", 1},
        {{78, 30}, "任务完成：找回船桨", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Notices pile up over the whole test because nothing is reset between rows. Each row is
        // therefore measured against the count before it and must add exactly one.
        const size_t before = notices().size();
        call(c.instruction);
        const auto shown = notices();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().first, c.text);
        EXPECT_EQ(shown.back().second, c.style);
    }
    EXPECT_EQ(getBagItemCount(8), 0); // 2 - 1 + 3 - 4
    // Raising a maximum also refills the value. Maximum life goes from 100 to 109 through
    // instruction 48, and life must have followed it; inner force does the same through
    // instruction 46.
    EXPECT_EQ(role(3)[RoleField::Life], role(3)[RoleField::MaxLife]);
    EXPECT_EQ(role(3)[RoleField::Force], role(3)[RoleField::MaxForce]);
}

TEST_F(EventTest, ARoleValueAtItsCapReportsNoChangeAndStillRefills)
{
    holdCtrl();
    role(3)[RoleField::MaxLife] = 9999;
    role(3)[RoleField::Life] = 5;
    // The maximum already stands at 9999, so the rise of 500 is cut to 0 and the notice reports
    // that real change. Life is still filled up from 5.
    call({48, 3, 500});
    EXPECT_EQ(role(3)[RoleField::MaxLife], 9999);
    EXPECT_EQ(role(3)[RoleField::Life], 9999);
    EXPECT_EQ(notices().back().first, " 血量增加 0");
    // A rise past the int16 range saturates instead of wrapping.
    role(3)[RoleField::MaxLife] = 9000;
    // 9000 + 32767 = 41767 does not fit in an int16. Wrapped, it would become -23769 and slip
    // under the cap; saturated, it is cut to 9999.
    call({48, 3, 32767});
    EXPECT_EQ(role(3)[RoleField::MaxLife], 9999);
}

TEST_F(EventTest, QuestionsJumpByTheAnswer)
{
    struct Case {
        Words instruction;
        int key;
        int jump;
    };
    const Case cases[] = {
        {{5, 3, 4}, SDLK_y, 3}, {{5, 3, 4}, SDLK_n, 4}, {{9, 3, 4}, SDLK_y, 3},
        {{9, 3, 4}, SDLK_ESCAPE, 4}, {{11, 3, 4}, SDLK_y, 3}, {{11, 3, 4}, SDLK_n, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.instruction[0]) + " " + std::to_string(c.key));
        // The key is queued before the call, which waits for an answer. The y key takes the first
        // jump, and n or Escape takes the second.
        ui().tapKey(c.key);
        EXPECT_EQ(call(c.instruction), c.jump);
    }
}

TEST_F(EventTest, TalksRunTheDialogueAndATalkOutsideTheTableIsLogged)
{
    setTalks({{2, "醒醒"}});
    ui().tapKey(SDLK_RETURN);
    // The script shows talk 2, sets the facing to 1 with instruction 40 and ends at -1. The log
    // must equal the trace of instruction 40 alone, so a talk that is found adds nothing to it.
    std::string log = run({1, 2, -1, 0, 40, 1, -1});
    EXPECT_EQ(log, trace(40, {1}));
    // The talk number is read as an unsigned word, so -2 becomes 65536 - 2 = 65534 and lies
    // outside the table.
    ExpectLogged outside("instruction 1: talk 65534 is outside its table");
    log = run({1, -2, -1, 0, 40, 2, -1});
    EXPECT_NE(log.find("instruction 1: talk 65534 is outside its table"), std::string::npos) << log;
    // The facing was 1 after the first script. Finding 2 proves that the script went on after the
    // talk that could not be shown.
    EXPECT_EQ(header()[StateWord::sceneFacing], 2);
}

TEST_F(EventTest, TheRandomRemarkStaysWithinItsTalks)
{
    std::map<int, std::string> talks;
    // Fills 19 talks, 2547 to 2565. Each text ends in its own number, which is what the search in
    // the loop below looks for.
    for (int n = 2547; n <= 2565; ++n)
        talks[n] = "闲话" + std::to_string(n);
    setTalks(talks);
    holdCtrl(); // dialogue is skipped while Ctrl is held
    // The remark is drawn at random, so one call proves little. If 2565 were one of 19 equally
    // likely draws, 200 calls would all miss it only about twice in 100,000 runs.
    for (int i = 0; i < 200; ++i) {
        LoggedSince logged;
        call({51});
        const std::string log = logged.consoleText();
        EXPECT_EQ(log.find("2565"), std::string::npos);
    }
}

TEST_F(EventTest, RowsWhoseServiceIsMissingThrowInternalErrorNineteen)
{
    // These values carry the rows to the point where they need their service. Without a worn piece
    // fit for forging and at least 5000 maximum life, instruction 74 would refuse with a notice
    // and throw nothing.
    giveItem(kSilverItem, 5);
    role(0)[RoleField::Weapon] = 12;
    item(12)[ItemField::ForForging] = 1;
    role(0)[RoleField::MaxLife] = 6000;
    const Words rows[] = {
        {6, 1, 2, 3, 0},  {86, 1, 2, 3, 0}, {15},          {62, 1},          {68},
        {70},             {71},             {74, 0},       {76, 1},          {50, 42, 0, 1, 2, 0, 0, 0},
        {50, 43, 0, 999, 1, 2, 3, 0},       {50, 44, 0, 1, 2, 3, 0, 0},      {50, 51, 1, 2, 0, 0, 0, 0},
    };
    for (const Words& row : rows) {
        SCOPED_TRACE(std::to_string(row[0]) + " " + std::to_string(row.size() > 1 ? row[1] : 0));
        // Read before the call, so that the check after the exception can show that the row did
        // not change the scene before it failed.
        const int16_t place = header()[StateWord::currentScene];
        try {
            call(row);
            // Reached only when the call returns normally; without it, a row that did not throw
            // would pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), 19);
            // The message names the instruction and its first operand. A row of a single word has
            // no operand and shows 0, so {15} gives 15 and then 0.
            const std::string expected = "未实现的指令 " + std::to_string(row[0]) + " " +
                                         std::to_string(row.size() > 1 ? row[1] : 0) + "\n";
            EXPECT_EQ(e.message(), expected);
        }
        EXPECT_EQ(header()[StateWord::currentScene], place);
        EXPECT_EQ(header()[StateWord::resumeEvent], 0);
    }
    // The game is not reset between the rows, so this one check covers them all: none may take the
    // silver and then fail.
    EXPECT_EQ(getBagItemCount(kSilverItem), 5);
}

} // namespace
