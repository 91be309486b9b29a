// Picture files handed over by players (a save slot's picture, a replay's),
// read through the gate of the player's files (files/player_file_gate.h):
// held to bounds before anything is decoded, and decoded within them.  A PNG
// file of a few kilobytes may declare a picture of gigabytes, or one too tall
// for the zoom; one within every size may hold a thousand compressed text
// chunks of megabytes each, or image data that unpacks to gigabytes.
//
// The file's chunks are walked first: their lengths, their order, their
// number, the bytes of the ancillary ones and those of the image data.  Only
// the chunks a picture needs (IHDR, PLTE, tRNS, IDAT, IEND) reach the
// decoder; text, colour profile and every other ancillary chunk are skipped
// unread.  Image data of more bytes than a real encoder packs the picture's
// rows into are refused before a byte is unpacked: unpacking costs by what it
// reads, and empty compressed blocks read for long and give nothing.  The
// decoder then unpacks the image data once, row by row, and refuses data that
// unpack to more than the rows, end before them or are damaged; so decoding
// costs at most what the picture's own size costs.
#pragma once

#include "files/player_file_gate.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGraphInterface;

struct PictureBounds {
    uint32_t fileBytes; // the file
    uint32_t width;     // the picture's sides, each at least 1
    uint32_t height;
    uint32_t pixels;    // width x height
    uint32_t chunks = 4096;               // every chunk of the file, IHDR and IEND included
    uint32_t ancillaryBytes = 8u << 20;   // the data of the chunks skipped
    PlayerFileKind kind = PlayerFileKind::SlotPicture;
};

// What a slot's picture may be: the game writes 640 x 480 in 8-bit RGB (at
// most 0.9 MB); a picture up to twice that each way is still shown, a larger
// one is not decoded.  Bounded: the file (16 MiB, room for 1280 x 960 in
// 16-bit RGBA stored uncompressed), the width (1280), the height (960) and
// their product, the chunks (4096) and the bytes of the ancillary chunks
// skipped (8 MiB).  Read, decoded and stretched, such a picture takes about 23 MB
// at the peak (the file, its pixels, the stretched copy).
inline constexpr PictureBounds kSlotPictureBounds = {
    uint32_t(playerFileBounds(PlayerFileKind::SlotPicture).fileBytes), 1280, 960, 1280 * 960, 4096, 8u << 20,
    PlayerFileKind::SlotPicture};

// The picture beside a replay ("replay/NAME.png"): the game writes the
// battle's screen, 640 x 480 in 8-bit RGB; up to twice that each way is shown.
inline constexpr PictureBounds kReplayPictureBounds = {
    uint32_t(playerFileBounds(PlayerFileKind::ReplayPicture).fileBytes), 1280, 960, 1280 * 960, 4096, 4u << 20,
    PlayerFileKind::ReplayPicture};

// The width and height in the header of a PNG file: its signature and first
// chunk, IHDR.  False when the bytes begin with no such header.
bool readPngSize(const uint8_t* bytes, size_t length, uint32_t& width, uint32_t& height);

// The bytes a PNG picture's image data unpack to: each row of each pass
// (Adam7's seven when `interlaced`) with its filter byte, for a colour type
// of `channels` samples of `bitDepth` bits.
uint64_t pngRowBytes(uint32_t width, uint32_t height, int channels, int bitDepth, bool interlaced);

// The most image data a real encoder packs `rowBytes` bytes of rows into:
// zlib's own bound (its header and checksum, and 5 bytes for each stored
// block of 16 KiB where the rows do not pack), and a tenth of a percent more
// for an encoder of smaller blocks or of Huffman codes alone.  More image data
// than that are refused before a byte is unpacked.
uint64_t packedImageDataBound(uint64_t rowBytes);

// Where the chunks a picture needs lie in a PNG file, after the walk.
struct PngSpan {
    size_t offset;
    size_t length;
};

// Walks the chunks of a PNG file whose header is within `bounds`: "" and, in
// `kept`, the signature and the chunks the decoder needs, or why the file is
// refused (a chunk past the end of the file, chunks out of order, more
// chunks or ancillary bytes than the bounds, more image data than the rows
// the header declares pack into, no image data, no end).
std::string walkPngChunks(const uint8_t* bytes, size_t length, const PictureBounds& bounds,
                          std::vector<PngSpan>& kept);

// A PNG picture file (disk first, then the pack set), read inside a pass of
// the gate of `bounds.kind` and decoded only when its file, its header and
// its chunks are within the bounds.  Null when it is missing (nothing is
// logged: a picture may simply not be there) and when it is too large, no
// PNG or cannot be decoded (logged).  The caller owns the surface.
CGraphInterface* loadBoundedPng(const char* path, const PictureBounds& bounds);

// The same as a new SDL surface (8-bit RGB, or RGBA when the picture has
// alpha or a transparent colour), or null.
struct SDL_Surface;
SDL_Surface* decodeBoundedPng(const char* path, const PictureBounds& bounds);

// The bounds of a player's picture by its path: a slot's under save/, a
// replay's under replay/; null for any other path.
const PictureBounds* playerPictureBounds(const char* path);
