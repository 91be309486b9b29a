// CRole: a character standing on a cell of a tile map.  It knows which role of
// the game data it stands for, its cell and the direction it faces, and on
// request keeps a small head icon made from the role's portrait.  It draws no
// figure: the lead's figure and the battle's roles choose their own pictures.
//
// Directions are map directions: 0 up (row - 1), 1 right (column + 1),
// 2 left (column - 1), 3 down (row + 1).  On the isometric screen up leads to
// the upper right, right to the lower right, left to the upper left and down
// to the lower left.
#pragma once

#include <cstdint>

class CGraphInterface;

class CRole {
public:
    explicit CRole(int16_t roleNumber);
    virtual ~CRole();
    CRole(const CRole&) = delete;
    CRole& operator=(const CRole&) = delete;

    // Moves onto the cell: turns towards it first (directionTo), then stands
    // there.  Nothing happens for the current cell.
    virtual void moveTo(int32_t newX, int32_t newY);

    // Places the figure without turning it.
    void setPosition(int32_t newX, int32_t newY);
    void getPosition(int32_t& outX, int32_t& outY) const;
    // The facing of a step towards the cell (the column decides first); the
    // current facing for the current cell.
    uint8_t directionTo(int32_t toX, int32_t toY) const;
    // Makes the 30 x 30 head icon from the portrait halved in both sizes,
    // replacing any earlier one.  No icon when no surface can be made.
    void createHeadIcon();
    // Changes the role; an existing head icon is made again, none is added.
    void setRoleNumber(int16_t number);

    int16_t roleNumber = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint8_t facing = 0;
    // Owned; null until createHeadIcon.
    CGraphInterface* headIcon = nullptr;
};
