// The saving and loading tests' small world: a game of every saved member
// in a temporary data folder of 340 roles, 30 items, 4 scenes, 12 arts and 2
// shops, the section index and the script the load calls; and a slot's
// entries as named byte strings, read and written.
#pragma once

#include "files/player_file_gate.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "support/worst_saves.h"
#include "world/world_widget_test.h"

#include "base/replay_flags.h"
#include "base/text_encoding.h"
#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/file_services.h"
#include "files/save_format.h"
#include "files/settings.h"
#include "patch/patch_config.h"
#include "script/script_runner.h"
#include "world/records/game_data.h"
#include "world/records/strike_frames.h"
#include "world/saves/save_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>


constexpr uint32_t kRoles = 340, kItems = 30, kScenes = 4, kArts = 12, kShops = 2;

inline std::string bytesOf(const void* data, size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

template <class Container>
inline std::string setBytes(const Container& values)
{
    std::string out = std::to_string(values.size()) + ":";
    for (auto v : values)
        out += std::to_string(v) + ",";
    return out;
}

// Every member a load may change, as one string.  The string is a buffer kept
// from call to call (copy what you keep): a fresh one of the scene tables'
// 11 MB for every comparison cost more than the loads it checks.
inline const std::string& gameSnapshot()
{
    static std::string s;
    s.clear();
    const GameData& g = gameData;
    auto bytes = [](const void* data, size_t size) { s.append(static_cast<const char*>(data), size); };
    bytes(g.recordBlock, g.recordBlockSize);
    s += std::to_string(g.roleCount) + "/" + std::to_string(g.itemCount) + "/" + std::to_string(g.sceneCount) + "/" +
         std::to_string(g.skillCount) + "/" + std::to_string(g.shopCount);
    bytes(g.Bag, sizeof g.Bag);
    bytes(g.GameStateWords, sizeof g.GameStateWords);
    bytes(g.TeamList, sizeof g.TeamList);
    bytes(g.reservedWords, sizeof g.reservedWords);
    s += std::to_string(g.playthrough) + "/" + std::to_string(g.difficulty) + "/" + std::to_string(g.battleMode) +
         "/" + std::to_string(g.teamCapacity) + "/" + std::to_string(g.teamMemberCount);
    for (const auto& [role, set] : g.RelationTable)
        s += std::to_string(role) + setBytes(set);
    s += setBytes(g.ItemsObtained.thisPlaythrough) + setBytes(g.ItemsObtained.allPlaythroughs) +
         setBytes(g.CompanionsMet.thisPlaythrough) + setBytes(g.CompanionsMet.allPlaythroughs) +
         setBytes(g.TaskList) + setBytes(g.CarriedLevels);
    bytes(g.EntranceLayer, sizeof g.EntranceLayer);
    bytes(g.SceneEventTable, sizeof g.SceneEventTable);
    bytes(g.SceneLayerTable, sizeof g.SceneLayerTable);
    s += std::to_string(g.unlockedPlaythroughs) + std::to_string(g.DifficultyMetRoles.size());
    for (const auto& [key, value] : g.lightSkillSet)
        s += std::to_string(key) + "=" + std::to_string(value);
    return s;
}

// The action sets of the test's folder (0-7, as in the demo).
constexpr int kActionSets = 8;

class SaveGameTest : public WorldWidgetTest {
protected:
    void SetUp() override
    {
        WorldWidgetTest::SetUp();
        ASSERT_TRUE(openChineseConverters());
        savedRoot_ = scriptRoot;
        scriptRoot = "mirel/velt/";
        folder().write("mirel/velt/alias.velt", "");
        folder().write("mirel/velt/加载存档后的处理.velt", "$结果 <-- $参数1\n");
        resetScriptState();
        const std::vector<uint8_t> index = encodeRecordSections(kRoles, kItems, kScenes, kArts, kShops);
        folder().write("resource/Ranger.idx", bytesOf(index.data(), index.size()));
        // The action sets the roles strike with (a slot naming another is refused).
        for (int set = 0; set < kActionSets; ++set) {
            folder().write(actionSetIndexFile(set), "");
            folder().write(actionSetDataFile(set), "");
        }
        clearFileExistsCache();
        compressSaves = true;
        RemindIncompatible = 1;
        SaveCompatibleVersion.clear();
        CycleCompatibleVersion.clear();
        srand(11);
        ui().clock().armWatchdog(600000);
    }
    void TearDown() override
    {
        replaySeeking = false;
        SaveCompatibleVersion.clear();
        CycleCompatibleVersion.clear();
        resetScriptState();
        scriptRoot = savedRoot_;
        WorldWidgetTest::TearDown();
    }

    // A game with every saved member filled.
    static void fillGame()
    {
        GameData& g = gameData;
        g.allocateRecordTables(kRoles, kItems, kScenes, kArts, kShops);
        for (size_t i = 0; i < g.recordBlockSize; ++i)
            g.recordBlock[i] = uint8_t('a' + i % 23);
        for (uint32_t n = 0; n < kRoles; ++n) {
            setText(g.RoleTable[n].text(RoleField::Name), kRoleNameBytes, n % 2 ? "叶归舟" : "Lu");
            nameOnlyTableEntries(g.RoleTable[n], int(n));
        }
        for (uint32_t n = 0; n < kScenes; ++n) {
            setText(g.SceneTable[n].text(SceneField::Name), 10, "青禾村");
            g.SceneTable[n][SceneField::Entrance1X] = int16_t(10 + n);
            g.SceneTable[n][SceneField::Entrance1Y] = int16_t(20);
            g.SceneTable[n][SceneField::Entrance2X] = -1;
        }
        for (uint32_t n = 0; n < kItems; ++n) {
            setText(g.ItemTable[n].text(ItemField::Name), kItemNameBytes, "青禾剑");
            setText(g.ItemTable[n].text(ItemField::Description), 30, "一把剑");
        }
        for (uint32_t n = 0; n < kArts; ++n)
            setText(g.SkillTable[n].text(SkillField::Name), kSkillNameBytes, "清风剑法");
        for (int i = 0; i < kBagSlots; ++i)
            g.Bag[i] = {int16_t(i % 7 ? -1 : i % kItems), int16_t(i % 5)};
        for (int w = 0; w < kStateWords; ++w)
            g.GameStateWords[w] = int16_t(w * 3 + 1);
        g.GameStateWords[StateWord::currentPlace] = Place::Scene;
        g.GameStateWords[StateWord::currentScene] = 2;
        g.GameStateWords[StateWord::worldX] = 470;
        g.GameStateWords[StateWord::sceneY] = 63;
        // The view follows the lead; the boat flag is not stored.
        g.GameStateWords[StateWord::sceneViewY] = 63;
        g.GameStateWords[StateWord::sceneViewX] = g.GameStateWords[StateWord::sceneX];
        g.GameStateWords[StateWord::leadFigureFlag] = 1;
        for (int t = 0; t < kTeamSlots; ++t)
            g.TeamList[t] = int16_t(t < 3 ? t * 76 / 2 : -1);
        for (int r = 0; r < kReservedWords; ++r)
            g.reservedWords[r] = -r * 100000;
        g.playthrough = 3;
        g.difficulty = 2;
        g.battleMode = 2;
        g.RelationTable = {{1, {2, 3}}, {76, {}}};
        g.ItemsObtained = {{4, 5}, {4, 5, 6}};
        g.CompanionsMet = {{76}, {56, 76}};
        g.TaskList = {9, 8, 9};
        g.CarriedLevels = {30, 31};
        for (int s = 0; s < kSceneCapacity; ++s)
            g.SceneEventTable[s][s % kSceneEventSlots][SceneEventField::X] = int16_t(s);
        for (int s = 0; s < kSceneCapacity; ++s)
            g.SceneLayerTable[s][s % 6][1][2] = int16_t(s * 3);
        g.recomputeDerivedValues();
    }
    // The items a role wears and carries and the arts it has: entries of
    // the tables or none; strike frames of a set the folder has (a load
    // refuses the rest).
    static void nameOnlyTableEntries(RoleRecord& role, int n)
    {
        role[RoleField::Figure] = int16_t(n % kActionSets);
        for (int k = 0; k < 5; ++k)
            role[RoleField::ActionFramesFirst + k] = int16_t((n + k) % 4);
        for (int f : {RoleField::Weapon, RoleField::Armour, RoleField::Mount})
            role[f] = int16_t((n + f) % 3 ? (n + f) % kItems : -1);
        for (int k = 0; k < kCarriedItemSlots; ++k)
            role[RoleField::CarriedItemFirst + k] = int16_t((n + k) % kItems);
        for (int f : {RoleField::InternalArt, RoleField::LightArt, RoleField::Talent})
            role[f] = int16_t((n + f) % kArts);
        for (int k = 0; k < kLearnedArtSlots; ++k)
            role[RoleField::ArtFirst + k] = int16_t(k % 5 ? (n + k) % kArts : 0);
    }
    static void setText(char* field, int width, const char* text)
    {
        memset(field, 0, size_t(width));
        memcpy(field, text, std::min(strlen(text), size_t(width)));
    }

    std::string savedRoot_;
};

// A slot's entries as named byte strings.
inline std::map<std::string, std::string> slotEntries(const std::string& path)
{
    CFileCompress archive;
    std::map<std::string, std::string> entries;
    PlayerFileRead pass(PlayerFileKind::SaveSlot); // what the game wrote, read back
    if (archive.loadArchive(path.c_str()) < 0)
        return entries;
    for (int32_t i = 0; i < archive.count(); ++i)
        entries[archive.entryName(i)] = std::string(archive.entryData(i), archive.entrySize(i));
    return entries;
}

inline void writeSlot(const std::string& path, const std::map<std::string, std::string>& entries, bool compress)
{
    ASSERT_TRUE(worst_saves::writeSlot(path, entries, compress));
}

// The same entries with the same bytes; a difference names the entry and its first differing offset.
inline void expectSameEntries(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want,
                       int slot)
{
    ASSERT_EQ(got.size(), want.size()) << slot;
    for (const auto& [name, bytes] : want) {
        const auto found = got.find(name);
        ASSERT_NE(found, got.end()) << name;
        const std::string& other = found->second;
        if (other == bytes)
            continue;
        size_t at = 0;
        while (at < bytes.size() && at < other.size() && bytes[at] == other[at])
            ++at;
        ADD_FAILURE() << name << " differs from offset " << at << " (sizes " << other.size() << " and " << bytes.size()
                      << ")";
    }
}

inline std::string plainRecordSet(const std::string& stored)
{
    std::string plain = stored;
    unscrambleBuffer(plain.data(), plain.size());
    return plain;
}

inline std::string storedRecordSet(std::string plain)
{
    scrambleBuffer(plain.data(), plain.size());
    return plain;
}
