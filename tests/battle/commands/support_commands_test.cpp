// The support commands: the scripts they ask, with what, the fixed costs,
// who is credited, the throw-back and the change of art.
#include "battle/commands/support_commands.h"
#include "command_fixture.h"

#include "support/log_guard.h"
#include "world/rules/bag.h"

namespace {

// Runs the commands that support or harm without an ordinary attack: rest, charge, detox, poison,
// healing, medicine, hidden weapons and a change of art. Hero, ally and bandit stand side by side
// in one row. A test gives a script its answer, dispatches a command and reads three things: the
// arguments the script was called with, the changes in the role records and the bag, and the
// records the replay kept.
class SupportCommands : public CommandGame {
protected:
    void SetUp() override
    {
        CommandGame::SetUp();
        // The order of placing gives the battle indices 0, 1 and 2, which the expected call lines
        // below spell out as numbers.
        hero = put(1, 0, 10, 10);
        ally = put(2, 0, 11, 10);
        bandit = put(3, 1, 12, 10);
    }
    // Without a cell the target stays (-1, -1), as for commands that aim at nobody.
    attack_info command(int16_t code, int x = -1, int y = -1)
    {
        attack_info c(hero);
        c.command = code;
        c.targetX = int16_t(x);
        c.targetY = int16_t(y);
        return c;
    }
    int stamina(int16_t i) { return recordOf(i)[RoleField::Stamina]; }

    int16_t hero = 0, ally = 0, bandit = 0;
};

TEST_F(SupportCommands, RestAndChargeAskTheirScriptAndApplyInDetail)
{
    script("休息", "#伤 <-- ?S角色受伤资料($参数1)\n$伤.体力变化 <-- 20\n$伤.气槽变化 <-- 1\n");
    // Lowered so that the script's gain shows in full: 50 + 20 = 70.
    recordOf(hero)[RoleField::Stamina] = 50;
    dispatch(command(CMD_REST));
    EXPECT_EQ(callsOf("休息"), (std::vector<std::string>{"call 休息 0"}));
    EXPECT_EQ(stamina(hero), 70);
    EXPECT_EQ(at(hero).charge, 1);
    EXPECT_EQ(recording.summary(), (std::vector<std::string>{"9 a0"})) << "no full-charge move asked";
    dispatch(command(CMD_CHARGE));
    EXPECT_EQ(callsOf("蓄力"), (std::vector<std::string>{"call 蓄力 0"}));
}

TEST_F(SupportCommands, DetoxHealAndPoisonTreatTheirSideInTheAreaAndPayTheirStamina)
{
    dispatch(command(CMD_DETOX, 11, 10));
    EXPECT_EQ(callsOf("解毒"), (std::vector<std::string>{"call 解毒 0 1"}));
    EXPECT_EQ(stamina(hero), 95);
    // The area holds only the bandit, and detox treats the actor's own side, so the script is not
    // asked again.
    dispatch(command(CMD_DETOX, 12, 10));
    EXPECT_EQ(callsOf("解毒").size(), 1u) << "not the enemy";

    dispatch(command(CMD_POISON, 12, 10));
    EXPECT_EQ(callsOf("用毒"), (std::vector<std::string>{"call 用毒 0 2"}));
    EXPECT_EQ(stamina(hero), 87);

    // Sets the life and the flag at odds. The single call has the hero, index 0, treating itself:
    // the ally is passed over for having no life and the bandit for its side, though all three are
    // in the published area.
    recordOf(ally)[RoleField::Life] = 0; // still marked alive
    dispatch(command(CMD_HEAL_GROUP, 10, 10));
    EXPECT_EQ(callsOf("医疗"), (std::vector<std::string>{"call 医疗 0 0 1"}));
    EXPECT_EQ(stamina(hero), 82);
    EXPECT_EQ(field().rolesInArea.size(), 3u) << "the area's roles published, living or not";
}

TEST_F(SupportCommands, APoisonKillCreditsNobody)
{
    // Takes 500 from a bandit with 100 life. The death script is told the whole 500, not the 100
    // that were left.
    script("用毒", "#伤 <-- ?S角色受伤资料($参数2)\n$伤.生命变化 <-- -500\n");
    dispatch(command(CMD_POISON, 12, 10));
    EXPECT_FALSE(at(bandit).alive);
    EXPECT_EQ(at(hero).kills, 0);
    EXPECT_EQ(callsOf("有人死亡时的处理"), (std::vector<std::string>{"call 有人死亡时的处理 2 500"}));
}

TEST_F(SupportCommands, MedicineIsEatenThroughTheScriptAndNotShown)
{
    script("战斗中吃药", "#伤 <-- ?S角色受伤资料($参数1)\n$伤.生命变化 <-- 5\n");
    recordOf(ally)[RoleField::Life] = 50;
    attack_info c = command(CMD_MEDICINE_OTHER);
    c.receiver = ally;
    c.item = 7;
    dispatch(c);
    // The script gets the receiver and the item; the hero who gives the medicine is not among its
    // arguments.
    EXPECT_EQ(callsOf("战斗中吃药"), (std::vector<std::string>{"call 战斗中吃药 1 7"}));
    EXPECT_EQ(hp(ally), 55);
    // No waiting time has been added up, so nothing was played on screen.
    EXPECT_EQ(nominalWaitMs, 0u);
}

TEST_F(SupportCommands, AHiddenWeaponIsThrownBackOnceAndUsedUpByTheFirstThrower)
{
    gainOrLoseItem(9, 2);
    role(3)[RoleField::CarriedItemFirst] = 9;
    role(3)[RoleField::CarriedCountFirst] = 3;
    // A result of 1 calls for a throw back. The script answers 1 to the counter throw too, yet no
    // third throw follows.
    script("用暗器", "#伤 <-- ?S角色受伤资料($参数3)\n$伤.生命变化 <-- -4\n$结果 <-- 1\n");
    attack_info c = command(CMD_HIDDEN_WEAPON, 12, 10);
    c.item = 9;
    dispatch(c);
    // The arguments are thrower, item, target and whether it is a counter: 0 throws at 2, then 2
    // at 0.
    EXPECT_EQ(callsOf("用暗器"), (std::vector<std::string>{"call 用暗器 0 9 2 0", "call 用暗器 2 9 0 1"}));
    EXPECT_EQ(recording.summary(), (std::vector<std::string>{"6 a0", "6 a2 c1"}));
    EXPECT_EQ(recording.records()[1].targetX, 10);
    EXPECT_EQ(hp(bandit), 96);
    EXPECT_EQ(hp(hero), 96);
    // The bag held 2 and only the hero's own throw takes one.
    EXPECT_EQ(getBagItemCount(9), 1);
    EXPECT_EQ(role(3)[RoleField::CarriedCountFirst], 3) << "a counter throw uses up nothing";

    // A new action gives an empty list of records, so the summary below shows this throw alone.
    recording.replay->newAction(-1);
    c.targetX = 11;
    dispatch(c);
    EXPECT_EQ(recording.summary(), (std::vector<std::string>{"6 a0"})) << "at an ally: nothing";
    EXPECT_EQ(getBagItemCount(9), 1);

    attack_info enemy(bandit);
    enemy.command = CMD_HIDDEN_WEAPON;
    enemy.item = 9;
    enemy.targetX = 10;
    enemy.targetY = 10;
    // Replaces the earlier answer, so this throw is not returned. The bandit pays from what it
    // carries, 3 down to 2.
    script("用暗器", "$结果 <-- 0\n");
    dispatch(enemy);
    EXPECT_EQ(role(3)[RoleField::CarriedCountFirst], 2) << "a computer-led thrower's own item";
}

TEST_F(SupportCommands, ChangingTheInternalArtCostsAndRebuildsThePassiveBuffs)
{
    strikingArt(40, ArtKind::Internal);
    strikingArt(41, ArtKind::Internal);
    strikingArt(42, ArtKind::Light);
    strikingArt(43);
    setArtName(41, "紫霞功");
    setRoleName(1, "阿青");
    RoleRecord& r = recordOf(hero);
    r[RoleField::Force] = 800;
    r[RoleField::MaxForce] = 900;
    r[RoleField::Stamina] = 30;
    r[RoleField::InternalArt] = 40;
    r[RoleField::LightArt] = 42;
    r[RoleField::Armour] = 432;
    // Names the art that the worn armour 432 brings along, which is why 43 is among the buffs
    // expected below.
    header()[StateWord::craftedArmourInternalArt] = 43;
    // Two buffs to tell apart: 40 comes from the internal art being replaced and must go, while 7
    // belongs to no equipped art and must keep its value 3.
    at(hero).passiveBuffs[40] = 1;
    at(hero).passiveBuffs[7] = 3;
    attack_info c = command(CMD_CHANGE_INTERNAL_ART);
    c.art = 41;
    dispatch(c);
    EXPECT_EQ(r[RoleField::InternalArt], 41);
    EXPECT_EQ(r[RoleField::Force], 0);
    EXPECT_EQ(r[RoleField::Stamina], 20);
    EXPECT_EQ(at(hero).channelRounds, 5);
    // Buff 40 is gone, 7 is kept, and 41, 42 and 43 stand for the new internal art, the light art
    // and the armour's art.
    EXPECT_EQ(at(hero).passiveBuffs, (VELTCollection{{7, 3}, {41, 1}, {42, 1}, {43, 1}}));
    EXPECT_EQ(callsOf("计算所有人的总属性值"), (std::vector<std::string>{"call 计算所有人的总属性值"}));
    EXPECT_EQ(artChangeMessage(1, false, 41), "阿青 将内功更换为 紫霞功");

    attack_info off = command(CMD_CHANGE_LIGHT_ART);
    // Art 0 takes the light art off, and its buff 42 goes with it.
    off.art = 0;
    dispatch(off);
    EXPECT_EQ(r[RoleField::LightArt], 0);
    EXPECT_FALSE(at(hero).passiveBuffs.count(42));
    EXPECT_EQ(artChangeMessage(1, true, 0), "阿青 卸下所装轻功");

    ExpectLogged refused("changes to art 5000");
    // Refused with a log line; the slot keeps the 0 it had.
    off.art = 5000;
    dispatch(off);
    EXPECT_EQ(r[RoleField::LightArt], 0);
}

} // namespace
