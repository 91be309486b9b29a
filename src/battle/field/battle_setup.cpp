// Filling the field with the battle's roles, adding one role, the records
// kept from before the battle and the grid rebuilt from the roles.
#include "battle/field/obj_battle.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "battle/commands/command_dispatch.h"
#include "battle/loop/battle_trace.h"
#include "ui/widgets/obj_label.h"
#include "ui/widgets/obj_menu.h"
#include "world/records/game_data.h"
#include "world/records/description_texts.h"
#include "world/rules/role_growth.h"
#include "world/rules/item_use.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Fills the battle field with its roles and carries their records into and out of the battle.
// setupRoles empties the field, then either replays the recorded set-up or sends the record's
// player, ally and enemy slots through addRole. addRole gives a role its battle index, finds it a
// free cell and enters it into the role list, the grid and the lookup tables, which must stay in
// step. It has savePreBattleRecord copy the record before adding the equipment's bonuses, and
// restoreAfterBattle needs that copy to work out what the fighting changed. rebuildRoleGrid
// derives the grid again from the records' HP.
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kFighterTitleY = 20;
constexpr int32_t kFighterMenuGap = 30;
constexpr int32_t kFighterRows = 14;
// A battle index is an int16.
constexpr int32_t kMostRoles = 32767;

// Clamps where a plain cast would wrap: 32760 plus a bonus of 100 gives 32767, not a negative
// value.
int16_t saturated(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// In C++ the result of % keeps the sign of the dividend, so the size is added before a second %:
// -1 becomes 63 and 64 becomes 0. The 64-bit argument lets a caller add 1 to an int32 without
// overflow.
int32_t wrapped(int64_t value)
{
    return int32_t((value % kBattleGridSize + kBattleGridSize) % kBattleGridSize);
}

// What the items a role wears add to its HP, max HP, MP and max MP.
struct EquipmentBonus {
    int32_t life = 0;
    int32_t maxLife = 0;
    int32_t force = 0;
    int32_t maxForce = 0;
};

// Walks the role's fields from Weapon to Mount, so whatever lies between those two is read as a
// worn item. A slot for which wornItem gives null adds nothing.
EquipmentBonus equipmentBonus(const RoleRecord& role)
{
    EquipmentBonus bonus;
    for (int slot = RoleField::Weapon; slot <= RoleField::Mount; ++slot) {
        const ItemRecord* item = wornItem(role[slot]);
        if (!item)
            continue;
        bonus.life += (*item)[ItemField::AddLife];
        bonus.maxLife += (*item)[ItemField::AddMaxLife];
        bonus.force += (*item)[ItemField::AddForce];
        bonus.maxForce += (*item)[ItemField::AddMaxForce];
    }
    return bonus;
}

} // namespace

// ---------------------------------------------------------------------------
// The battle's roles

void CObjBattle::removeAllRoles()
{
    // The tables and the grid refer to the roles by pointer or index, so they are emptied along
    // with them. preBattleRecords is left alone, so filling the field again does not raise the
    // same records a second time.
    roleCount = 0;
    for (CBattleRole* role : roles)
        delete role;
    roles.clear();
    std::fill(std::begin(cellRoles), std::end(cellRoles), int16_t(-1));
    roleByNumber.clear();
    aliveRoles.clear();
    actionOrder.clear();
}

void CObjBattle::setupRoles()
{
    removeAllRoles();
    if (playback) {
        // The recorded roles at their recorded battle indexes.
        bool& starting = playbackState.playbackStarting;
        // rewindReplay throws instead of setting up the roles unless the playback is being set up,
        // so the mark is raised for this call and then put back to its earlier value.
        const bool before = starting;
        starting = true;
        rewindReplay();
        starting = before;
        return;
    }

    addRecordGroup("player", BattleField::PlayerFirst, BattleField::PlayerXFirst, BattleField::PlayerYFirst,
                   kBattlePlayerSlots, false, false, 0);
    // The fighters are chosen only when the record's own player slots put nobody on the field, be
    // they empty or filled with unknown roles.
    if (roleCount == 0 && !noAllies) {
        const uint32_t chosen = chooseFighters();
        int32_t j = 0;
        for (int32_t k = 0; k < gameData.teamCapacity && k < kTeamSlots; ++k) {
            if (!(chosen & (1u << k)))
                continue;
            const int16_t member = gameData.TeamList[k];
            if (!gameData.role(member)) {
                logWarning("Battle %d: party slot %d holds role %d, which is not in the role table; skipped.\n",
                         int(battleNumber), k, int(member));
                continue;
            }
            // j counts the fighters added, not the party slots: with slots 0, 2 and 5 chosen they
            // take start positions 0, 1 and 2, and a skipped member uses none up.
            addRole(member, false, record[BattleField::PlayerXFirst + j], record[BattleField::PlayerYFirst + j],
                    false, false);
            ++j;
        }
    }
    // team is false as for the player, so the allies stand on the player's side but are led by the
    // computer.
    addRecordGroup("ally", BattleField::AllyFirst, BattleField::AllyXFirst, BattleField::AllyYFirst,
                   kBattleAllySlots, false, true, 0);

    // The enemies: the first 90 at full strength, then shuffled over their cells.
    const int32_t first = roleCount;
    addRecordGroup("enemy", BattleField::EnemyFirst, BattleField::EnemyXFirst, BattleField::EnemyYFirst,
                   kBattleEnemySlots, true, true, 90);
    // Counted from the roles really added, since skipped slots take no index: with first = 5 and d
    // = 3 the swaps stay within indexes 5 to 7.
    const int32_t d = roleCount - first;
    for (int32_t repeat = 0; d > 0 && repeat < 2 * d; ++repeat) {
        const int32_t a = first + rand() % d;
        const int32_t b = first + rand() % d;
        if (a == b)
            continue;
        CBattleRole& roleA = *roles[size_t(a)];
        CBattleRole& roleB = *roles[size_t(b)];
        // The grid is rewritten while both roles still hold their old places, and ax and ay keep
        // roleA's place because setPosition overwrites it before roleB needs it. The roles trade
        // places but keep their indexes.
        const int32_t ax = roleA.x, ay = roleA.y;
        if (onBattleGrid(ax, ay))
            cellRoles[battleCell(ax, ay)] = int16_t(b);
        if (onBattleGrid(roleB.x, roleB.y))
            cellRoles[battleCell(roleB.x, roleB.y)] = int16_t(a);
        roleA.setPosition(roleB.x, roleB.y);
        roleB.setPosition(ax, ay);
    }

    if (const CBattleRole* lead = roleAt(0)) {
        viewX = lead->x;
        viewY = lead->y;
    }
}

// A negative number marks an empty slot. An unknown role is logged and passed over here, because
// addRole would throw and end the set-up. The slot i, not the count of roles added, picks the
// start cell and is compared with restoredSlots.
void CObjBattle::addRecordGroup(const char* group, int firstField, int xField, int yField, int slots, bool team,
                                bool computerLed, int restoredSlots)
{
    for (int i = 0; i < slots; ++i) {
        const int16_t number = record[firstField + i];
        if (number < 0)
            continue;
        if (!gameData.role(number)) {
            logWarning("Battle %d: %s slot %d names role %d, which is not in the role table (%u roles); skipped.\n",
                     int(battleNumber), group, i, int(number), gameData.roleCount);
            continue;
        }
        addRole(number, team, record[xField + i], record[yField + i], computerLed, i < restoredSlots);
    }
}

uint32_t CObjBattle::chooseFighters()
{
    std::vector<int32_t> slots;
    // Empty party slots get no row in the menu, so slots[i] is what leads from row i back to a
    // party slot.
    for (int32_t k = 0; k < gameData.teamCapacity && k < kTeamSlots; ++k)
        if (gameData.TeamList[k] >= 0)
            slots.push_back(k);
    if (slots.empty())
        throw ZYR_Exception(ERR_INTERNAL, "内部错误：队伍中无人。");

    std::unique_ptr<CObjMenu> menu(new CObjMenu(0));
    for (int32_t k : slots) {
        const RoleRecord* member = gameData.role(gameData.TeamList[k]);
        // A member missing from the role table still gets a row, an empty one, or the rows below
        // it would no longer match slots.
        menu->addItem(member ? shownRoleName(*member).c_str() : "", nullptr, nullptr, 1);
    }
    if (menu->getItemCount() > kFighterRows)
        menu->visibleRows = kFighterRows;
    std::unique_ptr<CObjLabel> title(new CObjLabel(menu.get(), "选择出战队员", 0, 0));
    // It stands straight on the battle's map (grass, roofs, trees), where
    // its pale gold reads at 3:1 at best even with a shadow: on a dense
    // plate framed as the menu under it.
    title->shadowed = true;
    title->setPlate(colorDenseShade, colorPaleGold);
    title->set_position((kScreenWidth - int32_t(title->getWidth())) / 2, kFighterTitleY);
    menu->set_position(title->getX(), title->getY() + kFighterMenuGap);
    const int32_t answer = menu->show(false, true, true);
    // The label was made with the menu as its parent, so it goes first.
    title.reset();
    menu.reset();
    // A menu that could not run (it died with the game) chose nobody.
    if (answer < 0)
        return 0;
    // Bit i of the answer is the i-th member listed.
    uint32_t chosen = 0;
    // Turns menu rows back into party slots: with slots 0, 2 and 5 listed, answer 5 (rows 0 and 2)
    // becomes bits 0 and 5, that is 33.
    for (size_t i = 0; i < slots.size(); ++i)
        if (uint32_t(answer) & (1u << i))
            chosen |= 1u << slots[i];
    return chosen;
}

// The role number, the head count and the search for a cell can each refuse the role, and all
// three come before the first change to the field or a record.
int16_t CObjBattle::addRole(int16_t roleNumber, bool team, int32_t x, int32_t y, bool computerLed, bool restoreFull)
{
    if (!gameData.role(roleNumber))
        throw ZYR_Exception(ERR_INDEX, "Role %d is outside the role table (%u roles).", int(roleNumber),
                            gameData.roleCount);
    if (roleCount >= kMostRoles)
        throw ZYR_Exception(ERR_INDEX, "Battle %d holds %d roles; no more can join.", int(battleNumber), roleCount);
    const int32_t n = roleCount;

    // The start cell: a cell off the grid becomes the one after role n % 6's.
    if (!onBattleGrid(x, y)) {
        // For n = 8 the reference is role 2: from (10, 63) the start becomes (11, 0), and from the
        // off-grid (-1, -1) it becomes (0, 0).
        if (const CBattleRole* reference = roleAt(n % 6)) {
            x = wrapped(int64_t(reference->x) + 1);
            y = wrapped(int64_t(reference->y) + 1);
        } else {
            x = 0;
            y = 0;
        }
    }
    // The first free cell along the diagonal; every 64th step keeps the row,
    // so 4096 steps pass every cell once.
    for (int32_t count = 0; livingRoleOn(x, y);) {
        // By the 4096th step the whole grid has been tried and the next move would lead back to
        // the start, so the search gives up. Cells of fallen roles count as free, since
        // livingRoleOn passes over the dead.
        if (++count == kBattleCells)
            throw ZYR_Exception(ERR_INDEX, "Battle %d has no free cell for role %d.", int(battleNumber),
                                int(roleNumber));
        // From (0, 0), 63 steps lead to (63, 63); step 64 moves x alone and lands on (0, 63), a
        // new diagonal, where moving y as well would close the loop at (0, 0).
        x = (x + 1) % kBattleGridSize;
        if (count % kBattleGridSize != 0)
            y = (y + 1) % kBattleGridSize;
    }

    std::unique_ptr<CBattleRole> role(new CBattleRole(int16_t(n), roleNumber));
    role->setPosition(x, y);
    role->aiType = computerLed ? 1 : 0;
    role->isNpc = computerLed ? 1 : 0;
    role->team = team ? 1 : 0;
    role->alive = 1;
    role->facing = team ? 1 : 2;
    // The restore has to come before the copy is kept, or restoreAfterBattle would count from the
    // values the role had before it.
    if (restoreFull)
        restoreRole(roleNumber);
    savePreBattleRecord(roleNumber);

    // The unique_ptr lets go only once the list holds the pointer, so the role is freed if the
    // list fails to grow.
    roles.push_back(role.get());
    CBattleRole* added = role.release();
    roleCount = n + 1;
    cellRoles[battleCell(x, y)] = int16_t(n);
    roleByNumber[roleNumber] = added;
    aliveRoles[n] = 0;
    actionOrder.resize(size_t(roleCount));
    if (gameData.battleMode == 2)
        added->createHeadIcon();
    return int16_t(n);
}

// ---------------------------------------------------------------------------
// Records before and after

void CObjBattle::savePreBattleRecord(int16_t roleNumber)
{
    RoleRecord* role = gameData.role(roleNumber);
    // Roles of the same number share one record, so only the first to join raises it; a second
    // raise would add the equipment twice.
    if (!role || preBattleRecords.count(roleNumber))
        return;
    preBattleRecords[roleNumber] = *role;
    const EquipmentBonus bonus = equipmentBonus(*role);
    RoleRecord& r = *role;
    r[RoleField::Life] = saturated(r[RoleField::Life] + bonus.life);
    r[RoleField::MaxLife] = saturated(r[RoleField::MaxLife] + bonus.maxLife);
    r[RoleField::Force] = saturated(r[RoleField::Force] + bonus.force);
    r[RoleField::MaxForce] = saturated(r[RoleField::MaxForce] + bonus.maxForce);
    limitRoleData(roleNumber);
}

// Adds the change made during the battle to the saved values. With 100 of 150 HP saved and
// equipment giving +20 HP and +50 max HP, the battle starts at 120 of 200; ending at 70 of 200
// leaves 100 + (70 - 120) = 50 of 150. The saved copies stay, so a second call would take the
// raise off again.
void CObjBattle::restoreAfterBattle()
{
    for (const auto& [number, saved] : preBattleRecords) {
        RoleRecord* role = gameData.role(number);
        if (!role)
            continue;
        RoleRecord& r = *role;
        const EquipmentBonus bonus = equipmentBonus(r);
        const int32_t life0 = saved[RoleField::Life], maxLife0 = saved[RoleField::MaxLife];
        const int32_t force0 = saved[RoleField::Force], maxForce0 = saved[RoleField::MaxForce];
        // The values the battle started from.
        const int32_t startMaxLife = std::clamp<int32_t>(saturated(maxLife0 + bonus.maxLife), 1, 9999);
        const int32_t startMaxForce = std::clamp<int32_t>(saturated(maxForce0 + bonus.maxForce), 0, 9999);
        const int32_t lifeWorn = saturated(life0 + bonus.life);
        const int32_t forceWorn = saturated(force0 + bonus.force);
        // Start HP is held between 1 and the start maximum: a worn total of 230 against a maximum
        // of 200 counts as 200, and a total of 0 or less as 1. MP may start at 0.
        const int32_t startLife = lifeWorn > 0 ? std::min(startMaxLife, lifeWorn) : 1;
        const int32_t startForce = forceWorn >= 0 ? std::min(startMaxForce, forceWorn) : 0;
        r[RoleField::Life] = saturated(life0 + (r[RoleField::Life] - startLife));
        r[RoleField::MaxLife] = saturated(maxLife0 + (r[RoleField::MaxLife] - startMaxLife));
        r[RoleField::Force] = saturated(force0 + (r[RoleField::Force] - startForce));
        r[RoleField::MaxForce] = saturated(maxForce0 + (r[RoleField::MaxForce] - startMaxForce));
        limitRoleData(number);
    }
}

// Falling goes one way here: a role without HP or without a record loses its alive flag, while one
// whose flag is already clear stays out even if its record has HP again.
void CObjBattle::rebuildRoleGrid()
{
    std::fill(std::begin(cellRoles), std::end(cellRoles), int16_t(-1));
    aliveRoles.clear();
    for (size_t i = 0; i < roles.size(); ++i) {
        CBattleRole* role = roles[i];
        if (!role)
            continue;
        const RoleRecord* record = gameData.role(role->roleNumber);
        if (!record || (*record)[RoleField::Life] <= 0) {
            // Only the change from alive to fallen is traced, so later rebuilds do not report the
            // same death again.
            if (role->alive)
                traceBattle("death %d", int(i));
            role->alive = 0;
            continue;
        }
        if (!role->alive)
            continue;
        aliveRoles[double(i)] = 0;
        if (onBattleGrid(role->x, role->y))
            cellRoles[battleCell(role->x, role->y)] = int16_t(i);
    }
    invalidate();
}
