/*
 * Makes PNG files in memory, either through libpng, whose output is collected in a string, or by
 * hand from framed chunks with their own checksums. Other functions rework a finished file by
 * walking its chunks: they insert some after the header, add up the image data, or put deflate
 * blocks without output in front of the real ones. Those blocks are written bit by bit and always
 * fill whole bytes, so they can be joined as strings. Sizes that cannot be made, and errors of
 * libpng or zlib, end in exceptions.
 */
#include "support/png_files.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// The pointer libpng hands back is the string that pngFile registered with png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Given in place of null, for which libpng would use its own flush and take the string for a FILE.
void noFlush(png_structp)
{
}

// libpng requires that its error handler never returns; the exception ends the call and reaches
// the catch in pngFile.
void fail(png_structp, png_const_charp message)
{
    throw std::runtime_error(std::string("libpng: ") + message);
}

void appendBe32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(value >> shift);
}

// The chunks' checksum: CRC-32 as PNG defines it.
uint32_t crc32Of(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // The mask 0 - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

} // namespace

std::string pngChunk(const char type[4], const std::string& data)
{
    std::string out;
    // The length counts the data alone, while the checksum covers type and data: an empty chunk
    // has length 0 and a checksum over 4 bytes.
    appendBe32(out, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    appendBe32(out, crc32Of(body));
    return out;
}

namespace {

std::string chunk(const char type[4], const std::string& data)
{
    return pngChunk(type, data);
}

constexpr size_t kSignatureSize = 8;
constexpr size_t kChunkFrame = 12; // length, type, checksum
// 8 + 12 + 13 = 33, as the header chunk's data is always 13 bytes.
constexpr size_t kHeaderEnd = kSignatureSize + kChunkFrame + 13;

} // namespace

std::string withChunksAfterHeader(const std::string& png, const std::string& chunks)
{
    // Relies on the header chunk standing first, as PNG demands; a string shorter than 33 bytes
    // makes substr throw.
    return png.substr(0, kHeaderEnd) + chunks + png.substr(kHeaderEnd);
}

std::string pngOfImageData(uint32_t width, uint32_t height, const std::string& unpacked)
{
    std::string header;
    appendBe32(header, width);
    appendBe32(header, height);
    // Depth 8, colour type 2 (RGB), then three zeros; the explicit length keeps the string from
    // ending at the first zero.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    // The worst case is reserved first; compress2 then puts the real length in packedLength, and
    // the resize below cuts off the rest.
    uLongf packedLength = compressBound(uLong(unpacked.size()));
    std::string packed(packedLength, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength,
                  reinterpret_cast<const Bytef*>(unpacked.data()), uLong(unpacked.size()), 9) != Z_OK)
        throw std::runtime_error("zlib: cannot pack the image data");
    packed.resize(packedLength);
    return std::string("\x89PNG\r\n\x1A\n", kSignatureSize) + chunk("IHDR", header) + chunk("IDAT", packed) +
           chunk("IEND", "");
}

std::string pngFile(const PngShape& shape, uint32_t seed)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, nullptr);
    png_infop info = png_create_info_struct(png);
    try {
        png_set_write_fn(png, &out, appendBytes, noFlush);
        png_set_compression_level(png, shape.compression);
        if (shape.dataChunk != 0)
            png_set_compression_buffer_size(png, shape.dataChunk);
        png_set_IHDR(png, info, shape.width, shape.height, shape.bitDepth,
                     shape.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                     shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Bytes of a full row, without the filter byte libpng adds: 3 pixels of 16-bit RGBA take 3
        // * 4 * 2 = 24.
        const size_t rowBytes = size_t(shape.width) * (shape.alpha ? 4 : 3) * size_t(shape.bitDepth / 8);
        std::vector<uint8_t> row(rowBytes);
        uint32_t state = seed;
        const int passes = shape.interlaced ? png_set_interlace_handling(png) : 1;
        for (int pass = 0; pass < passes; ++pass) {
            // With interlacing libpng wants the whole picture again in each pass and picks out the
            // pixels it needs. Restarting the noise gives every pass the same rows; without it the
            // passes would mix different pictures.
            state = seed;
            for (uint32_t y = 0; y < shape.height; ++y) {
                if (seed != 0)
                    for (uint8_t& byte : row) {
                        state = state * 1103515245u + 12345u;
                        // The top byte is taken because the low bits of such a generator repeat
                        // after short periods.
                        byte = uint8_t(state >> 24);
                    }
                png_write_row(png, row.data());
            }
        }
        png_write_end(png, info);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);

    // Padding costs at least an empty chunk's 12 bytes, so a smaller gap leaves the file as it is.
    // From 100 to 150 bytes, the data are 150 - 100 - 12 = 38 and the chunk is 50.
    if (shape.fileBytes >= out.size() + kChunkFrame) {
        // Before the end chunk, which closes every file.
        const size_t end = out.size() - kChunkFrame;
        out.insert(end, chunk("prVt", std::string(shape.fileBytes - out.size() - kChunkFrame, 'p')));
    }
    return out;
}

std::string pngHeaderOnly(uint32_t width, uint32_t height)
{
    std::string header;
    appendBe32(header, width);
    appendBe32(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1A\n", kSignatureSize) + chunk("IHDR", header) + chunk("IEND", "");
}

namespace {

// Deflate's bits, the first in each byte's lowest.
class BitWriter {
public:
    // Writes the lowest bit first, as deflate stores numbers. Huffman codes go in highest bit
    // first, but those used here are one bit long or all zeros, so they need no reversal.
    void put(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i) {
            pending_ |= ((value >> i) & 1u) << count_;
            if (++count_ == 8)
                flush();
        }
    }
    // Fills the rest of a begun byte with zeros; at a byte's edge it adds nothing.
    void toByte()
    {
        if (count_ != 0)
            flush();
    }
    std::string bytes;

private:
    void flush()
    {
        bytes += char(pending_);
        pending_ = 0;
        count_ = 0;
    }
    uint32_t pending_ = 0;
    int count_ = 0;
};

// Four empty blocks of dynamic codes, 90 bits each: 45 bytes.  Each declares
// the fewest codes: code lengths for "1" and "18" (a run of zeros), the end of
// block alone among the literals and lengths, one distance code.
std::string fourEmptyDynamicBlocks()
{
    static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    BitWriter out;
    // 17 bits of block header, 54 of code length codes, 18 of lengths and 1 for the end make 90.
    // Four blocks, 360 bits, are the fewest that end on a byte.
    for (int block = 0; block < 4; ++block) {
        out.put(0, 1);  // not the last
        out.put(2, 2);  // dynamic codes
        out.put(0, 5);  // 257 literal and length codes
        out.put(0, 5);  // 1 distance code
        // The field holds the count less 4. Length "1" stands eighteenth in kOrder, so no shorter
        // list would reach it.
        out.put(14, 4); // 18 code length codes
        for (int i = 0; i < 18; ++i)
            out.put(kOrder[i] == 1 || kOrder[i] == 18 ? 1 : 0, 3);
        // Code "1" is 0, code "18" is 1.  The literals 0-255: zeros, 138 and
        // 118; the end of block and the distance: length 1 each.
        out.put(1, 1);
        // Code 18 stores its run less 11 in 7 bits, so 138 is the longest run; 138 + 118 covers
        // the 256 literals.
        out.put(138 - 11, 7);
        out.put(1, 1);
        out.put(118 - 11, 7);
        out.put(0, 1);
        out.put(0, 1);
        out.put(0, 1); // the block's end
    }
    out.toByte();
    if (out.bytes.size() != 45)
        throw std::logic_error("four empty dynamic blocks are not 45 bytes");
    return out.bytes;
}

// `fixed` empty blocks of fixed codes (10 bits each), then an empty stored
// block, which ends on a byte.
std::string emptyFixedThenStored(int fixed)
{
    BitWriter out;
    for (int i = 0; i < fixed; ++i) {
        out.put(0, 1);
        out.put(1, 2);
        out.put(0, 7); // the end of block
    }
    out.put(0, 1);
    out.put(0, 2);
    out.toByte();
    // A stored block's length, 0, followed by its complement.
    out.bytes += std::string("\x00\x00\xFF\xFF", 4);
    return out.bytes;
}

// The bytes of emptyFixedThenStored(fixed).
size_t fixedThenStoredSize(int fixed)
{
    // The + 7 rounds up to whole bytes. For 0, 1, 2, 3 fixed blocks the sizes are 5, 6, 7, 9: four
    // blocks add five bytes, so 8, 13, 18 and so on are passed over.
    return size_t(10 * fixed + 3 + 7) / 8 + 4;
}

// Empty blocks of exactly `bytes` bytes, 5 or more but 8, of fixed codes
// and stored ones.
std::string emptySmallBlocks(size_t bytes)
{
    int fixed = 0;
    while (fixedThenStoredSize(fixed) < bytes)
        ++fixed;
    if (fixedThenStoredSize(fixed) == bytes)
        return emptyFixedThenStored(fixed);
    if (bytes < 13)
        throw std::invalid_argument("no empty blocks of " + std::to_string(bytes) + " bytes");
    // A size passed over is split into 6 bytes and a size that can be met: 13 becomes 6 + 7, 18
    // becomes 6 + 12.
    return emptyFixedThenStored(1) + emptySmallBlocks(bytes - fixedThenStoredSize(1));
}

uint32_t be32At(const std::string& bytes, size_t at)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

} // namespace

std::string emptyDeflateBlocks(size_t bytes)
{
    if (bytes == 0)
        return "";
    size_t groups = bytes / 45, rest = bytes % 45;
    // A rest that small blocks cannot fill takes back one group: 47 bytes become no group and a
    // rest of 47, not one group and 2.
    if (rest != 0 && (rest < 5 || rest == 8)) {
        if (groups == 0)
            throw std::invalid_argument("no empty blocks of " + std::to_string(bytes) + " bytes");
        --groups;
        rest += 45;
    }
    const std::string group = fourEmptyDynamicBlocks();
    std::string out;
    out.reserve(bytes);
    for (size_t i = 0; i < groups; ++i)
        out += group;
    if (rest != 0)
        out += emptySmallBlocks(rest);
    return out;
}

std::string withEmptyBlocksFirst(const std::string& png, size_t bytes, size_t chunkBytes)
{
    std::string data, before, after;
    // Joins the data of all IDAT chunks, since the zlib stream runs across them, and keeps the
    // other chunks whole, in order, on their side of it.
    for (size_t at = kSignatureSize; at + kChunkFrame <= png.size();) {
        const size_t length = be32At(png, at);
        const std::string whole = png.substr(at, kChunkFrame + length);
        if (whole.compare(4, 4, "IDAT") == 0)
            data += whole.substr(8, length);
        else
            (data.empty() ? before : after) += whole;
        at += kChunkFrame + length;
    }
    if (data.size() < 2)
        throw std::invalid_argument("a file without image data");
    // Offset 2 is just past the zlib header. The inserted blocks are not marked last and end on a
    // byte, so the original blocks follow unshifted, and the closing checksum still holds because
    // the unpacked bytes are unchanged.
    data.insert(2, emptyDeflateBlocks(bytes));
    std::string out = png.substr(0, kSignatureSize) + before;
    // Taken after the insertion, so 0 gives one chunk with everything; otherwise the last chunk
    // may be shorter.
    const size_t piece = chunkBytes == 0 ? data.size() : chunkBytes;
    for (size_t at = 0; at < data.size(); at += piece)
        out += chunk("IDAT", data.substr(at, piece));
    return out + after;
}

size_t imageDataSize(const std::string& png)
{
    size_t total = 0;
    for (size_t at = kSignatureSize; at + kChunkFrame <= png.size();) {
        const size_t length = be32At(png, at);
        if (png.compare(at + 4, 4, "IDAT") == 0)
            total += length;
        // Steps over the frame as well, though only the data length is added to the total.
        at += kChunkFrame + length;
    }
    return total;
}
