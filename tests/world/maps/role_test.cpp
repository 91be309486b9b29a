// Roles on maps: turning towards a cell, moving, and the head icon.
#include "world/maps/role.h"

#include "world/world_widget_test.h"

#include "files/file_services.h"
#include "files/pak_archive.h"
#include "graphics/surface_factory.h"
#include "world/records/game_data.h"

#include <memory>

namespace {

TEST(Role, DirectionsAndMovesFollowTheColumnFirst)
{
    struct Case {
        int32_t x, y;
        uint8_t facing; // after moveTo from (5, 5) facing 3
    };
    // The column decides whenever it differs: (9, 0) gives 1 although the row is farther away, and
    // 0 or 3 come up for a new row in the same column. The last case is the current cell, which
    // keeps the facing.
    const Case cases[] = {
        {6, 5, 1}, {4, 5, 2}, {5, 4, 0}, {5, 6, 3}, {6, 9, 1}, {4, 1, 2}, {9, 0, 1}, {5, 5, 3},
    };
    for (const Case& c : cases) {
        CRole role(3);
        role.setPosition(5, 5);
        role.facing = 3;
        EXPECT_EQ(role.directionTo(c.x, c.y), c.facing) << c.x << ", " << c.y;
        role.moveTo(c.x, c.y);
        int32_t x = -1, y = -1;
        role.getPosition(x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(role.facing, c.facing);
    }
    // The current cell keeps a facing that no step gives.
    CRole role(0);
    role.facing = 7;
    role.moveTo(0, 0);
    EXPECT_EQ(role.facing, 7);
    EXPECT_EQ(role.directionTo(0, 0), 7);
    // Placing does not turn.
    role.setPosition(9, 9);
    EXPECT_EQ(role.facing, 7);
}

// Packs one portrait into an archive of its own: role 1 has figure 7, which is in it, and role 2
// has figure 99, which is not.
class HeadIconTest : public WorldWidgetTest {
protected:
    void SetUp() override
    {
        WorldWidgetTest::SetUp();
        folder().makeDir("resource/head");
        folder().makeDir("pak");
        std::unique_ptr<CGraphInterface> portrait(createSurface(120, 110, 0));
        portrait->fillRect(0, 0, 120, 110, 200, 0, 0, 255);
        portrait->fillRect(40, 0, 80, 110, 0, 0, 200, 255); // blue from column 40
        ASSERT_EQ(portrait->savePNG("resource/head/7.png"), 0);
        folder().write("heads.txt", "resource/head/7.png\n");
        // The picture has to be on disk before it is packed, and the cache is cleared before
        // PackSet opens, so that no earlier answer about these paths is used.
        ASSERT_TRUE(CPakArchive::buildPakFile("heads.txt", "pak/heads.pak"));
        folder().write("pak/pak.txt", "pak/heads.pak\n");
        clearFileExistsCache();
        PackSet = new CPakArchive("pak/pak.txt");
        gameData.allocateRecordTables(3, 1, 1, 1, 1);
        gameData.RoleTable[1][RoleField::Figure] = 7;
        gameData.RoleTable[2][RoleField::Figure] = 99; // no such portrait
    }
    void TearDown() override
    {
        delete PackSet;
        PackSet = nullptr;
        clearFileExistsCache();
        WorldWidgetTest::TearDown();
    }
};

TEST_F(HeadIconTest, TheIconIsTheCornerOfTheHalvedPortrait)
{
    CRole role(1);
    EXPECT_EQ(role.headIcon, nullptr);
    role.createHeadIcon();
    ASSERT_NE(role.headIcon, nullptr);
    // The 120 x 110 portrait halves to 60 x 55, and the icon is its top left 30 x 30. Columns 5
    // and 25 lie on either side of column 40 / 2 = 20; a cut without halving would be red at both.
    EXPECT_EQ(role.headIcon->width, 30);
    EXPECT_EQ(role.headIcon->height, 30);
    EXPECT_FALSE(role.headIcon->hasAlpha());
    // Halved, the blue begins at column 20.
    EXPECT_EQ(role.headIcon->getPixel(5, 5).red, 200);
    EXPECT_EQ(role.headIcon->getPixel(25, 5).blue, 200);

    // Another role: the icon is made again; a missing portrait gives a blank one.
    role.setRoleNumber(2);
    ASSERT_NE(role.headIcon, nullptr);
    EXPECT_EQ(role.headIcon->getPixel(25, 5).blue, 0);
}

TEST_F(HeadIconTest, ChangingTheRoleWithoutAnIconMakesNone)
{
    // Setting the number remakes an icon only where one exists, and createHeadIcon has not been
    // called here.
    CRole role(1);
    role.setRoleNumber(2);
    EXPECT_EQ(role.roleNumber, 2);
    EXPECT_EQ(role.headIcon, nullptr);
}

} // namespace
