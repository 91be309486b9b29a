/*
 * Shows a text in a modal box with a close button and, if asked for, a check box tied to a
 * setting. Text and check box are set up first; run then settles the geometry, builds the text
 * view and the close button and enters the modal loop. With grow set, draw paints only a widening
 * frame until kGrowMs has passed, driven by a timer whose ticks just ask for a redraw. Key presses
 * go to the close button, the check box or the text view, in that order.
 */
#include "ui/dialogs/obj_help_dialog.h"

#include "base/zyr_color.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "graphics/graph_interface.h"
#include "platform/sdl_platform.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_check_box.h"
#include "ui/widgets/obj_text_view.h"

namespace {

const ZYR_COLOR kNoColour;
constexpr uint32_t kGrowTick = 100;
// The check box at the dialog's bottom left, the close button at its right,
// this high above its bottom: a caption's descenders keep off the frame.
constexpr int32_t kCheckBoxLeft = 5;
constexpr int32_t kBottomRowRise = 29;

} // namespace

CObjHelpDlg::CObjHelpDlg() : ZYR_Object(KIND_DIALOG, nullptr)
{
    put_obj_to_layer(LAYER_PANELS);
}

CObjHelpDlg::CObjHelpDlg(const char* newText, const char* checkCaption, const char* key, int32_t defaultValue)
    : CObjHelpDlg()
{
    setText(newText);
    setCheckBox(checkCaption, key, defaultValue);
}

CObjHelpDlg::~CObjHelpDlg()
{
    // Reset by hand to fix the order, text view first and timer last; plain member destruction
    // would run in reverse of declaration, close button first.
    textView.reset();
    checkBox.reset();
    closeButton.reset();
    growTimer.reset();
}

void CObjHelpDlg::setText(const char* newText)
{
    text = newText ? newText : "";
}

void CObjHelpDlg::loadText(const char* path)
{
    char* buffer = nullptr;
    int32_t length = 0;
    readWholeFile(path, buffer, &length);
    // The string takes its own copy by length, so the buffer can be released right after; a null
    // buffer gives an empty text.
    text.assign(buffer ? buffer : "", buffer ? size_t(length) : 0);
    deleteBuffer(buffer);
}

void CObjHelpDlg::setCheckBox(const char* caption, const char* key, int32_t defaultValue)
{
    checkBox.reset();
    // Without both caption and key the old box stays removed and the key is cleared, which also
    // makes runIfEnabled return at once.
    if (caption && *caption && key && *key) {
        configKey = key;
        const int32_t value = UserConfig ? UserConfig->getInt(configKey, defaultValue, "") : defaultValue;
        checkBox.reset(new CObjCheckBox(this, caption, value != 0));
    } else {
        configKey.clear();
    }
}

void CObjHelpDlg::run(bool grow)
{
    growing = grow;
    settleDialogGeometry(x_, y_, width_, height_);
    const int32_t w = int32_t(width_), h = int32_t(height_);

    // Built from the text as it stands now, so setText and loadText belong before run.
    textView.reset(makeDialogTextView(this, text.c_str()));

    // The box was created before the geometry was settled, so it gets its place only here.
    if (checkBox)
        checkBox->set_position(x_ + kCheckBoxLeft, y_ + h - kBottomRowRise);

    closeButton.reset(new CObjButton(this, "关闭"));
    closeButton->set_position(x_ + w - 57, y_ + h - kBottomRowRise);
    closeButton->setBorderColors(kNoColour, colorWhite, colorWhite);

    if (grow) {
        growTimer.reset(new CObjTimer(kGrowTick, this));
        growStart = getTicks();
    }
    set_visible(true);
    set_enabled(true);
    set_focus(true);
    run_modal_loop();
}

void CObjHelpDlg::runIfEnabled(bool grow)
{
    // The fallback passed here is 0, not the defaultValue given to setCheckBox.
    if (configKey.empty() || !UserConfig || UserConfig->getInt(configKey, 0, "") == 0)
        return;
    run(grow);
}

void CObjHelpDlg::draw()
{
    CGraphInterface* screen = ScreenSurface;
    if (growing) {
        // The size follows the clock, not the number of ticks: a 400 pixel wide box is 100 wide
        // after 250 ms. A late tick makes a bigger jump but no longer growth.
        const uint32_t elapsed = getTicks() - growStart;
        if (elapsed <= kGrowMs) {
            if (screen) {
                const int w = int(int64_t(elapsed) * width_ / kGrowMs), h = int(int64_t(elapsed) * height_ / kGrowMs);
                screen->drawRoundBox(x_, y_, w, h, &colorWhite, &kNoColour);
            }
            // The base draw is skipped until the frame has its full size.
            return;
        }
        growing = false;
        growTimer.reset();
    }
    if (screen)
        screen->drawRoundBox(x_, y_, int(width_), int(height_), &colorWhite, &fill);
    ZYR_Object::draw();
}

int32_t CObjHelpDlg::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    const uint32_t id = getId();
    if (type == MSG_TIMER && code == TIMER_TICK && growTimer && data == growTimer.get()) {
        invalidate();
        return 1;
    }
    if (type == MSG_NOTICE) {
        if (code == NOTICE_CLICKED && closeButton && data == closeButton.get()) {
            end_modal_loop();
            return 1;
        }
        if (code == NOTICE_CHECK_TOGGLED && checkBox && data == checkBox.get() && !configKey.empty())
            storeSetting(configKey.c_str(), checkBox->getValue() ? 1 : 0);
        return 0;
    }
    const int32_t key = pressedKey(type, code, data);
    if (key < 0)
        return 0;
    // Tested before the check box is offered the key, so a confirm key closes the dialog here
    // instead of toggling the box.
    if (isConfirmKey(key) || key == KEYSYM_ESCAPE) {
        if (closeButton)
            closeButton->click();
        else
            end_modal_loop();
        return 1;
    }
    if (checkBox)
        if (const int32_t answer = checkBox->send_message(type, code, data))
            return answer;
    // The check box's handler may have led to this dialog's deletion; the id taken earlier tells,
    // before any member is touched.
    if (!is_object_alive(id) || !textView)
        return 0;
    return textView->send_message(type, code, data);
}
