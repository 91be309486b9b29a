// CObjButton: the push button of the widget toolkit.  It shows a caption,
// pictures or both in three states (normal, hover, pressed), reacts to the
// pointer and to a hot key, plays short sounds, shows a tooltip on the status
// line while hovered, and tells its parent when it was clicked (notice 112),
// entered (113) or left (114).  A button sits in no draw layer: its parent
// draws it.
//
// A press shows for at least kShortestPressMs: a press and a release that
// come together (a touchpad's tap) leave the button pressed that long, as a
// click held that long would, so that what watches its state (the skip
// button's waits) sees the press.
//
// Looks: 0 drawn (rounded box and caption), 1 picture ids, 2 surfaces.
// Colour styles: 0 default, 1 dark, 2 light.  A caption may carry a hot key
// as '&' followed by the key's character.
#pragma once

#include "base/zyr_color.h"
#include "ui/loop/obj_timer.h"
#include "ui/objects/owned_object.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>

class CGraphInterface;
struct ZYR_RECT;

class CObjButton : public ZYR_Object {
public:
    enum State : int32_t { STATE_NORMAL = 0, STATE_HOVER = 1, STATE_PRESSED = 2 };

    // At (0, 0), sized by the caption (auto size on).
    CObjButton(ZYR_Object* parent, const char* caption);
    CObjButton(ZYR_Object* parent, const ZYR_RECT& rect);
    CObjButton(ZYR_Object* parent, int32_t x, int32_t y, uint32_t width, uint32_t height);
    // No parent, all 0, auto size on (the size follows once a caption is set).
    CObjButton();
    ~CObjButton() override;

    // Copies the text without its hot-key markers: a '&' that is not the last
    // byte is dropped with the byte after it, which becomes the hot key.
    void setCaption(const char* text);
    void setHotKey(char key);
    void setTooltip(const char* text);
    void setState(int32_t newState);
    // Notice 112 to the parent.
    void click();
    // Packed 0 gives the default caption colour of that state.
    void setTextColors(const ZYR_COLOR& normal, const ZYR_COLOR& hover, const ZYR_COLOR& pressed);
    void setFillColors(const ZYR_COLOR& normal, const ZYR_COLOR& hover, const ZYR_COLOR& pressed);
    void setBorderColors(const ZYR_COLOR& normal, const ZYR_COLOR& hover, const ZYR_COLOR& pressed);
    // Look 2 with copies of the surfaces; a normal picture sizes the button.
    void setPictures(CGraphInterface* normal, CGraphInterface* hover, CGraphInterface* pressed);
    // As setPictures with pictures loaded from files; a file that cannot be
    // loaded leaves that state without a picture.
    void setPictureFiles(const char* normal, const char* hover, const char* pressed);
    // Look 1 with these picture ids (0 = none).
    void setPictureIds(int32_t normal, int32_t hover, int32_t pressed);
    // A font name kept with the button; a size of 0 or more is the caption size.
    void setFont(const char* name, int32_t size);
    void setColorStyle(int32_t style);
    // With auto size: the caption laid out (wrap 640) + 4 wide and + 6 high.
    void fitToCaption();
    // Pixels set between the caption's single-byte characters, for a
    // caption of marks that would run together as one ("++"); 0 none.  A
    // button sized by its caption grows by them.
    void setCaptionSpacing(int32_t pixels);
    int32_t getCaptionSpacing() const { return captionSpacing; }
    // Draws the button onto any surface.
    void paint(CGraphInterface* target);

    int32_t set_size(uint32_t w, uint32_t h) override; // turns auto size off
    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    const std::string& getCaption() const { return caption; }
    const std::string& getTooltip() const { return tooltip; }
    int32_t getState() const { return state; }
    char getHotKey() const { return hotKey; }
    uint8_t getLook() const { return look; }
    uint8_t getColorStyle() const { return colorStyle; }
    bool getAutoSize() const { return autoSize; }
    int8_t getFontSize() const { return fontSize; }
    const std::string& getFontName() const { return fontName; }
    const ZYR_COLOR& getTextColor(int32_t s) const { return textColors[s]; }
    const ZYR_COLOR& getFillColor(int32_t s) const { return fillColors[s]; }
    const ZYR_COLOR& getBorderColor(int32_t s) const { return borderColors[s]; }
    const ZYR_COLOR& getStyleColor(int32_t i) const { return styleColors[i]; }
    CGraphInterface* getStateSurface(int32_t s) const { return stateSurfaces[s]; }
    int32_t getPictureId(int32_t s) const { return statePictureIds[s]; }

    // Public flags callers change after construction.
    bool resetOnLeave = true; // the pointer leaving returns the button to normal
    bool showTooltip = true;  // tooltip on the status line while hovered
    bool playSounds = true;   // hover and press sounds
    // Where the hot-key letter stands: this many pixels right of the
    // button's corner (x - 2).  By default just inside the button's frame,
    // where the button keeps room for it left of its caption; a menu that
    // keeps a column for its letters moves them left into it, out of the
    // button's highlight.
    int32_t hotKeyOffset = kHotKeyInside;
    static constexpr int32_t kHotKeyInside = 3;
    // The part of the button's left side its letter takes, with its shadow
    // and a gap: the caption is laid out right of it, and a button sized by
    // its caption is that much wider.  0 when no letter is drawn on it.
    int32_t hotKeyRoom() const;

private:
    void initFields(int32_t x, int32_t y, uint32_t width, uint32_t height);
    void deleteSurfaces();
    void paintCaption(CGraphInterface* target);
    void paintHotKey(CGraphInterface* target);
    // Notice `code` to the parent, when there is one.
    void tellParent(int32_t code);

    ZYR_COLOR textColors[3];
    ZYR_COLOR fillColors[3];
    ZYR_COLOR borderColors[3];
    std::string caption;
    int32_t captionSpacing = 0;
    std::string tooltip;
    CGraphInterface* stateSurfaces[3] = {};
    int32_t statePictureIds[3] = {};
    int32_t state = STATE_NORMAL;
    std::string fontName;
    int8_t fontSize = 0;
    char hotKey = 0;
    bool autoSize = false;
    uint8_t look = 0;
    uint8_t colorStyle = 0;
    ZYR_COLOR styleColors[4];
    uint32_t pressedAt = 0;            // when the left button was last pressed on it
    OwnedObject<CObjTimer> releaseTimer; // ends a press shorter than the shortest
};

// Draws a widget's hot-key character at (x - 2, y): fonts of kHotKeySize
// pixels, a shadow, palette colour kHotKeyColour; the default fonts are
// restored afterwards.
constexpr int kHotKeySize = 16;
constexpr int kHotKeyColour = 48;
void paintHotKeyLetter(CGraphInterface* target, int32_t x, int32_t y, char key);
// How far right of the place paintHotKeyLetter is given a letter ends (the
// first pixel past it), its shadow included.
constexpr int32_t kHotKeyLetterReach = 10;

// How long a press shows at the least.
constexpr uint32_t kShortestPressMs = 40;

// Destroys a button array made with array new, last to first, and sets the
// pointer to null (nothing for null).
void deleteButtonArray(CObjButton*& buttons);

// The hover sounds "mirel/sound/slip000%d.wav" (1..7) and the press sound.
constexpr int kHoverSoundCount = 7;
extern const char* const kPressSound;
