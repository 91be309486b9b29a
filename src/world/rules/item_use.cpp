/*
 * Applies an item to a role by way of the item table, the bag and the script hooks. Equipment is
 * swapped directly between the bag and the worn field, while the effects of medicines and manuals
 * come from the script, with a copy of the role taken beforehand so that the difference can be
 * shown. After a manual, the studied art may turn into a combined one, which depends on
 * ArtManualMap and on the practice marks behind practisedSkillLevel.
 */
#include "world/rules/item_use.h"

#include "base/zyr_color.h"
#include "script/script_bridge.h"
#include "ui/widgets/message_services.h"
#include "world/rules/bag.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"
#include "world/rules/role_growth.h"

#include <algorithm>

namespace {

const char kUseItemHook[] = "使用物品";
const char kCanUseItemHook[] = "是否能使用某物品";

// A practised level above this lets a component count for comprehension.
constexpr int kComprehendLevel = 8;

// The item's record when it is of the kind.
const ItemRecord* itemOfKind(int item, int kind)
{
    const ItemRecord* record = gameData.item(item);
    return record && (*record)[ItemField::Kind] == kind ? record : nullptr;
}

// True when the role has practised every component of the row with the
// component's manual.
bool componentsPractised(int role, const ComprehendRecord& row)
{
    // One component without a known manual fails the whole row. Since practisedSkillLevel answers
    // 10 or 0, the level test amounts to asking whether the manual is marked as practised.
    for (int c = 0; c < kComprehendComponents; ++c) {
        const auto manual = gameData.ArtManualMap.find(row[ComprehendField::ComponentFirst + c]);
        if (manual == gameData.ArtManualMap.end() || practisedSkillLevel(role, manual->second) <= kComprehendLevel)
            return false;
    }
    return true;
}

// The combined art that studying `art` gives the role, or 0.
int comprehendedArt(int role, int art)
{
    // The first row without a positive result ends the table, and the first row that fits wins.
    for (const ComprehendRecord& row : gameData.ComprehendTable) {
        if (row[ComprehendField::Result] <= 0)
            break;
        const bool holdsArt = std::find(row.field, row.field + ComprehendRecord::kFieldCount, art) !=
                              row.field + ComprehendRecord::kFieldCount;
        if (holdsArt && componentsPractised(role, row))
            return row[ComprehendField::Result];
    }
    return 0;
}

void comprehend(int role, int item)
{
    const ItemRecord* manual = gameData.item(item);
    RoleRecord* record = gameData.role(role);
    if (!manual || !record)
        return;
    const int art = (*manual)[ItemField::Art];
    const int slots = std::min(gameData.maxArtsPerRole, kLearnedArtSlots);
    if (art <= 0)
        return;
    int slot = -1;
    for (int k = 0; k < slots && slot < 0; ++k)
        if ((*record)[RoleField::ArtFirst + k] == art)
            slot = k;
    // The art must already sit in a learned slot, so the hook has to have taught it before this
    // runs.
    if (slot < 0)
        return;
    // The combined art overwrites the studied one in its slot, so no free slot is needed and the
    // studied art is gone from there.
    const int combined = comprehendedArt(role, art);
    if (combined <= 0)
        return;
    (*record)[RoleField::ArtFirst + slot] = int16_t(combined);
    (*record)[RoleField::ArtExperienceFirst + slot] = 900;
    const std::string text = comprehensionText(role, combined);
    const ZYR_COLOR unset(uint32_t(0));
    showNoticeMessage(text.c_str(), &unset, 0, 3);
}

} // namespace

bool isWornSlotFilled(int value)
{
    return value >= 0;
}

const ItemRecord* wornItem(int value)
{
    return isWornSlotFilled(value) ? gameData.item(value) : nullptr;
}

void equipItem(int role, int item)
{
    RoleRecord* record = gameData.role(role);
    const int slot = equipmentSlotOf(item);
    if (!record || slot < 0 || getBagItemCount(item) == 0)
        return;
    const int worn = (*record)[RoleField::Weapon + slot];
    // Putting the old item back first also covers wearing the same item again: with one copy worn
    // and one in the bag, the bag goes to 2 and then back to 1.
    if (isWornSlotFilled(worn))
        gainOrLoseItem(worn, 1);
    (*record)[RoleField::Weapon + slot] = int16_t(item);
    // The bag is known to hold a copy, and losses come from the bag first, so the slot just filled
    // is not touched.
    gainOrLoseItem(item, -1);
}

void useMedicineItem(int role, int item, int count)
{
    const RoleRecord* record = gameData.role(role);
    if (!record || !itemOfKind(item, ItemKind::Medicine))
        return;
    count = std::min(count, getBagItemCount(item));
    if (count <= 0)
        return;
    // A copy, not the pointer, because the hook changes the record in the table.
    const RoleRecord before = *record;
    for (int i = 0; i < count; ++i)
        callScriptInt(kUseItemHook, 3, role, item, 1);
    if (const RoleRecord* after = gameData.role(role))
        showRoleChanges(before, *after, 0);
    // The units are taken after the hook has run for each of them, even when there is no record
    // left to compare.
    gainOrLoseItem(item, -count);
}

void useManualItem(int role, int item)
{
    const RoleRecord* record = gameData.role(role);
    if (!record || !itemOfKind(item, ItemKind::Manual))
        return;
    const RoleRecord before = *record;
    callScriptInt(kUseItemHook, 3, role, item, 1);
    // Capping comes before the comparison, so the notice shows the values the role really keeps.
    limitRoleData(role);
    const RoleRecord* after = gameData.role(role);
    if (!after)
        return;
    showRoleChanges(before, *after, 0);
    comprehend(role, item);
}

std::string getItemUseText(int role, int item)
{
    if (!gameData.role(role) || !gameData.item(item))
        return std::string();
    return callScriptString(kCanUseItemHook, 2, role, item);
}

std::string comprehensionText(int role, int art)
{
    const RoleRecord* record = gameData.role(role);
    const std::string name = record ? shownRoleName(*record) : std::string();
    return name + " 领悟绝技 " + std::string(artName(art));
}
