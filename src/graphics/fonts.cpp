// The font and text operations of CGraphInterface built on the back end's
// glyphs and on rich text.
#include "graphics/fonts.h"

#include <memory>

#include "base/zyr_color.h"
#include "graphics/surface_factory.h"

// Styles here come from drawing the same text or glyph twice at slightly different offsets. Shadow
// forms draw a dark copy first and the coloured text over it, while bold forms repeat the text one
// pixel to the right. Text goes through drawTextAt or drawRichText, single glyphs through the back
// end's drawGlyphCN and drawGlyphEN. The top-offset probe works the other way round: it draws a
// sample on a scratch surface and reads the pixels back.
const char* const kFontProbeSample = "国大查囧清哈上";

const char* const kGameFontPath = "resource/MSYH.TTF";

const char* const kFontTrialSample =
    "游戏字体战斗速度行走音乐效果自动保存录像菜单风格按钮显示跳过对话窗口模式大小确定取消是否读档开始新的离退"
    "出人物状态武功装备队伍系统生命内力攻击防御经验等级金钱任务地图客栈商店药剑刀拳掌门派江湖侠天下第一中国查"
    "囧清哈上你我他们这里有不了在和得来去说道看，。！？：；、“”‘’（）《》「」『』〈〉【】…—～·";

namespace {

// The shadow of a colour: near-black with its alpha.
ZYR_COLOR shadowOf(const ZYR_COLOR* colour)
{
    // Keeping the text's alpha makes the shadow of half-transparent text fade along with it.
    return ZYR_COLOR(1, 1, 1, colour->alpha);
}

ZYR_RECT moved(const ZYR_RECT* box, int dx, int dy)
{
    return ZYR_RECT{box->x + dx, box->y + dy, box->w, box->h};
}

} // namespace

// Opens the font on a scratch surface, draws the sample at y = 0 and scans rows downwards, so the
// first row holding a drawn pixel is the offset itself. The unique_ptr frees the surface on every
// way out, including an exception from setChineseFont.
int CGraphInterface::measureFontTopOffset(const char* path, int size)
{
    constexpr int kWidth = 100;
    constexpr int kHeight = 400;
    std::unique_ptr<CGraphInterface> probe(createSurface(kWidth, kHeight, 0));
    probe->setChineseFont(path, size);
    drawTextAt(probe.get(), 0, 0, kFontProbeSample, &colorWhite);
    const ZYR_COLOR key = probe->getColorKey();
    const bool alpha = probe->hasAlpha();
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            const ZYR_COLOR pixel = probe->getPixel(column, row);
            const bool differs = pixel.red != key.red || pixel.green != key.green ||
                                 pixel.blue != key.blue;
            // With an alpha channel, any pixel not fully transparent counts as drawn; without one,
            // only a colour other than the key does.
            if (alpha ? pixel.alpha != 0 : differs)
                return row;
        }
    }
    // A sample that left no visible pixel gives 0, the same result as glyphs starting in the top
    // row.
    return 0;
}

void CGraphInterface::drawShadowText(int x, int y, const char* text, const ZYR_COLOR* colour)
{
    const ZYR_COLOR shadow = shadowOf(colour);
    drawTextAt(this, x + 2, y + 2, text, &shadow);
    drawTextAt(this, x, y, text, colour);
}

int CGraphInterface::drawTextInRect(const ZYR_RECT* box, const char* text,
                                    const ZYR_COLOR* colour, bool colourCodes)
{
    return drawRichText(this, box, text, nullptr, colour, colourCodes);
}

int CGraphInterface::drawShadowTextInRect(const ZYR_RECT* box, const char* text,
                                          const ZYR_COLOR* colour)
{
    const ZYR_COLOR shadow = shadowOf(colour);
    const ZYR_RECT shadowBox = moved(box, 2, 2);
    // Colour codes are off for this pass, so a code in the text cannot recolour the shadow. The
    // boxes move by 2 and 1, which leaves the shadow one pixel from the text, not two as in
    // drawShadowText.
    drawRichText(this, &shadowBox, text, nullptr, &shadow, false);
    const ZYR_RECT textBox = moved(box, 1, 1);
    return drawRichText(this, &textBox, text, nullptr, colour, true);
}

int CGraphInterface::drawBoldTextInRect(const ZYR_RECT* box, const char* text,
                                        const ZYR_COLOR* colour)
{
    drawRichText(this, box, text, nullptr, colour, true);
    const ZYR_RECT second = moved(box, 1, 0);
    // The stop position returned is that of the second, shifted pass.
    return drawRichText(this, &second, text, nullptr, colour, true);
}

void CGraphInterface::drawBoldGlyphCN(int x, int y, const char* glyph, const ZYR_RECT* clip,
                                      const ZYR_COLOR* colour)
{
    drawGlyphCN(x + 1, y, glyph, clip, colour);
    drawGlyphCN(x, y, glyph, clip, colour);
}

void CGraphInterface::drawBoldGlyphEN(int x, int y, const char* glyph, const ZYR_RECT* clip,
                                      const ZYR_COLOR* colour)
{
    drawGlyphEN(x + 1, y, glyph, clip, colour);
    drawGlyphEN(x, y, glyph, clip, colour);
}

void CGraphInterface::drawShadowGlyphCN(int x, int y, const char* glyph, const ZYR_RECT* clip,
                                        const ZYR_COLOR* colour)
{
    const ZYR_COLOR shadow = shadowOf(colour);
    // The shadow is cut by the same clip as the glyph, so it cannot spill outside it.
    drawGlyphCN(x + 2, y + 2, glyph, clip, &shadow);
    drawGlyphCN(x, y, glyph, clip, colour);
}

void CGraphInterface::drawShadowGlyphEN(int x, int y, const char* glyph, const ZYR_RECT* clip,
                                        const ZYR_COLOR* colour)
{
    const ZYR_COLOR shadow = shadowOf(colour);
    drawGlyphEN(x + 2, y + 2, glyph, clip, &shadow);
    drawGlyphEN(x, y, glyph, clip, colour);
}
