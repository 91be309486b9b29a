// Fuzz target of the run-length pictures: the header, the bounded decoder and
// drawing onto a small surface (clipped, in every mode, into the picture
// cache).
//
// Input: the drawing point's x and y (signed bytes), the mode, the alpha and
// a byte of choices (bit 0: cache the drawn picture under an id); the rest is
// the picture entry.
#include "fuzz_support.h"

#include "graphics/graph_sdl.h"
#include "graphics/image_cache.h"
#include "graphics/rle8_picture.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::InputParts input(data, size);
    const int x = int8_t(input.byte());
    const int y = int8_t(input.byte());
    const uint8_t mode = input.byte() % 3;
    const uint8_t alpha = input.byte();
    const bool cache = input.byte() & 1;
    const std::string entry = input.rest();
    const auto* bytes = reinterpret_cast<const uint8_t*>(entry.data());

    const RLE8Pic pic = readRLE8Pic(bytes, uint32_t(entry.size()));
    RLE8Pixels pixels;
    if (decodeRLE8Pic(pic, pixels) &&
        (pixels.indices.size() != size_t(pic.width) * size_t(pic.height) || pixels.mask.size() != pixels.indices.size()))
        abort();

    static CGraphSDL target(40, 30);
    const ZYR_RECT clip{3, 2, 30, 25};
    drawRLE8Pic(&target, x, y, pic, &clip, alpha, mode, cache ? 1 : -1);
    clearPictureCaches();
    return 0;
}
