// The battle as scripts see it: the battle roles' structures, the battle's
// system functions and the running map's tiles, during a battle and after it.
#include "battle/battle_fixture.h"

#include "battle/rules/formations.h"
#include "support/log_guard.h"
#include "ui/objects/battle_view.h"

namespace {

// Builds one small battle for the tests to reach through scripts. The battle's record has empty
// slots, so each role's battle index is simply the order in which it is added. Scripts name roles
// by that index, while the C++ checks look at the field and the role table directly.
class BattleScripts : public BattleWorld {
protected:
    // Index 0: role 3 at (2, 2), side 0; index 1: role 4 at (5, 5), side 1;
    // index 2: role 5 at (6, 6), side 0, fallen.
    CObjBattle& makeBattle()
    {
        // makeField deletes the field of an earlier call, so calling this twice in a test ends one
        // battle and starts another with the same three roles.
        CObjBattle& field = makeField();
        for (int r = 3; r <= 5; ++r)
            role(r)[RoleField::MaxLife] = int16_t(100 + r);
        field.addRole(3, false, 2, 2, false, false);
        field.addRole(4, true, 5, 5, true, false);
        field.addRole(5, false, 6, 6, false, false);
        // Only the flag is cleared. The role keeps its place in the list, so index 2 stays valid
        // and the next role added gets index 3.
        field.roles[2]->alive = 0;
        return field;
    }
};

// "角色ID" makes the battle role another role: the value rounded halves away
// from zero, the new role healed, the battle members kept.
TEST_F(BattleScripts, WritingTheRoleNumberTurnsTheBattleRoleIntoAnother)
{
    CObjBattle& field = makeBattle();
    // Role 13 starts hurt, poisoned and tired, with 10 of 300 life, so that each healed value
    // differs from what was there before.
    role(13)[RoleField::MaxLife] = 300;
    role(13)[RoleField::Life] = 10;
    role(13)[RoleField::MaxForce] = 90;
    role(13)[RoleField::Injury] = 40;
    role(13)[RoleField::Poisoned] = 30;
    role(13)[RoleField::Stamina] = 5;
    role(13)[RoleField::Level] = 9;
    // 12.6 rounds to 13. The total attack is written before the number changes and must still read
    // 77 afterwards, while level 9 and life 300 come from role 13's own record, read through a
    // second structure.
    EXPECT_EQ(runScript(u8"#甲 <-- ?S战场角色资料(0)\n$甲.总攻击 <-- 77\n$甲.角色ID <-- 12.6\n"
                        u8"显示 $甲.角色ID, $甲.总攻击\n#乙 <-- ?S战场角色资料(0)\n显示 $乙.等级, $乙.当前生命\n"),
              utf8(u8"13 77 9 300 结果: 数值 0\n"));
    EXPECT_EQ(field.roles[0]->roleNumber, 13);
    EXPECT_EQ(field.roles[0]->totalAttack, 77);
    // The number changes but the position in the battle does not, so script lookups by index 0
    // still reach this role.
    EXPECT_EQ(field.roles[0]->battleIndex, 0);
    EXPECT_EQ(role(13)[RoleField::Life], 300);
    EXPECT_EQ(role(13)[RoleField::Force], 90);
    EXPECT_EQ(role(13)[RoleField::Injury], 0);
    EXPECT_EQ(role(13)[RoleField::Poisoned], 0);
    EXPECT_EQ(role(13)[RoleField::Stamina], 100);

    // An exact half: 12.5 must become 13, where rounding halves to even would give 12.
    runScript(u8"#甲 <-- ?S战场角色资料(0)\n$甲.角色ID <-- 12.5\n");
    EXPECT_EQ(field.roles[0]->roleNumber, 13);
    // -0.4 rounds to 0, a valid role number, so the script goes on to its next lines. Role 4
    // already fights at index 1, and that does not prevent index 0 from taking the same number.
    runScript(u8"#甲 <-- ?S战场角色资料(0)\n$甲.角色ID <-- -0.4\n$甲.角色ID <-- 4\n$甲.总防御 <-- 3\n");
    EXPECT_EQ(field.roles[0]->roleNumber, 4);
    EXPECT_EQ(field.roles[0]->totalDefence, 3);
    // 110 is also the size a script sees for a battle role's structure, so repeated changes of
    // number must neither add entries nor lose any.
    EXPECT_EQ(field.roles[0]->stateVariables.size(), 110u);
}

// The range is checked after rounding: -0.6 becomes -1 and is refused, although -0.4 passes in the
// test above. 120 is the first number past the table's last role, 119.
TEST_F(BattleScripts, ARoleNumberOutsideTheTableChangesNothing)
{
    CObjBattle& field = makeBattle();
    for (const char8_t* value : {u8"120", u8"-0.6", u8"1000000000"}) {
        const std::string output =
            runScript(utf8(u8"#甲 <-- ?S战场角色资料(1)\n$甲.角色ID <-- ") + utf8(value) + "\n");
        EXPECT_NE(output.find(utf8(u8"exception: 4104 错误(#4104)：变量 角色ID 的值")), std::string::npos) << output;
        // Index 1 must still be role 4, which shows that the refusal comes before anything is
        // stored.
        EXPECT_EQ(field.roles[1]->roleNumber, 4);
    }
}

TEST_F(BattleScripts, TheBattleIndexIsReadOnly)
{
    makeBattle();
    ExpectLogged readOnly("变量 战场角色ID 只读，不可修改。");
    EXPECT_EQ(runScript(u8"#甲 <-- ?S战场角色资料(1)\n显示 $甲.战场角色ID\n$甲.战场角色ID <-- 5\n"),
              utf8(u8"1 语法错误(#4111)：脚本 case.velt 行3 列：变量 战场角色ID 只读，不可修改。\n"
                   u8"exception: 4096 语法错误(#4111)：脚本 case.velt 行3 列。\n"));
}

// The one-byte members are bytes: any value but 0 is true, as written.
TEST_F(BattleScripts, OneByteMembersKeepWhatScriptsStore)
{
    CObjBattle& field = makeBattle();
    // 255 reads back as -1 because the script sees the byte as signed, while the C++ member below
    // holds 255. The time slice of 70000 would not fit in 16 bits, so it also checks that this
    // member is wider.
    EXPECT_EQ(runScript(u8"#甲 <-- ?S战场角色资料(0)\n$甲.是否已行动 <-- 2\n$甲.是否存活 <-- 255\n"
                        u8"$甲.队伍 <-- 1\n$甲.x <-- 40\n$甲.时间片 <-- 70000\n显示 $甲.是否已行动, $甲.是否存活\n"),
              utf8(u8"2 -1 结果: 数值 0\n"));
    const CBattleRole& role = *field.roles[0];
    EXPECT_EQ(role.hasActed, 2);
    EXPECT_EQ(role.alive, 255);
    EXPECT_EQ(role.team, 1);
    EXPECT_EQ(role.x, 40);
    EXPECT_EQ(role.timeSlice, 70000);
}

TEST_F(BattleScripts, BuffTablesChangeTheRolesOwnMaps)
{
    CObjBattle& field = makeBattle();
    // The buff is put in from C++ so that the script's removal of key 900 has something to remove.
    field.roles[1]->passiveBuffs[900] = 1;
    // Three ways of writing a table are tried: + merges entries in, - drops the listed keys, and a
    // plain arrow sets the whole table. The second structure reaches the same battle role's
    // actionEffect.
    EXPECT_EQ(runScript(u8"#甲 <-- ?S战场角色资料(1)\n&甲.限时buff + <-- {3:2}\n&甲.被动buff - <-- {900}\n"
                        u8"#乙 <-- ?S角色受伤资料(1)\n&乙.新加buff <-- {7:4, 1:1}\n$乙.生命变化 <-- -35\n"
                        u8"$乙.是否闪避 <-- 1\n显示 &甲.限时buff, $乙.战场角色ID\n"),
              utf8(u8"{ 3:2 } 1 结果: 数值 0\n"));
    const CBattleRole& role = *field.roles[1];
    EXPECT_EQ(role.timedBuffs, (VELTCollection{{3, 2}}));
    EXPECT_TRUE(role.passiveBuffs.empty());
    EXPECT_EQ(role.actionEffect.newBuffs, (VELTCollection{{7, 4}, {1, 1}}));
    EXPECT_EQ(role.actionEffect.hpChange, -35);
    EXPECT_EQ(role.actionEffect.dodged, 1);
    // Index 2 has fallen, yet both of its structures can still be taken; only an index without a
    // role is refused.
    EXPECT_EQ(runScript(u8"#丙 <-- ?S战场角色资料(2)\n#丁 <-- ?S角色受伤资料(2)\n显示 ?大小(#丙), ?大小(#丁)\n"),
              utf8(u8"110 35 结果: 数值 0\n"));
}

// With three roles the valid indices are 0 to 2, so 3 and -1 are the nearest values outside, one
// tried with each of the two structure functions.
TEST_F(BattleScripts, ABattleRoleThatIsNotThereIsRefused)
{
    makeBattle();
    ExpectLogged three("战场ID为 3 的人物不存在。");
    ExpectLogged minusOne("战场ID为 -1 的人物不存在。");
    EXPECT_EQ(runScript(u8"#甲 <-- ?S战场角色资料(3)\n"),
              utf8(u8"语法错误(#4096)：脚本 case.velt 行1 列：战场ID为 3 的人物不存在。\n"
                   u8"exception: 4096 语法错误(#4096)：脚本 case.velt 行1 列。\n"));
    EXPECT_EQ(runScript(u8"#甲 <-- ?S角色受伤资料(-1)\n"),
              utf8(u8"语法错误(#4096)：脚本 case.velt 行1 列：战场ID为 -1 的人物不存在。\n"
                   u8"exception: 4096 语法错误(#4096)：脚本 case.velt 行1 列。\n"));
}

// A structure kept past the end of its battle finds its role gone and says
// so; nothing freed is touched.
TEST_F(BattleScripts, AStructureKeptPastTheBattleIsRefused)
{
    makeBattle();
    // The G variables belong to the script state. This first run starts from a fresh state, and
    // the later runs pass false because a reset would drop the two kept structures.
    EXPECT_EQ(runScript(u8"#G甲 <-- ?S战场角色资料(1)\n#G乙 <-- ?S角色受伤资料(1)\n显示 $G甲.y\n"),
              utf8(u8"5 结果: 数值 0\n"));
    // The field is taken from the fixture before it is deleted; otherwise the next makeField or
    // TearDown would delete it a second time.
    delete releaseField();
    gameData.GameStateWords[StateWord::currentPlace] = Place::Scene;
    // Reads, writes and table changes are all tried, as is the role number, so that no kind of
    // access reaches the deleted role.
    for (const char8_t* use : {u8"显示 $G甲.y\n", u8"$G甲.总攻击 <-- 1\n", u8"显示 &G甲.限时buff\n",
                               u8"$G乙.生命变化 <-- 1\n", u8"&G乙.新加buff + <-- {1}\n", u8"显示 $G甲.角色ID\n"}) {
        const std::string output = runScript(use, false);
        EXPECT_NE(output.find(utf8(u8"不在战斗中，不可以使用 战场人物资料 函数。")), std::string::npos) << output;
    }
    // In a later battle the kept members still belong to the old roles.
    gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
    // The new battle also has role 4 at index 1. The kept structure must not switch over to it,
    // even though index and number both match.
    makeBattle();
    const std::string output = runScript(u8"显示 $G甲.y\n", false);
    EXPECT_NE(output.find(utf8(u8"已不在战场上")), std::string::npos) << output;
    // The role's own name members read the role table and stay usable.
    EXPECT_EQ(runScript(u8"显示 $G甲.等级\n", false), utf8(u8"0 结果: 数值 0\n"));
}

// --- The system functions ---------------------------------------------------

TEST_F(BattleScripts, TheRoleOnACellIsTheLivingOneThere)
{
    makeBattle();
    // The cells are, in order, two living roles, the fallen one, an empty cell and two positions
    // off the grid. All but the first two give -1.
    EXPECT_EQ(runScript(u8"显示 ?S获得战场角色(5, 5), ?S获得战场角色(2, 2), ?S获得战场角色(6, 6), "
                        u8"?S获得战场角色(7, 7), ?S获得战场角色(64, 5), ?S获得战场角色(5, -1)\n"),
              utf8(u8"1 0 -1 -1 -1 -1 结果: 数值 0\n"));
}

TEST_F(BattleScripts, AddingABattleRoleFromAScript)
{
    CObjBattle& field = makeBattle();
    // Cell (5, 5) is held by role 4, so the new role is moved to a free cell nearby instead of
    // being refused.
    EXPECT_EQ(runScript(u8"显示 ?S增加战斗角色(9, 1, 5, 5, 1, 0)\n"), utf8(u8"3 结果: 数值 0\n"));
    ASSERT_EQ(field.roleCount, 4);
    const CBattleRole& added = *field.roles[3];
    EXPECT_EQ(added.roleNumber, 9);
    EXPECT_EQ(added.team, 1);
    EXPECT_EQ(added.isNpc, 1);
    EXPECT_EQ(std::make_pair(added.x, added.y), std::make_pair(6, 6)); // the fallen role's cell is free
    EXPECT_EQ(field.cellRoles[battleCell(6, 6)], 3);

    ExpectLogged outsideRefused("函数 S增加战斗角色 的参数1 为 120，超出范围 0 到 119。");
    ExpectLogged fullRefused("函数 S增加战斗角色 不能加入人物 9：Battle 0 has no free cell for role 9.");
    const std::string outside = runScript(u8"?S增加战斗角色(120, 1, 5, 5, 1, 0)\n");
    EXPECT_NE(outside.find(utf8(u8"S增加战斗角色 的参数1 为 120，超出范围 0 到 119")), std::string::npos) << outside;
    // Filling the grid with 0 makes every cell claim battle role 0, who is alive, so the search
    // for a free cell has to fail.
    std::fill(std::begin(field.cellRoles), std::end(field.cellRoles), int16_t(0));
    const std::string full = runScript(u8"?S增加战斗角色(9, 1, 5, 5, 1, 0)\n");
    EXPECT_NE(full.find(utf8(u8"语法错误(#4104)")), std::string::npos) << full;
    EXPECT_NE(full.find("no free cell"), std::string::npos) << full;
    // Still the four roles from before: neither refused call left a half-added role behind.
    EXPECT_EQ(field.roleCount, 4);
}

// A role added twice keeps its first record from before the battle; the
// second battle role of the number is the one found.
TEST_F(BattleScripts, ARoleAddedTwiceFromAScriptIsRaisedOnce)
{
    // Armour that adds 30 to both life and maximum life makes every application of the equipment
    // visible in the role's record.
    makeEquipment(30, 1);
    item(30)[ItemField::AddLife] = 30;
    item(30)[ItemField::AddMaxLife] = 30;
    role(9)[RoleField::Armour] = 30;
    role(9)[RoleField::MaxLife] = 100;
    role(9)[RoleField::Life] = 100;
    CObjBattle& field = makeBattle();
    EXPECT_EQ(runScript(u8"$a <-- ?S增加战斗角色(9, 1, 10, 10, 1, 0)\n$b <-- ?S增加战斗角色(9, 0, 10, 10, 0, 1)\n"
                        u8"显示 $a, $b\n"),
              utf8(u8"3 4 结果: 数值 0\n"));
    // 100 + 30, applied once. Raising the role again on the second call would give 160.
    EXPECT_EQ(role(9)[RoleField::MaxLife], 130);
    EXPECT_EQ(role(9)[RoleField::Life], 130);
    // The saved record must hold the value from before the first raise; saving again on the second
    // call would store 130.
    EXPECT_EQ(field.preBattleRecords.at(9)[RoleField::MaxLife], 100);
    EXPECT_EQ(field.findRoleByNumber(9), field.roles[4]);
    // The first copy stands on (10, 10), so the second, asked for the same cell, is moved one
    // column on.
    EXPECT_EQ(field.roles[4]->x, 11);
}

TEST_F(BattleScripts, TheGridIsRebuiltFromAScript)
{
    CObjBattle& field = makeBattle();
    // The lives change in the role table only, behind the field's back. The correction has to
    // carry them over: role 4 at 0 is marked fallen and leaves its cell, while role 3 at 20 stays.
    role(4)[RoleField::Life] = 0;
    role(3)[RoleField::Life] = 20;
    EXPECT_EQ(runScript(u8"?S战场数据修正()\n显示 ?S获得战场角色(5, 5), ?S获得战场角色(2, 2)\n"),
              utf8(u8"-1 0 结果: 数值 0\n"));
    EXPECT_EQ(field.roles[1]->alive, 0);
}

TEST_F(BattleScripts, OutsideABattleTheBattleFunctionsAreRefused)
{
    gameData.GameStateWords[StateWord::currentPlace] = Place::Scene;
    // The guard is made anew for each call, so each of the three functions must log its own
    // refusal.
    for (const char8_t* call : {u8"?S战场数据修正()", u8"?S获得战场角色(1, 1)", u8"?S增加战斗角色(1, 0, 1, 1, 0, 0)"}) {
        ExpectLogged refused("不在战斗中，不能使用本函数。");
        const std::string output = runScript(utf8(call) + "\n");
        EXPECT_NE(output.find(utf8(u8"语法错误(#4096)")), std::string::npos) << output;
        EXPECT_NE(output.find(utf8(u8"不在战斗中，不能使用本函数。")), std::string::npos) << output;
    }
    // The formation search is the exception: outside a battle it gives an empty table, not an
    // error.
    EXPECT_EQ(runScript(u8"显示 ?S查找全部阵法(0)\n"), utf8(u8"{ } 结果: 数值 0\n"));
}

// --- Formations -------------------------------------------------------------

class BattleFormations : public BattleScripts {
protected:
    // Fills one row, with -1 in every unused field, which also ends the member list. The number of
    // members is not checked, so it must fit in the record.
    static void formation(int row, std::vector<int> members)
    {
        FormationRecord& r = gameData.FormationTable[row];
        std::fill(std::begin(r.field), std::end(r.field), int16_t(-1));
        for (size_t m = 0; m < members.size(); ++m)
            r[FormationField::MemberFirst + int(m)] = int16_t(members[m]);
    }
};

TEST_F(BattleFormations, AFormationNeedsEveryMemberAliveOnTheRolesSide)
{
    CObjBattle& field = makeBattle();
    // These get indices 3, 4 and 5. Roles 6 and 7 join role 3 on side 0, and role 8 joins role 4
    // on side 1.
    field.addRole(6, false, 8, 8, true, false);
    field.addRole(7, false, 9, 9, true, false);
    field.addRole(8, true, 10, 10, true, false);
    formation(0, {3, 6});       // both here, same side
    formation(1, {3, 6, 5});    // 5 fell
    formation(2, {3, 8});       // 8 is on the other side
    formation(3, {6, 7});       // role 3 not listed
    formation(4, {3, 6, 7});    // yes
    formation(5, {3, 10});      // 10 not in the battle
    formation(6, {3, 6, 7, 6, 3, 7, 6}); // seven members, all here
    formation(7, {3, 6, 7, 6, 3, 7, 11});
    formation(8, {7, -1, 3});   // the list ends at the first negative member
    formation(9, {-1});         // the table ends here
    formation(10, {3});
    // The keys are formation rows. Row 6 shows that repeated members are accepted, row 7 that the
    // seventh member is checked too, and row 10, which role 3 alone would satisfy, that the search
    // stops at row 9.
    EXPECT_EQ(findAllFormations(0), (VELTCollection{{0, 0}, {4, 0}, {6, 0}}));
    EXPECT_EQ(runScript(u8"显示 ?S查找全部阵法(0), ?S查找全部阵法(2), ?S查找全部阵法(99)\n"),
              utf8(u8"{ 0:0 4:0 6:0 } { } { } 结果: 数值 0\n"));
    EXPECT_EQ(findAllFormations(3), (VELTCollection{{0, 0}, {3, 0}, {4, 0}, {6, 0}}));
    // Row 8 counts for role 7 because its list ends at the -1, leaving role 7 as the only member
    // needed.
    EXPECT_EQ(findAllFormations(4), (VELTCollection{{3, 0}, {4, 0}, {6, 0}, {8, 0}}));
    EXPECT_TRUE(findAllFormations(5).empty()); // role 8 stands with nobody of its side
    EXPECT_TRUE(findAllFormations(2).empty()); // fallen
}

// --- The running map's tiles ----------------------------------------------------

TEST_F(BattleScripts, TheMapMinusOneIsTheRunningBattlesMap)
{
    // The map number is set before the field is made, so that the battle runs on map 1.
    battle(0)[BattleField::Map] = 1;
    CObjBattle& field = makeField(0);
    // -1 and 1 both reach the running battle's map. The write to map 0 uses the same cell with
    // another value, so a mix-up of maps would show as 12 in the first result.
    EXPECT_EQ(runScript(u8"?S修改战场贴图(-1, 0, 3, 4, 9)\n?S修改战场贴图(1, 1, 3, 4, 11)\n"
                        u8"?S修改战场贴图(0, 0, 3, 4, 12)\n"
                        u8"显示 ?S获得战场贴图(-1, 0, 3, 4), ?S获得战场贴图(1, 1, 3, 4), ?S获得战场贴图(0, 0, 3, 4)\n"),
              utf8(u8"9 11 12 结果: 数值 0\n"));
    // Tiles are stored doubled, so 9 is held as 18 and 11 as 22. Layer 1 follows layer 0 in the
    // same array, kBattleCells further on.
    EXPECT_EQ(field.mapLayers[battleCell(3, 4)], 18);
    EXPECT_EQ(field.mapLayers[kBattleCells + battleCell(3, 4)], 22);
    ExpectLogged layerRefused("函数 S修改战场贴图 的参数2 为 2，超出范围 0 到 1。");
    ExpectLogged minusOneRefused("不在战斗中，不能使用-1作为参数。");
    const std::string refused = runScript(u8"?S修改战场贴图(-1, 2, 3, 4, 9)\n");
    EXPECT_NE(refused.find(utf8(u8"参数2 为 2，超出范围 0 到 1")), std::string::npos) << refused;
    // The field still exists here; leaving the battle place is enough for -1 to be refused.
    gameData.GameStateWords[StateWord::currentPlace] = Place::Scene;
    const std::string outside = runScript(u8"?S获得战场贴图(-1, 0, 3, 4)\n");
    EXPECT_NE(outside.find(utf8(u8"不在战斗中，不能使用-1作为参数。")), std::string::npos) << outside;
}

// --- The view the widgets follow -------------------------------------------------

TEST_F(BattleScripts, TheViewIsTheRunningFieldsInTheBattlePlace)
{
    BattleView view;
    // The place is already the battle, but no field has been made, so there is no view to give.
    EXPECT_FALSE(runningBattleView(&view));
    CObjBattle& field = makeBattle();
    field.viewX = 12;
    field.viewY = 30;
    ASSERT_TRUE(runningBattleView(&view));
    EXPECT_EQ(view.centreX, 12);
    EXPECT_EQ(view.centreY, 30);
    EXPECT_FALSE(view.playback);
    // The reverse case: the field is still there but the place is not the battle, so both
    // conditions are needed.
    gameData.GameStateWords[StateWord::currentPlace] = Place::Scene;
    EXPECT_FALSE(runningBattleView(&view));
}

} // namespace
