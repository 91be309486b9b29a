// The parts of CGraphInterface that every back end shares, and the rectangle
// functions.
#include "graphics/graph_interface.h"

#include "graphics/rich_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/settings.h"
#include "graphics/surface_factory.h"
#include "base/zyr_exception.h"

// The shared half of the drawing class turns convenience calls into the few operations a back end
// must supply: colour components become a ZYR_COLOR, picture numbers become PictureIds, and
// missing clips become the surface's bounds. Shapes such as drawRect and fillRect end in setPixel,
// while copies end in the rectangle form of blitTo. The rectangle functions decide what is visible
// before copying, and copyRect and blitClipped both rely on intersectRect. ScreenSurface is null
// until the window surface is made.
CGraphInterface* ScreenSurface = nullptr;

namespace {

const char kEnglishFontPath[] = "resource/consola.ttf";

int absolute(int value)
{
    return value < 0 ? -value : value;
}

} // namespace

// Only records the font paths, each cut to fit its 100-byte field; no font is opened and both
// sizes stay 0 until one is set.
CGraphInterface::CGraphInterface()
{
    std::snprintf(chineseFontPath, sizeof chineseFontPath, "%s", fontPath);
    std::snprintf(englishFontPath, sizeof englishFontPath, "%s", kEnglishFontPath);
}

// The caption is released with free, so whoever sets it must allocate it with malloc or a
// relative, not new[]. Pixels are left to the back end's own destructor, since releaseSurface is
// pure virtual here.
CGraphInterface::~CGraphInterface()
{
    std::free(caption);
    caption = nullptr;
}

void CGraphInterface::updateRect(int x, int y, int w, int h)
{
    ZYR_RECT rect{x, y, w, h};
    updateRect(&rect);
}

CGraphInterface* CGraphInterface::cropToContent()
{
    const ZYR_COLOR key = getColorKey();
    const bool alpha = hasAlpha();
    // The minimums start past the last column and row and the maximums at -1, so the first content
    // pixel sets all four. A maxColumn still at -1 then proves the surface has no content.
    int minColumn = width, maxColumn = -1, minRow = height, maxRow = -1;
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < height; ++j) {
            const ZYR_COLOR pixel = getPixel(i, j);
            // Background is either the exact colour key or, on a surface with alpha, any fully
            // transparent pixel whatever its colour.
            if (pixel.packed == key.packed || (alpha && pixel.alpha == 0))
                continue;
            minColumn = std::min(minColumn, i);
            maxColumn = std::max(maxColumn, i);
            minRow = std::min(minRow, j);
            maxRow = std::max(maxRow, j);
        }
    }
    if (maxColumn < 0)
        return createSurface(0, 0, 0);
    // Both ends are inclusive, hence the + 1: content in columns 3 to 7 is 5 wide.
    const int w = maxColumn - minColumn + 1;
    const int h = maxRow - minRow + 1;
    CGraphInterface* result = createSurface(w, h, alpha ? 1 : 0);
    ZYR_RECT source{minColumn, minRow, w, h};
    ZYR_RECT target{0, 0, w, h};
    blitTo(result, &source, &target);
    return result;
}

void CGraphInterface::setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    ZYR_COLOR colour(r, g, b, a);
    setPixel(x, y, &colour);
}

void CGraphInterface::drawLine(const int p1[2], const int p2[2], const ZYR_COLOR* colour)
{
    drawLine(p1[0], p1[1], p2[0], p2[1], colour);
}

void CGraphInterface::drawRect(int x, int y, int w, int h, const ZYR_COLOR* colour)
{
    for (int i = 0; i < w; ++i) {
        setPixel(x + i, y, colour);
        setPixel(x + i, y + h - 1, colour);
    }
    // The sides skip the rows already drawn: with y = 0 and h = 5 the loop paints rows 1 to 3,
    // between the top row 0 and the bottom row 4.
    for (int i = 2; i < h; ++i) {
        setPixel(x, y + i - 1, colour);
        setPixel(x + w - 1, y + i - 1, colour);
    }
}

void CGraphInterface::drawRect(const ZYR_RECT* rect, const ZYR_COLOR* colour)
{
    drawRect(rect->x, rect->y, rect->w, rect->h, colour);
}

void CGraphInterface::fillRect(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b,
                               uint8_t a)
{
    ZYR_COLOR colour(r, g, b, a);
    fillRect(x, y, w, h, &colour);
}

// Paints pixel by pixel through the virtual setPixel; a w or h below 1 paints nothing.
void CGraphInterface::fillRect(int x, int y, int w, int h, const ZYR_COLOR* colour)
{
    for (int i = 0; i < h; ++i)
        for (int j = x; j < x + w; ++j)
            setPixel(j, y + i, colour);
}

void CGraphInterface::fillRect(const ZYR_RECT* rect, const ZYR_COLOR* colour)
{
    fillRect(rect->x, rect->y, rect->w, rect->h, colour);
}

void CGraphInterface::drawRoundBox(int x, int y, int w, int h, const ZYR_COLOR* border)
{
    // A fill alpha of 0 is the signal for outline only, so the colour's other components do not
    // matter.
    const ZYR_COLOR noFill(0, 0, 0, 0);
    drawRoundBox(x, y, w, h, border, &noFill);
}

void CGraphInterface::drawScenePic(int x, int y, int number, uint8_t alpha, uint8_t mode)
{
    drawScenePic(x, y, number, &bounds, alpha, mode);
}

void CGraphInterface::drawScenePic(int x, int y, int number, const ZYR_RECT* clip, uint8_t alpha,
                                   uint8_t mode)
{
    // Scene, battle and world map pictures share one PictureId space: scene picture 5 becomes
    // 100000005 and battle picture 5 becomes 200000005.
    drawPic(x, y, kScenePictureBase + number, clip, alpha, mode);
}

void CGraphInterface::drawBattlePic(int x, int y, int number, uint8_t alpha, uint8_t mode)
{
    drawBattlePic(x, y, number, &bounds, alpha, mode);
}

void CGraphInterface::drawBattlePic(int x, int y, int number, const ZYR_RECT* clip,
                                    uint8_t alpha, uint8_t mode)
{
    drawPic(x, y, kBattlePictureBase + number, clip, alpha, mode);
}

void CGraphInterface::drawBigMapPic(int x, int y, int number, uint8_t alpha, uint8_t mode)
{
    drawBigMapPic(x, y, number, &bounds, alpha, mode);
}

void CGraphInterface::drawBigMapPic(int x, int y, int number, const ZYR_RECT* clip,
                                    uint8_t alpha, uint8_t mode)
{
    // World map numbers have no base and are PictureIds already, so they must stay below
    // kScenePictureBase to remain map pictures.
    drawPic(x, y, number, clip, alpha, mode);
}

void CGraphInterface::drawPic(int x, int y, int32_t pictureId, uint8_t alpha, uint8_t mode)
{
    drawPic(x, y, pictureId, &bounds, alpha, mode);
}

int CGraphInterface::drawText(int x, int y, const char* text, uint8_t r, uint8_t g, uint8_t b,
                              uint8_t a)
{
    ZYR_COLOR colour(r, g, b, a);
    return drawText(x, y, text, &colour);
}

int CGraphInterface::drawText(int x, int y, const char* text, const ZYR_COLOR* colour)
{
    return drawTextAt(this, x, y, text, colour);
}

void CGraphInterface::drawBoldText(int x, int y, const char* text, uint8_t r, uint8_t g,
                                   uint8_t b, uint8_t a)
{
    ZYR_COLOR colour(r, g, b, a);
    drawBoldText(x, y, text, &colour);
}

void CGraphInterface::drawBoldText(int x, int y, const char* text, const ZYR_COLOR* colour)
{
    // Goes through the virtual drawText, so each copy wraps in its own box, the shifted one
    // starting a pixel further right.
    drawText(x + 1, y, text, colour);
    drawText(x, y, text, colour);
}

void CGraphInterface::drawPicFile(const char* path, int x, int y)
{
    // A source size of -1 asks for the whole picture. The result of the longer form is dropped, so
    // a caller who must know about a failed load should call that form directly.
    ZYR_RECT source{0, 0, -1, -1};
    ZYR_RECT target{x, y, -1, -1};
    drawPicFile(path, &source, &target, 255);
}

void CGraphInterface::suspendUpdates()
{
    // A flag, not a counter: one resumeUpdates ends any number of suspendUpdates calls.
    updatesSuspended = 1;
}

void CGraphInterface::resumeUpdates()
{
    updatesSuspended = 0;
}

uint32_t CGraphInterface::mapRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Red lands in the lowest byte: (1, 2, 3, 4) gives 0x04030201. The casts come before the
    // shifts because a uint8_t promotes to signed int, where an alpha of 128 or more would not fit
    // after << 24.
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

void CGraphInterface::blitTo(CGraphInterface* target, int x, int y)
{
    ZYR_RECT targetRect{x, y, -1, -1};
    blitTo(target, nullptr, &targetRect);
}

int CGraphInterface::getWindowWidth()
{
    return width;
}

int CGraphInterface::getWindowHeight()
{
    return height;
}

bool CGraphInterface::hasAlpha()
{
    return alphaFlag != 0;
}

void CGraphInterface::createOffscreen(int w, int h, uint8_t alpha)
{
    // Records the size and clears the full-screen flag; no pixels are allocated in this base
    // version, so a back end has to add them.
    setSize(w, h, 0);
    alphaFlag = alpha;
}

void CGraphInterface::setDefaultFonts()
{
    try {
        setChineseFont(fontPath, 20);
    } catch (const ZYR_Exception&) {
        // Overwrites the shared fontPath, not just this surface's choice, so surfaces constructed
        // later start from the fallback. If the fallback fails too, its exception reaches the
        // caller.
        std::snprintf(fontPath, sizeof fontPath, "%s", "resource/MSYH.TTF");
        setChineseFont(fontPath, 20);
    }
    setEnglishFont(kEnglishFontPath, 22);
}

void CGraphInterface::setSize(int w, int h, uint8_t fullScreenByte)
{
    // Width alone decides whether the size changes, and bounds is updated with it because the
    // short drawing forms clip to it.
    if (w >= 0) {
        width = w;
        height = h;
        bounds = ZYR_RECT{0, 0, w, h};
    }
    // A signed -1 arrives here as 0xFF, with bit 7 set, and so leaves the flag alone.
    if ((fullScreenByte & 0x80) == 0)
        fullScreen = fullScreenByte;
}

void CGraphInterface::drawRoundBox(const ZYR_RECT* rect, const ZYR_COLOR* border,
                                   const ZYR_COLOR* fill)
{
    drawRoundBox(rect->x, rect->y, rect->w, rect->h, border, fill);
}

CGraphInterface* CGraphInterface::copyRect(const ZYR_RECT* rect)
{
    const ZYR_RECT whole{0, 0, width, height};
    // Clipping first keeps the copy within the surface; the new surface is r.w by r.h, which may
    // be smaller than the rectangle asked for.
    const ZYR_RECT r = intersectRect(&whole, rect);
    if (r.w == 0 || r.h == 0)
        return nullptr;
    CGraphInterface* result = createSurface(r.w, r.h, hasAlpha() ? 1 : 0);
    ZYR_RECT target{0, 0, r.w, r.h};
    blitTo(result, &r, &target);
    return result;
}

bool pointInRect(const int point[2], const ZYR_RECT* rect)
{
    return point[0] >= rect->x && point[0] < rect->x + rect->w && point[1] >= rect->y &&
           point[1] < rect->y + rect->h;
}

// Compares the distance between centres with half the summed sizes, on each axis. Columns 0-3 and
// 4-7 have centres 2 and 6, and 4 >= 4 makes touching rectangles apart. Columns 0-2 and 2-3 have
// centres 1 and 3, and 2 >= 5 / 2 makes them apart although they share column 2.
bool rectsOverlap(const ZYR_RECT* a, const ZYR_RECT* b)
{
    const int dx = (a->x + a->w / 2) - (b->x + b->w / 2);
    if (absolute(dx) >= (a->w + b->w) / 2)
        return false;
    const int dy = (a->y + a->h / 2) - (b->y + b->h / 2);
    return absolute(dy) < (a->h + b->h) / 2;
}

bool rectsMeet(const ZYR_RECT& a, const ZYR_RECT& b)
{
    const ZYR_RECT common = intersectRect(&a, &b);
    // The size check still matters after rectsOverlap: a zero-width rectangle inside another
    // passes the centre test but yields a width of 0.
    return common.w > 0 && common.h > 0;
}

ZYR_RECT intersectRect(const ZYR_RECT* a, const ZYR_RECT* b)
{
    if (!rectsOverlap(a, b))
        return ZYR_RECT{};
    ZYR_RECT r;
    r.x = std::max(a->x, b->x);
    r.y = std::max(a->y, b->y);
    r.w = std::min(a->x + a->w, b->x + b->w) - r.x;
    r.h = std::min(a->y + a->h, b->y + b->h) - r.y;
    return r;
}

// The smallest rectangle around both. An empty one still counts by its position: {0, 0, 0, 0} with
// {50, 50, 10, 10} gives {0, 0, 60, 60}.
ZYR_RECT unionRect(const ZYR_RECT* a, const ZYR_RECT* b)
{
    ZYR_RECT r;
    r.x = std::min(a->x, b->x);
    r.y = std::min(a->y, b->y);
    r.w = std::max(a->x + a->w, b->x + b->w) - r.x;
    r.h = std::max(a->y + a->h, b->y + b->h) - r.y;
    return r;
}

void blitClipped(CGraphInterface* source, CGraphInterface* target, int x, int y,
                 const ZYR_RECT* clip)
{
    const ZYR_RECT targetArea{0, 0, target->width, target->height};
    const ZYR_RECT area = intersectRect(clip, &targetArea);
    const ZYR_RECT placed{x, y, source->width, source->height};
    const ZYR_RECT v = intersectRect(&area, &placed);
    // This return is essential: blitTo reads a source w or h below 1 as the whole side, so an
    // empty overlap passed on would draw the entire source.
    if (v.w < 1 || v.h < 1)
        return;
    // Turns the visible part from target into source coordinates. A source 50 wide at x = -10 on a
    // 640-wide target, with a clip covering it, shows at v.x = 0 with width 40, so reading starts
    // at source column 10.
    const ZYR_RECT part{v.x - x, v.y - y, v.w, v.h};
    source->blitTo(target, &part, &v);
}
