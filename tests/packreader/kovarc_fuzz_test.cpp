// The pack reader's fuzz target, fed with damaged inputs made from a good one
// (a seeded generator), so that it runs with every test run.
#include "fuzz_support.h"
#include "pack_image.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::string le16(size_t value)
{
    return std::string{char(uint8_t(value)), char(uint8_t(value >> 8))};
}

// The fuzz target's input: the list, the names, the pack image.
std::string fuzzInput(const std::string& list, const std::string& names, const std::string& image)
{
    return le16(list.size()) + list + le16(names.size()) + names + image;
}

int runTarget(const std::string& input)
{
    const fuzz::InProcessRun restore;
    return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(KovarcFuzzTarget, SurvivesDamagedListsPacksAndNames)
{
    const std::string image = pack_image::build(
        {{"one", "11111"}, {"dir\\two", std::string(3000, 't')}, {"big", std::string(1048577, 'b')}, {"empty", ""}});
    const std::string names = "one\nDIR\\TWO\nbig\nempty\nmissing\n" + std::string(700, 'N');
    const std::string list = "a.pak\r\na.pak\n";
    ASSERT_EQ(runTarget(fuzzInput(list, names, image)), 0);

    std::mt19937 rng(20240611);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::string damaged = image;
        switch (round % 4) {
        case 0: // cut anywhere, mostly inside the header and index
            damaged.resize(std::uniform_int_distribution<size_t>(0, round % 8 ? 120 : damaged.size())(rng));
            break;
        case 1: // flipped bytes in the header and index
            for (int flips = 0; flips < 4; ++flips)
                damaged[std::uniform_int_distribution<size_t>(0, 87)(rng)] ^= char(1 + rng() % 255);
            break;
        case 2: // a random count, size or offset
            pack_image::putLe32(damaged, std::uniform_int_distribution<size_t>(9, 21)(rng) * 4, uint32_t(rng()));
            break;
        default: // a damaged list: random bytes around the pack's name
            std::string noisy = list;
            for (int flips = 0; flips < 3; ++flips)
                noisy[std::uniform_int_distribution<size_t>(0, noisy.size() - 1)(rng)] = char(rng());
            EXPECT_EQ(runTarget(fuzzInput(noisy + std::string(round, 'x'), names, image)), 0);
            continue;
        }
        EXPECT_EQ(runTarget(fuzzInput(list, names, damaged)), 0);
    }
    // Inputs too short for their own lengths.
    for (const std::string& input : {std::string(), std::string("\x05"), std::string("\xFF\xFF" "a.pak"),
                                     le16(6) + "a.pak\n" + "\xFF\xFF" "one"})
        EXPECT_EQ(runTarget(input), 0);
}

// The file standard output writes to, as device and inode.
std::pair<dev_t, ino_t> standardOutput()
{
    struct stat info = {};
    fstat(STDOUT_FILENO, &info);
    return {info.st_dev, info.st_ino};
}

std::string workingFolder()
{
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? path : "";
}

// The target works in its private folder with its log silenced; the rest of
// the test program must keep its own folder and its output.
TEST(KovarcFuzzTarget, EachRunLeavesTheWorkingFolderAndStandardOutputAsTheyWere)
{
    const std::string folder = workingFolder();
    const auto output = standardOutput();
    const std::string input = fuzzInput("a.pak\n", "one\n", pack_image::build({{"one", "1"}}));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(runTarget(input), 0);
        EXPECT_EQ(workingFolder(), folder);
        EXPECT_EQ(standardOutput(), output);
    }
    // What the test program prints after a run still arrives.
    testing::internal::CaptureStdout();
    runTarget(input);
    printf("after the run\n");
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "after the run\n");
}

} // namespace
