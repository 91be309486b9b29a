// The two built-ins that finish effects from a script: 显示伤害 shows and
// applies what is pending, 吃药并显示 has a battle role eat a medicine.
#include "battle/commands/command_fixture.h"

#include "support/log_guard.h"

namespace {

// Runs the two built-ins from scripts on a small field and reads HP, deaths, kills, recorded sets,
// script calls and logged refusals back. The hero is battle role 0 with 60 of 100 HP, the bandit
// battle role 1 on the other team. The base SetUp comes first, as put() and role() need the game
// it prepares.
class EffectBuiltins : public CommandGame {
protected:
    void SetUp() override
    {
        CommandGame::SetUp();
        hero = put(1, 0, 10, 10, 60);
        role(1)[RoleField::MaxLife] = 100;
        bandit = put(3, 1, 12, 10);
    }
    int16_t hero = 0, bandit = 0;
};

TEST_F(EffectBuiltins, ShowDamageAppliesThePendingEffectsWithDeathsAndReactions)
{
    runScript(u8"#伤 <-- ?S角色受伤资料(1)\n$伤.生命变化 <-- -300\n#我 <-- ?S角色受伤资料(0)\n"
              u8"$我.生命变化 <-- 10\n?S显示伤害(0)\n");
    EXPECT_EQ(hp(hero), 70);
    EXPECT_FALSE(at(bandit).alive);
    EXPECT_EQ(at(hero).kills, 0) << "nobody is credited";
    EXPECT_EQ(recording.replay->actions.back().baseStates.size(), 2u) << "the set recorded";

    // Outside the battle place it does nothing.
    header()[StateWord::currentPlace] = Place::Scene;
    at(hero).actionEffect.hpChange = 5;
    runScript(u8"?S显示伤害(0)\n");
    EXPECT_EQ(hp(hero), 70);
    header()[StateWord::currentPlace] = Place::Battle;
}

TEST_F(EffectBuiltins, EatMedicineRunsTheItemScriptWithFourArgumentsOnlyForMedicine)
{
    script("使用物品", "#人物 <-- ?S角色资料($参数1)\n$人物.当前生命 <-- $人物.当前生命 + 10 * $参数3 + $参数4\n");
    item(7)[ItemField::Kind] = ItemKind::Medicine;
    item(8)[ItemField::Kind] = ItemKind::HiddenWeapon;
    // Battle role 0 is role number 1, so the item script gets 1, item 7, 1 and the last argument
    // 3, and heals 10 * 1 + 3: 60 becomes 73. Item 8 is a hidden weapon and makes no call.
    runScript(u8"?S吃药并显示(0, 7, 3)\n?S吃药并显示(0, 8, 3)\n");
    EXPECT_EQ(callsOf("使用物品"), (std::vector<std::string>{"call 使用物品 1 7 1 3"}));
    EXPECT_EQ(hp(hero), 73);

    ExpectLogged refused("4104");
    const std::string output = runScript(u8"?S吃药并显示(5, 7, 0)\n");
    EXPECT_NE(output.find("4104"), std::string::npos) << output;
    EXPECT_EQ(hp(hero), 73);
}

} // namespace
