// The hooks of the two menus that wait over the battle field while the player
// picks a command: the command menu passes the mouse and the field's hot keys
// on to the field, turns the digits into quick choices and lets a long battle
// be given up with F4 (giveUpBattle, the rule the screen root's F4 follows
// too); the art menu shows and uses the role's three art shortcuts.
#pragma once

#include <cstdint>

class CObjBattle;

// The quick choices the command menu's digit keys make (the menu's current
// item when its loop ends): '0' the weapon's attached art, '1' to '3' the
// role's three art shortcuts.
constexpr int32_t kAttachedArtChoice = 100;
constexpr int32_t kLastShortcutChoice = 103;
constexpr int32_t quickChoiceOfDigit(int32_t key)
{
    return kAttachedArtChoice + (key - '0');
}

// The one test of whether the player may give a battle up: in turn-based mode
// after round 20, in half-real-time mode once any role of the field (of
// either side, dead or alive) has had more than 20 rounds of its own.
bool battleMayBeGivenUp(const CObjBattle& battle);
// F4 without Alt over a running battle, wherever the key arrives (the screen
// root's hot keys, the command menu's hook): a battle that may be given up
// is lost (result 2), and its command menu, when one is open and takes
// input, is closed as by Escape.  Nothing before that, and nothing while a
// replay plays.  True when the battle was given up.
bool giveUpBattle(CObjBattle& battle);

// Installed on the running battle's commandMenu; non-zero = consumed.
int32_t onCommandMenuMessage(int32_t type, int32_t code, void* data);
// Installed on the running battle's artMenu; always 0 (the menu handles
// every message after it).
int32_t onArtMenuMessage(int32_t type, int32_t code, void* data);
