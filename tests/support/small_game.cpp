/*
 * Puts the global game data into a small, known state and lets a test change it record by record.
 * resetGame allocates the record tables that the setters for names, items and arts write into, so
 * it has to run before them. Talks and events come as maps by number and are spread into gapless
 * lists for fillIdxGrp. The destructor resets the world globals again.
 */
#include "support/small_game.h"

#include "support/idx_grp_fill.h"
#include "support/world_globals.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

void putName(char* field, int width, const std::string& gbk)
{
    // Zeroes the whole field first, so nothing of a longer old name remains; a name is cut at the
    // width, and one that fills it has no closing zero.
    std::memset(field, 0, size_t(width));
    std::memcpy(field, gbk.data(), std::min(gbk.size(), size_t(width)));
}

} // namespace

SmallGame::~SmallGame()
{
    resetWorldGlobals();
}

void SmallGame::resetGame()
{
    resetWorldGlobals();
    gameData.allocateRecordTables(kRoles, kItems, kScenes, kArts, kShops);
    for (int n = 0; n < kRoles; ++n) {
        // Empty slots need -1, because 0 is the number of a real item.
        for (int slot = 0; slot < 3; ++slot)
            role(n)[RoleField::Weapon + slot] = -1;
        for (int i = 0; i < kCarriedItemSlots; ++i)
            role(n)[RoleField::CarriedItemFirst + i] = -1;
    }
    gameData.TeamList[0] = 0;
    gameData.difficulty = 1;
    setPlaythrough(1);
    // A fixed seed makes rand() give the same sequence after every reset.
    srand(kSeed);
}

void SmallGame::setRoleName(int n, const std::string& gbk)
{
    putName(role(n).text(RoleField::Name), kRoleNameBytes, gbk);
}

void SmallGame::setItemName(int n, const std::string& gbk)
{
    putName(item(n).text(ItemField::Name), kItemNameBytes, gbk);
}

void SmallGame::setArtName(int n, const std::string& gbk)
{
    putName(art(n).text(SkillField::Name), kSkillNameBytes, gbk);
}

void SmallGame::setSceneName(int n, const std::string& gbk)
{
    putName(scene(n).text(SceneField::Name), kSceneNameBytes, gbk);
}

void SmallGame::makeEquipment(int n, int slot)
{
    item(n)[ItemField::Kind] = ItemKind::Equipment;
    item(n)[ItemField::EquipSlot] = int16_t(slot);
}

void SmallGame::makeManual(int n, int taught)
{
    item(n)[ItemField::Kind] = ItemKind::Manual;
    item(n)[ItemField::Art] = int16_t(taught);
}

void SmallGame::learn(int n, int slot, int taught, int experience)
{
    role(n)[RoleField::ArtFirst + slot] = int16_t(taught);
    role(n)[RoleField::ArtExperienceFirst + slot] = int16_t(experience);
}

void SmallGame::makeCompanion(int role)
{
    gameData.CompanionList[gameData.companionCount++] = int16_t(role);
    gameData.companionRoleSet[role] = 0;
}

void SmallGame::setPlaythrough(uint32_t playthrough)
{
    gameData.playthrough = playthrough;
    // Values derived from the playthrough would otherwise still reflect the old one.
    gameData.recomputeDerivedValues();
}

void SmallGame::setTalks(const std::map<int, std::string>& talks)
{
    // The map is sorted, so its last key sets the size: talks 2 and 5 give 6 entries, the gaps
    // holding a lone zero byte.
    std::vector<std::string> entries(talks.empty() ? 0 : size_t(talks.rbegin()->first + 1), std::string(1, '\0'));
    for (const auto& [n, text] : talks)
        entries[size_t(n)] = text + '\0';
    fillIdxGrp(gameData.TalkTexts, entries);
}

void SmallGame::setEvents(const std::map<int, std::vector<int16_t>>& events)
{
    std::vector<std::string> entries(events.empty() ? 0 : size_t(events.rbegin()->first + 1));
    // Words are copied as they lie in memory, 2 bytes each; numbers without an event stay empty
    // strings.
    for (const auto& [n, words] : events)
        entries[size_t(n)].assign(reinterpret_cast<const char*>(words.data()), 2 * words.size());
    fillIdxGrp(gameData.EventScripts, entries);
}
