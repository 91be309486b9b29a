// GameData: the one global block of game data of a running game.
//
// Record tables, bag, party, the game-state words of the save header, the
// playthrough values and limits, story sets, talk texts and event scripts,
// picture sets, the battle and list tables, map layers, script collections,
// version texts.  Every screen, rule, script binding and the battle read and
// write the members of `gameData` directly (one thread, no locking).
//
// Who fills what: the resource loader (start-up) fills the texts, event
// scripts, picture sets, palette, world-map layers, battle table, list tables,
// the companion collection and `itemCount`; loading a game replaces the record
// tables, bag, state words, party, playthrough values, story sets,
// `EntranceLayer`, `SceneEventTable` and `SceneLayerTable`, then calls
// `recomputeDerivedValues`; `releaseGameData` frees what was loaded.
#pragma once

#include "base/game_palette.h"
#include "base/zyr_color.h"
#include "files/record_files.h"
#include "files/record_layouts.h"
#include "files/save_format.h"
#include "script/velt_collection.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// Capacities (those of the tables a save holds are in files/save_format.h).
constexpr int kItemNumbers = 968;
constexpr int kSuitRows = 300;
constexpr int kWeaponMatchRows = 500;
constexpr int kArtMatchRows = 500;
constexpr int kFormationRows = 300;
constexpr int kComprehendRows = 500;
constexpr int kCompanionSlots = 300;
constexpr int kLevelUpListBytes = 416;
constexpr int kEffectListBytes = 600;
constexpr int kNewEffectIndexBytes = 608;
constexpr int kNewEffectDataBytes = 30016;
constexpr int kWorldMapSize = 480;    // cells per side of the world map
constexpr int kWorldMapLayerCount = 5;

// Words of `GameStateWords` (the save header).  Words 17-29 carry header
// bytes that the game only copies.
struct StateWord {
    enum : int {
        leadFigureFlag = 0,   // 1 while the lead is drawn as a boat; saved as 0
        currentPlace = 1,     // 0 world map, 1 scene, 2 battle, 3 title, 4 ending, 5 browsing
        worldX = 2,
        worldY = 3,
        sceneX = 4,
        sceneY = 5,
        worldFacing = 6,      // 0 up, 1 right, 2 left, 3 down
        sceneFacing = 7,
        sceneViewY = 8,       // the scene cell the view follows, y first
        sceneViewX = 9,
        currentScene = 10,
        resumeEvent = 11,     // event running when the game was saved; 0 none
        resumeOffset = 12,
        surnameLength = 13,   // characters of the lead's surname
        craftedItem = 14,
        craftedArmourInternalArt = 15,
        craftedArmourLightArt = 16,
        carriedFirst = 17,
    };
};

struct Place {
    // Browsing: the role list and the credits while they run.
    enum : int { WorldMap = 0, Scene = 1, Battle = 2, Title = 3, Ending = 4, Browsing = 5 };
};

// The five world-map layers, in their load order.
struct WorldLayer {
    enum : int { Ground = 0, Surface = 1, Building = 2, BuildingX = 3, BuildingY = 4 };
};

// A set kept for the current playthrough and one over all playthroughs.
struct PlaythroughSets {
    std::set<int16_t> thisPlaythrough;
    std::set<int16_t> allPlaythroughs;
};

// The game's collections are script collections themselves, so that the S
// variables bound to them reach the game's object without a copy.
using ScriptCollection = VELTCollection;

// A state art registered by the scripts.
struct StateSkillEntry {
    int16_t art = 0;
    int32_t firstValue = 0;
    int32_t ownSideValue = 0;
    int32_t otherSideValue = 0;
};

// The six script collections of the game, bound to script names.
struct StoryCollections {
    ScriptCollection lightSkillSet;          // S所有轻功: light arts taught by manuals, grade 1-5
    ScriptCollection internalSkillSet;       // S所有内功: internal arts taught by manuals, grade 0-7
    ScriptCollection companionRoleSet;       // S所有可收队友: companion role numbers (value 0)
    ScriptCollection statusSkillSet;         // S所有状态技能: arts that cause states
    ScriptCollection teamStatusSkillSet;     // S团体状态技与天赋
    ScriptCollection commonDefenceSkillSet;  // S通用防功

    struct Binding {
        const char* scriptName;
        ScriptCollection StoryCollections::*member;
    };
    // Script name of each collection, in the order above.
    static const Binding kBindings[6];
    ScriptCollection* find(const char* scriptName);
};

// The text fields of the data folder's own records: those of its new game as
// the game decoded it, by record number.  A text of the running tables equal
// to the data folder's own text of its record and field is the data folder's
// and is drawn with its rich-text marks; any other came from a player's file
// (a loaded slot, a replay) or was typed, and is drawn as it is.
struct OwnRecordTexts {
    std::vector<std::string> itemNames;
    std::vector<std::string> itemDescriptions;
    std::vector<std::string> artNames;
    std::vector<std::string> sceneNames;
};

struct GameData {
    // 1. Record tables: one allocation, in the order roles, items, scenes,
    //    arts, shops (their order in a save).
    uint32_t roleCount = 0;
    uint32_t itemCount = 0;
    uint32_t sceneCount = 0;
    uint32_t skillCount = 0;
    uint32_t shopCount = 0;
    RoleRecord* RoleTable = nullptr;
    ItemRecord* ItemTable = nullptr;
    SceneRecord* SceneTable = nullptr;
    SkillRecord* SkillTable = nullptr;
    ShopRecord* ShopTable = nullptr;
    uint8_t* recordBlock = nullptr;
    size_t recordBlockSize = 0;
    OwnRecordTexts ownTexts;       // kept when the new game is decoded

    // 2. The bag.
    BagSlot Bag[kBagSlots];

    // 3. The save header's 30 words (see StateWord); other places call them
    //    the `SaveHeader`, as a save stores them.
    int16_t GameStateWords[kStateWords];

    // 4. The party: slot 0 the lead, -1 empty, members packed from slot 0.
    int16_t TeamList[kTeamSlots];
    int32_t teamCapacity = 0;      // derived; at most kTeamSlots
    int32_t teamMemberCount = 0;   // derived

    // 5. Playthrough values and limits.
    uint32_t playthrough = 0;
    int32_t difficulty = 0;
    int32_t battleMode = 0;        // 1 turn-based, 2 half-real-time
    int32_t reservedWords[kReservedWords];
    int32_t noviceItemCount = 0;   // derived: novice items obtained, at most 20
    int32_t levelCap = 0;          // derived: the level that "the level cap" (-1) raises to
    int32_t maxArtsPerRole = 0;    // derived; at most kLearnedArtSlots (also called artSlotCount)
    int16_t attributeCap = 0;      // derived; at most 32767
    int32_t knowledgeCap = 0;      // derived
    int32_t playthroughBonus = 0;  // derived

    // 6. Story sets and lists.
    std::map<int16_t, std::set<int16_t>> RelationTable;
    PlaythroughSets ItemsObtained;
    PlaythroughSets CompanionsMet;
    std::vector<uint16_t> TaskList;
    std::vector<int16_t> CarriedLevels;

    // The new-game-plus profile: what a finished cycle (1..5, list index
    // cycle - 1) leaves for the next playthroughs.
    int32_t unlockedPlaythroughs = 1;
    std::vector<std::vector<int16_t>> CycleCompanionValues;  // per cycle, values of the companions
    std::vector<std::vector<RoleRecord>> CycleRoleSnapshots; // per cycle, the role table at its end
    std::vector<uint32_t> CycleBestDifficulty;               // per cycle, the best difficulty finished
    std::vector<std::set<int16_t>> DifficultyMetRoles;       // per difficulty; none before the first read
    int32_t newerProfileAnswer = 0;                          // answer to the newer-profile question

    // 7. Texts, event scripts and picture sets (filled at start-up).
    IdxGrpPair TalkTexts;          // NUL-terminated GBK texts by talk number
    IdxGrpPair EventScripts;       // int16 instruction lists by event number (the event lists)
    IdxGrpPair WorldMapPictures;
    IdxGrpPair ScenePictures;
    IdxGrpPair BattlePictures;
    IdxGrpPair EffectPictures;
    IdxGrpPair BattleFieldMaps;

    // 8. The battle table (room for battleCount + 1 records).
    BattleRecord* BattleTable = nullptr;
    int32_t battleCount = 0;

    // 9. List tables.
    SuitRecord SuitTable[kSuitRows];
    int32_t suitCount = 0;
    WeaponMatchRecord WeaponMatchTable[kWeaponMatchRows];
    ArtMatchRecord ArtMatchTable[kArtMatchRows];
    FormationRecord FormationTable[kFormationRows];
    ComprehendRecord ComprehendTable[kComprehendRows];
    int16_t CompanionList[kCompanionSlots];   // list/leave.bin (the `LeaveList`); 0 ends the list
    int32_t companionCount = 0;
    int16_t HomeCompanionList[kCompanionSlots];
    int32_t homeCompanionCount = 0;
    uint8_t LevelUpList[kLevelUpListBytes];
    uint8_t EffectList[kEffectListBytes];
    uint8_t NewEffectIndex[kNewEffectIndexBytes];
    uint8_t NewEffectData[kNewEffectDataBytes];

    // 10. Maps.
    // 6-bit components; never all 0 once loaded.  The table itself is the
    // one of base/game_palette.h, which the drawing code reads.
    uint8_t (&GamePalette)[256][3] = ::GamePalette;
    int16_t WorldMapLayers[kWorldMapLayerCount][kWorldMapSize][kWorldMapSize];
    int16_t EntranceLayer[kWorldMapSize][kWorldMapSize]; // scene number, -1 elsewhere
    SceneEvent SceneEventTable[kSceneCapacity][kSceneEventSlots];
    int16_t SceneLayerTable[kSceneCapacity][kSceneLayerCount][kSceneMapSize][kSceneMapSize];

    // 11. Script collections and keyed tables.
    StoryCollections storyCollections;
    std::map<int16_t, int16_t> ArtManualMap;  // art number -> the manual teaching it (manualOfSkill)
    std::map<int16_t, StateSkillEntry> stateSkills;

    // 12, 13. Version texts ("Vx.xx", empty at start: every version is read)
    // and the forum address.  The three earliest versions read are the ones
    // the patch history gives (patch/patch_config.h).
    std::string& minSaveVersion;
    std::string& minReplayVersion;
    std::string& minProfileVersion;
    std::string forumAddress;

    // The script collections without the way through `storyCollections`.
    ScriptCollection& lightSkillSet = storyCollections.lightSkillSet;
    ScriptCollection& internalSkillSet = storyCollections.internalSkillSet;
    ScriptCollection& companionRoleSet = storyCollections.companionRoleSet;
    ScriptCollection& statusSkillSet = storyCollections.statusSkillSet;
    ScriptCollection& teamStatusSkillSet = storyCollections.teamStatusSkillSet;
    ScriptCollection& commonDefenceSkillSet = storyCollections.commonDefenceSkillSet;

    GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // Program-start state: every buffer freed, tables empty or zero, bag and
    // party empty, collections and texts empty (the forum address stays).
    void reset();

    // Replaces the record tables with one zeroed allocation of those counts.
    // The block is kept (same addresses) when the counts do not change.
    void allocateRecordTables(uint32_t roles, uint32_t items, uint32_t scenes, uint32_t skills,
                              uint32_t shops);
    // Frees the record tables and sets the five counts to 0.
    void freeRecordTables();

    // The values derived from `playthrough` and `TeamList`, recomputed at the
    // end of every load.  The art and team slot counts are bounded by the
    // slots a role and the party have.
    void recomputeDerivedValues();

    // Role, item, art or scene n, or null when n is not below the count or no
    // game is loaded (the item count is known from start-up on, the table only
    // once a game is loaded).
    RoleRecord* role(int n) { return RoleTable && n >= 0 && uint32_t(n) < roleCount ? &RoleTable[n] : nullptr; }
    ItemRecord* item(int n) { return ItemTable && n >= 0 && uint32_t(n) < itemCount ? &ItemTable[n] : nullptr; }
    SkillRecord* skill(int n) { return SkillTable && n >= 0 && uint32_t(n) < skillCount ? &SkillTable[n] : nullptr; }
    SceneRecord* scene(int n) { return SceneTable && n >= 0 && uint32_t(n) < sceneCount ? &SceneTable[n] : nullptr; }

private:
    // tablesAreZero: the arrays hold only zeros already (the constructor).
    void resetState(bool versionTexts, bool tablesAreZero);
};

extern GameData gameData;

// The shared colour constants are those of base/zyr_color.h; the story-text
// bracket colours and their defaults are settings (bracketColors,
// files/settings.h).
