// Fills, clearing, boxes, lines, brightness, alpha and the transforms.
#include "surface_fixture.h"

#include <memory>
#include <vector>

#include "graphics/graphics_seams.h"
#include "graphics/surface_factory.h"

namespace {

using Surface = std::unique_ptr<CGraphInterface>;
using Bytes = std::array<uint8_t, 4>;
using Rgba = std::array<int, 4>;

// Checks the two fill paths against each other on one opaque surface: the second fill overlaps the
// first only in part, so blended, untouched and background pixels can all be read afterwards.
TEST_F(SurfaceTest, FillRectOverwritesWhenOpaqueAndBlendsOtherwise)
{
    Surface s(createSurface(6, 6, 0));
    s->fillRect(1, 1, 4, 4, 100, 150, 200, 255);
    EXPECT_EQ(rgba(s->getPixel(1, 1)), (Rgba{100, 150, 200, 255}));
    EXPECT_EQ(rgba(s->getPixel(4, 4)), (Rgba{100, 150, 200, 255}));
    // The 4 x 4 fill starts at (1, 1), so its last pixel is (4, 4); (5, 5) and (0, 0) lie just
    // outside and must keep the black of a new surface.
    EXPECT_EQ(rgba(s->getPixel(5, 5)), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(rgba(s->getPixel(0, 0)), (Rgba{0, 0, 0, 255}));

    // This fill covers 0 to 2 in both directions. Black at alpha 100 leaves 155/255 of what lies
    // below: red 100 becomes about 60 and blue 200 about 121. The tolerance of 2 leaves room for
    // rounding, and (3, 3) is the first pixel past the fill.
    s->fillRect(0, 0, 3, 3, 0, 0, 0, 100);
    const ZYR_COLOR blended = s->getPixel(2, 2);
    EXPECT_NEAR(blended.red, 100 * 155 / 255, 2);
    EXPECT_NEAR(blended.blue, 200 * 155 / 255, 2);
    EXPECT_EQ(rgba(s->getPixel(3, 3)), (Rgba{100, 150, 200, 255}));

    // Empty or negative sizes draw nothing, opaque or not.
    const Rgba corner = rgba(s->getPixel(0, 0));
    // Each pair has one side that is zero or negative while the other is mostly valid, so a check
    // of only width or only height would not be enough. White is used because the corner is black
    // here, and a single stray pixel would show.
    for (auto [w, h] : {std::pair{0, 3}, {3, 0}, {-2, 3}, {3, -1}}) {
        s->fillRect(0, 0, w, h, 255, 255, 255, 255);
        s->fillRect(0, 0, w, h, 255, 255, 255, 100);
    }
    EXPECT_EQ(rgba(s->getPixel(0, 0)), corner);
}

TEST_F(SurfaceTest, ClearRectUsesTheKeyAndStaysInsideTheSurface)
{
    Surface opaque(createSurface(4, 4, 0));
    opaque->fillRect(0, 0, 4, 4, 9, 9, 9, 255);
    // SDL takes the key as a pixel value in the surface's own format, not as separate colours. The
    // bytes expected below are 1, 2, 3, so the lowest byte of 0x030201 comes first in memory.
    SDL_SetColorKey(opaque->getSDLSurface(), SDL_SRCCOLORKEY, 0x030201);
    // The rectangle would reach to 12 on a 4 x 4 surface, so only columns and rows 2 and 3 may be
    // written. (3, 3) is the last pixel cleared, and (1, 3) is in the column just left of the
    // part.
    const ZYR_RECT overhanging{2, 2, 10, 10};
    opaque->clearRect(&overhanging);
    EXPECT_EQ(rawPixel(opaque->getSDLSurface(), 3, 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(rawPixel(opaque->getSDLSurface(), 1, 3), (Bytes{9, 9, 9}));

    // With per-pixel alpha, clearing writes zero to all four bytes, alpha included, instead of a
    // key. The part is two columns wide, so column 1 is its last and column 2 keeps the fill.
    Surface translucent(createSurface(4, 4, 1));
    translucent->fillRect(0, 0, 4, 4, 9, 9, 9, 255);
    const ZYR_RECT part{0, 0, 2, 4};
    translucent->clearRect(&part);
    EXPECT_EQ(rawPixel(translucent->getSDLSurface(), 1, 3), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(rawPixel(translucent->getSDLSurface(), 2, 3), (Bytes{9, 9, 9, 255}));
}

TEST_F(SurfaceTest, RoundBoxCutsTheCornersAndFillsOnlyWithAlpha)
{
    const ZYR_COLOR border(255, 255, 255, 255), fill(10, 20, 30, 255), none(0, 0, 0, 0);
    const int x = 2, y = 3, w = 20, h = 16;
    // The ends of the four straight sides, clockwise from the top left. Each corner takes 4 pixels
    // off a side: the top side runs from (6, 3) to (17, 3) and the right side from (21, 7) to (21,
    // 14).
    const std::pair<int, int> corners[8] = {{x + 4, y},         {x + w - 5, y},
                                            {x + w - 1, y + 4}, {x + w - 1, y + h - 5},
                                            {x + w - 5, y + h - 1}, {x + 4, y + h - 1},
                                            {x, y + h - 5},     {x, y + 4}};
    Surface filled(createSurface(30, 30, 0));
    filled->drawRoundBox(x, y, w, h, &border, &fill);
    for (auto [cx, cy] : corners)
        EXPECT_EQ(rgba(filled->getPixel(cx, cy)), (Rgba{255, 255, 255, 255})) << cx << "," << cy;
    EXPECT_EQ(rgba(filled->getPixel(x + w / 2, y + h / 2)), (Rgba{10, 20, 30, 255}));
    // The cut corner itself stays outside the box.
    EXPECT_EQ(rgba(filled->getPixel(x, y)), (Rgba{0, 0, 0, 255}));

    Surface outline(createSurface(30, 30, 0));
    // A fill with alpha 0 and a fill argument left out must both leave the middle alone. The
    // border is still drawn, so a transparent fill doesn't suppress the whole box.
    outline->drawRoundBox(x, y, w, h, &border, &none);
    EXPECT_EQ(rgba(outline->getPixel(x + 4, y)), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(rgba(outline->getPixel(x + w / 2, y + h / 2)), (Rgba{0, 0, 0, 255}));
    outline->drawRoundBox(x, y, w, h, &border);
    EXPECT_EQ(rgba(outline->getPixel(x + w / 2, y + h / 2)), (Rgba{0, 0, 0, 255}));

    Surface empty(createSurface(30, 30, 0));
    // A width of 0 must draw nothing at all, not even a border. The points tested are those of the
    // full-size box, and red alone is enough since neither the border nor the fill has a red of 0.
    empty->drawRoundBox(x, y, 0, h, &border, &fill);
    for (auto [cx, cy] : corners)
        EXPECT_EQ(empty->getPixel(cx, cy).red, 0);
}

TEST_F(SurfaceTest, OutlineAndLineReachTheirLastPixel)
{
    const ZYR_COLOR white(255, 255, 255, 255);
    Surface s(createSurface(10, 10, 0));
    // The size counts pixels, so the last column is 1 + 5 - 1 = 5 and the last row 2 + 4 - 1 = 5.
    // (3, 3) shows that the inside stays empty, and (6, 2) that the top side doesn't run one pixel
    // too far.
    s->drawRect(1, 2, 5, 4, &white);
    for (auto [px, py] : {std::pair{1, 2}, {5, 2}, {1, 5}, {5, 5}, {3, 2}, {1, 4}})
        EXPECT_EQ(s->getPixel(px, py).red, 255) << px << "," << py;
    EXPECT_EQ(s->getPixel(3, 3).red, 0);
    EXPECT_EQ(s->getPixel(6, 2).red, 0);

    // A line takes two end points rather than a size, and both ends are drawn: from 0 to 9 fills
    // the full width of the surface.
    const int from[2] = {0, 9}, to[2] = {9, 9};
    s->drawLine(from, to, &white);
    EXPECT_EQ(s->getPixel(0, 9).red, 255);
    EXPECT_EQ(s->getPixel(9, 9).red, 255);
}

TEST_F(SurfaceTest, BrightnessIsClampedAndSkipsTransparentPixels)
{
    Surface opaque(createSurface(3, 1, 0));
    putRaw(opaque->getSDLSurface(), 0, 0, {0, 0, 0});
    putRaw(opaque->getSDLSurface(), 1, 0, {200, 100, 10});
    putRaw(opaque->getSDLSurface(), 2, 0, {60, 0, 1});
    // Results are cut off at 255 and rounded down: 200 * 1.5 = 300 gives 255, and 1 * 1.5 gives 1.
    // Black stays black under any factor.
    opaque->scaleBrightness(1.5);
    EXPECT_EQ(rawPixel(opaque->getSDLSurface(), 0, 0), (Bytes{0, 0, 0}));
    EXPECT_EQ(rawPixel(opaque->getSDLSurface(), 1, 0), (Bytes{255, 150, 15}));
    EXPECT_EQ(rawPixel(opaque->getSDLSurface(), 2, 0), (Bytes{90, 0, 1}));
    // Factor 0 makes a silhouette that keeps its key pixels apart only by
    // their place: every other pixel becomes black too.
    opaque->scaleBrightness(0);
    EXPECT_EQ(rawPixel(opaque->getSDLSurface(), 1, 0), (Bytes{0, 0, 0}));

    Surface translucent(createSurface(2, 1, 1));
    // The two pixels differ only in alpha, 0 against 1, the lowest value that still counts as
    // visible. The first keeps its colour, the second is halved, and neither alpha changes.
    putRaw(translucent->getSDLSurface(), 0, 0, {100, 100, 100, 0});
    putRaw(translucent->getSDLSurface(), 1, 0, {100, 100, 100, 1});
    translucent->scaleBrightness(0.5);
    EXPECT_EQ(rawPixel(translucent->getSDLSurface(), 0, 0), (Bytes{100, 100, 100, 0}));
    EXPECT_EQ(rawPixel(translucent->getSDLSurface(), 1, 0), (Bytes{50, 50, 50, 1}));
}

TEST_F(SurfaceTest, AlphaOfTheWholeSurface)
{
    Surface translucent(createSurface(2, 1, 1));
    putRaw(translucent->getSDLSurface(), 0, 0, {1, 2, 3, 255});
    putRaw(translucent->getSDLSurface(), 1, 0, {1, 2, 3, 100});
    // On a surface with per-pixel alpha the new value multiplies what each pixel has: 255 becomes
    // 128, and 100 becomes 100 * 128 / 255 = 50. The colour bytes stay as they are.
    translucent->applyAlpha(128);
    EXPECT_EQ(rawPixel(translucent->getSDLSurface(), 0, 0), (Bytes{1, 2, 3, 128}));
    EXPECT_EQ(rawPixel(translucent->getSDLSurface(), 1, 0), (Bytes{1, 2, 3, 100 * 128 / 255}));

    Surface opaque(createSurface(2, 1, 0));
    EXPECT_FALSE(opaque->hasAlpha());
    // Without per-pixel alpha the value is held once for the whole surface, in the SDL format. 255
    // means opaque, so it must not turn alpha on, and setting 255 later must turn it off again.
    opaque->applyAlpha(255);
    EXPECT_FALSE(opaque->hasAlpha());
    opaque->applyAlpha(90);
    EXPECT_TRUE(opaque->hasAlpha());
    EXPECT_EQ(opaque->getSDLSurface()->format->alpha, 90);
    opaque->setSurfaceAlpha(255);
    EXPECT_FALSE(opaque->hasAlpha());
}

TEST_F(SurfaceTest, ZoomAndRotateResizeAndKeepTheOldSurfaceWhenUnchanged)
{
    Surface s(createSurface(4, 2, 0));
    s->fillRect(0, 0, 2, 2, 200, 0, 0, 255);
    SDL_Surface* before = s->getSDLSurface();
    // Asking for the present size must keep the very same SDL surface, so pointers taken from it
    // stay good. Any other size replaces it.
    s->zoomTo(4, 2, 0);
    EXPECT_EQ(s->getSDLSurface(), before);

    // Width doubles and height triples, so the red left half now covers columns 0 to 3 and (7, 5)
    // falls in the black half. The size fields, the bounds and the colour key have to follow the
    // new SDL surface.
    s->zoomTo(8, 6, 0);
    EXPECT_EQ(s->width, 8);
    EXPECT_EQ(s->height, 6);
    EXPECT_EQ(s->bounds, (ZYR_RECT{0, 0, 8, 6}));
    EXPECT_EQ(s->getSDLSurface()->w, 8);
    EXPECT_EQ(s->getPixel(0, 0).red, 200);
    EXPECT_EQ(s->getPixel(7, 5).red, 0);
    EXPECT_NE(s->getSDLSurface()->flags & SDL_SRCCOLORKEY, 0u);

    SDL_Surface* zoomed = s->getSDLSurface();
    // 450 degrees is a full turn plus 90, so the 8 x 6 picture ends up standing. A height of at
    // least 8 proves the quarter turn; the exact size is left open and only has to agree with the
    // SDL surface.
    s->rotate(450);
    EXPECT_NE(s->getSDLSurface(), zoomed);
    EXPECT_EQ(s->width, s->getSDLSurface()->w);
    EXPECT_EQ(s->height, s->getSDLSurface()->h);
    EXPECT_GE(s->height, 8);
    EXPECT_NE(s->getSDLSurface()->flags & SDL_SRCCOLORKEY, 0u);
}

TEST_F(SurfaceTest, CropToContentFindsTheDrawnBox)
{
    Surface s(createSurface(10, 8, 0));
    s->setPixel(2, 3, 50, 60, 70, 255);
    s->setPixel(6, 5, 80, 90, 100, 255);
    // The box spans both drawn pixels inclusively: 6 - 2 + 1 = 5 wide and 5 - 3 + 1 = 3 high. They
    // therefore land in opposite corners of the result, at (0, 0) and (4, 2).
    Surface cropped(s->cropToContent());
    ASSERT_NE(cropped, nullptr);
    EXPECT_EQ(cropped->width, 5);
    EXPECT_EQ(cropped->height, 3);
    EXPECT_EQ(rgba(cropped->getPixel(0, 0)), (Rgba{50, 60, 70, 255}));
    EXPECT_EQ(rgba(cropped->getPixel(4, 2)), (Rgba{80, 90, 100, 255}));

    Surface blank(createSurface(10, 8, 0));
    // With nothing drawn the result is a surface of size 0 x 0, not a null pointer, so callers
    // have to test the size.
    Surface none(blank->cropToContent());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->width, 0);
    EXPECT_EQ(none->height, 0);

    Surface translucent(createSurface(4, 4, 1));
    // This pixel is black but has alpha 30: on a translucent surface, alpha and not colour decides
    // what counts as content.
    putRaw(translucent->getSDLSurface(), 1, 2, {0, 0, 0, 30});
    Surface content(translucent->cropToContent());
    EXPECT_EQ(content->width, 1);
    EXPECT_TRUE(content->hasAlpha());
}

TEST_F(SurfaceTest, CopyRectClipsAndRefusesWhatLiesOutside)
{
    Surface s(createSurface(6, 6, 0));
    s->setPixel(4, 4, 1, 2, 3, 255);
    const ZYR_RECT outside{10, 10, 4, 4};
    // A part with no overlap gives null, unlike cropping a blank surface, which gives an empty
    // one.
    EXPECT_EQ(s->copyRect(&outside), nullptr);
    // Only 3 x 3 of the 6 x 6 asked for lies on the surface. The copy starts at (3, 3), so the
    // pixel at (4, 4) is found at (1, 1).
    const ZYR_RECT overhanging{3, 3, 6, 6};
    Surface part(s->copyRect(&overhanging));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->width, 3);
    EXPECT_EQ(part->height, 3);
    EXPECT_EQ(rgba(part->getPixel(1, 1)), (Rgba{1, 2, 3, 255}));
}

TEST_F(SurfaceTest, CloneIsAnIndependentOffscreenCopy)
{
    ScreenSurface = createScreenSurface(32, 24, 0);
    ScreenSurface->setCaption("caption");
    ScreenSurface->fillRect(0, 0, 32, 24, 10, 20, 30, 255);
    Surface copy(ScreenSurface->clone());
    ASSERT_NE(copy, nullptr);
    // The cast is needed to reach isScreen. A copy of the screen must not pass for the screen
    // itself, though it keeps the caption.
    auto* sdlCopy = static_cast<CGraphSDL*>(copy.get());
    EXPECT_EQ(sdlCopy->isScreen, 0);
    EXPECT_EQ(copy->fullScreen, 0);
    EXPECT_STREQ(copy->caption, "caption");
    EXPECT_NE(copy->getSDLSurface(), ScreenSurface->getSDLSurface());
    EXPECT_EQ(rgba(copy->getPixel(31, 23)), (Rgba{10, 20, 30, 255}));
    // Writing to the copy and then reading the original shows that the two don't share pixels;
    // different SDL surface pointers alone would not prove it.
    copy->setPixel(0, 0, 200, 200, 200, 255);
    EXPECT_EQ(ScreenSurface->getPixel(0, 0).red, 10);
}

// The listener of the screenshot runner hears every line a surface draws
// (a line, a box's four sides, a round box's eight, a fill one or two pixels
// thin as the rule it is), with its ends and colour; a fill of some size, or
// a round box whose border is see-through, is no line.  It hears too where a
// surface is painted over whole.
TEST_F(SurfaceTest, TheTextListenerHearsEveryLineDrawn)
{
    // Records what the surface reports, in order, with strokes, whole fills and see-through fills
    // kept apart. The callbacks left empty have no part in this test.
    struct Heard : TextDrawListener {
        std::vector<std::array<int, 4>> lines;
        std::vector<ZYR_COLOR> colours;
        void glyphDrawn(const CGraphInterface*, const ZYR_RECT&, const ZYR_COLOR&, const char*) override {}
        void surfaceCopied(const CGraphInterface*, const CGraphInterface*, const ZYR_RECT&, int, int) override {}
        void surfaceFreed(const CGraphInterface*) override {}
        void strokeDrawn(const CGraphInterface*, int x1, int y1, int x2, int y2, const ZYR_COLOR& colour) override
        {
            lines.push_back({x1, y1, x2, y2});
            colours.push_back(colour);
        }
        std::vector<ZYR_RECT> fills;
        void areaFilled(const CGraphInterface*, const ZYR_RECT& area) override { fills.push_back(area); }
        std::vector<ZYR_RECT> boxes;
        void boxFilled(const CGraphInterface*, const ZYR_RECT& area) override { boxes.push_back(area); }
    };
    const ZYR_COLOR gold(200, 170, 90, 255), clear(0, 0, 0, 0);
    using Lines = std::vector<std::array<int, 4>>;
    // Expected ends are inclusive: the box at (4, 5) sized 10 x 6 ends at column 13 and row 10.
    // The order counts too, since the lists are compared as they stand: top, bottom, left, right.
    // A thin fill gives one line for each pixel of its thickness.
    const struct {
        const char* what;
        void (*draw)(CGraphInterface*, const ZYR_COLOR*);
        Lines lines;
    } cases[] = {
        {"a line", [](CGraphInterface* s, const ZYR_COLOR* c) { s->drawLine(2, 3, 30, 9, c); }, {{2, 3, 30, 9}}},
        {"a box",
         [](CGraphInterface* s, const ZYR_COLOR* c) { s->drawRect(4, 5, 10, 6, c); },
         {{4, 5, 13, 5}, {4, 10, 13, 10}, {4, 5, 4, 10}, {13, 5, 13, 10}}},
        {"a rule two pixels thick",
         [](CGraphInterface* s, const ZYR_COLOR* c) { s->fillRect(1, 20, 30, 2, c); },
         {{1, 20, 30, 20}, {1, 21, 30, 21}}},
        {"an upright rule",
         [](CGraphInterface* s, const ZYR_COLOR* c) { s->fillRect(7, 2, 1, 12, c); },
         {{7, 2, 7, 13}}},
        {"a fill", [](CGraphInterface* s, const ZYR_COLOR* c) { s->fillRect(1, 1, 10, 10, c); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Heard heard;
        textDrawListener = &heard;
        Surface s(createSurface(40, 40, 0));
        c.draw(s.get(), &gold);
        // The listener is a global pointer to an object that lives for one round of the loop, so
        // it must be reset before the round ends.
        textDrawListener = nullptr;
        EXPECT_EQ(heard.lines, c.lines);
        for (const ZYR_COLOR& colour : heard.colours)
            EXPECT_EQ(colour, gold);
    }
    Heard heard;
    textDrawListener = &heard;
    {
        Surface s(createSurface(40, 40, 0));
        s->drawRoundBox(2, 2, 20, 12, &gold, &clear);
        // An assertion rather than an expectation, because the loop below indexes eight entries.
        ASSERT_EQ(heard.lines.size(), 8u);
        // The sides join round the box, the last back to the first.
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(heard.lines[i][2], heard.lines[(i + 1) % 8][0]);
            EXPECT_EQ(heard.lines[i][3], heard.lines[(i + 1) % 8][1]);
        }
        EXPECT_EQ(heard.lines[0][1], 2);
        // With the colours swapped the border is see-through, so the count stays at 8 and only the
        // fill is reported, as the full rectangle. That boxes holds one entry also shows that the
        // clear fill before it reported none.
        s->drawRoundBox(2, 2, 20, 12, &clear, &gold);
        EXPECT_EQ(heard.lines.size(), 8u);
        EXPECT_EQ(heard.boxes, (std::vector<ZYR_RECT>{{2, 2, 20, 12}}));
        // An opaque fill and a clearing paint their parts over whole; a
        // see-through fill lays a box's fill over its part.
        s->fillRect(1, 2, 10, 11, &gold);
        s->fillRect(1, 2, 10, 11, 0, 0, 0, 100);
        // Half of this part hangs over the 40 x 40 surface in each direction. The listener must
        // hear the clipped 10 x 10 area, not the size asked for.
        const ZYR_RECT part{30, 30, 20, 20};
        s->clearRect(&part);
        EXPECT_EQ(heard.fills, (std::vector<ZYR_RECT>{{1, 2, 10, 11}, {30, 30, 10, 10}}));
        EXPECT_EQ(heard.boxes, (std::vector<ZYR_RECT>{{2, 2, 20, 12}, {1, 2, 10, 11}}));
    }
    textDrawListener = nullptr;
}

} // namespace
