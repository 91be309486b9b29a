/*
 * Defines the shared tables and resets them by swapping in fresh ones.
 */
#include "game_tables.h"

GameTables gameTables;

void GameTables::reset()
{
    GameTables fresh;
    std::swap(*this, fresh);
}
