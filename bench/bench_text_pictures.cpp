// Text and pictures per call: decoding and drawing a full-screen run-length
// picture, drawing a cached picture by id (against a plain blit of the same
// surface), a cached picture file, laying out rich text of growing length
// and drawing a 2,000-character rich text with real fonts.
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/graph_sdl.h"
#include "graphics/image_cache.h"
#include "graphics/picture_id.h"
#include "graphics/pixel_ops.h"
#include "graphics/rich_text.h"
#include "graphics/rle8_picture.h"
#include "files/settings.h"
#include "base/game_palette.h"
#include "files/record_files.h"

namespace fs = std::filesystem;

namespace {

// SDL, the fonts library, a palette, the caches and a data folder holding the
// two fonts (from the system's font packages), made once for the program.
class World {
public:
    static World& get()
    {
        static World world;
        return world;
    }
    ~World()
    {
        clearPictureCaches();
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

private:
    World()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE);
        TTF_Init();
        resetSettingsGlobals();
        for (int i = 0; i < 256; ++i) {
            GamePalette[i][0] = uint8_t(i % 64);
            GamePalette[i][1] = uint8_t((i / 4) % 64);
            GamePalette[i][2] = uint8_t(1 + i % 63);
        }
        previous_ = fs::current_path();
        char pattern[] = "/tmp/mirel-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        fs::create_directories(folder_ / "resource");
        fs::copy_file("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", folder_ / "resource/MSYH.TTF");
        fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                      folder_ / "resource/consola.ttf");
        fs::current_path(folder_);
        std::snprintf(fontPath, sizeof fontPath, "%s", "resource/MSYH.TTF");
        applyCacheLimits();
    }

    fs::path previous_;
    fs::path folder_;
};

// A 640 x 480 picture: every row holds four runs of 60 pixels (what fits a
// row's 255 bytes), the gaps between them transparent.
std::string fullScreenPicture()
{
    const int w = 640, h = 480;
    std::vector<uint8_t> indices(size_t(w) * h), mask(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            indices[size_t(y) * w + x] = uint8_t(1 + (x + y) % 250);
            mask[size_t(y) * w + x] = (x + 7 * y) % 160 < 60;
        }
    return encodeRLE8Pic(w, h, 0, 0, indices.data(), mask.data());
}

RLE8Pic viewOf(const std::string& entry)
{
    return readRLE8Pic(reinterpret_cast<const uint8_t*>(entry.data()), uint32_t(entry.size()));
}

void BM_DecodeFullScreenRLE8(benchmark::State& state)
{
    World::get();
    const std::string entry = fullScreenPicture();
    const RLE8Pic pic = viewOf(entry);
    RLE8Pixels pixels;
    if (!decodeRLE8Pic(pic, pixels))
        state.SkipWithError("the picture did not decode");
    for (auto _ : state) {
        decodeRLE8Pic(pic, pixels);
        benchmark::DoNotOptimize(pixels.indices.data());
    }
}
BENCHMARK(BM_DecodeFullScreenRLE8);

void BM_DrawFullScreenRLE8(benchmark::State& state)
{
    World::get();
    const std::string entry = fullScreenPicture();
    const RLE8Pic pic = viewOf(entry);
    CGraphSDL target(640, 480);
    for (auto _ : state)
        drawRLE8Pic(&target, 0, 0, pic, &target.bounds, 255, DRAW_NORMAL, -1);
}
BENCHMARK(BM_DrawFullScreenRLE8);

// A 200 x 200 sprite in the scene table, drawn once so that it is cached.
constexpr int kSprite = 200;

// The scene picture set of the benchmark, handed to the picture look-up.
IdxGrpPair scenePictures;

void BM_CachedPictureById(benchmark::State& state)
{
    World::get();
    std::vector<uint8_t> indices(kSprite * kSprite, 9), mask(kSprite * kSprite, 0);
    for (int i = 0; i < kSprite * kSprite; ++i)
        mask[size_t(i)] = (i % kSprite) % 100 < 80;
    const std::string entry = encodeRLE8Pic(kSprite, kSprite, 0, 0, indices.data(), mask.data());
    const int32_t ends[2] = {0, int32_t(entry.size())};
    splitIdxGrp(reinterpret_cast<const uint8_t*>(ends), 8,
                reinterpret_cast<const uint8_t*>(entry.data()), uint32_t(entry.size()),
                scenePictures, "bench.idx", "bench.grp");
    pictureTables.scene = &scenePictures;
    CGraphSDL target(640, 480);
    drawPictureById(&target, 100, 100, kScenePictureBase + 1, &target.bounds, 255, DRAW_NORMAL);
    for (auto _ : state)
        drawPictureById(&target, 100, 100, kScenePictureBase + 1, &target.bounds,
                        uint8_t(state.range(0)), DRAW_NORMAL);
    pictureTables.scene = nullptr;
    freeIdxGrp(scenePictures);
}
BENCHMARK(BM_CachedPictureById)->Arg(255)->Arg(128);

// The reference: the same blit of a keyed 24-bit surface of the sprite's size.
void BM_PlainBlitOfTheSameSize(benchmark::State& state)
{
    World::get();
    SDL_Surface* source = SDL_CreateRGBSurface(SDL_SWSURFACE, kSprite, kSprite, 24, 0xFF, 0xFF00,
                                               0xFF0000, 0);
    SDL_FillRect(source, nullptr, 0x202020);
    SDL_SetColorKey(source, SDL_SRCCOLORKEY, 0);
    CGraphSDL target(640, 480);
    SDL_Rect from{0, 0, kSprite, kSprite};
    for (auto _ : state) {
        SDL_Rect to{100, 100, kSprite, kSprite};
        SDLBlitWithAlphaMode(source, &from, target.sdlSurface, &to, uint8_t(state.range(0)), 0);
    }
    SDL_FreeSurface(source);
}
BENCHMARK(BM_PlainBlitOfTheSameSize)->Arg(255)->Arg(128);

void BM_CachedPictureFile(benchmark::State& state)
{
    World::get();
    {
        CGraphSDL picture(kSprite, kSprite);
        picture.fillRect(0, 0, kSprite, kSprite, 10, 20, 30, 255);
        picture.savePNG("sprite.png");
    }
    CGraphSDL warm;
    loadPictureFile(&warm, "sprite.png");
    for (auto _ : state) {
        CGraphSDL surface;
        benchmark::DoNotOptimize(loadPictureFile(&surface, "sprite.png"));
    }
}
BENCHMARK(BM_CachedPictureFile);

// Rich text of n characters: mostly double-byte, some single-byte, a colour
// or size code every few words and a line break every 50 characters.
std::string richText(int characters)
{
    std::string text;
    for (int i = 0; i < characters; ++i) {
        if (i % 50 == 49)
            text += '#';
        if (i % 23 == 0)
            text += "|r";
        if (i % 37 == 0)
            text += "|n";
        if (i % 5 == 4)
            text += char('a' + i % 26);
        else
            text += "中";
    }
    return text;
}

void BM_LayoutRichText(benchmark::State& state)
{
    const std::string text = richText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutRichText(text.c_str(), 20, 600));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LayoutRichText)->RangeMultiplier(2)->Range(500, 8000)->Complexity(benchmark::oN);

void BM_DrawRichText2000(benchmark::State& state)
{
    World::get();
    const std::string text = richText(2000);
    CGraphSDL target(640, 2000);
    const ZYR_COLOR white(255, 255, 255, 255);
    const ZYR_RECT box{0, 0, 640, 2000};
    int stopped = 0;
    for (auto _ : state)
        stopped = drawRichText(&target, &box, text.c_str(), nullptr, &white, true);
    if (stopped != int(text.size()))
        state.SkipWithError("the text did not fit the box");
}
BENCHMARK(BM_DrawRichText2000)->Unit(benchmark::kMillisecond);

} // namespace
