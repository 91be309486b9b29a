// What a computer-led role chooses: situations and the command, art, item
// and cells they lead to, draws fed where a chance decides.
#include "battle/ai/ai_fixture.h"

#include <functional>
#include <string>

namespace {

constexpr int kActor = 10;
constexpr int kEnemy = 20;
// kNever is set up below as a fist of power 500, the strongest of all, yet it is not chosen: it is
// the number that rules it out, not its record.
constexpr int kChoiceFist = 100, kChoiceWeak = 101, kSword = 102, kNever = 160, kDefence = 885;
constexpr int kRecovery = 760, kFormationArt = 902, kLight = 104;

class SkillChoice : public AiGame {
protected:
    void SetUp() override
    {
        AiGame::SetUp();
        // The base set-up comes first, because these records are written over what it prepares.
        setUpArts();
    }
    // The arts of the cases, the two roles and the items as new.
    void setUpArts()
    {
        // Rows write skills, life and carried items into these records, so they are cleared here;
        // otherwise a row would inherit the medicine or the weapon skills of the one before.
        role(kActor) = RoleRecord{};
        role(kEnemy) = RoleRecord{};
        for (int n : {40, 41, 42})
            item(n) = ItemRecord{};
        // Art 0 needs no charge by default, which makes it usable. The recovery row raises this to
        // 5, so it has to be set back for the rows after it.
        art(0)[SkillField::Charge] = 0;
        damagingArt(kChoiceFist, ArtKind::Fist, 3, 50);
        damagingArt(kChoiceWeak, ArtKind::Fist, 3, 10);
        damagingArt(kSword, ArtKind::Sword, 3, 90);
        damagingArt(kNever, ArtKind::Fist, 3, 500);
        damagingArt(kDefence, ArtKind::Special, 0, 0, 6);
        damagingArt(kFormationArt, ArtKind::Special, 0, 0, 6);
        damagingArt(kLight, ArtKind::Light, 0, 0);
        art(kRecovery)[SkillField::DamageKind] = 2;
        // The formation table ends at once unless a case fills it.
        gameData.FormationTable[0][FormationField::MemberFirst] = -1;
    }
    // The actor (mode and side as given) at (10, 10), an enemy two cells to its right.
    int16_t scene(int mode, int team = 1)
    {
        const int16_t actor = npc(kActor, team, 10, 10, mode);
        // The enemy always goes on the other side from the actor. Two cells is within the fists'
        // and the sword's reach of 3, so an attack needs no step.
        put(kEnemy, team == 1 ? 0 : 1, 12, 10);
        return actor;
    }
};

// The expected result of a row. The art is compared only for CMD_ATTACK and the item only when it
// is above 0, so -1 and 0 in the other rows are fillers.
struct Outcome {
    int16_t command;
    int16_t art;
    int16_t item;
};

// Puts the whole decision into a failure text, including the cells, which the rows do not compare.
std::string shown(const attack_info& c)
{
    return "command " + std::to_string(c.command) + " art " + std::to_string(c.art) + " item " +
           std::to_string(c.item) + " move " + std::to_string(c.moveX) + "," + std::to_string(c.moveY) +
           " target " + std::to_string(c.targetX) + "," + std::to_string(c.targetY);
}

} // namespace

TEST_F(SkillChoice, SituationsAndTheirCommands)
{
    struct Case {
        const char* name;
        // Receives the actor already placed on the field, so a row can set its charge and running
        // buffs as well as its record.
        std::function<void(CBattleRole& self)> arrange;
        int mode;
        // Fed in the order the decision draws them, with 99 after they run out. In {99, 4, 1} the
        // first roll fails, 4 passes the one in twenty, and 1 picks the second art of the list.
        std::initializer_list<int32_t> draws;
        Outcome expected;
    };
    const Case cases[] = {
        {"mode 0: the player commands", [](CBattleRole&) {}, AI_MANUAL, {}, {CMD_NONE, -1, 0}},
        {"mode 5 rests", [](CBattleRole&) { knows(kActor, {kChoiceFist}); }, AI_RESTING, {}, {CMD_REST, -1, 0}},
        {"the strongest art of the preferred kind",
         [](CBattleRole&) {
             knows(kActor, {kChoiceWeak, kChoiceFist});
             // Fist is the only weapon skill above 0, so fists are preferred, and power 50 beats
             // 10 although the weaker art is known first.
             role(kActor)[RoleField::Fist] = 50;
         },
         AI_BALANCED, {}, {CMD_ATTACK, kChoiceFist, 0}},
        {"no art of the preferred kind: the widest area, the first of equals",
         [](CBattleRole&) { knows(kActor, {kChoiceWeak, kChoiceFist}); }, AI_BALANCED, {}, {CMD_ATTACK, kChoiceWeak, 0}},
        {"mode 4 never defends, takes medicine or heals",
         [](CBattleRole& self) {
             // Everything that would turn another mode away from attacking is present: a defence
             // art, low life, strong healing and a medicine in the bag.
             knows(kActor, {kDefence, kChoiceFist});
             role(kActor)[RoleField::Life] = 10;
             role(kActor)[RoleField::Healing] = 600;
             medicine(40, 50, 0, 0);
             role(kActor)[RoleField::CarriedItemFirst] = 40;
             role(kActor)[RoleField::CarriedCountFirst] = 1;
             (void)self;
         },
         AI_ALL_IN, {}, {CMD_ATTACK, kChoiceFist, 0}},
        {"a defence art first", [](CBattleRole&) { knows(kActor, {kChoiceFist, kDefence}); }, AI_BALANCED, {},
         {CMD_ATTACK, kDefence, 0}},
        {"a defence art already running is not cast again",
         [](CBattleRole& self) {
             knows(kActor, {kChoiceFist, kDefence});
             // A buff under the art's own number means that its defence is still running.
             self.timedBuffs[kDefence] = 2;
         },
         AI_BALANCED, {}, {CMD_ATTACK, kChoiceFist, 0}},
        {"nor while a general defence runs",
         [](CBattleRole& self) {
             knows(kActor, {kChoiceFist, kDefence});
             // Buff 999 has another number than kDefence, but its entry in this set makes it a
             // general defence, and that is enough to hold back a new one.
             gameData.commonDefenceSkillSet[999] = 0;
             self.timedBuffs[999] = 1;
         },
         AI_BALANCED, {}, {CMD_ATTACK, kChoiceFist, 0}},
        {"mode 6 casts its defence but never attacks", [](CBattleRole&) { knows(kActor, {kChoiceFist, kDefence}); },
         AI_FLEEING, {}, {CMD_ATTACK, kDefence, 0}},
        {"mode 6 with nothing to cast rests", [](CBattleRole&) { knows(kActor, {kChoiceFist}); }, AI_FLEEING, {},
         {CMD_REST, -1, 0}},
        {"only arts never considered, charge 5: rest",
         [](CBattleRole& self) {
             knows(kActor, {kNever});
             // With nothing to attack with, the role gathers charge until it has 5; this row and
             // the next stand on the two sides of that limit.
             self.charge = 5;
         },
         AI_BALANCED, {}, {CMD_REST, -1, 0}},
        {"only arts never considered, charge 4: charge",
         [](CBattleRole& self) {
             knows(kActor, {kNever});
             self.charge = 4;
         },
         AI_BALANCED, {}, {CMD_CHARGE, -1, 0}},
        {"a half-trained art is no candidate", [](CBattleRole&) { learn(kActor, 0, kChoiceFist, 899); },
         AI_BALANCED, {}, {CMD_CHARGE, -1, 0}},
        {"preferred-kind arts too dear: the strongest affordable",
         [](CBattleRole&) {
             knows(kActor, {kChoiceFist, kChoiceWeak, kSword});
             // The best fist costs 30 and the role has 20. The choice then goes by power among
             // what it can pay for: the sword with 90, not the other fist with 10.
             art(kChoiceFist)[SkillField::ForceCost] = 30;
             role(kActor)[RoleField::Force] = 20;
             role(kActor)[RoleField::Fist] = 90;
         },
         AI_BALANCED, {}, {CMD_ATTACK, kSword, 0}},
        {"the weapon skills 80 80 60 70 50 prefer the fist",
         [](CBattleRole&) {
             knows(kActor, {kChoiceFist, kSword});
             const int skills[] = {RoleField::Fist, RoleField::Sword, RoleField::Blade, RoleField::FingerLeg,
                                   RoleField::HiddenWeapon};
             const int values[] = {80, 80, 60, 70, 50};
             // Fist and sword tie at 80 and the fist wins the tie, even though the sword art has
             // the higher power.
             for (int k = 0; k < 5; ++k)
                 role(kActor)[skills[k]] = int16_t(values[k]);
         },
         AI_BALANCED, {}, {CMD_ATTACK, kChoiceFist, 0}},
        {"one time in four the other kinds",
         [](CBattleRole&) {
             knows(kActor, {kChoiceFist, kSword});
             // Fists are preferred, but the third draw of this row, 0, passes the one in four and
             // the sword is taken instead.
             role(kActor)[RoleField::Fist] = 80;
         },
         AI_BALANCED, {99, 99, 0}, {CMD_ATTACK, kSword, 0}},
        {"one time in twenty any art of the list",
         [](CBattleRole&) { knows(kActor, {kChoiceFist, kChoiceWeak}); }, AI_BALANCED, {99, 4, 1},
         {CMD_ATTACK, kChoiceWeak, 0}},
        {"the formation art while a formation stands",
         [](CBattleRole&) {
             knows(kActor, {kChoiceFist, kFormationArt});
             gameData.statusSkillSet[kFormationArt] = 0;
             FormationRecord& row = gameData.FormationTable[0];
             // A formation of one: the actor is its only member, -1 ends the member list, and -1
             // in row 1 ends the table. It stands because the actor is on the field.
             row[FormationField::MemberFirst] = kActor;
             row[FormationField::MemberFirst + 1] = -1;
             gameData.FormationTable[1][FormationField::MemberFirst] = -1;
         },
         AI_BALANCED, {}, {CMD_ATTACK, kFormationArt, 0}},
        {"not without one",
         [](CBattleRole&) {
             knows(kActor, {kChoiceFist, kFormationArt});
             gameData.statusSkillSet[kFormationArt] = 0;
         },
         AI_BALANCED, {}, {CMD_ATTACK, kChoiceFist, 0}},
        {"the recovery art when art 0 may not be used",
         [](CBattleRole& self) {
             knows(kActor, {kChoiceFist, kRecovery});
             gameData.statusSkillSet[kRecovery] = 0;
             role(kActor)[RoleField::Life] = 20;
             // Art 0 now asks for a charge of 5 and the role has 0, so it may not be used. That is
             // what opens the way to the recovery art; the next row has the same life and the same
             // draw, but art 0 is free and the role attacks.
             art(0)[SkillField::Charge] = 5;
             self.charge = 0;
         },
         AI_BALANCED, {0}, {CMD_ATTACK, kRecovery, 0}},
        {"not when art 0 may",
         [](CBattleRole&) {
             knows(kActor, {kChoiceFist, kRecovery});
             gameData.statusSkillSet[kRecovery] = 0;
             role(kActor)[RoleField::Life] = 20;
         },
         AI_BALANCED, {0}, {CMD_ATTACK, kChoiceFist, 0}},
        {"badly hurt, 医疗 150, no medicine: the healing roll fails to find a way, it attacks",
         [](CBattleRole&) {
             knows(kActor, {kChoiceFist});
             role(kActor)[RoleField::Life] = 15;
             // The draw of 0 passes the roll, but there is no medicine and 150 is too little to
             // heal with, so the decision goes on to the attack.
             role(kActor)[RoleField::Healing] = 150;
         },
         AI_BALANCED, {0}, {CMD_ATTACK, kChoiceFist, 0}},
        {"badly hurt with medicine: the medicine",
         [](CBattleRole&) {
             knows(kActor, {kChoiceFist});
             role(kActor)[RoleField::Life] = 15;
             medicine(40, 50, 0, 0);
             role(kActor)[RoleField::CarriedItemFirst] = 40;
             // One piece is enough for the medicine to be considered.
             role(kActor)[RoleField::CarriedCountFirst] = 1;
         },
         AI_BALANCED, {0}, {CMD_MEDICINE_SELF, -1, 40}},
        {"a good healer heals",
         [](CBattleRole&) {
             knows(kActor, {kChoiceFist});
             role(kActor)[RoleField::Life] = 15;
             // Same life as in the rows above, but with 600 the role can treat itself; the two fed
             // zeros pass the rolls on the way.
             role(kActor)[RoleField::Healing] = 600;
         },
         AI_BALANCED, {0, 0}, {CMD_HEAL, -1, 0}},
        {"a light art when nothing can be struck",
         [](CBattleRole&) {
             knows(kActor, {kLight});
             // A light art does no damage here, so it is chosen only because the role knows
             // nothing to strike with.
             gameData.lightSkillSet[kLight] = 3;
         },
         AI_BALANCED, {}, {CMD_ATTACK, kLight, 0}},
        {"a hidden weapon, the most harmful carried",
         [](CBattleRole& self) {
             knows(kActor, {kChoiceFist});
             for (int n : {41, 42}) {
                 item(n)[ItemField::Kind] = ItemKind::HiddenWeapon;
                 // n - 41 turns items 41 and 42 into carrying slots 0 and 1.
                 role(kActor)[RoleField::CarriedItemFirst + n - 41] = int16_t(n);
                 role(kActor)[RoleField::CarriedCountFirst + n - 41] = 2;
             }
             item(41)[ItemField::AddLife] = -20;
             // Harm is a negative life gain, so -40 outranks -20 and item 42 is thrown, although
             // 41 lies in the earlier slot.
             item(42)[ItemField::AddLife] = -40;
             // The enemy is two cells away, within this reach.
             self.hiddenWeaponReach = 3;
         },
         AI_BALANCED, {0}, {CMD_HIDDEN_WEAPON, -1, 42}},
    };
    for (const Case& c : cases) {
        freshField();
        // The order matters: the records are cleared before scene() places the roles, and
        // arrange() comes after it because it needs the placed actor and changes the life and
        // force it was given.
        setUpArts();
        const int16_t actor = scene(c.mode);
        c.arrange(at(actor));
        // assign() also drops draws that an earlier row left unused, which feed() would keep in
        // front.
        draws.assign(c.draws.begin(), c.draws.end());
        const attack_info chosen = decide(actor);
        EXPECT_EQ(chosen.command, c.expected.command) << c.name << ": " << shown(chosen);
        if (c.expected.command == CMD_ATTACK) {
            EXPECT_EQ(chosen.art, c.expected.art) << c.name << ": " << shown(chosen);
        }
        if (c.expected.item > 0) {
            EXPECT_EQ(chosen.item, c.expected.item) << c.name << ": " << shown(chosen);
        }
        // setUpArts() does not touch these sets, so an entry left here would still count in the
        // next row.
        gameData.statusSkillSet.clear();
        gameData.lightSkillSet.clear();
        gameData.commonDefenceSkillSet.clear();
    }
}
