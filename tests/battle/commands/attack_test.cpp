// The attack command and its hits, checked record by record as the replay
// keeps them: hooks, the script's takeover, hits and attacks, counters before
// and after a hit, outcome bytes in their own record, reflections, the
// great move, the depth limit and the two texts.
#include "battle/commands/hit_texts.h"
#include "command_fixture.h"

#include "support/log_guard.h"

namespace {

using Records = std::vector<std::string>;

// Sends attack commands through the battle and compares the recording with what is expected, one
// text per record. The texts give the command number, a and the actor, s for a single hit, c and
// the kind of counter (1 after a hit, 2 before it) and h with the hit's index. The hero is battle
// role 0 at 10, 10 and the bandit battle role 1 beside him. Scripts set by a test steer hits,
// counters and damage, and have to be in place before strike().
class AttackCommand : public CommandGame {
protected:
    void SetUp() override
    {
        CommandGame::SetUp();
        strikingArt(10);
        setArtName(10, gbk(u8"青禾拳"));
        hero = put(1, 0, 10, 10);
        bandit = put(3, 1, 11, 10);
        damageScript(10);
    }
    // The hero attacks the bandit's cell with art 10.
    void strike(int art = 10) { dispatch(attack(hero, int16_t(art), 11, 10)); }

    int16_t hero = 0;
    int16_t bandit = 0;
};

TEST_F(AttackCommand, AnAttackIsOneRecordAndOneRecordPerHitWithHooksAround)
{
    strike();
    EXPECT_EQ(recording.summary(), (Records{"1 a0", "1 a0 s h0"}));
    EXPECT_EQ(hp(bandit), 90);
    // The order is part of the contract with the scripts: the hooks before the attack, the script
    // for using the art, the number of hits, then the questions of the single hit up to its
    // damage, and the hooks after the attack last.
    EXPECT_EQ(calls(), (Records{"每次进攻前的处理", "battle/battle0000_run_before_attack", "使用武功时的处理",
                                "攻击方是否触发双击", "是否触发先手反击", "攻击方是否触发暴击", "攻击方是否触发逆运经脉",
                                "攻击方是否触发圣火心法", "攻击方是否触发无视装备", "计算攻击伤害", "每次进攻后的处理",
                                "battle/battle0000_run_after_attack"}));
    EXPECT_EQ(callsOf("每次进攻前的处理"), (Records{"call 每次进攻前的处理 0 1 10 10 11 10"}));
    EXPECT_EQ(callsOf("使用武功时的处理"), (Records{"call 使用武功时的处理 0 10 10 11 10 0"}));
    const attack_info& hit = recording.records()[1];
    EXPECT_EQ(hit.singleHit, 1);
    EXPECT_EQ(hit.receiver, bandit) << "the receiver last asked about";
    EXPECT_EQ(at(hero).charge, 1) << "a hit raises the charge";
}

TEST_F(AttackCommand, ALightArtAimsAtTheActorsOwnCell)
{
    strikingArt(11, ArtKind::Light);
    strike(11);
    // The last two arguments are the target. strike() asked for 11, 10, but the hook already sees
    // 10, 10, so the target is changed before the first hook runs.
    EXPECT_EQ(callsOf("每次进攻前的处理"), (Records{"call 每次进攻前的处理 0 1 11 10 10 10"}));
    EXPECT_EQ(hp(bandit), 100);
}

TEST_F(AttackCommand, AScriptThatTakesTheAttackOverEndsIt)
{
    script("使用武功时的处理", "#伤 <-- ?S角色受伤资料($参数1)\n$伤.生命变化 <-- -3\n&结果 <-- {1: 1}\n");
    strike();
    // The answer 1 ends the attack after its own record, with no hit. What the script booked is
    // still applied: 100 - 3 = 97.
    EXPECT_EQ(recording.summary(), (Records{"1 a0"}));
    EXPECT_EQ(hp(hero), 97);
    EXPECT_TRUE(callsOf("攻击方是否触发双击").empty());
    EXPECT_TRUE(callsOf("每次进攻后的处理").empty());
    EXPECT_EQ(recordOf(hero)[RoleField::Stamina], 97) << "the costs are paid";
}

TEST_F(AttackCommand, AnArtWithItsOwnScriptTakesTheSpecialPath)
{
    strikingArt(13);
    // The script is found by the art's number, 13 as skill0013. It answers 1 like a takeover, so
    // there is one record and no hit, and the charge of 2 is the script's own.
    script("skill/skill0013", "#伤 <-- ?S角色受伤资料($参数1)\n$伤.气槽变化 <-- 2\n&结果 <-- {1: 1}\n");
    strike(13);
    EXPECT_EQ(recording.summary(), (Records{"1 a0"}));
    EXPECT_EQ(callsOf("skill/skill0013"), (Records{"call skill/skill0013 0 13 10 11 10"}));
    EXPECT_EQ(at(hero).charge, 2);
}

TEST_F(AttackCommand, HitsAreCappedAtThreeAndTwoAttacksComeInOneCommand)
{
    script("攻击方是否触发双击", "$结果 <-- 5\n");
    strike();
    // The script answers 5 and gets 3 hits of 10 damage, which leaves the bandit 70 of 100 HP.
    EXPECT_EQ(recording.summary(), (Records{"1 a0", "1 a0 s h0", "1 a0 s h1", "1 a0 s h2"}));
    EXPECT_EQ(recording.records()[0].hits, 3);
    EXPECT_EQ(hp(bandit), 70);

    freshField();
    hero = put(1, 0, 10, 10);
    bandit = put(3, 1, 11, 10);
    script("攻击方是否触发双击", "$结果 <-- 0\n");
    attack_info twice = attack(hero, 10, 11, 10);
    twice.attacksTwice = 2;
    dispatch(twice);
    // An answer of 0 still gives one hit for each attack. Both hits have index 0, and only
    // attackIndex tells the first attack from the second.
    EXPECT_EQ(recording.summary(), (Records{"1 a0", "1 a0 s h0", "1 a0 s h0"}));
    EXPECT_EQ(recording.records()[1].attackIndex, 0);
    EXPECT_EQ(recording.records()[2].attackIndex, 1);
    EXPECT_EQ(artBannerText(recording.records()[2]), "") << "no banner for the second attack";
}

TEST_F(AttackCommand, AReceiverCountersAfterTheHitButACounterIsNeverCountered)
{
    // Key 0 of the damage script's answer asks for a counter. The script gives the same answer for
    // the counter's own hit, so the command itself must stop there, or the two would strike back
    // and forth.
    damageScript(10, "{0: 1}");
    strike();
    EXPECT_EQ(recording.summary(), (Records{"1 a0", "1 a0 s h0", "1 a1 c1", "1 a1 s c1 h0"}));
    const attack_info& counter = recording.records()[2];
    EXPECT_EQ(counter.receiver, hero);
    EXPECT_EQ(counter.targetX, 10);
    EXPECT_EQ(counter.level, 9);
    EXPECT_EQ(counter.moveX, -1);
    EXPECT_EQ(hp(hero), 90);
    EXPECT_EQ(callsOf("每次进攻前的处理").size(), 1u) << "no hooks for the counter";
    EXPECT_EQ(at(bandit).charge, 0) << "a counter's hit gives no charge";
}

TEST_F(AttackCommand, PreemptiveCountersComeBeforeTheirHitAndOneThatKillsDropsIt)
{
    script("是否触发先手反击", "$结果 <-- 1\n");
    script("攻击方是否触发暴击", "$结果 <-- 1\n");
    strike();
    EXPECT_EQ(recording.summary(), (Records{"1 a0", "1 a1 c2", "1 a1 s c2 h0", "1 a0 s h0"}));
    EXPECT_EQ(recording.records()[3].critical, 1) << "the outcome bytes in the hit's own record";
    EXPECT_EQ(recording.records()[2].critical, 1) << "the counter's hit had its own critical";
    EXPECT_EQ(recording.records()[0].critical, 0);

    freshField();
    // The hero has 5 HP and the counter deals 10, so he falls before his own hit. That hit may not
    // be recorded or deal damage, which the bandit's full 100 HP shows.
    hero = put(1, 0, 10, 10, 5);
    bandit = put(3, 1, 11, 10);
    strike();
    EXPECT_EQ(recording.summary(), (Records{"1 a0", "1 a1 c2", "1 a1 s c2 h0"}));
    EXPECT_FALSE(at(hero).alive);
    EXPECT_EQ(hp(bandit), 100);
}

TEST_F(AttackCommand, TheSecondOfTwoAttacksLeavesTheCounterRecordsAlone)
{
    damageScript(10, "{0: 1}");
    script("攻击方是否触发双击", "$结果 <-- 2\n");
    attack_info twice = attack(hero, 10, 11, 10);
    twice.attacksTwice = 2;
    dispatch(twice);
    // Each attack: two hits, each countered by a counter of two hits.
    ASSERT_EQ(recording.records().size(), 17u);
    EXPECT_EQ(recording.records()[0].hits, 2);
    EXPECT_EQ(recording.records()[0].attackIndex, 0) << "the command's record is written once";
    std::vector<int> heroHits;
    for (const attack_info& r : recording.records())
        if (r.actor == bandit) {
            EXPECT_EQ(r.counter, 1);
            EXPECT_EQ(r.attackIndex, 0);
        } else if (r.singleHit) {
            heroHits.push_back(r.attackIndex);
        }
    EXPECT_EQ(heroHits, (std::vector<int>{0, 0, 1, 1}));
}

TEST_F(AttackCommand, AShowDamageHookSettingOffAMoveLeavesTheHitItsOwnRecord)
{
    strikingArt(20);
    art(20)[SkillField::AutoAtFullCharge] = 1;
    learn(1, 0, 20, 900);
    role(1)[RoleField::ShortcutFirst] = 0;
    script("攻击方是否触发暴击", "$结果 <-- 1\n");
    // While the hero's hit is still being worked out, its damage script fills the charge and shows
    // the effects, and a burst starts inside it. By then the hit's record is no longer the last
    // one, so its outcome must be written to its own place. The test for art 10 keeps the burst
    // with art 20 from running the same branch again.
    script("计算攻击伤害", "如果 $参数1 = 0 且 $参数3 = 10 那么 {\n"
                          "    #伤 <-- ?S角色受伤资料(0)\n    $伤.气槽变化 <-- 10\n    ?S显示伤害(0)\n}\n"
                          "&结果 <-- {0: 0}\n");
    // A playback answers the damage query from the record: what the script
    // applies meanwhile is applied, not recorded.
    ExpectLogged unrecorded("\"计算攻击伤害\" runs in action 0 are not recorded");
    strike();
    ASSERT_GE(recording.records().size(), 4u);
    EXPECT_EQ(recording.records()[1].singleHit, 1);
    EXPECT_EQ(recording.records()[1].critical, 1) << "written into the hit's own record";
    EXPECT_EQ(recording.records()[2].kindBurst, 1);
    EXPECT_EQ(recording.records()[3].kindBurst, 1);
    EXPECT_EQ(recording.records()[3].art, 20) << "the burst's hit keeps its own bytes";
}

TEST_F(AttackCommand, ReflectedDamageAsksTheScriptTheOtherWayRoundCappedAt255)
{
    damageScript(10, "{1: 200, 3: 56.5}");
    strike();
    const Records damage = callsOf("计算攻击伤害");
    ASSERT_EQ(damage.size(), 2u);
    // The reflected amounts add up to 256.5 and are cut to 255, the 13th argument. Bandit and hero
    // have changed places, and the hero loses the script's 10 HP. The answer to a reflection is
    // not reflected again, so there are two calls.
    EXPECT_EQ(damage[1], "call 计算攻击伤害 1 0 10 10 0 0 0 0 0 0 0 0 255 0 0 0");
    EXPECT_EQ(hp(hero), 90);
    EXPECT_EQ(recording.summary(), (Records{"1 a0", "1 a0 s h0"})) << "a reflection is no record";
}

TEST_F(AttackCommand, ADodgingReceiverReflectsNothingButStillCounters)
{
    // The 13th argument is 0 for an ordinary hit, so the script marks a dodge there. Its answer
    // asks for both a counter and 30 reflected damage, and the dodge cancels only the second.
    script("计算攻击伤害", "如果 $参数13 = 0 那么 {\n    #伤 <-- ?S角色受伤资料($参数2)\n    $伤.是否闪避 <-- 1\n}\n"
                          "&结果 <-- {0: 1, 1: 30}\n");
    strike();
    EXPECT_EQ(callsOf("计算攻击伤害").size(), 2u) << "the hit and the counter's hit, no reflection";
    EXPECT_EQ(recording.summary(), (Records{"1 a0", "1 a0 s h0", "1 a1 c1", "1 a1 s c1 h0"}));
}

TEST_F(AttackCommand, DamageSentAsideGoesToTheFirstNeighbourOnTheAttackersSide)
{
    const int16_t ally = put(2, 0, 11, 11);    // (0, +1) from the bandit
    put(4, 1, 11, 9);                          // the bandit's own side: skipped
    damageScript(10, "{2: 7}");
    strike();
    // The second call has the bandit as the attacker and the ally as the receiver, so the damage
    // passes on from the one who was hit.
    const Records damage = callsOf("计算攻击伤害");
    ASSERT_EQ(damage.size(), 2u);
    EXPECT_EQ(damage[1].substr(0, std::string("call 计算攻击伤害 1 2").size()),
              "call 计算攻击伤害 " + std::to_string(bandit) + " " + std::to_string(ally));
}

TEST_F(AttackCommand, AHealingArtReachesTheActorsSideTheActorIncluded)
{
    strikingArt(14);
    art(14)[SkillField::DamageKind] = 2;
    art(14)[SkillField::AreaType] = 3;
    art(14)[SkillField::AreaSize] = 1;
    const int16_t ally = put(2, 0, 9, 10);
    dispatch(attack(hero, 14, 10, 10));
    const Records damage = callsOf("计算攻击伤害");
    // Two calls for the hero and the ally at 9, 10. The bandit stands next to the target cell too,
    // but is not asked about.
    ASSERT_EQ(damage.size(), 2u);
    EXPECT_EQ(damage[0].substr(0, std::string("call 计算攻击伤害 0 0").size()), "call 计算攻击伤害 0 0");
    EXPECT_EQ(damage[1].substr(0, std::string("call 计算攻击伤害 0 2").size()),
              "call 计算攻击伤害 0 " + std::to_string(ally));
}

TEST_F(AttackCommand, TheGreatMoveFollowsWhenTheScriptNamesIt)
{
    strikingArt(12);
    art(12)[SkillField::TriggerArt] = 10;
    setArtName(12, gbk(u8"流云"));
    script("是否触发附带的大绝", "如果 $参数3 = 12 那么 $结果 <-- 12\n");
    strike();
    EXPECT_EQ(callsOf("是否触发附带的大绝"), (Records{"call 是否触发附带的大绝 0 10 12"}));
    // The attack, its hit, the great move and that move's hit. The great move aims at column 10,
    // the hero's own, not at the bandit's 11.
    ASSERT_EQ(recording.records().size(), 4u);
    const attack_info& great = recording.records()[2];
    EXPECT_EQ(great.greatMove, 1);
    EXPECT_EQ(great.art, 12);
    EXPECT_EQ(great.targetX, 10);
    EXPECT_EQ(artBannerText(great), std::string("\x1E\x1B") + char(33) + "青禾拳·流云");
}

TEST_F(AttackCommand, AScriptChargingOnEveryHitStopsAtTheDepthLimit)
{
    strikingArt(20);
    art(20)[SkillField::AutoAtFullCharge] = 1;
    // The burst aims at the hero's own cell, and an area of 1 reaches the bandit beside him. So
    // the burst's hit asks the damage script again, which fills the charge and starts the next
    // burst. No HP is lost, so nothing but the depth limit ends the chain.
    art(20)[SkillField::AreaType] = 3;
    art(20)[SkillField::AreaSize] = 1;
    learn(1, 0, 20, 900);
    role(1)[RoleField::ShortcutFirst] = 0;
    script("计算攻击伤害", "#伤 <-- ?S角色受伤资料($参数1)\n$伤.气槽变化 <-- 20\n&结果 <-- {0: 0}\n");
    ExpectLogged deep("nested 32 deep is skipped");
    strike();
    EXPECT_GT(recording.records().size(), 20u);
}

// ---------------------------------------------------------------------------
// The texts

TEST(HitTexts, TheBannerNamesTheKindOfMoveInItsColour)
{
    SmallGame game;
    SmallGame::setArtName(10, "青禾拳");
    struct Case {
        const char* what;
        std::function<void(attack_info&)> change;
        std::string text;
    };
    const std::string start = "\x1E\x1B";
    const Case cases[] = {
        {"plain", [](attack_info&) {}, "青禾拳"},
        {"burst", [](attack_info& c) { c.kindBurst = 1; }, start + char(6) + "爆发·青禾拳"},
        {"assist", [](attack_info& c) { c.assist = 1; }, start + char(6) + "援助·青禾拳"},
        {"full strike", [](attack_info& c) { c.fullStrike = 1; }, start + char(6) + "全力一击·青禾拳"},
        {"secret", [](attack_info& c) { c.kindSecret = 1; }, start + char(36) + "奥义·青禾拳"},
        {"guard", [](attack_info& c) { c.kindGuard = 1; }, start + char(20) + "护体·青禾拳"},
        {"a great move without its trigger", [](attack_info& c) { c.greatMove = 1; }, "青禾拳"},
        {"the second hit of a double", [](attack_info& c) {
             c.hits = 2;
             c.hitIndex = 1;
         }, ""},
        {"another command", [](attack_info& c) { c.command = CMD_POISON; }, ""},
    };
    // Each row starts from a new record, so a flag set for one kind of move cannot colour the
    // next. A great move whose trigger art is unknown shows its bare name, and a later hit of a
    // double stays without a banner, as the first has shown it.
    for (const Case& c : cases) {
        attack_info command(-1);
        command.command = CMD_ATTACK;
        command.art = 10;
        c.change(command);
        EXPECT_EQ(artBannerText(command), c.text) << c.what;
    }
}

TEST(HitTexts, TheOutcomeWordsLoseTheirLastCharacter)
{
    attack_info c(-1);
    EXPECT_EQ(hitFlagsText(c), "");
    c.counter = 1;
    c.hits = 3;
    c.critical = 1;
    c.kindGuard = 1;
    // The words end in '#' as separator and the last one is cut off. The order is fixed: counter,
    // number of hits, critical, guard.
    EXPECT_EQ(hitFlagsText(c), "|y反击#|g三击#|r暴击#|r神功护体");
    c.counter = 2;
    c.hitIndex = 1;
    c.hits = 0;
    c.critical = 0;
    c.kindGuard = 0;
    c.reverseMeridian = c.holyFlame = c.ignoreArmour = 1;
    EXPECT_EQ(hitFlagsText(c), "|y先手反击#|b无视系数防御#|b圣火心法#|b无视装备防御");
}

} // namespace
