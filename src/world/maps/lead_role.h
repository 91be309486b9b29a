// CObjLeadRole: the lead's figure (role 0) on the world map and in scenes.
// It turns and animates as it walks, is drawn as a boat on the world map's
// water, and draws itself at the screen centre (world map) or on its scene
// cell lifted by the cell's building height (scene map).  The map that owns
// it draws it; it joins no draw layer.
#pragma once

#include "graphics/graph_interface.h"
#include "ui/objects/zyr_object.h"
#include "world/maps/role.h"

#include <cstdint>

// Picture-number bases of the figure: the boat (fixed), the world-map figure
// and the scene figure (both chosen by the lead's sex, updateLeadFigureBase).
extern const int32_t boatFigureBase;
extern int32_t worldFigureBase;
extern int32_t sceneFigureBase;

// Sets worldFigureBase and sceneFigureBase from the sex of role 0: 2561 and
// 5696 when it is not 0, else 2501 and 2500.  Without a role table the bases
// are left as they are.
void updateLeadFigureBase();

class CObjLeadRole : public CRole, public ZYR_Object {
public:
    CObjLeadRole();
    ~CObjLeadRole() override;

    // Turns and steps onto the cell (frames cycle while walking straight on).
    void moveTo(int32_t newX, int32_t newY) override;
    // The picture of the current direction and frame.
    virtual int32_t pictureNumber();
    // drawFigure on the ScreenSurface.
    void draw() override;

    // The same direction advances the frame; another turns the figure and
    // starts its frames (1 on foot, 0 on a boat).
    void turnAndStep(int32_t direction);
    // Writes the boat flag to the game state only when it changes.
    void setOnBoat(uint8_t flag);
    void setCentred(uint8_t flag);
    // Back to the standing frame.
    void resetFrame();
    // Draws the figure at its screen point and keeps that point as the position.
    void drawFigure(CGraphInterface* surface);
    // The figure's area on the screen as last drawn.
    ZYR_RECT figureRect();

    // 1-6 while walking on foot (0 standing), 0-3 on a boat.
    int32_t walkFrame = 0;
    uint8_t onBoat = 0;
    // Drawn at the screen centre (the world map) instead of on its scene cell.
    uint8_t centred = 0;
};
