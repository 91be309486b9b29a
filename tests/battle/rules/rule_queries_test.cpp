// The rule queries: when each script is asked and with what, the answers of
// playback, the second attack's remembered double hit, the costs of an
// attack, an art's own script and whether an art may be used.
#include "battle/battle_fixture.h"

#include "world/rules/bag.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Tests the questions the battle puts to its rule scripts and the decisions built on them. The
// fixture sets up a field with role 0 against role 1 and gives each of six queries a small script
// that answers 1; a case changes an attack_info, calls the query and compares both the answer and
// the trace of script calls. The trace adds up until it is cleared, so the cases clear it before
// the call they look at. Later cases cover playback, the costs booked into the actor's pending
// effect, an art's own script and the check whether an art may be used.
const std::string kDouble = "攻击方是否触发双击";
const std::string kCritical = "攻击方是否触发暴击";
const std::string kReverse = "攻击方是否触发逆运经脉";
const std::string kFire = "攻击方是否触发圣火心法";
const std::string kIgnore = "攻击方是否触发无视装备";
const std::string kCounter = "是否触发先手反击";

class RuleQueries : public BattleGame {
protected:
    void SetUp() override
    {
        BattleGame::SetUp();
        // Art 5 harms, art 6 heals.
        art(5)[SkillField::DamageKind] = 0;
        art(6)[SkillField::DamageKind] = 2;
        // Role 0 and role 1 get battle indexes 0 and 1, the actor and the receiver that attack()
        // fills in.
        lineUp(0, {0}, {1});
        CObjBattle& field = makeField();
        field.setupRoles();
        field.bindBattleVariables();
        // The scripts answer 1, so a query answered without its script being run can be told apart
        // by giving the command or the script another value.
        for (const std::string& query : {kDouble, kCritical, kReverse, kFire, kIgnore, kCounter})
            script(query, "$结果 <-- 1\n");
    }
    // An attack of role 0 on role 1 with the art.
    static attack_info attack(int16_t art)
    {
        attack_info c(0);
        c.receiver = 1;
        c.command = CMD_ATTACK;
        c.art = art;
        return c;
    }
    // The queries asked (the script names of the trace's calls).
    std::set<std::string> asked(const attack_info& c)
    {
        trace.clear();
        CObjBattle& f = field();
        // The calls run in a fixed order, on which the list of traced calls with arguments below
        // depends. The set returned here forgets the order and tells only which scripts were run.
        f.askDoubleAttack(c);
        f.askCritical(c);
        f.askReverseMeridians(c);
        f.askSacredFire(c);
        f.askIgnoreEquipment(c);
        f.askPreemptiveCounter(c);
        std::set<std::string> names;
        // A trace line reads "call name arguments". The cut starts behind the five characters of
        // "call " and ends at the next space, which leaves the script's name.
        for (const std::string& line : traced("call "))
            names.insert(line.substr(5, line.find(' ', 5) - 5));
        return names;
    }
};

TEST_F(RuleQueries, EachQueryIsAskedOnlyWhereItsRulesAllow)
{
    struct Case {
        const char* name;
        std::function<void(attack_info&)> change;
        std::set<std::string> expected;
    };
    const std::set<std::string> all = {kDouble, kCritical, kReverse, kFire, kIgnore, kCounter};
    // The double hit and the pre-emptive counter have the tightest rules: great moves, burst moves
    // and reflected damage drop both. A follow-up drops only the double hit, while a
    // counter-attack and a second hit drop only the counter. The critical hit is the one query
    // that needs no harming art, and secret and guard moves ask nothing at all.
    const Case cases[] = {
        {"an ordinary attack", [](attack_info&) {}, all},
        {"a healing art asks only for the critical hit", [](attack_info& c) { c.art = 6; }, {kCritical}},
        {"no art", [](attack_info& c) { c.art = -1; }, {kCritical}},
        {"an art beyond the table is none", [](attack_info& c) { c.art = 5000; }, {kCritical}},
        {"a partner's follow-up", [](attack_info& c) { c.assist = 1; },
         {kCritical, kReverse, kFire, kIgnore, kCounter}},
        {"a great move", [](attack_info& c) { c.greatMove = 1; }, {kCritical, kReverse, kFire, kIgnore}},
        {"a secret move", [](attack_info& c) { c.kindSecret = 1; }, {}},
        {"a guard move", [](attack_info& c) { c.kindGuard = 1; }, {}},
        {"a burst move", [](attack_info& c) { c.kindBurst = 1; }, {kCritical, kReverse, kFire, kIgnore}},
        {"a counter-attack", [](attack_info& c) { c.counter = 1; }, {kDouble, kCritical, kReverse, kFire, kIgnore}},
        {"the second hit", [](attack_info& c) { c.hitIndex = 1; }, {kDouble, kCritical, kReverse, kFire, kIgnore}},
        {"reflected damage", [](attack_info& c) { c.reflected = 9; }, {kCritical, kReverse, kFire, kIgnore}},
    };
    for (const Case& c : cases) {
        // Each case starts from a new plain attack, so its change does not reach the next one.
        attack_info command = attack(5);
        c.change(command);
        EXPECT_EQ(asked(command), c.expected) << c.name;
    }
    // The arguments as the scripts receive them.
    attack_info command = attack(5);
    command.counter = 1;
    asked(command);
    // The pre-emptive counter is missing from this list because the command is itself a
    // counter-attack. It is asked by itself below with a plain attack, and gets the actor, the
    // receiver, the art and a 0.
    EXPECT_EQ(traced("call "), (std::vector<std::string>{"call " + kDouble + " 0 5 1", "call " + kCritical + " 0 5 1",
                                                         "call " + kReverse + " 0 5", "call " + kFire + " 0 5",
                                                         "call " + kIgnore + " 0 5"}));
    trace.clear();
    field().askPreemptiveCounter(attack(5));
    EXPECT_EQ(trace, (std::vector<std::string>{"call " + kCounter + " 0 1 5 0"}));
}

TEST_F(RuleQueries, ArtEightEightOneNeitherHarmsNorHealsInTheSkipRules)
{
    // As a signed 16-bit number, 50000 becomes -15536, so the kind of art 881 is neither 0 (harms)
    // nor 2 (heals). Of the six queries only the double hit is then left out.
    art(881)[SkillField::DamageKind] = int16_t(uint16_t(50000));
    EXPECT_EQ(asked(attack(881)), (std::set<std::string>{kCritical, kReverse, kFire, kIgnore, kCounter}));
}

TEST_F(RuleQueries, TheSecondOfTwoAttacksTakesTheFirstAttacksDoubleHitWithoutAsking)
{
    script(kDouble, "$结果 <-- 2\n");
    CObjBattle& f = field();
    attack_info first = attack(5);
    first.attacksTwice = 2;
    EXPECT_EQ(f.askDoubleAttack(first), 2);
    EXPECT_EQ(f.roleAt(0)->lastDoubleAttackCount, 2);
    // The script now answers 0, so the 2 expected for the second attack can only come from what
    // the role remembered of the first.
    script(kDouble, "$结果 <-- 0\n");
    trace.clear();
    attack_info second = first;
    second.attackIndex = 1;
    EXPECT_EQ(f.askDoubleAttack(second), 2);
    EXPECT_TRUE(trace.empty());
    // The memory is used up by the next question, whichever attack it is for.
    EXPECT_EQ(f.askDoubleAttack(second), 0);
    // One attack per turn remembers nothing.
    script(kDouble, "$结果 <-- 3\n");
    EXPECT_EQ(f.askDoubleAttack(attack(5)), 3);
    // The answer 3 is returned but not kept, because this command does not strike twice. A kept 3
    // would be handed to a later second attack by mistake.
    EXPECT_EQ(f.roleAt(0)->lastDoubleAttackCount, 0);
    // No actor, or one outside the field: 0, nothing asked.
    trace.clear();
    attack_info nobody = attack(5);
    nobody.actor = 7;
    EXPECT_EQ(f.askDoubleAttack(nobody), 0);
    nobody.actor = -1;
    EXPECT_EQ(f.askDoubleAttack(nobody), 0);
    EXPECT_TRUE(trace.empty());
}

TEST_F(RuleQueries, PlaybackAnswersFromTheRecordAndAsksNothing)
{
    CObjBattle& f = field();
    f.playback = true;
    attack_info c = attack(5);
    // Three hits and a sacred fire of 0 differ from the 1 that the scripts would answer, so these
    // values can only come from the recorded command.
    c.hits = 3;
    c.critical = 1;
    c.reverseMeridian = 1;
    c.holyFlame = 0;
    c.ignoreArmour = 1;
    trace.clear();
    EXPECT_EQ(f.askDoubleAttack(c), 3);
    EXPECT_EQ(f.askCritical(c), 1);
    EXPECT_EQ(f.askReverseMeridians(c), 1);
    EXPECT_EQ(f.askSacredFire(c), 0);
    EXPECT_EQ(f.askIgnoreEquipment(c), 1);
    // Queries without a recorded member to answer from give a neutral result in playback: 0 here,
    // and an empty table and an empty text below.
    EXPECT_EQ(f.askPreemptiveCounter(c), 0);
    EXPECT_TRUE(f.computeDamageTable(c, false).empty());
    EXPECT_EQ(f.askMedicineAllowed(0, 1), "");
    EXPECT_TRUE(trace.empty());
}

TEST_F(RuleQueries, TheDamageAndMedicineQueriesPassTheirArguments)
{
    // The script hands two of its arguments back as its answer, the 16th under key 0 and the 4th
    // under key 1, so the case can read them from the returned table.
    script("计算攻击伤害", "&结果 <-- {0: $参数16, 1: $参数4}\n");
    script("战场上是否能吃药", "~结果 <-- \"不能\"\n");
    CObjBattle& f = field();
    attack_info c = attack(5);
    // Levels are passed to scripts counted from 1: this 4 arrives as the 5 in fourth place.
    c.level = 4;
    c.critical = 1;
    c.hits = 2;
    c.attacksTwice = 1;
    c.reverseMeridian = 1;
    c.holyFlame = 1;
    c.ignoreArmour = 1;
    c.hitIndex = 2;
    c.attackIndex = 1;
    c.reflected = 7;
    c.counter = 2;
    c.fullStrike = 1;
    trace.clear();
    const VELTCollection estimate = f.computeDamageTable(c, true);
    EXPECT_EQ(trace, (std::vector<std::string>{"call 计算攻击伤害 0 1 5 5 1 2 1 1 1 1 2 1 7 1 1 2"}));
    ASSERT_NE(estimate.find(0), nullptr);
    EXPECT_EQ(*estimate.find(0), 2);
    // The same command is used with false instead of true, and the 16th argument changes from 2 to
    // 0. It therefore follows the second parameter and not the command.
    EXPECT_EQ(*f.computeDamageTable(c, false).find(0), 0);
    EXPECT_EQ(f.askMedicineAllowed(1, 9), "不能");
    EXPECT_EQ(trace.back(), "call 战场上是否能吃药 1 9");
}

TEST_F(RuleQueries, AnAttackBooksItsCostsIntoTheActorsPendingEffect)
{
    art(5)[SkillField::Charge] = 3;
    art(5)[SkillField::ForceCost] = 2;
    struct Case {
        const char* name;
        std::function<void(attack_info&, CObjBattle&)> change;
        int charge, stamina, mp;
    };
    // A plain attack books the art's own charge of 3 along with 3 stamina and 10 mp. A full strike
    // or a special move costs 10 charge instead, and the special move costs nothing else. Without
    // an art only the stamina is left.
    const Case cases[] = {
        {"an ordinary attack", [](attack_info&, CObjBattle&) {}, -3, -3, -10},
        {"a full strike costs a full charge", [](attack_info& c, CObjBattle&) { c.fullStrike = 1; }, -10, -3, -10},
        {"no art: stamina only", [](attack_info& c, CObjBattle&) { c.art = -1; }, 0, -3, 0},
        {"a special move", [](attack_info& c, CObjBattle&) { c.kindBurst = 1; }, -10, 0, 0},
        {"a follow-up is free", [](attack_info& c, CObjBattle&) { c.assist = 1; }, 0, 0, 0},
        {"a counter-attack is free", [](attack_info& c, CObjBattle&) { c.counter = 1; }, 0, 0, 0},
        {"a counter-attack under buff 908",
         [](attack_info& c, CObjBattle& f) {
             // An ordinary counter-attack is free, but with this buff it costs 1 stamina. A
             // pre-emptive counter, marked by 2, costs that 1 without the buff.
             c.counter = 1;
             f.roleAt(0)->timedBuffs[908] = 2;
         },
         0, -1, 0},
        {"a pre-emptive counter", [](attack_info& c, CObjBattle&) { c.counter = 2; }, 0, -1, 0},
        {"not an attack", [](attack_info& c, CObjBattle&) { c.command = CMD_HEAL; }, 0, 0, 0},
        {"a fallen actor", [](attack_info&, CObjBattle& f) { f.roleAt(0)->alive = 0; }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CObjBattle& f = field();
        // The cases share one field, so the actor is revived, its buffs are removed and the
        // pending costs cleared; otherwise a fallen actor or buff 908 would carry over into the
        // next case.
        f.roleAt(0)->alive = 1;
        f.roleAt(0)->timedBuffs.clear();
        f.clearActionEffects();
        attack_info command = attack(5);
        c.change(command, f);
        f.chargeAttackCosts(command);
        const RoleActionEffect& effect = f.roleAt(0)->actionEffect;
        EXPECT_EQ(effect.chargeChange, c.charge) << c.name;
        EXPECT_EQ(effect.staminaChange, c.stamina) << c.name;
        EXPECT_EQ(effect.mpChange, c.mp) << c.name;
    }
}

TEST_F(RuleQueries, AnArtsOwnScriptTakesTheAttackWhenItAnswersATable)
{
    art(5)[SkillField::Charge] = 2;
    CObjBattle& f = field();
    attack_info c = attack(5);
    c.level = 2;
    c.targetX = 11;
    c.targetY = 20;
    EXPECT_EQ(f.runArtScript(c), -1); // no script
    // The script is found by the art's number padded to four digits. A table with an entry in it
    // means that the script has taken over the attack.
    script("skill/skill0005", "&结果 <-- {1: 1}\n");
    trace.clear();
    EXPECT_EQ(f.runArtScript(c), 0);
    // The arguments are the actor, the art, the level counted from 1 (2 becomes 3) and the target
    // cell.
    EXPECT_EQ(trace, (std::vector<std::string>{"call skill/skill0005 0 5 3 11 20"}));
    // When the script takes the attack, runArtScript books the art's costs itself: the charge of 2
    // is in the pending effect without a call of chargeAttackCosts here.
    EXPECT_EQ(f.roleAt(0)->actionEffect.chargeChange, -2);
    script("skill/skill0005", "&结果 <-- {}\n");
    // An empty table counts as no answer. The attack is left to the ordinary rules, and the charge
    // must stay at -2, with nothing booked a second time.
    EXPECT_EQ(f.runArtScript(c), -1);
    EXPECT_EQ(f.roleAt(0)->actionEffect.chargeChange, -2);
    trace.clear();
    c.counter = 1;
    // A counter-attack never gets to the art's script, nor does an art number beyond the table.
    // The empty trace at the end shows that both were turned down before a script ran.
    EXPECT_EQ(f.runArtScript(c), -1);
    c.counter = 0;
    c.art = 5000;
    EXPECT_EQ(f.runArtScript(c), -1);
    EXPECT_TRUE(trace.empty());
}

TEST_F(RuleQueries, WhetherAnArtMayBeUsedNow)
{
    art(5)[SkillField::Charge] = 2;
    gameData.lightSkillSet[7] = 0; // art 7 is special
    struct Case {
        const char* name;
        int16_t art;
        std::function<void(attack_info&, CObjBattle&)> change;
        bool allowed;
    };
    // The rows come in pairs around a limit where there is one: stamina 9 fails and 10 passes,
    // silver 49999 fails and 50000 passes at a price of 50000. An internal art with the value 3 is
    // refused, while 7 is allowed.
    const Case cases[] = {
        {"a trained art", 5, [](attack_info&, CObjBattle&) {}, true},
        {"no art", -1, [](attack_info&, CObjBattle&) {}, false},
        {"an art beyond the table", 5000, [](attack_info&, CObjBattle&) {}, false},
        {"an actor beyond the field", 5, [](attack_info& c, CObjBattle&) { c.actor = 9; }, false},
        {"charge below the cost", 5, [](attack_info&, CObjBattle& f) { f.roleAt(0)->charge = 1; }, false},
        {"stamina 9", 5, [](attack_info&, CObjBattle&) { role(0)[RoleField::Stamina] = 9; }, false},
        {"stamina 10", 5, [](attack_info&, CObjBattle&) { role(0)[RoleField::Stamina] = 10; }, true},
        {"the player's second attack with the same art", 5,
         [](attack_info& c, CObjBattle& f) {
             c.attacksTwice = 1;
             c.attackIndex = 1;
             // turnArt holds the art of the turn's first attack. Repeating it in the second is
             // refused for the player, and a later row allows the same repeat to a role with
             // aiType 2.
             f.turnArt = 5;
         },
         false},
        {"the player's second attack with a special art", 7,
         [](attack_info& c, CObjBattle&) {
             // turnArt stays at -1 in this row, so the refusal comes from art 7 being special and
             // not from a repeat.
             c.attacksTwice = 1;
             c.attackIndex = 1;
         },
         false},
        {"the computer's second attack with the same art", 5,
         [](attack_info& c, CObjBattle& f) {
             c.attacksTwice = 1;
             c.attackIndex = 1;
             f.turnArt = 5;
             f.roleAt(0)->aiType = 2;
         },
         true},
        {"an internal art used 3 times", 5, [](attack_info&, CObjBattle&) { gameData.internalSkillSet[5] = 3; },
         false},
        {"an internal art at 7", 5, [](attack_info&, CObjBattle&) { gameData.internalSkillSet[5] = 7; }, true},
        {"881 with silver 49999", 881, [](attack_info&, CObjBattle&) { gainOrLoseItem(174, 49999); }, false},
        {"881 with silver 50000", 881, [](attack_info&, CObjBattle&) { gainOrLoseItem(174, 50000); }, true},
        {"881 at its least price", 881, [](attack_info&, CObjBattle&) { gainOrLoseItem(174, 10000); }, true},
    };
    for (const Case& c : cases) {
        CObjBattle& f = field();
        // The starting state is one in which art 5 may be used: a charge of 5 against a cost of 2,
        // full stamina and no art used yet this turn. A refusal then has its cause in the case's
        // own change.
        f.roleAt(0)->charge = 5;
        f.roleAt(0)->aiType = 0;
        f.turnArt = -1;
        role(0)[RoleField::Stamina] = 100;
        gameData.internalSkillSet.clear();
        // Taking away the whole current amount brings the silver to 0, so that the amounts gained
        // in the cases for art 881 are also the totals.
        gainOrLoseItem(174, -getSilverCount());
        attack_info command = attack(c.art);
        c.change(command, f);
        // Every change of the bag sets the price anew; the case's price after it.
        if (c.art == 881 && std::string(c.name) != "881 at its least price")
            art(881)[SkillField::DamageKind] = int16_t(uint16_t(50000));
        EXPECT_EQ(f.mayUseArt(command, c.art), c.allowed) << c.name;
    }
}

} // namespace
