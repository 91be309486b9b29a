// attack_info: one battle command, the 50-byte record every action becomes,
// whoever chose it (the player's menus, the computer, a replay, the battle's
// own reactions).  Replays store it byte for byte, so its layout is a file
// format: little-endian, every offset fixed, bytes 28 and 39-49 always 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Command codes (attack_info::command).
enum BattleCommand : int16_t {
    CMD_NONE = -1,
    CMD_APPLY_EFFECTS = 0, // show and apply the pending effects
    CMD_ATTACK = 1,
    CMD_HEAL = 2,
    CMD_HEAL_GROUP = 3,
    CMD_POISON = 4,
    CMD_DETOX = 5,
    CMD_HIDDEN_WEAPON = 6,
    CMD_MEDICINE_SELF = 7,
    CMD_MEDICINE_OTHER = 8,
    CMD_REST = 9,
    CMD_CHARGE = 10,
    CMD_WAIT = 11,
    CMD_CHANGE_INTERNAL_ART = 12,
    CMD_CHANGE_LIGHT_ART = 13,
};

struct attack_info {
    static constexpr int kBytes = 50;

    int16_t actor;           // 0: battle index of the acting role; negative = none
    int16_t receiver;        // 2: the role the action is aimed at
    int16_t command;         // 4: BattleCommand
    int16_t art;             // 6: -1 none
    int16_t item;            // 8: medicine and hidden-weapon commands
    int16_t level;           // 10: art level index 0-9; reactions use 9
    int16_t moveX;           // 12: cell to walk to first; -1 stay
    int16_t moveY;           // 14
    int16_t targetX;         // 16: -1 none
    int16_t targetY;         // 18
    uint8_t extraArea;       // 20: the actor's extra attack area (low byte)
    uint8_t fullStrike;      // 21
    uint8_t assist;          // 22: a partner's follow-up attack
    uint8_t singleHit;       // 23: one hit of an attack
    uint8_t greatMove;       // 24: a great move another art triggered
    uint8_t kindSecret;      // 25: "奥义"
    uint8_t kindBurst;       // 26: "爆发"
    uint8_t kindGuard;       // 27: "护体"
    uint8_t reserved28;      // 28: always 0
    uint8_t counter;         // 29: 0 none, 1 after a hit, 2 pre-emptive
    uint8_t hitIndex;        // 30: hit within the attack (0-2)
    uint8_t attackIndex;     // 31: attack within the turn (0, 1)
    uint8_t reflected;       // 32: reflected damage, low 8 bits
    uint8_t attacksTwice;    // 33: the actor's RoleRecord field 58
    // Outcomes, written back once decided so that playback reads them
    // instead of asking the scripts.
    uint8_t hits;            // 34: 0 plain, 2 double, 3 triple
    uint8_t critical;        // 35
    uint8_t holyFlame;       // 36: "圣火心法"
    uint8_t ignoreArmour;    // 37: "无视装备"
    uint8_t reverseMeridian; // 38: "逆运经脉"
    uint8_t reserved39[10];  // 39-48: always 0
    uint8_t reserved49;      // 49: completes the 50 bytes

    // Every byte 0, then the actor, and command, art, moveX, moveY, targetX
    // and targetY -1.  For a role of the running battle the move-to cell is
    // the actor's own cell: the command acts from where the role stands.
    explicit attack_info(int16_t actorIndex = -1);
};

static_assert(std::is_standard_layout_v<attack_info> && std::is_trivially_copyable_v<attack_info>);
static_assert(sizeof(attack_info) == attack_info::kBytes);
static_assert(offsetof(attack_info, receiver) == 2);
static_assert(offsetof(attack_info, command) == 4);
static_assert(offsetof(attack_info, art) == 6);
static_assert(offsetof(attack_info, item) == 8);
static_assert(offsetof(attack_info, level) == 10);
static_assert(offsetof(attack_info, moveX) == 12);
static_assert(offsetof(attack_info, moveY) == 14);
static_assert(offsetof(attack_info, targetX) == 16);
static_assert(offsetof(attack_info, targetY) == 18);
static_assert(offsetof(attack_info, extraArea) == 20);
static_assert(offsetof(attack_info, fullStrike) == 21);
static_assert(offsetof(attack_info, assist) == 22);
static_assert(offsetof(attack_info, singleHit) == 23);
static_assert(offsetof(attack_info, greatMove) == 24);
static_assert(offsetof(attack_info, kindSecret) == 25);
static_assert(offsetof(attack_info, kindBurst) == 26);
static_assert(offsetof(attack_info, kindGuard) == 27);
static_assert(offsetof(attack_info, reserved28) == 28);
static_assert(offsetof(attack_info, counter) == 29);
static_assert(offsetof(attack_info, hitIndex) == 30);
static_assert(offsetof(attack_info, attackIndex) == 31);
static_assert(offsetof(attack_info, reflected) == 32);
static_assert(offsetof(attack_info, attacksTwice) == 33);
static_assert(offsetof(attack_info, hits) == 34);
static_assert(offsetof(attack_info, critical) == 35);
static_assert(offsetof(attack_info, holyFlame) == 36);
static_assert(offsetof(attack_info, ignoreArmour) == 37);
static_assert(offsetof(attack_info, reverseMeridian) == 38);
static_assert(offsetof(attack_info, reserved39) == 39);
static_assert(offsetof(attack_info, reserved49) == 49);
