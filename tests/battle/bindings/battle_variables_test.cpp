// The thirteen S variables of the battle: bound to the running field, read
// only where they must be, a second battle's own values, and quiet outside a
// battle.
#include "battle/battle_fixture.h"

#include "script/script_callouts.h"
#include "support/log_guard.h"

#include <string>

namespace {

// Checks the binding between script variables and a battle field from both sides: scripts read and
// write the variables while the tests set and read the C++ members. A field is made first, then
// bound with bindBattleVariables(), and from then on scripts see its values. With no field bound,
// the same names lead to a quiet storage that reads as 0 or empty, which the script run in SetUp
// puts in place.
class BattleVariables : public BattleGame {
protected:
    void SetUp() override
    {
        BattleGame::SetUp();
        runScript(u8"; 设定\n"); // the set-up binds the quiet storage
    }
};

TEST_F(BattleVariables, TheCountersOfTheFieldAreReadOnly)
{
    CObjBattle& field = makeField();
    field.bindBattleVariables();
    // A refused write shows up twice, in the log and in the script's output, and the counters
    // checked at the end must still be 0.
    for (const char8_t* name : {u8"S当前回合数", u8"S行动者战场ID", u8"S战场总人数"}) {
        ExpectLogged refused(gbk(u8"变量 ") + velt_run::toGbk(utf8(name)) + gbk(u8" 只读，不可修改。"));
        const std::string output = runScript("$" + utf8(name) + " <-- 3\n");
        EXPECT_NE(output.find(utf8(u8"变量 ") + utf8(name) + utf8(u8" 只读，不可修改。")), std::string::npos)
            << output;
    }
    ExpectLogged refused("变量 S所有活着角色 只读，不可修改。");
    const std::string output = runScript(u8"&S所有活着角色 <-- {1: 0}\n");
    EXPECT_NE(output.find(utf8(u8"变量 S所有活着角色 只读，不可修改。")), std::string::npos) << output;
    EXPECT_EQ(field.roundCount, 0);
    EXPECT_EQ(field.currentActor, 0);
    EXPECT_TRUE(field.aliveRoles.empty());
}

TEST_F(BattleVariables, ScriptsWriteTheFieldsStateSwitchesAndTables)
{
    CObjBattle& field = makeField();
    field.addRole(1, false, 3, 3, true, false);
    field.roundCount = 4;
    field.bindBattleVariables();
    const std::string output =
        runScript(u8"显示并换行 $S当前回合数, \"/\", $S战场总人数, \"/\", ?S大小(&S所有活着角色)\n"
                  u8"$S战斗状态 <-- 2\n$S战斗是否无经验 <-- 1\n$S战斗是否无友军 <-- 1\n$S调整NPC攻防 <-- 1\n"
                  u8"&S队伍1团队天赋 <-- {5: 2}\n&S攻击范围内的角色 <-- {0: 0}\n");
    // Round 4, one role on the field and one entry in the table of the living, the role added
    // above.
    EXPECT_NE(output.find("4 / 1 / 1"), std::string::npos) << output;
    EXPECT_EQ(field.result, 2);
    EXPECT_EQ(field.noExperience, 1);
    EXPECT_EQ(field.noAllies, 1);
    EXPECT_EQ(field.adjustNpc, 1);
    ASSERT_NE(field.teamTalents[1].find(5), nullptr);
    EXPECT_EQ(*field.teamTalents[1].find(5), 2);
    EXPECT_EQ(field.rolesInArea.size(), 1u);
}

TEST_F(BattleVariables, ASecondBattleShowsItsOwnValuesAndNoneOutsideABattle)
{
    CObjBattle& first = makeField();
    first.roundCount = 7;
    first.bindBattleVariables();
    EXPECT_NE(runScript(u8"显示并换行 $S当前回合数\n").find("7"), std::string::npos);
    // Deleting the field must also undo its binding, or the scripts below would reach into freed
    // memory.
    delete releaseField();
    EXPECT_EQ(battleVariablesField(), nullptr);

    // Outside a battle: 0 and empty; a write changes nothing of the game.
    const std::string outside = runScript(u8"显示并换行 $S当前回合数, \"/\", $S战斗状态, \"/\", "
                                          u8"?S大小(&S所有活着角色)\n$S战斗状态 <-- 2\n&S队伍0团队天赋 <-- {1: 1}\n");
    EXPECT_NE(outside.find("0 / 0 / 0"), std::string::npos) << outside;
    EXPECT_EQ(outside.find(utf8(u8"错误")), std::string::npos) << outside;

    // The quiet writes above set the state to 2 and gave team 0 a talent. The new field must show
    // neither, so only its own round 9 differs from 0.
    CObjBattle& second = makeField(1);
    second.roundCount = 9;
    second.bindBattleVariables();
    const std::string inSecond =
        runScript(u8"显示并换行 $S当前回合数, \"/\", $S战斗状态, \"/\", ?S大小(&S队伍0团队天赋)\n");
    EXPECT_NE(inSecond.find("9 / 0 / 0"), std::string::npos) << inSecond;
}

TEST_F(BattleVariables, TheSetUpBindsTheQuietStorageBeforeTheFirstScript)
{
    resetScriptBindings();
    // With the bindings reset, the set-up callout has to run before the script reads its first
    // variable, otherwise these names would have nothing behind them.
    scriptCallouts.setUp = setUpGameScriptBindings;
    const std::string output = runScript(u8"显示并换行 $S战斗状态, \"/\", ?S大小(&S攻击范围内的角色)\n");
    EXPECT_NE(output.find("0 / 0"), std::string::npos) << output;
    // A field bound before any script ran is not unbound by the set-up.
    resetScriptBindings();
    CObjBattle& field = makeField();
    field.result = 2;
    // Here the binding comes before the first script. Were the set-up to replace it with the quiet
    // storage, the script would print 0 instead of 2.
    field.bindBattleVariables();
    EXPECT_NE(runScript(u8"显示并换行 $S战斗状态\n", false).find("2"), std::string::npos);
}

} // namespace
