/*
 * Lets the player change four text colours through two nested modal dialogs. A click on one of the
 * colour dialog's buttons opens a palette on the stack, whose run returns the picked colour or the
 * one it was given; a real change goes into bracketColors and the settings. The palette draws and
 * hit-tests the same cell rectangles, whose indexes are also those of paletteColors. Mouse and
 * arrow keys move one selection, which run reads once the loop has ended.
 */
#include "ui/dialogs/obj_palette.h"

#include "base/zyr_color.h"
#include "files/settings.h"
#include "graphics/rich_text.h"
#include "platform/audio.h"
#include "platform/sdl_platform.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Writable and shared by every palette: each run overwrites entry 0 with the colour it was given.
uint32_t paletteColors[kPaletteColorCount] = {
    0xFF000000, // the colour being edited
    0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFF00, 0xFF000001,
    0xFF5F5F5F, 0xFF00005F, 0xFF005F00, 0xFF5F005F, 0xFF005F5F, 0xFF5F005F, 0xFF5F5F00,
    0xFFAFAFAF, 0xFF0000AF, 0xFF00AF00, 0xFFAF00AF, 0xFF00AFAF, 0xFFAF00AF, 0xFFAFAF00,
};

namespace {

const ZYR_COLOR kNoFill;
// The palette is a square of this side.
constexpr int32_t kPaletteSide = 200;

const char* const kBracketLabels[4] = {"〈人物动作的颜色〉", "「内心活动的颜色」", "『诗词歌赋的颜色』",
                                       "【角色姓名的颜色】"};

} // namespace

// ---------------------------------------------------------------------------
// The palette

CObjPalette::CObjPalette() : ZYR_Object(KIND_DIALOG, nullptr)
{
    put_obj_to_layer(LAYER_PANELS);
    for (uint32_t& colour : paletteColors)
        colour |= 0xFF000000u;
}

CObjPalette::~CObjPalette() = default;

ZYR_COLOR CObjPalette::run(const ZYR_COLOR& currentColour, int32_t x, int32_t y)
{
    // Written after the constructor's alpha pass, so entry 0 keeps the caller's value as it is,
    // alpha included.
    paletteColors[0] = currentColour.packed;
    colorCount = kPaletteColorCount;
    width_ = height_ = kPaletteSide;
    if (x < 0)
        x = (kLogicalScreenWidth - int32_t(width_)) / 2;
    if (y < 0)
        y = (kLogicalScreenHeight - int32_t(height_)) / 2;
    set_position(x, y);
    // Must follow set_position, because the cells hold screen coordinates, not offsets within the
    // palette.
    layoutCells();
    set_visible(true);
    set_enabled(true);
    set_focus(true);
    const uint32_t id = getId();
    run_modal_loop();
    // If the palette was deleted during its loop, its selection is gone and the caller's colour
    // stands.
    if (!is_object_alive(id))
        return currentColour;
    // run does not reset the selection, so a second run on the same object starts from the last
    // pick.
    const int32_t picked = selected();
    if (picked < 0 || picked >= colorCount)
        return currentColour;
    return ZYR_COLOR(paletteColors[picked]);
}

void CObjPalette::layoutCells()
{
    cells.clear();
    // For a side of 200 the pitch is 190 / 4 = 47 across and 190 / 6 = 31 down, less a gap of 10:
    // swatches of 37 by 21. The 23 colours leave the last of the 24 places empty. Index 5 falls in
    // column 1, row 1, at offset 57, 41.
    const int32_t cw = (int32_t(width_) - 10) / columns, ch = (int32_t(height_) - 10) / rows;
    for (int32_t i = 0; i < colorCount; ++i)
        cells.push_back(ZYR_RECT{x_ + 10 + cw * (i % columns), y_ + 10 + ch * (i / columns), cw - 10, ch - 10});
}

int32_t CObjPalette::swatchAt(int32_t px, int32_t py) const
{
    const int point[2] = {px, py};
    // Points in the gaps between swatches match no cell and give -1.
    for (size_t i = 0; i < cells.size(); ++i)
        if (pointInRect(point, &cells[i]))
            return int32_t(i);
    return -1;
}

void CObjPalette::select(int32_t index)
{
    // The inverse of selected(): index 6 in 4 columns becomes column 2, row 1. The index must be a
    // valid one, as nothing is checked here.
    selColumn = index % columns;
    selRow = index / columns;
    invalidate();
}

void CObjPalette::draw()
{
    if (CGraphInterface* screen = ScreenSurface) {
        // Dense, as the colour dialog under it: no text shows between the swatches.
        screen->drawRoundBox(x_, y_, int(width_), int(height_), &colorWhite, &colorDenseShade);
        // Each swatch with a grey rule 2 pixels inside its edge, so that a
        // dark one still shows where it is.
        const ZYR_COLOR rule(128, 128, 128, 255);
        // Cells are laid out by run, one per colour, so the index fits both arrays; before run
        // there are none to draw.
        for (size_t i = 0; i < cells.size(); ++i) {
            const ZYR_RECT& c = cells[i];
            const ZYR_COLOR swatch(paletteColors[i]);
            screen->fillRect(&c, &swatch);
            screen->drawRect(c.x + 2, c.y + 2, c.w - 4, c.h - 4, &rule);
        }
        const int32_t picked = selected();
        if (picked >= 0 && picked < int32_t(cells.size())) {
            const ZYR_RECT& c = cells[size_t(picked)];
            // The frame lies 5 pixels outside the swatch, half of the gap, so it does not cover
            // the neighbours.
            screen->drawRoundBox(c.x - 5, c.y - 5, c.w + 10, c.h + 10, &colorWhite, &kNoFill);
        }
    }
    ZYR_Object::draw();
}

int32_t CObjPalette::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    if (type == MSG_MOUSE && data) {
        const MouseMessageData* at = static_cast<const MouseMessageData*>(data);
        if (code != MOUSE_MOVE && code != MOUSE_LCLICK)
            return 0;
        const int32_t swatch = swatchAt(at->x, at->y);
        // A move or click off the swatches is consumed; it neither closes the palette nor changes
        // the selection.
        if (swatch < 0)
            return 1;
        if (code == MOUSE_LCLICK) {
            select(swatch);
            end_modal_loop();
            return 1;
        }
        // Without this test every small move within one swatch would play the sound again.
        if (swatch == selected())
            return 0;
        select(swatch);
        if (EnableButtonSound) {
            char path[40];
            std::snprintf(path, sizeof path, "mirel/sound/slip000%d.wav", std::rand() % kHoverSoundCount + 1);
            playSoundFile(path);
        }
        return 1;
    }
    const int32_t key = pressedKey(type, code, data);
    if (key == KEYSYM_ESCAPE) {
        // Entry 0 holds the colour run was given, so cancelling returns it unchanged even after
        // the mouse has passed over other swatches.
        select(0);
        end_modal_loop();
    } else if (isConfirmKey(key)) {
        end_modal_loop();
    } else if (key == KEYSYM_LEFT || key == KEYSYM_RIGHT || key == KEYSYM_UP || key == KEYSYM_DOWN) {
        // With nothing selected this is 4 * -1 - 1 = -5, and any arrow then ends at 0 after the
        // clamp.
        int32_t d = columns * selRow + selColumn;
        d += key == KEYSYM_LEFT ? -1 : key == KEYSYM_RIGHT ? 1 : key == KEYSYM_UP ? -columns : columns;
        // Left and Right run on across row ends, from 3 to 4. Up and Down stop at the first and
        // last entry: Down from 20 gives 24, held at 22.
        select(std::clamp(d, 0, colorCount - 1));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The colour dialog

CObjColorConfDlg::CObjColorConfDlg() : ZYR_Object(KIND_DIALOG, nullptr)
{
    put_obj_to_layer(LAYER_PANELS);
}

CObjColorConfDlg::~CObjColorConfDlg()
{
    deleteButtons();
}

void CObjColorConfDlg::deleteButtons()
{
    // The dialog owns these raw pointers. They are set to null because run calls this as well as
    // the destructor, and draw and handle_message test for null.
    for (CObjButton*& button : changeButtons) {
        delete button;
        button = nullptr;
    }
}

void CObjColorConfDlg::run()
{
    x_ = 195;
    y_ = 150;
    width_ = 250;
    height_ = 180;
    // A repeated run would otherwise leak the buttons of the one before.
    deleteButtons();
    for (int32_t k = 0; k < 4; ++k) {
        CObjButton* button = new CObjButton(this, "更改");
        button->setHotKey(char('1' + k));
        // The buttons stand at x 375 and at y 190, 220, 250 and 280; draw takes each label's
        // height from its button.
        button->set_position(x_ + int32_t(width_) - 70, y_ + 40 + 30 * k);
        changeButtons[k] = button;
    }
    set_visible(true);
    set_enabled(true);
    set_focus(true);
    run_modal_loop();
}

void CObjColorConfDlg::draw()
{
    if (CGraphInterface* screen = ScreenSurface) {
        // Dense: the dialog stands over the settings page's rows and plates.
        screen->drawRoundBox(x_, y_, int(width_), int(height_), &colorWhite, &colorDenseShade);
        drawTextAt(screen, x_ + 5, y_ + 10, "剧情文字颜色配置", &colorYellow);
        for (int32_t k = 0; k < 4; ++k)
            if (changeButtons[k])
                drawTextAt(screen, x_ + 5, changeButtons[k]->getY(), kBracketLabels[k], &colorWhite);
    }
    ZYR_Object::draw();
}

int32_t CObjColorConfDlg::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    const uint32_t id = getId();
    if (type == MSG_NOTICE && code == NOTICE_CLICKED) {
        for (int32_t k = 0; k < 4; ++k) {
            CObjButton* button = changeButtons[k];
            if (!button || data != button)
                continue;
            CObjPalette palette;
            // Level with the button unless the palette's foot would pass paletteFloor. With a
            // floor of 400, a button at 280 gives min(280, 200) = 200; the top never goes above 0.
            const int32_t top = std::max(std::min(button->getY(), paletteFloor - kPaletteSide), 0);
            const ZYR_COLOR picked = palette.run(bracketColors[k], button->getX() + int32_t(button->getWidth()), top);
            // The palette's loop may have seen this dialog deleted, so the id is checked before
            // anything else. An unchanged colour is not stored.
            if (is_object_alive(id) && picked.packed != bracketColors[k].packed) {
                bracketColors[k] = picked;
                char key[24];
                std::snprintf(key, sizeof key, "Color%d", k + 1);
                // The setting is a signed number, so opaque colours are stored as negative ones:
                // 0xFFFFFFFF becomes -1.
                storeSetting(key, int32_t(picked.packed));
                invalidate();
            }
            return 1;
        }
        return 0;
    }
    const int32_t key = pressedKey(type, code, data);
    if (key == KEYSYM_ESCAPE) {
        end_modal_loop();
        return 1;
    }
    // Passes other keys on to the buttons, whose hot keys are 1 to 4.
    if (key >= 0)
        return send_message_to_children(type, code, data);
    return 0;
}
