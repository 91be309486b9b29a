// The menus over a running battle: the equipment screen lists the field's
// living roles with what the battle adds and changes nothing; the status
// object takes its battle role from the field.
#include "battle/battle_fixture.h"

#include "screens/menus/equip_view.h"
#include "screens/status/status_ui.h"
#include "ui/widgets/obj_button.h"
#include "world/records/text_building.h"
#include "world/rules/bag.h"

#include <SDL/SDL.h>

namespace {

class MenusInBattle : public BattleWorld {
protected:
    void keys(std::initializer_list<int> list)
    {
        uint32_t t = 20;
        for (int key : list) {
            after(t, [this, key] { ui().tapKey(key); });
            t += 20;
        }
    }
};

} // namespace

TEST_F(MenusInBattle, TheEquipmentScreenListsTheLivingRolesWithTheBattlesTotals)
{
    ui().clock().armWatchdog(600000);
    setRoleName(0, "叶归舟");
    setRoleName(5, "山贼");
    setRoleName(6, "山贼头目");
    role(0)[RoleField::Attack] = 30;
    role(0)[RoleField::Fist] = 20;
    makeEquipment(30, EquipSlot::Weapon);
    role(0)[RoleField::Weapon] = 30;
    makeEquipment(31, EquipSlot::Weapon);
    gainOrLoseItem(31, 1);
    CObjBattle& f = makeField(0);
    const int16_t lead = f.addRole(0, false, 10, 10, false, false);
    const int16_t fallen = f.addRole(5, true, 12, 12, true, false);
    const int16_t chief = f.addRole(6, true, 14, 14, true, false);
    f.roleAt(fallen)->alive = 0;
    f.roleAt(lead)->totalAttack = 45;
    f.roleAt(lead)->totalDefence = 0;
    f.roleAt(lead)->totalFist = 26;

    CObjEquipView view;
    // Return on the weapon slot opens nothing in battle.
    keys({SDLK_RETURN, SDLK_ESCAPE});
    view.runInBattle();
    EXPECT_EQ(view.memberRoles, (std::vector<int16_t>{0, 6}));
    EXPECT_EQ(view.battleIndexes, (std::vector<int16_t>{lead, chief}));
    EXPECT_EQ(view.ownFlags, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(view.rowButtons[7]->getCaption(), richColour(36) + "山贼头目");
    const std::string e = richColour(101), v = richColour(80);
    EXPECT_EQ(view.statsLine(0, 101, 80), e + " 30+" + v + "  15 " + e + "  0+" + v + "   0 " + e + "  0+" + v +
                                              "   0 " + e + "拳 20+" + v + "   6");
    EXPECT_EQ(role(0)[RoleField::Weapon], 30);
    EXPECT_EQ(getBagItemCount(31), 1);
}

TEST_F(MenusInBattle, TheStatusPageTakesItsBattleRoleFromTheField)
{
    CObjBattle& f = makeField(0);
    const int16_t index = f.addRole(0, false, 10, 10, false, false);
    {
        CObjStatusUI page(0, index);
        EXPECT_EQ(page.battleRole, f.roleAt(index));
        EXPECT_EQ(page.skillPowerMode, 1);
        EXPECT_EQ(page.attrTotalMode, 1);
    }
    currentBattle = nullptr; // without a running battle the index counts for nothing
    CObjStatusUI page(0, index);
    EXPECT_EQ(page.battleIndex, -1);
    EXPECT_EQ(page.battleRole, nullptr);
    currentBattle = &f;
}

// A role wearing item 0, an item like any other: the battle's set-up adds
// what it adds to HP and MP as the status page does, and the battle's end
// takes it off again.
TEST_F(MenusInBattle, ABattleCountsAWornItemZeroAsTheStatusPageDoes)
{
    makeEquipment(0, EquipSlot::Weapon);
    item(0)[ItemField::AddLife] = 20;
    item(0)[ItemField::AddMaxLife] = 25;
    item(0)[ItemField::AddForce] = 7;
    item(0)[ItemField::AddMaxForce] = 9;
    RoleRecord& r = role(2);
    r[RoleField::Life] = 100;
    r[RoleField::MaxLife] = 150;
    r[RoleField::Force] = 40;
    r[RoleField::MaxForce] = 60;
    r[RoleField::Weapon] = 0;
    r[RoleField::Armour] = -1;
    r[RoleField::Mount] = -1;
    const RoleRecord before = r;
    const StatusNumbers shown = statusNumbers(r, 2, nullptr, false);
    EXPECT_EQ(shown.life, 120);
    EXPECT_EQ(shown.maxLife, 175);

    CObjBattle& f = makeField(0);
    f.addRole(2, false, 10, 10, false, false);
    EXPECT_EQ(r[RoleField::Life], shown.life);
    EXPECT_EQ(r[RoleField::MaxLife], shown.maxLife);
    EXPECT_EQ(r[RoleField::Force], shown.force);
    EXPECT_EQ(r[RoleField::MaxForce], shown.maxForce);
    f.restoreAfterBattle();
    for (int field : {RoleField::Life, RoleField::MaxLife, RoleField::Force, RoleField::MaxForce})
        EXPECT_EQ(r[field], before[field]) << field;
}
