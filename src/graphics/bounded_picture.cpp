#include "graphics/bounded_picture.h"

#include "base/base_callouts.h"
#include "base/log.h"
#include "files/file_services.h"
#include "graphics/graph_sdl.h"
#include "graphics/graphics_seams.h"
#include "graphics/image_cache.h"

#include <SDL/SDL.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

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
// The decoder is handed its bytes in pieces of this size at most, with a
// pause point after each (a few milliseconds of the slowest image data).
constexpr size_t kDecoderPiece = 64 * 1024;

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

// Adam7's passes: each one's first column and row and their steps.
constexpr int kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
// A picture not interlaced: one pass of every column and row.
constexpr int kWholePicture[4] = {0, 0, 1, 1};

// The columns (or rows) of `side` a pass holds, from `first` in steps of `step`.
uint32_t passExtent(uint32_t side, int first, int step)
{
    return side > uint32_t(first) ? (side - uint32_t(first) + uint32_t(step) - 1) / uint32_t(step) : 0;
}

// The passes of a picture: Adam7's seven, or the whole picture.
template <typename Visit>
void forEachPass(uint32_t width, uint32_t height, bool interlaced, Visit visit)
{
    if (!interlaced) {
        visit(width, height);
        return;
    }
    for (const auto& pass : kAdam7)
        visit(passExtent(width, pass[0], pass[2]), passExtent(height, pass[1], pass[3]));
}

// The bytes the image data unpack to.
uint64_t imageDataBytes(const PngHeader& header)
{
    return pngRowBytes(header.width, header.height, channelsOf(header.colourType), header.bitDepth,
                       header.interlace != 0);
}

// The picture's rows the decoder hands over, one per row of each pass that
// holds pixels.
uint32_t decodedRows(uint32_t width, uint32_t height, bool interlaced)
{
    uint32_t rows = 0;
    forEachPass(width, height, interlaced, [&](uint32_t passWidth, uint32_t passHeight) {
        if (passWidth != 0)
            rows += passHeight;
    });
    return rows;
}

// What went wrong in the image data, said as the walk says it.
enum class ImageDataFault { None, Short, Damaged, Overlong };

struct Decoding {
    const uint8_t* bytes;
    const PictureBounds* bounds;
    png_structp png = nullptr;
    png_infop info = nullptr;
    SDL_Surface* surface = nullptr;
    bool interlaced = false;
    int bytesPerPixel = 0;
    bool inImageData = false;
    uint32_t rowsWanted = 0, rowsDone = 0;
    ImageDataFault fault = ImageDataFault::None;
    char why[200] = {};
};

Decoding& decodingOf(png_structp png)
{
    return *static_cast<Decoding*>(png_get_error_ptr(png));
}

void failDecoding(png_structp png, png_const_charp message)
{
    Decoding& decoding = decodingOf(png);
    // The decoder's words for image data that end before the end of their
    // stream, or that zlib cannot unpack.
    if (decoding.inImageData && std::strstr(message, "Not enough compressed data"))
        decoding.fault = ImageDataFault::Short;
    else if (decoding.inImageData && std::strstr(message, "Decompression error"))
        decoding.fault = ImageDataFault::Damaged;
    std::snprintf(decoding.why, sizeof decoding.why, "%s", message);
    png_longjmp(png, 1);
}

// The decoder's warnings before the image data (a transparency chunk it
// drops) are no fault.  In the image data, one says that they unpack past the
// rows, one that bytes follow their end (harmless: they are not unpacked),
// and every other that zlib found them damaged.
void noteWarning(png_structp png, png_const_charp message)
{
    Decoding& decoding = decodingOf(png);
    if (!decoding.inImageData || decoding.fault != ImageDataFault::None ||
        std::strstr(message, "Extra compression data"))
        return;
    decoding.fault =
        std::strstr(message, "Extra compressed data") ? ImageDataFault::Overlong : ImageDataFault::Damaged;
}

// The header and palette are read: sets the decoder's transformations to
// 8-bit RGB or RGBA (RGBA when the picture has alpha or a transparent colour)
// and makes the surface the rows go to.
void headerRead(png_structp png, png_infop info)
{
    Decoding& d = decodingOf(png);
    const int colourType = png_get_color_type(png, info);
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_strip_16(png);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    // The passes come as they are, each row of one once: rowRead places
    // their pixels.
    png_read_update_info(png, info);

    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    d.bytesPerPixel = alpha ? 4 : 3;
    if (png_get_rowbytes(png, info) != size_t(width) * size_t(d.bytesPerPixel))
        png_error(png, "unexpected row layout");
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    const Uint32 red = 0x000000FF, green = 0x0000FF00, blue = 0x00FF0000, opacity = alpha ? 0xFF000000 : 0;
#else
    const Uint32 red = alpha ? 0xFF000000 : 0xFF0000, green = alpha ? 0x00FF0000 : 0x00FF00,
                 blue = alpha ? 0x0000FF00 : 0x0000FF, opacity = alpha ? 0x000000FF : 0;
#endif
    d.surface = SDL_CreateRGBSurface(SDL_SWSURFACE, int(width), int(height), d.bytesPerPixel * 8, red, green, blue,
                                     opacity);
    if (!d.surface)
        png_error(png, "out of memory");
    d.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    d.rowsWanted = decodedRows(width, height, d.interlaced);
    d.inImageData = true;
}

// A row of a pass, unpacked and transformed: its pixels to their places.
void rowRead(png_structp png, png_bytep row, png_uint_32 number, int pass)
{
    Decoding& d = decodingOf(png);
    if (!row)
        return;
    const int* place = d.interlaced && pass >= 0 && pass < 7 ? kAdam7[pass] : kWholePicture;
    const uint64_t y = uint64_t(place[1]) + uint64_t(number) * uint64_t(place[3]);
    if (d.rowsDone >= d.rowsWanted || y >= uint64_t(d.surface->h))
        png_error(png, "a row past the picture's");
    ++d.rowsDone;
    auto* out = static_cast<uint8_t*>(d.surface->pixels) + size_t(y) * size_t(d.surface->pitch);
    const size_t pixel = size_t(d.bytesPerPixel);
    if (place == kWholePicture) {
        std::memcpy(out, row, size_t(d.surface->w) * pixel);
        return;
    }
    for (size_t x = size_t(place[0]), from = 0; x < size_t(d.surface->w); x += size_t(place[2]), from += pixel)
        std::memcpy(out + x * pixel, row + from, pixel);
}

// Hands the kept chunks to the decoder, which unpacks the image data once,
// row by row, into the surface; false with `why` when it refuses them.  Only
// plain data lives in this frame: the decoder's errors jump back to it.
bool decodeKept(Decoding& d, const std::vector<PngSpan>& kept)
{
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, failDecoding, noteWarning);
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
    png_set_progressive_read_fn(d.png, &d, headerRead, rowRead, nullptr);
    // The decoder is handed the chunks a piece at a time, with a pause point
    // after each: image data within their bound can still unpack slowly
    // (megabytes of empty compressed blocks take most of a second), and the
    // game answers its input meanwhile.  The pause point is called between
    // the decoder's calls, never inside one, so the game's quit it may throw
    // passes no frame of the decoder.
    for (const PngSpan& span : kept) {
        if (pictureDecoderWatch)
            pictureDecoderWatch(d.bytes + span.offset, span.length);
        for (size_t from = 0; from < span.length; from += kDecoderPiece) {
            png_process_data(d.png, d.info, const_cast<png_bytep>(d.bytes + span.offset + from),
                             std::min(kDecoderPiece, span.length - from));
            if (baseCallouts.pausePoint)
                baseCallouts.pausePoint();
        }
    }
    // The end chunk is read: the image data have ended (the decoder refuses
    // data whose stream goes on to it), and have given every row or not.
    if (d.fault == ImageDataFault::None && d.rowsDone < d.rowsWanted)
        d.fault = ImageDataFault::Short;
    return d.fault == ImageDataFault::None;
}

SDL_Surface* decodePicture(const uint8_t* bytes, const std::vector<PngSpan>& kept, const PictureBounds& bounds,
                           uint64_t rowBytes, std::string& why)
{
    Decoding decoding{bytes, &bounds};
    // The decoder and a surface half made go also when a pause point throws
    // the game's quit.
    struct Release {
        Decoding& d;
        ~Release()
        {
            png_destroy_read_struct(d.png ? &d.png : nullptr, d.info ? &d.info : nullptr, nullptr);
            if (d.surface)
                SDL_FreeSurface(d.surface);
        }
    } release{decoding};
    if (decodeKept(decoding, kept))
        return std::exchange(decoding.surface, nullptr);
    switch (decoding.fault) {
    case ImageDataFault::Overlong:
        why = "its image data unpack to more than the " + std::to_string(rowBytes) + " bytes of its rows";
        break;
    case ImageDataFault::Damaged: why = "its image data are damaged"; break;
    case ImageDataFault::Short: why = "its image data end before its rows"; break;
    case ImageDataFault::None: why = decoding.why; break;
    }
    return nullptr;
}

} // namespace

uint64_t pngRowBytes(uint32_t width, uint32_t height, int channels, int bitDepth, bool interlaced)
{
    const uint64_t bitsPerPixel = uint64_t(channels) * uint64_t(bitDepth);
    uint64_t total = 0;
    forEachPass(width, height, interlaced, [&](uint64_t passWidth, uint64_t passHeight) {
        if (passWidth != 0 && passHeight != 0)
            total += passHeight * (1 + (passWidth * bitsPerPixel + 7) / 8);
    });
    return total;
}

// Unpacking costs by what it reads: empty compressed blocks read for long and
// give nothing.  Image data past this bound are not packed rows but work.
uint64_t packedImageDataBound(uint64_t rowBytes)
{
    return rowBytes + (rowBytes >> 12) + (rowBytes >> 14) + (rowBytes >> 25) + 13 + rowBytes / 1024;
}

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
    uint64_t ancillary = 0, imageData = 0;
    // What the header's rows may be packed in (unbounded for a colour type
    // PNG does not have: that is refused after the walk).
    const PngHeader header = readHeader(bytes);
    const uint64_t rows = imageDataBytes(header);
    const uint64_t imageDataBound = channelsOf(header.colourType) != 0 ? packedImageDataBound(rows) : UINT64_MAX;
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
            imageData += dataLength;
            if (imageData > imageDataBound)
                return "its image data pass the " + std::to_string(imageDataBound) + " bytes its " +
                       std::to_string(rows) + " bytes of rows pack into";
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
    SDL_Surface* decoded = why.empty() ? decodePicture(bytes, kept, bounds, imageDataBytes(header), why) : nullptr;
    if (!decoded)
        logWarning("Picture %s cannot be decoded (%s); it is not shown.\n", path, why.c_str());
    return decoded;
}
