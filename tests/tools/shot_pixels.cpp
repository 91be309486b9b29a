/*
 * Turns an image file into a plain array of colours and answers geometric and colour questions
 * about it. Loading goes through SDL surfaces that are freed before returning, so callers hold
 * only the copied pixels. The search for lit parts reads that array, while the box and colour
 * helpers work on their arguments alone. Nothing is shared between calls.
 */
#include "shot_pixels.h"

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#include <algorithm>
#include <cstdlib>

Shot loadShot(const std::string& path)
{
    Shot shot;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded)
        return shot;
    // The masks fix red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, which the shifts
    // below rely on whatever format the file had.
    SDL_Surface* rgb = SDL_CreateRGBSurface(SDL_SWSURFACE, loaded->w, loaded->h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (rgb) {
        // Turns blending off, so the blit copies colours as stored instead of mixing translucent
        // pixels with the new surface's black.
        SDL_SetAlpha(loaded, 0, 255);
        SDL_BlitSurface(loaded, nullptr, rgb, nullptr);
        shot.width = rgb->w;
        shot.height = rgb->h;
        shot.pixels.resize(size_t(rgb->w) * size_t(rgb->h));
        SDL_LockSurface(rgb);
        for (int y = 0; y < rgb->h; ++y) {
            // The pitch counts bytes and may exceed four per pixel, so the row is found through a
            // byte pointer before the cast.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) +
                                                                y * rgb->pitch);
            for (int x = 0; x < rgb->w; ++x)
                shot.pixels[size_t(y) * size_t(rgb->w) + size_t(x)] = {int((row[x] >> 16) & 0xFF),
                                                                       int((row[x] >> 8) & 0xFF), int(row[x] & 0xFF)};
        }
        SDL_UnlockSurface(rgb);
        SDL_FreeSurface(rgb);
    }
    SDL_FreeSurface(loaded);
    return shot;
}

std::vector<PixelBox> litParts(const Shot& shot, const PixelBox& wanted, int threshold)
{
    // Clipping keeps every later read within the shot; an empty shot or a box wholly outside it
    // leaves no width or height.
    const PixelBox area{std::max(wanted.left, 0), std::max(wanted.top, 0), std::min(wanted.right, shot.width - 1),
                        std::min(wanted.bottom, shot.height - 1)};
    std::vector<PixelBox> parts;
    if (area.width() <= 0 || area.height() <= 0)
        return parts;
    std::vector<char> seen(size_t(area.width()) * size_t(area.height()), 0);
    auto index = [&area](int x, int y) { return size_t(y - area.top) * size_t(area.width()) + size_t(x - area.left); };
    auto lit = [&](int x, int y) { return shot.at(x, y).brightest() >= threshold; };
    std::vector<std::pair<int, int>> stack;
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x) {
            if (seen[index(x, y)] || !lit(x, y))
                continue;
            PixelBox box{x, y, x, y};
            seen[index(x, y)] = 1;
            stack.push_back({x, y});
            // Flood fill with its own stack, so a large lit part cannot exhaust the call stack.
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px),
                       std::max(box.bottom, py)};
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < area.left || nx > area.right || ny < area.top || ny > area.bottom ||
                            seen[index(nx, ny)] || !lit(nx, ny))
                            continue;
                        // Marked when pushed, not when popped, so a pixel with several lit
                        // neighbours is stacked only once.
                        seen[index(nx, ny)] = 1;
                        stack.push_back({nx, ny});
                    }
            }
            parts.push_back(box);
        }
    std::sort(parts.begin(), parts.end(), [](const PixelBox& a, const PixelBox& b) { return a.left < b.left; });
    return parts;
}

int colourDistance(const ShotPixel& a, const ShotPixel& b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

PixelBox commonPart(const PixelBox& a, const PixelBox& b)
{
    // Boxes 0 to 4 and 8 to 9 across give left 8 and right 4, a width of -3.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool boxesCross(const PixelBox& a, const PixelBox& b, int least)
{
    // Columns 10 to 20 and 19 to 30 share two, enough for a `least` of 2 but not 3.
    const PixelBox common = commonPart(a, b);
    return common.width() >= least && common.height() >= least;
}
