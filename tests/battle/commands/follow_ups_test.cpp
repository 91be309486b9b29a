// Follow-up attacks: who follows whom around the struck enemy, in which
// order, and when nobody does.
#include "command_fixture.h"

#include <array>

namespace {

// Has a role strike an enemy and reads from the replay's records which partners attacked after it.
// Each case places the actor, the enemy and the possible partners on a fresh field, dispatches one
// attack with art 10 and compares the assists in the order they were recorded. The cases cover the
// partner tables, the scan order, the side and distance of those involved, and the weapons that
// some partners of role 0 need. Role records outlive a field, so whatever a case relies on in them
// must be set again.
class FollowUps : public CommandGame {
protected:
    // The partner tables name roles up to 1943.
    static constexpr int kManyRoles = 2000;

    // The order matters: the record tables are allocated anew after the base set-up, so weapons
    // and art 10 are written afterwards and the field is built again last. A slot of -1 is empty,
    // so a weapon condition is met only when a test hands out weapons.
    void SetUp() override
    {
        CommandGame::SetUp();
        gameData.allocateRecordTables(kManyRoles, kItems, kScenes, kArts, kShops);
        for (int n = 0; n < kManyRoles; ++n)
            for (int slot = 0; slot < 3; ++slot)
                role(n)[RoleField::Weapon + slot] = -1;
        setPlaythrough(1);
        strikingArt(10);
        freshField();
    }
    // A role of the player's side at the cell who knows art 10 at the top.
    int16_t partner(int n, int x, int y)
    {
        learn(n, 0, 10, 900);
        return put(n, 0, x, y);
    }
    // The role numbers of the assists dispatched, in order.
    std::vector<int> assists()
    {
        // An attack and its single hits are separate records. Leaving out the single hits lists
        // each assist once, whatever it struck.
        std::vector<int> found;
        for (const attack_info& r : recording.records())
            if (r.assist && !r.singleHit)
                found.push_back(at(r.actor).roleNumber);
        return found;
    }
};

// The actor and partners are role numbers, not battle indices. Partners are placed in the order
// listed, which may differ from the order expected.
struct FollowCase {
    const char* what;
    int actor;
    std::vector<std::array<int, 3>> partners; // role, x, y
    std::vector<int> expected;
};

TEST_F(FollowUps, PartnersFollowByTheTablesInScanOrder)
{
    // The actor at (10, 10) strikes the enemy at (11, 10).
    const FollowCase cases[] = {
        {"the group needs two partners", 180, {{181, 12, 11}}, {}},
        {"two of the group, the smaller x first", 180, {{183, 12, 11}, {181, 10, 11}}, {181, 183}},
        {"the same x: the smaller y first", 180, {{183, 12, 11}, {181, 12, 9}}, {181, 183}},
        {"a later pair when the earlier ones have nobody", 56, {{63, 12, 10}}, {63}},
        {"the first pair that yields wins", 225, {{47, 12, 11}, {226, 12, 9}}, {226}},
        {"the couple", 229, {{136, 11, 11}}, {136}},
        {"a partner beside the actor but not the target", 56, {{63, 9, 10}}, {}},
        {"a partner of the enemy side", 56, {}, {}},
    };
    // In the second row 183 is placed first, on (12, 11), and 181 second, on (10, 11). The answer
    // is 181, 183, so cells decide the order and not placing. A partner on (9, 10) touches the
    // actor but is two cells from the target (11, 10), and stays out.
    for (const FollowCase& c : cases) {
        freshField();
        const int16_t actor = partner(c.actor, 10, 10);
        put(100, 1, 11, 10);
        for (const auto& p : c.partners)
            partner(p[0], p[1], p[2]);
        // partner() places only the player's side, so this row adds its enemy here. It is found by
        // its title: changing the text in the table alone would drop the enemy from the case.
        if (std::string(c.what) == "a partner of the enemy side")
            put(63, 1, 12, 10);
        dispatch(attack(actor, 10, 11, 10));
        EXPECT_EQ(assists(), c.expected) << c.what;
    }
}

TEST_F(FollowUps, AnAssistIsAnOrdinaryAttackThatCausesNoFurtherFollowUp)
{
    const int16_t actor = partner(56, 10, 10);
    put(100, 1, 11, 10);
    partner(63, 12, 10);
    dispatch(attack(actor, 10, 11, 10));
    ASSERT_EQ(assists(), (std::vector<int>{63}));
    // Cannot stay null, since the assertion above has found exactly one assist.
    const attack_info* assist = nullptr;
    for (const attack_info& r : recording.records())
        if (r.assist && !r.singleHit)
            assist = &r;
    EXPECT_EQ(assist->level, 9);
    EXPECT_EQ(assist->moveX, -1);
    EXPECT_EQ(assist->targetX, 11);
    EXPECT_EQ(assist->targetY, 10);
    // One call for the leading attack and one for the assist; the double attack is asked for the
    // leading attack alone.
    EXPECT_EQ(callsOf("每次进攻前的处理").size(), 2u) << "the assist runs the hooks";
    EXPECT_EQ(callsOf("攻击方是否触发双击").size(), 1u) << "and asks no double attack";
}

TEST_F(FollowUps, NoFollowUpFromAfarOnAnAllyOnAnEmptyCellOrAtTheEdge)
{
    const int16_t actor = partner(56, 10, 10);
    partner(63, 12, 11);
    put(100, 1, 12, 10);
    // Art 10 reaches 3 cells, so the strike at distance 2 is a valid attack, with role 63 right
    // beside the target. Only the follow-up is missing. The three attacks share one action, so
    // each check also covers those before it.
    dispatch(attack(actor, 10, 12, 10));
    EXPECT_TRUE(assists().empty()) << "two cells away";
    const int16_t ally = partner(78, 11, 11);
    dispatch(attack(actor, 10, 11, 11));
    EXPECT_TRUE(assists().empty()) << "an ally";
    (void)ally;
    dispatch(attack(actor, 10, 11, 9));
    EXPECT_TRUE(assists().empty()) << "an empty cell";

    freshField();
    const int16_t corner = partner(56, 1, 0);
    put(100, 1, 0, 0);
    partner(63, 1, 1);
    // Around (0, 0) most neighbouring cells have a negative coordinate; the partner on (1, 1) must
    // still be found.
    dispatch(attack(corner, 10, 0, 0));
    EXPECT_EQ(assists(), (std::vector<int>{63})) << "cells off the map skipped";
}

TEST_F(FollowUps, TheLeadsPartnersFollowOnlyWithMatchingWeapons)
{
    makeEquipment(30, 0);
    makeEquipment(31, 0);
    item(30)[ItemField::NeedBlade] = 1;
    item(31)[ItemField::NeedSword] = 1;
    struct Case {
        const char* what;
        int leadWeapon, partnerWeapon, partnerRole;
        bool follows;
    };
    const Case cases[] = {
        {"77 with two blades", 30, 30, 77, true},
        {"77 with a blade and a sword", 30, 31, 77, false},
        {"59 with two swords", 31, 31, 59, true},
        {"161 with two blades", 30, 30, 161, true},
        {"161 without a weapon", 30, -1, 161, false},
    };
    for (const Case& c : cases) {
        freshField();
        // Both weapons are written in every row, -1 included, because a new field does not reset
        // the role records.
        role(0)[RoleField::Weapon] = int16_t(c.leadWeapon);
        role(c.partnerRole)[RoleField::Weapon] = int16_t(c.partnerWeapon);
        const int16_t lead = partner(0, 10, 10);
        put(100, 1, 11, 10);
        partner(c.partnerRole, 12, 10);
        dispatch(attack(lead, 10, 11, 10));
        EXPECT_EQ(assists().size(), c.follows ? 1u : 0u) << c.what;
    }
}

} // namespace
