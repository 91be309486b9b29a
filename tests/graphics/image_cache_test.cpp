// The picture caches: byte accounting, least-recently-used eviction, limits
// from the settings, re-inserts, and picture files loaded through the file
// cache (never for save and replay pictures).
#include "picture_fixture.h"

#include <SDL/SDL.h>

#include "graphics/graph_sdl.h"
#include "files/pak_archive.h"
#include "support/pak_builder.h"

namespace {

SDL_Surface* rgbSurface(int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF, 0xFF00, 0xFF0000, 0);
}

std::vector<int32_t> keysOf(const CImageCache<int32_t>& cache)
{
    std::vector<int32_t> keys;
    cache.forEachKey([&](int32_t k) { keys.push_back(k); });
    return keys;
}

class ImageCacheTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        cache.installFunctions(surfaceCacheBytes, freeCachedSurface);
    }
    void TearDown() override
    {
        cache.clear();
        SurfaceTest::TearDown();
    }
    CImageCache<int32_t> cache;
};

TEST_F(ImageCacheTest, ChargesPitchTimesHeightPlus100AndEvictsLeastRecentlyUsed)
{
    // 30 x 30 at 24 bits: pitch 92, 92 x 30 + 100 = 2860 bytes each.
    cache.setLimit(3 * 2860);
    for (int32_t k : {1, 2, 3})
        ASSERT_TRUE(cache.insert(k, rgbSurface(30, 30)));
    EXPECT_EQ(cache.total(), 3u * 2860);
    EXPECT_EQ(cache.count(), 3u);

    ASSERT_NE(cache.find(1), nullptr); // a use: 1 becomes the most recent
    EXPECT_EQ(keysOf(cache), (std::vector<int32_t>{2, 3, 1}));
    ASSERT_TRUE(cache.insert(4, rgbSurface(30, 30)));
    EXPECT_EQ(keysOf(cache), (std::vector<int32_t>{3, 1, 4}));
    EXPECT_EQ(cache.find(2), nullptr);

    // A surface of two slots pushes out the two least recently used.
    ASSERT_TRUE(cache.insert(5, rgbSurface(30, 60))); // 92 x 60 + 100 = 5620
    EXPECT_EQ(keysOf(cache), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(cache.total(), 2860u + 5620u);

    // Lowering the limit evicts until the total fits.
    cache.setLimit(6000);
    EXPECT_EQ(keysOf(cache), (std::vector<int32_t>{5}));
    EXPECT_EQ(cache.count(), 1u);
    cache.clear();
    EXPECT_EQ(cache.total(), 0u);
    EXPECT_EQ(cache.count(), 0u);
}

TEST_F(ImageCacheTest, SurfaceLargerThanTheLimitIsNotStored)
{
    cache.setLimit(1000);
    SDL_Surface* s = rgbSurface(30, 30);
    EXPECT_FALSE(cache.insert(1, s)); // the caller keeps it
    EXPECT_EQ(cache.count(), 0u);
    SDL_FreeSurface(s);

    CImageCache<int32_t> unset; // no limit yet: nothing is stored
    SDL_Surface* t = rgbSurface(1, 1);
    EXPECT_FALSE(unset.insert(1, t));
    SDL_FreeSurface(t);
}

TEST_F(ImageCacheTest, ReinsertTouchesTheSameSurfaceAndReplacesAnother)
{
    cache.setLimit(100000);
    SDL_Surface* first = rgbSurface(30, 30);
    ASSERT_TRUE(cache.insert(1, first));
    ASSERT_TRUE(cache.insert(2, rgbSurface(30, 30)));
    // The same surface again: kept (not freed), now the most recent.
    ASSERT_TRUE(cache.insert(1, first));
    EXPECT_EQ(cache.find(1), first);
    EXPECT_EQ(first->w, 30); // still a live surface
    EXPECT_EQ(keysOf(cache), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(cache.total(), 2u * 2860);

    // Another surface under the key replaces it and its charged size.
    SDL_Surface* bigger = rgbSurface(30, 60);
    ASSERT_TRUE(cache.insert(1, bigger));
    EXPECT_EQ(cache.find(1), bigger);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.total(), 2860u + 5620u);
}

using PictureCaches = PictureTest;

TEST_F(PictureCaches, LimitsComeFromTheSettingsOnce)
{
    picCacheLimitBytes = cacheLimitFromMiB(3);
    pngPicCacheLimitBytes = cacheLimitFromMiB(0);
    applyCacheLimits();
    EXPECT_EQ(pictureIdCache.limit(), 3u * 1048576);
    EXPECT_EQ(pictureFileCache.limit(), 0u);

    // A set limit stays; one still 0 is taken again.
    picCacheLimitBytes = cacheLimitFromMiB(7);
    pngPicCacheLimitBytes = cacheLimitFromMiB(5);
    applyCacheLimits();
    EXPECT_EQ(pictureIdCache.limit(), 3u * 1048576);
    EXPECT_EQ(pictureFileCache.limit(), 5u * 1048576);
    EXPECT_TRUE(pictureIdCache.insert(1, rgbSurface(30, 30)));
    EXPECT_EQ(pictureIdCache.total(), 2860u);

    // The default settings: 50 MB and 100 MB.
    resetPictureCaches();
    resetSettingsGlobals();
    applyCacheLimits();
    EXPECT_EQ(pictureIdCache.limit(), 52428800u);
    EXPECT_EQ(pictureFileCache.limit(), 104857600u);
}

TEST_F(PictureCaches, PictureFilesAreReadOnceExceptSavesAndReplays)
{
    for (const char* path : {"mirel/pic/a.png", "save/save1.png", "replay/r1.png"})
        writeSolidPng(path, 3, 2, 10, 20, 30);
    for (const auto& [path, cached] :
         {std::pair{"mirel/pic/a.png", true}, {"save/save1.png", false}, {"replay/r1.png", false}}) {
        SCOPED_TRACE(path);
        CGraphSDL first;
        EXPECT_EQ(loadPictureFile(&first, path), 0);
        ASSERT_NE(first.sdlSurface, nullptr);
        EXPECT_EQ(first.width, 3);
        EXPECT_EQ(first.height, 2);
        EXPECT_EQ(rgbAt(&first, 2, 1), (std::array<int, 3>{10, 20, 30}));
        EXPECT_EQ(pictureFileCache.holds(path), cached);

        // The second load comes from the cache only where it was cached.
        std::remove(path);
        CGraphSDL second;
        loadPictureFile(&second, path);
        EXPECT_EQ(second.sdlSurface != nullptr, cached);
        if (cached) {
            EXPECT_NE(second.sdlSurface, pictureFileCache.find(path)); // a copy
            EXPECT_EQ(rgbAt(&second, 0, 0), (std::array<int, 3>{10, 20, 30}));
        }
    }
}

TEST_F(PictureCaches, LoadingSomethingThatIsNoPictureLeavesNoPixels)
{
    dir_.write("mirel/pic/bad.png", "not a picture");
    for (const char* path : {"mirel/pic/bad.png", "mirel/pic/missing.png", ""}) {
        SCOPED_TRACE(path);
        CGraphSDL surface(4, 4);
        EXPECT_EQ(loadPictureFile(&surface, path), 0);
        EXPECT_EQ(surface.sdlSurface, nullptr);
    }
    EXPECT_EQ(pictureFileCache.count(), 0u);
}

TEST_F(PictureCaches, PictureFilesComeFromThePackSetWhenNotOnDisk)
{
    writeSolidPng("staged.png", 2, 2, 40, 50, 60);
    const std::string png = dir_.read("staged.png");
    ASSERT_TRUE(buildTestPak(dir_.file("stage"), dir_.file("pak/data.pak"), {{"mirel/pic/p.png", png}}));
    dir_.write("pak/pak.txt", "pak/data.pak\n");
    PackSet = new CPakArchive("pak/pak.txt");
    CGraphSDL surface;
    loadPictureFile(&surface, "mirel/pic/p.png");
    delete PackSet;
    PackSet = nullptr;
    ASSERT_NE(surface.sdlSurface, nullptr);
    EXPECT_EQ(rgbAt(&surface, 1, 1), (std::array<int, 3>{40, 50, 60}));
}

} // namespace
