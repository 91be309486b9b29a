// Choosing a cell on the field itself: the cells that may be chosen are
// marked in selectMask (the view shades the others), the field switches into
// a choice state and runs its modal loop, in which its input handler moves
// the cursor cell and ends the loop on confirmation (the cursor is the
// choice) or cancellation (the cursor is (-1, -1)).  Also the command menu's
// move and status commands, which are built on the two choices.
#include "battle/field/obj_battle.h"

#include "battle/field/attack_area.h"
#include "battle/screens/battle_callouts.h"
#include "battle/screens/battle_menus.h"
#include "battle/screens/mini_status_page.h"
#include "ui/loop/event_source.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/maps/mode_switching.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace {

constexpr int32_t kWalkSearch = 0;
constexpr int32_t kReachSearch = 1;
constexpr int32_t kSubMenuX = 80;
constexpr int32_t kSubMenuY = 20;
constexpr int32_t kWholeFieldReach = 999;
// targetTeam's "the other side", as a byte.
constexpr int32_t kOtherSide = -1;

constexpr GridPoint kNoCell{-1, -1};
constexpr const char* kChooseRolePrompt = "选择要查看的人物（Esc 返回）";

// Area types whose reach is one cell whatever the art says.
bool reachesOneCell(int32_t areaType)
{
    return areaType == AREA_LINE || areaType == AREA_WIDE_LINE || areaType == AREA_WIDENING_FAN ||
           areaType == AREA_NARROWING_FAN;
}

// The field hidden and disabled while a screen of the menus stands in for
// it, shown and enabled again however that screen ends.
class FieldSteppedAside {
public:
    explicit FieldSteppedAside(CObjBattle& field) : field_(field), id_(field.getId())
    {
        field_.set_visible(false);
        field_.set_enabled(false);
    }
    ~FieldSteppedAside()
    {
        if (!is_object_alive(id_))
            return;
        field_.set_visible(true);
        field_.set_enabled(true);
        field_.invalidate();
    }
    FieldSteppedAside(const FieldSteppedAside&) = delete;
    FieldSteppedAside& operator=(const FieldSteppedAside&) = delete;

private:
    CObjBattle& field_;
    uint32_t id_;
};

} // namespace

void CObjBattle::findReachableCells(int32_t x, int32_t y, int32_t range, int32_t mode)
{
    if (!onBattleGrid(x, y))
        return;
    bool visited[kBattleCells] = {};
    std::deque<GridPoint> queue{{x, y}};
    visited[battleCell(x, y)] = true;
    static constexpr GridPoint kSteps[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    while (!queue.empty()) {
        const GridPoint cell = queue.front();
        queue.pop_front();
        const int32_t at = battleCell(cell.x, cell.y);
        if (mode == kReachSearch)
            selectMask[at] = 0;
        else if (mode == kWalkSearch && canWalk(cell.x, cell.y) &&
                 (cellRoles[at] < 0 || (cell.x == x && cell.y == y)))
            selectMask[at] = 0;
        if (mode != kWalkSearch && mode != kReachSearch)
            continue;
        for (const GridPoint& step : kSteps) {
            const GridPoint next{cell.x + step.x, cell.y + step.y};
            if (!onBattleGrid(next.x, next.y) || visited[battleCell(next.x, next.y)])
                continue;
            if (std::abs(next.x - x) + std::abs(next.y - y) > range)
                continue;
            if (mode == kWalkSearch && !canWalk(next.x, next.y))
                continue;
            visited[battleCell(next.x, next.y)] = true;
            queue.push_back(next);
        }
    }
}

GridPoint CObjBattle::selectTargetCell(int16_t actor, int32_t x, int32_t y, int32_t range, int32_t areaType,
                                       int32_t areaSize, int32_t extraArea, int32_t team)
{
    const CBattleRole* role = roleAt(actor);
    // A start off the grid (the dead stand at (-1, -1)) offers nothing.
    if (!role || !onBattleGrid(x, y))
        return kNoCell;
    if (team == kOtherSide || team == 255)
        team = 1 - role->team;
    targetTeam = uint8_t(team);
    std::memset(selectMask, 1, sizeof selectMask);
    if (areaType == AREA_SELF) {
        targetTeam = uint8_t(role->team);
        range = 0;
        areaSize = 0;
        extraArea = 0;
    } else if (areaType == AREA_POINT) {
        areaSize = 0;
    } else if (reachesOneCell(areaType)) {
        range = 1;
    }
    findReachableCells(x, y, range, kReachSearch);

    previewAreaType = areaType;
    previewAreaSize = areaSize;
    previewAreaExtra = uint8_t(extraArea);
    computeAttackArea(actor, x, y, areaType, areaSize, uint8_t(extraArea), nullptr);
    return runCellChoice(x, y, BATTLE_UI_ATTACK_TARGET);
}

GridPoint CObjBattle::chooseDestination(int32_t x, int32_t y, int32_t range)
{
    if (!onBattleGrid(x, y))
        return kNoCell;
    std::memset(selectMask, 1, sizeof selectMask);
    findReachableCells(x, y, range, kWalkSearch);
    return runCellChoice(x, y, BATTLE_UI_MOVE_TARGET);
}

// The modal part both choices share: the cursor starts on (x, y), the view
// shades the cells selectMask leaves out and follows the cursor freely
// until the input handler ends the loop; whatever the choice, the shading,
// the area preview and the cursor's status page go with it.
GridPoint CObjBattle::runCellChoice(int32_t x, int32_t y, int32_t state)
{
    targetCellX = x;
    targetCellY = y;
    redrawSelectMask(0);
    uiState = state;
    invalidate();
    set_focus(false);
    const uint32_t id = getId();
    freeView = true;
    run_modal_loop();
    if (!is_object_alive(id))
        return kNoCell;
    freeView = false;
    // The map's picture is lit again.
    redrawSelectMask(1);
    std::memset(selectMask, 0, sizeof selectMask);
    clearAreaMask(areaMask);
    delete cursorStatusPage;
    cursorStatusPage = nullptr;
    invalidate();

    // A loop the game's end cut short chose nothing.
    const GridPoint chosen = gameQuitting ? kNoCell : GridPoint{targetCellX, targetCellY};
    uiState = BATTLE_UI_IDLE;
    previewAreaType = 0;
    previewAreaSize = 0;
    previewAreaExtra = 0;
    targetCellX = -1;
    targetCellY = -1;
    return chosen;
}

void CObjBattle::moveMenu(int16_t i)
{
    const CBattleRole* role = roleAt(i);
    if (!role)
        return;
    const GridPoint to = chooseDestination(role->x, role->y, role->totalMoveSteps - role->stepsWalked);
    if (to.x != -1 && to.y != -1 && currentBattle == this)
        walkRoleTo(i, to.x, to.y);
}

void CObjBattle::statusMenu(int16_t i)
{
    static const char* const kItems[] = {"查看单人状态&A", "查看所有人状态&S", "装备一览&D"};
    const CBattleRole* actor = roleAt(i);
    if (!actor)
        return;
    CObjMenu menu(3, kItems, nullptr, nullptr, nullptr);
    menu.set_position(kSubMenuX, kSubMenuY);
    const int32_t choice = runBattleMenu(menu);
    switch (choice) {
    case 0: {
        // The field itself is the list to choose from: say so over it.
        CObjMsgBox prompt(nullptr);
        const ZYR_COLOR white(255, 255, 255, 255);
        const ZYR_RECT at{kSubMenuX, kSubMenuY, 0, 0};
        prompt.showText(kChooseRolePrompt, &white, &at);
        const uint32_t id = getId();
        const GridPoint cell =
            selectTargetCell(i, actor->x, actor->y, kWholeFieldReach, AREA_POINT, 0, 0, kOtherSide);
        if (!is_object_alive(id))
            return;
        prompt.close();
        if (!onBattleGrid(cell.x, cell.y))
            return;
        const CBattleRole* shown = roleAt(cellRoles[battleCell(cell.x, cell.y)]);
        if (!shown)
            return;
        FieldSteppedAside aside(*this);
        openBattleStatusScreen(shown->roleNumber, shown->battleIndex);
        return;
    }
    case 1: {
        FieldSteppedAside aside(*this);
        openBattleRoleList();
        return;
    }
    case 2: {
        FieldSteppedAside aside(*this);
        openBattleEquipment();
        return;
    }
    default:
        return;
    }
}
