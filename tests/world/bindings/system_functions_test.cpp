/*
 * Tests the built-in functions that scripts call with a leading ?S. Many cases take the whole
 * path: a script text goes through runText, its call reaches the table row and the row's code, and
 * the shown values or the error text come back as output. Others build a SystemCall by hand or
 * give small row arrays to the table's own checks. Cases in one expectCases list share gameData,
 * so what one writes stays for those after it and for the checks below the list.
 */
#include "world/bindings/system_functions.h"

#include "support/log_guard.h"
#include "world/bindings/system_call.h"
#include "world/bindings_fixture.h"
#include "world/rules/role_growth.h"
#include "world/world_callouts.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class SystemFunctions : public BindingsWorld {};

TEST_F(SystemFunctions, TheTableHas45RowsAndUnusedIndexes)
{
    EXPECT_EQ(std::size(systemFunctionRows), 45u);
    for (int unused : {6, 9, 10}) {
        for (const VELTFuncEntry& row : systemFunctionRows)
            EXPECT_NE(row.index, unused);
        // The lookup answers an unused index with null, just as it does an index outside the
        // table, so a caller has one case to test for.
        EXPECT_EQ(systemFunctionOfIndex(unused), nullptr) << unused;
    }
    EXPECT_EQ(systemFunctionOfIndex(-1), nullptr);
    EXPECT_EQ(systemFunctionOfIndex(kSystemFunctionIndexes), nullptr);
    // SetUp merely registers initScriptBindings; the first script run calls it. The two maps are
    // therefore read after this run.
    runText(u8"显示 1\n");
    EXPECT_EQ(systemFunctionMap.size(), 45u);
    EXPECT_EQ(structFunctionMap.size(), 8u);
    EXPECT_EQ(std::string(systemFunctionRows[44].name), gbk(u8"添加技能"));
    // Row numbers and dispatch indexes differ: row 44 carries index 47, so one must not be used in
    // place of the other.
    EXPECT_EQ(systemFunctionRows[44].index, 47);
    EXPECT_EQ(systemFunctionRows[44].parameterCount, 2);
}

// The error cases pin two numbers: the message carries the specific one, such as 4110 for a wrong
// type, 4121 for too few arguments or 4122 for too many, while the exception that reaches the
// caller is 4096 in these cases. Column numbers are dropped before the comparison, so the ones
// written here are not checked.
TEST_F(SystemFunctions, NumbersStringsAndVariables)
{
    // Cutting goes towards zero, so -2.7 gives -2. For a collection the largest and smallest are
    // taken over its keys: {2:100, 5:100} gives 5, not 100. The size of a string counts GBK bytes,
    // hence 4 for two characters. In the long lists the winner stands tenth, which shows that
    // arguments past the eighth are still compared; 12.4 comes out as 12. A variable's type reads
    // 2 for a string, 3 for a collection and 0 for a name that does not exist.
    expectCases({
        {u8"~甲 <-- ?S字符串(0.5) + \"x\"\n显示 ?S随机数(0), ?S去尾取整(-2.7), ?S去尾取整(2.7), ~甲\n",
         u8"0 -2 2 0.5x 结果: 数值 0\n"},
        {u8"显示 ?S最大数(3, 9, 4), ?S最小数(3, 9, 4), ?S最大数({2:100, 5:100}), ?S最小数({2, -5})\n",
         u8"9 3 5 -5 结果: 数值 0\n"},
        {u8"显示 ?S大小(\"甲乙\"), ?S大小({1, 2, 3})\n", u8"4 3 结果: 数值 0\n"},
        {u8"显示 ?S最大数(1, 2, 3, 4, 5, 6, 7, 8, 9, 12.4, 3), ?S最小数(9, 8, 7, 6, 5, 4, 3, 2, 1, -2)\n",
         u8"12 -2 结果: 数值 0\n"},
        {u8"$甲 <-- 1\n~乙 <-- \"x\"\n显示 ?S变量是否存在(\"甲\"), ?S变量是否存在(\"丙\"), ?S变量类型(\"乙\"), "
         u8"?S变量类型(\"丙\"), ?S变量类型(\"S所有轻功\")\n",
         u8"1 0 2 0 3 结果: 数值 0\n"},
        {u8"显示 ?S大小(1)\n", u8"语法错误(#4110)：脚本 case.velt 行1 列13：参数必须是集合、结构体或字符串类型。\n"
                               u8"exception: 4096 语法错误(#4110)：脚本 case.velt 行1 列13。\n"},
        {u8"显示 ?S随机数(1, 2)\n", u8"语法错误(#4122)：脚本 case.velt 行1 列17：参数太多，只需要1个参数。\n"
                                    u8"exception: 4096 语法错误(#4122)：脚本 case.velt 行1 列17。\n"},
        {u8"显示 ?S随机数(-1)\n", u8"语法错误(#4104)：脚本 case.velt 行1 列15：函数 S随机数 的参数1 不可以是 -1。\n"
                                  u8"exception: 4096 语法错误(#4104)：脚本 case.velt 行1 列15。\n"},
        {u8"显示 ?S最大数({})\n", u8"语法错误(#4104)：脚本 case.velt 行1 列15：函数 S最大数 不可以用空集为参数。\n"
                                  u8"exception: 4096 语法错误(#4104)：脚本 case.velt 行1 列15。\n"},
        {u8"显示 ?S最小数()\n", u8"语法错误(#4121)：脚本 case.velt 行1 列13：参数不够，需要1个参数。\n"
                                u8"exception: 4096 语法错误(#4121)：脚本 case.velt 行1 列13。\n"},
        {u8"显示 ?S不存在(1)\n", u8"语法错误(#4101)：脚本 case.velt 行1 列14：函数 S不存在 不存在。\n"
                                 u8"exception: 4096 语法错误(#4101)：脚本 case.velt 行1 列14。\n"},
    });
}

TEST_F(SystemFunctions, ACallReadsItsArgumentsByPositionAndGivesPlainResultsBack)
{
    CVELTParser parser;
    CVELTVariable arguments[3] = {CVELTVariable::makeNumber("参数1", 2.5), CVELTVariable::makeNumber("参数2", 0),
                                  CVELTVariable::makeNumber("参数3", -3e10)};
    // Turns the second argument into a string whose number stays 0, so that arg(2) and text(1)
    // both ask for the kind the argument does not have. Neither is an error: they give 0 and an
    // empty text.
    arguments[1].type = VELT_STRING;
    arguments[1].string = "甲";
    SystemCall call(parser, arguments, "S试");
    EXPECT_EQ(call.count, 3);
    EXPECT_EQ(call.arg(1), 3);         // halves away from zero
    EXPECT_EQ(call.arg(2), 0);         // not a number
    EXPECT_EQ(call.arg(3), INT32_MIN); // saturated
    EXPECT_EQ(call.arg(4), 0);         // missing among the first eight
    EXPECT_EQ(call.number(1), 2.5);
    EXPECT_EQ(call.text(2), "甲");
    EXPECT_EQ(call.text(1), "");
    EXPECT_EQ(&call.parameter(3), &arguments[2]); // the caller's own record, not a copy

    // A call whose code sets no result still yields the number 0.
    VELTSystemResult number = call.takeResult();
    ASSERT_TRUE(number.isNumber());
    EXPECT_EQ(number.number(), 0);
    call.setResult(7.0);
    EXPECT_EQ(call.takeResult().number(), 7);

    // The result can change its kind from one setting to the next. The string must not keep the 7
    // set before, which the check for number 0 below confirms.
    call.setResult(std::string("乙"));
    VELTSystemResult text = call.takeResult();
    EXPECT_FALSE(text.isNumber());
    // The conversion is called on an rvalue, so `text` is not to be used after this line.
    CVELTVariable textVariable = std::move(text).toVariable();
    EXPECT_EQ(textVariable.name, "结果");
    EXPECT_EQ(textVariable.type, VELT_STRING);
    EXPECT_EQ(textVariable.string, "乙");
    EXPECT_EQ(textVariable.number, 0);

    VELTCollection collection;
    collection[1] = 2;
    call.setResult(collection);
    CVELTVariable collectionVariable = call.takeResult().toVariable();
    EXPECT_EQ(collectionVariable.name, "结果");
    EXPECT_EQ(collectionVariable.type, VELT_COLLECTION);
    EXPECT_EQ(collectionVariable.collection.size(), 1u);

    // A result made directly from a number, without a call, gets the same variable name as the
    // others.
    CVELTVariable plain = VELTSystemResult(4.0).toVariable();
    EXPECT_EQ(plain.name, "结果");
    EXPECT_EQ(plain.type, VELT_NUMBER);
    EXPECT_EQ(plain.number, 4);
}

TEST_F(SystemFunctions, TheRunCountOfTheCallingScript)
{
    // The run in progress counts itself: after two plain calls the third one shows 3.
    writeScript("计数", u8"$结果 <-- ?S本脚本第几次运行()\n");
    EXPECT_EQ(runText(u8"?计数()\n?计数()\n显示 ?计数()\n"), utf8(u8"3 结果: 数值 0\n"));
}

TEST_F(SystemFunctions, RolesItemsAndArts)
{
    art(61)[SkillField::Power] = 100;
    // Links art 61 to item 300. Art 62 has no entry, and its lookup is expected to give -1.
    gameData.ArtManualMap[61] = 300;
    expectCases({
        {u8"?S修改武功(3, 1, 61, 10)\n显示 ?S获取武功(3, 1), ?S技能对应秘籍(61), ?S技能对应秘籍(62)\n",
         u8"61 300 -1 结果: 数值 0\n"},
        {u8"?S得失物品(7, 5)\n显示 ?S已有物品数量(7), ?S已有物品数量(967)\n", u8"5 0 结果: 数值 0\n"},
        {u8"显示 ?S设定已练武功等级(4, 61, 3), ?S已练武功等级(4, 61), ?S已练武功等级(4, 62)\n",
         u8"0 10 0 结果: 数值 0\n"},
        {u8"显示 ?S是否是天赋(780), ?S是否是天赋(61), ?S添加技能(9, 70), ?S角色套装(9)\n", u8"1 0 1 -1 结果: 数值 0\n"},
        {u8"?S登记状态技能(90, 2, 0, 1)\n?S登记状态技能(91, 0, 0, 0)\n"
         u8"显示 &S所有状态技能, &S团体状态技与天赋, ?S是否是特技(90), ?S是否是特技(91)\n",
         u8"{ 90:2 } { 90:2 } 1 0 结果: 数值 0\n"},
    });
    // Art positions count from 1 in scripts, so position 1 lands in ArtFirst. The 10 passed along
    // with the art is stored as 900 experience.
    EXPECT_EQ(role(3)[RoleField::ArtFirst], 61);
    EXPECT_EQ(role(3)[RoleField::ArtExperienceFirst], 900);
    EXPECT_EQ(getRoleSkillLevel(9, 70), 10);
    // Art 91 was registered with zeros: it has a record here, yet it appears in neither collection
    // shown above and does not count as 特技. Art 90, registered with 2, appears in both.
    ASSERT_TRUE(gameData.stateSkills.count(91));
    EXPECT_EQ(gameData.stateSkills[90].otherSideValue, 1);
}

TEST_F(SystemFunctions, MapTiles)
{
    // Scripts name x before y, but the tables are indexed by y first: x 4, y 5 is [5][4]. Cells
    // hold twice the picture number, so this -6 is read by the script as -3.
    gameData.SceneLayerTable[0][1][5][4] = -6;
    // The last two cases use -1, which means the scene or battle now running; with neither running
    // it is refused with 4096 instead of the 4104 of a range error.
    expectCases({
        {u8"?S改场景贴图(0, 0, 4, 5, 77)\n显示 ?S获得场景贴图(0, 0, 4, 5), ?S获得场景贴图(0, 1, 4, 5)\n",
         u8"77 -3 结果: 数值 0\n"},
        {u8"?S修改大地图贴图(0, 479, 2, 11)\n?S修改大地图贴图(1, 3, 4, 12)\n?S修改大地图建筑(6, 7, 13)\n"
         u8"显示 ?S获得大地图贴图(0, 479, 2), ?S获得大地图贴图(5, 3, 4), ?S获得大地图建筑(6, 7)\n",
         u8"11 12 13 结果: 数值 0\n"},
        {u8"?S改场景贴图(-1, 0, 1, 1, 1)\n",
         u8"语法错误(#4096)：脚本 case.velt 行1 列27：不在场景地图中，不能使用-1作为参数。\n"
         u8"exception: 4096 语法错误(#4096)：脚本 case.velt 行1 列27。\n"},
        {u8"?S修改战场贴图(-1, 0, 1, 1, 1)\n",
         u8"语法错误(#4096)：脚本 case.velt 行1 列29：不在战斗中，不能使用-1作为参数。\n"
         u8"exception: 4096 语法错误(#4096)：脚本 case.velt 行1 列29。\n"},
    });
    // Picture 77 is stored as 154, and below it the world map's 11 as 22.
    EXPECT_EQ(gameData.SceneLayerTable[0][0][5][4], 154);
    EXPECT_EQ(gameData.WorldMapLayers[WorldLayer::Ground][2][479], 22);
    // Placing a building at 6, 7 also writes these coordinates into the cell, x and y in a layer
    // each.
    EXPECT_EQ(gameData.WorldMapLayers[WorldLayer::BuildingX][7][6], 6);
    EXPECT_EQ(gameData.WorldMapLayers[WorldLayer::BuildingY][7][6], 7);
}

TEST_F(SystemFunctions, BattleMapTilesOfTheLoadedMaps)
{
    // One battle map of two layers.
    IdxGrpPair& maps = gameData.BattleFieldMaps;
    // With a count of 1, map number 0 becomes valid; the fixture's default has no battle map, and
    // there even 0 is out of range.
    maps.count = 1;
    maps.entries = new uint8_t*[1];
    maps.sizes = new uint32_t[1];
    // Layers times rows times columns times two bytes a cell: 2 * 64 * 64 * 2 = 16384. That leaves
    // room for layers 0 and 1, so layer 2 is refused below.
    maps.sizes[0] = 2 * 64 * 64 * 2;
    // The trailing () zeroes the block, so cells the script has not written read as defined
    // values.
    maps.entries[0] = new uint8_t[maps.sizes[0] + 1]();
    expectCases({
        // Battle cells read unsigned.
        {u8"?S修改战场贴图(0, 1, 63, 2, 30000)\n显示 ?S获得战场贴图(0, 1, 63, 2)\n", u8"30000 结果: 数值 0\n"},
        {u8"显示 ?S获得战场贴图(0, 2, 0, 0)\n",
         u8"语法错误(#4104)：脚本 case.velt 行1 列27：函数 S获得战场贴图 的参数2 为 2，超出范围 0 到 1。\n"
         u8"exception: 4096 语法错误(#4104)：脚本 case.velt 行1 列27。\n"},
    });
}

// Every index a script passes is checked before memory is touched.
TEST_F(SystemFunctions, IndexesOutsideTheirTablesAreRefused)
{
    struct Case {
        const char8_t* call;
        const char8_t* argument; // "参数k 为 v"
    };
    // Many values lie just past an edge: art positions run from 1 to 40, so 0 and 41 are both
    // tried. A range written as 0 to -1 belongs to an empty table, such as the battle maps when
    // none are loaded; there no number passes, not even 0.
    const Case cases[] = {
        {u8"?S修改武功(120, 1, 1, 1)", u8"S修改武功 的参数1 为 120，超出范围 0 到 119"},
        {u8"?S修改武功(-1, 1, 1, 1)", u8"S修改武功 的参数1 为 -1，超出范围 0 到 119"},
        {u8"?S修改武功(1, 0, 1, 1)", u8"S修改武功 的参数2 为 0，超出范围 1 到 40"},
        {u8"?S修改武功(1, 41, 1, 1)", u8"S修改武功 的参数2 为 41，超出范围 1 到 40"},
        {u8"?S获取武功(1, 41)", u8"S获取武功 的参数2 为 41，超出范围 1 到 40"},
        {u8"?S角色套装(120)", u8"S角色套装 的参数1 为 120，超出范围 0 到 119"},
        {u8"?S已练武功等级(-5, 1)", u8"S已练武功等级 的参数1 为 -5，超出范围 0 到 119"},
        {u8"?S设定已练武功等级(500, 1, 1)", u8"S设定已练武功等级 的参数1 为 500，超出范围 0 到 119"},
        {u8"?S登记状态技能(1000, 1, 0, 0)", u8"S登记状态技能 的参数1 为 1000，超出范围 0 到 999"},
        {u8"?S武功配合威力(120, 1)", u8"S武功配合威力 的参数1 为 120，超出范围 0 到 119"},
        {u8"?SNPC失去物品(120, 1)", u8"SNPC失去物品 的参数1 为 120，超出范围 0 到 119"},
        {u8"?SNPC失去物品(1, 968)", u8"SNPC失去物品 的参数2 为 968，超出范围 0 到 967"},
        {u8"?SNPC失去物品(1, -1)", u8"SNPC失去物品 的参数2 为 -1，超出范围 0 到 967"},
        {u8"?S得失物品(968, 1)", u8"S得失物品 的参数1 为 968，超出范围 0 到 967"},
        {u8"?S得失物品(-1, 1)", u8"S得失物品 的参数1 为 -1，超出范围 0 到 967"},
        {u8"?S已有物品数量(968)", u8"S已有物品数量 的参数1 为 968，超出范围 0 到 967"},
        {u8"?S已有物品数量(-1)", u8"S已有物品数量 的参数1 为 -1，超出范围 0 到 967"},
        {u8"?S限制人物数据(-1)", u8"S限制人物数据 的参数1 为 -1，超出范围 0 到 119"},
        {u8"?S添加技能(2147483647, 1)", u8"S添加技能 的参数1 为 2147483647，超出范围 0 到 119"},
        {u8"?S改场景贴图(200, 0, 0, 0, 1)", u8"S改场景贴图 的参数1 为 200，超出范围 0 到 199"},
        {u8"?S改场景贴图(0, 6, 0, 0, 1)", u8"S改场景贴图 的参数2 为 6，超出范围 0 到 5"},
        {u8"?S获得场景贴图(0, 0, 64, 0)", u8"S获得场景贴图 的参数3 为 64，超出范围 0 到 63"},
        {u8"?S获得场景贴图(0, 0, 0, -1)", u8"S获得场景贴图 的参数4 为 -1，超出范围 0 到 63"},
        {u8"?S修改大地图贴图(0, 480, 0, 1)", u8"S修改大地图贴图 的参数2 为 480，超出范围 0 到 479"},
        {u8"?S获得大地图贴图(1, 0, -1)", u8"S获得大地图贴图 的参数3 为 -1，超出范围 0 到 479"},
        {u8"?S修改大地图建筑(480, 0, 1)", u8"S修改大地图建筑 的参数1 为 480，超出范围 0 到 479"},
        {u8"?S获得大地图建筑(0, 480)", u8"S获得大地图建筑 的参数2 为 480，超出范围 0 到 479"},
        {u8"?S修改战场贴图(0, 0, 0, 0, 1)", u8"S修改战场贴图 的参数1 为 0，超出范围 0 到 -1"},
        {u8"?S获得战场贴图(3, 0, 0, 0)", u8"S获得战场贴图 的参数1 为 3，超出范围 0 到 -1"},
        {u8"?S显示消息(-1, 0, 5)", u8"S显示消息 的参数3 为 5，超出范围 0 到 -1"},
    };
    for (const Case& c : cases) {
        resetScriptState();
        // Announced before the run that causes it, and in GBK, the form the log uses, whereas the
        // output below is searched in UTF-8.
        ExpectLogged refused(gbk(c.argument));
        std::string output = runText(utf8(c.call) + "\n");
        EXPECT_NE(output.find(utf8(u8"语法错误(#4104)")), std::string::npos) << output;
        EXPECT_NE(output.find(utf8(c.argument)), std::string::npos) << output;
    }
}

// The functions that the battle provides answer so until it does.
TEST_F(SystemFunctions, WaitingFunctionsSaySo)
{
    const char8_t* calls[] = {
        u8"查找全部阵法(0)", u8"战场数据修正()", u8"播放技能动画(0, 0, 0, 0, 0, 0)", u8"选择攻击目标(0, 0, 0, 0, 0, 0)",
        u8"获得战场角色(0, 0)", u8"增加战斗角色(0, 0, 0, 0, 0, 0)", u8"吃药并显示(0, 0, 0)", u8"显示伤害(0)",
        u8"特技是否命中(0, 0)",
    };
    for (const char8_t* call : calls) {
        resetScriptState();
        // Cuts the call at its bracket, so 显示伤害(0) gives 显示伤害. A plain search for the bracket is
        // sound because UTF-8 never uses an ASCII byte inside a longer character.
        std::string name = utf8(call).substr(0, utf8(call).find('('));
        ExpectLogged unprovided(velt_run::toGbk(utf8(u8"内部错误：内置函数 S") + name + utf8(u8" 未实现。")));
        std::string output = runText("?S" + utf8(call) + "\n");
        EXPECT_NE(output.find(utf8(u8"内部错误：内置函数 S") + name + utf8(u8" 未实现。")), std::string::npos) << output;
    }
}

// The battle hands its functions in by name: a name takes the code-less row
// of that name, whose calls then run the battle's code under the row's name;
// a name the table lacks, or one whose row has code of its own, is logged and
// takes nothing.
TEST_F(SystemFunctions, TheBattleHandsItsFunctionsInByName)
{
    // The three entries are one that is accepted, one with a name the table lacks, and one whose
    // row has its own code. The first returns call.name, so the output reveals which name the code
    // ran under.
    const NamedSystemFunction handed[] = {
        {"显示伤害", [](SystemCall& call) { call.setResult(std::string(call.name) + "!"); }},
        {"无此函数", [](SystemCall& call) { call.setResult(1); }},
        {"大小", [](SystemCall& call) { call.setResult(-1); }},
    };
    // Has to happen before runText, whose script sets up the bindings and takes the functions in.
    worldCallouts.battle.systemFunctions = handed;
    // worldCallouts is global, so the functions must be gone before the next test. Declared after
    // `handed`, this guard is destroyed first and clears the callout while the array still exists.
    struct Unhand {
        ~Unhand() { worldCallouts.battle.systemFunctions = {}; }
    } unhand;
    ExpectLogged unknown("The battle's system function 无此函数 has no row of its own in the table.");
    ExpectLogged own("The battle's system function 大小 has no row of its own in the table.");
    ExpectLogged unprovided(velt_run::toGbk(utf8(u8"内部错误：内置函数 S特技是否命中 未实现。")));
    // The handed function answers with its S-prefixed row name. 大小 keeps its own code and gives
    // the 4 bytes of two characters, not the -1 offered for it. 特技是否命中 was not handed in and still
    // reports itself as unprovided.
    const std::string output = runText(u8"显示 ?S显示伤害(0), ?S大小(\"甲乙\")\n?S特技是否命中(0, 0)\n");
    EXPECT_NE(output.find(utf8(u8"S显示伤害! 4")), std::string::npos) << output;
    EXPECT_NE(systemFunctionOfIndex(42), nullptr);
    // Nothing was handed in for 43, so its lookup stays null, while 42 now has code.
    EXPECT_EQ(systemFunctionOfIndex(43), nullptr);
}

// 播放视频 hands its path to the video player: a file that is there is
// opened (here it is no video, logged, and the script goes on); a path that
// does not exist, or an argument that is no text, does nothing.
TEST_F(SystemFunctions, TheVideoFunctionPlaysTheFileAtItsPath)
{
    std::filesystem::create_directories("movie");
    // The file exists but holds one repeated byte, so the player gets as far as opening it and
    // fails there.
    std::ofstream("movie/bad.mkv", std::ios::binary) << std::string(4096, '\x5a');
    ExpectLogged unplayable("Cannot open the video movie/bad.mkv: Invalid data found when processing input");
    ExpectLogged noName("The video  is no file inside the data folder; it is not played.");
    // The calls stand in one script to show that a failed or skipped video does not end it: the
    // last line still prints its 0. The output holds the log as well, so the absence of none.mkv
    // means that a missing file is passed over silently.
    const std::string output =
        runText(u8"?S播放视频(\"movie/bad.mkv\")\n?S播放视频(\"movie/none.mkv\")\n?S播放视频(3)\n显示 ?S播放视频(\"\")\n");
    EXPECT_NE(output.find("the video movie/bad.mkv"), std::string::npos) << output;
    EXPECT_EQ(output.find("none.mkv"), std::string::npos) << output;
    EXPECT_NE(output.find(utf8(u8"0 结果: 数值 0\n")), std::string::npos) << output;
    EXPECT_EQ(output.find(utf8(u8"错误")), std::string::npos) << output;
}

} // namespace

namespace {

// The first fault the table's check finds, "" for none.
template <size_t N>
std::string faultOf(const SystemFunctionRow (&rows)[N])
{
    // Null is replaced before it can reach std::string, so a sound table and a fault can both be
    // compared as text.
    const char* fault = systemFunctionTableFault(rows);
    return fault ? fault : "";
}

} // namespace

// The table is checked when it compiles (a static assertion beside it); the
// check finds each kind of fault a row can bring.
TEST(SystemFunctionTable, TheCheckFindsEachFaultOfARow)
{
    // Sits on the limits that must pass: the lowest and the highest index, and a parameter count
    // of -1.
    constexpr SystemFunctionRow sound[] = {{"甲", 0, 1, nullptr}, {"乙", kSystemFunctionIndexes - 1, -1, nullptr}};
    // Evaluated by the compiler, which proves that the check can run in a constant expression; the
    // expectations further down compare the wording of the faults.
    static_assert(systemFunctionTableFault(sound) == nullptr);
    constexpr SystemFunctionRow indexTwice[] = {{"甲", 3, 1, nullptr}, {"乙", 3, 1, nullptr}};
    static_assert(systemFunctionTableFault(indexTwice) != nullptr);
    constexpr SystemFunctionRow nameTwice[] = {{"甲", 3, 1, nullptr}, {"甲", 4, 1, nullptr}};
    constexpr SystemFunctionRow indexBelow[] = {{"甲", -1, 1, nullptr}};
    constexpr SystemFunctionRow indexPast[] = {{"甲", kSystemFunctionIndexes, 1, nullptr}};
    constexpr SystemFunctionRow noName[] = {{nullptr, 1, 1, nullptr}};
    constexpr SystemFunctionRow emptyName[] = {{"", 1, 1, nullptr}};
    // Sixteen characters are 32 GBK bytes, one more than a row's name may have. The next array has
    // fifteen characters and an x, 2 * 15 + 1 = 31 bytes, and passes.
    constexpr SystemFunctionRow longName[] = {{"一二三四五六七八九十一二三四五六", 1, 1, nullptr}};
    constexpr SystemFunctionRow longestName[] = {{"一二三四五六七八九十一二三四五x", 1, 1, nullptr}};
    constexpr SystemFunctionRow countBelow[] = {{"甲", 1, -2, nullptr}};
    EXPECT_EQ(faultOf(sound), "");
    EXPECT_EQ(faultOf(indexTwice), "a dispatch index used twice");
    EXPECT_EQ(faultOf(nameTwice), "a name used twice");
    EXPECT_EQ(faultOf(indexBelow), "a dispatch index outside the table");
    EXPECT_EQ(faultOf(indexPast), "a dispatch index outside the table");
    EXPECT_EQ(faultOf(noName), "a row without a name");
    EXPECT_EQ(faultOf(emptyName), "a row without a name");
    EXPECT_EQ(faultOf(longName), "a name too long for a row");
    EXPECT_EQ(faultOf(longestName), "") << "31 bytes and the end";
    EXPECT_EQ(faultOf(countBelow), "a parameter count below -1");
}

// The index table is made from the rows: each row's index leads back to it,
// an index without a row to -1.
TEST(SystemFunctionTable, TheIndexTableLeadsEachIndexToItsRow)
{
    // The rows are deliberately out of index order, so that a row's place cannot be mistaken for
    // its index: 21 leads to row 0, and 0 leads to row 1.
    constexpr SystemFunctionRow rows[] = {{"甲", 21, 1, nullptr}, {"乙", 0, 1, nullptr}, {"丙", 47, 1, nullptr}};
    constexpr std::array<int, kSystemFunctionIndexes> rowOf = systemFunctionRowOfIndex(rows);
    static_assert(rowOf[21] == 0 && rowOf[0] == 1 && rowOf[47] == 2 && rowOf[1] == -1);
    int withRows = 0;
    // Row 0 is a real row, so the test is for 0 and above; an index without a row is marked by -1.
    // Exactly three hits mean that no other index leads to a row.
    for (int row : rowOf)
        withRows += row >= 0 ? 1 : 0;
    EXPECT_EQ(withRows, 3);
}
