// What tests, the runners and the benchmark set in the battle, and nothing
// else: the game leaves every one of these empty and the battle then plays
// as the player and the computer decide.  What the battle reaches above
// itself is in battle/screens/battle_callouts.h, filled by the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CObjBattle;
struct ActionPresentation;

// The command source: plays one action of the role of battle index `actor`
// on the field as the menu or the computer would: it may walk the role
// (CObjBattle::walkRoleTo) and ends by dispatching one command
// (battleRoleAIControl); a walk that command does not carry (command 0
// never walks) goes into the battle's record on its own, as the menu's does.
// False when it has no command for this action: the menu or the computer
// then decides.  Lets a battle be played to its end by a script of commands
// instead of the menus and the computer's turn.
using BattleCommandSource = std::function<bool(CObjBattle& field, int16_t actor)>;
extern BattleCommandSource battleCommandSource;

// The draws of the computer's decisions (battle/ai/battle_random.h); empty:
// std::rand.
extern std::function<int32_t()> battleRandomSource;

// The sink of the battle's trace (battle/loop/battle_trace.h); empty: no
// line is formatted.
extern std::function<void(const std::string& line)> battleTraceSink;

// Sees each action shown: its presentation and the effect animations placed
// (0 when nothing is shown).
extern void (*actionShownObserver)(const ActionPresentation& shown, int32_t effectsPlaced);

// Called at every pause point of a playback before the pause is waited for
// (seek, stop and pause act there).  In the headless mode nobody can press
// play, so a pause still holding after it ends at once.
extern void (*playbackPausePointHook)(CObjBattle& field);
