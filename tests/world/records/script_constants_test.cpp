/*
 * Short scripts print named constants, and the tests compare the output with the expected values,
 * warnings and syntax errors. Fixed constants come from constantTable, while others are built from
 * the names in the game data, which must therefore be set before the first script runs. Values and
 * definition counts are kept in global maps under GBK names.
 */
#include "world/records/script_constants.h"

#include "support/log_guard.h"
#include "world/bindings_fixture.h"

namespace {

class ScriptConstants : public BindingsWorld {};

TEST_F(ScriptConstants, FixedRowsAndEnumerations)
{
    expectCases({
        {u8"显示 @真, @假, @下, @右, @左, @上, @银两ID, @自制坐骑, @半即时制, @结构\n",
         u8"1 0 3 1 2 0 174 616 2 4 结果: 数值 0\n"},
        {u8"显示 @剧情物品, @伤人暗器, @重伤, @封气, @血族慕容家族, @血族杨家, @门派峨嵋派, @门派古墓派\n",
         u8"0 4 0 8 1 4 1 9 结果: 数值 0\n"},
        {u8"显示 @武功类型暗, @武功类型轻, @攻击范围点, @攻击范围卍, @伤害类型加内\n", u8"0 6 0 12 3 结果: 数值 0\n"},
    });
    EXPECT_EQ(std::size(constantTable), 33u);
    EXPECT_EQ(std::string(constantTable[32].name), gbk(u8"自制坐骑"));
}

TEST_F(ScriptConstants, AFamilyDefinedThreeTimesWarnsOnce)
{
    ExpectLogged warned("警告：case 脚本中常量 @血族未知家族 在游戏中有3种定义");
    // The script uses the name twice: the value 7 is printed both times, the warning once.
    EXPECT_EQ(runText(u8"显示 @血族未知家族\n显示 @血族未知家族\n"),
              utf8(u8"警告：case 脚本中常量 @血族未知家族 在游戏中有3种定义，为避免歧义不推荐使用。当前脚本中值为 7，"
                   u8"请自行检查是否正确。\n7 7 结果: 数值 0\n"));
}

TEST_F(ScriptConstants, NamesOfTheGameData)
{
    setRoleName(0, gbk(u8"孤鸿"));
    setRoleName(1, gbk(u8"&贺伯"));
    setRoleName(7, gbk(u8"陆辞远"));
    setArtName(3, gbk(u8"蛇行貍翻"));
    setArtName(4, gbk(u8"逆转干极"));
    setItemName(5, gbk(u8"旧船桨"));
    setItemName(9, gbk(u8"旧船桨"));
    char* scene = gameData.SceneTable[0].text(SceneField::Name);
    // Copies three GBK characters of two bytes each and no terminator, so the bytes behind them
    // must already be zero.
    memcpy(scene, gbk(u8"澜州城").data(), 6);
    expectCases({
        {u8"显示 @角色贺伯, @角色陆辞远, @技能蛇行狸翻, @技能逆转乾极, @场景澜州城\n", u8"1 7 3 4 0 结果: 数值 0\n"},
        {u8"显示 @角色孤鸿\n", u8"语法错误(#4126)：脚本 case.velt 行1 列7：常量 @角色孤鸿 不存在。\n\n"
                               u8"exception: 4096 语法错误(#4126)：脚本 case.velt 行1 列7。\n"},
        {u8"显示 @技能蛇行貍翻\n",
         u8"语法错误(#4126)：脚本 case.velt 行1 列7：常量 @技能蛇行貍翻 不存在。\n\n"
         u8"exception: 4096 语法错误(#4126)：脚本 case.velt 行1 列7。\n"},
    });
    // Items 5 and 9 share this name: the later number wins and the count records both.
    EXPECT_EQ(constantValues[gbk(u8"物品旧船桨")], 9);
    EXPECT_EQ(constantCounts[gbk(u8"物品旧船桨")], 2);
    EXPECT_EQ(constantCounts[gbk(u8"角色贺伯")], 1);
}

// A second parser reset registers nothing again.
TEST_F(ScriptConstants, TheSetUpRunsOnce)
{
    runText(u8"显示 @真\n");
    // A planted wrong value: registering again would put back 1.
    constantValues[gbk(u8"真")] = 5;
    resetScriptState();
    EXPECT_EQ(runText(u8"显示 @真\n"), utf8(u8"5 结果: 数值 0\n"));
}

} // namespace
