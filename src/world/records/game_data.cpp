/*
 * Holds the one gameData object and controls its storage: the start state, the block of record
 * tables, and the limits that follow from the playthrough. The constructor and reset share
 * resetState, which frees the buffers before it clears the members that described them. A load
 * sizes the tables with allocateRecordTables, fills them and the party, and then needs
 * recomputeDerivedValues, because a reset leaves the derived limits at 0. Code that keeps a record
 * pointer must fetch it again after the counts change or the tables are freed.
 */
#include "world/records/game_data.h"

#include "patch/patch_config.h"

#include <algorithm>
#include <cstring>

GameData gameData;


const StoryCollections::Binding StoryCollections::kBindings[6] = {
    {"S所有轻功", &StoryCollections::lightSkillSet},
    {"S所有内功", &StoryCollections::internalSkillSet},
    {"S所有可收队友", &StoryCollections::companionRoleSet},
    {"S所有状态技能", &StoryCollections::statusSkillSet},
    {"S团体状态技与天赋", &StoryCollections::teamStatusSkillSet},
    {"S通用防功", &StoryCollections::commonDefenceSkillSet},
};

// Names are compared byte for byte, so the table must spell them in the encoding the scripts use.
// The result points into this object, or is null for an unknown name.
ScriptCollection* StoryCollections::find(const char* scriptName)
{
    for (const Binding& binding : kBindings)
        if (strcmp(binding.scriptName, scriptName) == 0)
            return &(this->*binding.member);
    return nullptr;
}

GameData::GameData()
    : minSaveVersion(SaveCompatibleVersion), minReplayVersion(ReplayCompatibleVersion),
      minProfileVersion(CycleCompatibleVersion)
{
    // Set here and not in resetState, so reset leaves it alone.
    forumAddress = "https://mirel.example/forum/";
    // The version texts belong to the patch layer, which may not be built yet
    // while this one is; they start empty there.  The one object has static
    // storage, zero before this runs: the zero fills are left out, so that the
    // program does not make its 13 MiB of tables resident only to write zeros.
    resetState(false, true);
}

void GameData::reset()
{
    resetState(true, false);
}

// Also runs from the constructor, which works because the member initialisers have already set the
// owned pointers to null.
void GameData::resetState(bool versionTexts, bool tablesAreZero)
{
    freeRecordTables();
    for (IdxGrpPair* pair : {&TalkTexts, &EventScripts, &WorldMapPictures, &ScenePictures,
                             &BattlePictures, &EffectPictures, &BattleFieldMaps})
        freeIdxGrp(*pair);
    // Freed as bytes, so the table must have been allocated as a uint8_t array.
    delete[] reinterpret_cast<uint8_t*>(BattleTable);
    BattleTable = nullptr;
    battleCount = 0;

    // An empty slot is marked by item -1, since 0 is a valid item number.
    for (BagSlot& slot : Bag)
        slot = {-1, 0};
    memset(GameStateWords, 0, sizeof GameStateWords);
    std::fill(std::begin(TeamList), std::end(TeamList), int16_t(-1));
    teamCapacity = teamMemberCount = 0;

    playthrough = 0;
    difficulty = battleMode = 0;
    memset(reservedWords, 0, sizeof reservedWords);
    noviceItemCount = levelCap = maxArtsPerRole = knowledgeCap = playthroughBonus = 0;
    attributeCap = 0;

    ownTexts = {};
    RelationTable.clear();
    ItemsObtained = {};
    CompanionsMet = {};
    TaskList.clear();
    CarriedLevels.clear();

    unlockedPlaythroughs = 1;
    // The outer lists keep one element per cycle even when empty, so that index cycle - 1 is valid
    // after a reset.
    CycleCompanionValues.assign(kProfileCycles, {});
    CycleRoleSnapshots.assign(kProfileCycles, {});
    CycleBestDifficulty.assign(kProfileCycles, 0);
    DifficultyMetRoles.clear();
    newerProfileAnswer = 0;

    suitCount = 0;
    // Fills every int16 field with -1, which ends a formation's member list; zeros would name role
    // 0 as a member.
    memset(FormationTable, 0xFF, sizeof FormationTable);
    companionCount = 0;
    homeCompanionCount = 0;
    // Needed in the constructor as well, because the empty value is -1 and not the zero that
    // static storage starts with.
    std::fill(&EntranceLayer[0][0], &EntranceLayer[0][0] + kWorldMapSize * kWorldMapSize, int16_t(-1));
    if (!tablesAreZero) {
        memset(SuitTable, 0, sizeof SuitTable);
        memset(WeaponMatchTable, 0, sizeof WeaponMatchTable);
        memset(ArtMatchTable, 0, sizeof ArtMatchTable);
        memset(ComprehendTable, 0, sizeof ComprehendTable);
        memset(CompanionList, 0, sizeof CompanionList);
        memset(HomeCompanionList, 0, sizeof HomeCompanionList);
        memset(LevelUpList, 0, sizeof LevelUpList);
        memset(EffectList, 0, sizeof EffectList);
        memset(NewEffectIndex, 0, sizeof NewEffectIndex);
        memset(NewEffectData, 0, sizeof NewEffectData);
        // The member is a reference, and sizeof gives the size of the array behind it, 768 bytes.
        // This clears the palette that the drawing code reads.
        memset(GamePalette, 0, sizeof GamePalette);
        memset(WorldMapLayers, 0, sizeof WorldMapLayers);
        memset(SceneEventTable, 0, sizeof SceneEventTable);
        memset(SceneLayerTable, 0, sizeof SceneLayerTable);
    }

    // Assigns into the existing collections, so the reference members of GameData that name them
    // stay valid.
    storyCollections = {};
    ArtManualMap.clear();
    stateSkills.clear();
    if (versionTexts) {
        minSaveVersion.clear();
        minReplayVersion.clear();
        minProfileVersion.clear();
    }
}

void GameData::allocateRecordTables(uint32_t roles, uint32_t items, uint32_t scenes, uint32_t skills,
                                    uint32_t shops)
{
    // Widened before multiplying, so that the product is not limited to 32 bits where size_t is
    // larger.
    const size_t roleBytes = size_t(roles) * sizeof(RoleRecord);
    const size_t itemBytes = size_t(items) * sizeof(ItemRecord);
    const size_t sceneBytes = size_t(scenes) * sizeof(SceneRecord);
    const size_t skillBytes = size_t(skills) * sizeof(SkillRecord);
    const size_t shopBytes = size_t(shops) * sizeof(ShopRecord);
    const size_t total = roleBytes + itemBytes + sceneBytes + skillBytes + shopBytes;

    // The block itself is tested too: after freeRecordTables all counts are 0, and a request for
    // zero records would otherwise match without any block.
    const bool sameCounts = recordBlock && roles == roleCount && items == itemCount &&
                            scenes == sceneCount && skills == skillCount && shops == shopCount;
    if (!sameCounts) {
        // Every record is a whole number of int16 fields, so each table stays
        // aligned.  Allocated before the old block goes, so that a failure
        // leaves the old tables.
        uint8_t* block = new uint8_t[total ? total : 1];
        freeRecordTables();
        recordBlock = block;
        recordBlockSize = total;
    }
    // Also clears a block that is kept, so the old records are gone in either case.
    memset(recordBlock, 0, total);

    uint8_t* next = recordBlock;
    RoleTable = reinterpret_cast<RoleRecord*>(next);
    next += roleBytes;
    ItemTable = reinterpret_cast<ItemRecord*>(next);
    next += itemBytes;
    SceneTable = reinterpret_cast<SceneRecord*>(next);
    next += sceneBytes;
    SkillTable = reinterpret_cast<SkillRecord*>(next);
    next += skillBytes;
    ShopTable = reinterpret_cast<ShopRecord*>(next);

    // Set only now, since the comparison above needs the old counts and freeRecordTables zeroes
    // them.
    roleCount = roles;
    itemCount = items;
    sceneCount = scenes;
    skillCount = skills;
    shopCount = shops;
}

// The five tables point into the one block and are not freed themselves. Calling this twice is
// harmless, as the pointer is null after the first time.
void GameData::freeRecordTables()
{
    delete[] recordBlock;
    recordBlock = nullptr;
    recordBlockSize = 0;
    RoleTable = nullptr;
    ItemTable = nullptr;
    SceneTable = nullptr;
    SkillTable = nullptr;
    ShopTable = nullptr;
    roleCount = itemCount = sceneCount = skillCount = shopCount = 0;
}

void GameData::recomputeDerivedValues()
{
    // Computed in 64 bits so that a large playthrough reaches the limits below instead of
    // overflowing. Playthrough 1 gives 20 arts, 12 team slots, an attribute cap of 999, a
    // knowledge cap of 200 and a bonus of 0.
    const int64_t p = playthrough;
    maxArtsPerRole = int32_t(std::min<int64_t>(2 * p + 18, kLearnedArtSlots));
    teamCapacity = int32_t(std::min<int64_t>(2 * p + 10, kTeamSlots));
    // The limit takes hold from playthrough 796, where 40 * 796 + 959 = 32799 no longer fits an
    // int16.
    attributeCap = int16_t(std::min<int64_t>(40 * p + 959, INT16_MAX));
    knowledgeCap = int32_t(std::min<int64_t>(30 * p + 170, INT32_MAX));
    playthroughBonus = int32_t(30 * p - 30);

    // Assumes a full party until an empty slot is found, and so must follow teamCapacity. The
    // count is the index of the first -1: a party of 0, 5, -1 counts 2, and a member behind a gap
    // would not be counted.
    teamMemberCount = teamCapacity;
    for (int slot = 0; slot < teamCapacity; ++slot) {
        if (TeamList[slot] == -1) {
            teamMemberCount = slot;
            break;
        }
    }
}
