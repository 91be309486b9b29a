// The bag and the rules that move items into and out of it.
//
// The bag keeps this shape after every operation here: the used slots (item
// not -1 and count not 0) form a prefix, in the order they were added or
// sorted, and every later slot is {-1, 0}.  Counts are unsigned 16-bit
// (0..65535) wherever they are read.  Items the item table does not hold are
// ignored.
#pragma once

#include "world/records/game_data.h"

// The money.
constexpr int kSilverItem = 174;
// The highest count a bag slot holds.
constexpr int kBagCountLimit = 65535;

// Adds `amount` units (amount > 0) or removes -amount units (amount < 0).
// Losses come from the bag, then from what the lead, the party and the
// companions at home wear; what is not owned is dropped silently, and so are
// gains that do not fit.  Then the bag is compacted and the collection
// counters refreshed.
void gainOrLoseItem(int item, int amount);
// Count of the first bag slot holding the item; 0 when none does.
int getBagItemCount(int item);
// Bag count plus the copies the lead, the party and the companions at home wear.
int getOwnedItemCount(int item);
int getSilverCount();
// Moves the used slots to the front in their order; the rest become {-1, 0}.
void compactBag();
// Compacts, then sorts the used slots by compareBagSlots.
void sortBag();
// Bag order: by item kind; equipment by slot, manuals with an art first and by
// the art's kind and the manual's bonus for it, then by item number.
int compareBagSlots(const BagSlot& a, const BagSlot& b);
// Takes one unit of the item from the first of the role's four carried slots
// that holds it.
void npcLoseItem(int role, int item);
// The equipment slot (0 weapon, 1 armour, 2 mount) of an equipment item; -1
// for any other item or a number outside the table.
int equipmentSlotOf(int item);
