// The battle field's input: keys, mouse, timers and notices in the states of
// the battle (a target choice, the command menu, a playback), as one table
// of what each message does to the view, the target cell, the choice's loop
// and auto battle; the drags of a free view; the status screen a click
// opens; nothing outside the battle place or while a replay seeks.
#include "battle/battle_fixture.h"
#include "support/log_guard.h"

#include "base/replay_flags.h"
#include "base/zyr_exception.h"
#include "battle/screens/battle_callouts.h"
#include "battle/screens/mini_status_page.h"
#include "battle/screens/playback_ctrl.h"
#include "graphics/picture_fixture.h"
#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"
#include "ui/loop/obj_timer.h"
#include "ui/objects/ui_messages.h"
#include "ui/widgets/obj_button.h"

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kEnter = 13, kEscape = 27, kSpace = 32, kPadEnter = 271;
constexpr int32_t kUp = 273, kDown = 274, kRight = 275, kLeft = 276, kF2 = 283;
constexpr int32_t kAlt = 0x100, kCtrl = 0x40;

class BattleInput : public BattleWorld {
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        for (int n : {1, 2, 3}) {
            role(n)[RoleField::Life] = role(n)[RoleField::MaxLife] = 100;
            role(n)[RoleField::Figure] = 0;
        }
        CObjBattle& f = makeField(0);
        f.set_enabled(true);
        actor = f.addRole(1, false, 10, 10, false, false);
        enemy = f.addRole(2, true, 12, 10, true, false);
        fallen = f.addRole(3, true, 10, 12, true, false);
        f.roleAt(fallen)->alive = 0;
        f.currentActor = actor;
        f.roleAt(actor)->aiType = 2;
        f.viewX = 20;
        f.viewY = 20;
        f.targetCellX = 10;
        f.targetCellY = 10;
        f.autoBattleAi = 3;
        f.previewAreaType = 0;
        f.previewAreaSize = 0;
    }
    void TearDown() override
    {
        battleCallouts = BattleCallouts{};
        BattleWorld::TearDown();
    }
    // A pointer over the middle of a cell with the current view.
    MouseMessageData over(int32_t x, int32_t y)
    {
        CObjBattle& f = field();
        const GridPoint p = f.tileToScreen(x, y, f.viewX, f.viewY);
        for (int dy : {-9, -8, -10, -5, -13, 0})
            for (int dx : {0, 2, -2})
                if (const GridPoint c = f.screenToTileAround(p.x + dx, p.y + dy, f.viewX, f.viewY); c.x == x && c.y == y)
                    return {p.x + dx, p.y + dy};
        ADD_FAILURE() << "no point over " << x << ", " << y;
        return {0, 0};
    }
    int32_t key(int32_t k, int32_t modifiers = 0)
    {
        KeyMessageData data{k, modifiers};
        return field().send_message(MSG_KEY, KEY_PRESS, &data);
    }
    int32_t mouse(int32_t code, MouseMessageData at) { return field().send_message(MSG_MOUSE, code, &at); }

    int16_t actor = -1, enemy = -1, fallen = -1;
};

// One message in one state and what it leaves.
struct InputCase {
    const char* name;
    int32_t uiState;
    bool freeView;
    int32_t type, code, key, modifiers; // MSG_MOUSE: key is unused, the pointer goes over `cell`
    GridPoint startTarget;
    GridPoint cell;
    // Expected.
    int32_t consumed;
    GridPoint view;
    GridPoint target;
    bool loopEnded;
    uint8_t autoBattleAi;
    uint8_t actorAi;
};

constexpr GridPoint kT{10, 10};
constexpr GridPoint kV{12, 12};
constexpr GridPoint kNone{-1, -1};

const InputCase kCases[] = {
    // name, state, free view, message, start target, cell -> consumed, view, target, loop ended, auto, actor's AI
    {"Enter confirms", 4, false, MSG_KEY, KEY_PRESS, kEnter, 0, kT, {}, 0, kV, kT, true, 3, 2},
    {"Space confirms", 3, false, MSG_KEY, KEY_PRESS, kSpace, 0, kT, {}, 0, kV, kT, true, 3, 2},
    {"keypad Enter confirms", 4, false, MSG_KEY, KEY_PRESS, kPadEnter, 0, kT, {}, 0, kV, kT, true, 3, 2},
    {"Escape cancels auto battle and the choice", 4, false, MSG_KEY, KEY_PRESS, kEscape, 0, kT, {}, 0, kV, kNone,
     true, 0, 0},
    {"right moves the target", 4, false, MSG_KEY, KEY_PRESS, kRight, 0, kT, {}, 0, kV, {11, 10}, false, 3, 2},
    {"down in a move choice", 3, false, MSG_KEY, KEY_PRESS, kDown, 0, kT, {}, 0, kV, {10, 11}, false, 3, 2},
    {"up onto a cell outside the choice stays", 4, false, MSG_KEY, KEY_PRESS, kUp, 0, kT, {}, 0, kV, kT, false, 3,
     2},
    {"left at the grid's edge stays", 4, false, MSG_KEY, KEY_PRESS, kLeft, 0, {0, 5}, {}, 0, kV, {0, 5}, false, 3, 2},
    {"down at the grid's edge stays", 4, false, MSG_KEY, KEY_PRESS, kDown, 0, {5, 63}, {}, 0, kV, {5, 63}, false, 3,
     2},
    {"an arrow without a target cell does nothing", 4, false, MSG_KEY, KEY_PRESS, kRight, 0, kNone, {}, 0, kV, kNone,
     false, 3, 2},
    {"Alt and an arrow without a free view do nothing", 4, false, MSG_KEY, KEY_PRESS, kRight, kAlt, kT, {}, 0, kV, kT,
     false, 3, 2},
    {"Alt and an arrow move a free view", 4, true, MSG_KEY, KEY_PRESS, kRight, kAlt, kT, {}, 0, {13, 12}, kT, false, 3,
     2},
    {"Alt and up move a free view up", 2, true, MSG_KEY, KEY_PRESS, kUp, 0x200, kT, {}, 0, {12, 11}, kT, false, 3, 2},
    {"Ctrl without the actor's page goes on", 4, false, MSG_KEY, KEY_PRESS, kRight, kCtrl, kT, {}, 0, kV, kT, false, 3,
     2},
    {"an arrow in the command menu does nothing", 2, false, MSG_KEY, KEY_PRESS, kRight, 0, kT, {}, 0, kV, kT, false, 3,
     2},
    {"Escape in the command menu cancels auto battle only", 2, false, MSG_KEY, KEY_PRESS, kEscape, 0, kT, {}, 0, kV, kT,
     false, 0, 0},
    {"a key release does nothing", 4, false, MSG_KEY, KEY_RELEASE, kEscape, 0, kT, {}, 0, kV, kT, false, 3, 2},
    {"another key does nothing", 4, false, MSG_KEY, KEY_PRESS, kF2, 0, kT, {}, 0, kV, kT, false, 3, 2},
    {"the pointer moves the target", 4, false, MSG_MOUSE, MOUSE_MOVE, 0, 0, kT, {12, 10}, 0, kV, {12, 10}, false, 3,
     2},
    {"the pointer over a cell outside the choice", 4, false, MSG_MOUSE, MOUSE_MOVE, 0, 0, kT, {10, 9}, 0, kV, kT, false,
     3, 2},
    {"the pointer in the command menu moves no target", 2, false, MSG_MOUSE, MOUSE_MOVE, 0, 0, kT, {12, 10}, 0, kV, kT,
     false, 3, 2},
    {"a click confirms the target", 3, false, MSG_MOUSE, MOUSE_LCLICK, 0, 0, kT, {10, 10}, 0, kV, kT, true, 3, 2},
    {"a press starts no drag and hovers", 4, false, MSG_MOUSE, MOUSE_LDOWN, 0, 0, kT, {11, 10}, 0, kV, {11, 10}, false,
     3, 2},
    {"a right click is Escape", 4, false, MSG_MOUSE, MOUSE_RCLICK, 0, 0, kT, {11, 10}, 0, kV, kNone, true, 0, 0},
};

TEST_F(BattleInput, EachMessageInEachStateAsTheTableSays)
{
    for (const InputCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CObjBattle& f = field();
        f.uiState = c.uiState;
        f.freeView = c.freeView;
        f.viewX = kV.x;
        f.viewY = kV.y;
        f.targetCellX = c.startTarget.x;
        f.targetCellY = c.startTarget.y;
        f.autoBattleAi = 3;
        f.roleAt(actor)->aiType = 2;
        f.dragStartX = f.dragStartY = f.dragViewX = f.dragViewY = -1;
        f.dragging = false;
        std::fill(std::begin(f.selectMask), std::end(f.selectMask), uint8_t(0));
        f.selectMask[battleCell(10, 9)] = 1;
        int32_t consumed = -1;
        bool ended = false;
        // The message comes while the field's modal loop (the choice) runs.
        after(1, [&] {
            if (c.type == MSG_KEY) {
                KeyMessageData data{c.key, c.modifiers};
                consumed = f.send_message(MSG_KEY, c.code, &data);
            } else {
                consumed = mouse(c.code, over(c.cell.x, c.cell.y));
            }
            ended = f.getNestedLoop() == nullptr;
            f.end_modal_loop();
        });
        f.run_modal_loop();
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(f.viewX, c.view.x);
        EXPECT_EQ(f.viewY, c.view.y);
        EXPECT_EQ(f.targetCellX, c.target.x);
        EXPECT_EQ(f.targetCellY, c.target.y);
        EXPECT_EQ(ended, c.loopEnded);
        EXPECT_EQ(f.uiState, c.uiState);
        EXPECT_EQ(f.autoBattleAi, c.autoBattleAi);
        EXPECT_EQ(f.roleAt(actor)->aiType, c.actorAi);
    }
}

TEST_F(BattleInput, TheTargetCellsRoleGetsTheCursorPageOnTheOtherSide)
{
    CObjBattle& f = field();
    f.uiState = BATTLE_UI_ATTACK_TARGET;
    f.viewX = 10;
    f.viewY = 10;
    // (11, 10) is right of the screen's middle; the enemy stands on (12, 10).
    EXPECT_EQ(key(kRight), 0);
    EXPECT_EQ(f.cursorStatusPage, nullptr);
    key(kRight);
    ASSERT_NE(f.cursorStatusPage, nullptr);
    EXPECT_EQ(f.cursorStatusPage->battleIndex, enemy);
    EXPECT_EQ(f.cursorStatusPage->getX(), 10);
    EXPECT_EQ(f.cursorStatusPage->getY(), 210);
    // The same role keeps its page; an empty cell takes it away.
    CObjMiniStatusPage* page = f.cursorStatusPage;
    mouse(MOUSE_MOVE, over(12, 10));
    EXPECT_EQ(f.cursorStatusPage, page);
    key(kRight);
    EXPECT_EQ(f.cursorStatusPage, nullptr);
    // No page for the fallen.
    mouse(MOUSE_MOVE, over(10, 12));
    EXPECT_EQ(f.targetCellY, 12);
    EXPECT_EQ(f.cursorStatusPage, nullptr);
    // With the pointer left of x 320 the page goes to the right.
    f.viewX = 16;
    const MouseMessageData leftOfMiddle = over(12, 10);
    ASSERT_LE(leftOfMiddle.x, 319);
    mouse(MOUSE_MOVE, leftOfMiddle);
    ASSERT_NE(f.cursorStatusPage, nullptr);
    EXPECT_EQ(f.cursorStatusPage->getX(), 330);
    EXPECT_EQ(f.cursorStatusPage->getY(), 210);
}

// A figure stands taller than its cell: the pointer on the figure's body is
// over the empty cells behind it, and still means the figure's own cell when
// that cell may be chosen.
TEST_F(BattleInput, APointerOnAFiguresBodyMeansItsCell)
{
    // Figure 0 in its four facings: 20 x 60 pixels, opaque, standing on the cell's point.
    constexpr int kFigureBase = 2553; // figure 0's first picture in the battle pictures
    std::vector<std::string> pictures(size_t(kFigureBase + 4));
    std::vector<uint8_t> indices(20 * 60, 10), mask(20 * 60, 1);
    for (int facing = 0; facing < 4; ++facing)
        pictures[size_t(kFigureBase + facing)] = encodeRLE8Pic(20, 60, 10, 59, indices.data(), mask.data());
    fillIdxGrp(gameData.BattlePictures, pictures);
    pictureTables.battle = &gameData.BattlePictures;
    struct ResetPictures {
        ~ResetPictures() { pictureTables = PictureTables{}; }
    } reset;

    CObjBattle& f = field();
    f.viewX = 12;
    f.viewY = 12;
    const GridPoint foot = f.tileToScreen(12, 10, f.viewX, f.viewY);
    const MouseMessageData body{foot.x, foot.y - 40};
    const GridPoint behind = f.screenToTileAround(body.x, body.y, f.viewX, f.viewY);
    ASSERT_FALSE(behind.x == 12 && behind.y == 10) << "the body stands over other cells";
    ASSERT_LT(f.cellRoles[battleCell(behind.x, behind.y)], 0);
    // Beside the figure the pointer means the cell under it as before.
    const MouseMessageData beside{foot.x + 30, foot.y - 40};
    const GridPoint besideCell = f.screenToTileAround(beside.x, beside.y, f.viewX, f.viewY);

    // An attack choice: the hover and the click take the enemy's cell.
    f.uiState = BATTLE_UI_ATTACK_TARGET;
    std::fill(std::begin(f.selectMask), std::end(f.selectMask), uint8_t(0));
    mouse(MOUSE_MOVE, body);
    EXPECT_EQ(f.targetCellX, 12);
    EXPECT_EQ(f.targetCellY, 10);
    ASSERT_NE(f.cursorStatusPage, nullptr);
    EXPECT_EQ(f.cursorStatusPage->battleIndex, enemy);
    mouse(MOUSE_MOVE, beside);
    EXPECT_EQ(f.targetCellX, besideCell.x);
    EXPECT_EQ(f.targetCellY, besideCell.y);
    bool ended = false;
    after(1, [&] {
        mouse(MOUSE_LDOWN, body);
        mouse(MOUSE_LUP, body);
        mouse(MOUSE_LCLICK, body);
        ended = f.getNestedLoop() == nullptr;
        f.end_modal_loop();
    });
    f.run_modal_loop();
    EXPECT_TRUE(ended);
    EXPECT_EQ(f.targetCellX, 12);
    EXPECT_EQ(f.targetCellY, 10);

    // A move choice cannot take the figure's cell: the cell behind it is meant.
    f.uiState = BATTLE_UI_MOVE_TARGET;
    f.selectMask[battleCell(12, 10)] = 1;
    f.targetCellX = f.targetCellY = 10;
    mouse(MOUSE_MOVE, body);
    EXPECT_EQ(f.targetCellX, behind.x);
    EXPECT_EQ(f.targetCellY, behind.y);

    // In the command menu the body shows the enemy's page.
    f.uiState = BATTLE_UI_COMMAND_MENU;
    delete f.cursorStatusPage;
    f.cursorStatusPage = nullptr;
    mouse(MOUSE_MOVE, body);
    ASSERT_NE(f.cursorStatusPage, nullptr);
    EXPECT_EQ(f.cursorStatusPage->battleIndex, enemy);
}

TEST_F(BattleInput, AnAttackChoicePreviewsTheAreaAroundTheTarget)
{
    CObjBattle& f = field();
    f.uiState = BATTLE_UI_ATTACK_TARGET;
    std::fill(std::begin(f.areaMask), std::end(f.areaMask), uint8_t(0));
    key(kDown);
    EXPECT_EQ(f.areaMask[battleCell(10, 11)], 1);
    EXPECT_EQ(f.areaMask[battleCell(10, 10)], 0);
    // A move choice has no area.
    f.uiState = BATTLE_UI_MOVE_TARGET;
    key(kDown);
    EXPECT_EQ(f.areaMask[battleCell(10, 12)], 0);
    EXPECT_EQ(f.areaMask[battleCell(10, 11)], 1);
}

TEST_F(BattleInput, TheCommandMenuHoverShowsOtherRolesAtTheLowerRight)
{
    CObjBattle& f = field();
    f.uiState = BATTLE_UI_COMMAND_MENU;
    mouse(MOUSE_MOVE, over(12, 10));
    ASSERT_NE(f.cursorStatusPage, nullptr);
    EXPECT_EQ(f.cursorStatusPage->battleIndex, enemy);
    EXPECT_EQ(f.cursorStatusPage->getX(), 330);
    // The actor of a live battle has its own page.
    mouse(MOUSE_MOVE, over(10, 10));
    EXPECT_EQ(f.cursorStatusPage, nullptr);
    // While a paused playback is inspected the actor is shown too.
    f.uiState = BATTLE_UI_IDLE;
    f.playback = true;
    f.pausedInspect = true;
    mouse(MOUSE_MOVE, over(10, 10));
    ASSERT_NE(f.cursorStatusPage, nullptr);
    EXPECT_EQ(f.cursorStatusPage->battleIndex, actor);
    // Outside these states the pointer shows nothing new.
    f.pausedInspect = false;
    mouse(MOUSE_MOVE, over(12, 10));
    EXPECT_EQ(f.cursorStatusPage->battleIndex, actor);
}

// The three drags of a free view, a press and release within 9 pixels, and
// a drag without a free view.
TEST_F(BattleInput, AFreeViewFollowsADragOfMoreThanNinePixels)
{
    const struct {
        int dx, dy;
        GridPoint view;
    } drags[] = {
        {36, 0, {19, 21}},  {0, 18, {19, 19}}, {20, 0, {20, 20}},  {9, 9, {20, 20}},
        {-36, 0, {21, 19}}, {0, -18, {21, 21}}, {-20, -40, {22, 21}},
    };
    CObjBattle& f = field();
    f.freeView = true;
    f.uiState = BATTLE_UI_COMMAND_MENU;
    for (const auto& d : drags) {
        SCOPED_TRACE(std::to_string(d.dx) + ", " + std::to_string(d.dy));
        f.viewX = 20;
        f.viewY = 20;
        mouse(MOUSE_LDOWN, {300, 200});
        EXPECT_FALSE(f.dragging);
        const int32_t moved = mouse(MOUSE_MOVE, {300 + d.dx, 200 + d.dy});
        const bool beyond = std::abs(d.dx) > 9 || std::abs(d.dy) > 9;
        EXPECT_EQ(moved, beyond ? 1 : 0);
        EXPECT_EQ(f.dragging, beyond);
        EXPECT_EQ(f.viewX, d.view.x);
        EXPECT_EQ(f.viewY, d.view.y);
        mouse(MOUSE_LUP, {300 + d.dx, 200 + d.dy});
        EXPECT_FALSE(f.dragging);
        EXPECT_EQ(f.dragStartX, -1);
        EXPECT_EQ(f.dragViewY, -1);
    }
    // Once dragging, the view follows back to the start as well.
    f.viewX = 20;
    f.viewY = 20;
    mouse(MOUSE_LDOWN, {300, 200});
    mouse(MOUSE_MOVE, {372, 200});
    EXPECT_EQ(f.viewX, 18);
    mouse(MOUSE_MOVE, {302, 200});
    EXPECT_EQ(f.viewX, 20);
    EXPECT_EQ(f.viewY, 20);
    mouse(MOUSE_LUP, {302, 200});
    // At the map's corner the view stops.
    f.viewX = 0;
    f.viewY = 63;
    mouse(MOUSE_LDOWN, {300, 200});
    mouse(MOUSE_MOVE, {300, 100});
    EXPECT_EQ(f.viewX, 5);
    EXPECT_EQ(f.viewY, 63);
    mouse(MOUSE_LUP, {300, 100});
    // Without a free view a drag only hovers.
    f.freeView = false;
    f.uiState = BATTLE_UI_ATTACK_TARGET;
    f.viewX = 20;
    f.viewY = 20;
    mouse(MOUSE_LDOWN, {300, 200});
    EXPECT_EQ(mouse(MOUSE_MOVE, over(12, 10)), 0);
    EXPECT_TRUE(f.dragging);
    EXPECT_EQ(f.viewX, 20);
    EXPECT_EQ(f.targetCellX, 12);
}

TEST_F(BattleInput, AClickOnARoleShowsItsStatusScreenOverTheHiddenField)
{
    CObjBattle& f = field();
    f.uiState = BATTLE_UI_COMMAND_MENU;
    f.set_visible(true);
    static std::vector<std::pair<int, int>> shown;
    static bool fieldVisible = true;
    shown.clear();
    battleCallouts.showStatusScreen = [](int16_t role, int16_t index) {
        shown.emplace_back(role, index);
        fieldVisible = currentBattle->isVisible();
    };
    mouse(MOUSE_LCLICK, over(12, 10));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(2, int(enemy)));
    EXPECT_FALSE(fieldVisible);
    EXPECT_TRUE(f.isVisible());
    // No screen for an empty cell or the fallen.
    mouse(MOUSE_LCLICK, over(11, 11));
    mouse(MOUSE_LCLICK, over(10, 12));
    EXPECT_EQ(shown.size(), 1u);
    // Outside the command menu and a paused look a click opens nothing.
    f.uiState = BATTLE_UI_IDLE;
    mouse(MOUSE_LCLICK, over(12, 10));
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(BattleInput, AStatusScreenNotYetConnectedIsErrorNineteenAndTheFieldComesBack)
{
    CObjBattle& f = field();
    f.uiState = BATTLE_UI_COMMAND_MENU;
    f.set_visible(true);
    try {
        mouse(MOUSE_LCLICK, over(12, 10));
        FAIL() << "no exception";
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_INTERNAL);
        EXPECT_NE(std::string(e.message()).find("CObjStatusUI"), std::string::npos);
    }
    EXPECT_TRUE(f.isVisible());
}

TEST_F(BattleInput, TheCancelButtonAndTheTimersAndTheBarsNotices)
{
    CObjBattle& f = field();
    f.cancelAutoButton->set_visible(true);
    f.cancelAutoButton->set_enabled(true);
    EXPECT_EQ(f.send_message(MSG_NOTICE, NOTICE_CLICKED, f.cancelAutoButton), 1);
    EXPECT_EQ(f.autoBattleAi, 0);
    EXPECT_FALSE(f.cancelAutoButton->isVisible());
    EXPECT_FALSE(f.cancelAutoButton->isEnabled());
    EXPECT_EQ(f.roleAt(actor)->aiType, 0);
    // A computer-led actor keeps its AI.
    f.currentActor = enemy;
    f.autoBattleAi = 3;
    key(kEscape);
    EXPECT_EQ(f.autoBattleAi, 0);
    EXPECT_NE(f.roleAt(enemy)->aiType, 0);

    // The bar's notices: taken and harmless while nothing plays them.
    for (int32_t notice : {NOTICE_PLAY, NOTICE_PAUSE, NOTICE_STOP, NOTICE_SEEK})
        EXPECT_EQ(f.send_message(MSG_NOTICE, notice, nullptr), 1) << notice;
    EXPECT_FALSE(f.playbackState.replayPlaying || animationPause || messagePause);
    // In a playback they drive it; a seek without a bar has no position to go to.
    f.playback = true;
    EXPECT_EQ(f.send_message(MSG_NOTICE, NOTICE_PAUSE, nullptr), 1);
    EXPECT_FALSE(f.playbackState.replayPlaying);
    EXPECT_TRUE(animationPause && messagePause && f.freeView);
    EXPECT_EQ(f.send_message(MSG_NOTICE, NOTICE_SEEK, nullptr), 1);
    EXPECT_FALSE(f.playbackState.seeking || f.playbackState.rewindPending);
    EXPECT_EQ(f.send_message(MSG_NOTICE, NOTICE_PLAY, nullptr), 1);
    EXPECT_TRUE(f.playbackState.replayPlaying);
    EXPECT_FALSE(animationPause || messagePause || f.freeView);
    f.playback = false;
    for (int32_t notice = NOTICE_HOVER; notice <= NOTICE_CHECK_TOGGLED; ++notice)
        EXPECT_EQ(f.send_message(MSG_NOTICE, notice, nullptr), 0) << notice;

    // The blink timer toggles the phase; the tick timer counts only while
    // the half-real-time wait runs.
    CObjTimer blink(300, static_cast<ZYR_Object*>(nullptr));
    CObjTimer tick(50, static_cast<ZYR_Object*>(nullptr));
    f.blinkTimer = &blink;
    f.tickTimer = &tick;
    const bool phase = f.blinkPhase;
    EXPECT_EQ(f.send_message(MSG_TIMER, TIMER_TICK, &blink), 1);
    EXPECT_NE(f.blinkPhase, phase);
    EXPECT_EQ(f.send_message(MSG_TIMER, TIMER_TICK, &tick), 0);
    f.blinkTimer = nullptr;
    f.tickTimer = nullptr;
}

// In a playback Escape asks "确定要结束录像？" as the bar's stop does, in any
// state, with yes as the answer Return gives (the bar's stop: no); yes stops
// the playback, no changes nothing.
TEST_F(BattleInput, EscapeAsksToEndAPlaybackAsTheBarsStopDoes)
{
    CObjBattle& f = field();
    f.playback = true;
    const struct {
        const char* name;
        std::vector<int> answer; // the keys the question takes
        bool paused;
        bool stops;
    } cases[] = {
        {"Return: yes", {SDLK_RETURN}, false, true},
        {"Return while paused: yes", {SDLK_RETURN}, true, true},
        {"Escape again: yes", {SDLK_ESCAPE}, false, true},
        {"right, then Return: no", {SDLK_RIGHT, SDLK_RETURN}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.result = 0;
        f.playbackState.rewindPending = false;
        f.playbackState.replayPlaying = !c.paused;
        for (int k : c.answer)
            ui().tapKey(k);
        EXPECT_EQ(key(kEscape), 1);
        EXPECT_EQ(f.result, c.stops ? 1 : 0);
        EXPECT_EQ(f.playbackState.rewindPending, c.stops);
        EXPECT_EQ(f.autoBattleAi, 3) << "Escape went to the playback, not to auto battle";
        replaySeeking = false;
        animationPause = messagePause = false;
    }
    // The bar's stop asks with no as the answer Return gives.
    f.result = 0;
    f.playbackState.rewindPending = false;
    ui().tapKey(SDLK_RETURN);
    EXPECT_EQ(f.send_message(MSG_NOTICE, NOTICE_STOP, nullptr), 1);
    EXPECT_EQ(f.result, 0);
    // With Alt or Ctrl, Escape is not the stop.
    EXPECT_EQ(key(kEscape, kCtrl), 0);
    EXPECT_EQ(f.result, 0);
    f.playback = false;
    f.playbackState.replayPlaying = false;
}

TEST_F(BattleInput, NothingOutsideTheBattlePlaceOrWhileAReplaySeeks)
{
    CObjBattle& f = field();
    f.uiState = BATTLE_UI_ATTACK_TARGET;
    f.freeView = true;
    const auto untouched = [&] {
        EXPECT_EQ(f.autoBattleAi, 3);
        EXPECT_EQ(f.targetCellX, 10);
        EXPECT_EQ(f.viewX, 20);
        EXPECT_EQ(f.dragStartX, -1);
    };
    ExpectLogged noPictures("The playback bar's picture"); // none in this folder
    const CObjPlaybackCtrl* bar = f.playbackState.playbackBar = makePlaybackBar(f, 5);
    for (int16_t place : {int16_t(Place::Scene), int16_t(Place::WorldMap), int16_t(Place::Title)}) {
        SCOPED_TRACE(place);
        gameData.GameStateWords[StateWord::currentPlace] = place;
        EXPECT_EQ(key(kEscape), 0);
        EXPECT_EQ(key(kRight), 0);
        EXPECT_EQ(key(kRight, kAlt), 0);
        EXPECT_EQ(mouse(MOUSE_LDOWN, {300, 200}), 0);
        EXPECT_EQ(f.send_message(MSG_NOTICE, NOTICE_CLICKED, f.cancelAutoButton), 0);
        untouched();
    }
    gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
    f.playback = true;
    f.playbackState.seeking = true;
    EXPECT_EQ(key(kEscape), 0);
    EXPECT_EQ(key(kRight), 0);
    EXPECT_EQ(mouse(MOUSE_LDOWN, {300, 200}), 0);
    EXPECT_EQ(f.send_message(MSG_NOTICE, NOTICE_PLAY, nullptr), 0);
    untouched();
    EXPECT_EQ(bar->getPosition(), 0);
    // A playing replay offers keys without Alt to its bar first: Space plays,
    // Right moves the bar on.
    f.playbackState.seeking = false;
    EXPECT_EQ(key(kSpace), 1);
    EXPECT_TRUE(bar->isPlaying());
    EXPECT_TRUE(f.playbackState.replayPlaying);
    EXPECT_EQ(key(kRight), 1);
    EXPECT_EQ(bar->getPosition(), 1);
    untouched();
    // Paused again, the view is free: Alt and an arrow move it, past the bar.
    EXPECT_EQ(key(kSpace), 1);
    EXPECT_FALSE(f.playbackState.replayPlaying);
    EXPECT_EQ(key(kRight, kAlt), 0);
    EXPECT_EQ(bar->getPosition(), 1);
    EXPECT_EQ(f.viewX, 21);
}

} // namespace
