// The computer's roles in battle: what a computer-led role does in its turn
// (the command, its art or item) and from where and at what it does it.
//
// AI modes (a role's "AI类型", or the battle's autoBattleAi for the party):
// 0 the player commands, 1 as 2, 2 运筹帷幄, 3 破釜沉舟, 4 孤注一掷, 5 韬光养晦
// (rests), 6 走为上计 (flees).  Every chance is a draw of battle_random.h.
#pragma once

#include "battle/commands/attack_info.h"

#include <cstdint>

class CObjBattle;

// AI modes.
enum AiMode : int32_t {
    AI_MANUAL = 0,
    AI_AS_DEFAULT = 1,
    AI_BALANCED = 2,   // 运筹帷幄
    AI_RECKLESS = 3,   // 破釜沉舟
    AI_ALL_IN = 4,     // 孤注一掷
    AI_RESTING = 5,    // 韬光养晦
    AI_FLEEING = 6,    // 走为上计
};

// Search modes of selectAttackPosAI.
enum AiSearchMode : int32_t {
    AI_COUNT_ENEMIES = 0,
    AI_ESTIMATE_DAMAGE = 1,
    AI_WEAKEST_ENEMY = 2,
    AI_PROBE = 3,
};

// The label and help line of a mode (0, 2..6; 1 reads as 2; others as 0).
const char* aiModeLabel(int32_t mode);
const char* aiModeHelp(int32_t mode);

// Fills the command of a computer-led role (its actor set): command, art or
// item, level index 9 and the cells.  The command stays -1 for a role the
// player commands.
void selecteSkillAI(CObjBattle& battle, attack_info& command);

// Chooses where the command is done from (moveX, moveY) and at (targetX,
// targetY) with a search mode.  0 when it set a target (mode 3: found one),
// 1 otherwise; it may set the move-to cell even then.  Mode 3 writes the
// command only when it answers 0.
int32_t selectAttackPosAI(CObjBattle& battle, attack_info& command, int32_t searchMode);

// Whether some formation of the formation table stands complete, every
// member alive on one side of the battle.
bool anyFormationComplete(const CObjBattle& battle);
