/*
 * Checks the system variables through which scripts see the game: single values, the lead's
 * position, the speeds and the shared collections. Scripts read and assign them by name, and the
 * tests then compare the output with gameData or the global speeds. Some variables are read-only,
 * some are range checked or clamped, and one only warns before it overflows. The rows of one
 * expectCases call can build on each other, because the game keeps what an earlier row wrote. The
 * last test starts the hand runner as a separate program on a blank game.
 */
#include "world/bindings/script_bindings.h"

#include "files/settings.h"
#include "support/log_guard.h"
#include "world/bindings_fixture.h"
#include "world/maps/map_state.h"

namespace {

class SystemVariables : public BindingsWorld {};

TEST_F(SystemVariables, TheGameValuesInOrder)
{
    runText(u8"显示 1\n");
    const char8_t* names[] = {
        u8"S游戏模式", u8"S周目数", u8"S游戏难度", u8"S移动速度", u8"S战斗速度", u8"S最大武常值", u8"S最大队友数",
        u8"S最大武功数", u8"S最高八围上限", u8"S上一战结果", u8"S上一战回合数", u8"S游戏状态", u8"S大地图x坐标",
        u8"S大地图y坐标", u8"S大地图面朝方向", u8"S场景x坐标", u8"S场景y坐标", u8"S场景面朝方向", u8"S新手物品数量",
        u8"S自制防具附内功", u8"S自制防具附轻功", u8"S所有轻功", u8"S所有内功", u8"S所有状态技能",
        u8"S团体状态技与天赋", u8"S所有可收队友", u8"S通用防功",
    };
    // Equal size and every name found together mean that there is no variable beyond those listed.
    // The order of the names is not compared.
    EXPECT_EQ(systemVariables.size(), std::size(names));
    for (const char8_t* name : names)
        EXPECT_TRUE(systemVariables.count(gbk(name))) << utf8(name);
}

TEST_F(SystemVariables, ReadAndWriteTheGame)
{
    gameData.playthrough = 3;
    gameData.battleMode = 1;
    gameData.GameStateWords[StateWord::currentPlace] = Place::Scene;
    gameData.GameStateWords[StateWord::worldX] = 200;
    gameData.GameStateWords[StateWord::sceneX] = 12;
    // A global outside gameData, so the test sets it back to 0 at its end.
    lastBattleResult = 2;
    // The second row writes values that are checked in gameData below. The playthrough count can
    // be read but not assigned.
    expectCases({
        {u8"显示 $S周目数, $S游戏模式, $S游戏状态, $S大地图x坐标, $S场景x坐标, $S上一战结果, $S最大武功数\n",
         u8"3 1 1 200 12 2 20 结果: 数值 0\n"},
        {u8"$S游戏模式 <-- 2\n$S大地图y坐标 <-- 7\n$S自制防具附内功 <-- 61\n", u8"结果: 数值 0\n"},
        {u8"$S周目数 <-- 3\n", u8"语法错误(#4111)：脚本 case.velt 行1 列14：变量 S周目数 只读，不可修改。\n"
                               u8"exception: 4096 语法错误(#4111)：脚本 case.velt 行1 列14。\n"},
    });
    EXPECT_EQ(gameData.battleMode, 2);
    EXPECT_EQ(gameData.GameStateWords[StateWord::worldY], 7);
    EXPECT_EQ(gameData.GameStateWords[StateWord::craftedArmourInternalArt], 61);
    lastBattleResult = 0;
}

// A cell outside its map would be saved and refused by every load: it is
// error 4104 and the place stays.
TEST_F(SystemVariables, TheLeadsCellsStayInsideTheirMaps)
{
    // Four different valid cells, so an assignment that got through, or reached the wrong
    // coordinate, would be noticed.
    gameData.GameStateWords[StateWord::worldX] = 200;
    gameData.GameStateWords[StateWord::worldY] = 201;
    gameData.GameStateWords[StateWord::sceneX] = 12;
    gameData.GameStateWords[StateWord::sceneY] = 13;
    // The world map takes 0 to 479 and a scene 0 to 63. 65549 is 65536 + 13 and would become a
    // valid 13 if it were cut to 16 bits first, so the check has to see the full value.
    expectCases({
        {u8"$S大地图x坐标 <-- 480\n",
         u8"exception: 4104 错误(#4104)：变量 S大地图x坐标 的值 480 超出范围 0 到 479。\n"},
        {u8"$S大地图y坐标 <-- -7\n",
         u8"exception: 4104 错误(#4104)：变量 S大地图y坐标 的值 -7 超出范围 0 到 479。\n"},
        {u8"$S场景x坐标 <-- 64\n",
         u8"exception: 4104 错误(#4104)：变量 S场景x坐标 的值 64 超出范围 0 到 63。\n"},
        {u8"$S场景y坐标 <-- 65549\n",
         u8"exception: 4104 错误(#4104)：变量 S场景y坐标 的值 65549 超出范围 0 到 63。\n"},
    });
    EXPECT_EQ(gameData.GameStateWords[StateWord::worldX], 200);
    EXPECT_EQ(gameData.GameStateWords[StateWord::worldY], 201);
    EXPECT_EQ(gameData.GameStateWords[StateWord::sceneX], 12);
    EXPECT_EQ(gameData.GameStateWords[StateWord::sceneY], 13);
    // The limits themselves are accepted, also when the value is computed: 63 - 63 gives 0.
    expectCases({
        {u8"$S大地图x坐标 <-- 479\n$S大地图y坐标 <-- 0\n$S场景x坐标 <-- 63\n$S场景y坐标 <-- $S场景x坐标 - 63\n"
         u8"显示 $S大地图x坐标, $S大地图y坐标, $S场景x坐标, $S场景y坐标\n",
         u8"479 0 63 0 结果: 数值 0\n"},
    });
}

TEST_F(SystemVariables, AWidthTwoValueWarnsOfOverflow)
{
    // Announces the expected log line and therefore has to stand before the script runs.
    ExpectLogged overflow("case行1列25: 试图将变量 S最高八围上限 赋值为 70000，可能导致溢出。");
    EXPECT_EQ(runText(u8"$S最高八围上限 <-- 70000\n"),
              utf8(u8"case行1列25: 试图将变量 S最高八围上限 赋值为 70000，可能导致溢出。\n结果: 数值 0\n"));
    // The assignment is carried out in spite of the warning, and the 16-bit field keeps 70000 -
    // 65536 = 4464.
    EXPECT_EQ(gameData.attributeCap, int16_t(70000 - 65536));
}

// The speeds stay 0..8 and only memory changes; the walk follows at once.
TEST_F(SystemVariables, SpeedsAreClampedAndWalksFollow)
{
    // The speeds and the step interval are globals that other tests share, so they are saved here
    // and put back at the end.
    int savedWalk = WalkSpeed, savedBattle = BattleSpeed, savedInterval = walkStepInterval;
    // 12 is clamped to 8 and -3 to 0, and the script reads back the clamped values.
    expectCases({
        {u8"$S移动速度 <-- 12\n$S战斗速度 <-- -3\n显示 $S移动速度, $S战斗速度\n", u8"8 0 结果: 数值 0\n"},
    });
    EXPECT_EQ(walkStepInterval, 1);
    resetScriptState();
    runText(u8"$S移动速度 <-- 2\n");
    EXPECT_EQ(WalkSpeed, 2);
    // The interval runs against the speed: 63 at speed 2, but 1 at speed 8 above.
    EXPECT_EQ(walkStepInterval, 63);
    WalkSpeed = savedWalk;
    BattleSpeed = savedBattle;
    walkStepInterval = savedInterval;
}

TEST_F(SystemVariables, CollectionsAreTheGamesOwnInPlace)
{
    // A collection maps a number to a value, here art 7 to 3.
    gameData.lightSkillSet[7] = 3;
    gameData.statusSkillSet[40] = 1;
    // The rows run on the same game. The first adds 5; the second joins the collection with itself
    // and takes 5 out again, leaving 7:3. The third changes a script variable assigned from the
    // collection, and the game's own still has one entry.
    expectCases({
        {u8"&S所有轻功 + <-- {5}\n显示 $S所有轻功[7], 5 属于 &S所有轻功, 6 属于 &S所有轻功, ?S大小(&S所有轻功)\n",
         u8"3 1 0 2 结果: 数值 0\n"},
        {u8"&S所有轻功 + <-- &S所有轻功\n&S所有轻功 - <-- {5}\n显示 &S所有轻功\n", u8"{ 7:3 } 结果: 数值 0\n"},
        {u8"&甲 <-- &S所有轻功\n&甲 + <-- {9}\n显示 ?S大小(&S所有轻功)\n", u8"1 结果: 数值 0\n"},
        {u8"&S所有状态技能 + <-- {5}\n",
         u8"语法错误(#4111)：脚本 case.velt 行1 列21：变量 S所有状态技能 只读，不可修改。\n"
         u8"exception: 4096 语法错误(#4111)：脚本 case.velt 行1 列21。\n"},
        {u8"&S所有内功 <-- {1:4, 2:5}\n&S所有内功 * <-- {2}\n", u8"结果: 数值 0\n"},
    });
    EXPECT_EQ(gameData.lightSkillSet, (VELTCollection{{7, 3}}));
    EXPECT_EQ(gameData.internalSkillSet, (VELTCollection{{2, 0}})); // the intersection takes the right side's values
    // The refused addition of 5 left the read-only collection unchanged.
    EXPECT_EQ(gameData.statusSkillSet, (VELTCollection{{40, 1}}));
}

} // namespace

namespace {

// The hand runner gives scripts a minimal game without a data folder.
TEST(VeltRunner, ABlankGameHasOneRoleAndTwentyArtSlots)
{
    TempDir folder;
    folder.write("velt/alias.velt", "");
    // The runner reads its scripts as GBK, so the UTF-8 text is converted before it is written.
    // The last script line asks for role 1 to show that the blank game has role 0 only.
    folder.write("velt/case.velt",
                 velt_run::toGbk(utf8(u8"#甲 <-- ?S角色资料(0)\n显示 ?大小(#甲), $甲.等级, $S最大武功数, "
                                      u8"?S大小(&S所有轻功)\n#乙 <-- ?S角色资料(1)\n")));
    const ProgramResult run = runProgram(
        {MIREL_BINARY_DIR "/tests/runners/velt_run/velt_run", "--blank-game", "velt", "case"}, folder.path());
    // The status is 0 although the script ends with an error, so the error has to be looked for in
    // the output.
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    // In order: 62 members of a role, level 0, 20 art slots and no light skills.
    EXPECT_NE(run.output.find(utf8(u8"62 0 20 0 ")), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(utf8(u8"ID为 1 的人物不存在。")), std::string::npos) << run.output;
}

} // namespace
