/*
 * Answers questions about party and companions, and recomputes values that follow from the
 * companion table, the home scenes' events and the set of obtained items. The home list is read
 * back from the scene events, so it goes stale once an event changes them and must then be
 * rebuilt. The collection values run in a fixed order: the novice count is stored first, because
 * the novice art reads the stored count. After a load, rebuildDerivedState goes through all of
 * this over the loaded tables.
 */
#include "world/rules/companions.h"

#include "ui/loop/event_source.h"
#include "world/events/event_interpreter.h"
#include "world/records/game_data.h"
#include "world/maps/lead_role.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>

namespace {

// Companion i has the leave event 100 + 2i and the at-home event 101 + 2i.
constexpr int kFirstLeaveEvent = 100;
constexpr int kFirstHomeEvent = 101;
// 325 is 101 + 2 * 112, the at-home event of companion 112.
constexpr int kLastHomeEvent = 325;

// The key items that raise the level cap.
constexpr int kKeyItems[] = {144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 636};
constexpr int kNoviceItemLimit = 20;

// Art 881 keeps the silver its rule asks for in the field that other arts
// use for their damage type, as unsigned 16-bit.
constexpr int kNoviceArtSilverField = SkillField::DamageKind;
constexpr int kNoviceArtPower = 5000;

int companionIndex(int role)
{
    const int count = std::clamp(gameData.companionCount, 0, kCompanionSlots);
    for (int i = 0; i < count; ++i)
        if (gameData.CompanionList[i] == role)
            return i;
    return -1;
}

// The silver that the novice art asks for with n novice items.
uint16_t noviceArtSilver(int n)
{
    // Values above 32767 do not fit the signed field they go into: 60000 is stored there as -5536
    // and must be read back through uint16_t.
    return n <= 5 ? 10000 : n <= 10 ? 20000 : n <= 15 ? 30000 : n <= 19 ? 40000 : 60000;
}

} // namespace

bool isRoleInTeam(int role)
{
    const int slots = std::clamp(gameData.teamCapacity, 0, kTeamSlots);
    return std::find(gameData.TeamList, gameData.TeamList + slots, role) != gameData.TeamList + slots;
}

bool isCompanionRole(int role)
{
    // The set is keyed by double, hence the conversion. Role 0 is refused even if the set holds
    // it.
    return role != 0 && gameData.companionRoleSet.count(double(role)) != 0;
}

void rebuildHomeCompanionList()
{
    gameData.homeCompanionCount = 0;
    const int companions = std::clamp(gameData.companionCount, 0, kCompanionSlots);
    for (int scene : kHomeScenes) {
        for (int e = 0; e < kHomeSceneEvents; ++e) {
            const int script = gameData.SceneEventTable[scene][e][SceneEventField::ActionScript];
            if (script < kFirstHomeEvent || script > kLastHomeEvent)
                continue;
            // Script 107 gives (107 - 101) / 2 = 3, so companion 3.
            const int companion = (script - kFirstHomeEvent) / 2;
            if (companion >= companions || gameData.homeCompanionCount >= kCompanionSlots)
                continue;
            gameData.HomeCompanionList[gameData.homeCompanionCount++] = gameData.CompanionList[companion];
        }
    }
}

void sendCompanionHome(int role)
{
    const int companion = role == 0 ? -1 : companionIndex(role);
    if (companion < 0)
        return;
    gameData.CompanionsMet.thisPlaythrough.insert(int16_t(role));
    gameData.CompanionsMet.allPlaythroughs.insert(int16_t(role));
    // The leave event has to run before the rebuild, which reads the scene events as they stand at
    // that moment.
    runEvent(int16_t(kFirstLeaveEvent + 2 * companion), 0);
    rebuildHomeCompanionList();
}

int countKeyItemsObtained()
{
    const std::set<int16_t>& obtained = gameData.ItemsObtained.thisPlaythrough;
    return int(std::count_if(std::begin(kKeyItems), std::end(kKeyItems),
                             [&obtained](int item) { return obtained.count(int16_t(item)) != 0; }));
}

int computeLevelCap()
{
    const int64_t p = gameData.playthrough;
    const int64_t a = countKeyItemsObtained();
    // The pieces meet without a jump: 5 items give 5p + 40 and 10 items give 5p + 55 by either
    // neighbouring formula. In playthrough 1 the cap is 20 with no item, 45 with 5, 60 with 10 and
    // 65 with 15.
    const int64_t cap = a <= 5 ? 5 * p + 5 * a + 15 : a <= 10 ? 5 * p + 3 * a + 25 : 5 * p + a + 45;
    return int(std::min<int64_t>(cap, INT32_MAX));
}

int countNoviceItemsObtained()
{
    int count = 0;
    for (int16_t item : gameData.ItemsObtained.thisPlaythrough) {
        const ItemRecord* record = gameData.item(item);
        if (record && (*record)[ItemField::NoviceItem] != 0 && ++count > kNoviceItemLimit)
            return kNoviceItemLimit;
    }
    return count;
}

void updateNoviceArt()
{
    SkillRecord* art = gameData.skill(kNoviceArt);
    if (!art)
        return;
    (*art)[kNoviceArtSilverField] = int16_t(noviceArtSilver(gameData.noviceItemCount));
    (*art)[SkillField::Power] = kNoviceArtPower;
}

int refreshCollectionRewards()
{
    gameData.levelCap = computeLevelCap();
    gameData.noviceItemCount = countNoviceItemsObtained();
    updateNoviceArt();
    return 0;
}

void rebuildDerivedState()
{
    gameData.ArtManualMap.clear();
    // The map stores item numbers as int16_t, so records past 32767 are left out.
    const uint32_t items = gameData.ItemTable ? std::min<uint32_t>(gameData.itemCount, INT16_MAX + 1u) : 0;
    for (uint32_t i = 0; i < items; ++i) {
        const ItemRecord& item = gameData.ItemTable[i];
        // When several manuals teach the same art, the one with the highest item number stays in
        // the map.
        if (item[ItemField::Kind] == ItemKind::Manual && item[ItemField::Art] > 0)
            gameData.ArtManualMap[item[ItemField::Art]] = int16_t(i);
    }
    refreshCollectionRewards();
    rebuildHomeCompanionList();
    updateLeadFigureBase();
}

void discardPendingEvents()
{
    std::unique_ptr<CZYREvent> source(createEventSource());
    while (source->pollEvent())
        ;
}
