// What the battle runners print of a battle field: its roles, one line each,
// and its grid; and an area mask.  Shared by battle_run and map_run's battle
// steps, so that both print a field the same way.
#pragma once

#include "base/text_encoding.h"
#include "battle/field/obj_battle.h"
#include "world/maps/ground_blocks.h"
#include "world/records/game_data.h"

#include <cstdio>
#include <string>

namespace battle_report {

// The character of a battle index on the grid.
inline char roleMark(int index)
{
    static const char marks[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return index >= 0 && index < int(sizeof marks) - 1 ? marks[index] : '*';
}

// "LABEL: battle B map M roles N view X Y", then a line per role:
// "role I: number R NAME team T cell X Y facing F ai A npc P hp H/MH mp M/MM
// (H/MH M/MM before) picture ID" (the name in UTF-8; the values before the
// battle are the record kept when the role joined).
inline void printRoles(const CObjBattle& field, const std::string& label)
{
    std::printf("%s: battle %d map %d roles %d view %d %d\n", label.c_str(), int(field.battleNumber),
                int(field.mapNumber), field.roleCount, field.viewX, field.viewY);
    for (const CBattleRole* role : field.roles) {
        const RoleRecord* record = gameData.role(role->roleNumber);
        if (!record)
            continue;
        const auto kept = field.preBattleRecords.find(role->roleNumber);
        const RoleRecord& before = kept != field.preBattleRecords.end() ? kept->second : *record;
        const std::string name(record->textOf(RoleField::Name, kRoleNameBytes));
        std::printf("role %d: number %d %s team %d cell %d %d facing %d ai %d npc %d alive %d hp %d/%d mp %d/%d "
                    "(%d/%d %d/%d before) picture %d\n",
                    int(role->battleIndex), int(role->roleNumber), gbkToUtf8Escaped(name.c_str()).c_str(),
                    int(role->team), role->x, role->y, int(role->facing), int(role->aiType), int(role->isNpc),
                    int(role->alive), (*record)[RoleField::Life], (*record)[RoleField::MaxLife],
                    (*record)[RoleField::Force], (*record)[RoleField::MaxForce], before[RoleField::Life],
                    before[RoleField::MaxLife], before[RoleField::Force], before[RoleField::MaxForce],
                    role->pictureNumber());
        // The arts' timed states the role holds (art -> rounds left); the
        // states 0 to 8 (重伤, 虚弱 ...) are not arts and stay out.
        std::string arts;
        for (const auto& entry : role->timedBuffs)
            if (entry.first > 8)
                arts += " " + std::to_string(int(entry.first)) + ":" + std::to_string(int(entry.second));
        if (!arts.empty())
            std::printf("buffs %d:%s\n", int(role->battleIndex), arts.c_str());
    }
}

// 64 rows: a role's mark, '#' a building, '~' ground no one stands on, '.'
// open ground.
inline void printGrid(const CObjBattle& field)
{
    std::printf("grid:\n");
    for (int y = 0; y < kBattleGridSize; ++y) {
        std::string row;
        for (int x = 0; x < kBattleGridSize; ++x) {
            const int index = field.cellRoles[battleCell(x, y)];
            const uint16_t ground = field.mapLayers[battleCell(x, y)];
            const uint16_t building = field.mapLayers[kBattleCells + battleCell(x, y)];
            row += index >= 0 ? roleMark(index) : building >= 2 ? '#' : groundBlocks(ground / 2) ? '~' : '.';
        }
        std::printf("%s\n", row.c_str());
    }
    std::fflush(stdout);
}

// Each role as the battle ends: "role I: number R NAME team T cell X Y alive A
// hp H/MH mp M/MM" (the name in UTF-8).  battle_run prints them when a battle
// ends, map_run when a live battle of the game ends, so that a replay played
// back can be held against the battle it recorded.
inline void printRoleStates(const CObjBattle& field)
{
    for (const CBattleRole* role : field.roles) {
        const RoleRecord* record = gameData.role(role->roleNumber);
        if (!record)
            continue;
        const std::string name(record->textOf(RoleField::Name, kRoleNameBytes));
        std::printf("role %d: number %d %s team %d cell %d %d alive %d hp %d/%d mp %d/%d\n", int(role->battleIndex),
                    int(role->roleNumber), gbkToUtf8Escaped(name.c_str()).c_str(), int(role->team), role->x,
                    role->y, int(role->alive), (*record)[RoleField::Life], (*record)[RoleField::MaxLife],
                    (*record)[RoleField::Force], (*record)[RoleField::MaxForce]);
    }
}

// "area: N cells", then 64 rows of '#' (inside) and '.'.
inline void printMask(const uint8_t* mask)
{
    int cells = 0;
    for (int c = 0; c < kBattleCells; ++c)
        cells += mask[c] != 0;
    std::printf("area: %d cells\n", cells);
    for (int y = 0; y < kBattleGridSize; ++y) {
        std::string row;
        for (int x = 0; x < kBattleGridSize; ++x)
            row += mask[battleCell(x, y)] ? '#' : '.';
        std::printf("%s\n", row.c_str());
    }
    std::fflush(stdout);
}

} // namespace battle_report
