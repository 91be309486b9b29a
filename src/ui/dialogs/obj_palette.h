// The colour settings: CObjColorConfDlg lists the four kinds of story text
// that rich text colours by their brackets and lets the player pick a new
// colour for each from CObjPalette, a grid of 23 swatches.  Each change is
// stored in config.xml at once.
#pragma once

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"
#include "platform/sdl_platform.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <vector>

class CObjButton;

constexpr int32_t kPaletteColorCount = 23;
// The swatch colours as 0xAARRGGBB; entry 0 is the colour being edited.
extern uint32_t paletteColors[kPaletteColorCount];

class CObjPalette : public ZYR_Object {
public:
    // Draw layer 7; forces alpha 255 on every entry of paletteColors.
    CObjPalette();
    ~CObjPalette() override;

    // The picked colour, or `currentColour` when nothing was picked.
    ZYR_COLOR run(const ZYR_COLOR& currentColour, int32_t x, int32_t y);
    void layoutCells();
    // The swatch under the point, or -1.
    int32_t swatchAt(int32_t px, int32_t py) const;

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    const std::vector<ZYR_RECT>& getCells() const { return cells; }
    int32_t selected() const { return selRow < 0 || selColumn < 0 ? -1 : selRow * columns + selColumn; }

private:
    void select(int32_t index);

    std::vector<ZYR_RECT> cells;
    int32_t selColumn = -1;
    int32_t selRow = -1;
    int32_t rows = 6;
    int32_t columns = 4;
    int32_t colorCount = kPaletteColorCount;
};

class CObjColorConfDlg : public ZYR_Object {
public:
    CObjColorConfDlg();
    ~CObjColorConfDlg() override;

    void run();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    CObjButton* getChangeButton(int32_t k) const { return changeButtons[k]; }

    // The palette stands right of its 更改 button, level with it, but its
    // foot no lower than this: the page under the dialog keeps it off a row
    // of its own that the palette's edge would run along.
    int32_t paletteFloor = kLogicalScreenHeight;

private:
    void deleteButtons();

    CObjButton* changeButtons[4] = {};
};
