// CObjBigMap: the world map, 480 x 480 cells over which the lead travels
// between scenes.  It owns the lead's figure, decides which cells can be
// walked and where the lead rides a boat, enters a scene when the lead walks
// into or stands on a scene entrance, and runs the script hook of every move.
// The mode switching builds, activates and deletes it; it reacts and draws
// only while the game is on the world map.
//
// Anything it runs (a save, a hook, a mode switch) may delete it: after each
// such call it looks itself up before it touches itself again.
#pragma once

#include "world/maps/obj_map.h"

#include <cstdint>

class CGraphInterface;
class CObjLeadRole;
class CObjTimer;

// Interval of the idle timer (ms) and the quiet time after which the lead
// moves a frame on its own.
constexpr uint32_t kBigMapIdleInterval = 250;
constexpr uint32_t kBigMapIdleAfter = 1000;

class CObjBigMap : public CObjMap {
public:
    // Draw layer 2, "bigmap"; the lead on (worldX, worldY) facing worldFacing.
    CObjBigMap();
    ~CObjBigMap() override;

    // Called by the mode switching after construction: view and lead from the
    // game state, shown, enabled and focused.
    void activate();

    // Draws the view (drawView), the pad and the cursor, only on the world map.
    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;
    bool canWalk(int32_t x, int32_t y) override;
    bool onArrive(int32_t x, int32_t y) override;
    void moveFigureTo(int32_t x, int32_t y, int32_t arrivalValue) override;
    void setTile(int32_t layer, int32_t x, int32_t y, int32_t value) override;
    void step(int32_t direction) override;

    // The lead shows the boat on this cell: 1..478 on both axes and a ground
    // code of 179-181, 253-335 or 508-511.
    static bool isBoatCell(int32_t x, int32_t y);

    // Paints the world map around the lead onto a 640 x 480 surface
    // (big_map_draw.cpp): ground, buildings, entrances with their labels and
    // the lead at the centre.  Without `names` the entrances' labels are left
    // out: a picture of the map laid under a screen that covers it all (the
    // picture menu's veil, the equipment board) shows no name that its
    // buttons, rows and notices would cut or read through.
    void drawView(CGraphInterface* surface, bool names = true);

    CObjLeadRole* lead = nullptr;
    // getTicks at the last step, move or idle frame.
    int32_t lastActivity = 0;
    CObjTimer* idleTimer = nullptr;

private:
    // The scene whose entrance is the cell and may be entered from the world
    // map (entry condition 0), else -1.
    static int32_t enterableSceneAt(int32_t x, int32_t y);
    // Saves in the automatic slot and asks for scene s unless justEntered.
    void enterFromWorld(int32_t scene);
    // The move hook; false when the map is gone afterwards.
    bool runMoveHook();
};
