/*
 * Defines the battle's replaceable hooks, each empty or null until something outside the battle
 * sets it.
 */
#include "battle/battle_seams.h"

BattleCommandSource battleCommandSource;
std::function<int32_t()> battleRandomSource;
std::function<void(const std::string& line)> battleTraceSink;
void (*actionShownObserver)(const ActionPresentation& shown, int32_t effectsPlaced) = nullptr;
void (*playbackPausePointHook)(CObjBattle& field) = nullptr;
