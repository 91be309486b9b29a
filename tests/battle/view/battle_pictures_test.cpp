// The battle view's pictures: the refusal of a map outside the battle maps,
// the life bars read from the screen, a figure placed into and taken out of
// the whole-map picture with its neighbour restored, the see-through
// buildings switched on and off, the highlight of a role drawn on the screen,
// and the frame cut from it around the view centre.
#include "battle/battle_fixture.h"

#include "base/zyr_exception.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/picture_fixture.h"
#include "graphics/rle8_picture.h"

#include <array>
#include <string>
#include <vector>

namespace {

std::array<int, 3> rgb(CGraphInterface* s, int x, int y)
{
    const ZYR_COLOR c = s->getPixel(x, y);
    return {c.red, c.green, c.blue};
}

// A solid picture of one palette index, w x h, its point at the bottom centre.
std::string solid(int w, int h, uint8_t index)
{
    std::vector<uint8_t> indices(size_t(w * h), index), mask(size_t(w * h), 1);
    return encodeRLE8Pic(w, h, w / 2, h - 1, indices.data(), mask.data());
}

constexpr int32_t kFigureBase = 2553;

// The colour a figure's middle shows when drawn over white in a picture mode
// (0 normal, 1 dark, 2 bright), or white when it is not drawn at all (-1).
std::array<int, 3> figureIn(int picture, int mode, const GridPoint& at)
{
    CGraphInterface* screen = ScreenSurface;
    screen->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
    if (mode >= 0)
        screen->drawPic(at.x, at.y, picture, 255, uint8_t(mode));
    return rgb(screen, at.x, at.y - 20);
}

class BattlePictures : public BattleWorld {
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        // Ground 1, then the figures of figure numbers 0 and 1 (facing 0).
        std::vector<std::string> pictures(size_t(kFigureBase + 8));
        pictures[1] = solid(36, 18, 9);
        pictures[14] = solid(36, 60, 12); // the building of map 1 at (5, 5)
        pictures[kFigureBase] = solid(20, 40, 10);
        pictures[kFigureBase + 4] = solid(20, 40, 11);
        fillIdxGrp(gameData.BattlePictures, pictures);
        pictureTables.battle = &gameData.BattlePictures;
        ObstacleTransparent = 0;
        ShowGridOnBField = 0;
    }
    void TearDown() override
    {
        pictureTables = PictureTables{};
        BattleWorld::TearDown();
    }
    // Role n with figure f on a cell, placed as the set-up places it.
    int16_t put(CObjBattle& field, int n, int figure, int x, int y, bool team)
    {
        role(n)[RoleField::Figure] = int16_t(figure);
        role(n)[RoleField::Life] = role(n)[RoleField::MaxLife] = 100;
        const int16_t i = field.addRole(int16_t(n), team, x, y, false, false);
        field.roles[size_t(i)]->facing = 0;
        return i;
    }
};

TEST_F(BattlePictures, AMapNumberOutsideTheBattleMapsIsRefused)
{
    CObjBattle& field = makeField(0);
    field.mapNumber = int16_t(kMaps);
    try {
        field.setupPictures();
        FAIL() << "no exception";
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_INDEX);
        EXPECT_STREQ(e.message(), "Battle scene number 2 is larger than the total number 2.");
    }
    EXPECT_EQ(field.groundSurface, nullptr);
}

TEST_F(BattlePictures, FiguresAreInTheMapPictureAndAnEraseRestoresTheNeighbour)
{
    CObjBattle& field = makeField(0);
    const int16_t a = put(field, 1, 0, 20, 20, false);
    const int16_t b = put(field, 2, 1, 21, 20, true); // right of a: overlaps its figure
    field.setupPictures();
    CGraphInterface* own = field.getSurface();
    const GridPoint pa = field.tileToMapPixel(20, 20), pb = field.tileToMapPixel(21, 20);
    EXPECT_EQ(rgb(own, pa.x, pa.y - 20), paletteRGB(10, 4));
    EXPECT_EQ(rgb(own, pb.x, pb.y - 20), paletteRGB(11, 4));

    field.placeRoleSprite(a, false, nullptr);
    EXPECT_NE(rgb(own, pa.x, pa.y - 20), paletteRGB(10, 4)) << "the figure is gone";
    EXPECT_EQ(rgb(own, pa.x, pa.y - 4), paletteRGB(9, 4)) << "its ground shows";
    EXPECT_EQ(rgb(own, pb.x, pb.y - 20), paletteRGB(11, 4)) << "the neighbour is whole again";
    EXPECT_EQ(field.walkingRole, -1);

    // An erase during a walk keeps the walker out of the picture afterwards.
    field.walkingRole = b;
    field.placeRoleSprite(a, true, nullptr);
    field.placeRoleSprite(a, false, nullptr);
    EXPECT_EQ(field.walkingRole, b);
}

// A building right of a role covers its figure; seen through it is mixed
// with it; covering again once the setting is off.
TEST_F(BattlePictures, ObstacleTransparencyOnOffOnRedrawsTheCovering)
{
    battle(0)[BattleField::Map] = 1;
    CObjBattle& field = makeField(0);
    put(field, 1, 0, 4, 5, false);
    field.setupPictures();
    CGraphInterface* own = field.getSurface();
    const GridPoint p = field.tileToMapPixel(4, 5);
    const auto building = paletteRGB(12, 4), figure = paletteRGB(10, 4);
    const int x = p.x + 5, y = p.y - 20; // where the two overlap
    ASSERT_EQ(rgb(own, x, y), building) << "set up with the setting off";
    ASSERT_EQ(rgb(own, p.x - 8, p.y - 20), figure) << "the figure beside the building";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        field.setObstacleTransparency(1);
        EXPECT_NE(rgb(own, x, y), building);
        EXPECT_NE(rgb(own, x, y), figure) << "the building drawn see-through over it";
        field.setObstacleTransparency(0);
        EXPECT_EQ(rgb(own, x, y), building);
    }

    // The view takes the setting before every frame.
    ObstacleTransparent = 1;
    field.viewX = 4;
    field.viewY = 5;
    field.drawView();
    EXPECT_EQ(field.obstacleTransparency, 1);
    EXPECT_NE(rgb(own, x, y), building);
}

// Who is lit, darkened or left alone when a role is drawn on the screen, in
// both phases of the blink.
TEST_F(BattlePictures, DrawRoleOnScreenHighlightsByStateAreaAndBlink)
{
    struct Case {
        const char* what;
        int uiState;
        uint8_t mask;
        bool targeted, actor, blink, alive;
        int mode; // -1: not drawn
    };
    const Case cases[] = {
        {"outside the area in a target choice", BATTLE_UI_ATTACK_TARGET, 0, true, false, true, true, 1},
        {"the actor outside the area in a target choice", BATTLE_UI_ATTACK_TARGET, 0, false, true, true, true, 1},
        {"the targeted side in the area, lit", BATTLE_UI_ATTACK_TARGET, 1, true, false, true, true, 2},
        {"the targeted side in the area, between blinks", BATTLE_UI_ATTACK_TARGET, 1, true, false, false, true, 0},
        {"the actor of the targeted side in the area", BATTLE_UI_ATTACK_TARGET, 1, true, true, true, true, 2},
        {"the other side in the area", BATTLE_UI_ATTACK_TARGET, 1, false, false, true, true, 0},
        {"a cell marked otherwise", BATTLE_UI_ATTACK_TARGET, 2, true, false, true, true, 0},
        {"outside the area while a blow is shown", BATTLE_UI_ANIMATION, 0, true, false, true, true, 1},
        {"the actor outside the area while a blow is shown", BATTLE_UI_ANIMATION, 0, false, true, true, true, 2},
        {"the actor in the command menu, lit", BATTLE_UI_COMMAND_MENU, 0, false, true, true, true, 2},
        {"the actor in the command menu, between blinks", BATTLE_UI_COMMAND_MENU, 0, false, true, false, true, 0},
        {"another role in the command menu", BATTLE_UI_COMMAND_MENU, 0, true, false, true, true, 0},
        {"a fallen role", BATTLE_UI_ATTACK_TARGET, 1, true, false, true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjBattle& field = makeField(0);
        const int16_t a = put(field, 1, 0, 20, 20, true);
        field.viewX = 20;
        field.viewY = 20;
        field.uiState = c.uiState;
        field.areaMask[battleCell(20, 20)] = c.mask;
        field.targetTeam = c.targeted ? 1 : 0;
        field.currentActor = c.actor ? a : int16_t(-1);
        field.blinkPhase = c.blink;
        field.roles[size_t(a)]->alive = c.alive;
        const int picture = field.roles[size_t(a)]->pictureNumber();
        const GridPoint s = field.tileToScreen(20, 20, 20, 20);
        const auto expected = figureIn(picture, c.mode, s);
        ASSERT_NE(figureIn(picture, 0, s), figureIn(picture, 1, s));
        ASSERT_NE(figureIn(picture, 0, s), figureIn(picture, 2, s));
        ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
        field.drawRoleOnScreen(a);
        EXPECT_EQ(rgb(ScreenSurface, s.x, s.y - 20), expected);
    }
}

TEST_F(BattlePictures, ARoleOffTheGridIsNeitherPlacedNorCentredOn)
{
    CObjBattle& field = makeField(0);
    const int16_t a = put(field, 1, 0, 20, 20, false);
    field.setupPictures();
    field.roles[size_t(a)]->setPosition(-1, -1);
    field.placeRoleSprite(a, false, nullptr); // nothing to take out
    field.viewX = 7;
    field.viewY = 8;
    field.currentActor = a;
    field.centreViewOnActor();
    EXPECT_EQ(field.viewX, 7);
    EXPECT_EQ(field.viewY, 8);
}

TEST_F(BattlePictures, LifeBarsShowTheirShares)
{
    struct Case {
        int life, maxLife, stamina;
        int lifeWidth, staminaWidth;
    };
    const Case cases[] = {
        {100, 100, 50, 40, 20},
        {50, 100, 100, 20, 40},
        {30, 0, 0, 0, 0}, // no maximum: no bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.life << "/" << c.maxLife << " stamina " << c.stamina);
        CObjBattle& field = makeField(0);
        const int16_t a = put(field, 1, 0, 20, 20, false);
        role(1)[RoleField::Life] = int16_t(c.life);
        role(1)[RoleField::MaxLife] = int16_t(c.maxLife);
        role(1)[RoleField::Stamina] = int16_t(c.stamina);
        role(1)[RoleField::Force] = role(1)[RoleField::MaxForce] = 0;
        field.viewX = 20;
        field.viewY = 20;
        CGraphInterface* screen = ScreenSurface;
        screen->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
        field.drawLifeBars();
        const GridPoint p = field.tileToScreen(20, 20, 20, 20);
        const ZYR_RECT figure = pictureRect(findPicture(field.roles[size_t(a)]->pictureNumber()));
        const int x = p.x + figure.x + (figure.w - 42) / 2, y = p.y + figure.y - 13;
        auto lit = [&](int px, int py) { return rgb(screen, px, py) != rgb(screen, x, y); };
        // Box edge: black at alpha 175 over white.
        EXPECT_NE(rgb(screen, x, y), (std::array<int, 3>{255, 255, 255}));
        EXPECT_EQ(rgb(screen, x - 1, y), (std::array<int, 3>{255, 255, 255}));
        if (c.lifeWidth > 0) {
            EXPECT_TRUE(lit(x + c.lifeWidth, y + 2));
        }
        EXPECT_FALSE(lit(x + c.lifeWidth + 1, y + 2));
        if (c.staminaWidth > 0) {
            EXPECT_TRUE(lit(x + c.staminaWidth, y + 10));
        }
        EXPECT_FALSE(lit(x + c.staminaWidth + 1, y + 10));
        EXPECT_FALSE(lit(x + 2, y + 6)) << "no MP bar without a maximum";
    }
}

TEST_F(BattlePictures, TheFrameIsTheWindowAroundTheViewCentre)
{
    CObjBattle& field = makeField(0);
    put(field, 1, 0, 20, 20, false);
    field.setupPictures();
    field.viewX = 20;
    field.viewY = 20;
    ShowLifeBar = 0;
    field.currentActor = -1;
    field.drawView();
    const GridPoint s = field.tileToScreen(20, 20, 20, 20);
    EXPECT_EQ(rgb(ScreenSurface, s.x, s.y - 20), paletteRGB(10, 4));
    EXPECT_EQ(rgb(ScreenSurface, s.x + 40, s.y - 4), paletteRGB(9, 4)) << "the ground around it";

    // A frozen view shows the copy, whatever the field holds now.
    field.set_visible(true);
    field.freezeView();
    ASSERT_TRUE(field.frozenScreenShown);
    field.viewX = 40;
    field.drawView();
    EXPECT_EQ(rgb(ScreenSurface, s.x, s.y - 20), paletteRGB(10, 4));
    field.unfreezeView();
    EXPECT_FALSE(field.frozenScreenShown);
    EXPECT_EQ(field.frozenScreen, nullptr);
}

} // namespace
