/*
 * Defines the initially empty source that CObjBattle::playOneAction tries first.
 */
#include "battle/loop/command_source.h"

BattleCommandSource battleCommandSource;
