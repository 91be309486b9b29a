/*
 * A check box that flips its value on a click or its hot key and draws the matching picture with a
 * caption beside it. Both inputs go through toggle, which stores the value under the bound
 * setting, if there is one, and then tells the parent. The parent may destroy the box in that
 * notice, so code after it checks is_object_alive. fitSize and boxRect both start from letterRoom,
 * so the size and the drawing shift together when a hot key is set.
 */
#include "ui/widgets/obj_check_box.h"

#include "base/zyr_color.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "graphics/graph_interface.h"
#include "graphics/rich_text.h"
#include "graphics/surface_factory.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"


const char* const kCheckBoxOnPicture = "mirel/pic/checkbox_on.png";
const char* const kCheckBoxOffPicture = "mirel/pic/checkbox_off.png";

namespace {

constexpr int32_t kBoxSize = 25;
constexpr int32_t kPixelsPerByte = 10;
constexpr int32_t kCaptionLeft = 22;
// The letter starts this far into its room (a letter is drawn 2 pixels left
// of the place it is given).
constexpr int32_t kLetterPlace = 4;

int32_t lowerCase(int32_t c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

} // namespace

CObjCheckBox::CObjCheckBox(ZYR_Object* parent, const char* text, bool initial)
    : ZYR_Object(KIND_ANIMATION, nullptr), value(initial), textColor(207, 207, 175, 255)
{
    // Either picture may be null if its file cannot be loaded; boxRect and draw allow for that.
    onPicture = loadImageSurface(kCheckBoxOnPicture);
    offPicture = loadImageSurface(kCheckBoxOffPicture);
    set_parent(parent);
    setCaption(text);
    set_visible(true);
    set_enabled(true);
}

CObjCheckBox::~CObjCheckBox()
{
    delete onPicture;
    delete offPicture;
}

void CObjCheckBox::setCaption(const char* text)
{
    caption.clear();
    if (text) {
        for (const char* p = text; *p; ++p) {
            if (*p == '&' && p[1] != '\0') {
                // "&Sound" gives the hot key 's' and the caption "Sound". A text without a marker
                // keeps the earlier hot key.
                hotKey = lowerCase(static_cast<unsigned char>(p[1]));
                // The letter itself stays; a double-byte character right
                // after it keeps a blank apart, as the Latin letter, drawn
                // wider than its place, would touch it.
                caption += *++p;
                // `p` already stands on the letter. A text ending there has a 0 in p[1], which
                // fails the first test, so p[2] is not read past the end.
                if (static_cast<unsigned char>(p[1]) >= 0x81 && p[2] != '\0')
                    caption += ' ';
                continue;
            }
            caption += *p;
        }
    }
    fitSize();
}

void CObjCheckBox::fitSize()
{
    // The caption is not measured but reckoned at 10 pixels a byte: 5 bytes give 50 + 25 = 75,
    // plus the letter's room.
    set_size(uint32_t(letterRoom() + kBoxSize + kPixelsPerByte * int32_t(caption.size())), kBoxSize);
}

void CObjCheckBox::setHotKey(int32_t key)
{
    hotKey = lowerCase(key);
    fitSize();
}

ZYR_RECT CObjCheckBox::boxRect() const
{
    const CGraphInterface* picture = value ? onPicture : offPicture;
    return ZYR_RECT{x_ + letterRoom(), y_ + 2, picture ? picture->width : 0, picture ? picture->height : 0};
}

void CObjCheckBox::setOnPicture(CGraphInterface* surface)
{
    // Deleted before the copy is made, so the argument must not be the picture held here. Null
    // leaves the box without one.
    delete onPicture;
    onPicture = surface ? surface->clone() : nullptr;
}

void CObjCheckBox::setOffPicture(CGraphInterface* surface)
{
    delete offPicture;
    offPicture = surface ? surface->clone() : nullptr;
}

void CObjCheckBox::bindConfigKey(const char* key)
{
    configKey = key ? key : "";
    if (configKey.empty() || !UserConfig)
        return;
    // The current value serves as the default. Only the low byte counts: a stored 256 reads as
    // off, 257 as on.
    value = (UserConfig->getInt(configKey, value ? 1 : 0, "") & 0xFF) != 0;
}

void CObjCheckBox::toggle()
{
    value = !value;
    // Stored before the notice, so the setting is already written when the parent hears of the
    // change.
    if (!configKey.empty())
        storeSetting(configKey.c_str(), value ? 1 : 0);
    const uint32_t id = getId();
    if (ZYR_Object* parent = getParent())
        parent->send_message(MSG_NOTICE, NOTICE_CHECK_TOGGLED, this);
    if (is_object_alive(id))
        invalidate();
}

void CObjCheckBox::draw()
{
    if (CGraphInterface* screen = ScreenSurface) {
        // Drawn first, as it spans the whole widget and would otherwise cover the picture and the
        // caption.
        if (hover)
            screen->drawRoundBox(x_, y_, int(width_), int(height_), &colorWhite, &colorShade);
        const ZYR_RECT box = boxRect();
        if (CGraphInterface* picture = value ? onPicture : offPicture)
            picture->blitTo(screen, box.x, box.y);
        if (!caption.empty())
            screen->drawText(box.x + kCaptionLeft, y_, caption.c_str(), &textColor);
        if (hotKey != 0)
            paintHotKeyLetter(screen, x_ + kLetterPlace, y_, char(hotKey));
    }
    ZYR_Object::draw();
}

int32_t CObjCheckBox::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    const uint32_t id = getId();
    // A key press ends here whether it matches or not. The hot key is kept in lower case, so only
    // that symbol matches.
    if (const int32_t key = pressedKey(type, code, data); key >= 0) {
        if (hotKey != 0 && key == hotKey)
            toggle();
        return 0;
    }
    if (type != MSG_MOUSE || !data)
        return 0;
    const MouseMessageData* at = static_cast<const MouseMessageData*>(data);
    switch (code) {
    case MOUSE_ENTER:
        hover = true;
        invalidate();
        break;
    case MOUSE_LEAVE:
        hover = false;
        invalidate();
        break;
    case MOUSE_LCLICK:
        if (hit_test(at->x, at->y)) {
            toggle();
            // toggle has already sent its notice, so the box may no longer exist.
            if (is_object_alive(id))
                invalidate();
        }
        break;
    default:
        break;
    }
    return 0;
}
