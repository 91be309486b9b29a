/*
 * Checks that LZMA blocks survive a round trip, that decoding in pieces agrees with decoding
 * whole, and that bad input is refused with -1. Seeded sample data goes through a compressing
 * helper; the block is then decoded in one call, handed over piece by piece through a small
 * callable, or given to a Python script as a second opinion. The caller must name the exact
 * decoded length, unless it asks for just a head of the data.
 */
#include "files/lzma_codec.h"

#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

// Text-like bytes with repeats and a stretch of noise, the shape of a save.
std::string sampleData(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string out;
    static const char* words[] = {"role ", "item ", "skill ", "\xD5\xC5\xC8\xFD ", "scene ", "0012 ", "\x01\x00\x02"};
    while (out.size() < size) {
        // About one append in sixteen is a noise byte; otherwise one of the 7 words is taken, so
        // the modulus below has to follow the length of the table.
        if (random() % 16 == 0)
            out += char(random());
        else
            out += words[random() % 7];
    }
    out.resize(size);
    return out;
}

std::string compressed(const std::string& data)
{
    // The slack leaves room for input that does not shrink and for tiny input: size 0 still gets
    // 16384 bytes.
    std::string block(2 * data.size() + 16384, '\0');
    int32_t length = lzmaCompressBuffer(data.data(), data.size(), block.data(), block.size());
    EXPECT_GT(length, 5);
    // A failed compression returns -1, which as a size_t would ask for a gigantic string; clamping
    // it to 0 yields an empty block and leaves the failure to the check above.
    block.resize(size_t(std::max(length, 0)));
    return block;
}

const std::string kScript = std::string(MIREL_SOURCE_DIR) + "/tests/files/lzma_check.py";

// The bytes given a piece at a time, `size` bytes each.
LzmaPieces piecesOf(const std::string& bytes, size_t size)
{
    // The callable holds a reference to the bytes and its own position, so the string must outlive
    // it and a second decode needs a fresh one. With 10 bytes and size 4 it hands out 4, 4 and 2
    // bytes, then empty spans, which is how the end of the input shows.
    return [&bytes, size, at = size_t(0)]() mutable {
        const size_t n = std::min(size, bytes.size() - at);
        const std::span<const uint8_t> piece(reinterpret_cast<const uint8_t*>(bytes.data()) + at, n);
        at += n;
        return piece;
    };
}

} // namespace

TEST(Lzma, BlocksStartWithTheFixedPropertiesAndRoundTrip)
{
    for (size_t size : {size_t(0), size_t(1), size_t(1000), size_t(300000)}) {
        SCOPED_TRACE(size);
        std::string data = sampleData(size, unsigned(size));
        std::string block = compressed(data);
        ASSERT_GE(block.size(), 5u);
        EXPECT_EQ(block.substr(0, 5), std::string("\x5D\x00\x00\x10\x00", 5));
        // The filler is not zero, so that bytes the decoder failed to write show up in the
        // comparison.
        std::string back(size, '\xAA');
        EXPECT_EQ(lzmaUncompressBuffer(block.data(), block.size(), back.data(), back.size()), int32_t(size));
        EXPECT_EQ(back, data);
    }
}

TEST(Lzma, NoBlockDecodesToMoreThanTheBoundOfItsLength)
{
    // Runs of one byte are the most compressible data there is.
    for (size_t size : {size_t(1), size_t(100000), size_t(16) << 20}) {
        SCOPED_TRACE(size);
        const std::string block = compressed(std::string(size, '\0'));
        // The limit is worked out from the block's length alone, so it has to hold for the best
        // case of compression: 16 MiB of zeros must still fit under it.
        EXPECT_GE(lzmaDecodedLimit(block.size()), size);
    }
    EXPECT_EQ(lzmaDecodedLimit(0), 0u);
}

TEST(Lzma, RefusesWhatItCannotDo)
{
    std::string data = sampleData(5000, 3);
    std::string block = compressed(data);
    std::string out(data.size(), '\0');
    std::string tiny(6, '\0');
    std::string badProperties = block;
    badProperties[0] = char(0xE1); // lc/lp/pb out of range
    // The properties are valid here, so the refusal has to come from the stream that follows them.
    std::string noise = block.substr(0, 5) + std::string(200, '\x7F');

    ExpectLogged notCompressed("数据压缩时出错。错误代码:");
    ExpectLogged notDecoded("数据解压时出错。");
    LoggedSince logged;
    EXPECT_EQ(lzmaCompressBuffer(data.data(), data.size(), tiny.data(), tiny.size()), -1);
    EXPECT_EQ(lzmaUncompressBuffer(block.data(), 4, out.data(), out.size()), -1);
    EXPECT_EQ(lzmaUncompressBuffer(badProperties.data(), badProperties.size(), out.data(), out.size()), -1);
    EXPECT_EQ(lzmaUncompressBuffer(block.data(), block.size() / 2, out.data(), out.size()), -1);
    EXPECT_EQ(lzmaUncompressBuffer(noise.data(), noise.size(), out.data(), out.size()), -1);
    std::string log = logged.consoleText();
    EXPECT_NE(log.find(utf8(u8"数据压缩时出错。错误代码:")), std::string::npos) << log;
    EXPECT_NE(log.find(utf8(u8"数据解压时出错。\n")), std::string::npos) << log;
}

TEST(Lzma, TheStreamMustEndAtTheLengthAskedFor)
{
    std::string data = sampleData(10000, 9);
    std::string block = compressed(data);
    // One byte of extra room lets the last call ask for more than the stream holds without running
    // past the buffer.
    std::string out(data.size() + 1, '\0');
    ExpectLogged notDecoded("数据解压时出错。");
    EXPECT_EQ(lzmaUncompressBuffer(block.data(), block.size(), out.data(), 100), -1);
    EXPECT_EQ(lzmaUncompressBuffer(block.data(), block.size(), out.data(), data.size() - 1), -1);
    EXPECT_EQ(lzmaUncompressBuffer(block.data(), block.size(), out.data(), data.size() + 1), -1);
}

TEST(Lzma, AnIndependentDecoderReadsOurBlocksAndWeReadItsBlocks)
{
    TempDir dir;
    for (size_t size : {size_t(1), size_t(4321), size_t(200000)}) {
        SCOPED_TRACE(size);
        std::string data = sampleData(size, unsigned(size) + 1);
        dir.write("data", data);
        dir.write("ours.lzb", compressed(data));
        ProgramResult decoded = runProgram(
            {"python3", kScript, "decode", dir.file("ours.lzb"), std::to_string(size), dir.file("data")}, dir.path());
        EXPECT_EQ(decoded.exitStatus, 0) << decoded.output;

        ProgramResult encoded = runProgram({"python3", kScript, "encode", dir.file("data"), dir.file("theirs.lzb")},
                                           dir.path());
        ASSERT_EQ(encoded.exitStatus, 0) << encoded.output;
        std::string theirs = dir.read("theirs.lzb");
        std::string back(size, '\0');
        EXPECT_EQ(lzmaUncompressBuffer(theirs.data(), theirs.size(), back.data(), back.size()), int32_t(size));
        EXPECT_EQ(back, data);
    }
}

// A block given a piece at a time decodes as it decodes whole, in pieces of
// any size: a whole block takes every byte of its stream and none of what
// follows it, a head no more than it needs.
TEST(Lzma, PiecesDecodeAsTheWholeBlockAndTakeTheStreamAlone)
{
    const std::string data = sampleData(300000, 5);
    const std::string block = compressed(data);
    const std::string followed = block + std::string(100000, '\0');
    for (const size_t size : {size_t(1), size_t(3), size_t(5), size_t(4096), followed.size()}) {
        SCOPED_TRACE(size);
        std::string out(data.size(), '\0');
        uint64_t consumed = 0;
        EXPECT_EQ(lzmaUncompressPieces(piecesOf(followed, size), out.data(), out.size(), true, {}, consumed),
                  int32_t(data.size()));
        EXPECT_EQ(out, data);
        // The count covers the bytes the decoder used, not those handed out: with the largest
        // piece size a single piece holds the block and the 100000 zeros, yet the count stops at
        // the block's end.
        EXPECT_EQ(consumed, block.size());
        std::string head(1000, '\0');
        EXPECT_EQ(lzmaUncompressPieces(piecesOf(followed, size), head.data(), head.size(), false, {}, consumed), 1000);
        EXPECT_EQ(head, data.substr(0, 1000));
        EXPECT_LT(consumed, block.size() / 10);
    }
}

// A long decode calls its progress after each 64 KiB but the last, and
// stops where it answers false, logging nothing.
TEST(Lzma, APieceDecodeLooksAfterEachStepAndStopsWhenTold)
{
    const std::string data = sampleData(size_t(1) << 20, 6);
    const std::string block = compressed(data);
    std::string out(data.size(), '\0');
    uint64_t consumed = 0;
    int looks = 0;
    const auto looked = [&looks] { return ++looks > 0; };
    EXPECT_EQ(lzmaUncompressPieces(piecesOf(block, 4096), out.data(), out.size(), true, looked, consumed),
              int32_t(data.size()));
    // 1 MiB is 16 steps of 64 KiB, and the last one is not followed by a call, which leaves 15.
    EXPECT_EQ(looks, 15);
    LoggedSince logged;
    // Counts down from the 15 left by the decode above: 14 and 13 let it go on, 12 stops it at the
    // third call.
    const auto stopAtTwelve = [&looks] { return --looks > 12; };
    EXPECT_EQ(lzmaUncompressPieces(piecesOf(block, 4096), out.data(), out.size(), true, stopAtTwelve, consumed),
              kLzmaStopped);
    EXPECT_EQ(looks, 12);
    EXPECT_EQ(logged.consoleText(), "");
}

// Pieces that end early, damaged bytes and a stream that does not end where
// asked are refused as the whole block's decode refuses them.
TEST(Lzma, DamagedPiecesAreRefused)
{
    const std::string data = sampleData(20000, 7);
    const std::string block = compressed(data);
    std::string badProperties = block;
    badProperties[0] = char(0xE1);
    // With `whole` set the stream must end exactly at `length`, so asking for one byte less fails;
    // a head may stop early but still cannot go past the end.
    struct Case {
        const char* name;
        std::string bytes;
        size_t length;
        bool whole;
    } cases[] = {
        {"no properties", block.substr(0, 4), data.size(), true},
        {"bad properties", badProperties, data.size(), true},
        {"cut short", block.substr(0, block.size() / 2), data.size(), true},
        {"noise", block.substr(0, 5) + std::string(200, '\x7F'), data.size(), true},
        {"longer than asked", block, data.size() - 1, true},
        {"shorter than asked", block, data.size() + 1, true},
        {"a head past the end", block, data.size() + 1, false},
    };
    ExpectLogged notDecoded("数据解压时出错。");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out(c.length, '\0');
        uint64_t consumed = 0;
        EXPECT_EQ(lzmaUncompressPieces(piecesOf(c.bytes, 7), out.data(), out.size(), c.whole, {}, consumed), -1);
    }
}
