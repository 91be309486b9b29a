// PNG files of any shape for the picture readers' tests, written with libpng:
// sizes and pixel formats the game never writes, and headers that declare
// what their data does not hold.
#pragma once

#include <cstdint>
#include <string>

struct PngShape {
    uint32_t width = 1;
    uint32_t height = 1;
    int bitDepth = 8;         // 8 or 16
    bool alpha = false;       // RGBA, else RGB
    bool interlaced = false;  // Adam7
    int compression = 9;      // zlib's level, 0 stores the pixels as they are
    uint32_t fileBytes = 0;   // when larger than the file, a private chunk pads it to this
    uint32_t dataChunk = 0;   // the image data's chunks hold this many bytes (0: libpng's 8192)
};

// A whole PNG file of the shape.  Seed 0 paints every pixel black; any other
// seed gives noise drawn from it (the same seed, the same bytes).
std::string pngFile(const PngShape& shape, uint32_t seed = 0);

// One chunk: its length, type, data and checksum.
std::string pngChunk(const char type[4], const std::string& data);

// The file with `chunks` inserted right after its header chunk (IHDR).
std::string withChunksAfterHeader(const std::string& png, const std::string& chunks);

// An 8-bit RGB file of width x height whose image data unpack to `unpacked`
// (each row's filter byte and pixels, or whatever the test gives), packed by
// zlib into one chunk.
std::string pngOfImageData(uint32_t width, uint32_t height, const std::string& unpacked);

// Only the signature, a header chunk declaring width x height (8-bit RGBA)
// and the end chunk: no pixels at all.
std::string pngHeaderOnly(uint32_t width, uint32_t height);

// Deflate blocks that give nothing, `bytes` bytes of them (0, 5 to 7, or 9
// and more), ending on a byte: mostly blocks of Huffman codes of their own
// (the costliest to unpack for their size: each builds its tables), then a
// few of fixed codes and an empty stored block for the last bytes.
std::string emptyDeflateBlocks(size_t bytes);

// The file with `bytes` bytes of empty deflate blocks at the start of its
// image data (after the zlib header), which are cut again into chunks of
// `chunkBytes` (0: one chunk).  The picture is the same; what unpacks it
// reads longer.
std::string withEmptyBlocksFirst(const std::string& png, size_t bytes, size_t chunkBytes = 0);

// The bytes of the image data (IDAT) chunks of a file together.
size_t imageDataSize(const std::string& png);
