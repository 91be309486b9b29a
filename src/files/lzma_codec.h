// LZMA blocks: 5 property bytes followed by the raw LZMA stream, with no size
// field and no end marker.  The encoder runs at level 3 with a 1 MiB
// dictionary (properties 5D 00 00 10 00); the decoder is told the exact
// decoded length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// Compresses `sourceLength` bytes into `destination` (5 property bytes, then
// the stream).  Returns 5 + stream length, or -1 (logged) when the block does
// not fit the capacity, the input is 2 GiB or larger, or the encoder fails.
// A capacity of 2 x input + 16384 bytes always suffices.
int32_t lzmaCompressBuffer(const void* source, size_t sourceLength, void* destination, size_t destinationCapacity);

// Decodes an LZMA block into exactly `decodedLength` bytes of `destination`;
// the stream must end there (with or without an end marker).  Returns
// decodedLength, or -1 (logged) for a source of 4 bytes or fewer, bad
// properties, damaged data or a stream that ends earlier or later.  Never
// writes past decodedLength and never reads past sourceLength.
int32_t lzmaUncompressBuffer(const void* source, size_t sourceLength, void* destination, size_t decodedLength);

// Decodes the first `headLength` bytes of an LZMA block (which may decode to
// more) into `destination`.  Returns headLength, or -1 (logged) as above when
// the block is damaged or decodes to fewer bytes.  Reads no more of the
// source than those bytes need.
int32_t lzmaUncompressHead(const void* source, size_t sourceLength, void* destination, size_t headLength);

// A block decoded as its packed bytes come, a piece at a time, so that a
// reader takes from disk no more than the decoder needs and the work can look
// at the input as it goes.  `pieces` gives the next packed bytes (the 5
// property bytes first), valid until its next call; an empty piece: there are
// no more.  `progress`, when set, is called after about every
// kLzmaProgressBytes decoded: false stops the decode.  Decodes exactly
// `decodedLength` bytes into `destination`: with `whole` the stream must end
// there (as lzmaUncompressBuffer), else it may go on (as
// lzmaUncompressHead).  Returns decodedLength with the packed bytes the
// decoder took in `consumed` (a whole block takes every byte of its stream);
// -1 (logged) as the calls above; kLzmaStopped (nothing logged) when
// `progress` stopped it.
using LzmaPieces = std::function<std::span<const uint8_t>()>;
using LzmaProgress = std::function<bool()>;
inline constexpr size_t kLzmaProgressBytes = size_t(64) << 10;
inline constexpr int32_t kLzmaStopped = -2;
int32_t lzmaUncompressPieces(const LzmaPieces& pieces, void* destination, size_t decodedLength, bool whole,
                             const LzmaProgress& progress, uint64_t& consumed);

// The most bytes a block of `blockLength` bytes can decode to.  Every LZMA
// symbol costs the range coder at least log2(2048 / 2017) bits (its most
// likely decision), and the longest match (273 bytes, a repeat of the last
// distance) takes 14 decisions: no block decodes to more than about 7100
// bytes per stored byte.  8192 leaves room; a size declared beyond it is
// damage, and a reader refuses it before setting any memory aside for it.
inline constexpr uint64_t kLzmaMostBytesPerByte = 8192;
inline uint64_t lzmaDecodedLimit(size_t blockLength)
{
    return uint64_t(blockLength) * kLzmaMostBytesPerByte;
}
