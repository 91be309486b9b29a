// The software drawing surface: construction, the window, presentation,
// captions, copies, glyphs, fonts and PNG output.  The pixel operations,
// blending and transforms are in pixel_ops.cpp; the font files, their pool
// and the trial of a font in graph_sdl_fonts.cpp.
#include "graphics/graph_sdl.h"

#include "graphics/fonts.h"
#include "graphics/graph_sdl_fonts.h"
#include "graphics/graphics_seams.h"
#include "graphics/image_cache.h"
#include "graphics/picture_id.h"

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <SDL/SDL_ttf.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/atomic_file_writer.h"
#include "files/compressed_file.h"
#include "graphics/pixel_ops.h"
#include "files/file_services.h"
#include "base/log.h"
#include "files/settings.h"
#include "graphics/surface_factory.h"
#include "platform/sdl_platform.h"
#include "base/text_encoding.h"
#include "base/zyr_exception.h"

namespace {

// Opened by setEnglishFont when the caller gives no path. There is no second choice behind it: if
// this file does not open, setEnglishFont throws, whereas setChineseFont first tries the game's
// own font.
const char kDefaultEnglishFont[] = "resource/consola.ttf";
constexpr int kDefaultChineseSize = 20;
constexpr int kDefaultEnglishSize = 22;

// Copies a path into a 100-byte font-path field (cut, never overrun).
void storeFontPath(char (&field)[100], const char* path)
{
    // At most 99 bytes of the path are kept, as snprintf uses the last byte of the field for the
    // terminator.
    std::snprintf(field, sizeof field, "%s", path);
}

} // namespace

CGraphSDL::CGraphSDL() = default;

CGraphSDL::CGraphSDL(int w, int h)
{
    createOffscreen(w, h, 0);
}

CGraphSDL::~CGraphSDL()
{
    // For the window, releaseSurface also closes the fonts, and the two calls below then find null
    // pointers and do nothing. An off-screen surface keeps its fonts through releaseSurface, so
    // they are given up here.
    if (sdlSurface != nullptr)
        releaseSurface();
    closeChineseFont();
    closeEnglishFont();
}

void CGraphSDL::releaseSurface()
{
    // The listener hears of the release while the pixels still exist, and it knows the surface by
    // its address.
    if (textDrawListener != nullptr)
        textDrawListener->surfaceFreed(this);
    // The window's video surface belongs to SDL, which frees it itself, so only the pointer is
    // dropped here. Passing it to SDL_FreeSurface is not this class's business.
    if (isScreen) {
        closeChineseFont();
        closeEnglishFont();
    } else if (sdlSurface != nullptr) {
        SDL_FreeSurface(sdlSurface);
    }
    // Null marks the object as having no pixels; present, updateRect, clone, savePNG and
    // renderText test for it. createOffscreen or createScreen can then give it new ones.
    sdlSurface = nullptr;
}

void CGraphSDL::present()
{
    if (updatesSuspended || OpenGL || sdlSurface == nullptr)
        return;
    SDL_Flip(sdlSurface);
}

void CGraphSDL::updateRect(int x, int y, int w, int h)
{
    if (updatesSuspended || sdlSurface == nullptr)
        return;
    // A request for the whole surface becomes a flip, which also suits a double-buffered window;
    // smaller areas go through SDL_UpdateRect below.
    if (x == 0 && y == 0 && w == width && h == height) {
        present();
        return;
    }
    if (OpenGL || !isScreen)
        return;
    // SDL refuses areas that leave the screen; clip first.
    const ZYR_RECT area{x, y, w, h};
    // In a window 640 wide, an area at x 630 with a width of 20 is cut to a width of 10.
    const ZYR_RECT visible = intersectRect(&area, &bounds);
    // An empty area has to stop here, because SDL_UpdateRect takes four zeros to mean the whole
    // screen.
    if (visible.w < 1 || visible.h < 1)
        return;
    SDL_UpdateRect(sdlSurface, visible.x, visible.y, Uint32(visible.w), Uint32(visible.h));
}

void CGraphSDL::updateRect(const ZYR_RECT* rect)
{
    updateRect(rect->x, rect->y, rect->w, rect->h);
}

// The caller owns the result and deletes it. The copy is an off-screen surface even when the
// original is the window: isScreen keeps its default of 0, so the copy frees its own pixels. Null
// comes back when there is nothing to copy or SDL cannot copy it; a font that cannot be opened
// throws instead.
CGraphInterface* CGraphSDL::clone()
{
    if (sdlSurface == nullptr)
        return nullptr;
    SDL_Surface* pixels = SDL_ConvertSurface(sdlSurface, sdlSurface->format, sdlSurface->flags);
    if (pixels == nullptr) {
        logError("Cannot copy a surface of %d x %d: %s\n", width, height, SDL_GetError());
        return nullptr;
    }
    CGraphSDL* copy = new CGraphSDL();
    copy->sdlSurface = pixels;
    copy->setSize(width, height, 0);
    storeFontPath(copy->chineseFontPath, chineseFontPath);
    storeFontPath(copy->englishFontPath, englishFontPath);
    copy->chineseFontSize = chineseFontSize;
    copy->englishFontSize = englishFontSize;
    copy->updatesSuspended = updatesSuspended;
    copy->alphaFlag = alphaFlag;
    // setChineseFont and setEnglishFont can throw, and the half-made copy is deleted before the
    // exception goes on, which frees its pixels too. The paths passed are the original's, since
    // each setter empties the copy's own path field before it opens anything.
    try {
        // The fonts open now, at the original's sizes: a copy without them
        // would open the default ones at its first glyph.
        if (chineseFont != nullptr)
            copy->setChineseFont(chineseFontPath, chineseFontSize);
        if (englishFont != nullptr)
            copy->setEnglishFont(englishFontPath, englishFontSize);
        copy->setCaption(caption);
    } catch (...) {
        delete copy;
        throw;
    }
    // A copy of every pixel: what was drawn on the original is on it too.
    if (textDrawListener != nullptr)
        textDrawListener->surfaceCopied(this, copy, bounds, 0, 0);
    return copy;
}

int CGraphSDL::savePNG(const char* path)
{
    if (sdlSurface == nullptr || path == nullptr) {
        logError("save surface to %s error\n", path != nullptr ? path : "");
        return -1;
    }
    // The pixels are first blitted to a 24-bit surface with no alpha mask, so the file comes out
    // as plain RGB whatever format the surface has. The masks fix the channel order, which the
    // window's video mode does not promise.
    SDL_Surface* flat = SDL_CreateRGBSurface(sdlSurface->flags & SDL_HWSURFACE, sdlSurface->w,
                                             sdlSurface->h, 24, 0xFF, 0xFF00, 0xFF0000, 0);
    int result = -1;
    if (flat != nullptr) {
        SDL_BlitSurface(sdlSurface, nullptr, flat, nullptr);
        result = writePNG(path, flat);
        SDL_FreeSurface(flat);
    }
    if (result < 0)
        logError("save surface to %s error\n", path);
    return result;
}

ZYR_COLOR CGraphSDL::getColorKey()
{
    // Without a surface the key counts as 0. The top byte is then set in either case, so key 0
    // gives 0xFF000000.
    const uint32_t key = sdlSurface != nullptr ? sdlSurface->format->colorkey : 0;
    return ZYR_COLOR(key | 0xFF000000u);
}

namespace {

// The box of a picture's pixels that are not see-through, from its top left
// corner as placed; found once for each number (again when the number names
// other bytes: other tables read).
ZYR_RECT inkedPictureBox(int32_t pictureId, const RLE8Pic& pic)
{
    // The results stay for the life of the program. The address of the picture's bytes is kept
    // beside each box, and a different address for the same number causes a new measurement that
    // replaces the old one.
    static std::unordered_map<int32_t, std::pair<const uint8_t*, ZYR_RECT>> found;
    const auto known = found.find(pictureId);
    if (known != found.end() && known->second.first == pic.bytes)
        return known->second.second;
    // A picture with no pixel that counts keeps this box of zeros. It is remembered like the
    // others, and drawPic recognises it by its width of 0.
    ZYR_RECT box{};
    {
        CGraphSDL drawn;
        drawn.createOffscreen(pic.width, pic.height, 1);
        SDL_Surface* pixels = drawn.sdlSurface;
        if (pixels != nullptr) {
            // Every pixel starts with alpha 0, so any alpha found afterwards came from the
            // picture.
            SDL_FillRect(pixels, nullptr, 0);
            const ZYR_RECT all{0, 0, pic.width, pic.height};
            // Placing the picture at its own offsets cancels them and puts its top left corner at
            // (0, 0). The call goes straight to drawPictureById, as drawPic would report this
            // scratch drawing to the listener and come back here.
            drawPictureById(&drawn, pic.xOffset, pic.yOffset, pictureId, &all, 255, 0);
            if (pixels->format->BytesPerPixel == 4 && pixels->format->Amask != 0 && SDL_LockSurface(pixels) == 0) {
                // The alpha's place within a pixel, in bytes: a shift of 24 gives byte 3.
                const int offset = pixels->format->Ashift / 8;
                // The limits start inside out, so the first pixel that counts sets all four. If
                // right is still -1 after the loops, none was found.
                int left = pixels->w, top = pixels->h, right = -1, bottom = -1;
                for (int j = 0; j < pixels->h; ++j) {
                    const uint8_t* row = static_cast<const uint8_t*>(pixels->pixels) + j * pixels->pitch + offset;
                    for (int i = 0; i < pixels->w; ++i)
                        if (row[i * 4] >= 64) {
                            left = std::min(left, i);
                            right = std::max(right, i);
                            top = std::min(top, j);
                            bottom = j;
                        }
                }
                SDL_UnlockSurface(pixels);
                if (right >= 0)
                    box = ZYR_RECT{left, top, right - left + 1, bottom - top + 1};
            }
        }
    }
    found[pictureId] = {pic.bytes, box};
    return box;
}

} // namespace

void CGraphSDL::drawPic(int x, int y, int32_t pictureId, const ZYR_RECT* clip, uint8_t alpha, uint8_t mode)
{
    drawPictureById(this, x, y, pictureId, clip, alpha, mode);
    // Only drawings with a clip and at least about half opacity are reported; fainter ones, and
    // those without a clip, are drawn but not told.
    if (textDrawListener != nullptr && clip != nullptr && alpha >= 128) {
        const RLE8Pic pic = findPicture(pictureId);
        if (!pic)
            return;
        const ZYR_RECT inked = inkedPictureBox(pictureId, pic);
        if (inked.w < 1)
            return;
        // The placed box within the clip and the surface, to the pixel.
        int left = x - pic.xOffset + inked.x, top = y - pic.yOffset + inked.y;
        // right and bottom lie one past the last pixel. With x 100, an xOffset of 10, and a box
        // starting at 3 and 20 wide, left is 93 and right is 113.
        int right = left + inked.w, bottom = top + inked.h;
        const ZYR_RECT* const limits[] = {clip, &bounds};
        for (const ZYR_RECT* r : limits) {
            left = std::max(left, r->x);
            top = std::max(top, r->y);
            right = std::min(right, r->x + r->w);
            bottom = std::min(bottom, r->y + r->h);
        }
        if (right > left && bottom > top)
            textDrawListener->pictureDrawn(this, ZYR_RECT{left, top, right - left, bottom - top});
    }
}

void CGraphSDL::drawGlyphCN(int x, int y, const char* text, const ZYR_RECT* clip,
                            const ZYR_COLOR* colour)
{
    // Fonts are opened at the first glyph that needs them, so a surface that never shows text
    // opens none.
    if (chineseFont == nullptr)
        setDefaultFonts();
    // Only Chinese glyphs are raised by glyphOffset; drawGlyphEN passes y on unchanged.
    renderText(x, y - glyphOffset, text, clip, colour, chineseFont);
}

void CGraphSDL::drawGlyphEN(int x, int y, const char* text, const ZYR_RECT* clip,
                            const ZYR_COLOR* colour)
{
    if (englishFont == nullptr)
        setDefaultFonts();
    renderText(x, y, text, clip, colour, englishFont);
}

void CGraphSDL::tellTextDrawn(SDL_Surface* glyph, const SDL_Rect& from, const SDL_Rect& to, const char* text,
                              const ZYR_COLOR* colour)
{
    // The inked part: pixels of the glyph's part drawn with an alpha of at
    // least a quarter.
    if (glyph->format->BytesPerPixel != 4 || glyph->format->Amask == 0 || SDL_LockSurface(glyph) != 0)
        return;
    const int offset = glyph->format->Ashift / 8;
    // Positions are counted from the corner of the part `from`, not from the glyph's corner,
    // because `to` is where that part lands.
    int left = from.w, top = from.h, right = -1, bottom = -1;
    for (int j = 0; j < from.h; ++j) {
        const uint8_t* row = static_cast<const uint8_t*>(glyph->pixels) + (from.y + j) * glyph->pitch + offset;
        for (int i = 0; i < from.w; ++i)
            if (row[(from.x + i) * 4] >= 64) {
                left = i < left ? i : left;
                right = i > right ? i : right;
                top = j < top ? j : top;
                bottom = j;
            }
    }
    SDL_UnlockSurface(glyph);
    // With to.x 100, left 2 and right 9, the reported box starts at 102 and is 8 wide. A part with
    // no pixel of enough alpha is not reported.
    if (right >= 0)
        textDrawListener->glyphDrawn(this, ZYR_RECT{to.x + left, to.y + top, right - left + 1, bottom - top + 1}, *colour,
                                     text);
}

void CGraphSDL::renderText(int x, int y, const char* text, const ZYR_RECT* clip,
                           const ZYR_COLOR* colour, TTF_Font* font)
{
    if (text == nullptr || text[0] == '\0' || font == nullptr || sdlSurface == nullptr)
        return;
    // The zeros guarantee that an empty conversion leaves units[0] at 0, which the test below
    // relies on. The size handed over is in bytes, 4000 for 2000 units.
    uint16_t units[2000] = {};
    toUnicodeText(text, units, sizeof units);
    if (units[0] == 0) {
        // Bytes that are no character (a damaged text) convert to nothing
        // and draw nothing; the first such text is logged.
        static bool logged = false;
        if (!logged) {
            logged = true;
            logWarning("Text that is no character is not drawn (first byte 0x%02X).\n", unsigned(uint8_t(text[0])));
        }
        return;
    }
    // A glyph the font refuses is drawn by the game's font, or left out.
    SDL_Surface* glyph = renderGlyphs(font, units, text, colour->red, colour->green, colour->blue);
    if (glyph == nullptr)
        return;

    // The colour's alpha is multiplied into each pixel, as SDL 1.2 ignores a surface-wide alpha on
    // a surface with an alpha channel. A pixel of 200 under an alpha of 128 becomes 200 * 128 /
    // 255 = 100. At 255 nothing would change, so the pass is skipped.
    if (colour->alpha != 255 && glyph->format->BytesPerPixel == 4 && glyph->format->Amask != 0 &&
        SDL_LockSurface(glyph) == 0) {
        const int offset = glyph->format->Ashift / 8;
        for (int j = 0; j < glyph->h; ++j) {
            uint8_t* p = static_cast<uint8_t*>(glyph->pixels) + j * glyph->pitch + offset;
            for (int i = 0; i < glyph->w; ++i, p += 4)
                *p = uint8_t(*p * colour->alpha / 255);
        }
        SDL_UnlockSurface(glyph);
    }

    // Without a clip the whole glyph is handed over, and the blit itself cuts what leaves the
    // surface.
    SDL_Rect from{0, 0, Uint16(glyph->w), Uint16(glyph->h)};
    SDL_Rect to{Sint16(x), Sint16(y), 0, 0};
    bool draw = true;
    if (clip != nullptr) {
        const ZYR_RECT rendered{x, y, glyph->w, glyph->h};
        const ZYR_RECT inside = intersectRect(&bounds, &rendered);
        const ZYR_RECT v = intersectRect(clip, &inside);
        draw = v.w > 0 && v.h > 0;
        // The source moves by as much as the target was cut. For a glyph 20 wide at x 10 and a
        // clip starting at 15, from.x is 5, the width 15 and to.x 15.
        from = SDL_Rect{Sint16(v.x - x), Sint16(v.y - y), Uint16(v.w), Uint16(v.h)};
        to = SDL_Rect{Sint16(v.x), Sint16(v.y), 0, 0};
    }
    // This comes after the alpha was scaled, so the listener's box reflects what is really drawn,
    // and before the blit, because SDL_BlitSurface writes the clipped position back into `to`.
    if (draw && textDrawListener != nullptr)
        tellTextDrawn(glyph, from, to, text, colour);
    if (draw) {
        // A plain SDL blit leaves the target's alpha as it was, so text on a see-through part of
        // an alpha surface would stay invisible. Such targets go through the routine that handles
        // alpha.
        if (hasAlpha())
            SDLBlitWithAlphaMode(glyph, &from, sdlSurface, &to, 255, 0);
        else
            SDL_BlitSurface(glyph, &from, sdlSurface, &to);
    }
    SDL_FreeSurface(glyph);
}

uint32_t CGraphSDL::videoModeFlags(bool fullScreenWanted)
{
    uint32_t flags = SDL_HWSURFACE | SDL_DOUBLEBUF;
    if (fullScreenWanted)
        flags |= SDL_FULLSCREEN;
    if (OpenGL)
        flags |= SDL_OPENGL | SDL_RESIZABLE;
    return flags;
}

void CGraphSDL::setWindowSize(int w, int h, int8_t fullScreenWanted)
{
    if (w < 1 || h < 1)
        return;
    // A negative value keeps the present mode; 0 asks for a window and anything above it for full
    // screen.
    const uint8_t mode = fullScreenWanted < 0 ? fullScreen : uint8_t(fullScreenWanted);
    if (isScreen) {
        // SDL replaces the old video surface here, so sdlSurface must take the new pointer before
        // anything draws again. On failure the exception leaves before setSize, and the recorded
        // size stays as it was.
        SDL_Surface* video = SDL_SetVideoMode(w, h, 24, videoModeFlags(mode != 0));
        if (video == nullptr)
            throw ZYR_Exception(ERR_VIDEO_MODE, "Couldn't set the video mode: %s\n",
                                SDL_GetError());
        sdlSurface = video;
    }
    setSize(w, h, mode);
}

void CGraphSDL::setFullScreenFlag(uint8_t flag)
{
    FullScreen = flag;
}

void CGraphSDL::setCaption(const char* text)
{
    // The copy is made before the old caption is freed, so a caller may pass this surface's own
    // caption. Null clears it.
    char* copy = text != nullptr ? strdup(text) : nullptr;
    std::free(caption);
    caption = copy;
    // An off-screen surface just keeps the text, in GBK as given, and clone passes it on. Only the
    // window shows it, converted to UTF-8 for SDL.
    if (!isScreen || caption == nullptr)
        return;
    char title[200];
    gbkToUtf8(caption, title, sizeof title);
    SDL_WM_SetCaption(title, nullptr);
}

void CGraphSDL::setChineseFont(const char* path, int size)
{
    // Closing empties chineseFontPath, so `path` must not point at this object's own field.
    closeChineseFont();
    if (size == 0)
        size = chineseFontSize;
    const char* tried = path != nullptr ? path : fontPath;
    // The size is settled in three steps: the one asked for, then the one last used by this
    // surface, then 20.
    const int openSize = size != 0 ? size : kDefaultChineseSize;
    TTF_Font* font = openFont(tried, openSize);
    if (font == nullptr) {
        // When the game's font was itself the one that failed, a second try would be pointless.
        if (std::strcmp(tried, kGameFontPath) == 0)
            throw ZYR_Exception(ERR_FONT, "Cannot set Chinese font: %s", SDL_GetError());
        tried = kGameFontPath;
        font = openFont(tried, openSize);
        if (font == nullptr)
            throw ZYR_Exception(ERR_FONT, "Cannot set Chinese font: %s", SDL_GetError());
    }
    // The fields change only once a font is open. After an exception the surface has no Chinese
    // font and an empty path, but its earlier size remains.
    chineseFont = font;
    storeFontPath(chineseFontPath, tried);
    chineseFontSize = openSize;
}

void CGraphSDL::closeChineseFont()
{
    // closeFont gives up this surface's use of a shared font; the font itself may stay open for
    // other surfaces. chineseFontSize is left alone, so a later request with size 0 gets the same
    // size again.
    if (chineseFont != nullptr)
        closeFont(chineseFont);
    chineseFont = nullptr;
    chineseFontPath[0] = '\0';
}

void CGraphSDL::setEnglishFont(const char* path, int size)
{
    // As with the Chinese font, the close empties the stored path, so `path` must not be this
    // object's own englishFontPath.
    closeEnglishFont();
    if (size == 0)
        size = englishFontSize != 0 ? englishFontSize : kDefaultEnglishSize;
    const char* tried = path != nullptr ? path : kDefaultEnglishFont;
    TTF_Font* font = openFont(tried, size);
    if (font == nullptr)
        throw ZYR_Exception(ERR_FONT, "Cannot set English font: %s", SDL_GetError());
    englishFont = font;
    storeFontPath(englishFontPath, tried);
    englishFontSize = size;
}

void CGraphSDL::closeEnglishFont()
{
    if (englishFont != nullptr)
        closeFont(englishFont);
    englishFont = nullptr;
    englishFontPath[0] = '\0';
}

SDL_Surface* CGraphSDL::getSDLSurface()
{
    return sdlSurface;
}

bool CGraphSDL::hasAlpha()
{
    // SDL sets this flag itself when a surface is created with an alpha mask, so createOffscreen
    // with alpha answers true without further steps.
    return sdlSurface != nullptr && (sdlSurface->flags & SDL_SRCALPHA) != 0;
}

void CGraphSDL::createScreen(int w, int h, uint8_t fullScreenWanted)
{
    setSize(w, h, fullScreenWanted);
    alphaFlag = 0;
    SDL_Surface* video = SDL_SetVideoMode(w, h, 32, videoModeFlags(fullScreenWanted != 0));
    if (video == nullptr)
        throw ZYR_Exception(ERR_VIDEO_MODE, "Couldn't set the video mode: %s\n", SDL_GetError());
    sdlSurface = video;
    // Set only once the video mode is in place; from then on releaseSurface leaves the pixels to
    // SDL.
    isScreen = 1;
    CGraphInterface* icon = loadImageSurface("resource/icon.png");
    // The icon is optional: a picture that did not load is passed over without an error.
    if (icon != nullptr) {
        SDL_WM_SetIcon(icon->getSDLSurface(), nullptr);
        delete icon;
    }
}

void CGraphSDL::createOffscreen(int w, int h, uint8_t alpha)
{
    // The object can be used again for another size. The release must come before isScreen is
    // cleared below, because releaseSurface reads it to tell whether the old pixels are its own to
    // free.
    if (sdlSurface != nullptr)
        releaseSurface();
    CGraphInterface::createOffscreen(w, h, alpha);
    isScreen = 0;
    sdlSurface = SDL_CreateRGBSurface(SDL_HWSURFACE, w, h, alpha ? 32 : 24, 0xFF, 0xFF00,
                                      0xFF0000, alpha ? 0xFF000000 : 0);
    if (sdlSurface == nullptr)
        throw ZYR_Exception(ERR_SURFACE, "Couldn't create surface: %s\n", SDL_GetError());
    // On a surface without alpha, pixels of value 0, pure black, are skipped when it is blitted.
    SDL_SetColorKey(sdlSurface, SDL_SRCCOLORKEY, 0);
}

int CGraphSDL::loadFile(const char* path)
{
    // Disk first, then the pack set, through the picture-file cache.
    return loadPictureFile(this, path);
}

// --- PNG output ----------------------------------------------------------------

namespace {

void pngError(png_structp, png_const_charp message)
{
    // Returning from here does not resume the writing: libpng then jumps to the setjmp point in
    // writePNGStream.
    std::fprintf(stderr, "libpng: error: %s\n", message);
}

void pngWarning(png_structp, png_const_charp message)
{
    std::fprintf(stderr, "libpng: warning: %s\n", message);
}

// libpng hands its output to the atomic writer.
void pngWriteData(png_structp png, png_bytep data, png_size_t length)
{
    auto* writer = static_cast<AtomicFileWriter*>(png_get_io_ptr(png));
    // libpng expects no result from this callback, so a failed write is turned into a libpng
    // error; png_error does not return.
    if (!writer->write(data, length))
        png_error(png, "write error");
}

// Deliberately empty, but it has to be passed: given null, libpng would use its default flush,
// which treats the writer pointer as a FILE.
void pngFlush(png_structp)
{
}

// The libpng calls, kept free of C++ objects with destructors because a
// libpng error leaves through longjmp.  Returns 0, or -1 after an error.
int writePNGStream(AtomicFileWriter* writer, SDL_Surface* surface, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError,
                                              pngWarning);
    if (png == nullptr) {
        std::puts("png_create_write_struct error!");
        return -1;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::puts("png_create_info_struct error!");
        return -1;
    }
    // setjmp gives 0 the first time and another value when a libpng error jumps back. png and info
    // are not changed after this point, so they are still valid to destroy here; the rows and the
    // writer belong to writePNG.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return -1;
    }
    const SDL_PixelFormat* format = surface->format;
    int colourType = PNG_COLOR_TYPE_RGB;
    // The palette is tested first, then the alpha mask. The flat surface from savePNG has neither
    // and is written as RGB.
    if (format->palette != nullptr)
        colourType = PNG_COLOR_TYPE_PALETTE;
    else if (format->Amask != 0)
        colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_write_fn(png, writer, pngWriteData, pngFlush);
    png_set_IHDR(png, info, png_uint_32(surface->w), png_uint_32(surface->h), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color entries[256];
        // A PNG palette holds at most 256 entries, as does the array above.
        const int count = format->palette->ncolors < 256 ? format->palette->ncolors : 256;
        for (int i = 0; i < count; ++i) {
            entries[i].red = format->palette->colors[i].r;
            entries[i].green = format->palette->colors[i].g;
            entries[i].blue = format->palette->colors[i].b;
        }
        // The palette has to be set before png_write_info, which writes it ahead of the image
        // data.
        png_set_PLTE(png, info, entries, count);
    }
    png_write_info(png, info);
    png_set_packing(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 0;
}

} // namespace

int writePNG(const char* path, SDL_Surface* surface)
{
    if (path == nullptr || surface == nullptr)
        return -1;
    // Through the atomic writer: a failure keeps the old file.
    AtomicFileWriter writer;
    if (!writer.open(path)) {
        logError("Cannot create %s\n", path);
        return -1;
    }
    int result = -1;
    // One entry at least, so that rows.data() is a real pointer even for a height of 0.
    std::vector<png_bytep> rows(size_t(surface->h > 0 ? surface->h : 1));
    if (SDL_LockSurface(surface) == 0) {
        // Rows are found by the pitch, not the width, as SDL may pad them: 5 pixels of 3 bytes
        // fill 15 bytes, while the next row starts at 16. The pointers hold only while the surface
        // is locked, so the whole encoding runs before the unlock.
        for (int row = 0; row < surface->h; ++row)
            rows[size_t(row)] = static_cast<png_bytep>(surface->pixels) + row * surface->pitch;
        result = writePNGStream(&writer, surface, rows.data());
        SDL_UnlockSurface(surface);
    }
    // commit is reached only after a complete encoding; a failed lock or a libpng error leaves
    // result at -1 and skips it.
    if (result == 0 && !writer.commit()) {
        logError("Cannot write %s\n", path);
        result = -1;
    }
    return result;
}
