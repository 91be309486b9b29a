// Role portraits: the pack set's pictures by the role's portrait number.
#include "world/media/role_portraits.h"

#include "graphics/surface_fixture.h"

#include <cstring>
#include <memory>

#include "files/file_services.h"
#include "files/pak_archive.h"
#include "graphics/surface_factory.h"
#include "support/temp_dir.h"
#include "world/records/game_data.h"

namespace {

using Surface = std::unique_ptr<CGraphInterface>;

// Role portraits come from the pack set only.
class PortraitTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        // The pack list and the picture paths are relative, so the working folder must be the
        // temporary one before anything below opens them.
        here_ = std::make_unique<ScopedChdir>(dir_.path());
        dir_.makeDir("resource/head");
        dir_.makeDir("pak");
        Surface red(createSurface(120, 110, 0));
        red->fillRect(0, 0, 120, 110, 200, 0, 0, 255);
        // This blue marker has no red and sits on the last pixel of a 100 by 100 corner, so a crop
        // that is shifted or scaled misses it.
        red->setPixel(99, 99, 0, 0, 250, 255);
        ASSERT_EQ(red->savePNG("resource/head/12i.png"), 0);
        ASSERT_EQ(red->savePNG("resource/head/9999.png"), 0);
        dir_.write("heads.txt", "resource/head/12i.png\nresource/head/9999.png\n");
        ASSERT_TRUE(CPakArchive::buildPakFile("heads.txt", "pak/heads.pak"));
        dir_.write("pak/pak.txt", "pak/heads.pak\n");
        // A loose file that the pack does not hold is not a portrait.
        Surface loose(createSurface(10, 10, 0));
        ASSERT_EQ(loose->savePNG("resource/head/5.png"), 0);
        clearFileExistsCache();
        PackSet = new CPakArchive("pak/pak.txt");

        roles_ = std::make_unique<RoleRecord[]>(3);
        std::memset(roles_.get(), 0, sizeof(RoleRecord) * 3);
        // 10012 leads to 12i.png (10012 - 10000 = 12), while 9999 leads to 9999.png.
        roles_[0][RoleField::Figure] = 10012;
        roles_[1][RoleField::Figure] = 9999;
        roles_[2][RoleField::Figure] = 5;
        // The table is only borrowed: roles_ keeps ownership, so TearDown clears this pointer
        // before the array goes.
        gameData.RoleTable = roles_.get();
        gameData.roleCount = 3;
    }

    void TearDown() override
    {
        gameData.RoleTable = nullptr;
        gameData.roleCount = 0;
        delete PackSet;
        PackSet = nullptr;
        clearFileExistsCache();
        here_.reset();
        SurfaceTest::TearDown();
    }

    TempDir dir_;
    // Declared after dir_, so it is destroyed first and the working folder is restored before the
    // temporary one goes.
    std::unique_ptr<ScopedChdir> here_;
    std::unique_ptr<RoleRecord[]> roles_;
};

TEST_F(PortraitTest, PortraitNumbersChooseTheFileAndMissingOnesAreBlank)
{
    const struct {
        int role;
        int width, height;
        int red;
    } cases[] = {
        {0, 120, 110, 200},  // 10012: resource/head/12i.png
        {1, 120, 110, 200},  // 9999: resource/head/9999.png
        {2, 560, 400, 0},    // loose file only: blank
        {7, 560, 400, 0},    // no such role: blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        Surface portrait(loadRolePortrait(c.role));
        ASSERT_NE(portrait, nullptr);
        EXPECT_EQ(portrait->width, c.width);
        EXPECT_EQ(portrait->height, c.height);
        EXPECT_EQ(portrait->getPixel(0, 0).red, c.red);

        Surface corner(loadRolePortraitCorner(c.role));
        EXPECT_EQ(corner->width, 100);
        EXPECT_EQ(corner->height, 100);
        EXPECT_EQ(corner->getPixel(98, 98).red, c.red);
        // The expected red doubles as the flag for a real portrait: 200 asks for the blue marker,
        // 0 for a blank corner.
        EXPECT_EQ(corner->getPixel(99, 99).blue, c.red ? 250 : 0);
    }
}

TEST_F(PortraitTest, RoleHeadDrawsTheTopLeftCorner)
{
    Surface target(createSurface(300, 300, 0));
    drawRoleHead(target.get(), 0, 50, 60);
    EXPECT_EQ(target->getPixel(50, 60).red, 200);
    // The marker lands at 50 + 99 = 149 and 60 + 99 = 159.
    EXPECT_EQ(target->getPixel(149, 159).blue, 250);
    // The whole 120 by 110 portrait would put its red pixel (100, 100) here, so zero shows that
    // drawing stops at the corner's edge.
    EXPECT_EQ(target->getPixel(150, 160).red, 0);
    EXPECT_EQ(target->getPixel(49, 60).red, 0);
}

} // namespace
