/*
 * Turns pointer, key and timer messages into one of three states and draws the button for that
 * state. `state` indexes the colour, picture-id and surface arrays, so a change of state needs
 * only a redraw, and `look` decides what paint puts inside the box. handle_message passes
 * entering, leaving and clicks on to the parent, which may destroy the button while it handles a
 * notice, so members are touched after one only behind is_object_alive. Caption, hot key and
 * spacing set the size in fitToCaption, and paintCaption must use the same margins.
 */
#include "ui/widgets/obj_button.h"

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"
#include "graphics/picture_id.h"
#include "graphics/rich_text.h"
#include "platform/audio.h"
#include "platform/sdl_platform.h"
#include "files/settings.h"
#include "graphics/surface_factory.h"
#include "ui/widgets/message_services.h"

#include <algorithm>
#include <vector>
#include <cstdio>
#include <cstdlib>

const char* const kPressSound = "mirel/sound/press0001.wav";

namespace {

constexpr int8_t kDefaultCaptionSize = 20;
constexpr int32_t kCaptionWrap = 640;
constexpr char kHotKeyMarker = '&';
// Between a hot-key letter's shadow and the caption beside it.
constexpr int32_t kHotKeyGap = 2;

// ASCII letters only, whatever the locale, so the bytes of a multi-byte character pass through
// unchanged.
char lowerCase(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The three caption colours, and the disabled one, of each style.
struct StyleCaptions {
    ZYR_COLOR normal, hover, pressed, disabled;
};

StyleCaptions styleCaptions(int32_t style)
{
    switch (style) {
    case 1:
        return {ZYR_COLOR(47, 47, 47, 255), ZYR_COLOR(1, 0, 0, 255), ZYR_COLOR(1, 0, 0, 255),
                ZYR_COLOR(1, 1, 1, 191)};
    case 2:
        return {paletteColor(33, 255), colorWhite, colorWhite, ZYR_COLOR(255, 255, 255, 191)};
    default:
        return {paletteColor(33, 255), paletteColor(240, 255), paletteColor(240, 255),
                paletteColor(105, 255)};
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

CObjButton::CObjButton(ZYR_Object* parent, const char* text) : ZYR_Object(KIND_BUTTON, parent)
{
    initFields(0, 0, 0, 0);
    // Must come before setCaption, which sizes the button only while auto size is on.
    autoSize = true;
    setCaption(text);
}

CObjButton::CObjButton(ZYR_Object* parent, const ZYR_RECT& rect) : ZYR_Object(KIND_BUTTON, parent)
{
    initFields(rect.x, rect.y, uint32_t(rect.w), uint32_t(rect.h));
}

CObjButton::CObjButton(ZYR_Object* parent, int32_t x, int32_t y, uint32_t width, uint32_t height)
    : ZYR_Object(KIND_BUTTON, parent)
{
    initFields(x, y, width, height);
}

CObjButton::CObjButton() : ZYR_Object(KIND_BUTTON, nullptr)
{
    initFields(0, 0, 0, 0);
    autoSize = true;
}

CObjButton::~CObjButton()
{
    deleteSurfaces();
}

void CObjButton::initFields(int32_t x, int32_t y, uint32_t width, uint32_t height)
{
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    state = STATE_NORMAL;
    fontSize = 0;
    hotKey = 0;
    // Harmless in a constructor, as the surface pointers start out null.
    deleteSurfaces();
    for (int32_t& id : statePictureIds)
        id = 0;
    // Style 0 fills only styleColors and leaves the button's own colours alone, so the loop below
    // copies the three caption colours over.
    setColorStyle(0);
    for (int i = 0; i < 3; ++i)
        textColors[i] = styleColors[i];
    set_visible(true);
    set_enabled(true);
    resetOnLeave = true;
    showTooltip = true;
    playSounds = true;
    look = 0;
}

void CObjButton::deleteSurfaces()
{
    // The button owns these surfaces. Setting each to null lets the setters and the destructor
    // call this again without a double delete.
    for (CGraphInterface*& surface : stateSurfaces) {
        delete surface;
        surface = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Settings

void CObjButton::setCaption(const char* text)
{
    // Without a normal surface a new caption puts the look back to 0, also for a button that shows
    // picture ids: call setPictureIds after setCaption, not before.
    if (!stateSurfaces[STATE_NORMAL])
        look = 0;
    caption.clear();
    if (text) {
        for (const char* p = text; *p; ++p) {
            // "&Quit" gives the hot key 'q' and the caption "uit"; the letter is drawn apart by
            // paintHotKey. In "A&" the '&' is the last byte and stays. With several markers the
            // last one wins, and a text without a marker keeps the earlier hot key.
            if (*p == kHotKeyMarker && p[1] != '\0') {
                ++p;
                hotKey = lowerCase(*p);
                continue;
            }
            caption += *p;
        }
    }
    // Only now is the hot key known, and its room is part of the width.
    if (autoSize)
        fitToCaption();
    // Gives a caption button its white frame under the pointer. Borders cleared by the picture
    // setters become white here too if the caption is set after the pictures.
    for (int s : {STATE_HOVER, STATE_PRESSED}) {
        if (borderColors[s].isUnset())
            borderColors[s] = colorWhite;
    }
    invalidate();
}

void CObjButton::setHotKey(char key)
{
    hotKey = lowerCase(key);
    if (autoSize)
        fitToCaption();
}

int32_t CObjButton::hotKeyRoom() const
{
    // Where the letter ends, from the button's left edge: at or before it,
    // the letter stands left of the button.
    const int32_t end = hotKeyOffset + kHotKeyLetterReach;
    if (look != 0 || hotKey == 0 || end <= 0)
        return 0;
    // With the default offset of 3 the letter ends at 13 and the room is 15; an offset of -10 or
    // less leaves no room.
    return end + kHotKeyGap;
}

void CObjButton::setTooltip(const char* text)
{
    tooltip = text ? text : "";
    invalidate();
}

void CObjButton::setState(int32_t newState)
{
    releaseTimer.reset(); // a state set by the owner outlasts a short press
    if (newState == state)
        return;
    state = newState;
    invalidate();
}

void CObjButton::click()
{
    // The button may be gone when this returns, so handle_message does nothing but return after
    // it.
    tellParent(NOTICE_CLICKED);
}

void CObjButton::tellParent(int32_t code)
{
    if (ZYR_Object* parent = getParent())
        parent->send_message(MSG_NOTICE, code, this);
}

void CObjButton::setTextColors(const ZYR_COLOR& normal, const ZYR_COLOR& hover, const ZYR_COLOR& pressed)
{
    // An unset colour becomes the default style's colour, not that of the current style. It is
    // then set, so it hides the style colour in paintCaption.
    textColors[STATE_NORMAL] = normal.isUnset() ? paletteColor(33, 255) : normal;
    textColors[STATE_HOVER] = hover.isUnset() ? paletteColor(240, 255) : hover;
    textColors[STATE_PRESSED] = pressed.isUnset() ? paletteColor(240, 255) : pressed;
}

void CObjButton::setFillColors(const ZYR_COLOR& normal, const ZYR_COLOR& hover, const ZYR_COLOR& pressed)
{
    fillColors[STATE_NORMAL] = normal;
    fillColors[STATE_HOVER] = hover;
    fillColors[STATE_PRESSED] = pressed;
}

void CObjButton::setBorderColors(const ZYR_COLOR& normal, const ZYR_COLOR& hover, const ZYR_COLOR& pressed)
{
    borderColors[STATE_NORMAL] = normal;
    borderColors[STATE_HOVER] = hover;
    borderColors[STATE_PRESSED] = pressed;
}

void CObjButton::setPictures(CGraphInterface* normal, CGraphInterface* hover, CGraphInterface* pressed)
{
    look = 2;
    // The old surfaces go before the new ones are copied, so the arguments must not be surfaces
    // this button already holds.
    deleteSurfaces();
    CGraphInterface* given[3] = {normal, hover, pressed};
    for (int s = 0; s < 3; ++s)
        stateSurfaces[s] = given[s] ? given[s]->clone() : nullptr;
    // set_size turns auto size off: a caption set later is drawn over the picture and no longer
    // changes the size.
    if (stateSurfaces[STATE_NORMAL])
        set_size(uint32_t(stateSurfaces[STATE_NORMAL]->width), uint32_t(stateSurfaces[STATE_NORMAL]->height));
    for (ZYR_COLOR& border : borderColors)
        border = ZYR_COLOR();
}

void CObjButton::setPictureFiles(const char* normal, const char* hover, const char* pressed)
{
    look = 2;
    deleteSurfaces();
    const char* paths[3] = {normal, hover, pressed};
    // The loaded surface is not cloned; the button takes it over and deletes it itself.
    for (int s = 0; s < 3; ++s)
        stateSurfaces[s] = paths[s] ? loadImageSurface(paths[s]) : nullptr;
    if (stateSurfaces[STATE_NORMAL])
        set_size(uint32_t(stateSurfaces[STATE_NORMAL]->width), uint32_t(stateSurfaces[STATE_NORMAL]->height));
    for (ZYR_COLOR& border : borderColors)
        border = ZYR_COLOR();
}

void CObjButton::setPictureIds(int32_t normal, int32_t hover, int32_t pressed)
{
    // Unlike the surface setters this leaves size, borders and any surfaces as they are; paint
    // centres the picture in the button.
    look = 1;
    statePictureIds[STATE_NORMAL] = normal;
    statePictureIds[STATE_HOVER] = hover;
    statePictureIds[STATE_PRESSED] = pressed;
}

void CObjButton::setFont(const char* name, int32_t size)
{
    if (name)
        fontName = name;
    // A negative size keeps the current one, and 0 means the default of 20. The field holds 8
    // bits, so sizes must stay at or below 127.
    if (size >= 0)
        fontSize = int8_t(size);
    if (autoSize)
        fitToCaption();
}

void CObjButton::setColorStyle(int32_t style)
{
    colorStyle = uint8_t(style == 1 || style == 2 ? style : 0);
    const StyleCaptions captions = styleCaptions(colorStyle);
    styleColors[0] = captions.normal;
    styleColors[1] = captions.hover;
    styleColors[2] = captions.pressed;
    styleColors[3] = captions.disabled;
    if (colorStyle == 0)
        return;
    // Styles 1 and 2 wipe the button's own colours, so that paintCaption falls back to the
    // style's. Colours of one's own have to be set after the style.
    for (int s = 0; s < 3; ++s) {
        textColors[s] = ZYR_COLOR();
        fillColors[s] = ZYR_COLOR();
        borderColors[s] = ZYR_COLOR();
    }
    const ZYR_COLOR border = colorStyle == 1 ? colorBlack : colorWhite;
    borderColors[STATE_HOVER] = border;
    borderColors[STATE_PRESSED] = border;
}

namespace {

// The caption cut where spacing goes: every single-byte character alone, a
// run of multi-byte ones kept whole.
std::vector<std::string> spacedPieces(const std::string& caption)
{
    std::vector<std::string> pieces;
    for (const char c : caption) {
        const bool single = static_cast<unsigned char>(c) < 0x80;
        // A piece begins at every single-byte character and at the first multi-byte one after it:
        // "++" gives two pieces, while a letter, two multi-byte characters and a letter give
        // three.
        if (single || pieces.empty() || static_cast<unsigned char>(pieces.back().back()) < 0x80)
            pieces.emplace_back();
        pieces.back() += c;
    }
    return pieces;
}

// The spacing after piece i: between two pieces that are not blanks.
int32_t gapAfter(const std::vector<std::string>& pieces, size_t i, int32_t spacing)
{
    // The bound is tested first, so the last piece gets no gap and nothing past the end is read.
    // "+ +" gets none either, as a blank touches both gaps.
    return i + 1 < pieces.size() && pieces[i] != " " && pieces[i + 1] != " " ? spacing : 0;
}

// The width the spacing adds to a caption laid out in one line.
int32_t addedSpacing(const std::string& caption, int32_t spacing)
{
    if (spacing <= 0)
        return 0;
    const std::vector<std::string> pieces = spacedPieces(caption);
    int32_t added = 0;
    // With a spacing of 3, "+++" grows by 6.
    for (size_t i = 0; i < pieces.size(); ++i)
        added += gapAfter(pieces, i, spacing);
    return added;
}

} // namespace

void CObjButton::fitToCaption()
{
    if (!autoSize)
        return;
    const ZYR_RECT laid =
        layoutRichText(caption.c_str(), fontSize != 0 ? fontSize : kDefaultCaptionSize, kCaptionWrap);
    // Written directly, because set_size would turn auto size off. A caption 60 wide with a letter
    // room of 15 gives 79; paintCaption takes off the 15 and the 4 again and lays the text out in
    // the same 60.
    width_ = uint32_t(laid.w + addedSpacing(caption, captionSpacing) + 4 + hotKeyRoom());
    height_ = uint32_t(laid.h + 6);
}

void CObjButton::setCaptionSpacing(int32_t pixels)
{
    captionSpacing = std::max(pixels, 0);
    fitToCaption();
    invalidate();
}

int32_t CObjButton::set_size(uint32_t w, uint32_t h)
{
    // A size given from outside wins from here on over the one derived from the caption.
    autoSize = false;
    return ZYR_Object::set_size(w, h);
}

// ---------------------------------------------------------------------------
// Drawing

void CObjButton::paint(CGraphInterface* target)
{
    // draw hands over ScreenSurface untested, so a missing screen ends here.
    if (!target)
        return;
    const ZYR_COLOR& fill = fillColors[state];
    const ZYR_COLOR& border = borderColors[state];
    const int w = int(width_), h = int(height_);
    if (w != 0 && h != 0)
        target->drawRoundBox(x_, y_, w, h, &border, &fill);

    switch (look) {
    case 0:
        paintCaption(target);
        break;
    case 1:
        if (const int32_t id = statePictureIds[state]) {
            const ZYR_RECT picture = pictureRect(findPicture(id));
            target->drawPic(x_ + (w - picture.w) / 2, y_ + (h - picture.h) / 2, id, 255, DRAW_NORMAL);
            const ZYR_COLOR noFill;
            // The picture may cover the frame drawn above, so the frame is drawn once more without
            // a fill.
            target->drawRoundBox(x_, y_, w, h, &border, &noFill);
        }
        if (!caption.empty())
            paintCaption(target);
        break;
    case 2:
        if (CGraphInterface* picture = stateSurfaces[state])
            picture->blitTo(target, x_, y_);
        if (!caption.empty())
            paintCaption(target);
        break;
    default:
        break;
    }

    // The same test of look and hot key as in hotKeyRoom; if they differed, the letter would stand
    // on the caption or leave an empty gap.
    if (look == 0 && hotKey != 0)
        paintHotKey(target);

    // The status line keeps the tooltip while the pointer rests on the button.
    if (state == STATE_HOVER && showTooltip && !tooltip.empty())
        showStatusMessage(2000, "%s", tooltip.c_str());
}

void CObjButton::paintCaption(CGraphInterface* target)
{
    const int size = fontSize != 0 ? fontSize : kDefaultCaptionSize;
    // The default fonts serve the default size; for another size the target's fonts are changed
    // and must be put back at the end, or later texts on that surface would use them.
    const bool switched = size != kDefaultCaptionSize;
    if (switched) {
        target->setChineseFont(fontPath, size);
        target->setEnglishFont(nullptr, size + 1);
    }
    ZYR_COLOR colour = !textColors[state].isUnset() ? textColors[state] : styleColors[state];
    // Being disabled overrides the button's own colours as well.
    if (!isEnabled())
        colour = styleColors[3];
    if (!caption.empty()) {
        // Centred in the part of the button right of its letter's room.
        const int room = hotKeyRoom();
        const int w = int(width_) - room, h = int(height_);
        const ZYR_RECT laid = layoutRichText(caption.c_str(), size, w - 4);
        // Whole-number division: at size 20 a laid-out height of 22 to 43 counts as one line, 44
        // as two.
        const bool oneLine = laid.h / (size + 2) == 1;
        const bool spaced = oneLine && captionSpacing > 0;
        const int wide = laid.w + (spaced ? addedSpacing(caption, captionSpacing) : 0);
        // One line is centred. Several start 4 pixels from the button's edge, or right at the end
        // of the letter's room when that is already 4 or wider.
        const int left = x_ + room + (oneLine ? (w - wide) / 2 : std::max(4 - room, 0));
        const int top = oneLine ? y_ + (h - size) / 2 : y_ + 3;
        const ZYR_RECT clip{x_ + room, y_, w - 4, h};
        if (spaced) {
            // Piece by piece, with the spacing between marks.
            const std::vector<std::string> pieces = spacedPieces(caption);
            int x = left;
            for (size_t i = 0; i < pieces.size(); ++i) {
                const ZYR_RECT pieceLaid = layoutRichText(pieces[i].c_str(), size, kCaptionWrap);
                const ZYR_RECT box{x, top, pieceLaid.w, laid.h};
                drawRichText(target, &box, pieces[i].c_str(), &clip, &colour, true);
                // The same gaps addedSpacing summed for `wide`, so the row ends where the centring
                // expects it.
                x += pieceLaid.w + gapAfter(pieces, i, captionSpacing);
            }
        } else {
            const ZYR_RECT box{left, top, laid.w, laid.h};
            drawRichText(target, &box, caption.c_str(), &clip, &colour, true);
        }
    }
    if (switched)
        target->setDefaultFonts();
}

void CObjButton::paintHotKey(CGraphInterface* target)
{
    paintHotKeyLetter(target, x_ + hotKeyOffset, y_, hotKey);
}

void paintHotKeyLetter(CGraphInterface* target, int32_t x, int32_t y, char key)
{
    // The target must not be null; both callers have tested it.
    target->setChineseFont(fontPath, kHotKeySize);
    target->setEnglishFont("resource/consola.ttf", kHotKeySize);
    char text[4];
    std::snprintf(text, sizeof text, "%c", key);
    const ZYR_COLOR colour = paletteColor(kHotKeyColour, 255);
    target->drawShadowText(x - 2, y, text, &colour);
    target->setDefaultFonts();
}

void CObjButton::draw()
{
    paint(ScreenSurface);
    ZYR_Object::draw();
}

// ---------------------------------------------------------------------------
// Messages

int32_t CObjButton::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    // The pointer is compared so that a tick of a timer replaced meanwhile cannot end a newer
    // press.
    if (type == MSG_TIMER && code == TIMER_TICK && releaseTimer && data == releaseTimer.get()) {
        releaseTimer.reset();
        if (state == STATE_PRESSED) {
            state = STATE_HOVER;
            invalidate();
        }
        return 1;
    }
    if (!getParent())
        return 0;
    // Taken while the button surely exists, for the check after the hover notice.
    const uint32_t id = getId();

    if (type == MSG_KEY && code == KEY_PRESS) {
        const int32_t key = data ? static_cast<const KeyMessageData*>(data)->key : 0;
        // The hot key is compared as an unsigned byte, so values from 128 up do not turn negative.
        // The test for 0 keeps a button without a hot key from answering messages without data.
        if (key != 0 && key == int32_t(uint8_t(hotKey)) && isEnabled())
            click();
        return 0;
    }
    if (type != MSG_MOUSE)
        return 0;
    const MouseMessageData* at = static_cast<const MouseMessageData*>(data);
    const bool inside = at && hit_test(at->x, at->y);
    const bool sounds = playSounds && EnableButtonSound;
    switch (code) {
    case MOUSE_ENTER:
        // A button already hovered or held pressed by its owner gives no sound and no notice.
        if (state != STATE_NORMAL)
            return 0;
        state = STATE_HOVER;
        if (sounds) {
            char path[40];
            // The remainder plus 1 gives 1 to 7: a random 13 leaves 6 and plays number 7.
            std::snprintf(path, sizeof path, "mirel/sound/slip000%d.wav", std::rand() % kHoverSoundCount + 1);
            playSoundFile(path);
        }
        tellParent(NOTICE_HOVER);
        if (is_object_alive(id))
            invalidate();
        return 0;
    case MOUSE_LEAVE:
        // With resetOnLeave off the parent is not told of the leaving either.
        if (!resetOnLeave)
            return 0;
        releaseTimer.reset();
        state = STATE_NORMAL;
        // Redraw first, notice last, so nothing is touched should the parent destroy the button.
        invalidate();
        tellParent(NOTICE_UNHOVER);
        return 0;
    case MOUSE_LDOWN:
        if (!inside)
            return 0;
        releaseTimer.reset();
        state = STATE_PRESSED;
        pressedAt = getTicks();
        if (sounds)
            playSoundFile(kPressSound);
        invalidate();
        return 0;
    case MOUSE_LUP: {
        if (!inside)
            return 0;
        // Unsigned subtraction stays right when the tick counter wraps around.
        const uint32_t held = getTicks() - pressedAt;
        if (state == STATE_PRESSED && held < kShortestPressMs) {
            // Released after 10 ms, the button stays pressed for 30 more; the tick handled above
            // then turns it to hover. The click is not delayed, as MOUSE_LCLICK does not look at
            // the state.
            releaseTimer.reset(new CObjTimer(kShortestPressMs - held, this));
            return 0;
        }
        state = STATE_HOVER;
        invalidate();
        return 0;
    }
    case MOUSE_LCLICK:
        if (!inside)
            return 0;
        click();
        return 1;
    default:
        return 0;
    }
}

void deleteButtonArray(CObjButton*& buttons)
{
    delete[] buttons;
    buttons = nullptr;
}
