// A small loaded game for the rule tests: record tables of a few roles, the
// 968 items and 1,000 arts, playthrough 1, the lead alone in the party, and
// helpers that fill exactly what a case needs.  Everything goes back to the
// program-start state when the test ends; `rand` is seeded.
#pragma once

#include "base/replay_flags.h"
#include "world/records/game_data.h"
#include "files/record_layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

// The game data of the small game while it lives; any fixture may hold one.
class SmallGame {
public:
    static constexpr int kRoles = 120;
    static constexpr int kItems = 968;
    static constexpr int kArts = 1000;

    SmallGame()
    {
        gameData.reset();
        gameData.allocateRecordTables(kRoles, kItems, 1, kArts, 1);
        for (int n = 0; n < kRoles; ++n)
            for (int slot = 0; slot < 3; ++slot)
                gameData.RoleTable[n][RoleField::Weapon + slot] = -1;
        gameData.TeamList[0] = 0;
        setPlaythrough(1);
        srand(20240601);
        // No screen here: the boxes the rules show (a talent advance, the
        // changes of a role, a comprehension) stay silent, as while a replay
        // seeks; their texts are tested where they are built.
        replaySeeking = true;
    }
    ~SmallGame()
    {
        replaySeeking = false;
        gameData.reset();
    }
    SmallGame(const SmallGame&) = delete;
    SmallGame& operator=(const SmallGame&) = delete;

    static void setPlaythrough(uint32_t playthrough)
    {
        gameData.playthrough = playthrough;
        gameData.recomputeDerivedValues();
    }

    static RoleRecord& role(int n) { return gameData.RoleTable[n]; }
    static ItemRecord& item(int n) { return gameData.ItemTable[n]; }
    static SkillRecord& art(int n) { return gameData.SkillTable[n]; }

    // Appends the role to the companion list and the collection of companions.
    static void makeCompanion(int role)
    {
        gameData.CompanionList[gameData.companionCount++] = int16_t(role);
        gameData.companionRoleSet[role] = 0;
    }
    static void setRoleName(int n, const std::string& gbk)
    {
        char* name = role(n).text(RoleField::Name);
        memset(name, 0, kRoleNameBytes);
        memcpy(name, gbk.data(), std::min(gbk.size(), size_t(kRoleNameBytes)));
    }
    static void setItemName(int n, const std::string& gbk)
    {
        char* name = item(n).text(ItemField::Name);
        memset(name, 0, kItemNameBytes);
        memcpy(name, gbk.data(), std::min(gbk.size(), size_t(kItemNameBytes)));
    }
    static void setArtName(int n, const std::string& gbk)
    {
        char* name = art(n).text(SkillField::Name);
        memset(name, 0, kSkillNameBytes);
        memcpy(name, gbk.data(), std::min(gbk.size(), size_t(kSkillNameBytes)));
    }
    // Item n as equipment of the slot (0 weapon, 1 armour, 2 mount).
    static void makeEquipment(int n, int slot)
    {
        item(n)[ItemField::Kind] = ItemKind::Equipment;
        item(n)[ItemField::EquipSlot] = int16_t(slot);
    }
    // Item n as the manual of the art.
    static void makeManual(int n, int taught)
    {
        item(n)[ItemField::Kind] = ItemKind::Manual;
        item(n)[ItemField::Art] = int16_t(taught);
    }
    // The role's art slot k.
    static void learn(int n, int slot, int taught, int experience)
    {
        role(n)[RoleField::ArtFirst + slot] = int16_t(taught);
        role(n)[RoleField::ArtExperienceFirst + slot] = int16_t(experience);
    }
};

class RulesWorld : public ::testing::Test, protected SmallGame {};

// Rich-text colour switch, for expected texts.
inline std::string colour(int c)
{
    return std::string{char(27), char(c)};
}
