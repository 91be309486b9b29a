// Text drawn with real fonts: glyphs inside their box, the colours and alpha
// of the codes and brackets, styles, clipping, resume offsets, inline
// pictures, font sizes restored, the top-offset probe and font errors.
#include "picture_fixture.h"
#include "graphics/graphics_seams.h"
#include "support/log_guard.h"

#include <memory>

#include "graphics/fonts.h"
#include "graphics/graph_sdl.h"
#include "graphics/rich_text.h"
#include "base/zyr_exception.h"

namespace {

using RGB = std::array<int, 3>;
const ZYR_COLOR kWhite(255, 255, 255, 255);

// Smallest rectangle around the non-black pixels inside `area` ({} when none).
ZYR_RECT inkBounds(CGraphInterface* s, const ZYR_RECT& area)
{
    int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
    for (int y = area.y; y < area.y + area.h; ++y)
        for (int x = area.x; x < area.x + area.w; ++x) {
            const RGB c = rgbAt(s, x, y);
            if (c[0] + c[1] + c[2] == 0)
                continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    if (maxX < 0)
        return ZYR_RECT{};
    return ZYR_RECT{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

ZYR_RECT whole(CGraphInterface* s)
{
    return ZYR_RECT{0, 0, s->width, s->height};
}

// The brightest pixel of a glyph cell: a fully covered pixel, which shows the
// text colour as drawn over black.
RGB cellColour(CGraphInterface* s, const ZYR_RECT& cell)
{
    RGB best{};
    for (int y = cell.y; y < cell.y + cell.h; ++y)
        for (int x = cell.x; x < cell.x + cell.w; ++x) {
            const RGB c = rgbAt(s, x, y);
            if (c[0] + c[1] + c[2] > best[0] + best[1] + best[2])
                best = c;
        }
    return best;
}

RGB rgbOf(const ZYR_COLOR& c)
{
    return {c.red, c.green, c.blue};
}

using TextDrawing = FontTest;

TEST_F(TextDrawing, GlyphsLandInsideTheBoxOnTheirLines)
{
    CGraphSDL s(300, 200);
    const ZYR_RECT box{40, 30, 200, 100};
    EXPECT_EQ(s.drawTextInRect(&box, "中文ab#国", &kWhite, true), 9);
    const ZYR_RECT ink = inkBounds(&s, whole(&s));
    ASSERT_GT(ink.w, 0);
    EXPECT_GE(ink.x, box.x);
    EXPECT_GE(ink.y, box.y);
    // Two wide and two narrow characters (an English glyph may pass its
    // 10-pixel advance by a few pixels).
    EXPECT_LE(ink.x + ink.w, box.x + 64);
    EXPECT_LE(ink.y + ink.h, box.y + 44); // two lines of 20 + 2
    // Something on each line, the second line starting at the box's left edge.
    EXPECT_GT(inkBounds(&s, ZYR_RECT{box.x, box.y, 60, 22}).w, 0);
    const ZYR_RECT second = inkBounds(&s, ZYR_RECT{0, box.y + 22, 300, 22});
    EXPECT_GT(second.w, 0);
    EXPECT_LT(second.x, box.x + 20);
}

// The listener of the screenshot runner learns each glyph's inked box as
// drawn (the box the pixels really fill), its colour and bytes, and where a
// surface is copied; a freed surface is told too.
TEST_F(TextDrawing, TheTextListenerHearsEveryGlyphItsInkAndEveryCopy)
{
    struct Heard : TextDrawListener {
        std::vector<std::pair<ZYR_RECT, std::string>> glyphs;
        std::vector<ZYR_RECT> copies;
        int freed = 0;
        void glyphDrawn(const CGraphInterface*, const ZYR_RECT& ink, const ZYR_COLOR& colour, const char* text) override
        {
            EXPECT_EQ(colour, kWhite);
            glyphs.emplace_back(ink, text);
        }
        void surfaceCopied(const CGraphInterface*, const CGraphInterface*, const ZYR_RECT& part, int x, int y) override
        {
            copies.push_back(ZYR_RECT{x, y, part.w, part.h});
        }
        void surfaceFreed(const CGraphInterface*) override { ++freed; }
    } heard;
    textDrawListener = &heard;
    {
        CGraphSDL s(300, 200), target(300, 200);
        const ZYR_RECT box{40, 30, 200, 100};
        s.drawTextInRect(&box, "中a", &kWhite, true);
        s.blitTo(&target, 5, 6);
        ASSERT_EQ(heard.glyphs.size(), 2u);
        EXPECT_EQ(heard.glyphs[0].second, "中");
        EXPECT_EQ(heard.glyphs[1].second, "a");
        // The two boxes hold the glyphs' strokes: the faintest edge pixels
        // (a quarter of the alpha and less) may lie a pixel outside.
        const ZYR_RECT ink = inkBounds(&s, whole(&s));
        const ZYR_RECT& wide = heard.glyphs[0].first;
        const ZYR_RECT& narrow = heard.glyphs[1].first;
        EXPECT_NEAR(wide.x, ink.x, 1);
        EXPECT_NEAR(std::min(wide.y, narrow.y), ink.y, 1);
        EXPECT_NEAR(narrow.x + narrow.w, ink.x + ink.w, 1);
        EXPECT_NEAR(std::max(wide.y + wide.h, narrow.y + narrow.h), ink.y + ink.h, 1);
        EXPECT_GT(wide.w, 10);
        EXPECT_LT(wide.x + wide.w, narrow.x + 2);
        ASSERT_EQ(heard.copies.size(), 1u);
        EXPECT_EQ(heard.copies[0], (ZYR_RECT{5, 6, 300, 200}));
    }
    EXPECT_EQ(heard.freed, 2);
    textDrawListener = nullptr;
}

// A text whose box leaves lines out is told with the box and where the
// first line left out begins; one that fits, and a page of a paged text,
// are not.
TEST_F(TextDrawing, TheTextListenerHearsATextCutAtItsBoxsLastLine)
{
    struct Heard : TextDrawListener {
        std::vector<std::pair<ZYR_RECT, std::string>> cuts;
        void glyphDrawn(const CGraphInterface*, const ZYR_RECT&, const ZYR_COLOR&, const char*) override {}
        void surfaceCopied(const CGraphInterface*, const CGraphInterface*, const ZYR_RECT&, int, int) override {}
        void surfaceFreed(const CGraphInterface*) override {}
        void textCut(const CGraphInterface*, const ZYR_RECT& box, const char* text, int32_t from) override
        {
            cuts.emplace_back(box, text + from);
        }
    } heard;
    textDrawListener = &heard;
    CGraphSDL s(300, 200);
    s.setDefaultFonts();
    // Three lines of 20 in 60 wide: two are 44 high.
    const ZYR_RECT two{10, 10, 60, 44}, three{10, 10, 60, 66};
    EXPECT_EQ(s.drawTextInRect(&three, "甲乙丙丁戊己庚辛", &kWhite, true), 16);
    EXPECT_TRUE(heard.cuts.empty());
    EXPECT_EQ(s.drawTextInRect(&two, "甲乙丙丁戊己庚辛", &kWhite, true), 12);
    ASSERT_EQ(heard.cuts.size(), 1u);
    EXPECT_EQ(heard.cuts[0].first, two);
    EXPECT_EQ(heard.cuts[0].second, "庚辛");
    EXPECT_EQ(drawRichTextPage(&s, &two, "甲乙丙丁戊己庚辛", &kWhite), 12);
    EXPECT_EQ(heard.cuts.size(), 1u);
    textDrawListener = nullptr;
}

TEST_F(TextDrawing, CodesAndBracketsColourTheCharacters)
{
    const RGB white{255, 255, 255};
    const RGB c1 = rgbOf(bracketColors[0]), c2 = rgbOf(bracketColors[1]);
    const RGB p5 = paletteRGB(5, 4), red = paletteRGB(20, 4);
    const RGB faint{95, 95, 95}; // alpha 95 over black
    struct Cell {
        int column, line;
        RGB colour;
    };
    const struct {
        const char* text;
        bool codes;
        std::vector<Cell> cells;
    } cases[] = {
        {"甲|r乙", true, {{0, 0, white}, {1, 0, red}}},
        {"甲|r乙", false, {{1, 0, red}}}, // letters work without colour codes
        {"\x1b\x05" "甲\x1b\x01" "乙", true, {{0, 0, p5}, {1, 0, white}}},
        {"\x1b\x05" "甲", false, {{0, 0, white}}},
        {"|r甲|n乙", true, {{0, 0, red}, {1, 0, white}}},
        {"|a甲|A乙", true, {{0, 0, faint}, {1, 0, white}}},
        {"\x1a\x5f" "甲", true, {{0, 0, faint}}},
        {"〈甲〉乙", true, {{0, 0, c1}, {1, 0, c1}, {2, 0, c1}, {3, 0, white}}},
        {"〈甲〉乙", false, {{0, 0, white}, {1, 0, white}, {2, 0, white}, {3, 0, white}}},
        {"〈甲「乙」丙〉", true,
         {{1, 0, c1}, {2, 0, c2}, {3, 0, c2}, {4, 0, c2}, {5, 0, c1}, {6, 0, c1}}},
        {"\x1b\x05" "甲#乙", true, {{0, 1, p5}}},
        {"\x1b\x05" "甲#乙", false, {{0, 1, white}}},
        {"〈甲#乙〉丙", true, {{0, 1, c1}, {1, 1, c1}, {2, 1, white}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + std::string(c.codes ? " codes on" : " codes off"));
        CGraphSDL s(200, 60);
        const ZYR_RECT box{0, 0, 200, 60};
        s.drawTextInRect(&box, c.text, &kWhite, c.codes);
        for (const Cell& cell : c.cells) {
            const RGB got = cellColour(&s, ZYR_RECT{cell.column * 20, cell.line * 22, 20, 22});
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(got[i], cell.colour[i], 1) << "cell " << cell.column << "," << cell.line;
        }
    }
}

TEST_F(TextDrawing, StylesWidenTheInkByTheirOffsets)
{
    CGraphSDL plain(200, 60);
    const ZYR_RECT box{10, 10, 150, 40};
    plain.drawTextInRect(&box, "中a", &kWhite, true);
    const ZYR_RECT base = inkBounds(&plain, whole(&plain));
    ASSERT_GT(base.w, 0);

    const struct {
        const char* what;
        void (*draw)(CGraphInterface*, const ZYR_RECT*);
        int dx, dy, extraW, extraH;
    } cases[] = {
        {"bold code", [](CGraphInterface* s, const ZYR_RECT* b) { s->drawTextInRect(b, "|B中a", &kWhite, true); }, 0, 0, 1, 0},
        {"shadow code", [](CGraphInterface* s, const ZYR_RECT* b) { s->drawTextInRect(b, "\x1f" "中a", &kWhite, true); }, 0, 0, 2, 2},
        {"bold text in a box", [](CGraphInterface* s, const ZYR_RECT* b) { s->drawBoldTextInRect(b, "中a", &kWhite); }, 0, 0, 1, 0},
        {"shadow text in a box", [](CGraphInterface* s, const ZYR_RECT* b) { s->drawShadowTextInRect(b, "中a", &kWhite); }, 1, 1, 1, 1},
        {"shadow text", [](CGraphInterface* s, const ZYR_RECT* b) { s->drawShadowText(b->x, b->y, "中a", &kWhite); }, 0, 0, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CGraphSDL s(200, 60);
        c.draw(&s, &box);
        EXPECT_EQ(inkBounds(&s, whole(&s)),
                  (ZYR_RECT{base.x + c.dx, base.y + c.dy, base.w + c.extraW, base.h + c.extraH}));
    }
    // The shadow is (1, 1, 1) two pixels down and right of the text.
    CGraphSDL s(200, 60);
    s.drawShadowText(box.x, box.y, "中", &kWhite);
    const ZYR_RECT ink = inkBounds(&s, whole(&s));
    EXPECT_EQ(rgbAt(&s, ink.x + ink.w - 1, ink.y + ink.h - 1)[0] <= 1, true);
}

TEST_F(TextDrawing, ClipLimitsEveryGlyph)
{
    CGraphSDL s(200, 60);
    const ZYR_RECT box{0, 0, 200, 60};
    const ZYR_RECT clip{0, 0, 30, 60};
    drawRichText(&s, &box, "中文字ab", &clip, &kWhite, true);
    const ZYR_RECT ink = inkBounds(&s, whole(&s));
    ASSERT_GT(ink.w, 0);
    EXPECT_LE(ink.x + ink.w, 30);
    EXPECT_GT(ink.x + ink.w, 20); // the second character is cut, not dropped
}

TEST_F(TextDrawing, ResumeOffsetsWhenTheBoxIsTooSmall)
{
    const char* five = "甲#乙#丙#丁#戊"; // five lines of 22 pixels
    const struct {
        const char* text;
        ZYR_RECT box;
        int result;
        bool drawn;
    } cases[] = {
        {five, {0, 0, 200, 200}, 14, true},
        {five, {0, 0, 200, 50}, 6, true},  // two lines fit
        {five, {0, 0, 200, 10}, 0, false}, // lower than the first line
        {"甲乙丙丁", {0, 0, 40, 30}, 4, true}, // wrapped after two characters
        {"", {0, 0, 200, 200}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " h " + std::to_string(c.box.h));
        CGraphSDL s(200, 200);
        EXPECT_EQ(s.drawTextInRect(&c.box, c.text, &kWhite, true), c.result);
        const ZYR_RECT ink = inkBounds(&s, whole(&s));
        EXPECT_EQ(ink.w > 0, c.drawn);
        if (c.drawn) {
            EXPECT_LE(ink.y + ink.h, c.box.h);
        }
    }
    CGraphSDL s(10, 10);
    EXPECT_EQ(drawRichText(&s, &s.bounds, nullptr, nullptr, &kWhite, true), 0);
}

TEST_F(TextDrawing, SizeCodesDrawLargerAndTheFontsComeBack)
{
    CGraphSDL small(300, 80), large(300, 80);
    const ZYR_RECT box{0, 0, 300, 80};
    small.drawTextInRect(&box, "国", &kWhite, true);
    large.drawTextInRect(&box, "|9国\x1c\x01" "a", &kWhite, true);
    const ZYR_RECT a = inkBounds(&small, whole(&small));
    const ZYR_RECT b = inkBounds(&large, ZYR_RECT{0, 0, 36, 80});
    EXPECT_GT(b.h, a.h + 10);
    // 28 1 returned to the base size: the 'a' is drawn on the 36-pixel line's bottom.
    const ZYR_RECT small_a = inkBounds(&large, ZYR_RECT{36, 0, 20, 80});
    EXPECT_GT(small_a.h, 0);
    EXPECT_LT(small_a.h, 16);
    EXPECT_EQ(large.chineseFontSize, 20);
    EXPECT_EQ(large.englishFontSize, 22);
}

TEST_F(TextDrawing, ACopyDrawsItsFirstGlyphsInTheOriginalsFonts)
{
    CGraphSDL original(120, 60);
    original.setChineseFont(nullptr, 40);
    original.setEnglishFont(nullptr, 36);
    std::unique_ptr<CGraphInterface> copy(original.clone());
    ASSERT_NE(copy, nullptr);
    for (auto draw : {&CGraphInterface::drawGlyphCN, &CGraphInterface::drawGlyphEN}) {
        const char* glyph = draw == &CGraphInterface::drawGlyphCN ? "国" : "W";
        SCOPED_TRACE(glyph);
        original.clearRect(&original.bounds);
        copy->clearRect(&copy->bounds);
        (original.*draw)(10, 10, glyph, &original.bounds, &kWhite);
        (copy.get()->*draw)(10, 10, glyph, &copy->bounds, &kWhite);
        const ZYR_RECT ink = inkBounds(&original, whole(&original));
        EXPECT_GT(ink.h, 24);
        EXPECT_EQ(inkBounds(copy.get(), whole(copy.get())), ink);
    }
    EXPECT_EQ(copy->chineseFontSize, 40);
    EXPECT_EQ(copy->englishFontSize, 36);
}

TEST_F(TextDrawing, InlinePicturesStandOnTheLineAndShrinkToTheBox)
{
    writeSolidPng("wide.png", 700, 70, 30, 60, 90);
    writeSolidPng("small.png", 10, 8, 30, 60, 90);
    CGraphSDL s(640, 200);
    const ZYR_RECT box{20, 10, 600, 150};
    s.drawTextInRect(&box, "`wide.png`", &kWhite, true);
    // Laid out 70 high (the file's height), drawn 600 x 60 on the line's bottom.
    EXPECT_EQ(inkBounds(&s, whole(&s)), (ZYR_RECT{20, 20, 600, 60}));
    EXPECT_EQ(rgbAt(&s, 300, 50), (RGB{30, 60, 90}));

    CGraphSDL t(200, 60);
    const ZYR_RECT box2{0, 0, 200, 60};
    t.drawTextInRect(&box2, "中`small.png`", &kWhite, true);
    EXPECT_EQ(inkBounds(&t, ZYR_RECT{20, 0, 180, 60}), (ZYR_RECT{20, 12, 10, 8}));
}

TEST_F(TextDrawing, TopOffsetProbeFollowsTheGlyphOffset)
{
    CGraphSDL s(10, 10);
    const int top = s.measureFontTopOffset(nullptr, 0);
    EXPECT_GT(top, 0);
    EXPECT_LT(top, 20);
    glyphOffset = 1;
    EXPECT_EQ(s.measureFontTopOffset(nullptr, 0), top - 1);
    glyphOffset = 0;
    // A font that cannot be opened falls back to the bundled one.
    EXPECT_EQ(s.measureFontTopOffset("resource/none.ttf", 20), top);
    // A larger size draws from lower down, or at least not higher.
    EXPECT_GE(s.measureFontTopOffset(nullptr, 36), top);
}

TEST_F(TextDrawing, BytesThatAreNoCharacterDrawNothingAndTheRestDraws)
{
    // A lead byte with a second byte that no GBK character has, then a character.
    // The first such text of a run is logged.
    ExpectLogged notDrawn("Text that is no character is not drawn (first byte 0xD6).");
    CGraphSDL s(100, 40);
    EXPECT_EQ(s.drawTextInRect(&s.bounds, "\xD6\x1E" "\xA1\x9B" "中", &kWhite, true), 6);
    EXPECT_EQ(inkBounds(&s, ZYR_RECT{0, 0, 40, 40}).w, 0);
    EXPECT_GT(inkBounds(&s, ZYR_RECT{40, 0, 60, 40}).w, 0);
}

TEST_F(TextDrawing, AFontFileReplacedOnDiskIsReadAnew)
{
    // Fonts are kept in memory and shared between surfaces; a file that
    // changed is a new font.
    auto drawA = [] {
        CGraphSDL s(60, 60);
        s.setChineseFont("resource/other.ttf", 40);
        s.setEnglishFont("resource/other.ttf", 40);
        s.drawTextInRect(&s.bounds, "A", &kWhite, true);
        return inkBounds(&s, whole(&s));
    };
    dir_.write("resource/other.ttf", dir_.read("resource/consola.ttf"));
    const ZYR_RECT first = drawA();
    EXPECT_GT(first.w, 0);
    EXPECT_EQ(drawA().w, first.w); // the same font again
    const std::string sans = readFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(sans.empty()) << "fonts-dejavu-core missing";
    dir_.write("resource/other.ttf", sans);
    const ZYR_RECT second = drawA();
    EXPECT_GT(second.w, 0);
    EXPECT_FALSE(second.w == first.w && second.h == first.h && second.x == first.x);
    releaseFontPool();
}

TEST_F(TextDrawing, FontsOpenOnFirstTextAndMissingFontsAreErrors)
{
    CGraphSDL s(100, 40);
    EXPECT_EQ(s.chineseFontSize, 0);
    s.drawTextInRect(&s.bounds, "中a", &kWhite, true);
    EXPECT_EQ(s.chineseFontSize, 20);
    EXPECT_EQ(s.englishFontSize, 22);
    EXPECT_STREQ(s.chineseFontPath, "resource/MSYH.TTF");

    const struct {
        const char* remove;
        const char* message;
    } cases[] = {
        {"resource/MSYH.TTF", "Cannot set Chinese font"},
        {"resource/consola.ttf", "Cannot set English font"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remove);
        const std::string saved = dir_.read(c.remove);
        std::remove(c.remove);
        std::snprintf(fontPath, sizeof fontPath, "%s", "resource/none.ttf");
        CGraphSDL fresh(100, 40);
        try {
            fresh.drawTextInRect(&fresh.bounds, "中a", &kWhite, true);
            ADD_FAILURE() << "no exception";
        } catch (ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), ERR_FONT);
            EXPECT_NE(std::string(e.fullMessage()).find(c.message), std::string::npos)
                << e.fullMessage();
        }
        dir_.write(c.remove, saved);
    }
}

} // namespace
