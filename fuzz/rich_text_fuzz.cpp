// Fuzz target of rich text: the layout of any byte string at any size and
// wrap width, and drawing it onto a small surface with the game's fonts (the
// Debian fonts the demo data copies, linked into the working folder).
//
// Input: the size (a byte; 0 stands for a negative size, the default), the
// wrap width (16-bit little-endian), a byte of choices (bit 0: colour codes
// on, bit 1: draw); the rest is the text (up to its first 0 byte).
#include "fuzz_support.h"

#include "graphics/graph_sdl.h"
#include "graphics/image_cache.h"
#include "graphics/rich_text.h"

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void prepareFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    mkdir("resource", 0755);
    if (symlink("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "resource/MSYH.TTF") != 0 ||
        symlink("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "resource/consola.ttf") != 0)
        abort();
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0 || TTF_Init() != 0)
        abort();
    // Registered before the drawing surface exists, so it runs after the
    // surface has given its font back: the pool closes every font at exit.
    atexit(releaseFontPool);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    prepareFonts();
    fuzz::InputParts input(data, size);
    const uint8_t sizeByte = input.byte();
    const int32_t textSize = sizeByte == 0 ? -1 : sizeByte;
    const int32_t wrap = input.le16();
    const uint8_t choices = input.byte();
    const std::string text = input.rest(); // c_str() ends it at its first 0 byte

    layoutRichText(text.c_str(), textSize, wrap);
    if (choices & 2) {
        static CGraphSDL target(64, 48);
        const ZYR_RECT box{-4, 2, wrap, 40};
        const ZYR_RECT clip{0, 0, 60, 44};
        const ZYR_COLOR white(255, 255, 255, 255);
        drawRichText(&target, &box, text.c_str(), &clip, &white, choices & 1);
    }
    clearPictureCaches();
    releaseFontPool(); // the sizes no longer in use
    return 0;
}
