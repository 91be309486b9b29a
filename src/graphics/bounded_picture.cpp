#include "graphics/bounded_picture.h"

#include "base/log.h"
#include "files/file_services.h"
#include "graphics/graph_sdl.h"
#include "graphics/image_cache.h"

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#include <cstring>
#include <memory>

namespace {

uint32_t readBe32(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The signature, then the IHDR chunk: length, type, 13 bytes, checksum.
constexpr size_t kPngHeaderSize = 8 + 4 + 4 + 13 + 4;

bool withinBounds(uint32_t width, uint32_t height, const PictureBounds& bounds)
{
    return width >= 1 && height >= 1 && width <= bounds.width && height <= bounds.height &&
           uint64_t(width) * height <= bounds.pixels;
}

} // namespace

bool readPngSize(const uint8_t* bytes, size_t length, uint32_t& width, uint32_t& height)
{
    if (length < kPngHeaderSize || memcmp(bytes, kPngSignature, sizeof kPngSignature) != 0 ||
        readBe32(bytes + 8) != 13 || memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    width = readBe32(bytes + 16);
    height = readBe32(bytes + 20);
    return true;
}

CGraphInterface* loadBoundedPng(const char* path, const PictureBounds& bounds)
{
    if (!fileExistsNow(path))
        return nullptr;
    char* buffer = nullptr;
    int32_t length = 0;
    const int32_t read = readWholeFileWithin(path, bounds.fileBytes, buffer, &length);
    std::unique_ptr<char[]> bytes(buffer);
    if (read != 0) {
        if (read != kFileTooLarge)
            logWarning("Picture %s cannot be read; it is not shown.\n", path);
        return nullptr;
    }
    uint32_t width = 0, height = 0;
    if (!readPngSize(reinterpret_cast<const uint8_t*>(buffer), size_t(length), width, height)) {
        logWarning("Picture %s is no PNG picture; it is not shown.\n", path);
        return nullptr;
    }
    if (!withinBounds(width, height, bounds)) {
        logWarning("Picture %s of %u x %u is outside 1 x 1 to %u x %u and %u pixels; it is not shown.\n", path,
                   unsigned(width), unsigned(height), unsigned(bounds.width), unsigned(bounds.height),
                   unsigned(bounds.pixels));
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromMem(buffer, length);
    SDL_Surface* decoded = stream ? IMG_LoadPNG_RW(stream) : nullptr;
    if (stream)
        SDL_RWclose(stream);
    bytes.reset();
    if (!decoded) {
        logWarning("Picture %s cannot be decoded (%s); it is not shown.\n", path, IMG_GetError());
        return nullptr;
    }
    auto* surface = new CGraphSDL();
    adoptPictureSurface(surface, decoded);
    return surface;
}
