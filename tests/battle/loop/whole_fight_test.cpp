// A whole battle decided by one blow: an allied role led by the computer
// strikes the only enemy down, and the battle is won.
#include "battle/battle_fixture.h"

namespace {

// Plays a battle from its record to its end, with fighters, art and scripts set by hand so that
// the strike issued in onAction decides it. The damage script books the loss of life, and the test
// then follows it through the death hook, the kill count and the result.
class WholeFight : public BattleGame {};

TEST_F(WholeFight, AnAllyStrikesTheOnlyEnemyDownAndTheBattleIsWon)
{
    constexpr int kDamage = 37;
    art(10)[SkillField::Kind] = ArtKind::Fist;
    art(10)[SkillField::DamageKind] = 0;
    art(10)[SkillField::MoveDistance] = 1;
    art(10)[SkillField::Charge] = 0;
    art(10)[SkillField::ForceCost] = 2;
    fighter(0, 100);
    placeInRecord(0, BattleField::PlayerFirst, 0, 0, 5, 5);
    fighter(2, 80, 40);
    placeInRecord(0, BattleField::AllyFirst, 0, 2, 20, 20);
    fighter(3, kDamage);
    placeInRecord(0, BattleField::EnemyFirst, 0, 3, 21, 20);
    // The script books exactly the 37 points of life that role 3 was given, so one blow brings it
    // to 0.
    script("计算攻击伤害", "#伤 <-- ?S角色受伤资料($参数2)\n$伤.生命变化 <-- $伤.生命变化 - " + std::to_string(kDamage) +
                              "\n&结果 <-- {0: 0}\n");
    script("有人死亡时的处理", "$G倒下 <-- $参数1\n");
    int16_t kills = -1;
    onAction = [&](CObjBattle& field, int16_t actor) {
        CBattleRole* role = field.roleAt(actor);
        // Tells the ally by its role number, as the actor is an index into the battle; the others
        // pass their turns.
        if (role->roleNumber != 2)
            return;
        attack_info strike(actor);
        strike.command = CMD_ATTACK;
        strike.art = 10;
        strike.level = 9;
        strike.targetX = 21;
        strike.targetY = 20;
        battleRoleAIControl(strike);
        // Copied out during the action, while the role of this battle is at hand.
        kills = role->kills;
    };
    EXPECT_TRUE(play());
    EXPECT_EQ(lastBattleResult, 1);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(role(3)[RoleField::Life], 0);
    EXPECT_EQ(role(2)[RoleField::Stamina], 97);
    // The strike takes 10 of the 40 points of force the role started with.
    EXPECT_EQ(role(2)[RoleField::Force], 30);
    EXPECT_EQ(traced("call 有人死亡时的处理").size(), 1u);
    // The trace names the battle index: roles 0, 2 and 3 stand at 0, 1 and 2, so role 3 is "death
    // 2".
    EXPECT_EQ(traced("death "), (std::vector<std::string>{"death 2"}));
}

} // namespace
