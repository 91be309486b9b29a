// The small game the world, battle and screens tests play in: record tables
// of 120 roles, the 968 items, 200 scenes, 1,000 arts and 5 shops (all zero
// but the empty equipment and carried-item slots), the lead (role 0) alone in
// the party, playthrough 1 at difficulty 1, and `rand` seeded.  A fixture
// holds one, as a base or a member: it starts from the program-start state
// of the world's globals (resetWorldGlobals) and puts them back when it goes.
//
// The helpers fill exactly what a case needs; texts are GBK.  A helper that
// more than one test file needs goes here, grouped with its kind (records,
// party, texts and events), not into a fixture of its own.
#pragma once

#include "files/record_layouts.h"
#include "world/records/game_data.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SmallGame {
public:
    static constexpr int kRoles = 120;
    static constexpr int kItems = kItemNumbers;
    static constexpr int kScenes = kSceneCapacity;
    static constexpr int kArts = 1000;
    static constexpr int kShops = 5;
    static constexpr unsigned kSeed = 4242;

    SmallGame() { resetGame(); }
    ~SmallGame();
    SmallGame(const SmallGame&) = delete;
    SmallGame& operator=(const SmallGame&) = delete;

    // The world's globals back at the start and the small game built anew
    // (each case of a table may start from it).
    static void resetGame();

    // Records.
    static RoleRecord& role(int n) { return gameData.RoleTable[n]; }
    static ItemRecord& item(int n) { return gameData.ItemTable[n]; }
    static SkillRecord& art(int n) { return gameData.SkillTable[n]; }
    static SceneRecord& scene(int n) { return gameData.SceneTable[n]; }
    static int16_t* header() { return gameData.GameStateWords; }
    // Names, cut to their fields (not terminated when full).
    static void setRoleName(int n, const std::string& gbk);
    static void setItemName(int n, const std::string& gbk);
    static void setArtName(int n, const std::string& gbk);
    static void setSceneName(int n, const std::string& gbk);
    // Item n as equipment of the slot (0 weapon, 1 armour, 2 mount).
    static void makeEquipment(int n, int slot);
    // Item n as the manual of the art.
    static void makeManual(int n, int taught);
    // The role's art slot k.
    static void learn(int n, int slot, int taught, int experience);

    // Party and playthrough.
    // Appends the role to the companion list and the collection of companions.
    static void makeCompanion(int role);
    // The playthrough and the values derived from it.
    static void setPlaythrough(uint32_t playthrough);

    // Texts and events.
    // Talk texts by number, NUL-terminated as the game holds them; numbers
    // not given are empty texts.
    static void setTalks(const std::map<int, std::string>& talks);
    // Event lists by number; numbers not given are empty lists.
    static void setEvents(const std::map<int, std::vector<int16_t>>& events);
};
