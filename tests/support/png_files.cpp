#include "support/png_files.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp)
{
}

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
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

} // namespace

std::string pngChunk(const char type[4], const std::string& data)
{
    std::string out;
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
constexpr size_t kHeaderEnd = kSignatureSize + kChunkFrame + 13;

} // namespace

std::string withChunksAfterHeader(const std::string& png, const std::string& chunks)
{
    return png.substr(0, kHeaderEnd) + chunks + png.substr(kHeaderEnd);
}

std::string pngOfImageData(uint32_t width, uint32_t height, const std::string& unpacked)
{
    std::string header;
    appendBe32(header, width);
    appendBe32(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5);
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
        const size_t rowBytes = size_t(shape.width) * (shape.alpha ? 4 : 3) * size_t(shape.bitDepth / 8);
        std::vector<uint8_t> row(rowBytes);
        uint32_t state = seed;
        const int passes = shape.interlaced ? png_set_interlace_handling(png) : 1;
        for (int pass = 0; pass < passes; ++pass) {
            state = seed;
            for (uint32_t y = 0; y < shape.height; ++y) {
                if (seed != 0)
                    for (uint8_t& byte : row) {
                        state = state * 1103515245u + 12345u;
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
