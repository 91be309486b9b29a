// The two picture caches, their limits from the settings, and picture files
// loaded through the file cache.
#include "graphics/image_cache.h"

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#include <cstring>

#include "files/compressed_file.h"
#include "graphics/bounded_picture.h"
#include "graphics/graph_sdl.h"
#include "files/file_services.h"
#include "files/settings.h"

CImageCache<int32_t> pictureIdCache;
CImageCache<std::string> pictureFileCache;

namespace {

template <class Key>
void applyLimit(CImageCache<Key>& cache, int64_t bytes)
{
    // A limit already set is kept. A setting of 0 or less leaves the limit at 0, and insert then
    // refuses every surface, because each charge is at least 100 bytes.
    if (cache.limit() != 0)
        return;
    // Clamped before narrowing: 4096 MiB is 4294967296 bytes, which a bare cast would turn into 0,
    // switching the cache off, instead of 4294967295.
    cache.setLimit(bytes <= 0 ? 0 : bytes > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(bytes));
    cache.installFunctions(surfaceCacheBytes, freeCachedSurface);
}

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Save thumbnails and replay pictures change while the game runs.
bool fileCacheable(const char* path)
{
    // A cached entry is found by path alone and never compared with the file, so a rewritten
    // picture under these folders would keep showing its old pixels.
    return !startsWith(path, "save/") && !startsWith(path, "replay/");
}

// Decodes a picture file read from disk or the pack set; null when it cannot
// be read or decoded.
SDL_Surface* decodePictureFile(const char* path)
{
    // A player's picture, beside a slot or a replay, only through its gate.
    if (const PictureBounds* bounds = playerPictureBounds(path))
        return decodeBoundedPng(path, *bounds);
    char* bytes = nullptr;
    int32_t length = 0;
    if (readWholeFile(path, bytes, &length) != 0 || bytes == nullptr)
        return nullptr;
    // The stream reads straight from `bytes` without copying them, so the buffer is deleted only
    // after decoding. The 1 passed to IMG_Load_RW makes it close the stream, even when decoding
    // fails.
    SDL_RWops* stream = SDL_RWFromMem(bytes, length);
    SDL_Surface* decoded = stream != nullptr ? IMG_Load_RW(stream, 1) : nullptr;
    deleteBuffer(bytes);
    return decoded;
}

} // namespace

uint32_t surfaceCacheBytes(SDL_Surface* surface)
{
    // A 640 x 480 surface with a pitch of 1920 is charged 1920 x 480 + 100 = 921700 bytes.
    return uint32_t(surface->pitch) * uint32_t(surface->h) + 100;
}

void freeCachedSurface(SDL_Surface* surface)
{
    SDL_FreeSurface(surface);
}

void applyCacheLimits()
{
    applyLimit(pictureIdCache, picCacheLimitBytes);
    applyLimit(pictureFileCache, pngPicCacheLimitBytes);
}

void clearPictureCaches()
{
    pictureIdCache.clear();
    pictureFileCache.clear();
}

SDL_Surface* copySDLSurface(SDL_Surface* surface)
{
    if (surface == nullptr)
        return nullptr;
    return SDL_ConvertSurface(surface, surface->format,
                              surface->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA | SDL_SWSURFACE));
}

int loadPictureFile(CGraphSDL* surface, const char* path)
{
    applyCacheLimits();
    if (path == nullptr || path[0] == '\0')
        return adoptPictureSurface(surface, nullptr);

    SDL_Surface* cached = pictureFileCache.find(path);
    // The surface gets its own copy, since a later insert may evict and free the cached one.
    if (cached != nullptr)
        return adoptPictureSurface(surface, copySDLSurface(cached));
    SDL_Surface* decoded = decodePictureFile(path);
    if (decoded != nullptr && fileCacheable(path)) {
        SDL_Surface* copy = copySDLSurface(decoded);
        // A false return means the copy exceeds the whole limit and still belongs to this
        // function, so it is freed here. The decoded original goes to the surface either way.
        if (copy != nullptr && !pictureFileCache.insert(path, copy))
            SDL_FreeSurface(copy);
    }
    return adoptPictureSurface(surface, decoded);
}

int adoptPictureSurface(CGraphSDL* surface, SDL_Surface* decoded)
{
    // Whatever the surface held must go before the pointer is overwritten, or it would leak.
    if (surface->sdlSurface != nullptr)
        surface->releaseSurface();
    surface->fullScreen = 0;
    surface->isScreen = 0;
    surface->sdlSurface = decoded;
    if (surface->sdlSurface == nullptr)
        return 0;
    surface->setSize(surface->sdlSurface->w, surface->sdlSurface->h, 0x80);
    surface->alphaFlag = (surface->sdlSurface->flags & SDL_SRCALPHA) != 0 ? 1 : 0;
    return surface->alphaFlag;
}
