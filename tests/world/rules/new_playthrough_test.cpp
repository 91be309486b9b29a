// The legend presets and what a new playthrough carries over.
#include "world/rules_fixture.h"

#include "world/rules/new_playthrough.h"

#include <climits>
#include <vector>

namespace {

// Checks what applyLegendPreset writes into role 0 and what startPlaythrough takes from the
// profile: carried levels, companion growth and points, supplies, the party and the lead. Entry 0
// of the snapshots and companion values belongs to cycle 1 and is read when playthrough 2 starts.
// Where nothing may change, a copy of the record is compared byte for byte.
class NewPlaythrough : public RulesWorld {
protected:
    static constexpr int kFirst = 56;  // companion 0
    static constexpr int kSecond = 76; // companion 1

    void SetUp() override
    {
        makeCompanion(kFirst);
        makeCompanion(kSecond);
        // Levels differ between neighbouring roles, so a level carried to the wrong role shows:
        // role 56 gets 1 + 56 % 9 = 3 and role 76 gets 5.
        for (int n = 0; n < kRoles; ++n)
            role(n)[RoleField::Level] = int16_t(1 + n % 9);
    }
    // Cycle 1 ends with every role at `level`; the snapshot holds `roles` roles.
    static void recordCycleOne(int roles, int level)
    {
        std::vector<RoleRecord>& snapshot = gameData.CycleRoleSnapshots[0];
        // Replaces the whole snapshot with zeroed records, so a role at or beyond `roles` has no
        // entry and the fields other than Level are 0.
        snapshot.assign(size_t(roles), RoleRecord{});
        for (RoleRecord& r : snapshot)
            r[RoleField::Level] = int16_t(level);
    }
};

} // namespace

TEST_F(NewPlaythrough, LegendPresetsRewriteTheLead)
{
    role(0)[RoleField::Level] = 7;
    role(0)[RoleField::ArtFirst] = 3;
    applyLegendPreset(2);
    RoleRecord& lead = role(0);
    for (int field : {RoleField::Life, RoleField::MaxLife, RoleField::Force, RoleField::MaxForce})
        EXPECT_EQ(lead[field], 1000);
    EXPECT_EQ(lead[RoleField::Healing], 50);
    EXPECT_EQ(lead[RoleField::InternalArt], 917);
    EXPECT_EQ(lead[RoleField::Talent], 796);
    EXPECT_EQ(lead[RoleField::Aptitude], 100);
    EXPECT_EQ(lead[RoleField::ForceNature], 2);
    EXPECT_EQ(lead[RoleField::Level], 7); // fields the preset does not name keep their values
    EXPECT_EQ(lead[RoleField::ArtFirst], 3);
    EXPECT_EQ(gameData.GameStateWords[StateWord::surnameLength], 1);

    applyLegendPreset(0);
    EXPECT_EQ(lead[RoleField::Constitution], 1);
    EXPECT_EQ(lead[RoleField::DoubleAttack], 2);
    EXPECT_EQ(lead[RoleField::Sex], 2);
    EXPECT_EQ(lead[RoleField::LightSkill], 600);
    EXPECT_EQ(lead[RoleField::Knowledge], 0);
    EXPECT_EQ(gameData.GameStateWords[StateWord::surnameLength], 2);

    // lead refers to the live record, so a copy is needed. Presets run from 0 to 7; 8 and -1 must
    // leave each byte alone.
    const RoleRecord kept = lead;
    applyLegendPreset(8);
    applyLegendPreset(-1);
    EXPECT_EQ(memcmp(&kept, &lead, sizeof kept), 0);
}

TEST_F(NewPlaythrough, EveryLegendNameFitsWithItsSurname)
{
    const int surnames[kLegendPresets] = {2, 1, 1, 2, 2, 2, 1, 1};
    for (int preset = 0; preset < kLegendPresets; ++preset) {
        applyLegendPreset(preset);
        const std::string_view name = role(0).textOf(RoleField::Name, kRoleNameBytes);
        // The name field holds ten bytes, so at most nine leave room for the terminator; being
        // even, the length is in fact at most 8, four characters.
        EXPECT_LE(name.size(), 9u) << preset;
        EXPECT_EQ(role(0).text(RoleField::Name)[name.size()], '\0');
        // Every character is a two-byte GBK character, and the surname is shorter than the name.
        EXPECT_EQ(name.size() % 2, 0u);
        // Steps by two to look at lead bytes, which start at 0x81 in GBK; second bytes may be
        // lower. The cast is needed because char may be signed.
        for (size_t at = 0; at < name.size(); at += 2)
            EXPECT_GE(uint8_t(name[at]), 0x81) << preset;
        EXPECT_GT(name.size() / 2, size_t(surnames[preset])) << preset;
        EXPECT_EQ(gameData.GameStateWords[StateWord::surnameLength], surnames[preset]);
    }
}

TEST_F(NewPlaythrough, TheFirstPlaythroughCarriesNothing)
{
    // A snapshot and values are present on purpose: playthrough 1 must ignore them and take the
    // levels from the live roles.
    recordCycleOne(kRoles, 40);
    gameData.CycleCompanionValues[0] = {11, 22};
    const RoleRecord first = role(kFirst);
    startPlaythrough(1, 2);
    EXPECT_EQ(gameData.playthrough, 1u);
    EXPECT_EQ(gameData.difficulty, 2);
    ASSERT_EQ(gameData.CarriedLevels.size(), size_t(kRoles));
    for (int n = 0; n < kRoles; ++n)
        EXPECT_EQ(gameData.CarriedLevels[n], 1 + n % 9);
    EXPECT_EQ(memcmp(&first, &role(kFirst), sizeof first), 0);
}

TEST_F(NewPlaythrough, ASecondPlaythroughRaisesCompanionsButKeepsTheirHpAndMp)
{
    recordCycleOne(70, 40); // role 76 lies beyond the snapshot
    gameData.CycleRoleSnapshots[0][3][RoleField::Level] = 0;
    RoleRecord& companion = role(kFirst);
    companion[RoleField::Level] = 5;
    companion[RoleField::MaxLife] = 300;
    companion[RoleField::Life] = 120;
    companion[RoleField::MaxForce] = 200;
    companion[RoleField::Knowledge] = 17;
    companion[RoleField::Constitution] = 5;
    const RoleRecord second = role(kSecond);
    const RoleRecord other = role(3);
    gameData.CycleCompanionValues[0] = {11};
    gameData.levelCap = 99;

    startPlaythrough(2, 2);
    EXPECT_EQ(companion[RoleField::Level], 40);
    // A level-up raises both maxima, yet after the rise from 5 to 40 the old 300 and 200 stand
    // again, and Life and Force are filled up to them.
    EXPECT_EQ(companion[RoleField::MaxLife], 300);
    EXPECT_EQ(companion[RoleField::Life], 300);
    EXPECT_EQ(companion[RoleField::MaxForce], 200);
    EXPECT_EQ(companion[RoleField::Force], 200);
    // The start adds 30 to the 17 set above, while the attribute points come from the cycle's
    // values, where entry 0 belongs to companion 0.
    EXPECT_EQ(companion[RoleField::Knowledge], 47);
    EXPECT_GT(companion[RoleField::Attack], 0); // the level-ups happened
    EXPECT_EQ(companion[RoleField::AttributePoints], 11);
    EXPECT_EQ(memcmp(&second, &role(kSecond), sizeof second), 0); // beyond the snapshot and the values
    EXPECT_EQ(memcmp(&other, &role(3), sizeof other), 0);         // not a companion
    ASSERT_EQ(gameData.CarriedLevels.size(), 70u);
    EXPECT_EQ(gameData.CarriedLevels[3], 0);
    EXPECT_EQ(gameData.attributeCap, 1039); // the limits follow the new playthrough
    EXPECT_EQ(gameData.teamCapacity, 14);
}

TEST_F(NewPlaythrough, ACarriedLevelBelowOneRaisesNothing)
{
    recordCycleOne(kRoles, 0);
    // Leaves room to rise, so an unwanted level-up would not be hidden by the cap.
    gameData.levelCap = 90;
    role(kFirst)[RoleField::Level] = 5;
    startPlaythrough(2, 1);
    EXPECT_EQ(role(kFirst)[RoleField::Level], 5);
}

TEST_F(NewPlaythrough, PlaythroughsBeyondTheProfileTakeTheNewGameLevels)
{
    for (uint32_t playthrough : {7u, 6u, 100u, UINT32_MAX}) {
        // These records hold level 0, so a level equal to the role's own cannot have come from a
        // snapshot.
        for (std::vector<RoleRecord>& cycle : gameData.CycleRoleSnapshots)
            cycle.assign(size_t(kRoles), RoleRecord{});
        // Playthrough N reads entry N - 2: 6 reads the last entry, emptied here, and 7 would need
        // entry 5, one past the end. UINT32_MAX tries the same bound at the far end of the type.
        if (playthrough == 6)
            gameData.CycleRoleSnapshots[4].clear();
        startPlaythrough(playthrough, 3);
        ASSERT_EQ(gameData.CarriedLevels.size(), size_t(kRoles)) << playthrough;
        EXPECT_EQ(gameData.CarriedLevels[kFirst], role(kFirst)[RoleField::Level]);
    }
    // A profile that holds fewer cycles than five is read within what it holds.
    gameData.CycleRoleSnapshots.clear();
    gameData.CycleCompanionValues.clear();
    startPlaythrough(3, 3);
    EXPECT_EQ(gameData.CarriedLevels.size(), size_t(kRoles));
}

TEST_F(NewPlaythrough, DifficultySetsTheCompanionsSupplies)
{
    item(1)[ItemField::Kind] = ItemKind::Medicine;
    item(9)[ItemField::Kind] = ItemKind::HiddenWeapon;
    item(8)[ItemField::Kind] = ItemKind::Story;
    // The counts fit difficulty - 1 held between 0 and 32767: 3 gives 2, -4 gives 0, and INT_MAX
    // stops at the top of the 16-bit field.
    const struct {
        int difficulty;
        int count;
    } cases[] = {{1, 0}, {3, 2}, {-4, 0}, {INT_MAX, 32767}};
    for (const auto& c : cases) {
        // Filled again for each row, since a count of 0 also clears the item to -1. Role 5 gets
        // the same load as a contrast to the companion.
        for (int n : {kFirst, 5}) {
            RoleRecord& r = role(n);
            r[RoleField::CarriedItemFirst + 0] = 1;
            r[RoleField::CarriedCountFirst + 0] = 4;
            r[RoleField::CarriedItemFirst + 1] = 9;
            r[RoleField::CarriedCountFirst + 1] = 4;
            r[RoleField::CarriedItemFirst + 2] = 8;
            r[RoleField::CarriedCountFirst + 2] = 4;
            r[RoleField::CarriedItemFirst + 3] = 2000; // outside the table
            r[RoleField::CarriedCountFirst + 3] = 4;
        }
        startPlaythrough(1, c.difficulty);
        const RoleRecord& r = role(kFirst);
        for (int slot : {0, 1}) {
            EXPECT_EQ(r[RoleField::CarriedCountFirst + slot], c.count) << c.difficulty;
            EXPECT_EQ(r[RoleField::CarriedItemFirst + slot], c.count == 0 ? -1 : slot == 0 ? 1 : 9);
        }
        EXPECT_EQ(r[RoleField::CarriedCountFirst + 2], 4);
        EXPECT_EQ(r[RoleField::CarriedCountFirst + 3], 4);
        EXPECT_EQ(role(5)[RoleField::CarriedCountFirst + 0], 4); // not a companion
    }
}

TEST_F(NewPlaythrough, ThePartyAndTheLeadStartAfresh)
{
    gameData.TeamList[1] = kFirst;
    gameData.TeamList[2] = kSecond;
    RoleRecord& lead = role(0);
    for (int field : {RoleField::AttributePoints, RoleField::Battles, RoleField::Retreats, RoleField::Kills})
        lead[field] = 9;
    lead[RoleField::Sex] = 1;
    lead[RoleField::Figure] = 0;
    for (int k = 0; k < 5; ++k)
        lead[RoleField::ActionFramesFirst + k] = 4;
    startPlaythrough(1, 1);
    EXPECT_EQ(gameData.TeamList[0], 0);
    for (int s = 1; s < kTeamSlots; ++s)
        EXPECT_EQ(gameData.TeamList[s], -1);
    EXPECT_EQ(gameData.teamMemberCount, 1);
    for (int field : {RoleField::AttributePoints, RoleField::Battles, RoleField::Retreats, RoleField::Kills})
        EXPECT_EQ(lead[field], 0);
    // Sex 1 with Figure 0 is the case that gets a portrait, and its action frames come with it: 13
    // in the first entry and 0 in the other four, all of which held 4.
    EXPECT_EQ(lead[RoleField::Figure], 528);
    EXPECT_EQ(lead[RoleField::ActionFramesFirst], 13);
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(lead[RoleField::ActionFramesFirst + k], 0);

    // A man, or a lead with a portrait of its own, keeps it.
    lead[RoleField::Figure] = 7;
    startPlaythrough(1, 1);
    EXPECT_EQ(lead[RoleField::Figure], 7);
    lead[RoleField::Sex] = 0;
    lead[RoleField::Figure] = 0;
    startPlaythrough(1, 1);
    EXPECT_EQ(lead[RoleField::Figure], 0);
}
