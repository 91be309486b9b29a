// What a font a player hands the game costs.  One glyph of a font whose glyph
// programs loop long (tests/support/hostile_fonts.h), drawn as the game draws
// it (light hinting: the programs never run) and with the font library's
// default hinting (they run), and of the game's own font both ways; the
// trial of a font before it is taken (the game's font, the slow one, one
// whose glyphs are refused, a font of boxes); a font change naming a 64 MiB
// file that is no font, the first time (it is read whole) and once it is
// known (it is not read again).
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/log.h"
#include "files/settings.h"
#include "graphics/fonts.h"
#include "graphics/graph_sdl.h"
#include "support/hostile_fonts.h"

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// SDL, the fonts library and a data folder holding the game's two fonts
// (from the system's font packages), made once for the program.
class World {
public:
    static World& get()
    {
        static World world;
        return world;
    }
    ~World()
    {
        releaseFontPool();
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    // A name not used before in resource/: each is a file the game has not met.
    std::string freshName(const char* stem) { return "resource/" + std::string(stem) + std::to_string(++named_) + ".ttf"; }

    const std::string gameFont = readBytes("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");

private:
    World()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE);
        TTF_Init();
        resetSettingsGlobals();
        previous_ = fs::current_path();
        char pattern[] = "/tmp/mirel-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        fs::create_directories(folder_ / "resource");
        writeBytes(folder_ / "resource/MSYH.TTF", gameFont);
        fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", folder_ / "resource/consola.ttf");
        fs::current_path(folder_);
        std::snprintf(fontPath, sizeof fontPath, "%s", "resource/MSYH.TTF");
    }

    fs::path previous_;
    fs::path folder_;
    int named_ = 0;
};

// One glyph (中) at 20 pixels from the font's bytes, hinted lightly (0, as
// the game does) or as the library does by default (1); the font's glyph cache is emptied
// before each, so that every iteration loads and draws the glyph anew.
void drawOneGlyph(benchmark::State& state, const std::string& bytes)
{
    World::get();
    TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1, 20);
    if (font == nullptr) {
        state.SkipWithError("the font does not open");
        return;
    }
    const int hinting = state.range(0) == 0 ? TTF_HINTING_LIGHT : TTF_HINTING_NORMAL;
    const Uint16 text[] = {0xFEFF, 0x4E2D, 0};
    const SDL_Color white{255, 255, 255, 0};
    for (auto _ : state) {
        TTF_SetFontHinting(font, hinting); // empties the glyph cache
        SDL_Surface* glyph = TTF_RenderUNICODE_Blended(font, text, white);
        benchmark::DoNotOptimize(glyph);
        SDL_FreeSurface(glyph);
    }
    TTF_CloseFont(font);
}

void BM_GlyphOfTheSlowFont(benchmark::State& state)
{
    drawOneGlyph(state, slowFont());
}
BENCHMARK(BM_GlyphOfTheSlowFont)->ArgName("programs_run")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_GlyphOfTheGamesFont(benchmark::State& state)
{
    drawOneGlyph(state, World::get().gameFont);
}
BENCHMARK(BM_GlyphOfTheGamesFont)->ArgName("programs_run")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The trial of a font the game has not met (its file read, the sample drawn
// at the trial's sizes); the processor time the trial counted is reported.
void trial(benchmark::State& state, const std::string& bytes, bool taken)
{
    World& world = World::get();
    double counted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = world.freshName("tried");
        writeBytes(path, bytes);
        state.ResumeTiming();
        const FontTrial verdict = tryFont(path.c_str());
        counted += verdict.seconds;
        if (verdict.taken() != taken)
            state.SkipWithError(("unexpected verdict: " + verdict.reason).c_str());
        state.PauseTiming();
        fs::remove(path);
        releaseFontPool();
        state.ResumeTiming();
    }
    state.counters["counted_ms"] = benchmark::Counter(1000 * counted, benchmark::Counter::kAvgIterations);
}

void BM_TrialOfTheGamesFont(benchmark::State& state)
{
    trial(state, World::get().gameFont, true);
}
BENCHMARK(BM_TrialOfTheGamesFont)->Unit(benchmark::kMillisecond);

void BM_TrialOfTheSlowFont(benchmark::State& state)
{
    trial(state, slowFont(), true);
}
BENCHMARK(BM_TrialOfTheSlowFont)->Unit(benchmark::kMillisecond);

void BM_TrialOfAFontThatRefusesGlyphs(benchmark::State& state)
{
    trial(state, refusingFont(u""), false);
}
BENCHMARK(BM_TrialOfAFontThatRefusesGlyphs)->Unit(benchmark::kMillisecond);

void BM_TrialOfAFontOfBoxes(benchmark::State& state)
{
    trial(state, boxFont(), true);
}
BENCHMARK(BM_TrialOfAFontOfBoxes)->Unit(benchmark::kMillisecond);

// A font change naming a 64 MiB file of zeros (no font; the most a font may
// hold): a file not met before (0: read whole, then known) or the same file
// again (1: known, not read).  The game's font stands in either way.
void BM_FontChangeNamingAFileThatIsNoFont(benchmark::State& state)
{
    World& world = World::get();
    const uint64_t bound = 64 * (uint64_t(1) << 20);
    std::string path = world.freshName("nofont");
    writeBytes(path, "");
    fs::resize_file(path, bound);
    CGraphSDL surface(8, 8);
    surface.setChineseFont(path.c_str(), 20); // met once
    for (auto _ : state) {
        if (state.range(0) == 0) {
            state.PauseTiming();
            fs::remove(path);
            path = world.freshName("nofont");
            writeBytes(path, "");
            fs::resize_file(path, bound);
            state.ResumeTiming();
        }
        surface.setChineseFont(path.c_str(), 20);
    }
    fs::remove(path);
}
BENCHMARK(BM_FontChangeNamingAFileThatIsNoFont)->ArgName("known")->Arg(0)->Arg(1)->Iterations(8)->Unit(
    benchmark::kMicrosecond);

} // namespace
