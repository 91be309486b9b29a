// The battle field's pictures of the whole map: the ground (normal and dark),
// the buildings with the cell outlines and the role figures, and the field's
// own picture of both, which the view cuts its window from.  A figure comes
// and goes by the rectangle of its picture and cell only; what stands in
// front of it is drawn again over it.  Here too: drawing one role and the
// cells in front of it on the screen, the life bars, the frozen view, the
// centring on the actor and the two ways the battle shows short texts.
#include "battle/field/obj_battle.h"

#include "base/headless_mode.h"
#include "base/log.h"
#include "base/zyr_color.h"
#include "base/zyr_exception.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"
#include "graphics/surface_factory.h"
#include "ui/loop/frame_render.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMapPictureWidth = kBattleGridSize * kTileWidth;
constexpr int32_t kMapPictureHeight = kBattleGridSize * kTileHeight;
// Buildings in front of a figure are drawn with this alpha while obstacleTransparency is set, and
// with 255 otherwise. On the screen, redrawCellsInFront uses it for the figures in front too.
constexpr uint8_t kSeeThroughAlpha = 95;
// The cells whose pictures may reach over a cell: up to three rows and
// columns in front of it.
constexpr int32_t kFrontReach = 3;
// The cells whose buildings and figures may reach into a role's box.
constexpr int32_t kEraseReach = 20;
// The box leaves a one-pixel margin round three bars of kBarLength by 3 pixels, at offsets 1, 5
// and 9: 40 + 2 is 42 wide, and 9 + 3 + 1 is 13 high. Changing one of these sizes means changing
// the offsets in drawLifeBars too.
constexpr int32_t kLifeBoxWidth = 42;
constexpr int32_t kLifeBoxHeight = 13;
constexpr int32_t kBarLength = 40;
constexpr ZYR_RECT kScreenArea{0, 0, 640, 480};

const ZYR_COLOR kTeam0Outline(0, 0, 255, 255);
const ZYR_COLOR kTeam1Outline(255, 0, 0, 255);
const ZYR_COLOR kWalkableOutline(255, 0, 255, 255);

const ZYR_COLOR& teamOutline(int32_t team)
{
    return team == 0 ? kTeam0Outline : kTeam1Outline;
}

bool emptyRect(const ZYR_RECT& rect)
{
    return rect.w <= 0 || rect.h <= 0;
}

// The rectangle both cover; empty (w or h 0) when they do not meet.
ZYR_RECT meet(const ZYR_RECT& a, const ZYR_RECT& b)
{
    // For example {0, 0, 10, 10} and {6, 4, 10, 10} meet in {6, 4, 4, 6}. Rectangles that merely
    // share an edge have right equal to left, or bottom equal to top, and count as not meeting.
    const int32_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int32_t right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
    if (right <= left || bottom <= top)
        return ZYR_RECT{left, top, 0, 0};
    return ZYR_RECT{left, top, right - left, bottom - top};
}

// Building tile of a cell of the grid that has a picture, else 0.
int32_t buildingTile(const uint16_t* layers, int32_t x, int32_t y)
{
    // The building layer follows the ground layer's kBattleCells entries, and an entry holds twice
    // its picture number. The caller must have checked that the cell lies on the grid, since the
    // index is not tested here.
    const int32_t tile = layers[kBattleCells + battleCell(x, y)] / 2;
    return tile != 0 && tile < gameData.BattlePictures.count ? tile : 0;
}

// A picture file as an opaque surface; logged once per set-up when missing.
CGraphInterface* loadBarPicture(const char* path)
{
    // The caller owns the surface and must be ready for a null one.
    CGraphInterface* picture = loadImageSurface(path);
    if (!picture)
        logWarning("Warning: the half-real-time bar's picture %s could not be loaded.\n", path);
    return picture;
}

// Keeps the low eight bits, so a value beyond 255 wraps instead of being capped: 300 becomes 44.
int32_t lowByte(int32_t value)
{
    return value & 0xFF;
}

} // namespace

// Rebuilds the map-sized surfaces from mapLayers and from the roles as they stand, so the map and
// the roles' cells must be in place before the call. A map number that is too large throws before
// anything is deleted, which leaves the former pictures whole.
void CObjBattle::setupPictures()
{
    const int32_t maps = gameData.BattleFieldMaps.count;
    if (mapNumber >= maps)
        throw ZYR_Exception(ERR_INDEX, "Battle scene number %d is larger than the total number %d.", int(mapNumber),
                            maps);
    delete groundSurface;
    delete groundDarkSurface;
    delete buildingSurface;
    // Nulled before the new surfaces are made, so that no pointer to a freed surface remains if
    // one of the creations below does not finish.
    groundSurface = nullptr;
    groundDarkSurface = nullptr;
    buildingSurface = nullptr;
    create_surface(uint32_t(kMapPictureWidth), uint32_t(kMapPictureHeight));
    groundSurface = createSurface(kMapPictureWidth, kMapPictureHeight, 0);
    groundDarkSurface = createSurface(kMapPictureWidth, kMapPictureHeight, 0);
    buildingSurface = createSurface(kMapPictureWidth, kMapPictureHeight, 0);

    const int32_t pictures = gameData.BattlePictures.count;
    // Cells with a larger x or y stand further in front, so this order paints from back to front,
    // and a nearer building or figure covers the ones behind it.
    for (int32_t y = 0; y < kBattleGridSize; ++y)
        for (int32_t x = 0; x < kBattleGridSize; ++x) {
            const GridPoint p = tileToMapPixel(x, y);
            const int32_t ground = mapLayers ? mapLayers[battleCell(x, y)] / 2 : 0;
            groundSurface->drawBattlePic(p.x, p.y, ground, 255, 0);
            groundDarkSurface->drawBattlePic(p.x, p.y, ground, 255, 1);
            const int32_t building = mapLayers ? mapLayers[kBattleCells + battleCell(x, y)] / 2 : 0;
            if (building != 0 && building < pictures)
                buildingSurface->drawBattlePic(p.x, p.y, building, 255, 0);
            // Outlines and figures go into the building layer, so the ground surfaces stay bare
            // and can restore any rectangle later.
            if (ShowGridOnBField && canWalk(x, y))
                drawTileOutline(x, y, kWalkableOutline, buildingSurface);
            if (CBattleRole* role = livingRoleOn(x, y)) {
                drawTileOutline(x, y, teamOutline(role->team), buildingSurface);
                buildingSurface->drawPic(p.x, p.y, role->pictureNumber(), 255, 0);
            }
        }
    // The building layer is copied over the ground, so the ground has to be copied first.
    CGraphInterface* own = getSurface();
    groundSurface->blitTo(own, 0, 0);
    buildingSurface->blitTo(own, 0, 0);
    // Comes after the surfaces are filled, because a changed setting makes it place every standing
    // figure again, which draws into both the building layer and the field's own picture.
    setObstacleTransparency(uint8_t(ObstacleTransparent));

    if (gameData.battleMode != 2)
        return;
    delete progressBarPicture;
    delete team0MarkerPicture;
    delete team1MarkerPicture;
    // These two are made again only if both source pictures load, so they must not keep their old
    // addresses until then.
    team0MarkerPicture = nullptr;
    team1MarkerPicture = nullptr;
    progressBarPicture = loadBarPicture("resource/progress.png");
    CGraphInterface* head = loadBarPicture("resource/headbackground.png");
    CGraphInterface* flags = loadBarPicture("resource/flag.png");
    if (head && flags) {
        // A marker is a head and a flag that overlap by three rows. With a head 40 high and a flag
        // 20 high it is 57 high: team 0 has the head at row 0 and the flag from row 37, team 1 has
        // the flag at row 0 and the head from row 17. The flag is copied last in both, so it lies
        // over the head.
        const int32_t hw = head->getWindowWidth(), hh = head->getWindowHeight();
        const int32_t fw = flags->getWindowWidth(), fh = flags->getWindowHeight();
        // The flag picture is a strip of four equal frames; team 0 takes the first and team 1 the
        // second.
        const int32_t flagWidth = fw / 4;
        team0MarkerPicture = createSurface(hw, hh + fh - 3, 0);
        team1MarkerPicture = createSurface(hw, hh + fh - 3, 0);
        head->blitTo(team0MarkerPicture, 0, 0);
        ZYR_RECT source{0, 0, flagWidth, fh};
        ZYR_RECT target{(hw - flagWidth) / 2, hh - 3, flagWidth, fh};
        flags->blitTo(team0MarkerPicture, &source, &target);
        head->blitTo(team1MarkerPicture, 0, fh - 3);
        source = ZYR_RECT{flagWidth, 0, flagWidth, fh};
        target = ZYR_RECT{(hw - flagWidth) / 2, 0, flagWidth, fh};
        flags->blitTo(team1MarkerPicture, &source, &target);
    }
    delete head;
    delete flags;
}

// Draws a figure into the building layer and the field's own picture, or takes it out of both. The
// rectangle is worked out from the role's present cell and picture, so a figure must be erased
// before either changes. clip is in map picture pixels, and null means the whole map. Erasing
// calls this method again to draw the neighbours, which goes no deeper because drawing does not
// recurse.
void CObjBattle::placeRoleSprite(int16_t i, bool drawIt, const ZYR_RECT* clip)
{
    CBattleRole* role = roleAt(i);
    if (!role || i >= roleCount)
        return;
    // The walking role is drawn by drawView frame by frame, and the dead have no figure. Erasing
    // passes this test, since a figure must be removable after its role has died or begun to walk.
    if (drawIt && (i == walkingRole || !role->alive))
        return;
    const int32_t x = role->x, y = role->y;
    if (!onBattleGrid(x, y))
        return;
    CGraphInterface* own = getSurface();
    if (!own || !groundSurface || !buildingSurface)
        return;
    const ZYR_RECT whole{0, 0, int32_t(own->getWindowWidth()), int32_t(own->getWindowHeight())};
    const ZYR_RECT area = clip ? *clip : whole;

    const GridPoint p = tileToMapPixel(x, y);
    const ZYR_RECT figure = pictureRect(findPicture(role->pictureNumber()));
    // The box covers the figure and at least the cell's outline, from p.x - 18 to p.x + 18 and
    // down to p.y + 9. With p at (100, 200) and a figure of {-10, -60, 20, 55}, the top is 140,
    // the height grows from 55 to 69, and the box becomes {82, 140, 37, 69}.
    const int32_t top = p.y + figure.y;
    int32_t height = figure.h;
    if (top + height < p.y + 9)
        height = p.y + 9 - top;
    const int32_t left = p.x + figure.x < p.x - 17 ? p.x + figure.x : p.x - 18;
    const int32_t right = p.x + figure.x + figure.w - 1 > p.x + 17 ? p.x + figure.x + figure.w - 1 : p.x + 18;
    const ZYR_RECT box{left, top, right - left + 1, height};
    const ZYR_RECT t = meet(box, meet(area, whole));
    if (emptyRect(t))
        return;

    const int32_t pictures = gameData.BattlePictures.count;
    if (drawIt) {
        drawTileOutline(x, y, teamOutline(role->team), buildingSurface);
        buildingSurface->drawPic(p.x, p.y, role->pictureNumber(), 255, 0);
        const uint8_t alpha = obstacleTransparency ? kSeeThroughAlpha : 255;
        // Of the 25 cells from one behind to three in front, the four with neither a larger x nor
        // a larger y are skipped. The other 21 are drawn again over the new figure, within t.
        for (int32_t cy = y - 1; cy <= y + kFrontReach; ++cy)
            for (int32_t cx = x - 1; cx <= x + kFrontReach; ++cx) {
                if (!onBattleGrid(cx, cy) || (cx <= x && cy <= y))
                    continue;
                const GridPoint q = tileToMapPixel(cx, cy);
                if (const int32_t building = mapLayers ? buildingTile(mapLayers, cx, cy) : 0)
                    buildingSurface->drawBattlePic(q.x, q.y, building, &t, alpha, 0);
                const int16_t r = cellRoles[battleCell(cx, cy)];
                CBattleRole* there = r < roleCount ? roleAt(r) : nullptr;
                if (there && r != walkingRole && there->alive)
                    buildingSurface->drawPic(q.x, q.y, there->pictureNumber(), &t, 255, 0);
            }
        groundSurface->blitTo(own, &t, &t);
        buildingSurface->blitTo(own, &t, &t);
        invalidate();
        return;
    }

    // The building layer holds buildings, outlines and figures mixed together, so one figure can
    // be removed only by clearing its rectangle and drawing the rest again.
    buildingSurface->clearRect(&t);
    own->clearRect(&t);
    // Neighbours are collected here and drawn after all the buildings. The scan order is kept, so
    // they come back from back to front.
    std::vector<int16_t> noted;
    // The window is cut at the grid's edges: for y = 5 it runs over rows 0 to 24.
    for (int32_t cy = std::max(y - kEraseReach, 0); cy < std::min(y + kEraseReach, kBattleGridSize); ++cy)
        for (int32_t cx = std::max(x - kEraseReach, 0); cx < std::min(x + kEraseReach, kBattleGridSize); ++cx) {
            const int32_t building = mapLayers ? mapLayers[kBattleCells + battleCell(cx, cy)] / 2 : 0;
            if (building != 0 && building < pictures) {
                const GridPoint q = tileToMapPixel(cx, cy);
                buildingSurface->drawBattlePic(q.x, q.y, building, &t, 255, 0);
            }
            const int16_t r = cellRoles[battleCell(cx, cy)];
            if (r >= 0 && r < roleCount && r != i && r != walkingRole)
                noted.push_back(r);
        }
    // The own picture was cleared too, so it gets its ground and buildings back here even when no
    // neighbour is noted.
    groundSurface->blitTo(own, &t, &t);
    buildingSurface->blitTo(own, &t, &t);
    // The neighbours come back within the cleared rectangle; a walker keeps
    // out of the picture while they do.
    const int32_t walkerBefore = walkingRole;
    // Passing as the walker, role i is skipped when a neighbour redraws the cells in front of it,
    // even if cellRoles still names i there.
    walkingRole = i;
    for (int16_t r : noted)
        placeRoleSprite(r, true, &t);
    walkingRole = walkerBefore;
    invalidate();
}

// drawView calls this every frame, so an unchanged value has to return at once. A new value is
// stored before the loop because placeRoleSprite reads it to choose the alpha of the buildings it
// redraws.
void CObjBattle::setObstacleTransparency(uint8_t value)
{
    if (value == obstacleTransparency)
        return;
    obstacleTransparency = value;
    for (int32_t cell = 0; cell < kBattleCells; ++cell) {
        const int16_t r = cellRoles[cell];
        if (r >= 0 && r < roleCount)
            placeRoleSprite(r, true, nullptr);
    }
}

// Draws a living role straight onto the screen, over the window cut from the map picture, so that
// its highlight can change between frames without touching that picture.
void CObjBattle::drawRoleOnScreen(int16_t i)
{
    CBattleRole* role = roleAt(i);
    CGraphInterface* screen = ScreenSurface;
    if (!role || i >= roleCount || !role->alive || !screen || !onBattleGrid(role->x, role->y))
        return;
    drawTileOutline(role->x, role->y, teamOutline(role->team), screen);
    const GridPoint p = tileToScreen(role->x, role->y, viewX, viewY);
    // 0 is plain, 1 is dark and 2 blinks. While a target is chosen or an attack shown, roles
    // outside the area are dark, those of the target team inside it blink, and others inside stay
    // plain. The acting role blinks whatever the area says, except while a target is being chosen.
    int32_t highlight = 0;
    if (uiState == BATTLE_UI_ATTACK_TARGET || uiState == BATTLE_UI_ANIMATION) {
        const uint8_t m = areaMask[battleCell(role->x, role->y)];
        if (m == 0)
            highlight = 1;
        else if (m == 1)
            highlight = role->team == targetTeam ? 2 : 0;
    }
    if (i == currentActor && uiState != BATTLE_UI_ATTACK_TARGET)
        highlight = 2;
    const uint8_t mode = uint8_t(highlight == 2 ? (blinkPhase ? 2 : 0) : highlight);
    screen->drawPic(p.x, p.y, role->pictureNumber(), 255, mode);
    // The figure was drawn over everything, so what stands in front of its cell has to be drawn
    // again.
    redrawCellsInFront(role->x, role->y, kScreenArea, screen);
}

// Serves both kinds of surface: cells are placed by the view centre on the screen and by map
// pixels elsewhere. clip must be in the pixels of the surface passed.
void CObjBattle::redrawCellsInFront(int32_t x, int32_t y, const ZYR_RECT& clip, CGraphInterface* surface)
{
    if (!surface || !mapLayers)
        return;
    const int32_t sw = surface->getWindowWidth(), sh = surface->getWindowHeight();
    if (clip.x > sw || clip.x + clip.w < 0 || clip.y > sh || clip.y + clip.h < 0)
        return;
    const bool onScreen = surface == ScreenSurface;
    const uint8_t alpha = obstacleTransparency ? kSeeThroughAlpha : 255;
    for (int32_t cy = y - 1; cy <= y + kFrontReach; ++cy)
        for (int32_t cx = x - 1; cx <= x + kFrontReach; ++cx) {
            if (!onBattleGrid(cx, cy) || (cx <= x && cy <= y))
                continue;
            const GridPoint p = onScreen ? tileToScreen(cx, cy, viewX, viewY) : tileToMapPixel(cx, cy);
            if (const int32_t building = buildingTile(mapLayers, cx, cy))
                surface->drawBattlePic(p.x, p.y, building, &clip, alpha, 0);
            const int16_t r = cellRoles[battleCell(cx, cy)];
            CBattleRole* there = r >= 0 && r < roleCount ? roleAt(r) : nullptr;
            if (!there)
                continue;
            // The map's picture outlasts a frame, so blinking is left out of it and figures go in
            // plain and opaque.
            if (!onScreen) {
                surface->drawPic(p.x, p.y, there->pictureNumber(), &clip, 255, 0);
                continue;
            }
            uint8_t mode = 0;
            if (!blinkPhase && (r == currentActor || (areaMask[battleCell(cx, cy)] == 1 && there->team == targetTeam)))
                mode = 2;
            surface->drawPic(p.x, p.y, there->pictureNumber(), &clip, alpha, mode);
        }
}

// Centres the box over the figure with its lower edge on the figure's top. At (300, 200) with a
// figure of {-20, -60, 40, 62} this gives {279, 127, 42, 13}. drawHitRatePreview places its plate
// by the same box.
ZYR_RECT CObjBattle::lifeBarBox(const CBattleRole& role, const GridPoint& at) const
{
    const ZYR_RECT figure = pictureRect(findPicture(role.pictureNumber()));
    return ZYR_RECT{at.x + figure.x + (figure.w - kLifeBoxWidth) / 2, at.y + figure.y - kLifeBoxHeight, kLifeBoxWidth,
                    kLifeBoxHeight};
}

void CObjBattle::drawLifeBars()
{
    CGraphInterface* screen = ScreenSurface;
    if (!screen)
        return;
    for (int32_t y = 0; y < kBattleGridSize; ++y)
        for (int32_t x = 0; x < kBattleGridSize; ++x) {
            CBattleRole* role = livingRoleOn(x, y);
            const RoleRecord* record = role ? gameData.role(role->roleNumber) : nullptr;
            if (!record)
                continue;
            const ZYR_RECT box = lifeBarBox(*role, tileToScreen(x, y, viewX, viewY));
            if (emptyRect(meet(box, kScreenArea)))
                continue;
            screen->fillRect(box.x, box.y, box.w, box.h, 0, 0, 0, 175);
            const RoleRecord& r = *record;
            // Products in 64 bits: a script may write any int16 into the fields.
            auto part = [](int32_t value, int32_t maximum, int32_t scale) {
                // A maximum of zero or less counts as an empty bar, which also avoids a division
                // by zero.
                return maximum > 0 ? int32_t(int64_t(scale) * value / maximum) : 0;
            };
            const int32_t life = r[RoleField::Life], maxLife = r[RoleField::MaxLife];
            // The bar turns from red to green as life rises: 150 of 200 gives g = 191, so red 64
            // and green 191, and a width of 30. With 1 of 200 the width rounds down to 0 and no
            // bar is drawn.
            const int32_t g = part(life, maxLife, 255);
            const int32_t lifeWidth = part(life, maxLife, kBarLength);
            if (lifeWidth > 0)
                screen->fillRect(box.x + 1, box.y + 1, lifeWidth, 3, uint8_t(lowByte(255 - g)), uint8_t(lowByte(g)),
                                 0, 175);
            const int32_t force = r[RoleField::Force], maxForce = r[RoleField::MaxForce];
            const int32_t forceWidth = part(force, maxForce, kBarLength);
            if (forceWidth > 0)
                screen->fillRect(box.x + 1, box.y + 5, forceWidth, 3, 0, 0,
                                 uint8_t(lowByte(part(force, maxForce, 255))), 175);
            // Stamina has no maximum field here and is measured against 100: 50 gives a width of
            // 20 and a colour strength of 127.
            const int32_t stamina = r[RoleField::Stamina];
            const int32_t staminaWidth = part(stamina, 100, kBarLength);
            const uint8_t s = uint8_t(lowByte(part(stamina, 100, 255)));
            if (staminaWidth > 0)
                screen->fillRect(box.x + 1, box.y + 9, staminaWidth, 3, s, 0, s, 175);
        }
}

// Keeps a copy of the screen that drawView shows in place of the live field until unfreezeView.
void CObjBattle::freezeView()
{
    delete frozenScreen;
    frozenScreen = nullptr;
    // Must be off before the redraw below, since drawView would otherwise look for the old copy
    // instead of drawing the field.
    frozenScreenShown = false;
    // Catches the acting role in its highlighted phase, because a still picture cannot blink.
    blinkPhase = true;
    // Without a screen nothing is frozen; the flag stays false and unfreezeView can still be
    // called.
    if (headlessMode || !ScreenSurface)
        return;
    invalidate();
    // Brings the screen up to date first, as the copy takes whatever the screen surface holds at
    // that moment.
    forceRedraw();
    CGraphInterface* screen = ScreenSurface;
    frozenScreen = createSurface(screen->getWindowWidth(), screen->getWindowHeight(), 0);
    screen->blitTo(frozenScreen, 0, 0);
    frozenScreenShown = true;
}

void CObjBattle::unfreezeView()
{
    delete frozenScreen;
    frozenScreen = nullptr;
    frozenScreenShown = false;
    invalidate();
}

void CObjBattle::centreViewOnActor()
{
    CBattleRole* actor = roleAt(currentActor);
    // An actor off the grid, as the dead are at (-1, -1), leaves the view where it was.
    if (!actor || !onBattleGrid(actor->x, actor->y))
        return;
    // The view centre is kept in cells; drawView turns it into pixels.
    viewX = actor->x;
    viewY = actor->y;
    invalidate();
}

// Dropped while a replay is being sought through, where a timed message for each action would hold
// up the run.
void CObjBattle::showBattleMessage(const char* text, const ZYR_COLOR& colour)
{
    if ((playback && playbackState.seeking) || replaySeeking)
        return;
    // Each step of BattleSpeed takes 100 off the time: speed 3 gives 1000.
    showTimedMessage(text, &colour, 1300 - 100 * BattleSpeed, 0);
}

// Unlike showBattleMessage this sets no time: the text goes into the standing log box, and without
// a box it is dropped.
void CObjBattle::showBattleLog(const char* text, const ZYR_COLOR& colour)
{
    if ((playback && playbackState.seeking) || replaySeeking || !battleLog)
        return;
    battleLog->showText(text, &colour, nullptr);
    battleLog->set_visible(true);
}
