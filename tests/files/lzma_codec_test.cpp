#include "files/lzma_codec.h"

#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <random>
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
    std::string block(2 * data.size() + 16384, '\0');
    int32_t length = lzmaCompressBuffer(data.data(), data.size(), block.data(), block.size());
    EXPECT_GT(length, 5);
    block.resize(size_t(std::max(length, 0)));
    return block;
}

const std::string kScript = std::string(MIREL_SOURCE_DIR) + "/tests/files/lzma_check.py";

} // namespace

TEST(Lzma, BlocksStartWithTheFixedPropertiesAndRoundTrip)
{
    for (size_t size : {size_t(0), size_t(1), size_t(1000), size_t(300000)}) {
        SCOPED_TRACE(size);
        std::string data = sampleData(size, unsigned(size));
        std::string block = compressed(data);
        ASSERT_GE(block.size(), 5u);
        EXPECT_EQ(block.substr(0, 5), std::string("\x5D\x00\x00\x10\x00", 5));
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
