// Shared set-up of the picture and text tests: a temporary data folder entered
// as the working folder (with the two fonts copied in for the drawing tests),
// a known game palette, empty picture caches and picture tables (the tests'
// own, handed to the picture look-up as the game hands it the game data's),
// and helpers that write picture files and read back drawn pixels.
#pragma once

#include "surface_fixture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/game_palette.h"
#include "files/file_services.h"
#include "files/record_files.h"
#include "graphics/image_cache.h"
#include "graphics/picture_id.h"
#include "graphics/surface_factory.h"
#include "support/idx_grp_fill.h"
#include "support/temp_dir.h"

using SurfacePtr = std::unique_ptr<CGraphInterface>;

// The picture tables of the tests, under the names the game gives its own.
struct TestPictureTables {
    IdxGrpPair WorldMapPictures;
    IdxGrpPair ScenePictures;
    IdxGrpPair BattlePictures;
    IdxGrpPair EffectPictures;
    IdxGrpPair ActionFrames[kActionCount];
};
inline TestPictureTables testTables;

inline void installTestPictureTables()
{
    pictureTables = PictureTables{&testTables.WorldMapPictures, &testTables.ScenePictures,
                                  &testTables.BattlePictures, &testTables.EffectPictures, testTables.ActionFrames};
}

inline void freeTestPictureTables()
{
    freeIdxGrp(testTables.WorldMapPictures);
    freeIdxGrp(testTables.ScenePictures);
    freeIdxGrp(testTables.BattlePictures);
    freeIdxGrp(testTables.EffectPictures);
    for (IdxGrpPair& frames : testTables.ActionFrames)
        freeIdxGrp(frames);
    pictureTables = PictureTables{};
}

// Empties both caches and puts their limits back to "not set yet".
inline void resetPictureCaches()
{
    pictureIdCache.setLimit(0);
    pictureIdCache.installFunctions(nullptr, nullptr);
    pictureFileCache.setLimit(0);
    pictureFileCache.installFunctions(nullptr, nullptr);
}

// Palette entry i is (i % 64, (i / 4) % 64, 63 - i % 64): never black, and
// entries used by the tests differ in every component.
inline void setTestPalette()
{
    for (int i = 0; i < 256; ++i) {
        GamePalette[i][0] = uint8_t(i % 64);
        GamePalette[i][1] = uint8_t((i / 4) % 64);
        GamePalette[i][2] = uint8_t(63 - i % 64);
    }
}

inline std::array<int, 3> paletteRGB(int index, int factor)
{
    auto c = [&](int v) { return std::min(v * factor, 255); };
    return {c(GamePalette[index][0]), c(GamePalette[index][1]), c(GamePalette[index][2])};
}

inline std::array<int, 3> rgbAt(CGraphInterface* s, int x, int y)
{
    const ZYR_COLOR c = s->getPixel(x, y);
    return {c.red, c.green, c.blue};
}

// Fills a picture table from raw entries (an index/data pair in memory).
inline void fillPictureTable(IdxGrpPair& table, const std::vector<std::string>& entries)
{
    fillIdxGrp(table, entries);
}

// Writes a w x h PNG of one colour (made and saved by the engine's surfaces).
inline void writeSolidPng(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    SurfacePtr s(createSurface(w, h, 0));
    s->fillRect(0, 0, w, h, r, g, b, 255);
    ASSERT_EQ(s->savePNG(path.c_str()), 0) << path;
}

class PictureTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        enter_ = std::make_unique<ScopedChdir>(dir_.path());
        clearFileExistsCache();
        resetPictureCaches();
        setTestPalette();
        installTestPictureTables();
    }

    void TearDown() override
    {
        resetPictureCaches();
        freeTestPictureTables();
        std::memset(GamePalette, 0, sizeof GamePalette);
        enter_.reset();
        clearFileExistsCache();
        SurfaceTest::TearDown();
    }

    // Makes the folders on the way (relative to the data folder).
    void makeDirs(const std::string& relative) { dir_.makeDir(relative); }

    TempDir dir_;
    std::unique_ptr<ScopedChdir> enter_;
};

// With the Chinese font "resource/MSYH.TTF" and the English font
// "resource/consola.ttf" in the data folder, glyph offset 0.
class FontTest : public PictureTest {
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        dir_.write("resource/MSYH.TTF",
                   readFileBytes("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"));
        dir_.write("resource/consola.ttf",
                   readFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
        ASSERT_GT(dir_.read("resource/MSYH.TTF").size(), 0u) << "fonts-wqy-microhei missing";
        ASSERT_GT(dir_.read("resource/consola.ttf").size(), 0u) << "fonts-dejavu-core missing";
        std::snprintf(fontPath, sizeof fontPath, "%s", "resource/MSYH.TTF");
        glyphOffset = 0;
    }
};
