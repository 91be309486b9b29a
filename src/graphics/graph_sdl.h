// CGraphSDL: the software drawing surface over SDL 1.2, SDL_ttf, SDL_image,
// SDL_gfx and libpng.
//
// Off-screen surfaces hold red, green, blue (and alpha) in bytes 0, 1, 2 (and
// 3) of each pixel: 24 bits without alpha (colour key 0), 32 bits with alpha.
// The window surface has whatever 32-bit format the video mode gives.
#pragma once

#include "graphics/graph_interface.h"

struct _TTF_Font;
struct SDL_Rect;
typedef struct _TTF_Font TTF_Font;

class CGraphSDL : public CGraphInterface {
public:
    CGraphSDL();
    // An off-screen surface of w x h without alpha.
    CGraphSDL(int w, int h);
    ~CGraphSDL() override;

    void releaseSurface() override;
    void present() override;
    using CGraphInterface::updateRect;
    void updateRect(int x, int y, int w, int h) override;
    void updateRect(const ZYR_RECT* rect) override;
    void setSurfaceAlpha(uint8_t alpha) override;
    void applyAlpha(uint8_t alpha) override;
    void scaleBrightness(double factor) override;
    void rotate(int degrees) override;
    void zoomTo(int w, int h, uint8_t smooth) override;
    CGraphInterface* clone() override;
    int savePNG(const char* path) override;
    ZYR_COLOR getColorKey() override;
    using CGraphInterface::setPixel;
    void setPixel(int x, int y, const ZYR_COLOR* colour) override;
    using CGraphInterface::drawLine;
    void drawLine(int x1, int y1, int x2, int y2, const ZYR_COLOR* colour) override;
    using CGraphInterface::drawRect;
    void drawRect(int x, int y, int w, int h, const ZYR_COLOR* colour) override;
    using CGraphInterface::fillRect;
    void fillRect(int x, int y, int w, int h, const ZYR_COLOR* colour) override;
    void clearRect(const ZYR_RECT* rect) override;
    using CGraphInterface::drawRoundBox;
    void drawRoundBox(int x, int y, int w, int h, const ZYR_COLOR* border,
                      const ZYR_COLOR* fill) override;
    using CGraphInterface::drawPic;
    void drawPic(int x, int y, int32_t pictureId, const ZYR_RECT* clip, uint8_t alpha,
                 uint8_t mode) override;
    ZYR_COLOR getPixel(int x, int y) override;
    void drawGlyphCN(int x, int y, const char* text, const ZYR_RECT* clip,
                     const ZYR_COLOR* colour) override;
    void drawGlyphEN(int x, int y, const char* text, const ZYR_RECT* clip,
                     const ZYR_COLOR* colour) override;
    using CGraphInterface::drawPicFile;
    int drawPicFile(const char* path, const ZYR_RECT* source, const ZYR_RECT* target,
                    uint8_t alpha) override;
    void setWindowSize(int w, int h, int8_t fullScreen) override;
    void setFullScreenFlag(uint8_t fullScreen) override;
    void setCaption(const char* text) override;
    void setChineseFont(const char* path, int size) override;
    void closeChineseFont() override;
    void setEnglishFont(const char* path, int size) override;
    void closeEnglishFont() override;
    uint32_t mapRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
    using CGraphInterface::blitTo;
    void blitTo(CGraphInterface* target, const ZYR_RECT* source,
                const ZYR_RECT* targetRect) override;
    SDL_Surface* getSDLSurface() override;
    bool hasAlpha() override;
    void createScreen(int w, int h, uint8_t fullScreen) override;
    void createOffscreen(int w, int h, uint8_t alpha) override;
    int loadFile(const char* path) override;

    // One glyph in the font at (x, y), clipped to clip (and the surface) when
    // one is given.  Nothing for an empty text or a null font; a glyph the
    // font refuses is drawn by the game's font, or left out when that refuses
    // it too (graph_sdl_fonts.h).
    void renderText(int x, int y, const char* text, const ZYR_RECT* clip,
                    const ZYR_COLOR* colour, TTF_Font* font);

    SDL_Surface* sdlSurface = nullptr;  // owned, except the window's video surface
    uint8_t isScreen = 0;               // sdlSurface is the window's video surface
    TTF_Font* chineseFont = nullptr;
    TTF_Font* englishFont = nullptr;

protected:
    // Tells textDrawListener of a glyph about to be drawn: the part `from`
    // of the glyph's picture at `to`.
    void tellTextDrawn(SDL_Surface* glyph, const SDL_Rect& from, const SDL_Rect& to, const char* text,
                       const ZYR_COLOR* colour);
    // Video-mode flags for the window (full screen, OpenGL).
    static uint32_t videoModeFlags(bool fullScreenWanted);
    // Replaces the pixels with a new surface from a transform (the old one is
    // freed) and gives it colour key 0.
    void adoptTransformed(SDL_Surface* transformed);
};

// Closes the fonts that no surface uses any more (surfaces share their fonts,
// and the last ones given up stay open for a while).  Run before the fonts
// library is closed.
void releaseFontPool();

// Writes an SDL surface as an 8-bit PNG (palette, RGBA or RGB by its format):
// 0 on success, -1 on failure (logged); written through the atomic writer.
int writePNG(const char* path, SDL_Surface* surface);
