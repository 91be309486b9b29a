/*
 * Runs short scripts that take role, item, art, scene, formation and suit records as structures,
 * and checks both the printed output and the game tables behind them. The tests put values into
 * the tables, run a script and read the records again, so a member has to reach the game's own
 * data and not a copy. Learned arts are the exception: they are read as a snapshot, and writing
 * them rearranges the role's slots. Script texts are written in UTF-8, while names and titles lie
 * in the records as GBK.
 */
#include "world/bindings/record_structs.h"

#include "world/bindings_fixture.h"

namespace {

class RecordStructs : public BindingsWorld {};

TEST_F(RecordStructs, RoleMembersReadAndWriteTheRecord)
{
    role(3)[RoleField::Level] = 4;
    setRoleName(3, gbk(u8"贺伯"));
    // Each row pairs a script with its complete output. The 62 is the number of members a role
    // structure has.
    expectCases({
        {u8"#甲 <-- ?S角色资料(0)\n显示 ?大小(#甲)\n", u8"62 结果: 数值 0\n"},
        {u8"#甲 <-- ?S角色资料(3)\n显示 $甲.等级, ~甲.名字\n$甲.等级 <-- 10\n$甲.练功经验 <-- 5\n~甲.称号 <-- \"船夫\"\n",
         u8"4 贺伯 结果: 数值 0\n"},
    });
    // Read from the table after the script has ended, which shows that the assignments reached the
    // record itself.
    EXPECT_EQ(role(3)[RoleField::Level], 10);
    EXPECT_EQ(role(3)[RoleField::StudyPoints], 5);
    EXPECT_EQ(std::string(role(3).text(RoleField::Title)), gbk(u8"船夫"));
}

// A text longer than its field is cut at a character boundary and the rest
// of the field zeroed.
TEST_F(RecordStructs, TextMembersNeverPassTheirField)
{
    // Fills the whole field without a NUL, so any byte the assignment fails to clear would show up
    // as an x.
    memset(role(2).text(RoleField::Name), 'x', kRoleNameBytes);
    // Puts two letters A at the start of the title; the second must be gone once the one-letter
    // title is written.
    role(2)[RoleField::Title] = 0x4141;
    // Six characters need 12 bytes in GBK and the name field has 10. Four are kept, 8 bytes, and
    // the last two bytes become zero; a fifth would fill the field and leave no room for the NUL.
    runText(u8"#甲 <-- ?S角色资料(2)\n~甲.名字 <-- \"一二三四五六\"\n~甲.称号 <-- \"a\"\n");
    const char* name = role(2).text(RoleField::Name);
    // The explicit length makes the comparison cover the zero bytes as well.
    EXPECT_EQ(std::string(name, kRoleNameBytes), gbk(u8"一二三四") + std::string(2, '\0'));
    EXPECT_EQ(std::string(role(2).text(RoleField::Title), 10), "a" + std::string(9, '\0'));
}

TEST_F(RecordStructs, NumbersOutsideTheTablesAreRefused)
{
    // Both ends are tried: -1 and the first number past a table, such as 120 for roles. Each
    // refusal prints the message and then an exception line, which says 4096 even when the syntax
    // error is 4121 or 4122. The column moves with the length of the argument, 19 for -1 and 20
    // for 120. Battle records are refused outside a battle even for number 0.
    expectCases({
        {u8"#甲 <-- ?S角色资料(-1)\n", u8"语法错误(#4096)：脚本 case.velt 行1 列19：ID为 -1 的人物不存在。\n"
                                       u8"exception: 4096 语法错误(#4096)：脚本 case.velt 行1 列19。\n"},
        {u8"#甲 <-- ?S角色资料(120)\n", u8"语法错误(#4096)：脚本 case.velt 行1 列20：ID为 120 的人物不存在。\n"
                                        u8"exception: 4096 语法错误(#4096)：脚本 case.velt 行1 列20。\n"},
        {u8"#甲 <-- ?S物品资料(968)\n", u8"语法错误(#4096)：脚本 case.velt 行1 列20：ID为 968 的物品不存在。\n"
                                        u8"exception: 4096 语法错误(#4096)：脚本 case.velt 行1 列20。\n"},
        {u8"#甲 <-- ?S技能资料(1000)\n", u8"语法错误(#4096)：脚本 case.velt 行1 列21：ID为 1000 的技能不存在。\n"
                                         u8"exception: 4096 语法错误(#4096)：脚本 case.velt 行1 列21。\n"},
        {u8"#甲 <-- ?S场景资料(200)\n", u8"语法错误(#4096)：脚本 case.velt 行1 列20：ID为 200 的场景不存在。\n"
                                        u8"exception: 4096 语法错误(#4096)：脚本 case.velt 行1 列20。\n"},
        {u8"#甲 <-- ?S阵法资料(300)\n", u8"语法错误(#4096)：脚本 case.velt 行1 列20：编号为 300 的阵法不存在。\n"
                                        u8"exception: 4096 语法错误(#4096)：脚本 case.velt 行1 列20。\n"},
        {u8"#甲 <-- ?S套装资料(-1)\n", u8"语法错误(#4096)：脚本 case.velt 行1 列19：编号为 -1 的套装不存在。\n"
                                       u8"exception: 4096 语法错误(#4096)：脚本 case.velt 行1 列19。\n"},
        {u8"#甲 <-- ?S角色资料(1, 2)\n", u8"语法错误(#4122)：脚本 case.velt 行1 列21：参数太多，只需要一个参数。\n"
                                         u8"exception: 4096 语法错误(#4122)：脚本 case.velt 行1 列21。\n"},
        {u8"#甲 <-- ?S角色资料()\n", u8"语法错误(#4121)：脚本 case.velt 行1 列17：需要一个参数。\n"
                                     u8"exception: 4096 语法错误(#4121)：脚本 case.velt 行1 列17。\n"},
        {u8"#甲 <-- ?S战场角色资料(0)\n",
         u8"语法错误(#4096)：脚本 case.velt 行1 列19：不在战斗中，不可以使用 战场人物资料 函数。\n"
         u8"exception: 4096 语法错误(#4096)：脚本 case.velt 行1 列19。\n"},
        {u8"#甲 <-- ?S角色受伤资料(0)\n",
         u8"语法错误(#4096)：脚本 case.velt 行1 列19：不在战斗中，不可以使用 战场人物资料 函数。\n"
         u8"exception: 4096 语法错误(#4096)：脚本 case.velt 行1 列19。\n"},
    });
}

TEST_F(RecordStructs, FormationsAndSuitsAreReadOnly)
{
    gameData.FormationTable[3][FormationField::AddAttack] = 15;
    gameData.SuitTable[2][SuitField::Talent] = 880;
    expectCases({
        {u8"#甲 <-- ?S阵法资料(3)\n#乙 <-- ?S套装资料(2)\n显示 $甲.加攻击, $乙.附加天赋, ?大小(#甲), ?大小(#乙)\n",
         u8"15 880 17 14 结果: 数值 0\n"},
        {u8"#甲 <-- ?S阵法资料(3)\n$甲.加攻击 <-- 10\n",
         u8"语法错误(#4111)：脚本 case.velt 行2 列16：变量 加攻击 只读，不可修改。\n"
         u8"exception: 4096 语法错误(#4111)：脚本 case.velt 行2 列16。\n"},
    });
    // The refused assignment of 10 left the table as it was.
    EXPECT_EQ(gameData.FormationTable[3][FormationField::AddAttack], 15);
}

TEST_F(RecordStructs, ItemArtAndSceneMembersComeFromTheLayouts)
{
    // Each of the four tables gets a distinct value, so a member that read the wrong field or
    // record would print something else.
    setItemName(4, gbk(u8"金创药"));
    item(4)[ItemField::AddLife] = 50;
    art(6)[SkillField::AreaSize] = 3;
    gameData.SceneTable[0][SceneField::EntryMusic] = 9;
    expectCases({
        {u8"#甲 <-- ?S物品资料(4)\n#乙 <-- ?S技能资料(6)\n#丙 <-- ?S场景资料(0)\n"
         u8"显示 ~甲.物品名, $甲.加当前生命, $乙.范围大小, $丙.进入音乐, ?大小(#甲), ?大小(#乙), ?大小(#丙)\n"
         u8"$甲.价格 <-- 30\n",
         u8"金创药 50 3 9 69 27 21 结果: 数值 0\n"},
    });
    EXPECT_EQ(item(4)[ItemField::Price], 30);
}

// A structure kept in a G variable finds its record anew at each access.
TEST_F(RecordStructs, AKeptStructureSurvivesOtherCounts)
{
    role(100)[RoleField::Level] = 6;
    runText(u8"#G甲 <-- ?S角色资料(100)\n");
    // Shrinks the role table to 50, so role 100 is gone when the second script uses the kept
    // structure. It must report the missing role instead of reading the memory of the old table.
    gameData.allocateRecordTables(50, 968, 1, 1000, 1);
    writeScript("读", u8"显示 $G甲.等级\n");
    EXPECT_EQ(run("读"),
              utf8(u8"exception: 4096 错误(#4096)：ID为 100 的人物不存在。\n"));
}

class LearnedArts : public BindingsWorld {};

TEST_F(LearnedArts, TheMemberIsASnapshotOfArtsAndLevels)
{
    // The level follows from the experience, one per full hundred and starting at 1: 250 gives
    // level 3 and 0 gives level 1.
    learn(5, 0, 12, 250);
    learn(5, 1, 30, 0);
    learn(5, 25, 44, 900); // beyond the 20 used slots
    // In the second row art 61 is added after the first read, yet reading the member again through
    // the same structure still shows only the two old arts.
    expectCases({
        {u8"#甲 <-- ?S角色资料(5)\n显示 &甲.所学技能\n$甲.等级 <-- 3\n", u8"{ 12:3 30:1 } 结果: 数值 0\n"},
        {u8"#甲 <-- ?S角色资料(5)\n&乙 <-- &甲.所学技能\n?S添加技能(5, 61)\n显示 &甲.所学技能\n",
         u8"{ 12:3 30:1 } 结果: 数值 0\n"},
    });
}

TEST_F(LearnedArts, WritingPlacesTheArts)
{
    learn(5, 0, 12, 250);
    learn(5, 1, 30, 0);
    learn(5, 2, 17, 100);
    // Arts that stay keep their slots, 12 in slot 0 and 17 in slot 2. Art 30 is not listed and is
    // dropped, and the new arts take the free slots in turn. Experience is set to the start of the
    // level, (level - 1) * 100, so the 250 of art 12 falls to 200 and level 10 gives 900.
    runText(u8"#甲 <-- ?S角色资料(5)\n&甲.所学技能 <-- {12:3, 17:2, 50:10, 51:1}\n显示 &甲.所学技能\n");
    EXPECT_EQ(role(5)[RoleField::ArtFirst + 0], 12);
    EXPECT_EQ(role(5)[RoleField::ArtExperienceFirst + 0], 200);
    EXPECT_EQ(role(5)[RoleField::ArtFirst + 1], 50); // the slot of 30 was emptied, then taken
    EXPECT_EQ(role(5)[RoleField::ArtExperienceFirst + 1], 900);
    EXPECT_EQ(role(5)[RoleField::ArtFirst + 2], 17);
    EXPECT_EQ(role(5)[RoleField::ArtExperienceFirst + 2], 100);
    EXPECT_EQ(role(5)[RoleField::ArtFirst + 3], 51);
    EXPECT_EQ(role(5)[RoleField::ArtExperienceFirst + 3], 0);
}

TEST_F(LearnedArts, MoreArtsThanSlotsAreRefused)
{
    std::string entries;
    // Builds the list 1 to 21, one more than the 20 slots allow.
    for (int a = 1; a <= 21; ++a)
        entries += (a > 1 ? ", " : "") + std::to_string(a);
    std::string script = "#甲 <-- ?S角色资料(5)\n&甲.所学技能 <-- {" + entries + "}\n";
    EXPECT_EQ(runText(script), utf8(u8"exception: 4134 错误(#4134)：所学技能不能超过 20 个。\n"));
    // The refusal comes before any art is placed, so the first slot is still empty.
    EXPECT_EQ(role(5)[RoleField::ArtFirst], 0);
}

} // namespace
