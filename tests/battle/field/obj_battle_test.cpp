// The battle field object: what a new field holds, the battles it refuses,
// the cells a figure may stand on, tile changes, the look-ups and what goes
// with the field.
#include "battle/battle_fixture.h"

#include "base/zyr_exception.h"
#include "battle/action_frames.h"
#include "battle/roles/member_binding.h"
#include "battle/screens/mini_status_page.h"
#include "graphics/graph_interface.h"
#include "graphics/picture_fixture.h"
#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"
#include "graphics/surface_factory.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_msgbox.h"

#include <algorithm>

namespace {

// Adds nothing to the shared fixture and only groups these tests under their own name. They read
// the field's public state directly, and several also look at the loaded map table, because
// mapLayers points into it.
class FieldObject : public BattleWorld {};

TEST_F(FieldObject, ANewFieldIsAnEmptySixtyFourCellMapOfItsBattle)
{
    // The battle record is edited before the field is made, since the constructor reads the map
    // and music numbers from it.
    battle(2)[BattleField::Map] = 1;
    battle(2)[BattleField::Music] = 7;
    battle(2)[3] = 1234; // copied along
    CObjBattle& field = makeField(2);
    EXPECT_EQ(field.battleNumber, 2);
    EXPECT_EQ(field.mapNumber, 1);
    // The layers are the table's own memory and not a copy, so a write through mapLayers changes
    // the loaded map.
    EXPECT_EQ(field.mapLayers, reinterpret_cast<uint16_t*>(gameData.BattleFieldMaps.entries[1]));
    EXPECT_EQ(field.record[3], 1234);
    EXPECT_EQ(field.musicNumber, 7);
    EXPECT_EQ(field.mapWidth, 64);
    EXPECT_EQ(field.yOffset, 9);
    // 64 tiles of 36 by 18 pixels give 64 x 36 = 2304 and 64 x 18 = 1152.
    EXPECT_EQ(field.getWidth(), 2304u);
    EXPECT_EQ(field.getHeight(), 1152u);
    EXPECT_EQ(field.getLayer(), LAYER_SCREENS);
    EXPECT_STREQ(field.getName(), "battle");
    EXPECT_EQ(field.cursorShown, 1);
    EXPECT_EQ(field.padSuppressed, 1);
    EXPECT_EQ(field.roleCount, 0);
    EXPECT_TRUE(field.roles.empty() && field.actionOrder.empty());
    EXPECT_TRUE(std::all_of(std::begin(field.cellRoles), std::end(field.cellRoles), [](int16_t c) { return c == -1; }));
    // In these fields -1 stands for none, because 0 is a valid role index and a valid coordinate.
    EXPECT_EQ(field.turnArt, -1);
    EXPECT_EQ(field.walkingRole, -1);
    EXPECT_EQ(field.walkingRoleDrawn, -1);
    EXPECT_EQ(field.dragStartX, -1);
    EXPECT_EQ(field.targetCellY, -1);
    EXPECT_EQ(field.previewCommand.actor, -1);
    EXPECT_EQ(field.previewCommand.moveX, -1);
    EXPECT_TRUE(field.hitRates.empty());
    EXPECT_FALSE(field.playback);
    EXPECT_EQ(field.replay, nullptr);

    ASSERT_NE(field.battleLog, nullptr);
    // The log exists from the start but hangs under no parent and is neither shown nor enabled.
    // The cancel button below is hidden and disabled as well, yet already a child of the field.
    EXPECT_EQ(field.battleLog->getParent(), nullptr);
    EXPECT_FALSE(field.battleLog->isVisible() || field.battleLog->isEnabled());
    CObjButton* cancel = field.cancelAutoButton;
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->getParent(), &field);
    EXPECT_EQ(cancel->getCaption(), "取消自动(ESC)");
    EXPECT_EQ(cancel->getX(), 5);
    EXPECT_EQ(cancel->getY(), 450);
    EXPECT_FALSE(cancel->isVisible() || cancel->isEnabled());
    EXPECT_EQ(cancel->getTextColor(CObjButton::STATE_HOVER), ZYR_COLOR(0, 255, 0, 255));
    EXPECT_EQ(cancel->getTextColor(CObjButton::STATE_PRESSED), ZYR_COLOR(0, 255, 0, 255));
    EXPECT_EQ(cancel->getBorderColor(CObjButton::STATE_NORMAL), ZYR_COLOR(255, 255, 255, 255));
}

// Nothing is made for a battle that is not there: no object joins the tree.
TEST_F(FieldObject, BattlesAndMapsOutsideTheTablesAreRefusedBeforeAnythingIsMade)
{
    // The table holds 2 maps, numbered 0 and 1, so 2 is the first number past the end and -1 the
    // first below the start. Battles 4 and -1 do the same for the table of 4 battles.
    battle(1)[BattleField::Map] = 2;
    battle(3)[BattleField::Map] = -1;
    struct Case {
        int battle;
        const char* message;
    } cases[] = {
        {4, "Battle 4 is outside the battle table (4 battles)."},
        {-1, "Battle -1 is outside the battle table (4 battles)."},
        {1, "Battle scene number 2 is larger than the total number 2."},
        {3, "Battle scene number -1 is larger than the total number 2."},
    };
    // A constructor that throws never gets its own destructor run, so anything it had registered
    // by then could stay behind. The size must be the same after every case.
    const size_t objects = ObjectRegistry.size();
    for (const Case& c : cases) {
        try {
            CObjBattle refused(int16_t(c.battle));
            ADD_FAILURE() << c.battle;
        } catch (const ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), 18);
            EXPECT_STREQ(e.message(), c.message);
        }
        EXPECT_EQ(ObjectRegistry.size(), objects);
    }
}

TEST_F(FieldObject, AMapTooShortForItsLayersIsRefused)
{
    freeIdxGrp(gameData.BattleFieldMaps);
    // Two layers of 64 x 64 cells at 2 bytes each need 16384 bytes, so this map is a single byte
    // short.
    fillIdxGrp(gameData.BattleFieldMaps, {std::string(16383, '\0')});
    EXPECT_THROW(CObjBattle(int16_t(0)), ZYR_Exception);
}

TEST_F(FieldObject, FiguresStandOnOpenGroundOfTheGridOnly)
{
    battle(0)[BattleField::Map] = 1;
    CObjBattle& field = makeField(0);
    const struct {
        int x, y;
        bool walkable;
    } cells[] = {
        {0, 0, true},    {63, 63, true},   {64, 0, false},  {0, -1, false}, {-1, 5, false}, {3, 64, false},
        {5, 5, false},   // a building
        {6, 6, false},   // water, ground 260
        {7, 7, true},    // ground 252
        {8, 8, true},    // building value 1
    };
    for (const auto& c : cells)
        EXPECT_EQ(field.canWalk(c.x, c.y), c.walkable) << c.x << ", " << c.y;
    // Each blocked run of ground numbers is tried at its ends, such as 253 and 269, and the next
    // list takes the open numbers just outside, such as 252 and 270. 674 is blocked on its own,
    // between 673 and 675.
    for (int ground : {179, 181, 253, 269, 508, 511, 662, 665, 674}) {
        // Layers store twice the tile number, so ground 253 is written as 506. This is also why a
        // building value of 1 leaves a cell open: halved, it is 0.
        field.mapLayers[battleCell(9, 9)] = uint16_t(2 * ground);
        EXPECT_FALSE(field.canWalk(9, 9)) << ground;
    }
    for (int ground : {178, 182, 252, 270, 507, 512, 661, 666, 673, 675}) {
        field.mapLayers[battleCell(9, 9)] = uint16_t(2 * ground);
        EXPECT_TRUE(field.canWalk(9, 9)) << ground;
    }
    EXPECT_FALSE(field.onArrive(1, 1));
}

TEST_F(FieldObject, TilesChangeInLayersZeroAndOneOfTheGridOnly)
{
    CObjBattle& field = makeField(0);
    field.setTile(0, 3, 4, 9);
    field.setTile(1, 3, 4, 21);
    EXPECT_EQ(field.mapLayers[battleCell(3, 4)], 18);
    // The second layer follows the first in the same array, kBattleCells entries further on.
    EXPECT_EQ(field.mapLayers[kBattleCells + battleCell(3, 4)], 42);
    // The field's layers are the loaded map's: a later battle on it sees the change.
    uint16_t stored = 0;
    // The table holds plain bytes, so the cell lies at twice its index. Reading it here, and not
    // through the field, shows that the change reached the loaded map.
    std::memcpy(&stored, gameData.BattleFieldMaps.entries[0] + 2 * battleCell(3, 4), 2);
    EXPECT_EQ(stored, 18);

    // Both layers are copied whole, 4 bytes per cell in all, so that a stray write anywhere in
    // them is caught.
    const std::vector<uint8_t> before(gameData.BattleFieldMaps.entries[0],
                                      gameData.BattleFieldMaps.entries[0] + 4 * kBattleCells);
    field.setTile(2, 3, 4, 5);
    field.setTile(-1, 3, 4, 5);
    // In a flat array an x of 64 would still hit some other cell, so the coordinates must be
    // checked before the index is worked out.
    field.setTile(0, 64, 4, 5);
    field.setTile(1, 3, -1, 5);
    EXPECT_EQ(std::vector<uint8_t>(gameData.BattleFieldMaps.entries[0],
                                   gameData.BattleFieldMaps.entries[0] + 4 * kBattleCells),
              before);
    // A negative tile is stored as the game stores it; it has no picture.
    field.setTile(0, 3, 4, -3);
    // -3 doubled is -6, which reads as 65530 in an unsigned 16-bit cell.
    EXPECT_EQ(field.mapLayers[battleCell(3, 4)], uint16_t(-6));
}

// Once the view has made the field's pictures, a changed tile is drawn into
// them and into the field's own picture.
TEST_F(FieldObject, AChangedTileIsRepaintedIntoTheFieldsPictures)
{
    std::vector<uint8_t> indices(36 * 18, 0), mask(36 * 18, 1);
    std::fill(indices.begin(), indices.end(), uint8_t(9));
    const std::string grass = encodeRLE8Pic(36, 18, 18, 9, indices.data(), mask.data());
    std::fill(indices.begin(), indices.end(), uint8_t(10));
    const std::string rock = encodeRLE8Pic(36, 18, 18, 9, indices.data(), mask.data());
    // The place in this list is the tile number: 0 is empty, 1 is grass in colour 9 and 2 is rock
    // in colour 10.
    fillIdxGrp(gameData.BattlePictures, {std::string(), grass, rock});
    pictureTables.battle = &gameData.BattlePictures;

    CObjBattle& field = makeField(0);
    // The surfaces are made by hand here because no view has run. setTile has to find them all to
    // repaint the ground, its dark copy, the buildings and the field's own picture.
    field.create_surface(2304, 1152);
    field.groundSurface = createSurface(2304, 1152, 0);
    field.groundDarkSurface = createSurface(2304, 1152, 0);
    field.buildingSurface = createSurface(2304, 1152, 0);
    const GridPoint p = field.tileToMapPixel(20, 20);
    field.setTile(0, 20, 20, 2);
    const std::array<int, 3> rockColour = paletteRGB(10, 4);
    auto rgb = [](CGraphInterface* s, int x, int y) {
        const ZYR_COLOR c = s->getPixel(x, y);
        return std::array<int, 3>{c.red, c.green, c.blue};
    };
    // A layer 0 tile goes to the ground surface and the field's picture, sampled 2 pixels above
    // the tile's point so that the pixel lies within the tile.
    EXPECT_EQ(rgb(field.groundSurface, p.x, p.y - 2), rockColour);
    EXPECT_EQ(rgb(field.getSurface(), p.x, p.y - 2), rockColour);
    EXPECT_NE(rgb(field.groundDarkSurface, p.x, p.y - 2), rockColour); // drawn dark

    // Layer 1 goes to the building surface instead. Tile 1 is the grass picture, hence colour 9.
    field.setTile(1, 30, 30, 1);
    const GridPoint b = field.tileToMapPixel(30, 30);
    EXPECT_EQ(rgb(field.buildingSurface, b.x, b.y - 2), paletteRGB(9, 4));
    EXPECT_EQ(rgb(field.getSurface(), b.x, b.y - 2), paletteRGB(9, 4));
    // The tables are shared and outlive this test, so the pointer to the test's pictures is taken
    // out again.
    pictureTables = PictureTables{};
}

TEST_F(FieldObject, TheLaterRoleOfANumberIsTheOneFound)
{
    CObjBattle& field = makeField();
    EXPECT_EQ(field.findRoleByNumber(3), nullptr);
    field.addRole(3, false, 1, 1, false, false);
    field.addRole(4, true, 2, 2, true, false);
    // addRole returns the battle index, here 2. Role number 3 now belongs to indices 0 and 2, and
    // the look-up must return the later one.
    const int16_t second = field.addRole(3, true, 5, 5, true, false);
    EXPECT_EQ(field.findRoleByNumber(3), field.roles[size_t(second)]);
    EXPECT_EQ(field.findRoleByNumber(4), field.roles[1]);
    EXPECT_EQ(field.roleCount, 3);
    EXPECT_EQ(field.actionOrder.size(), 3u);
    EXPECT_EQ(field.findRoleByNumber(5), nullptr);
    // Three roles have indices 0 to 2, so 3 is the first index without a role.
    EXPECT_EQ(field.roleAt(3), nullptr);
    EXPECT_EQ(field.roleAt(-1), nullptr);
}

TEST_F(FieldObject, MovingAFigureTurnsItAndLeavesTheGridToTheWalk)
{
    CObjBattle& field = makeField();
    field.addRole(3, false, 4, 4, false, false);
    // The last argument is a battle index, not a role number. A step from x 4 to 5 turns the
    // figure to facing 1, while the grid still names it at (4, 4): whoever moves a figure must
    // update cellRoles separately.
    field.moveFigureTo(5, 4, 0);
    EXPECT_EQ(field.roles[0]->x, 5);
    EXPECT_EQ(field.roles[0]->facing, 1);
    EXPECT_EQ(field.cellRoles[battleCell(4, 4)], 0);
    EXPECT_EQ(field.cellRoles[battleCell(5, 4)], -1);
    field.moveFigureTo(6, 6, 9); // no such role
}

TEST_F(FieldObject, ClearingTheEffectsReachesEveryRoleTheDeadToo)
{
    CObjBattle& field = makeField();
    field.addRole(1, false, 1, 1, false, false);
    field.addRole(2, true, 2, 2, true, false);
    // A dead role stays in the list, and an effect left on it would carry over into the next
    // action.
    field.roles[1]->alive = 0;
    for (CBattleRole* role : field.roles) {
        role->actionEffect.hpChange = -40;
        role->actionEffect.newBuffs[3] = 1;
    }
    field.clearActionEffects();
    for (CBattleRole* role : field.roles) {
        EXPECT_TRUE(role->actionEffect.isEmpty());
        // Clearing resets the effect but must keep, or set again, the index that ties it to its
        // role.
        EXPECT_EQ(role->actionEffect.battleIndex, role->battleIndex);
    }
}

// The field is the running battle until it goes; its roles' bound members
// and the action frames the battle loaded go with it, so the next battle
// loads them again.  So do the status pages open at that moment, each once
// (the game may end while the pointer rests on a role).
TEST_F(FieldObject, DeletingTheFieldEndsTheRunningBattleAndFreesItsFrames)
{
    CObjBattle& field = makeField();
    field.addRole(1, false, 1, 1, false, false);
    field.actorStatusPage = new CObjMiniStatusPage(0, &field);
    field.cursorStatusPage = new CObjMiniStatusPage(0, &field);
    fillIdxGrp(ActionFrames[3], {std::string(8, '\1')});
    ASSERT_TRUE(actionFramesLoaded(3));
    // The token is copied out now because the role goes with the field, and it is checked after
    // the delete.
    const uint32_t token = field.roles[0]->bindingToken;
    // releaseField hands the field over to the test, which then deletes it itself.
    delete releaseField();
    EXPECT_EQ(currentBattle, nullptr);
    EXPECT_FALSE(actionFramesLoaded(3));
    EXPECT_EQ(ActionFrames[3].count, 0);
    EXPECT_FALSE(bindingLive(token));
}

} // namespace
