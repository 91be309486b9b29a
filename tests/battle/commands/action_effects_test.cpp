// Showing and applying the pending effects: the clamps, deaths and revivals,
// kills, soul capture, thefts, the floating texts byte for byte and the
// automatic full-charge moves.
#include "base/base_seams.h"
#include "battle/commands/effect_text.h"
#include "command_fixture.h"

#include "support/log_guard.h"
#include "world/rules/bag.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Books pending changes in a role's actionEffect, lets applyActionEffects() carry them out and
// checks the role record, the battle role, the cells and the recording. Its arguments are the
// actor credited with kills, whether reactions such as automatic moves may follow, and whether a
// role at 0 HP dies. The text tests call effectDisplayText() directly on a record that stands on
// no field. The FullCharge tests fill the charge from 9 to 10 and look for the moves which that
// sets off.
class ActionEffects : public CommandGame {};

// One row of the clamp table: before() prepares the role, effect() books the pending change,
// deaths is handed to the apply, and the numbers are what the role must hold afterwards. The force
// column is the value that mpChange changes.
struct ClampCase {
    const char* what;
    std::function<void(RoleRecord&, CBattleRole&)> before;
    std::function<void(RoleActionEffect&)> effect;
    bool deaths;
    int life, maxLife, force, injury, stamina, poison, charge;
    bool alive;
};

TEST_F(ActionEffects, SumsAreClampedToEachValuesRangeAndTheFallenDieOnlyWithDeaths)
{
    const auto none = [](RoleRecord&, CBattleRole&) {};
    // The sums have to be formed wider than int16 and then clamped: 9999 + 30000 = 39999 would not
    // fit. When the maximum HP falls to 1, the current HP falls with it. The MP gain leaves 50, as
    // 50 is already the role's maximum.
    const ClampCase cases[] = {
        {"9999 + 30000 stays 9999", [](RoleRecord& r, CBattleRole&) { r[RoleField::Life] = r[RoleField::MaxLife] = 9999; },
         [](RoleActionEffect& e) { e.hpChange = 30000; }, true, 9999, 9999, 50, 0, 100, 0, 0, true},
        {"charge 9 + 3 is 10", [](RoleRecord&, CBattleRole& b) { b.charge = 9; },
         [](RoleActionEffect& e) { e.chargeChange = 3; }, true, 100, 100, 50, 0, 100, 0, 10, true},
        {"max HP 5 - 10 is 1", [](RoleRecord& r, CBattleRole&) { r[RoleField::Life] = r[RoleField::MaxLife] = 5; },
         [](RoleActionEffect& e) { e.maxHpChange = -10; }, true, 1, 1, 50, 0, 100, 0, 0, true},
        {"injury 98 + 5 is 99", [](RoleRecord& r, CBattleRole&) { r[RoleField::Injury] = 98; },
         [](RoleActionEffect& e) { e.injuryChange = 5; }, true, 100, 100, 50, 99, 100, 0, 0, true},
        {"MP and stamina below 0, poison above 99", none,
         [](RoleActionEffect& e) {
             e.mpChange = -32768;
             e.staminaChange = -500;
             e.poisonChange = 300;
         },
         true, 100, 100, 0, 0, 0, 99, 0, true},
        {"MP gain to the maximum", none, [](RoleActionEffect& e) { e.mpChange = 500; }, true, 100, 100, 50, 0, 100, 0,
         0, true},
        {"deaths off: 1 HP left", none, [](RoleActionEffect& e) { e.hpChange = -150; }, false, 1, 100, 50, 0, 100, 0,
         0, true},
        {"deaths on: fallen", none, [](RoleActionEffect& e) { e.hpChange = -150; }, true, 0, 100, 50, 0, 100, 0, 0,
         false},
        {"an instant kill", none, [](RoleActionEffect& e) { e.instantlyKilled = 1; }, true, 0, 100, 50, 0, 100, 0, 0,
         false},
    };
    for (const ClampCase& c : cases) {
        // The role record outlives the field, so both are renewed for each row. Otherwise the
        // poison or lowered maximum of one row would show up in the next.
        role(3) = RoleRecord{};
        freshField();
        const int16_t i = put(3, 1, 12, 12);
        c.before(recordOf(i), at(i));
        c.effect(at(i).actionEffect);
        field().applyActionEffects(-1, false, c.deaths);
        const RoleRecord& r = recordOf(i);
        EXPECT_EQ(r[RoleField::Life], c.life) << c.what;
        EXPECT_EQ(r[RoleField::MaxLife], c.maxLife) << c.what;
        EXPECT_EQ(r[RoleField::Force], c.force) << c.what;
        EXPECT_EQ(r[RoleField::Injury], c.injury) << c.what;
        EXPECT_EQ(r[RoleField::Stamina], c.stamina) << c.what;
        EXPECT_EQ(r[RoleField::Poisoned], c.poison) << c.what;
        EXPECT_EQ(at(i).charge, c.charge) << c.what;
        EXPECT_EQ(bool(at(i).alive), c.alive) << c.what;
        // An applied effect must be emptied, or the next apply would add the same change once
        // more.
        EXPECT_TRUE(at(i).actionEffect.isEmpty()) << c.what;
    }
}

TEST_F(ActionEffects, ADeathRunsBothHooksFreesTheCellAndCreditsTheActorAcrossTeamsOnly)
{
    script("battle/battle0000_run_when_someone_die", "; 不做什么\n");
    const int16_t hero = put(1, 0, 10, 10);
    const int16_t friendOfHero = put(2, 0, 11, 10);
    const int16_t bandit = put(3, 1, 12, 10);
    at(bandit).actionEffect.hpChange = -120;
    at(friendOfHero).actionEffect.hpChange = -130;
    field().applyActionEffects(hero, false, true);
    // The hooks run in the order of the battle roles, not of the booking: battle role 1, the
    // friend, comes before battle role 2. The second argument is the HP loss as a positive number,
    // so -130 arrives as 130.
    EXPECT_EQ(callsOf("有人死亡时的处理"),
              (std::vector<std::string>{"call 有人死亡时的处理 1 130", "call 有人死亡时的处理 2 120"}));
    EXPECT_EQ(callsOf("battle/battle0000_run_when_someone_die").size(), 2u);
    EXPECT_EQ(at(hero).kills, 1); // the bandit; the friend fell on the same side
    for (int16_t fallen : {friendOfHero, bandit}) {
        EXPECT_FALSE(at(fallen).alive);
        EXPECT_EQ(at(fallen).x, -1);
        EXPECT_EQ(at(fallen).y, -1);
        EXPECT_FALSE(field().aliveRoles.count(fallen));
    }
    // The cell must be given back as -1, or the fallen bandit would still occupy it.
    EXPECT_EQ(field().cellRoles[battleCell(12, 10)], -1);
    EXPECT_EQ(traced("death "), (std::vector<std::string>{"death 1", "death 2"}));
}

TEST_F(ActionEffects, ADeathHookThatRevivesKeepsTheRoleOnItsCell)
{
    // The general hook runs before the death is made final, so a script can set the role alive
    // again. The apply has to look at the flag after the hook: the battle's own hook and the death
    // trace must then be left out, and the role keeps its cell and its place among the living.
    script("有人死亡时的处理", "#角色 <-- ?S战场角色资料($参数1)\n$角色.是否存活 <-- 1\n");
    const int16_t bandit = put(3, 1, 12, 10);
    at(bandit).actionEffect.hpChange = -120;
    field().applyActionEffects(-1, false, true);
    EXPECT_TRUE(at(bandit).alive);
    EXPECT_EQ(at(bandit).x, 12);
    EXPECT_EQ(field().cellRoles[battleCell(12, 10)], bandit);
    EXPECT_TRUE(field().aliveRoles.count(bandit));
    EXPECT_TRUE(callsOf("battle/battle0000_run_when_someone_die").empty());
    EXPECT_TRUE(traced("death ").empty());
}

TEST_F(ActionEffects, ARoleRevivedOffTheGridDiesAgainWithoutTouchingAnyCell)
{
    const int16_t hero = put(1, 0, 10, 10);
    const int16_t bandit = put(3, 1, 0, 0);
    // A position of -1, -1 means that the role stands on no cell. The cell it was put on is
    // emptied by hand, so the grid no longer names it. Its death still runs the hook and counts as
    // a kill for the hero.
    at(bandit).setPosition(-1, -1);
    field().cellRoles[battleCell(0, 0)] = -1;
    at(bandit).actionEffect.hpChange = -200;
    field().applyActionEffects(hero, true, true);
    EXPECT_FALSE(at(bandit).alive);
    EXPECT_EQ(at(hero).kills, 1);
    EXPECT_EQ(callsOf("有人死亡时的处理").size(), 1u);
}

TEST_F(ActionEffects, ASoulCapturedEnemyJoinsThePlayerAndAnAllyGoesOver)
{
    const int16_t bandit = put(3, 1, 12, 10);
    const int16_t friendOfHero = put(2, 0, 11, 10);
    // Both captures are in one apply without an actor, so the new side follows from the role's own
    // team: 1 becomes 0 and 0 becomes 1. The NPC flag and the AI type change together with it,
    // both 0 on the player's side and 1 on the other.
    at(bandit).actionEffect.soulCaptured = 1;
    at(friendOfHero).actionEffect.soulCaptured = 1;
    field().applyActionEffects(-1, false, true);
    EXPECT_EQ(at(bandit).team, 0);
    EXPECT_EQ(at(bandit).isNpc, 0);
    EXPECT_EQ(at(bandit).aiType, 0);
    EXPECT_EQ(at(friendOfHero).team, 1);
    EXPECT_EQ(at(friendOfHero).isNpc, 1);
    EXPECT_EQ(at(friendOfHero).aiType, 1);
}

TEST_F(ActionEffects, BuffsKeepTheLongerRoundsAndUnknownKeysAreLeftOut)
{
    const int16_t i = put(3, 1, 12, 10);
    at(i).timedBuffs[2] = 5;
    at(i).timedBuffs[4] = 1;
    setArtName(30, gbk(u8"狂风"));
    // The reference stays good over the apply, which empties the effect in place. The second half
    // of the test books its 1000 keys through it.
    RoleActionEffect& e = at(i).actionEffect;
    e.newBuffs[2] = 3;      // shorter: stays 5
    e.newBuffs[4] = 2.5;    // longer: 3
    e.newBuffs[30] = 2;     // an art
    e.newBuffs[7] = -1;     // not held: nothing
    e.newBuffs[60000] = 2;  // no such art
    ExpectLogged unknown("gains buff 60000");
    field().applyActionEffects(-1, false, true);
    // Key 2 keeps 5 because 3 is shorter, key 4 goes from 1 to 3 because 2.5 is stored as a whole
    // number of rounds. Key 30 counts as an art since it was given a name above, and 7 leaves no
    // entry behind.
    EXPECT_EQ(at(i).timedBuffs, (VELTCollection{{2, 5}, {4, 3}, {30, 2}}));
    // Many unknown keys are told once, with their number.
    for (int k = 0; k < 1000; ++k)
        e.newBuffs[60000 + k] = 1;
    std::vector<std::string> lines;
    const LogSink previous = setLogSink([&lines](LogLevel, const std::string& text) { lines.push_back(text); });
    field().applyActionEffects(-1, false, true);
    // The sink refers to the local lines, so the former one is put back before ASSERT_EQ, which
    // may leave the test early.
    setLogSink(previous);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("gains 1000 buffs that are neither a state nor an art (the first 60000)"),
              std::string::npos)
        << lines[0];
}

TEST_F(ActionEffects, ThefftsTransformationAndTwoActionsChangeTheRole)
{
    setArtName(44, gbk(u8"偷天"));
    const int16_t thief = put(1, 0, 10, 10);
    const int16_t victim = put(3, 1, 11, 10);
    role(3)[RoleField::CarriedItemFirst] = 9;
    role(3)[RoleField::CarriedCountFirst] = 2;
    // The stolen art and talent are booked on the thief, who gains them, while the stolen item is
    // booked on the victim, who loses it. The art lands in the second learned slot with 900
    // experience and becomes the specialised art. One of the two carried items moves to the bag,
    // so the victim keeps 1.
    at(thief).actionEffect.stolenArt = 44;
    at(thief).actionEffect.stolenTalent = 44;
    at(thief).actionEffect.gainsTwoActions = 1;
    at(victim).actionEffect.stolenItem = 9;
    field().applyActionEffects(-1, false, true);
    EXPECT_EQ(role(1)[RoleField::ArtFirst + 1], 44);
    EXPECT_EQ(role(1)[RoleField::ArtExperienceFirst + 1], 900);
    EXPECT_EQ(role(1)[RoleField::SpecialisedArt], 44);
    EXPECT_EQ(role(1)[RoleField::Talent], 44);
    EXPECT_EQ(at(thief).actsTwice, 1);
    EXPECT_EQ(role(3)[RoleField::CarriedCountFirst], 1);
    EXPECT_EQ(getBagItemCount(9), 1);

    role(5)[RoleField::MaxLife] = 70;
    at(victim).actionEffect.transformedInto = 5;
    field().applyActionEffects(-1, false, true);
    EXPECT_EQ(at(victim).roleNumber, 5);
    // A transformed role starts with full HP, here the 70 of its new record.
    EXPECT_EQ(role(5)[RoleField::Life], 70);

    // A number that names no role is logged and refused, and the role stays what the first
    // transformation made it.
    ExpectLogged refused("turns into role 9000");
    at(victim).actionEffect.transformedInto = 9000;
    field().applyActionEffects(-1, false, true);
    EXPECT_EQ(at(victim).roleNumber, 5);
}

TEST_F(ActionEffects, EffectsTheDeathHooksBookAreAppliedByOneMoreDispatch)
{
    // The hook books 7 HP for the living while an apply is still under way. These late effects may
    // not be lost or mixed into the running set, so they come as a command of their own, without
    // an actor: 50 + 7 = 57 for the hero.
    script("有人死亡时的处理",
           "对每一个 &S所有活着角色 之中的 $i {\n    #伤 <-- ?S角色受伤资料($i)\n    $伤.生命变化 <-- 7\n}\n");
    const int16_t hero = put(1, 0, 10, 10, 50);
    role(1)[RoleField::MaxLife] = 100;
    const int16_t bandit = put(3, 1, 12, 10);
    at(bandit).actionEffect.hpChange = -120;
    field().applyActionEffects(hero, true, true);
    EXPECT_EQ(hp(hero), 57);
    ASSERT_EQ(recording.records().size(), 1u);
    EXPECT_EQ(recording.records()[0].command, CMD_APPLY_EFFECTS);
    EXPECT_EQ(recording.records()[0].actor, -1);
    // The apply's set before the command, the hooks' set in its list.
    const ReplayAction& action = recording.replay->actions.back();
    EXPECT_EQ(action.baseStates.size(), 1u);
    ASSERT_EQ(action.damageLists.size(), 1u);
    ASSERT_EQ(action.damageLists[0].size(), 1u);
    EXPECT_EQ(action.damageLists[0][0].hpChange, 7);
}

// ---------------------------------------------------------------------------
// The floating texts

std::string number(int colour, const char* value)
{
    // One coloured run: the byte 1B, one byte of colour, the text and a closing '#'. number(80,
    // "-51") gives 1B, 'P' (80), "-51" and '#'.
    return std::string("\x1B") + char(colour) + value + "#";
}
std::string label(int colour, const std::string& words)
{
    return std::string("\x1C\x0E\x1B") + char(colour) + words + "#";
}

TEST_F(ActionEffects, TheTextShowsEachLineByteForByteAndHidesCosts)
{
    // The record fixes where gains are cut: MP 200 of 300 leaves room for 100, stamina 98 for 2
    // and poison 95 for 4. HP is full, yet a gain of 30 is shown uncut. State 4 counts as held for
    // 2 rounds, which decides whether a removal is worth a line.
    RoleRecord r{};
    r[RoleField::Life] = r[RoleField::MaxLife] = 100;
    r[RoleField::Force] = 200;
    r[RoleField::MaxForce] = 300;
    r[RoleField::Stamina] = 98;
    r[RoleField::Poisoned] = 95;
    VELTCollection held{{4, 2}};
    setArtName(30, gbk(u8"狂风"));
    struct Case {
        const char* what;
        std::function<void(RoleActionEffect&)> effect;
        bool detailed;
        std::string text;
    };
    // The flags are set in one order and expected in another, so the text must follow its own
    // fixed order. A removal, 0 or -1 rounds, gives a line only for a state the role holds.
    const Case cases[] = {
        {"MP -50 hidden", [](RoleActionEffect& e) { e.mpChange = -50; }, false, ""},
        {"MP -5 hidden", [](RoleActionEffect& e) { e.mpChange = -5; }, false, ""},
        {"MP -300 hidden", [](RoleActionEffect& e) { e.mpChange = -300; }, false, ""},
        {"MP -51 shown", [](RoleActionEffect& e) { e.mpChange = -51; }, false, number(80, "-51")},
        {"MP -350 shown", [](RoleActionEffect& e) { e.mpChange = -350; }, false, number(80, "-350")},
        {"MP gain cut to what is missing", [](RoleActionEffect& e) { e.mpChange = 500; }, false, number(80, "+100")},
        {"HP loss and gain colours", [](RoleActionEffect& e) { e.hpChange = -12; }, false, number(20, "-12")},
        {"HP gain", [](RoleActionEffect& e) { e.hpChange = 30; }, false, number(240, "+30")},
        {"poison kept below 100", [](RoleActionEffect& e) { e.poisonChange = 10; }, false, number(56, "+4")},
        {"stamina only when detailed", [](RoleActionEffect& e) { e.staminaChange = 5; }, false, ""},
        {"stamina, injury and charge", [](RoleActionEffect& e) {
             e.staminaChange = 5;
             e.injuryChange = 3;
             e.chargeChange = 12;
         }, true, number(70, "+2") + number(207, "+3") + number(6, "+10")},
        {"flags in their order", [](RoleActionEffect& e) {
             e.soulCaptured = 1;
             e.dodged = 1;
             e.immuneMaxHpDamage = 1;
         }, false, label(240, "闪避") + label(240, "免疫扣生命上限") + label(240, "摄魂")},
        {"a state for 3 rounds", [](RoleActionEffect& e) { e.newBuffs[2] = 3; }, false, label(48, "盲目3回合")},
        {"an art for 2 rounds", [](RoleActionEffect& e) { e.newBuffs[30] = 2; }, false, label(240, "狂风2回合")},
        {"a held state removed", [](RoleActionEffect& e) { e.newBuffs[4] = 0; }, false, label(240, "解除剧毒")},
        {"an unheld state removed: nothing", [](RoleActionEffect& e) { e.newBuffs[5] = -1; }, false, ""},
    };
    for (const Case& c : cases) {
        RoleActionEffect e;
        e.init(0);
        c.effect(e);
        int32_t lines = 0;
        const std::string text = effectDisplayText(r, 0, held, e, c.detailed, &lines);
        EXPECT_EQ(text, c.text) << c.what;
        // Each line ends in '#', and no colour in the table is 35, the code of '#', so counting
        // the '#' of the expected text gives its number of lines.
        EXPECT_EQ(lines, int32_t(std::count(c.text.begin(), c.text.end(), '#'))) << c.what;
    }
}

TEST_F(ActionEffects, ShowingInTheHeadlessModeWaitsOnlyWhenSomethingIsShown)
{
    const int16_t i = put(3, 1, 12, 10);
    at(i).actionEffect.mpChange = -50;
    field().showActionEffects(false);
    // A change of -50 MP gives no text, so there is nothing to wait for. The single lost HP below
    // does give one. The wait shrinks by 200 ms for each step of BattleSpeed: at 3 it would be
    // 2601 - 600 = 2001 ms.
    EXPECT_EQ(nominalWaitMs, 0u);
    at(i).actionEffect.hpChange = -1;
    field().showActionEffects(false);
    EXPECT_EQ(nominalWaitMs, uint64_t(2601 - 200 * BattleSpeed));
}

// ---------------------------------------------------------------------------
// Full-charge moves

class FullCharge : public CommandGame {
protected:
    // Role 1 with its burst art 20 (learned slot 1) on the first hot key,
    // charge 9.
    int16_t burster()
    {
        strikingArt(20);
        art(20)[SkillField::AutoAtFullCharge] = 1;
        learn(1, 0, 20, 900);
        // The key counts the learned slots from 1 while learn() counts them from 0, so key 1 names
        // the art just learned in slot 0. The other two keys are -1, no hot key.
        role(1)[RoleField::ShortcutFirst] = 1;
        role(1)[RoleField::ShortcutFirst + 1] = -1;
        role(1)[RoleField::ShortcutFirst + 2] = -1;
        const int16_t i = put(1, 0, 10, 10);
        // A living enemy far from the burst, so that the battle has two sides and two living
        // roles.
        put(3, 1, 30, 30);
        at(i).charge = 9;
        return i;
    }
    std::vector<attack_info> moves() const
    {
        // An attack leaves one record for the command and one for each hit. Leaving out the hits
        // makes the size the number of moves. The recording goes on over several applies in one
        // test, so the counts add up until the next freshField().
        std::vector<attack_info> found;
        for (const attack_info& r : recording.records())
            if (r.command == CMD_ATTACK && !r.singleHit)
                found.push_back(r);
        return found;
    }
};

TEST_F(FullCharge, TheBurstComesOnlyWhenThisApplyFilledTheCharge)
{
    const int16_t i = burster();
    at(i).actionEffect.chargeChange = 1;
    field().applyActionEffects(-1, false, true);
    EXPECT_TRUE(moves().empty()) << "no reactions";

    // The charge is set to 10 by hand and the apply changes only HP. A full charge alone must not
    // set off the burst, or a role would burst again whenever anything happened to it.
    at(i).charge = 10;
    at(i).actionEffect.hpChange = -1;
    field().applyActionEffects(-1, true, true);
    EXPECT_TRUE(moves().empty()) << "full, but not raised now";

    at(i).charge = 9;
    at(i).actionEffect.chargeChange = 1;
    field().applyActionEffects(-1, true, true);
    ASSERT_EQ(moves().size(), 1u);
    const attack_info move = moves()[0];
    EXPECT_EQ(move.kindBurst, 1);
    EXPECT_EQ(move.art, 20);
    // The learned art has 900 experience, which gives level 9 here. The move aims at the burster's
    // own cell, 10, 10.
    EXPECT_EQ(move.level, 9);
    EXPECT_EQ(move.targetX, 10);
    EXPECT_EQ(move.targetY, 10);
    EXPECT_EQ(at(i).charge, 1) << "the burst spends the charge; its hit gives one back";
}

TEST_F(FullCharge, PassiveBuff974RepeatsTheBurst)
{
    const int16_t i = burster();
    at(i).passiveBuffs[974] = 1;
    at(i).actionEffect.chargeChange = 5;
    field().applyActionEffects(-1, true, true);
    // 9 + 5 is cut to 10, so the second move comes from the buff and not from the surplus charge.
    EXPECT_EQ(moves().size(), 2u);
}

TEST_F(FullCharge, WithoutAHotKeyTheStrongestTopLevelAutomaticArtBursts)
{
    const int16_t i = burster();
    role(1)[RoleField::ShortcutFirst] = -1;
    strikingArt(21);
    art(21)[SkillField::AutoAtFullCharge] = 1;
    art(21)[SkillField::Power] = 500;
    strikingArt(22);
    art(22)[SkillField::AutoAtFullCharge] = 1;
    art(22)[SkillField::Power] = 900;
    // Arts 20 and 21 are both at the top level with 900 experience and 21 wins by its power of
    // 500. Art 22 is stronger with 900, but one point of experience short, so it is passed over.
    learn(1, 1, 21, 900);
    learn(1, 2, 22, 899); // not at the top level
    at(i).actionEffect.chargeChange = 1;
    field().applyActionEffects(-1, true, true);
    ASSERT_EQ(moves().size(), 1u);
    EXPECT_EQ(moves()[0].art, 21);
}

// The burst art: a hot key names learned slot s counted from 1 (0 and below
// none); its art bursts when it is used at full charge, else the strongest
// top-level automatic art of the learned ones.  Learned: slot 1 an automatic
// art below the top level, slot 2 a plain art, slot 3 an automatic art below
// the top level, slot 4 the automatic art at the top level.
TEST_F(FullCharge, TheBurstArtFollowsTheHotKeysLearnedSlotCountedFromOne)
{
    struct Row {
        const char* what;
        int keys[3];
        int burst; // 0: none
    };
    // The key path does not ask for the top level: key 3 names slot 3 and bursts art 23 with only
    // 500 experience. Key 2 names the plain art 22, which cannot burst; the search then falls back
    // to 24 and does not slip on to slot 3, as a key counted from 0 would.
    const Row rows[] = {
        {"no hot key", {0, 0, 0}, 24},
        {"no hot key, negative", {-1, -1, -1}, 24},
        {"a hot key on an automatic art", {3, 0, 0}, 23},
        {"the second hot key on an automatic art", {0, 1, -1}, 21},
        {"a hot key on a plain art, an automatic one in the next slot", {2, 0, 0}, 24},
        {"hot keys past the learned slots and past every slot", {5, 41, 0}, 24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        role(1) = RoleRecord{};
        freshField();
        for (int a : {21, 22, 23, 24}) {
            strikingArt(a);
            art(a)[SkillField::AutoAtFullCharge] = a == 22 ? 0 : 1;
        }
        learn(1, 0, 21, 500);
        learn(1, 1, 22, 900);
        learn(1, 2, 23, 500);
        learn(1, 3, 24, 900);
        for (int k = 0; k < 3; ++k)
            role(1)[RoleField::ShortcutFirst + k] = int16_t(row.keys[k]);
        const int16_t i = put(1, 0, 10, 10);
        put(3, 1, 30, 30);
        at(i).charge = 9;
        at(i).actionEffect.chargeChange = 1;
        field().applyActionEffects(-1, true, true);
        const std::vector<attack_info> m = moves();
        ASSERT_EQ(m.size(), row.burst ? 1u : 0u);
        if (row.burst) {
            EXPECT_EQ(m[0].kindBurst, 1);
            EXPECT_EQ(m[0].art, row.burst);
        }
    }
}

TEST_F(FullCharge, TheSecretMovesChanceFollowsTheInternalArtsGrade)
{
    struct Case {
        int grade;
        int chance; // with 2 living roles
    };
    // The chance falls from 15 to 7 percent between grades 1 and 5, is 11 again at grade 6 and 0
    // at grade 7. Grade 0 stands for an internal art that is not in the set.
    const Case cases[] = {{1, 15}, {3, 11}, {5, 7}, {6, 11}, {7, 0}, {0, 0}};
    for (const Case& c : cases) {
        for (unsigned seed : {1u, 7u, 99u, 1234u}) {
            role(1) = RoleRecord{};
            freshField();
            const int16_t i = burster();
            role(1)[RoleField::InternalArt] = 40;
            strikingArt(40, ArtKind::Internal);
            gameData.internalSkillSet.clear();
            if (c.grade)
                gameData.internalSkillSet[40] = c.grade;
            recordOf(i)[RoleField::Life] = 30; // in trouble
            at(i).actionEffect.chargeChange = 1;
            // The test draws the number first to learn the outcome, then sets the same seed again
            // so that the apply draws the same one. This holds only while the secret move's draw
            // is the first rand() of the apply; an earlier draw there would shift the result.
            std::srand(seed);
            const bool expected = std::rand() % 100 < c.chance;
            std::srand(seed);
            field().applyActionEffects(-1, true, true);
            const std::vector<attack_info> m = moves();
            // A failed draw means no move whatever: with HP this low the learned burst art does
            // not step in, although its hot key is set and the charge is full.
            ASSERT_EQ(m.size(), expected ? 1u : 0u) << c.grade << " " << seed;
            if (expected) {
                EXPECT_EQ(m[0].kindSecret, 1);
            }
        }
    }
}

TEST_F(FullCharge, GradeFiveGuardsWhenNotInTroubleAndAHotKeyBeyondTheSlotsLeavesTheLearnedBurst)
{
    const int16_t i = burster();
    role(1)[RoleField::InternalArt] = 40;
    strikingArt(40, ArtKind::Internal);
    gameData.internalSkillSet[40] = 5;
    at(i).timedBuffs[181] = 2; // 40 percent
    unsigned seed = 1;
    // Looks for a seed whose first draw is below 40, so the guard is certain whatever rand() the
    // platform has. The seed is then set again, as the search has used up that draw.
    while (true) {
        std::srand(seed);
        if (std::rand() % 100 < 40)
            break;
        ++seed;
    }
    std::srand(seed);
    at(i).actionEffect.chargeChange = 1;
    field().applyActionEffects(-1, true, true);
    ASSERT_EQ(moves().size(), 1u);
    EXPECT_EQ(moves()[0].kindGuard, 1);
    EXPECT_EQ(moves()[0].art, 40);

    gameData.internalSkillSet.clear();
    role(1)[RoleField::ShortcutFirst] = 45;
    at(i).charge = 9;
    at(i).actionEffect.chargeChange = 1;
    field().applyActionEffects(-1, true, true);
    // The guard's record is still in the recording, so 2 means one new move. With the set of
    // internal arts empty no guard can come, and key 45 names no learned slot, so the learned art
    // 20 is found instead.
    EXPECT_EQ(moves().size(), 2u) << "the learned burst art still comes";
}

} // namespace
