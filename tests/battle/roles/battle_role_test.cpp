// A battle role: what a new one holds, its figure's picture, and its two
// tables as the field's structures show them to scripts.
#include "battle/battle_fixture.h"

#include "battle/roles/member_binding.h"

namespace {

// Builds CBattleRole objects directly and checks their starting values, the picture number worked
// out from the role record and facing, and the two variable tables bound to the role's members.
// The picture is computed from the current record at each call, so a case can change the figure
// under a living role. Binding may be repeated, and the tables' keys are GBK texts.
class BattleRoleTest : public BattleWorld {};

TEST_F(BattleRoleTest, ANewRoleIsAliveWithEverythingElseEmpty)
{
    CBattleRole role(7, 3);
    EXPECT_EQ(role.battleIndex, 7);
    EXPECT_EQ(role.roleNumber, 3);
    EXPECT_EQ(role.alive, 1);
    EXPECT_TRUE(role.passiveBuffs.empty() && role.timedBuffs.empty());
    EXPECT_EQ(role.actionEffect.battleIndex, 7);
    EXPECT_TRUE(role.actionEffect.isEmpty());
    EXPECT_EQ(role.team, 0);
    EXPECT_EQ(role.hasActed + role.aiType + role.isNpc + role.revived, 0);
    EXPECT_EQ(role.totalAttack + role.totalMoveSteps + role.extraAttackArea + role.charge + role.kills, 0);
    EXPECT_EQ(role.timeSlice, 0);
    EXPECT_EQ(role.lastDoubleAttackCount, 0);
    EXPECT_EQ(role.stateVariables.size(), 62u + 48u);
    // One more than the 34 numbers of an effect that scripts can reach: the collection of new
    // buffs is the extra entry.
    EXPECT_EQ(role.effectVariables.size(), 35u);
    EXPECT_TRUE(bindingLive(role.bindingToken));
}

TEST_F(BattleRoleTest, TheFigurePictureFollowsTheFigureNumberAndFacing)
{
    // The picture is 200002553 + 4 * (figure % 10000) + facing. Figure 3 facing 2 gives 12 + 2, so
    // 200002567, and 10003 gives the same. The remainder keeps its sign: -10003 facing 3 gives -12
    // + 3, so 200002544.
    const struct {
        int figure, facing;
        int32_t picture;
    } cases[] = {
        {3, 2, 200002567}, {10003, 2, 200002567}, {-3, 2, 200002543}, {0, 0, 200002553}, {-10003, 3, 200002544},
        {9999, 1, 200042550},
    };
    CBattleRole role(0, 5);
    for (const auto& c : cases) {
        SmallGame::role(5)[RoleField::Figure] = int16_t(c.figure);
        role.facing = uint8_t(c.facing);
        EXPECT_EQ(role.pictureNumber(), c.picture) << c.figure << " " << c.facing;
    }
}

// Both tables are emptied before they are bound: binding again gives the
// same members and no complaint about a member that is there already.
TEST_F(BattleRoleTest, BindingAgainGivesTheSameTablesQuietly)
{
    CBattleRole role(0, 5);
    // The names are noted before the second binding. An equal size together with each old name
    // being found once means that the set of names has not changed.
    std::vector<std::string> names;
    for (const auto& [name, variable] : role.stateVariables)
        names.push_back(name);
    const std::string log = captureOutput([&] {
        role.bindStateVariables();
        role.bindEffectVariables();
    });
    EXPECT_EQ(log, "");
    EXPECT_EQ(role.stateVariables.size(), names.size());
    for (const std::string& name : names)
        EXPECT_EQ(role.stateVariables.count(name), 1u) << name;
    EXPECT_EQ(role.effectVariables.size(), 35u);
    EXPECT_TRUE(role.stateVariables.at(gbk(u8"战场角色ID")).readOnly);
    EXPECT_EQ(role.stateVariables.at(gbk(u8"是否存活")).width, 1);
    EXPECT_EQ(role.stateVariables.at("x").width, 4);
    EXPECT_EQ(role.stateVariables.at(gbk(u8"时间片")).width, 4);
    EXPECT_EQ(role.stateVariables.at(gbk(u8"限时buff")).type, VELT_COLLECTION);
    EXPECT_EQ(role.effectVariables.at(gbk(u8"新加buff")).type, VELT_COLLECTION);
    EXPECT_EQ(role.effectVariables.at(gbk(u8"是否被摄魂")).width, 1);
}

} // namespace
