// Using items on a role: wearing equipment, taking medicine, studying a
// manual (which may let the role comprehend a combined art), and the script's
// reason why a role cannot use an item.  The effects of medicines and manuals
// are the script hook "使用物品"'s, called with (role, item, 1) per unit.
#pragma once

#include "files/record_layouts.h"

#include <string>

// Whether a worn slot's value (RoleRecord fields 23-25) holds an item: 0 and
// above do (item 0 is an item like any other), below 0 is an empty slot.
// Every reader of the worn slots asks this, but the forging instruction,
// which refuses a worn 0 of its own.
bool isWornSlotFilled(int value);
// The item record of a worn slot's value; null for an empty slot or a number
// outside the item table.
const ItemRecord* wornItem(int value);

// Wears an equipment item that is in the bag; a worn item of the same slot
// goes back to the bag.  Nothing without a copy in the bag.
void equipItem(int role, int item);
// Uses `count` units of a medicine (cut to the bag's count) and shows what
// changed.  Nothing for a count of 0 or less.
void useMedicineItem(int role, int item, int count);
// Studies a manual once and shows what changed; when every component of a
// combined art that holds the manual's art has been practised with its
// manual, the role comprehends the combined art in that art's slot.
void useManualItem(int role, int item);
// The text of "是否能使用某物品" for the role and item; "" for none.
std::string getItemUseText(int role, int item);
// The notice of a comprehended art.
std::string comprehensionText(int role, int art);
