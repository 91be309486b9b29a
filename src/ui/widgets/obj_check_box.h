// CObjCheckBox: a ticked or empty box with a caption beside it, optionally
// bound to a key of config.xml.  A click inside it or its hot key flips it,
// writes and saves the bound key, then tells the parent (notice 120).
#pragma once

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>

class CGraphInterface;

extern const char* const kCheckBoxOnPicture;  // "mirel/pic/checkbox_on.png"
extern const char* const kCheckBoxOffPicture; // "mirel/pic/checkbox_off.png"

class CObjCheckBox : public ZYR_Object {
public:
    CObjCheckBox(ZYR_Object* parent, const char* caption, bool initial);
    ~CObjCheckBox() override;

    // '&' before a byte makes that byte (lower-cased) the hot key; the byte
    // stays in the caption.  Width 25 + 10 per caption byte, and with a hot
    // key the room for its letter; height 25.
    void setCaption(const char* text);
    // No notice, no settings written.
    void setValue(bool on) { value = on; }
    void setHotKey(int32_t key);
    void setOnPicture(CGraphInterface* surface);
    void setOffPicture(CGraphInterface* surface);
    void setTextColor(const ZYR_COLOR& colour) { textColor = colour; }
    // Binds a config.xml key; the value becomes the stored one (a missing key
    // is written with the present value).
    void bindConfigKey(const char* key);
    // Flips the value, writes and saves the bound key, then notice 120.
    void toggle();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    bool getValue() const { return value; }
    int32_t getHotKey() const { return hotKey; }
    const std::string& getCaption() const { return caption; }
    const std::string& getConfigKey() const { return configKey; }
    const ZYR_COLOR& getTextColor() const { return textColor; }
    CGraphInterface* getOnPicture() const { return onPicture; }
    CGraphInterface* getOffPicture() const { return offPicture; }

    // With a hot key, its letter stands at the left in room of this width,
    // the box and the caption right of it: the letter never covers the tick.
    static constexpr int32_t kHotKeyRoom = 14;
    // Where the box's picture stands on the screen.
    ZYR_RECT boxRect() const;

private:
    // The room the letter takes at the left: kHotKeyRoom with a hot key.
    int32_t letterRoom() const { return hotKey != 0 ? kHotKeyRoom : 0; }
    void fitSize();

    bool value = false;
    int32_t hotKey = 0;
    std::string caption;
    bool hover = false;
    ZYR_COLOR textColor;
    std::string configKey;
    CGraphInterface* onPicture = nullptr;
    CGraphInterface* offPicture = nullptr;
};
