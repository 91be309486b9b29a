#include "graphics/bounded_picture.h"

#include "base/log.h"
#include "files/file_services.h"
#include "graphics/graph_sdl.h"
#include "graphics/image_cache.h"

#include <SDL/SDL.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

uint32_t readBe32(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kSignatureSize = sizeof kPngSignature;
// A chunk's frame: length and type before its data, the checksum after.
constexpr size_t kChunkHead = 8;
constexpr size_t kChunkFrame = 12;
// The signature, then the IHDR chunk: length, type, 13 bytes, checksum.
constexpr size_t kPngHeaderSize = kSignatureSize + kChunkFrame + 13;
// A palette's transparency: one byte per entry at most.
constexpr uint32_t kTransparencyLimit = 256;

bool withinBounds(uint32_t width, uint32_t height, const PictureBounds& bounds)
{
    return width >= 1 && height >= 1 && width <= bounds.width && height <= bounds.height &&
           uint64_t(width) * height <= bounds.pixels;
}

bool isLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool typeIs(const uint8_t* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

std::string typeText(const uint8_t* type)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += isLetter(type[i]) ? char(type[i]) : '?';
    return text;
}

// The IHDR fields the image data's size follows from.
struct PngHeader {
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
};

PngHeader readHeader(const uint8_t* bytes)
{
    const uint8_t* data = bytes + kSignatureSize + kChunkHead;
    return {readBe32(data), readBe32(data + 4), data[8], data[9], data[12]};
}

// Samples per pixel of a colour type, 0 for one PNG does not have.
int channelsOf(int colourType)
{
    switch (colourType) {
    case 0: return 1; // grey
    case 2: return 3; // RGB
    case 3: return 1; // palette
    case 4: return 2; // grey and alpha
    case 6: return 4; // RGBA
    default: return 0;
    }
}

// The bytes the image data unpacks to: each row of each pass with its filter
// byte.
uint64_t imageDataBytes(const PngHeader& header)
{
    const uint64_t bitsPerPixel = uint64_t(channelsOf(header.colourType)) * uint64_t(header.bitDepth);
    const auto rows = [&](uint64_t width, uint64_t height) {
        return width == 0 || height == 0 ? 0 : height * (1 + (width * bitsPerPixel + 7) / 8);
    };
    if (header.interlace == 0)
        return rows(header.width, header.height);
    // Adam7: each pass's first column and row and its step.
    static const int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& pass : kPasses) {
        const uint64_t width = header.width > uint32_t(pass[0]) ? (header.width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const uint64_t height =
            header.height > uint32_t(pass[1]) ? (header.height - pass[1] + pass[3] - 1) / pass[3] : 0;
        total += rows(width, height);
    }
    return total;
}

// Unpacks the image data of the kept IDAT chunks into nothing, counting:
// "" when it ends within the `expected` bytes the rows need, else why not.
// The work stops one buffer past `expected`, whatever the data would give.
std::string checkImageData(const uint8_t* bytes, const std::vector<PngSpan>& kept, uint64_t expected)
{
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return "its image data cannot be unpacked";
    static thread_local uint8_t scratch[64 * 1024];
    uint64_t produced = 0;
    int result = Z_OK;
    for (const PngSpan& span : kept) {
        if (!typeIs(bytes + span.offset + 4, "IDAT"))
            continue;
        stream.next_in = const_cast<Bytef*>(bytes + span.offset + kChunkHead);
        stream.avail_in = uInt(span.length - kChunkFrame);
        // On while input is left or the last call filled the buffer (more
        // may be pending).
        bool more = stream.avail_in > 0;
        while (more) {
            stream.next_out = scratch;
            stream.avail_out = sizeof scratch;
            result = inflate(&stream, Z_NO_FLUSH);
            produced += sizeof scratch - stream.avail_out;
            const bool stuck = result == Z_BUF_ERROR; // nothing more from this piece
            if (stuck)
                result = Z_OK;
            more = !stuck && result == Z_OK && produced <= expected &&
                   (stream.avail_in > 0 || stream.avail_out == 0);
        }
        if (result != Z_OK || produced > expected)
            break;
    }
    inflateEnd(&stream);
    if (produced > expected)
        return "its image data unpack to more than the " + std::to_string(expected) + " bytes of its rows";
    if (result != Z_OK && result != Z_STREAM_END)
        return "its image data are damaged";
    if (result != Z_STREAM_END || produced < expected)
        return "its image data end before its rows";
    return "";
}

// The decoder's input: the kept chunks one after the other.
struct KeptReader {
    const uint8_t* bytes;
    const std::vector<PngSpan>* spans;
    size_t span = 0, offset = 0;
};

struct Decoding {
    KeptReader reader;
    const PictureBounds* bounds;
    png_structp png = nullptr;
    png_infop info = nullptr;
    SDL_Surface* surface = nullptr;
    char why[200] = {};
};

void failDecoding(png_structp png, png_const_charp message)
{
    auto* decoding = static_cast<Decoding*>(png_get_error_ptr(png));
    std::snprintf(decoding->why, sizeof decoding->why, "%s", message);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

void readKept(png_structp png, png_bytep out, png_size_t count)
{
    auto* decoding = static_cast<Decoding*>(png_get_error_ptr(png));
    KeptReader& reader = decoding->reader;
    while (count > 0) {
        if (reader.span >= reader.spans->size())
            png_error(png, "read past the picture's chunks");
        const PngSpan& span = (*reader.spans)[reader.span];
        const size_t taken = std::min(count, span.length - reader.offset);
        std::memcpy(out, reader.bytes + span.offset + reader.offset, taken);
        out += taken;
        count -= taken;
        reader.offset += taken;
        if (reader.offset == span.length) {
            ++reader.span;
            reader.offset = 0;
        }
    }
}

// Decodes the kept chunks into an 8-bit RGB or RGBA surface (RGBA when the
// picture has alpha or a transparent colour), or false with `why`.  Only
// plain data lives in this frame: the decoder's errors jump back to it.
bool decodeKept(Decoding& d)
{
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, failDecoding, ignoreWarning);
    if (!d.png || !(d.info = png_create_info_struct(d.png))) {
        std::snprintf(d.why, sizeof d.why, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    // The decoder's own limits, past the walk's: the sides, and what it may
    // set aside for one chunk or keep of the ancillary ones (none reach it
    // but a palette's transparency).
    png_set_user_limits(d.png, d.bounds->width, d.bounds->height);
    png_set_chunk_cache_max(d.png, 4);
    png_set_chunk_malloc_max(d.png, 1u << 20);
    png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_read_fn(d.png, nullptr, readKept);
    png_read_info(d.png, d.info);

    const int colourType = png_get_color_type(d.png, d.info);
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(d.png, d.info, PNG_INFO_tRNS) != 0;
    png_set_strip_16(d.png);
    png_set_packing(d.png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(d.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(d.png, d.info) < 8)
        png_set_expand_gray_1_2_4_to_8(d.png);
    if (png_get_valid(d.png, d.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(d.png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(d.png);
    const int passes = png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);

    const uint32_t width = png_get_image_width(d.png, d.info), height = png_get_image_height(d.png, d.info);
    const int bytesPerPixel = alpha ? 4 : 3;
    if (png_get_rowbytes(d.png, d.info) != size_t(width) * size_t(bytesPerPixel))
        png_error(d.png, "unexpected row layout");
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    const Uint32 red = 0x000000FF, green = 0x0000FF00, blue = 0x00FF0000, opacity = alpha ? 0xFF000000 : 0;
#else
    const Uint32 red = alpha ? 0xFF000000 : 0xFF0000, green = alpha ? 0x00FF0000 : 0x00FF00,
                 blue = alpha ? 0x0000FF00 : 0x0000FF, opacity = alpha ? 0x000000FF : 0;
#endif
    d.surface = SDL_CreateRGBSurface(SDL_SWSURFACE, int(width), int(height), bytesPerPixel * 8, red, green, blue,
                                     opacity);
    if (!d.surface)
        png_error(d.png, "out of memory");
    auto* pixels = static_cast<uint8_t*>(d.surface->pixels);
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < height; ++y)
            png_read_row(d.png, pixels + size_t(y) * size_t(d.surface->pitch), nullptr);
    // Nothing after the rows is read: the end chunk holds nothing a picture shows.
    return true;
}

SDL_Surface* decodePicture(const uint8_t* bytes, const std::vector<PngSpan>& kept, const PictureBounds& bounds,
                           std::string& why)
{
    Decoding decoding{{bytes, &kept}, &bounds};
    const bool decoded = decodeKept(decoding);
    png_destroy_read_struct(decoding.png ? &decoding.png : nullptr, decoding.info ? &decoding.info : nullptr,
                            nullptr);
    if (decoded)
        return decoding.surface;
    if (decoding.surface)
        SDL_FreeSurface(decoding.surface);
    why = decoding.why;
    return nullptr;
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

std::string walkPngChunks(const uint8_t* bytes, size_t length, const PictureBounds& bounds,
                          std::vector<PngSpan>& kept)
{
    kept.clear();
    kept.push_back({0, kPngHeaderSize}); // the signature and IHDR, read by readPngSize
    uint32_t chunks = 1;
    uint64_t ancillary = 0;
    bool palette = false, transparency = false, inImageData = false, imageDataEnded = false;
    size_t at = kPngHeaderSize;
    for (;;) {
        if (length - at < kChunkFrame)
            return "it ends before its end chunk";
        const uint32_t dataLength = readBe32(bytes + at);
        const uint8_t* type = bytes + at + 4;
        if (dataLength > 0x7FFFFFFFu || dataLength > length - at - kChunkFrame)
            return "its chunk at byte " + std::to_string(at) + " runs past the end of the file";
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3]))
            return "its chunk at byte " + std::to_string(at) + " has no name";
        if (++chunks > bounds.chunks)
            return "it holds more than " + std::to_string(bounds.chunks) + " chunks";
        const PngSpan span{at, kChunkFrame + dataLength};
        at += span.length;
        if (inImageData && !typeIs(type, "IDAT")) {
            inImageData = false;
            imageDataEnded = true;
        }
        if (typeIs(type, "IEND")) {
            if (!imageDataEnded)
                return "it holds no image data";
            kept.push_back(span);
            return ""; // whatever follows the end is not read
        }
        if (typeIs(type, "IDAT")) {
            if (imageDataEnded)
                return "its image data are split by other chunks";
            inImageData = true;
            kept.push_back(span);
        } else if (typeIs(type, "PLTE")) {
            if (palette || imageDataEnded || inImageData || transparency)
                return "its palette comes twice or out of order";
            palette = true;
            kept.push_back(span);
        } else if (typeIs(type, "tRNS") && !transparency && !imageDataEnded && dataLength <= kTransparencyLimit) {
            transparency = true;
            kept.push_back(span);
        } else if ((type[0] & 0x20) == 0) {
            return "it holds the unknown or repeated critical chunk " + typeText(type);
        } else {
            // Text, colour profiles and every other ancillary chunk: skipped.
            ancillary += dataLength;
            if (ancillary > bounds.ancillaryBytes)
                return "its ancillary chunks hold more than " + std::to_string(bounds.ancillaryBytes) + " bytes";
        }
    }
}

const PictureBounds* playerPictureBounds(const char* path)
{
    if (!path)
        return nullptr;
    while (std::strncmp(path, "./", 2) == 0)
        path += 2;
    if (std::strncmp(path, "save/", 5) == 0)
        return &kSlotPictureBounds;
    if (std::strncmp(path, "replay/", 7) == 0)
        return &kReplayPictureBounds;
    return nullptr;
}

CGraphInterface* loadBoundedPng(const char* path, const PictureBounds& bounds)
{
    SDL_Surface* decoded = decodeBoundedPng(path, bounds);
    if (!decoded)
        return nullptr;
    auto* surface = new CGraphSDL();
    adoptPictureSurface(surface, decoded);
    return surface;
}

SDL_Surface* decodeBoundedPng(const char* path, const PictureBounds& bounds)
{
    PlayerFileRead pass(bounds.kind);
    if (!fileExistsNow(path))
        return nullptr;
    char* buffer = nullptr;
    int32_t length = 0;
    const int32_t read = readWholeFileWithin(path, bounds.fileBytes, buffer, &length);
    std::unique_ptr<char[]> owner(buffer);
    if (read != 0) {
        if (read != kFileTooLarge)
            logWarning("Picture %s cannot be read; it is not shown.\n", path);
        return nullptr;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
    uint32_t width = 0, height = 0;
    if (!readPngSize(bytes, size_t(length), width, height)) {
        logWarning("Picture %s is no PNG picture; it is not shown.\n", path);
        return nullptr;
    }
    if (!withinBounds(width, height, bounds)) {
        logWarning("Picture %s of %u x %u is outside 1 x 1 to %u x %u and %u pixels; it is not shown.\n", path,
                   unsigned(width), unsigned(height), unsigned(bounds.width), unsigned(bounds.height),
                   unsigned(bounds.pixels));
        return nullptr;
    }
    std::vector<PngSpan> kept;
    std::string why = walkPngChunks(bytes, size_t(length), bounds, kept);
    const PngHeader header = readHeader(bytes);
    if (why.empty() && channelsOf(header.colourType) == 0)
        why = "its colour type " + std::to_string(header.colourType) + " is unknown";
    if (why.empty())
        why = checkImageData(bytes, kept, imageDataBytes(header));
    SDL_Surface* decoded = why.empty() ? decodePicture(bytes, kept, bounds, why) : nullptr;
    if (!decoded)
        logWarning("Picture %s cannot be decoded (%s); it is not shown.\n", path, why.c_str());
    return decoded;
}
