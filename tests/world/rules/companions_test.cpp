// Companions and the counters derived from what was collected.
#include "world/rules_fixture.h"

#include "support/ui_harness.h"
#include "world/rules/bag.h"
#include "world/rules/companions.h"

#include <vector>

namespace {

// Checks the lists and counters the rules derive from the companion, event and item tables: who
// waits at home, who is in the party, the level cap and the novice art. The tests write straight
// into the shared gameData, call a rule and read the result, so where a result is stored, a
// rebuild or refresh has to come after the writes. obtain touches just the set of this
// playthrough, while gainOrLoseItem also brings the cap and the novice count up to date.
class Companions : public RulesWorld {
protected:
    // Copies the first homeCompanionCount entries, so leftovers from a longer earlier list do not
    // enter the comparison.
    static std::vector<int> homeList()
    {
        return std::vector<int>(gameData.HomeCompanionList, gameData.HomeCompanionList + gameData.homeCompanionCount);
    }
    static void homeEvent(int scene, int event, int script)
    {
        gameData.SceneEventTable[scene][event][SceneEventField::ActionScript] = int16_t(script);
    }
    static void obtain(std::initializer_list<int> items)
    {
        for (int item : items)
            gameData.ItemsObtained.thisPlaythrough.insert(int16_t(item));
    }
};

} // namespace

TEST_F(Companions, HomeListNamesTheCompanionsOfAtHomeEvents)
{
    for (int i = 0; i < 113; ++i)
        gameData.CompanionList[i] = int16_t(200 + i);
    gameData.companionCount = 113;
    // An odd script from 101 on names companion (script - 101) / 2, so 103 is companion 1 and 325
    // is (325 - 101) / 2 = 112, the last of the 113. The list follows scene and event order, which
    // puts role 312 before 201.
    homeEvent(64, 0, 101);   // companion 0
    homeEvent(64, 1, 100);   // a leave event: nobody
    homeEvent(64, 2, 325);   // companion 112
    homeEvent(64, 3, 326);   // nobody
    homeEvent(128, 5, 103);  // companion 1
    homeEvent(152, 99, 105); // companion 2
    homeEvent(152, 100, 107); // beyond the events read
    homeEvent(70, 0, 109);    // not a home scene
    rebuildHomeCompanionList();
    EXPECT_EQ(homeList(), (std::vector<int>{200, 312, 201, 202}));

    // A script naming a companion beyond the list adds nobody (not the lead).
    gameData.companionCount = 2;
    rebuildHomeCompanionList();
    EXPECT_EQ(homeList(), (std::vector<int>{200, 201}));
}

TEST_F(Companions, PartyAndCompanionTests)
{
    makeCompanion(56);
    gameData.companionRoleSet[0] = 0;
    EXPECT_TRUE(isCompanionRole(56));
    EXPECT_FALSE(isCompanionRole(0)); // the lead never is
    EXPECT_FALSE(isCompanionRole(57));

    gameData.TeamList[1] = 56;
    gameData.TeamList[12] = 76; // beyond the 12 usable slots of playthrough 1
    EXPECT_TRUE(isRoleInTeam(0));
    EXPECT_TRUE(isRoleInTeam(56));
    EXPECT_FALSE(isRoleInTeam(76));
}

TEST_F(Companions, SendingHomeMarksTheCompanionMet)
{
    makeCompanion(56);
    makeCompanion(76);
    homeEvent(64, 0, 103);
    // The event for 76 is already in the table, so a home count still at 0 shows that these two
    // calls did not even rebuild the list.
    sendCompanionHome(5); // not a companion: nothing
    sendCompanionHome(0);
    EXPECT_TRUE(gameData.CompanionsMet.thisPlaythrough.empty());
    EXPECT_EQ(gameData.homeCompanionCount, 0);
    sendCompanionHome(76);
    EXPECT_TRUE(gameData.CompanionsMet.thisPlaythrough.count(76));
    EXPECT_TRUE(gameData.CompanionsMet.allPlaythroughs.count(76));
    EXPECT_EQ(homeList(), (std::vector<int>{76}));
}

TEST_F(Companions, LevelCapTiers)
{
    const int keys[] = {144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 636};
    // The cap starts at 20; the first five key items add 5 levels apiece, the next five 3 and the
    // last five 1, and a later playthrough adds 5. So 11 items give 20 + 25 + 15 + 1 = 61, and 15
    // in playthrough 3 give 65 + 10 = 75.
    const struct {
        uint32_t playthrough;
        int keyItems;
        int cap;
    } cases[] = {
        {1, 0, 20}, {1, 5, 45}, {1, 6, 48}, {1, 10, 60}, {1, 11, 61}, {1, 15, 65}, {2, 0, 25}, {3, 15, 75},
    };
    for (const auto& c : cases) {
        gameData.ItemsObtained.thisPlaythrough.clear();
        for (int k = 0; k < c.keyItems; ++k)
            obtain({keys[k]});
        obtain({143, 158, 635}); // not key items
        setPlaythrough(c.playthrough);
        EXPECT_EQ(countKeyItemsObtained(), c.keyItems);
        EXPECT_EQ(computeLevelCap(), c.cap) << c.playthrough << " " << c.keyItems;
    }
    gameData.ItemsObtained.allPlaythroughs.insert(144); // other playthroughs do not count
    gameData.ItemsObtained.thisPlaythrough.clear();
    EXPECT_EQ(countKeyItemsObtained(), 0);

    // The bag keeps the cap current.
    setPlaythrough(1);
    gainOrLoseItem(144, 1);
    EXPECT_EQ(gameData.levelCap, 25);
}

TEST_F(Companions, NoviceItemsSetTheNoviceArt)
{
    for (int n = 300; n < 330; ++n)
        item(n)[ItemField::NoviceItem] = 1;
    // The amount steps up on reaching 6 and 11 items, is 40000 from 16 to 19 and 60000 at 20; the
    // count stops there, so a 21st item changes nothing.
    const struct {
        int items;
        int count;
        uint16_t silver;
    } cases[] = {{0, 0, 10000}, {5, 5, 10000}, {6, 6, 20000}, {10, 10, 20000}, {11, 11, 30000},
                 {16, 16, 40000}, {19, 19, 40000}, {20, 20, 60000}, {21, 20, 60000}};
    for (const auto& c : cases) {
        gameData.ItemsObtained.thisPlaythrough.clear();
        obtain({1, 2, 5000}); // plain items and one outside the table
        for (int n = 0; n < c.items; ++n)
            obtain({300 + n});
        refreshCollectionRewards();
        EXPECT_EQ(gameData.noviceItemCount, c.count) << c.items;
        // The record field is a signed 16-bit value, so 60000 is stored as -5536 and has to be
        // cast back before the comparison.
        EXPECT_EQ(uint16_t(art(kNoviceArt)[SkillField::DamageKind]), c.silver) << c.items;
        EXPECT_EQ(art(kNoviceArt)[SkillField::Power], 5000);
    }
    // The 21st novice item obtained through the bag.
    gameData.ItemsObtained.thisPlaythrough.clear();
    for (int n = 0; n < 21; ++n)
        gainOrLoseItem(300 + n, 1);
    EXPECT_EQ(gameData.noviceItemCount, 20);
    EXPECT_EQ(uint16_t(art(kNoviceArt)[SkillField::DamageKind]), 60000);

    // Without art 881 nothing is written.
    gameData.allocateRecordTables(kRoles, kItems, 1, 500, 1);
    updateNoviceArt();
    refreshCollectionRewards();
}

TEST_F(Companions, DerivedStateAfterALoad)
{
    makeManual(10, 7);
    makeManual(12, 7); // the later manual of an art is the one kept
    makeManual(11, 8);
    makeManual(13, 0);
    item(14)[ItemField::Art] = 9; // not a manual
    makeCompanion(56);
    homeEvent(64, 4, 101);
    obtain({144, 145});
    // One call rebuilds the manual map, the cap, the home list and the novice art. Manual 13
    // teaches art 0 and gets no entry, and two key items give 20 + 2 * 5 = 30.
    rebuildDerivedState();
    EXPECT_EQ(gameData.ArtManualMap, (std::map<int16_t, int16_t>{{7, 12}, {8, 11}}));
    EXPECT_EQ(gameData.levelCap, 30);
    EXPECT_EQ(homeList(), (std::vector<int>{56}));
    EXPECT_EQ(art(kNoviceArt)[SkillField::Power], 5000);
}

TEST(CompanionInput, PendingInputIsDropped)
{
    UiHarness ui;
    ui.tapKey(SDLK_a);
    ui.clickButton(1, 10, 10);
    // Without this check an event queue that never filled would also pass the test.
    ASSERT_GT(ui.pendingEvents(), 0);
    discardPendingEvents();
    EXPECT_EQ(ui.pendingEvents(), 0);
}
