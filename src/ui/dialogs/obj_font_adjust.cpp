/*
 * Shows a modal dialog in which a scroll bar sets the font offset while a sample text stands
 * beside it. run() builds the children, sizes the dialog around them and enters the modal loop;
 * from then on handle_message turns each notice of the bar into a new offset, which goes to the
 * two globals, the stored setting and the label at once. Closing therefore has nothing to save,
 * and Escape keeps the value just as Return does.
 */
#include "ui/dialogs/obj_font_adjust.h"

#include "base/zyr_color.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_label.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_scrollbar.h"

#include <cstdio>

namespace {

const char* const kSampleText = "拖动右侧滚动#条使本段文字#处于文字框的#中央";
constexpr int32_t kBarHeight = 140;
constexpr int32_t kBarPage = 6;

} // namespace

CObjFontAdjust::CObjFontAdjust() : ZYR_Object(KIND_DIALOG, nullptr)
{
    put_obj_to_layer(LAYER_PANELS);
}

// Drops the children, which were built with this dialog as parent, before the base part of the
// dialog is destroyed.
CObjFontAdjust::~CObjFontAdjust()
{
    sampleBox.reset();
    offsetBar.reset();
    valueLabel.reset();
}

void CObjFontAdjust::showValue(int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "偏移值：%02d", value);
    valueLabel->setText(text);
}

void CObjFontAdjust::run()
{
    sampleBox.reset(new CObjMsgBox(this));
    const ZYR_RECT samplePlace{x_ + 5, y_ + 5, 0, 0};
    sampleBox->showText(kSampleText, &colorWhite, &samplePlace);

    // The sample gets its text before its width is read. With x_ 100 and a sample 200 wide, the
    // bar stands at 310, five beyond the sample's edge.
    const int32_t barX = x_ + 10 + int32_t(sampleBox->getWidth());
    offsetBar.reset(new CObjScrollBar(this, barX, y_ + 5, 20, kBarHeight));
    offsetBar->setRange(0, kMaxOffset, kBarPage);
    offsetBar->setStyle(0); // a new bar is transparent: the player must see this one to drag it
    // The scale is reversed: offset 0 sits at position kMaxOffset. handle_message mirrors this
    // when it reads the bar, so both must change together.
    offsetBar->setPosition(kMaxOffset - FontOffset);

    valueLabel.reset(new CObjLabel(this, nullptr, x_ + 5,
                                   sampleBox->getY() + int32_t(sampleBox->getHeight()) + 5));
    showValue(glyphOffset);

    width_ = uint32_t(offsetBar->getX() + int32_t(offsetBar->getWidth()) + 5 - x_);
    height_ = uint32_t(offsetBar->getY() + int32_t(offsetBar->getHeight()) + 5 - y_);
    set_visible(true);
    set_enabled(true);
    set_focus(true);
    run_modal_loop();
}

void CObjFontAdjust::draw()
{
    if (CGraphInterface* screen = ScreenSurface)
        // Dense: the dialog stands over the settings page's digit rows.
        screen->drawRoundBox(x_, y_, int(width_), int(height_), &colorWhite, &colorDenseShade);
    ZYR_Object::draw();
}

int32_t CObjFontAdjust::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    // `data` is compared by address, so notices of other objects are passed over. The range test
    // relies on the drag to cancel codes being consecutive.
    if (type == MSG_NOTICE && offsetBar && data == offsetBar.get() && code >= NOTICE_SCROLL_DRAG &&
        code <= NOTICE_SCROLL_CANCEL) {
        const int32_t offset = offsetBar->getMaximum() - offsetBar->getPosition();
        glyphOffset = offset;
        FontOffset = offset;
        storeSetting("FontOffset", offset);
        // The bar exists before the label does, so a notice may find no label yet.
        if (valueLabel)
            showValue(offset);
        invalidate();
        return 1;
    }
    switch (pressedKey(type, code, data)) {
    case KEYSYM_RETURN:
    case KEYSYM_ESCAPE:
    case KEYSYM_KP_ENTER:
        end_modal_loop();
        return 1;
    // The keys only move the bar; the offset itself is changed in the notice branch above. One
    // step up lowers the position by 1 and so stands for an offset larger by 1.
    case KEYSYM_UP:
        if (offsetBar)
            offsetBar->scrollBy(-1);
        return 1;
    case KEYSYM_DOWN:
        if (offsetBar)
            offsetBar->scrollBy(1);
        return 1;
    default:
        return 0;
    }
}
