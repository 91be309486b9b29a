// Pictures by id: the ranges of the tables, the override files and drawing
// through the picture-id cache.
#include "picture_fixture.h"
#include "support/log_guard.h"

#include <SDL/SDL.h>

#include <vector>

#include "graphics/graph_sdl.h"
#include "graphics/graphics_seams.h"
#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"
#include "base/log.h"

namespace {

// A w x h picture of one palette index with the given offsets.
std::string solidPicture(int w, int h, uint8_t index, int xOffset, int yOffset)
{
    std::vector<uint8_t> indices(size_t(w) * h, index), mask(size_t(w) * h, 1);
    return encodeRLE8Pic(w, h, xOffset, yOffset, indices.data(), mask.data());
}

// The software surface's drawing by id.
void drawById(CGraphSDL& target, int x, int y, int32_t id, uint8_t mode,
              const ZYR_RECT* clip = nullptr)
{
    drawPictureById(&target, x, y, id, clip != nullptr ? clip : &target.bounds, 255, mode);
}

class PictureIds : public PictureTest {
protected:
    // Runs `body` with the log file open in the data folder and returns the log.
    template <class Body>
    std::string logged(Body body)
    {
        logToFile = true;
        openLogFile();
        body();
        closeLogFile();
        logToFile = false;
        return dir_.read("output.log");
    }
};

TEST_F(PictureIds, RangesSelectTheTables)
{
    fillPictureTable(testTables.WorldMapPictures, {"", solidPicture(1, 1, 1, 0, 0), solidPicture(1, 1, 2, 0, 0)});
    fillPictureTable(testTables.ScenePictures, {"", solidPicture(1, 1, 3, 0, 0)});
    fillPictureTable(testTables.BattlePictures, {"", solidPicture(1, 1, 4, 0, 0), "short"});
    fillPictureTable(testTables.EffectPictures, {"", solidPicture(1, 1, 5, 0, 0)});
    fillPictureTable(testTables.ActionFrames[0], {solidPicture(1, 1, 6, 0, 0), solidPicture(1, 1, 7, 0, 0)});
    fillPictureTable(testTables.ActionFrames[12], {"", "", "", solidPicture(1, 1, 8, 0, 0)});

    const struct {
        int32_t id;
        const IdxGrpPair* table; // null: no picture
        int number;
    } cases[] = {
        {1, &testTables.WorldMapPictures, 1},
        {2, &testTables.WorldMapPictures, 2},
        {3, nullptr, 0}, // equals the table's count
        {0, nullptr, 0},
        {-5, nullptr, 0},
        {INT32_MIN, nullptr, 0},
        {100000000, nullptr, 0},
        {100000001, &testTables.ScenePictures, 1},
        {200000000, nullptr, 0},
        {200000001, &testTables.BattlePictures, 1},
        {200000002, nullptr, 0}, // shorter than a header
        {300000000, &testTables.ActionFrames[0], 0},
        {300000001, &testTables.ActionFrames[0], 1},
        {300000002, nullptr, 0},
        {300000000 + 12 * 10000 + 3, &testTables.ActionFrames[12], 3},
        {300000000 + 12 * 10000 + 1, nullptr, 0},
        {400000000, nullptr, 0},
        {400000001, &testTables.EffectPictures, 1},
        {INT32_MAX, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const RLE8Pic pic = findPicture(c.id);
        if (c.table == nullptr) {
            EXPECT_FALSE(pic);
            continue;
        }
        ASSERT_TRUE(pic);
        EXPECT_EQ(pic.bytes, c.table->entry(c.number));
        EXPECT_EQ(pic.size, c.table->size(c.number));
    }
}

TEST_F(PictureIds, AnActionWhoseFramesAreNotLoadedIsWarnedAbout)
{
    ExpectLogged warned("的出招动画不存在或未读入内存。");
    const std::string log = logged([] {
        EXPECT_FALSE(findPicture(300000000 + 7 * 10000 + 2));
        EXPECT_FALSE(findPicture(300000000 + 999 * 10000)); // the last action
    });
    EXPECT_NE(log.find("Warning: 索引为7的出招动画不存在或未读入内存。\n"), std::string::npos) << log;
    EXPECT_NE(log.find("索引为999的出招动画"), std::string::npos) << log;
}

TEST_F(PictureIds, OverrideFileNames)
{
    const struct {
        int32_t id;
        const char* path;
    } cases[] = {
        {7, "mirel/bigmap_pic/00007.png"},
        {100000005, "mirel/scene_pic/00005.png"},
        {200123456, "mirel/battle_pic/123456.png"},
        {300000000 + 12 * 10000 + 3, "mirel/action_pic/00012_00003.png"},
        {400000042, "mirel/skill_pic/00042.png"},
    };
    for (const auto& c : cases) {
        char path[200];
        pictureOverridePath(c.id, path, sizeof path);
        EXPECT_STREQ(path, c.path);
    }
}

TEST_F(PictureIds, SecondDrawUsesTheCachedNormalCopyInTheNewMode)
{
    fillPictureTable(testTables.ScenePictures, {"", solidPicture(2, 2, 40, 1, 1)});
    CGraphSDL first(6, 6);
    drawById(first, 3, 3, 100000001, DRAW_NORMAL);
    ASSERT_TRUE(pictureIdCache.holds(100000001));
    EXPECT_EQ(rgbAt(&first, 2, 2), paletteRGB(40, 4));

    // The palette changes: a fresh decode would differ, the cache does not.
    const auto normal = paletteRGB(40, 4);
    GamePalette[40][0] = GamePalette[40][1] = GamePalette[40][2] = 1;
    CGraphSDL second(6, 6);
    drawById(second, 3, 3, 100000001, DRAW_DARK);
    const std::array<int, 3> dark{normal[0] / 4 + normal[0] / 2, normal[1] / 4 + normal[1] / 2,
                                  normal[2] / 4 + normal[2] / 2};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 4 && y >= 2 && y < 4;
            const std::array<int, 3> want = inside ? dark : std::array<int, 3>{};
            EXPECT_EQ(rgbAt(&second, x, y), want) << x << "," << y;
        }

    // The cached copy is clipped like the decoded picture.
    CGraphSDL clipped(6, 6);
    const ZYR_RECT clip{3, 0, 3, 6};
    drawById(clipped, 3, 3, 100000001, DRAW_NORMAL, &clip);
    EXPECT_EQ(rgbAt(&clipped, 2, 2), (std::array<int, 3>{}));
    EXPECT_EQ(rgbAt(&clipped, 3, 2), normal);
}

TEST_F(PictureIds, HolesStayTransparentOnSurfacesWithAlphaAtEveryDraw)
{
    // 2 x 1: an opaque pixel and a hole.
    const uint8_t indices[2] = {40, 0};
    const uint8_t mask[2] = {1, 0};
    fillPictureTable(testTables.ScenePictures, {"", encodeRLE8Pic(2, 1, 0, 0, indices, mask)});
    SurfacePtr target(createSurface(4, 4, 1));
    ASSERT_TRUE(target->hasAlpha());
    const auto drawn = paletteRGB(40, 4);
    const std::array<int, 4> opaque{drawn[0], drawn[1], drawn[2], 255};
    // The first draw decodes the picture, the later ones blit the cached copy,
    // in every mode and with an alpha factor.
    const struct {
        const char* what;
        uint8_t alpha, mode;
    } draws[] = {
        {"decoded", 255, DRAW_NORMAL},
        {"cached", 255, DRAW_NORMAL},
        {"cached, dark", 255, DRAW_DARK},
        {"cached, half alpha", 128, DRAW_NORMAL},
    };
    for (const auto& d : draws) {
        SCOPED_TRACE(d.what);
        target->clearRect(&target->bounds);
        target->drawPic(1, 1, 100000001, &target->bounds, d.alpha, d.mode);
        EXPECT_EQ(rgba(target->getPixel(2, 1)), (std::array<int, 4>{})) << "the hole";
        if (d.alpha == 255 && d.mode == DRAW_NORMAL)
            EXPECT_EQ(rgba(target->getPixel(1, 1)), opaque);
        else
            EXPECT_NE(target->getPixel(1, 1).alpha, 0);
    }
    EXPECT_TRUE(pictureIdCache.holds(100000001));
}

// A software surface of w x h pixels of 3 bytes over a buffer that goes on
// past them, so that a write outside the pixels shows in the spare bytes.
struct GuardedSurface {
    static constexpr int kSpare = 4096;
    GuardedSurface(int w, int h) : bytes(size_t(w) * 3 * h + kSpare, 0), target(std::make_unique<CGraphSDL>())
    {
        target->sdlSurface = SDL_CreateRGBSurfaceFrom(bytes.data(), w, h, 24, w * 3, 0xFF, 0xFF00, 0xFF0000, 0);
        SDL_SetColorKey(target->sdlSurface, SDL_SRCCOLORKEY, 0);
        target->setSize(w, h, 0);
        pixelBytes = size_t(w) * 3 * h;
    }
    // Bytes past the pixels that are no longer 0.
    int spareBytesWritten() const
    {
        int written = 0;
        for (size_t i = pixelBytes; i < bytes.size(); ++i)
            written += bytes[i] != 0;
        return written;
    }
    std::vector<uint8_t> bytes;
    size_t pixelBytes = 0;
    std::unique_ptr<CGraphSDL> target;
};

TEST_F(PictureIds, PicturesStayInsideThePixelsWhenTheRecordedSizeIsLarger)
{
    fillPictureTable(testTables.ScenePictures, {"", solidPicture(16, 16, 40, 0, 0), solidPicture(16, 16, 41, 0, 0)});
    writeSolidPng("mirel/scene_pic/00002.png", 16, 16, 200, 100, 50);
    const struct {
        const char* what;
        int32_t id;
        int draws; // the second draw of an id blits its cached copy
    } cases[] = {
        {"decoded", 100000001, 1},
        {"cached", 100000001, 2},
        {"override file", 100000002, 1},
        {"cached override file", 100000002, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetPictureCaches();
        GuardedSurface surface(4, 4);
        // An off-screen surface keeps its pixels; only the recorded size grows.
        surface.target->setWindowSize(64, 64, -1);
        ASSERT_EQ(surface.target->bounds, (ZYR_RECT{0, 0, 64, 64}));
        for (int i = 0; i < c.draws; ++i)
            surface.target->drawPic(0, 0, c.id, 255, DRAW_NORMAL);
        EXPECT_EQ(surface.spareBytesWritten(), 0);
        EXPECT_NE(rgbAt(surface.target.get(), 3, 3), (std::array<int, 3>{}));
    }
}

TEST_F(PictureIds, OverrideFileIsDrawnAtThePicturesOffsets)
{
    fillPictureTable(testTables.ScenePictures,
                     {"", "", "", "", "", solidPicture(2, 2, 40, 3, 2)});
    writeSolidPng("mirel/scene_pic/00005.png", 3, 2, 200, 100, 50);
    writeSolidPng("mirel/scene_pic/00006.png", 3, 2, 200, 100, 50); // no run-length picture
    CGraphSDL target(10, 10);
    drawById(target, 5, 5, 100000005, DRAW_NORMAL);
    drawById(target, 5, 5, 100000006, DRAW_NORMAL);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 5; // the file's 3 x 2
            const std::array<int, 3> want = inside ? std::array<int, 3>{200, 100, 50}
                                                   : std::array<int, 3>{};
            EXPECT_EQ(rgbAt(&target, x, y), want) << x << "," << y;
        }
    EXPECT_TRUE(pictureIdCache.holds(100000005));
    EXPECT_FALSE(pictureIdCache.holds(100000006));
}

TEST_F(PictureIds, UndecodableOverrideFileDrawsNothingAndIsLogged)
{
    fillPictureTable(testTables.BattlePictures, {"", solidPicture(2, 2, 40, 0, 0)});
    dir_.write("mirel/battle_pic/00001.png", "broken");
    CGraphSDL target(4, 4);
    ExpectLogged unreadable("Read image mirel/battle_pic/00001.png error!");
    const std::string log = logged([&] { drawById(target, 0, 0, 200000001, DRAW_NORMAL); });
    EXPECT_EQ(rgbAt(&target, 0, 0), (std::array<int, 3>{}));
    EXPECT_FALSE(pictureIdCache.holds(200000001));
    EXPECT_NE(log.find("Read image mirel/battle_pic/00001.png error!"),
              std::string::npos);
}

// The listener of the screenshot runner hears where a picture by number
// lands: the box of its pixels that are not see-through (the margins of a
// figure left out), at the picture's offsets, cut to the clip; a picture
// drawn faint (under half its alpha) or not at all is not told.
TEST_F(PictureIds, TheTextListenerHearsWhereAPictureLandsWithoutItsMargins)
{
    // 6 x 5 with offsets (2, 4): opaque only in columns 1 to 3 of rows 2 to 3.
    std::vector<uint8_t> indices(30, 40), mask(30, 0);
    for (int y = 2; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            mask[size_t(y * 6 + x)] = 1;
    fillPictureTable(testTables.ScenePictures, {"", encodeRLE8Pic(6, 5, 2, 4, indices.data(), mask.data())});
    struct Heard : TextDrawListener {
        std::vector<ZYR_RECT> areas;
        void glyphDrawn(const CGraphInterface*, const ZYR_RECT&, const ZYR_COLOR&, const char*) override {}
        void surfaceCopied(const CGraphInterface*, const CGraphInterface*, const ZYR_RECT&, int, int) override {}
        void surfaceFreed(const CGraphInterface*) override {}
        void pictureDrawn(const CGraphInterface*, const ZYR_RECT& area) override { areas.push_back(area); }
    };
    const ZYR_RECT cut{0, 0, 12, 9};
    const struct {
        const char* what;
        int32_t id;
        const ZYR_RECT* clip;
        uint8_t alpha;
        std::vector<ZYR_RECT> areas;
    } cases[] = {
        {"whole", 100000001, nullptr, 255, {ZYR_RECT{9, 8, 3, 2}}},
        {"drawn again from the cache", 100000001, nullptr, 255, {ZYR_RECT{9, 8, 3, 2}}},
        {"cut by the clip", 100000001, &cut, 255, {ZYR_RECT{9, 8, 3, 1}}},
        {"faint", 100000001, nullptr, 100, {}},
        {"no such picture", 100000002, nullptr, 255, {}},
    };
    CGraphSDL target(40, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Heard heard;
        textDrawListener = &heard;
        target.drawPic(10, 10, c.id, c.clip != nullptr ? c.clip : &target.bounds, c.alpha, DRAW_NORMAL);
        textDrawListener = nullptr;
        EXPECT_EQ(heard.areas, c.areas);
    }
}

} // namespace
