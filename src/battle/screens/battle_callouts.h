// What the battle reaches above itself: the screens that a player opens from
// the field's menus (a role's status screen, the list of the battle's roles,
// the equipment view and the bag panel) and from the playback bar (the bag
// for looking).  The program fills these at start-up
// (game/engine_hooks.cpp) and nowhere else.  A menu's call whose screen is
// missing throws error 19 naming the screen before anything changes: the
// battle never shows a stand-in.  What tests and the runners set instead is
// in battle/battle_seams.h.
#pragma once

#include <cstdint>

struct BattleCallouts {
    // The full status screen of a role (role number, battle index) on its
    // battle page, run until the player closes it.
    void (*showStatusScreen)(int16_t role, int16_t battleIndex) = nullptr;
    // The role list over the roles of the running battle, browsed until closed.
    void (*showBattleRoleList)() = nullptr;
    // The equipment view over the battle's roles, looked at until closed.
    void (*showBattleEquipment)() = nullptr;
    // The bag panel over one item category (3 medicine, 4 hidden weapons):
    // the item chosen, negative when the player cancelled.
    int32_t (*chooseBagItem)(int32_t category) = nullptr;
    // The bag's item panel of one kind (0 story items .. 4 hidden weapons)
    // for looking only, from the playback bar; returns when it closes.
    // Empty: the bar's look-up menu opens nothing.
    void (*lookAtBag)(int kind) = nullptr;

    // Every slot empty again.
    void reset() { *this = BattleCallouts(); }
};

extern BattleCallouts battleCallouts;

// The calls through the table, error 19 when the screen is missing.
void openBattleStatusScreen(int16_t role, int16_t battleIndex);
void openBattleRoleList();
void openBattleEquipment();
int32_t chooseBattleBagItem(int32_t category);
