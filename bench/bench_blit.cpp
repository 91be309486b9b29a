// Full-screen (640 x 480) blits against a memcpy of the window's bytes.
//
// Every blit benchmark reports "x_memcpy": its fastest frame divided by the
// fastest memcpy of the window's 640 x 480 x 4 bytes, measured in the same
// run.  Both sides are the fastest of many: a mean against a minimum would
// fold the machine's noise (interrupts, other load, a shared host's steal
// time) into the figure, which then differed from machine to machine by
// that alone.  The benchmark's own time is still the mean.  BM_Memcpy also
// reports "avx2": whether the AVX2 clones of the row kernels are the ones
// that run.  Runs headless on SDL's dummy video driver.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_timing.h"
#include "graphics/graph_sdl.h"
#include "graphics/pixel_ops.h"
#include "files/settings.h"
#include "graphics/surface_factory.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The window surface and the video set-up, made once for the whole run.
CGraphInterface* window()
{
    static CGraphInterface* screen = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        OpenGL = 0;
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE);
        ScreenSurface = createScreenSurface(kWidth, kHeight, 0);
        return ScreenSurface;
    }();
    return screen;
}

// Nanoseconds of one memcpy of the window's bytes (best of many).
double memcpyNanoseconds()
{
    static double best = [] {
        const size_t bytes = size_t(window()->getSDLSurface()->pitch) * kHeight;
        std::vector<uint8_t> from(bytes, 7), to(bytes);
        return fastestNanoseconds(300, [&] { std::memcpy(to.data(), from.data(), bytes); });
    }();
    return best;
}

// Runs `frame` per iteration and reports its fastest time as a multiple of
// the fastest memcpy.
template <typename Frame>
void measure(benchmark::State& state, Frame frame)
{
    const double baseline = memcpyNanoseconds();
    state.counters["x_memcpy"] = fastestIterationNanoseconds(state, frame) / baseline;
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

// A picture with some variety in every channel (no black, so no key pixels).
void paint(CGraphInterface* s, bool translucent)
{
    SDL_Surface* sdl = s->getSDLSurface();
    SDL_LockSurface(sdl);
    const int bpp = sdl->format->BytesPerPixel;
    for (int y = 0; y < sdl->h; ++y) {
        uint8_t* p = static_cast<uint8_t*>(sdl->pixels) + y * sdl->pitch;
        for (int x = 0; x < sdl->w; ++x, p += bpp) {
            p[0] = uint8_t(1 + x);
            p[1] = uint8_t(1 + y);
            p[2] = uint8_t(1 + x + y);
            if (bpp == 4)
                p[3] = translucent ? uint8_t(x * 255 / kWidth) : 255;
        }
    }
    SDL_UnlockSurface(sdl);
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t bytes = size_t(window()->getSDLSurface()->pitch) * kHeight;
    std::vector<uint8_t> from(bytes, 7), to(bytes);
    measure(state, [&] { std::memcpy(to.data(), from.data(), bytes); });
    state.counters["avx2"] = __builtin_cpu_supports("avx2") ? 1 : 0;
}
BENCHMARK(BM_Memcpy);

// The game's off-screen format (24 bits, colour key 0) onto the window.
void BM_OpaqueBlit24KeyedToWindow(benchmark::State& state)
{
    std::unique_ptr<CGraphInterface> picture(createSurface(kWidth, kHeight, 0));
    paint(picture.get(), false);
    measure(state, [&] { picture->blitTo(window(), 0, 0); });
}
BENCHMARK(BM_OpaqueBlit24KeyedToWindow);

// A frame in the window's own format, without key or alpha.
void BM_OpaqueBlitSameFormatToWindow(benchmark::State& state)
{
    SDL_Surface* screen = window()->getSDLSurface();
    CGraphSDL frame;
    frame.sdlSurface = SDL_ConvertSurface(screen, screen->format, SDL_SWSURFACE);
    frame.setSize(kWidth, kHeight, 0);
    paint(&frame, false);
    measure(state, [&] { frame.blitTo(window(), 0, 0); });
}
BENCHMARK(BM_OpaqueBlitSameFormatToWindow);

// A 32-bit picture with per-pixel alpha onto the window (SDL blends).
void BM_AlphaBlendToWindow(benchmark::State& state)
{
    std::unique_ptr<CGraphInterface> picture(createSurface(kWidth, kHeight, 1));
    paint(picture.get(), true);
    measure(state, [&] { picture->blitTo(window(), 0, 0); });
}
BENCHMARK(BM_AlphaBlendToWindow);

// The same picture composed pixel by pixel onto a surface with alpha.
void BM_AlphaComposeToAlphaSurface(benchmark::State& state)
{
    std::unique_ptr<CGraphInterface> picture(createSurface(kWidth, kHeight, 1));
    std::unique_ptr<CGraphInterface> target(createSurface(kWidth, kHeight, 1));
    paint(picture.get(), true);
    paint(target.get(), false);
    measure(state, [&] { picture->blitTo(target.get(), 0, 0); });
}
BENCHMARK(BM_AlphaComposeToAlphaSurface);

// Dark and bright mode blits of a 24-bit picture onto the window.
void BM_ModeBlitToWindow(benchmark::State& state)
{
    std::unique_ptr<CGraphInterface> picture(createSurface(kWidth, kHeight, 0));
    paint(picture.get(), false);
    const uint8_t mode = uint8_t(state.range(0));
    const uint8_t alpha = uint8_t(state.range(1));
    SDL_Rect to{0, 0, 0, 0};
    measure(state, [&] {
        SDLBlitWithAlphaMode(picture->getSDLSurface(), nullptr, window()->getSDLSurface(), &to,
                             alpha, mode);
    });
}
BENCHMARK(BM_ModeBlitToWindow)
    ->ArgNames({"mode", "alpha"})
    ->Args({1, 255})
    ->Args({2, 255})
    ->Args({0, 128});

void BM_PresentSoftwareWindow(benchmark::State& state)
{
    CGraphInterface* screen = window();
    measure(state, [&] { screen->present(); });
}
BENCHMARK(BM_PresentSoftwareWindow);

} // namespace
