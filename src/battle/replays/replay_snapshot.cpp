// The game state a replay carries: taken from the game and the running
// battle when a live battle starts, and written back into the game before a
// playback (and once more from a backup record when it ends).
#include "battle/replays/replay_info.h"

#include "base/product.h"
#include "battle/field/obj_battle.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/rules/companions.h"
#include "world/rules/suit_rules.h"
#include "world/rules/item_use.h"

#include <algorithm>
#include <cstring>

namespace {

// The running version and build texts hold at most this many characters.
constexpr size_t kVersionChars = 5;
constexpr size_t kBuildChars = 19;

// Each copy is sized by the replay's array, here and in restoreListTables, so the game's tables
// must be at least that large and have the same row layout.
void copyListTables(ReplayListTables& tables)
{
    std::memcpy(tables.weaponMatch, gameData.WeaponMatchTable, sizeof tables.weaponMatch);
    std::memcpy(tables.artMatch, gameData.ArtMatchTable, sizeof tables.artMatch);
    std::memcpy(tables.formations, gameData.FormationTable, sizeof tables.formations);
    std::memcpy(tables.suits, gameData.SuitTable, sizeof tables.suits);
    tables.suitCount = int16_t(gameData.suitCount);
}

void restoreListTables(const ReplayListTables& tables)
{
    std::memcpy(gameData.WeaponMatchTable, tables.weaponMatch, sizeof tables.weaponMatch);
    std::memcpy(gameData.ArtMatchTable, tables.artMatch, sizeof tables.artMatch);
    std::memcpy(gameData.FormationTable, tables.formations, sizeof tables.formations);
    std::memcpy(gameData.SuitTable, tables.suits, sizeof tables.suits);
    // The count comes from the record, so it is forced into 0 to kSuitRows: -1 becomes 0.
    gameData.suitCount = std::clamp<int32_t>(tables.suitCount, 0, kSuitRows);
}

} // namespace

// Inserting into copiedItems doubles as the duplicate test, so an item reached through several
// roles is copied once. A number without a record is left out of the set and the map alike.
void CReplayInfo::copyItem(int16_t item)
{
    const ItemRecord* record = gameData.item(item);
    if (!record || !copiedItems.insert(item).second)
        return;
    itemRecords[item] = *record;
}

// Works like copyItem, but 0 and negative numbers are dropped before the lookup, so callers can
// pass empty art fields as they are.
void CReplayInfo::copyArt(int16_t art)
{
    const SkillRecord* record = art > 0 ? gameData.skill(art) : nullptr;
    if (!record || !copiedArts.insert(art).second)
        return;
    artRecords[art] = *record;
}

// Fills the record from the game and the running battle. Returns 0 and leaves the record as it was
// when no battle runs, otherwise 1.
int32_t CReplayInfo::snapshotGameState()
{
    const CObjBattle* field = currentBattle;
    if (!field)
        return 0;
    version = GameVersion;
    build = GameBuild;
    // Stored with the record because restoreGameState decides by it, not by the current setting,
    // whether the tables are written back.
    tablesIncluded = replayKeepsTables ? 1 : 0;
    // As the battle plays it: anything but half-real-time is turn-based (a
    // game that never chose keeps 0, which no reader takes).
    battleMode = uint8_t(gameData.battleMode == 2 ? 2 : 1);
    playthrough = int32_t(gameData.playthrough);
    difficulty = gameData.difficulty;
    knowledgeCap = gameData.knowledgeCap;
    playthroughBonus = gameData.playthroughBonus;

    battleNumber = field->battleNumber;
    battleMap = int16_t(field->mapNumber);
    adjustNpc = field->adjustNpc;
    roleCount = field->roleCount;
    rounds = 0;

    std::memcpy(bag, gameData.Bag, sizeof bag);
    itemsObtained = gameData.ItemsObtained.thisPlaythrough;
    craftedItem = gameData.GameStateWords[StateWord::craftedItem];
    craftedArmourInternalArt = gameData.GameStateWords[StateWord::craftedArmourInternalArt];
    craftedArmourLightArt = gameData.GameStateWords[StateWord::craftedArmourLightArt];
    // A battle number outside the table takes the field's own copy of the record. restoreGameState
    // makes the same range test and then leaves the table alone.
    battleRecord = gameData.BattleTable && battleNumber >= 0 && battleNumber < gameData.battleCount
                       ? gameData.BattleTable[battleNumber]
                       : field->record;
    // The clamp keeps the copied range within kTeamSlots entries and never negative.
    const int32_t members = std::clamp(gameData.teamMemberCount, 0, kTeamSlots);
    team.assign(gameData.TeamList, gameData.TeamList + members);

    // Cleared even when tables are not kept, so a reused record holds nothing old. The two copied
    // sets must be emptied along with the record maps, or copyItem and copyArt would skip numbers
    // whose records are gone.
    itemRecords.clear();
    artRecords.clear();
    spareTexts1.clear();
    spareTexts2.clear();
    copiedItems.clear();
    copiedArts.clear();
    internalArts.clear();
    lightArts.clear();
    stateArts.clear();
    teamStateArts.clear();
    stateSkillTable.clear();
    if (replayKeepsTables) {
        copyListTables(listTables);
        // The medicines and hidden weapons of the bag, up to its first empty slot.
        for (const BagSlot& slot : gameData.Bag) {
            if (slot.item == -1 || slot.count == 0)
                break;
            const ItemRecord* item = gameData.item(slot.item);
            // Items of other kinds keep their slot in `bag` but get no item record here;
            // addParticipant may still add them when a role carries or wears one.
            if (item && ((*item)[ItemField::Kind] == ItemKind::Medicine ||
                         (*item)[ItemField::Kind] == ItemKind::HiddenWeapon))
                copyItem(slot.item);
        }
        // The crafted item is an item (0: nothing was forged); the crafted
        // armour's arts are arts.
        if (craftedItem > 0)
            copyItem(craftedItem);
        copyArt(craftedArmourInternalArt);
        copyArt(craftedArmourLightArt);
        // These are taken whole, unlike the item and art records, which are gathered one by one
        // for what the battle can reach.
        internalArts = gameData.internalSkillSet;
        lightArts = gameData.lightSkillSet;
        stateArts = gameData.statusSkillSet;
        teamStateArts = gameData.teamStatusSkillSet;
        stateSkillTable = gameData.stateSkills;
    }

    // Parallel lists: entry k of each describes the same participant, so they are cleared and
    // filled together.
    participantRoles.clear();
    participantTeams.clear();
    participantNpc.clear();
    participantX.clear();
    participantY.clear();
    participantRecords.clear();
    // Battle indices without a role add nothing, so later entries move up and roleCount is then
    // set to what was stored. With 5 indices and index 2 empty, the count becomes 4 and entry 2
    // holds the role of index 3.
    for (int32_t i = 0; i < roleCount; ++i)
        addParticipant(i);
    roleCount = int32_t(participantRoles.size());
    // Without this flag restoreGameState does nothing.
    loaded = true;
    return 1;
}

// Appends one entry to each participant list, then, when tables are kept, the records of the items
// and arts this role uses. It relies on snapshotGameState having emptied the copied sets.
void CReplayInfo::addParticipant(int32_t battleIndex)
{
    const CBattleRole* role = currentBattle ? currentBattle->roleAt(battleIndex) : nullptr;
    if (!role)
        return;
    participantRoles.push_back(role->roleNumber);
    participantTeams.push_back(uint8_t(role->team));
    participantNpc.push_back(role->isNpc);
    participantX.push_back(int16_t(role->x));
    participantY.push_back(int16_t(role->y));
    const RoleRecord* found = gameData.role(role->roleNumber);
    // A role without a record still gets a blank entry, so the lists stay the same length.
    participantRecords.push_back(found ? *found : RoleRecord{});
    if (!replayKeepsTables || !found)
        return;
    const RoleRecord& r = *found;
    // A slot counts as carried only when both its item number and its amount are above 0.
    for (int k = 0; k < kCarriedItemSlots; ++k)
        if (r[RoleField::CarriedItemFirst + k] > 0 && r[RoleField::CarriedCountFirst + k] > 0)
            copyItem(r[RoleField::CarriedItemFirst + k]);
    // Walks the worn slots by number, so the fields from Weapon to Mount must stay consecutive and
    // hold nothing but worn items.
    for (int slot = RoleField::Weapon; slot <= RoleField::Mount; ++slot)
        if (isWornSlotFilled(r[slot]))
            copyItem(r[slot]);

    copyArt(r[RoleField::Talent]);
    copyArt(r[RoleField::InternalArt]);
    copyArt(r[RoleField::LightArt]);
    if (const ItemRecord* weapon = wornItem(r[RoleField::Weapon]))
        copyArt((*weapon)[ItemField::AttachedArt]);
    const int suit = getRoleSuit(role->roleNumber);
    // Suit 0 is treated as no suit, and the upper bound keeps the index inside SuitTable.
    if (suit > 0 && suit < kSuitRows) {
        const SuitRecord& row = gameData.SuitTable[suit];
        copyArt(row[SuitField::InternalArt]);
        copyArt(row[SuitField::LightArt]);
        copyArt(row[SuitField::Talent]);
    }
}

// Writes the record back over the game's state without changing the record, so the same one can be
// applied again. Returns untouched when nothing was loaded.
void CReplayInfo::restoreGameState() const
{
    if (!loaded)
        return;
    // find gives npos when the text has no NUL, and min then falls back to the limit: "abc\0de"
    // gives "abc", while seven characters without a NUL keep the first five.
    GameVersion = version.substr(0, std::min(version.find('\0'), kVersionChars));
    GameBuild = build.substr(0, std::min(build.find('\0'), kBuildChars));
    // Set before the test further down, so the record's own choice governs whether tables are
    // restored; the setting stays changed afterwards.
    replayKeepsTables = tablesIncluded != 0;
    gameData.battleMode = battleMode;
    gameData.playthrough = uint32_t(playthrough);
    gameData.difficulty = difficulty;
    gameData.knowledgeCap = knowledgeCap;
    gameData.playthroughBonus = playthroughBonus;

    std::memcpy(gameData.Bag, bag, sizeof bag);
    gameData.ItemsObtained.thisPlaythrough = itemsObtained;
    gameData.GameStateWords[StateWord::craftedItem] = craftedItem;
    gameData.GameStateWords[StateWord::craftedArmourInternalArt] = craftedArmourInternalArt;
    gameData.GameStateWords[StateWord::craftedArmourLightArt] = craftedArmourLightArt;
    if (gameData.BattleTable && battleNumber >= 0 && battleNumber < gameData.battleCount)
        gameData.BattleTable[battleNumber] = battleRecord;

    // Entries beyond kTeamSlots are dropped. Slots of TeamList past the new member count keep
    // their old numbers, so teamMemberCount must be set with it.
    const size_t members = std::min(team.size(), size_t(kTeamSlots));
    std::copy(team.begin(), team.begin() + ptrdiff_t(members), gameData.TeamList);
    gameData.teamMemberCount = int32_t(members);

    if (replayKeepsTables) {
        restoreListTables(listTables);
        // Records are overwritten in place; a number the game has no record for is skipped.
        for (const auto& [number, record] : itemRecords)
            if (ItemRecord* item = gameData.item(number))
                *item = record;
        for (const auto& [number, record] : artRecords)
            if (SkillRecord* art = gameData.skill(number))
                *art = record;
        gameData.internalSkillSet = internalArts;
        gameData.lightSkillSet = lightArts;
        gameData.statusSkillSet = stateArts;
        gameData.teamStatusSkillSet = teamStateArts;
        gameData.stateSkills = stateSkillTable;
    }
    // Both lengths are tested because each list is indexed with k. If a role number appears twice,
    // the later entry wins.
    for (size_t k = 0; k < participantRoles.size() && k < participantRecords.size(); ++k)
        if (RoleRecord* role = gameData.role(participantRoles[k]))
            *role = participantRecords[k];
    // Comes last so that it runs on the restored state rather than on what was there before.
    refreshCollectionRewards();
}
