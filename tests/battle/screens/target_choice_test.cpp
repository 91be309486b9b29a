/*
 * Runs the battle field's choice of a cell and its status menu, and checks what they offer, answer
 * and leave behind. A choice blocks in its own loop, so a test first queues the player's steps and
 * then makes the call; the steps look at the field and answer while that call is running. The
 * answering step copies the field's masks, because the field clears them when the choice ends, and
 * offeredCells reads that copy. The cases lead from the bare search for cells through target and
 * destination choices to the status menu and the script function that opens a choice.
 */
#include "battle/screens/menu_fixture.h"

#include "battle/loop/battle_scripts.h"
#include "ui/widgets/obj_msgbox.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using Cells = std::vector<std::pair<int, int>>;

class TargetChoice : public MenuGame {
protected:
    // The cells findReachableCells offers from (x, y), in row order.
    Cells reachable(int x, int y, int range, int mode)
    {
        // In a search 0 marks an offered cell and 1 a refused one, while the idle field is all 0.
        // Without this fill, cells the search does not touch could read as offered.
        std::memset(field().selectMask, 1, sizeof field().selectMask);
        field().findReachableCells(x, y, range, mode);
        Cells cells;
        for (int cy = 0; cy < kBattleGridSize; ++cy)
            for (int cx = 0; cx < kBattleGridSize; ++cx)
                if (field().selectMask[battleCell(cx, cy)] == 0)
                    cells.emplace_back(cx, cy);
        return cells;
    }
    // The field is back to no choice: no mask, no area, no cursor, idle.
    void expectNoChoiceLeft(const char* name)
    {
        EXPECT_TRUE(std::all_of(std::begin(field().selectMask), std::end(field().selectMask),
                                [](uint8_t m) { return m == 0; }))
            << name;
        EXPECT_TRUE(std::all_of(std::begin(field().areaMask), std::end(field().areaMask),
                                [](uint8_t m) { return m == 0; }))
            << name;
        EXPECT_EQ(field().uiState, BATTLE_UI_IDLE) << name;
        EXPECT_EQ(field().targetCellX, -1) << name;
        EXPECT_EQ(field().targetCellY, -1) << name;
        EXPECT_FALSE(field().freeView) << name;
        EXPECT_EQ(field().previewAreaType, 0) << name;
    }
};

// Mode 1 counts distance only, mode 0 walks from cell to cell. From (5, 4) with 2 steps the
// building at (5, 5) takes away two cells: itself, and (5, 6) behind it, which is two steps
// straight through but four around. So the 13 cells of mode 1 become 11.
TEST_F(TargetChoice, TheSearchReachesTheDiamondInsideTheMapAndWallsBlockOnlyWalking)
{
    struct Case {
        const char* name;
        int map;
        int x, y, range, mode;
        Cells expected;
    };
    const Case cases[] = {
        {"reach 3 from the corner: the diamond's quarter inside the map", 0, 0, 0, 3, 1,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {0, 3}}},
        {"reach 0: the start alone", 0, 20, 20, 0, 1, {{20, 20}}},
        {"a negative reach: the start alone", 0, 20, 20, -2, 1, {{20, 20}}},
        {"walking around the building at (5, 5) within 2", 1, 5, 4, 2, 0,
         {{5, 2}, {4, 3}, {5, 3}, {6, 3}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {4, 5}, {6, 5}}},
        {"reach passes over the building", 1, 5, 4, 2, 1,
         {{5, 2}, {4, 3}, {5, 3}, {6, 3}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {4, 5}, {5, 5}, {6, 5}, {5, 6}}},
        {"another mode offers nothing", 0, 20, 20, 3, 2, {}},
        {"a start off the grid offers nothing", 0, -1, -1, 5, 1, {}},
    };
    // Battle 2 is given map 1 before its field is made; the cases with map 1 open that battle, the
    // others battle 0.
    battle(2)[BattleField::Map] = 1;
    for (const Case& c : cases) {
        makeField(c.map == 1 ? 2 : 0);
        EXPECT_EQ(reachable(c.x, c.y, c.range, c.mode), c.expected) << c.name;
    }
}

TEST_F(TargetChoice, RolesDoNotBlockTheWalkButTheirCellsAreNotOffered)
{
    const int16_t walker = put(0, 0, 10, 10);
    put(2, 0, 11, 10); // an ally in the way
    put(20, 1, 10, 11);
    const Cells cells = reachable(10, 10, 2, 0);
    EXPECT_NE(std::find(cells.begin(), cells.end(), std::make_pair(10, 10)), cells.end()) << "its own cell";
    EXPECT_EQ(std::find(cells.begin(), cells.end(), std::make_pair(11, 10)), cells.end()) << "the ally's cell";
    EXPECT_EQ(std::find(cells.begin(), cells.end(), std::make_pair(10, 11)), cells.end()) << "the enemy's cell";
    // (12, 10) is two steps away only straight through the ally; the way around takes four. That
    // it is offered with a range of 2 proves that the walk passes through roles. The total is the
    // diamond's 13 cells less the two taken ones.
    EXPECT_NE(std::find(cells.begin(), cells.end(), std::make_pair(12, 10)), cells.end()) << "behind the ally";
    EXPECT_NE(std::find(cells.begin(), cells.end(), std::make_pair(10, 12)), cells.end()) << "behind the enemy";
    EXPECT_EQ(cells.size(), 11u);
    (void)walker;
}

TEST_F(TargetChoice, ATargetChoiceShowsItsAreaAndGivesTheCursorCell)
{
    const int16_t actor = put(0, 0, 10, 10);
    put(20, 1, 12, 10);
    duringChoice([this] {
        EXPECT_EQ(field().uiState, BATTLE_UI_ATTACK_TARGET);
        EXPECT_TRUE(field().freeView);
        EXPECT_EQ(field().targetCellX, 10);
        EXPECT_EQ(field().targetCellY, 10);
        EXPECT_EQ(field().previewAreaType, AREA_DIAMOND);
        EXPECT_EQ(field().previewAreaSize, 1);
        EXPECT_EQ(field().previewAreaExtra, 0);
        EXPECT_EQ(field().targetTeam, 1);
        // The diamond of size 1 around the actor's cell.
        EXPECT_EQ(field().areaMask[battleCell(10, 10)], 1);
        EXPECT_EQ(field().areaMask[battleCell(11, 10)], 1);
        EXPECT_EQ(field().areaMask[battleCell(12, 10)], 0);
    });
    cell(12, 10);
    const GridPoint chosen = field().selectTargetCell(actor, 10, 10, 2, AREA_DIAMOND, 1, 0, -1);
    EXPECT_EQ(chosen.x, 12);
    EXPECT_EQ(chosen.y, 10);
    EXPECT_EQ(offeredCells().size(), 13u) << "a reach of 2";
    expectNoChoiceLeft("after the choice");
}

// The offered count shows the reach really used: 1 cell for reach 0, 5 for reach 1, 13 for reach
// 2. Lines and fans are given 4 and yet offer 5 cells, so their reach is cut to 1. The actor's own
// area drops reach, size, extra and even the side -1 to 0. The sides -1 and 255 both become 1,
// while 0 and 2 pass unchanged.
TEST_F(TargetChoice, TheAreaTypeDecidesReachSizeAndSide)
{
    struct Case {
        const char* name;
        int areaType, range, size, extra, team;
        size_t offered;
        int expectedSize, expectedExtra, expectedTeam;
    };
    const Case cases[] = {
        {"the actor itself: its cell alone, its own side", AREA_SELF, 5, 2, 1, -1, 1, 0, 0, 0},
        {"a single cell has no size", AREA_POINT, 1, 3, 0, -1, 5, 0, 0, 1},
        {"a line reaches one cell", AREA_LINE, 4, 3, 0, -1, 5, 3, 0, 1},
        {"a wide line reaches one cell", AREA_WIDE_LINE, 4, 3, 0, -1, 5, 3, 0, 1},
        {"a widening fan reaches one cell", AREA_WIDENING_FAN, 4, 2, 0, -1, 5, 2, 0, 1},
        {"a narrowing fan reaches one cell", AREA_NARROWING_FAN, 4, 2, 0, -1, 5, 2, 0, 1},
        {"a cross keeps its reach, and 255 is the other side", AREA_CROSS, 2, 1, 2, 255, 13, 1, 2, 1},
        {"team 2 stays 2", AREA_SQUARE, 1, 1, 0, 2, 5, 1, 0, 2},
        {"team 0 is the own side as given", AREA_POINT, 1, 0, 0, 0, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        freshField();
        const int16_t actor = put(0, 0, 10, 10);
        // No case expects -1, so a look that did not run fails the comparisons. The step refers to
        // these locals, so it has to run before the round ends, as it does inside
        // selectTargetCell.
        int size = -1, extra = -1, team = -1;
        duringChoice([&] {
            size = field().previewAreaSize;
            extra = field().previewAreaExtra;
            team = field().targetTeam;
        });
        cell(10, 10);
        field().selectTargetCell(actor, 10, 10, c.range, c.areaType, c.size, c.extra, c.team);
        EXPECT_EQ(offeredCells().size(), c.offered) << c.name;
        EXPECT_EQ(size, c.expectedSize) << c.name;
        EXPECT_EQ(extra, c.expectedExtra) << c.name;
        EXPECT_EQ(team, c.expectedTeam) << c.name;
    }
}

TEST_F(TargetChoice, CancellingAnswersNoCellAndLeavesNoChoice)
{
    const int16_t actor = put(0, 0, 10, 10);
    cancel();
    const GridPoint chosen = field().selectTargetCell(actor, 10, 10, 3, AREA_POINT, 0, 0, -1);
    EXPECT_EQ(chosen.x, -1);
    EXPECT_EQ(chosen.y, -1);
    expectNoChoiceLeft("cancelled");
}

// No step is queued, so a choice that waited here would get no answer. Both calls must notice that
// there is nothing to offer and return (-1, -1) at once.
TEST_F(TargetChoice, AChoiceFromOffTheGridOffersNothingAndWaitsForNothing)
{
    const int16_t actor = put(0, 0, 10, 10);
    at(actor).setPosition(-1, -1);
    const GridPoint target = field().selectTargetCell(actor, -1, -1, 3, AREA_POINT, 0, 0, -1);
    EXPECT_EQ(target.x, -1);
    EXPECT_EQ(target.y, -1);
    const GridPoint destination = field().chooseDestination(-1, -1, 3);
    EXPECT_EQ(destination.x, -1);
    EXPECT_EQ(destination.y, -1);
    expectNoChoiceLeft("off the grid");
}

TEST_F(TargetChoice, ADestinationChoiceOffersTheOwnCellAndTheFreeCellsWithinTheStepsLeft)
{
    const int16_t walker = put(0, 0, 10, 10);
    put(2, 0, 11, 10);
    // The steps left are totalMoveSteps - stepsWalked: 3 - 3 = 0 here and 3 - 1 = 2 in the second
    // move.
    at(walker).totalMoveSteps = 3;
    at(walker).stepsWalked = 3;
    duringChoice([this] { EXPECT_EQ(field().uiState, BATTLE_UI_MOVE_TARGET); });
    cell(10, 10);
    field().moveMenu(walker);
    EXPECT_EQ(offeredCells(), (Cells{{10, 10}})) << "all steps used: only its own cell";
    EXPECT_EQ(at(walker).stepsWalked, 3);
    expectNoChoiceLeft("after the move");

    at(walker).stepsWalked = 1;
    cell(10, 12);
    field().moveMenu(walker);
    EXPECT_EQ(offeredCells().size(), 12u) << "a reach of 2 but the ally's cell";
    EXPECT_EQ(at(walker).x, 10);
    EXPECT_EQ(at(walker).y, 12);
    // The walk of two cells adds to the one step already used: 1 + 2 = 3. cellRoles has to move
    // along: the new cell names the walker and the old one goes back to -1.
    EXPECT_EQ(at(walker).stepsWalked, 3);
    EXPECT_EQ(field().cellRoles[battleCell(10, 12)], walker);
    EXPECT_EQ(field().cellRoles[battleCell(10, 10)], -1);
}

TEST_F(TargetChoice, ACancelledMoveDoesNotWalk)
{
    const int16_t walker = put(0, 0, 10, 10);
    at(walker).totalMoveSteps = 4;
    cancel();
    field().moveMenu(walker);
    EXPECT_EQ(at(walker).x, 10);
    EXPECT_EQ(at(walker).y, 10);
    EXPECT_EQ(at(walker).stepsWalked, 0);
    // A cancelled choice must cost nothing: no steps, and no command in the trace either.
    EXPECT_TRUE(traced("command ").empty());
}

TEST_F(TargetChoice, TheStatusMenuOpensTheScreensOfTheMenus)
{
    struct Case {
        const char* name;
        std::vector<int> keys;
        int cellX, cellY; // -2: no cell step
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"one role: the enemy's status screen", {SDLK_a}, 12, 10, {"status 20 1"}},
        {"one role: the own status screen", {SDLK_a}, 10, 10, {"status 0 0"}},
        {"one role: an empty cell shows nothing", {SDLK_a}, 30, 30, {}},
        {"one role: cancelled", {SDLK_a}, -1, -1, {}},
        {"everyone: the role list", {SDLK_s}, -2, -2, {"roles"}},
        {"equipment", {SDLK_d}, -2, -2, {"equipment"}},
        {"Escape does nothing", {SDLK_ESCAPE}, -2, -2, {}},
    };
    for (const Case& c : cases) {
        freshField();
        screensOpened().clear();
        const int16_t actor = put(0, 0, 10, 10);
        put(20, 1, 12, 10);
        field().set_visible(true);
        field().set_enabled(true);
        for (int k : c.keys)
            key(k);
        // A cell of (-1, -1) already stands for a cancelled choice, so -2 marks the cases whose
        // key opens no choice and where a queued cell step would be left over.
        if (c.cellX != -2)
            cell(c.cellX, c.cellY);
        field().statusMenu(actor);
        EXPECT_EQ(screensOpened(), c.opened) << c.name;
        // The cases that open nothing would also pass if the menu had not waited at all; an empty
        // queue proves that the key and the cell were taken.
        EXPECT_TRUE(allStepsTaken()) << c.name;
        EXPECT_TRUE(field().isVisible() && field().isEnabled()) << c.name << ": the field is back";
    }
}

TEST_F(TargetChoice, TheSingleStatusChoiceSaysWhatToChoose)
{
    for (const bool cancelled : {false, true}) {
        freshField();
        screensOpened().clear();
        const int16_t actor = put(0, 0, 10, 10);
        put(20, 1, 12, 10);
        key(SDLK_a);
        // The prompt lasts only as long as the choice, so it is looked for here and once more
        // after statusMenu, when it must be gone whether a cell was given or the choice was
        // cancelled.
        duringChoice([this] {
            const CObjMsgBox* prompt = boxWaiting();
            ASSERT_NE(prompt, nullptr) << "a prompt over the field";
            ASSERT_NE(prompt->getText(), nullptr);
            EXPECT_STREQ(prompt->getText(), "选择要查看的人物（Esc 返回）");
            EXPECT_EQ(field().uiState, BATTLE_UI_ATTACK_TARGET);
        });
        if (cancelled)
            cancel();
        else
            cell(12, 10);
        field().statusMenu(actor);
        EXPECT_EQ(boxWaiting(), nullptr) << "the prompt goes with the choice";
        EXPECT_EQ(screensOpened().size(), cancelled ? 0u : 1u);
        EXPECT_TRUE(allStepsTaken());
    }
}

TEST_F(TargetChoice, TheFieldStepsAsideWhileAScreenOfTheMenusShows)
{
    const int16_t actor = put(0, 0, 10, 10);
    field().set_visible(true);
    field().set_enabled(true);
    // Static, so that the callback can reach it without a capture. It keeps its value between runs
    // and is therefore reset each time.
    static bool hiddenMeanwhile = false;
    hiddenMeanwhile = false;
    battleCallouts.showBattleRoleList = [] {
        hiddenMeanwhile = !currentBattle->isVisible() && !currentBattle->isEnabled();
    };
    key(SDLK_s);
    field().statusMenu(actor);
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(field().isVisible());
}

TEST_F(TargetChoice, AMissingScreenIsAnInternalErrorNamingIt)
{
    struct Case {
        const char* name;
        int key;
        const char* screen;
    };
    const Case cases[] = {
        {"the role list", SDLK_s, "chooseRole"},
        {"the equipment view", SDLK_d, "CObjEquipView::runInBattle"},
    };
    for (const Case& c : cases) {
        freshField();
        // Drops the callouts that SetUp filled in, so the menu has no screen to call.
        battleCallouts = BattleCallouts{};
        const int16_t actor = put(0, 0, 10, 10);
        field().set_visible(true);
        field().set_enabled(true);
        key(c.key);
        try {
            field().statusMenu(actor);
            ADD_FAILURE() << c.name << ": nothing was missing";
        } catch (const ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), 19) << c.name;
            EXPECT_NE(std::string(e.message()).find(c.screen), std::string::npos) << c.name << ": " << e.message();
        }
        // The field is hidden while a screen shows, so the menu must bring it back when it is left
        // by an exception too.
        EXPECT_TRUE(field().isVisible()) << c.name << ": the field is back";
    }
    // The callouts are still empty from the last round, so these direct calls have to throw as
    // well.
    EXPECT_THROW(openBattleStatusScreen(0, 0), ZYR_Exception);
    EXPECT_THROW(chooseBattleBagItem(3), ZYR_Exception);
}

// 选择攻击目标 from a script: the side by the fifth argument, the extra area
// by the sixth, the answer a table of the cell or an empty one.
TEST_F(TargetChoice, TheScriptsChoiceOfATarget)
{
    struct Case {
        const char* name;
        int side, extra;
        int x, y;
        int expectedTeam, expectedExtra;
        const char* answer;
    };
    // A fifth argument of 1 gives targetTeam 0 and 2 stays 2, while 0 and -1 both give 1. The
    // cancelled case can expect a team too, because it is read before the cancel.
    const Case cases[] = {
        {"side 1: the actor's own", 1, 0, 11, 10, 0, 0, "{0: 11, 1: 10}"},
        {"side 2: the value 2", 2, 0, 10, 9, 2, 0, "{0: 10, 1: 9}"},
        {"any other side: the other", 0, 0, 12, 10, 1, 0, "{0: 12, 1: 10}"},
        {"-1: the other side too, with the extra area", -1, 1, 12, 10, 1, 3, "{0: 12, 1: 10}"},
        {"cancelled: an empty table", 1, 0, -1, -1, 0, 0, "{}"},
    };
    for (const Case& c : cases) {
        freshField();
        const int16_t actor = put(0, 0, 10, 10);
        put(20, 1, 12, 10);
        // 0x103 is 259; only its low byte, 3, may arrive as the extra area, and only in the case
        // whose sixth argument is 1.
        at(actor).extraAttackArea = 0x103; // the low byte counts
        int team = -1, extra = -1;
        duringChoice([&] {
            team = field().targetTeam;
            extra = field().previewAreaExtra;
        });
        cell(c.x, c.y);
        script("case", "&结果 <-- ?S选择攻击目标(0, 2, 2, 1, " + std::to_string(c.side) + ", " +
                           std::to_string(c.extra) + ")\n");
        const VELTCollection answer = battleScriptCollection("case");
        EXPECT_EQ(team, c.expectedTeam) << c.name;
        EXPECT_EQ(extra, c.expectedExtra) << c.name;
        // The comma is added once the text is longer than its opening brace, so an empty table
        // gives "{}" and a cell "{0: 11, 1: 10}".
        std::string text = "{";
        for (const auto& entry : answer)
            text += (text.size() > 1 ? ", " : "") + std::to_string(int(entry.first)) + ": " +
                    std::to_string(int(entry.second));
        EXPECT_EQ(text + "}", c.answer) << c.name;
        EXPECT_EQ(offeredCells().size(), 13u) << c.name << ": a reach of 2";
    }
}

TEST_F(TargetChoice, TheScriptsChoiceRefusesARoleOutsideTheField)
{
    put(0, 0, 10, 10);
    script("case", "&结果 <-- ?S选择攻击目标(5, 2, 0, 0, 1, 0)\n");
    // One role is on the field, so index 5 has to be refused before a choice opens; no step is
    // queued to answer one. The refusal must be logged and must also reach the caller as an
    // exception.
    ExpectLogged refused("S选择攻击目标");
    EXPECT_THROW(battleScriptCollection("case"), ZYR_Exception);
}

} // namespace
