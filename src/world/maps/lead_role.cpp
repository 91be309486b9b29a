/*
 * Animates and draws the lead's figure, on foot or in a boat, for both the world map and the
 * scenes. Facing, walk frame and the boat and centred flags together select the picture; the
 * turning and moving methods change them and ask for a redraw. drawFigure also records where the
 * figure stands on the screen, and figureRect relies on that point, so it must be called after
 * drawing.
 */
#include "world/maps/lead_role.h"

#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"
#include "ui/loop/tile_geometry.h"
#include "world/records/game_data.h"

const int32_t boatFigureBase = 3715;
// These two bases follow the lead's Sex field through updateLeadFigureBase; the boat base is the
// same for both figures.
int32_t worldFigureBase = 2501;
int32_t sceneFigureBase = 2500;

namespace {

constexpr int32_t kLeadRole = 0;
constexpr int32_t kBoatFrames = 4;      // 0-3
constexpr int32_t kLastWalkFrame = 6;   // 1-6 walking, 0 standing
constexpr int32_t kFramesPerFacing = 7;
constexpr int32_t kBoatFramesPerFacing = 4;

// The building height under the figure; 0 for a cell or scene (both come
// from saves) outside the tables.
int32_t buildingHeight(int32_t x, int32_t y)
{
    const int32_t scene = gameData.GameStateWords[StateWord::currentScene];
    if (scene < 0 || scene >= kSceneCapacity || x < 0 || x >= kSceneMapSize || y < 0 || y >= kSceneMapSize)
        return 0;
    return gameData.SceneLayerTable[scene][SceneLayer::BuildingHeight][y][x];
}

} // namespace

void updateLeadFigureBase()
{
    const RoleRecord* lead = gameData.role(kLeadRole);
    if (!lead)
        return;
    const bool other = (*lead)[RoleField::Sex] != 0;
    worldFigureBase = other ? 2561 : 2501;
    sceneFigureBase = other ? 5696 : 2500;
}

CObjLeadRole::CObjLeadRole() : CRole(kLeadRole), ZYR_Object(KIND_LEAD_FIGURE, nullptr)
{
    set_name("LeadRole");
}

CObjLeadRole::~CObjLeadRole() = default;

// Centred, facing 2 and frame 3 give 3 + 2501 + 14 = 2518; in the boat, facing 2 and frame 1 give
// 1 + 3715 + 8 = 3724. In a scene, facing 0 covers 2500..2506 and facing 1 starts at 2508, both on
// top of kScenePictureBase.
int32_t CObjLeadRole::pictureNumber()
{
    if (centred) {
        if (onBoat)
            return walkFrame + boatFigureBase + kBoatFramesPerFacing * facing;
        return walkFrame + worldFigureBase + kFramesPerFacing * facing;
    }
    if (facing == 0)
        return kScenePictureBase + sceneFigureBase + walkFrame;
    // The groups of facings 1 to 3 begin one picture further on.
    return kScenePictureBase + 1 + sceneFigureBase + walkFrame + kFramesPerFacing * facing;
}

void CObjLeadRole::turnAndStep(int32_t direction)
{
    if (onBoat) {
        if (direction == facing) {
            walkFrame = walkFrame + 1 >= kBoatFrames ? 0 : walkFrame + 1;
        } else {
            facing = uint8_t(direction);
            walkFrame = 0;
        }
    } else {
        if (direction == facing) {
            // Walking runs 1 to 6 and back to 1, leaving out the standing frame 0, which
            // resetFrame restores. The boat instead cycles through 0..3.
            walkFrame = walkFrame >= kLastWalkFrame ? 1 : walkFrame + 1;
        } else {
            facing = uint8_t(direction);
            walkFrame = 1;
        }
    }
    invalidate();
}

void CObjLeadRole::moveTo(int32_t newX, int32_t newY)
{
    if (newX == x && newY == y)
        return;
    // The direction must be worked out before CRole::moveTo changes the position it is measured
    // from.
    turnAndStep(directionTo(newX, newY));
    CRole::moveTo(newX, newY);
    invalidate();
}

void CObjLeadRole::setOnBoat(uint8_t flag)
{
    if (flag == onBoat)
        return;
    onBoat = flag;
    gameData.GameStateWords[StateWord::leadFigureFlag] = int16_t(flag);
    invalidate();
}

void CObjLeadRole::setCentred(uint8_t flag)
{
    if (flag == centred)
        return;
    centred = flag;
    invalidate();
}

void CObjLeadRole::resetFrame()
{
    if (walkFrame == 0)
        return;
    walkFrame = 0;
    invalidate();
}

void CObjLeadRole::drawFigure(CGraphInterface* surface)
{
    GridPoint point;
    if (centred) {
        point = tile_to_screen(32, 32, 32, 32);
    } else {
        const int16_t* words = gameData.GameStateWords;
        point = tile_to_screen(x, y, words[StateWord::sceneViewX], words[StateWord::sceneViewY]);
        // Screen y grows downwards, so the building height lifts the figure: a height of 20 puts
        // it 11 pixels above the cell's point.
        point.y = point.y - buildingHeight(x, y) + 9;
    }
    // The point the figure was last drawn at (no notice: this runs every frame).
    x_ = point.x;
    y_ = point.y;
    if (surface)
        surface->drawPic(point.x, point.y, pictureNumber(), 255, DRAW_NORMAL);
}

void CObjLeadRole::draw()
{
    drawFigure(ScreenSurface);
}

ZYR_RECT CObjLeadRole::figureRect()
{
    ZYR_RECT rect = pictureRect(findPicture(pictureNumber()));
    rect.x += x_;
    rect.y += y_;
    return rect;
}
