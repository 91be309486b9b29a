// CGraphInterface: the one drawing abstraction of the game program.
//
// Every on-screen object owns one (its own off-screen surface), the window is
// one (`ScreenSurface`) and every loaded picture file becomes one.  The class
// holds what every back end shares and the convenience forms of the
// operations; the software back end (CGraphSDL) does the pixel work and the
// OpenGL back end (CGraphSDLGL) derives from it.
//
// Also here: ZYR_RECT and the rectangle functions that every drawing, clipping
// and layout operation uses.
#pragma once

#include <cstdint>

#include "base/zyr_color.h"

struct SDL_Surface;

// A rectangle of pixels: columns x .. x + w - 1, rows y .. y + h - 1.
// A rectangle with w < 1 or h < 1 is empty.
struct ZYR_RECT {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

inline bool operator==(const ZYR_RECT& a, const ZYR_RECT& b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Picture draw modes.
enum : uint8_t { DRAW_NORMAL = 0, DRAW_DARK = 1, DRAW_BRIGHT = 2 };

// PictureId bases of the picture tables.
constexpr int32_t kScenePictureBase = 100000000;
constexpr int32_t kBattlePictureBase = 200000000;

// The longest side a zoom takes, before and after: the zoom library steps
// through a picture in 16.16 fixed point, and a taller one sends its reads
// past the surface's pixels.
inline constexpr int kZoomSideLimit = 32767;

class CGraphInterface {
public:
    CGraphInterface();
    virtual ~CGraphInterface();

    CGraphInterface(const CGraphInterface&) = delete;
    CGraphInterface& operator=(const CGraphInterface&) = delete;

    // --- The virtual operations ---------------------------------------------

    // Drops the pixels (the window's video surface stays SDL's).
    virtual void releaseSurface() = 0;
    // Shows the finished frame (window surfaces).
    virtual void present() = 0;
    virtual void updateRect(int x, int y, int w, int h);
    virtual void updateRect(const ZYR_RECT* rect) = 0;

    // Surface alpha of the whole surface (255 switches it off).
    virtual void setSurfaceAlpha(uint8_t alpha) = 0;
    // Multiplies every pixel's alpha by alpha / 255 (or sets surface alpha).
    virtual void applyAlpha(uint8_t alpha) = 0;
    virtual void scaleBrightness(double factor) = 0;
    virtual void rotate(int degrees) = 0;
    // Stretches the surface to w x h (smoothed or not).  Neither its own
    // sides nor the new ones may pass kZoomSideLimit: such a zoom is refused
    // (logged) and the surface stays as it is.
    virtual void zoomTo(int w, int h, uint8_t smooth) = 0;
    // A new surface holding the smallest rectangle around the non-background
    // pixels (0 x 0 when there are none); the caller deletes it.
    virtual CGraphInterface* cropToContent();
    // A new off-screen copy; the caller deletes it.  Null when SDL fails.
    virtual CGraphInterface* clone() = 0;
    // Writes the surface as an 8-bit RGB PNG: 0, or -1 after logging a failure.
    virtual int savePNG(const char* path) = 0;
    virtual ZYR_COLOR getColorKey() = 0;

    virtual void setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    virtual void setPixel(int x, int y, const ZYR_COLOR* colour) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2, const ZYR_COLOR* colour) = 0;
    virtual void drawLine(const int p1[2], const int p2[2], const ZYR_COLOR* colour);
    // Outline of the rectangle.
    virtual void drawRect(int x, int y, int w, int h, const ZYR_COLOR* colour);
    virtual void drawRect(const ZYR_RECT* rect, const ZYR_COLOR* colour);
    virtual void fillRect(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    virtual void fillRect(int x, int y, int w, int h, const ZYR_COLOR* colour);
    virtual void fillRect(const ZYR_RECT* rect, const ZYR_COLOR* colour);
    // Sets the area (clipped to the surface) to the background value.
    virtual void clearRect(const ZYR_RECT* rect) = 0;
    // Box with corners cut by 4 pixels: outline only.
    virtual void drawRoundBox(int x, int y, int w, int h, const ZYR_COLOR* border);
    // Box with corners cut by 4 pixels, filled unless the fill alpha is 0.
    virtual void drawRoundBox(int x, int y, int w, int h, const ZYR_COLOR* border,
                              const ZYR_COLOR* fill) = 0;

    // Pictures by number (scene, battle, world map) or by PictureId; the short
    // forms clip to `bounds`.
    virtual void drawScenePic(int x, int y, int number, uint8_t alpha, uint8_t mode);
    virtual void drawScenePic(int x, int y, int number, const ZYR_RECT* clip, uint8_t alpha,
                              uint8_t mode);
    virtual void drawBattlePic(int x, int y, int number, uint8_t alpha, uint8_t mode);
    virtual void drawBattlePic(int x, int y, int number, const ZYR_RECT* clip, uint8_t alpha,
                               uint8_t mode);
    virtual void drawBigMapPic(int x, int y, int number, uint8_t alpha, uint8_t mode);
    virtual void drawBigMapPic(int x, int y, int number, const ZYR_RECT* clip, uint8_t alpha,
                               uint8_t mode);
    virtual void drawPic(int x, int y, int32_t pictureId, uint8_t alpha, uint8_t mode);
    virtual void drawPic(int x, int y, int32_t pictureId, const ZYR_RECT* clip, uint8_t alpha,
                         uint8_t mode) = 0;

    // The pixel's colour (packed from its components); all zero outside.
    virtual ZYR_COLOR getPixel(int x, int y) = 0;

    // Rich text in the box {x, y, 640, 480}; returns where drawing stopped.
    virtual int drawText(int x, int y, const char* text, uint8_t r, uint8_t g, uint8_t b,
                         uint8_t a);
    virtual int drawText(int x, int y, const char* text, const ZYR_COLOR* colour);
    // One double-byte (GBK) character with the Chinese font.
    virtual void drawGlyphCN(int x, int y, const char* text, const ZYR_RECT* clip,
                             const ZYR_COLOR* colour) = 0;
    // One single-byte character with the English font.
    virtual void drawGlyphEN(int x, int y, const char* text, const ZYR_RECT* clip,
                             const ZYR_COLOR* colour) = 0;
    virtual void drawBoldText(int x, int y, const char* text, uint8_t r, uint8_t g, uint8_t b,
                              uint8_t a);
    virtual void drawBoldText(int x, int y, const char* text, const ZYR_COLOR* colour);
    // The whole picture file at (x, y), opaque.
    virtual void drawPicFile(const char* path, int x, int y);
    // Part of a picture file onto this surface; 1 when the file cannot be
    // loaded, else 0.
    virtual int drawPicFile(const char* path, const ZYR_RECT* source, const ZYR_RECT* target,
                            uint8_t alpha) = 0;

    // A negative fullScreen keeps the current state; w or h below 1 is ignored.
    virtual void setWindowSize(int w, int h, int8_t fullScreen) = 0;
    virtual void suspendUpdates();
    virtual void resumeUpdates();
    virtual void setFullScreenFlag(uint8_t fullScreen) = 0;
    // GBK caption; shown as the window title on the window surface.
    virtual void setCaption(const char* text) = 0;
    // Null path: the game font; size 0: the current size.
    virtual void setChineseFont(const char* path, int size) = 0;
    virtual void closeChineseFont() = 0;
    // Null path: "resource/consola.ttf"; size 0: the current size (else 22).
    virtual void setEnglishFont(const char* path, int size) = 0;
    virtual void closeEnglishFont() = 0;

    virtual uint32_t mapRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // The whole surface at (x, y) of the target.
    virtual void blitTo(CGraphInterface* target, int x, int y);
    // This surface, or its source part, onto the target at the target
    // rectangle's x and y.  A source w or h below 1 means the whole width or
    // height.
    virtual void blitTo(CGraphInterface* target, const ZYR_RECT* source,
                        const ZYR_RECT* targetRect) = 0;
    virtual SDL_Surface* getSDLSurface() = 0;
    // Size of the window the surface is shown in (differs from width and
    // height only under the OpenGL back end).
    virtual int getWindowWidth();
    virtual int getWindowHeight();
    virtual bool hasAlpha();
    virtual void createScreen(int w, int h, uint8_t fullScreen) = 0;
    virtual void createOffscreen(int w, int h, uint8_t alpha);
    // Loads a picture file (disk or pack) into this surface; the result is
    // whether it has alpha, 0 also when nothing was loaded.
    virtual int loadFile(const char* path) = 0;

    // --- Non-virtual operations ---------------------------------------------

    // Records width, height and bounds, and the full-screen byte; a negative
    // width or a full-screen byte with bit 7 set keeps the old value.
    void setSize(int w, int h, uint8_t fullScreenByte);
    void drawRoundBox(const ZYR_RECT* rect, const ZYR_COLOR* border, const ZYR_COLOR* fill);
    // A new surface holding the part of this one inside rect (clipped to the
    // surface), or null when that part is empty.
    CGraphInterface* copyRect(const ZYR_RECT* rect);

    // Fonts and rich text (built with the font and rich-text services).
    void setDefaultFonts();
    int measureFontTopOffset(const char* fontPath, int size);
    void drawShadowText(int x, int y, const char* text, const ZYR_COLOR* colour);
    int drawTextInRect(const ZYR_RECT* box, const char* text, const ZYR_COLOR* colour,
                       bool colourCodes);
    int drawShadowTextInRect(const ZYR_RECT* box, const char* text, const ZYR_COLOR* colour);
    int drawBoldTextInRect(const ZYR_RECT* box, const char* text, const ZYR_COLOR* colour);
    void drawBoldGlyphCN(int x, int y, const char* glyph, const ZYR_RECT* clip,
                         const ZYR_COLOR* colour);
    void drawBoldGlyphEN(int x, int y, const char* glyph, const ZYR_RECT* clip,
                         const ZYR_COLOR* colour);
    void drawShadowGlyphCN(int x, int y, const char* glyph, const ZYR_RECT* clip,
                           const ZYR_COLOR* colour);
    void drawShadowGlyphEN(int x, int y, const char* glyph, const ZYR_RECT* clip,
                           const ZYR_COLOR* colour);

    // --- State common to every back end -------------------------------------

    int32_t width = 0;
    int32_t height = 0;
    uint8_t fullScreen = 0;             // full-screen flag of a window surface
    char* caption = nullptr;            // owned copy of the caption, or null
    char chineseFontPath[100] = {};     // font of double-byte characters
    int32_t chineseFontSize = 0;        // 0 until a font is set
    char englishFontPath[100] = {};     // font of single-byte characters
    int32_t englishFontSize = 0;        // 0 until a font is set
    uint8_t updatesSuspended = 0;       // present and updateRect do nothing while set
    uint8_t alphaFlag = 0;              // surface has an alpha channel or surface alpha
    ZYR_RECT bounds;                    // always {0, 0, width, height}
};

// The window surface, made at start-up and deleted at shutdown.
extern CGraphInterface* ScreenSurface;

// x in [r.x, r.x + r.w) and y in [r.y, r.y + r.h).
bool pointInRect(const int point[2], const ZYR_RECT* rect);
// Centre test with each halving truncated on its own: rectangles that share
// one column or row may count as apart.
bool rectsOverlap(const ZYR_RECT* a, const ZYR_RECT* b);
// {0, 0, 0, 0} when rectsOverlap is false.
ZYR_RECT intersectRect(const ZYR_RECT* a, const ZYR_RECT* b);
// Whether the two rectangles share a pixel (their intersectRect is not empty).
bool rectsMeet(const ZYR_RECT& a, const ZYR_RECT& b);
ZYR_RECT unionRect(const ZYR_RECT* a, const ZYR_RECT* b);
// Draws the whole source at (x, y) onto the target, limited to clip and the
// target's area.
void blitClipped(CGraphInterface* source, CGraphInterface* target, int x, int y,
                 const ZYR_RECT* clip);
// drawRoleHead, which reads the role records, is in world/role_portraits.h.
