/*
 * Keeps a map figure's cell, its facing and an optional head icon. A move works out the facing
 * while x and y still hold the old cell and only then stores the new one; placing the figure
 * changes the cell alone. A change of role rebuilds the icon only when one exists, and the old
 * icon is dropped before another is tried.
 */
#include "world/maps/role.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "world/records/game_helpers.h"
#include "world/media/role_portraits.h"

#include <memory>

namespace {

constexpr int kHeadIconSize = 30;

} // namespace

CRole::CRole(int16_t number) : roleNumber(number) {}

CRole::~CRole()
{
    delete headIcon;
}

void CRole::moveTo(int32_t newX, int32_t newY)
{
    if (newX == x && newY == y)
        return;
    facing = directionTo(newX, newY);
    x = newX;
    y = newY;
}

void CRole::setPosition(int32_t newX, int32_t newY)
{
    x = newX;
    y = newY;
}

void CRole::getPosition(int32_t& outX, int32_t& outY) const
{
    outX = x;
    outY = y;
}

uint8_t CRole::directionTo(int32_t toX, int32_t toY) const
{
    if (toX == x && toY == y)
        return facing;
    return uint8_t(directionBetween(x, y, toX, toY));
}

void CRole::createHeadIcon()
{
    delete headIcon;
    headIcon = nullptr;
    try {
        // Both surfaces stay in unique_ptrs until the blit is done, so a throw or an early return
        // frees them and headIcon stays null.
        std::unique_ptr<CGraphInterface> icon(createSurface(kHeadIconSize, kHeadIconSize, 0));
        std::unique_ptr<CGraphInterface> portrait(loadRolePortrait(roleNumber));
        if (!icon || !portrait)
            return;
        // A side of 1 would halve to 0, so such a portrait is blitted unscaled.
        if (portrait->width >= 2 && portrait->height >= 2)
            portrait->zoomTo(portrait->width / 2, portrait->height / 2, 1);
        const ZYR_RECT source{0, 0, kHeadIconSize, kHeadIconSize};
        const ZYR_RECT target{0, 0, kHeadIconSize, kHeadIconSize};
        portrait->blitTo(icon.get(), &source, &target);
        headIcon = icon.release();
    } catch (const ZYR_Exception& error) {
        logError("Head icon of role %d not made: %s\n", int(roleNumber), error.message());
    }
}

void CRole::setRoleNumber(int16_t number)
{
    roleNumber = number;
    if (headIcon)
        createHeadIcon();
}
