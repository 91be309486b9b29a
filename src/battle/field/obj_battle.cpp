// The battle field: construction and destruction, the map slots and the
// lookups.  The set-up of the roles is in battle_setup.cpp, the areas in
// attack_area.cpp, the command dispatcher in commands/.
#include "battle/field/obj_battle.h"
#include "battle/screens/mini_status_page.h"

#include "base/zyr_color.h"
#include "base/zyr_exception.h"
#include "battle/action_frames.h"
#include "battle/bindings/battle_variables.h"
#include "battle/screens/playback_ctrl.h"
#include "battle/replays/replay_info.h"
#include "battle/screens/mini_status_page.h"
#include "graphics/graph_interface.h"
#include "graphics/picture_id.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/maps/ground_blocks.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds and tears down the battle field, answers who stands on a cell and whether it can be
// walked on, and changes map tiles together with the pictures that show them. Both constructors
// check their input before the base class is built, then take the record and the map, run
// commonSetup and set playback, by which the destructor decides whether the replay is its to
// delete. mapLayers points into the loaded battle maps and not at a copy, so canWalk sees what
// setTile writes, and such a change stays in those maps when the field is deleted.
constexpr int32_t kBattleYOffset = 9;
constexpr int kGroundLayer = 0;
constexpr int kBuildingLayer = 1;
// Cells around a changed building tile whose pictures may reach into it.
constexpr int32_t kBuildingReach = 10;

// The map once the loaded battle maps hold its two layers.
int32_t checkedBattleMap(int32_t map)
{
    // The index is tested first because the second message reads the map's size from the table.
    const IdxGrpPair& maps = gameData.BattleFieldMaps;
    if (map < 0 || map >= maps.count)
        throw ZYR_Exception(ERR_INDEX, "Battle scene number %d is larger than the total number %d.", map, maps.count);
    if (!battleMapLoaded(map))
        throw ZYR_Exception(ERR_INDEX, "Battle scene %d holds %u bytes, not the %u of its two layers.", map,
                            maps.sizes[map], kBattleMapBytes);
    return map;
}

// The battle number once the battle table and the battle maps were found to
// hold it; nothing is made before.
int16_t checkedBattle(int16_t number)
{
    // The map named by the battle's record is checked too, so a bad one is refused here and not
    // when its layers are read.
    if (!gameData.BattleTable || number < 0 || number >= gameData.battleCount)
        throw ZYR_Exception(ERR_INDEX, "Battle %d is outside the battle table (%d battles).", int(number),
                            int(gameData.battleCount));
    checkedBattleMap(gameData.BattleTable[number][BattleField::Map]);
    return number;
}

// The battle map of a replay.
int32_t checkedReplayMap(const CReplayInfo* played)
{
    if (!played)
        throw ZYR_Exception(ERR_INDEX, "A battle replay is missing.");
    return checkedBattleMap(played->battleMap);
}

// The picture's rectangle is relative to the point it is drawn at; adding the cell's map pixel
// gives the area it covers on the whole-map pictures.
ZYR_RECT battlePictureRect(int32_t tile, const GridPoint& at)
{
    ZYR_RECT rect = pictureRect(findPicture(kBattlePictureBase + tile));
    rect.x += at.x;
    rect.y += at.y;
    return rect;
}

bool emptyRect(const ZYR_RECT& rect)
{
    return rect.w <= 0 || rect.h <= 0;
}

} // namespace

// The index is tested before the tables are read with it. The two layers take 2 x 4096 x 2 = 16384
// bytes; a longer entry is accepted, a shorter one would let the building layer be read past its
// end.
bool battleMapLoaded(int32_t map)
{
    const IdxGrpPair& maps = gameData.BattleFieldMaps;
    return map >= 0 && map < maps.count && maps.entries[map] && maps.sizes[map] >= kBattleMapBytes;
}

// The comma runs checkedBattle and then passes 0 to the base class. Bases are built before
// members, so a refused number throws before any part of the object exists.
CObjBattle::CObjBattle(int16_t number)
    : CObjMap((checkedBattle(number), 0), kBattleGridSize, kBattleGridSize, kBattleYOffset), record(),
      previewCommand(-1)
{
    record = gameData.BattleTable[number];
    battleNumber = number;
    mapNumber = record[BattleField::Map];
    mapLayers = reinterpret_cast<uint16_t*>(gameData.BattleFieldMaps.entries[mapNumber]);
    // commonSetup reads the music number from the record, so the record has to be filled first.
    commonSetup();
    playback = false;
    replay = nullptr;
}

// The record comes with the replay, so the battle table is not consulted; only the map must be
// among the loaded ones. checkedReplayMap also refuses a null replay before the body reads from
// it.
CObjBattle::CObjBattle(CReplayInfo* played)
    : CObjMap(checkedReplayMap(played), kBattleGridSize, kBattleGridSize, kBattleYOffset), record(),
      previewCommand(-1)
{
    record = played->battleRecord;
    battleNumber = played->battleNumber;
    mapNumber = played->battleMap;
    mapLayers = reinterpret_cast<uint16_t*>(gameData.BattleFieldMaps.entries[mapNumber]);
    commonSetup();
    playback = true;
    replay = played;
}

void CObjBattle::commonSetup()
{
    put_obj_to_layer(LAYER_SCREENS);
    set_name("battle");
    musicNumber = record[BattleField::Music];
    set_size(uint32_t(kBattleGridSize * kTileWidth), uint32_t(kBattleGridSize * kTileHeight));
    viewX = 0;
    viewY = 0;
    battleLog = new CObjMsgBox(nullptr);
    battleLog->set_visible(false);
    battleLog->set_enabled(false);
    // These three arrays have no initial values in the class, so they hold garbage until filled
    // here. An empty cell must be -1, since 0 is the index of the first role.
    std::fill(std::begin(cellRoles), std::end(cellRoles), int16_t(-1));
    std::fill(std::begin(selectMask), std::end(selectMask), uint8_t(0));
    std::fill(std::begin(areaMask), std::end(areaMask), uint8_t(0));
    cursorShown = 1;
    padSuppressed = 1;
    cancelAutoButton = new CObjButton(this, "取消自动(ESC)");
    const ZYR_COLOR white(255, 255, 255, 255);
    const ZYR_COLOR green(0, 255, 0, 255);
    cancelAutoButton->setBorderColors(white, white, white);
    cancelAutoButton->setTextColors(ZYR_COLOR(), green, green);
    cancelAutoButton->set_visible(false);
    cancelAutoButton->set_enabled(false);
    cancelAutoButton->set_position(5, 450);
}

CObjBattle::~CObjBattle()
{
    // The pointer is cleared only if it still names this field, so deleting one field does not
    // detach another that has become current.
    if (currentBattle == this)
        currentBattle = nullptr;
    // The scripts' battle variables must not point into a field that is gone.
    if (battleVariablesField() == this)
        bindIdleBattleVariables();
    delete battleLog;
    delete playbackState.pauseHolder;
    // A live battle's record is the field's; a played one stays its caller's.
    if (!playback)
        deleteReplay(replay);
    delete actorStatusPage;
    delete playbackState.playbackBar;
    // Pictures, timers and menus start as null and delete ignores null, so a field whose pictures
    // were never made can be destroyed as well.
    delete groundDarkSurface;
    delete groundSurface;
    delete buildingSurface;
    delete frozenScreen;
    delete snapshotPicture;
    delete progressBarPicture;
    delete team0MarkerPicture;
    delete team1MarkerPicture;
    delete blinkTimer;
    delete tickTimer;
    delete artMenu;
    delete commandMenu;
    delete cancelAutoButton;
    // The page of the role under the cursor is the input handler's.
    delete cursorStatusPage;
    cursorStatusPage = nullptr;
    for (CBattleRole* role : roles)
        delete role;
    roles.clear();
    for (ZYR_Object* animation : effectAnimations)
        delete animation;
    effectAnimations.clear();
    // The action frames the animations loaded on demand; the next battle
    // loads them again.
    freeAllActionFrames();
}

// ---------------------------------------------------------------------------
// Lookups

CBattleRole* CObjBattle::findRoleByNumber(int16_t number) const
{
    const auto found = roleByNumber.find(number);
    return found == roleByNumber.end() ? nullptr : found->second;
}

CBattleRole* CObjBattle::livingRoleOn(int32_t x, int32_t y) const
{
    // Off-grid places are turned away before the grid is indexed with them; the dead at (-1, -1)
    // would otherwise read outside the array.
    if (!onBattleGrid(x, y))
        return nullptr;
    // An empty cell holds -1, for which roleAt gives null. The alive flag is tested as well
    // because a fallen role can stay in its cell until the grid is rebuilt.
    CBattleRole* role = roleAt(cellRoles[battleCell(x, y)]);
    return role && role->alive ? role : nullptr;
}

void CObjBattle::clearActionEffects()
{
    for (CBattleRole* role : roles)
        if (role)
            role->actionEffect.clear();
}

// ---------------------------------------------------------------------------
// Map slots

bool CObjBattle::canWalk(int32_t x, int32_t y)
{
    if (!onBattleGrid(x, y) || !mapLayers)
        return false;
    // The building layer follows the 4096 ground cells. Values 0 and 1 both halve to tile 0, which
    // means no building. Roles standing on the cell are not looked at here.
    if (mapLayers[kBattleCells + battleCell(x, y)] >= 2)
        return false;
    return !groundBlocks(mapLayers[battleCell(x, y)] / 2);
}

bool CObjBattle::onArrive(int32_t, int32_t)
{
    return false;
}

void CObjBattle::moveFigureTo(int32_t x, int32_t y, int32_t battleIndex)
{
    if (CBattleRole* role = roleAt(battleIndex))
        role->moveTo(x, y);
    invalidate();
}

void CObjBattle::setTile(int32_t layer, int32_t x, int32_t y, int32_t tile)
{
    if ((layer != kGroundLayer && layer != kBuildingLayer) || !onBattleGrid(x, y) || !mapLayers)
        return;
    // Building cell (3, 2) lies at 4096 + 3 + 64 x 2 = 4227. The old tile is read through this
    // reference before the new one is stored, because the repaint must also cover what the old
    // picture covered.
    uint16_t& cell = mapLayers[layer * kBattleCells + battleCell(x, y)];
    const int32_t old = cell / 2;
    cell = uint16_t(uint32_t(tile) * 2u);
    repaintTile(layer, x, y, old, tile);
}

void CObjBattle::repaintTile(int32_t layer, int32_t x, int32_t y, int32_t oldTile, int32_t newTile)
{
    // Before the view has made its pictures there is nothing to repaint; they will be drawn from
    // the changed layers.
    CGraphInterface* own = getSurface();
    if (!own && !groundSurface && !groundDarkSurface && !buildingSurface)
        return;
    const int32_t count = gameData.BattlePictures.count;
    const GridPoint at = tileToMapPixel(x, y);
    ZYR_RECT area{};
    if (oldTile >= 0 && oldTile < count)
        area = battlePictureRect(oldTile, at);
    if (newTile >= 0 && newTile < count) {
        const ZYR_RECT now = battlePictureRect(newTile, at);
        // The area spans both the old and the new picture, so a smaller tile leaves no rim of a
        // larger one behind. An empty rectangle is left out, so that its position cannot stretch
        // the area.
        area = emptyRect(area) ? now : emptyRect(now) ? area : unionRect(&area, &now);
    }
    if (emptyRect(area))
        return;

    if (layer == kGroundLayer) {
        // The ground tiles of up to four cells are drawn again, clipped to the area, from the
        // upper row down and ending with the changed cell. setTile has already stored the new
        // value, so the layer gives the new tile there.
        for (int32_t cy = y - 1; cy <= y; ++cy)
            for (int32_t cx = x - 1; cx <= x; ++cx) {
                if (!onBattleGrid(cx, cy))
                    continue;
                const int32_t ground = mapLayers[battleCell(cx, cy)] / 2;
                if (ground >= count)
                    continue;
                const GridPoint p = tileToMapPixel(cx, cy);
                if (groundSurface)
                    groundSurface->drawBattlePic(p.x, p.y, ground, &area, 255, 0);
                if (groundDarkSurface)
                    groundDarkSurface->drawBattlePic(p.x, p.y, ground, &area, 255, 1);
            }
    } else if (buildingSurface) {
        // Redrawing alone would leave the old building visible wherever the new pictures do not
        // cover it, so the area is wiped first.
        buildingSurface->clearRect(&area);
        // The upper bound is exclusive, so the reach is 10 cells back and 9 forward, cut at the
        // grid's edge: y = 5 gives rows 0 to 14 and y = 60 gives rows 50 to 63. Rising rows and
        // columns let later cells overlap earlier ones.
        for (int32_t cy = std::max(y - kBuildingReach, 0); cy < std::min(y + kBuildingReach, kBattleGridSize); ++cy)
            for (int32_t cx = std::max(x - kBuildingReach, 0); cx < std::min(x + kBuildingReach, kBattleGridSize);
                 ++cx) {
                const int32_t value = mapLayers[kBattleCells + battleCell(cx, cy)];
                if (value < 2 || value / 2 >= count)
                    continue;
                const GridPoint p = tileToMapPixel(cx, cy);
                buildingSurface->drawBattlePic(p.x, p.y, value / 2, &area, 255, 0);
            }
    }
    // The field's own picture is put together from the two repainted ones, ground first so that
    // the buildings lie over it.
    if (own) {
        if (groundSurface)
            groundSurface->blitTo(own, &area, &area);
        if (buildingSurface)
            buildingSurface->blitTo(own, &area, &area);
    }
    invalidate();
}
