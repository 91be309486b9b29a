// One frame of the battle: the window around the view centre cut out of the
// whole-map picture, then what changes from frame to frame drawn over it
// (grid, target cell, walking role, actor, attack area, life bars, hit
// rates, the half-real-time bar, the children and the cursor).  While the
// field waits it shows its frozen copy of the screen instead.
#include "battle/field/obj_battle.h"

#include "base/zyr_color.h"
#include "battle/loop/battle_scripts.h"
#include "battle/rules/art_records.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/picture_id.h"
#include "graphics/rich_text.h"
#include "graphics/rle8_picture.h"
#include "ui/widgets/message_services.h"
#include "world/bindings/script_skills.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kDamageQuery = "计算攻击伤害";
// The estimate flag of the damage query that asks for a hit rate.
constexpr int32_t kHitRateEstimate = 3;
constexpr int32_t kAreaOutlinePalette = 80;
constexpr int32_t kPreviewChineseSize = 14;
constexpr int32_t kPreviewEnglishSize = 15;

const ZYR_COLOR kGridOutline(255, 0, 255, 255);
const ZYR_COLOR kRateColour(255, 255, 0, 255);
// The target ring: a bright band between two dark edges, so that it stands
// out on any ground and from the teams' thin cell marks.
const ZYR_COLOR kRingCore(255, 255, 255, 255);
const ZYR_COLOR kRingEdge(1, 1, 1, 255);
constexpr int32_t kRingFirst = 2, kRingLast = 6; // its lines' distances outside the cell's outline
// The rate's plate: as dark as the life bars' box.
constexpr uint8_t kRatePlateAlpha = 175;

} // namespace

void CObjBattle::draw()
{
    drawView();
}

int32_t CObjBattle::previewHitRate(int16_t receiver)
{
    if (receiver < 0 || size_t(receiver) >= hitRates.size())
        return 0;
    if (hitRates[size_t(receiver)] != 0)
        return hitRates[size_t(receiver)];
    const attack_info& c = previewCommand;
    // The query books into the roles' pending effects as a real hit would;
    // a preview leaves them as it found them.
    std::vector<RoleActionEffect> saved;
    saved.reserve(roles.size());
    for (CBattleRole* role : roles)
        saved.push_back(role->actionEffect);
    const VELTCollection answer =
        battleScriptCollection(kDamageQuery, {c.actor, receiver, c.art, 10, 0, 0, c.attacksTwice, 0, 0, 0, 0,
                                              c.attackIndex, 0, 0, 0, kHitRateEstimate});
    for (size_t k = 0; k < roles.size() && k < saved.size(); ++k)
        roles[k]->actionEffect = saved[k];
    const double* rate = answer.find(0);
    const double value = rate ? *rate : 0.0;
    const int64_t rounded = std::isfinite(value) ? std::llround(std::clamp(value, -1e9, 1e9)) : 0;
    hitRates[size_t(receiver)] = int32_t(std::min<int64_t>(rounded, 100));
    return hitRates[size_t(receiver)];
}

void CObjBattle::drawView()
{
    CGraphInterface* screen = ScreenSurface;
    // A seek runs without drawing the field, but a question asked while it
    // runs (the quit question of a window closed) stands on the field as it
    // is, not on a black screen.
    if (!screen || gameData.GameStateWords[StateWord::currentPlace] != Place::Battle ||
        (playback && playbackState.seeking && !isQuitQuestionOpen()))
        return;
    if (frozenScreenShown && frozenScreen) {
        frozenScreen->blitTo(screen, 0, 0);
        if (gameData.battleMode == 2)
            drawProgressBar();
        if (playback && !playbackState.replayPlaying)
            ZYR_Object::draw();
        drawCursor();
        return;
    }
    setObstacleTransparency(uint8_t(ObstacleTransparent));
    CGraphInterface* own = getSurface();
    if (!own)
        return;
    const GridPoint centre = tileToMapPixel(viewX, viewY);
    ZYR_RECT source{centre.x - 320, centre.y - 249, 640, 480};
    ZYR_RECT target{0, 0, 640, 480};
    // Beyond the map's picture the view is black, not the last frame.
    if (source.x < 0 || source.y < 0 || source.x + source.w > int32_t(own->getWindowWidth()) ||
        source.y + source.h > int32_t(own->getWindowHeight()))
        screen->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    own->blitTo(screen, &source, &target);

    if (ShowGridOnBField)
        for (int32_t y = 0; y < kBattleGridSize; ++y)
            for (int32_t x = 0; x < kBattleGridSize; ++x)
                if (canWalk(x, y))
                    drawTileOutline(x, y, kGridOutline, screen);

    if (onBattleGrid(targetCellX, targetCellY) && mapLayers) {
        const GridPoint s = tileToScreen(targetCellX, targetCellY, viewX, viewY);
        const int32_t ground = mapLayers[battleCell(targetCellX, targetCellY)] / 2;
        screen->drawBattlePic(s.x, s.y, ground, 255, 2);
        const int32_t building = mapLayers[kBattleCells + battleCell(targetCellX, targetCellY)] / 2;
        if (building != 0) {
            ZYR_RECT clip = pictureRect(findPicture(kBattlePictureBase + ground));
            clip.x += s.x;
            clip.y += s.y;
            screen->drawBattlePic(s.x, s.y, building, &clip, 255, 0);
        }
        drawTargetRing(false);
        const int16_t r = cellRoles[battleCell(targetCellX, targetCellY)];
        if (r < 0 || r >= roleCount)
            redrawCellsInFront(targetCellX, targetCellY, ZYR_RECT{0, 0, 640, 480}, screen);
        else if (r != walkingRole)
            drawRoleOnScreen(r);
    }

    if (CBattleRole* walker = roleAt(walkingRoleDrawn); walker && walker->alive && onBattleGrid(walker->x, walker->y)) {
        const GridPoint s = tileToScreen(walker->x, walker->y, viewX, viewY);
        screen->drawPic(s.x, s.y, walker->pictureNumber(), 255, 0);
    }

    if (currentActor != walkingRole)
        drawRoleOnScreen(currentActor);

    if (uiState == BATTLE_UI_ATTACK_TARGET || uiState == BATTLE_UI_ANIMATION) {
        const ZYR_COLOR outline = paletteColor(kAreaOutlinePalette, 255);
        for (int32_t y = 0; y < kBattleGridSize; ++y)
            for (int32_t x = 0; x < kBattleGridSize; ++x) {
                if (areaMask[battleCell(x, y)] != 1)
                    continue;
                drawTileOutline(x, y, outline, screen);
                const int16_t r = cellRoles[battleCell(x, y)];
                if (r >= 0 && r != walkingRole)
                    drawRoleOnScreen(r);
            }
    }

    if (ShowLifeBar)
        drawLifeBars();

    drawTargetRing(true);
    drawHitRatePreview();

    if (gameData.battleMode == 2)
        drawProgressBar();

    ZYR_Object::draw();
    drawCursor();
}

void CObjBattle::drawHitRatePreview()
{
    CGraphInterface* screen = ScreenSurface;
    if (ShowHitRate == 0 || !previewHitsReady || uiState != BATTLE_UI_ATTACK_TARGET || !screen)
        return;
    const attack_info& c = previewCommand;
    CBattleRole* actor = roleAt(c.actor);
    const SkillRecord* art = c.art >= 0 ? battleArt(c.art) : nullptr;
    if (!actor || c.command != CMD_ATTACK || !art || isSpecialSkill(c.art) || !artHarms(*art))
        return;
    const int32_t side = 1 - actor->team;
    screen->setChineseFont(nullptr, kPreviewChineseSize);
    screen->setEnglishFont(nullptr, kPreviewEnglishSize);
    for (int32_t x = 0; x < kBattleGridSize; ++x)
        for (int32_t y = 0; y < kBattleGridSize; ++y) {
            if (areaMask[battleCell(x, y)] != 1)
                continue;
            const int16_t r = cellRoles[battleCell(x, y)];
            CBattleRole* receiver = roleAt(r);
            if (!receiver || receiver->team != side)
                continue;
            const int32_t rate = previewHitRate(r);
            char text[32];
            std::snprintf(text, sizeof text, ShowHitRate == 1 ? "命中%d%%" : "%d%%", rate);
            // Centred over the receiver's life bars on a dark plate of its
            // own: drawn after every figure and bar, it is covered by none
            // and no figure shows through it.
            const ZYR_RECT size = layoutRichText(text, kPreviewChineseSize, 640);
            const ZYR_RECT bars = lifeBarBox(*receiver, tileToScreen(x, y, viewX, viewY));
            const int32_t left = std::clamp(bars.x + (bars.w - size.w) / 2, 2, 638 - size.w);
            const int32_t top = std::clamp(bars.y - size.h - 1, 1, 479 - size.h);
            screen->fillRect(left - 2, top - 1, size.w + 4, size.h + 1, 0, 0, 0, kRatePlateAlpha);
            screen->drawShadowText(left, top, text, &kRateColour);
        }
    screen->setDefaultFonts();
}

void CObjBattle::drawTargetRing(bool front)
{
    CGraphInterface* screen = ScreenSurface;
    if (!screen || !onBattleGrid(targetCellX, targetCellY))
        return;
    // The cell's outline is the diamond of half width 18 and half height 9
    // around its middle; the ring's lines lie outside it, one pixel apart.
    const GridPoint s = tileToScreen(targetCellX, targetCellY, viewX, viewY);
    const int32_t cx = s.x, cy = s.y - 9;
    for (int32_t d = kRingFirst; d <= kRingLast; ++d) {
        const ZYR_COLOR* ink = d == kRingFirst || d == kRingLast ? &kRingEdge : &kRingCore;
        const int32_t halfWidth = 18 + 2 * d, halfHeight = 9 + d;
        const int32_t tipY = front ? cy + halfHeight : cy - halfHeight;
        screen->drawLine(cx - halfWidth, cy, cx, tipY, ink);
        screen->drawLine(cx, tipY, cx + halfWidth, cy, ink);
    }
}

void CObjBattle::redrawSelectMask(int32_t mode)
{
    int32_t left = kBattleGridSize, top = kBattleGridSize, right = -1, bottom = -1;
    for (int32_t y = 0; y < kBattleGridSize; ++y)
        for (int32_t x = 0; x < kBattleGridSize; ++x)
            if (selectMask[battleCell(x, y)] == 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right >= 0 && groundDarkSurface && mapLayers) {
        left = std::max(left - 1, 0);
        top = std::max(top - 1, 0);
        right = std::min(right + 1, kBattleGridSize - 1);
        bottom = std::min(bottom + 1, kBattleGridSize - 1);
        for (int32_t y = top; y <= bottom; ++y)
            for (int32_t x = left; x <= right; ++x) {
                const uint8_t m = selectMask[battleCell(x, y)];
                if (m > 1)
                    continue;
                const uint8_t pictureMode = m == 1 ? 1 : (mode == 0 ? 0 : 1);
                const GridPoint p = tileToMapPixel(x, y);
                groundDarkSurface->drawBattlePic(p.x, p.y, mapLayers[battleCell(x, y)] / 2, 255, pictureMode);
            }
    }
    CGraphInterface* own = getSurface();
    if (!own)
        return;
    if (mode == 0 && groundDarkSurface)
        groundDarkSurface->blitTo(own, 0, 0);
    else if (mode == 1 && groundSurface)
        groundSurface->blitTo(own, 0, 0);
    if (buildingSurface)
        buildingSurface->blitTo(own, 0, 0);
    invalidate();
}
