// The viewer's fuzz targets (fuzz/viewer_*_fuzz.cpp) run on a handful of
// damaged inputs, so that they run with every test run; the fuzz build runs
// them on generated ones.
#include "support/viewer_fixture.h"

#include "files/resource_writer.h"

#include <gtest/gtest.h>

extern "C" int viewer_load_fuzz_input(const uint8_t* data, size_t size);
extern "C" int viewer_talk_fuzz_input(const uint8_t* data, size_t size);
extern "C" int viewer_ini_fuzz_input(const uint8_t* data, size_t size);

using resourcewriter::int16Bytes;
using resourcewriter::int32Bytes;

namespace {

std::string part(const std::string& bytes)
{
    return std::string{char(bytes.size() & 0xFF), char(bytes.size() >> 8)} + bytes;
}

const std::string kMissing = "\xFF\xFF";

int feed(int (*target)(const uint8_t*, size_t), const std::string& input)
{
    return target(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

} // namespace

TEST(ViewerFuzzTargets, LoadIndexBlockAndLists)
{
    const ViewerGame game = ViewerGame::small();
    const std::string lists = part(int16Bytes({1, 2, 0})) + part(std::string(48, '\0')) + part("") + part("") +
                              part("") + part(std::string(8, '\x7F'));
    const std::string inputs[] = {
        "",
        part(game.sectionIndex()) + lists + game.recordSet(),                          // whole
        part(game.sectionIndex()) + lists + game.recordSet().substr(0, 5000),          // a short block
        part(int32Bytes({0, 0, 0, 0, 0, 0, 2000000000})) + lists + "abc",             // a huge party
        part(int32Bytes({3932, 3900, 0, 0, 0, 0, 0})) + lists,                         // decreasing
        part(game.sectionIndex().substr(0, 27)) + lists,                               // one byte short
        part(game.sectionIndex()) + kMissing + lists,                                  // a missing list
        part(game.sectionIndex()) + part(std::string(7, '\x01')) + part(std::string(9, '\x02')) + lists,
        std::string(1, '\x05'),
        part(int32Bytes({-1, -1, -1, -1, -1, -1, -1})),
    };
    for (const std::string& input : inputs)
        EXPECT_EQ(feed(viewer_load_fuzz_input, input), 0);
}

TEST(ViewerFuzzTargets, TalkPair)
{
    const std::string text = "\x48\x53\x27\x1C\xFF" "ABC\xFF";
    const std::string inputs[] = {
        "",
        part(int32Bytes({5})) + "\x21" + text,
        part(int32Bytes({5, 2, -7, 1 << 30})) + std::string(1, '\0') + text, // unordered, negative, huge offsets
        part(int32Bytes({0, 0, 0})) + "\xFF",                      // no text at all
        part("\x01\x02\x03") + "\x30" + text,                      // an index of a partial offset
        part(std::string(4000, '\x00')) + "\x09" + std::string(100, '\x80'),
        std::string("\x10\x00", 2),                                 // a length past the end
    };
    for (const std::string& input : inputs)
        EXPECT_EQ(feed(viewer_talk_fuzz_input, input), 0);
}

TEST(ViewerFuzzTargets, SettingsFile)
{
    const std::string inputs[] = {
        "",
        "[Setup]\r\nLanguage=2\r\n",
        "[Setup\nLanguage=\n=\n[]\n[Game]Path=x\n",
        "[setup]\nlanguage=99999999999999\n[SETUP]\nLanguage=-\n",
        std::string("\0\0[Setup]\0\nLanguage=1\r\r\n", 24),
        "[Game]\nPath=a=b\n[Setup]\n",
        std::string(5000, '['),
    };
    for (const std::string& input : inputs)
        EXPECT_EQ(feed(viewer_ini_fuzz_input, input), 0);
}
