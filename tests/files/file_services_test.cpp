/*
 * Checks how files are read, sized and found when they may lie loose on disk or inside a pack set,
 * and how text is trimmed and number lists are parsed. The fixture builds a pack, enters a
 * temporary folder and sets the global PackSet; a lookup then prefers the loose file and falls
 * back to the packs. Existence answers, except for saves and replays, stay in a cache that
 * outlives a single test, so it is cleared around each change of folder. Buffers from
 * readWholeFile belong to the caller and are released with deleteBuffer.
 */
#include "files/file_services.h"
#include "files/player_file_gate.h"

#include "files/compressed_file.h"
#include "files/pak_archive.h"

#include "support/child_call.h"
#include "support/log_guard.h"
#include "support/pak_builder.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

// A data folder entered as the working folder, with a pack set holding
// "both.txt", "packed.txt" and "packed/empty.bin".
class FileServicesTest : public testing::Test {
protected:
    // The pack list and the pack named in it are relative paths, so the working folder has to
    // change before CPakArchive is made. The cache is cleared because it may still hold answers
    // for the same names from an earlier test's folder.
    void SetUp() override
    {
        ASSERT_TRUE(buildTestPak(dir.file("stage"), dir.file("pak/data.pak"),
                                 {{"both.txt", "packed copy"}, {"packed.txt", "only packed"}, {"packed/empty.bin", ""}}));
        dir.write("pak/pak.txt", "pak/data.pak\n");
        dir.write("both.txt", "loose copy");
        inDir.emplace(dir.path());
        PackSet = new CPakArchive("pak/pak.txt");
        clearFileExistsCache();
    }
    void TearDown() override
    {
        // PackSet has to be null again after each test: the test without packs asserts that it
        // starts that way.
        delete PackSet;
        PackSet = nullptr;
        clearFileExistsCache();
    }

    // readWholeFile as a string; nothing when it fails.
    std::optional<std::string> whole(const char* path)
    {
        // The odd starting values show that a failed read overwrites both outputs, with null and
        // 0, instead of leaving them as they were.
        char* buffer = reinterpret_cast<char*>(1);
        int32_t length = -5;
        int32_t result = readWholeFile(path, buffer, &length);
        if (result != 0) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(length, 0);
            return std::nullopt;
        }
        // The terminator lies just past the counted bytes, so length excludes it, and even an
        // empty file yields a buffer with one readable byte.
        EXPECT_EQ(buffer[length], '\0');
        std::string bytes(buffer, size_t(length));
        deleteBuffer(buffer);
        EXPECT_EQ(buffer, nullptr);
        return bytes;
    }

    TempDir dir;
    // Declared after dir and therefore destroyed before it, so the change of folder ends while the
    // folder's own object is still alive.
    std::optional<ScopedChdir> inDir;
};

} // namespace

TEST_F(FileServicesTest, ReadsTheLooseFileFirstThenThePacks)
{
    dir.write("zero.txt", "");
    dir.makeDir("folder");
    EXPECT_EQ(whole("both.txt"), "loose copy");
    EXPECT_EQ(whole("packed.txt"), "only packed");
    // The pack entry is found although the case of its name differs. An empty file is a success
    // with length 0, which whole() keeps apart from a missing one.
    EXPECT_EQ(whole("Packed/Empty.bin"), "");
    EXPECT_EQ(whole("zero.txt"), "");

    ExpectLogged absent("Error: Cannot find absent.txt in PAK file.");
    ExpectLogged folder("Error: Cannot find folder in PAK file.");
    LoggedSince logged;
    EXPECT_EQ(whole("absent.txt"), std::nullopt);
    EXPECT_EQ(whole("folder"), std::nullopt); // a folder is no file
    std::string log = logged.consoleText();
    EXPECT_NE(log.find("Error: Cannot find absent.txt in PAK file.\n"), std::string::npos);

    // Without the length argument.
    char* buffer = nullptr;
    EXPECT_EQ(readWholeFile("packed.txt", buffer), 0);
    EXPECT_STREQ(buffer, "only packed");
    deleteBuffer(buffer);
    deleteBuffer(buffer); // null: nothing happens
}

TEST_F(FileServicesTest, AWholeFileBufferOutlivesLaterPackReads)
{
    char* first = nullptr;
    ASSERT_EQ(readWholeFile("packed.txt", first), 0);
    const char* data = nullptr;
    uint32_t size = 0;
    // This read goes straight to the packs and fetches another entry of the same length, "packed
    // copy". If first pointed into storage that the pack set reuses, its text could change here.
    ASSERT_EQ(PackSet->readFile("both.txt", data, size), 0);
    EXPECT_STREQ(first, "only packed");
    deleteBuffer(first);
}

TEST_F(FileServicesTest, AFileLargerThanItsLimitIsRefusedByItsSizeBeforeItIsRead)
{
    // "both.txt" holds 10 bytes loose, "packed.txt" 11 in the pack.
    struct Case {
        const char* path;
        uint32_t limit;
        int32_t result;
        const char* logged;
    };
    // The limit is inclusive: 10 bytes pass a limit of 10 and fail one of 9, and an empty file
    // passes a limit of 0. Both sources are covered, since the size comes from the disk for one
    // and from the pack for the other.
    const Case cases[] = {
        {"both.txt", 10, 0, ""},
        {"both.txt", 9, kFileTooLarge, "File both.txt holds 10 bytes, more than the 9 it may have; it is not read."},
        {"packed.txt", 11, 0, ""},
        {"packed.txt", 10, kFileTooLarge, "File packed.txt holds 11 bytes, more than the 10 it may have; it is not read."},
        {"packed/empty.bin", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " within " + std::to_string(c.limit));
        ExpectLogged refused(c.logged);
        char* buffer = reinterpret_cast<char*>(1);
        int32_t length = -5;
        EXPECT_EQ(readWholeFileWithin(c.path, c.limit, buffer, &length), c.result);
        if (c.result == 0) {
            EXPECT_EQ(std::string(buffer, size_t(length)), *whole(c.path));
        } else {
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(length, 0);
        }
        deleteBuffer(buffer);
    }
    // The pack set reports an entry's size without handing out its bytes, and uses -1 for a
    // missing entry because 0 is a valid size.
    EXPECT_EQ(PackSet->storedSize("packed.txt"), 11);
    EXPECT_EQ(PackSet->storedSize("absent.txt"), -1);
}

TEST_F(FileServicesTest, FileSizeFromDiskOrPack)
{
    dir.makeDir("folder");
    // The loose copy has 10 bytes and the packed one 11, so 10 shows that the size follows the
    // same preference as reading.
    EXPECT_EQ(getFileSize("both.txt"), 10);
    EXPECT_EQ(getFileSize("packed.txt"), 11);
    EXPECT_EQ(getFileSize("packed/empty.bin"), 0);
    EXPECT_EQ(getFileSize("absent.txt"), -1);
    EXPECT_EQ(getFileSize("folder"), -1);
}

TEST_F(FileServicesTest, ExistenceIsCachedExceptForSavesAndReplays)
{
    // Whether a player's file opens is asked through its gate.
    PlayerFileRead slots(PlayerFileKind::SaveSlot);
    PlayerFileRead replays(PlayerFileKind::Replay);
    EXPECT_TRUE(fileExists("both.txt"));
    EXPECT_TRUE(fileExists("PACKED.TXT"));
    // These three looks come before the files exist on purpose: they give the cache a chance to
    // keep a false answer. Afterwards only later.txt still reports it, while the save and the
    // replay are looked up anew.
    EXPECT_FALSE(fileExists("later.txt"));
    EXPECT_FALSE(fileExists("save/slot1.zx"));
    EXPECT_FALSE(fileExists("replay/r1"));

    dir.write("later.txt", "x");
    dir.write("save/slot1.zx", "x");
    dir.write("replay/r1", "x");
    EXPECT_FALSE(fileExists("later.txt")); // cached until cleared
    EXPECT_TRUE(fileExists("save/slot1.zx"));
    EXPECT_TRUE(fileExists("replay/r1"));

    clearFileExistsCache();
    EXPECT_TRUE(fileExists("later.txt"));
    std::remove("later.txt");
    EXPECT_TRUE(fileExists("later.txt")); // a true result is cached as well
}

TEST_F(FileServicesTest, ExistenceAgreesWithReading)
{
    dir.makeDir("folder");
    dir.makeDir("packed.txt.d");
    // loop.txt links to itself and can never be resolved; dangling.txt links to a name that does
    // not exist. Both links are present in the folder, so a check that only looked for the name
    // would wrongly find them.
    ASSERT_EQ(symlink("loop.txt", dir.file("loop.txt").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.txt", dir.file("dangling.txt").c_str()), 0);
    struct Case {
        const char* path;
        bool readable;
    };
    const Case cases[] = {
        {"both.txt", true},      {"packed.txt", true},    {"absent.txt", false}, {"folder", false},
        {"packed.txt.d", false}, {"loop.txt", false},     {"dangling.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        clearFileExistsCache();
        ExpectLogged missing(c.readable ? "" : std::string("Error: Cannot find ") + c.path + " in PAK file.");
        EXPECT_EQ(whole(c.path).has_value(), c.readable);
        EXPECT_EQ(fileExists(c.path), c.readable);
    }
}

TEST(FileServicesWithoutPacks, ReadTheDiskOnly)
{
    TempDir dir;
    ScopedChdir inDir(dir.path());
    clearFileExistsCache();
    ASSERT_EQ(PackSet, nullptr);
    dir.write("a.txt", "abc");
    char* buffer = nullptr;
    int32_t length = 0;
    EXPECT_EQ(readWholeFile("a.txt", buffer, &length), 0);
    EXPECT_EQ(length, 3);
    deleteBuffer(buffer);
    EXPECT_EQ(readWholeFile("b.txt", buffer, &length), 1);
    EXPECT_EQ(getFileSize("b.txt"), -1);
    EXPECT_FALSE(fileExists("b.txt"));
    // The false answer for b.txt would otherwise stay cached for whichever test runs next.
    clearFileExistsCache();
}

TEST(TrimText, RemovesTheSetAtBothEndsOnly)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The set is space, tab, carriage return, line feed and '#'. In the last case the line feed
    // and '#' go from both ends, but the " # " between x and y stays.
    const Case cases[] = {
        {"  #abc#\r\n", "abc"}, {"# \t", ""}, {"", ""}, {"a b\tc", "a b\tc"}, {"\n#x # y#\n", "x # y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(trimText(c.in), c.out);
    }
}

TEST(ParseNumberList, ReadsSignedNumbersSeparatedByAnything)
{
    struct Case {
        const char* in;
        std::vector<int32_t> out;
        bool logs;
    };
    // A minus does not separate numbers: in "12-3" the digits on both sides join and the result is
    // negative, -123. "--5" is logged as a failure and still yields -5, while a lone "-" yields
    // nothing and logs nothing. Both ends of the int32_t range are accepted.
    const Case cases[] = {
        {"1,2,-3", {1, 2, -3}, false},
        {" 12 x 7", {12, 7}, false},
        {"12-3", {-123}, false},
        {"--5", {-5}, true},
        {"abc", {}, false},
        {"-", {}, false},
        {"-7,", {-7}, false},
        {"", {}, false},
        {"2147483647,-2147483648", {2147483647, INT32_MIN}, false},
    };
    ExpectLogged failed("字符串--5解析为数字失败");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // Made anew for each case, so the comparison below sees just that case's output and also
        // fails on an additional message.
        LoggedSince logged;
        EXPECT_EQ(parseNumberList(c.in), c.out);
        std::string log = logged.consoleText();
        EXPECT_EQ(log, c.logs ? utf8(u8"字符串") + c.in + utf8(u8"解析为数字失败\n") : "");
    }
}

// A FIFO with no writer would block an open for reading for ever: it counts
// as no file, a pack entry of its name is read instead, and reading it is
// logged.  Each look runs in a child, so that a blocking one cannot hang.
TEST_F(FileServicesTest, AFifoIsNoFileAndNothingWaitsOnIt)
{
    ASSERT_TRUE(makeFifo(dir.file("fifo.txt")));
    // This FIFO hides a pack entry of the same name, so the lookup has to pass over the loose path
    // and go on to the packs.
    ASSERT_TRUE(makeFifo(dir.file("packed.txt")));
    dir.makeDir("save");
    ASSERT_TRUE(makeFifo(dir.file("save/slot1.zx")));
    struct Case {
        const char* path;
        const char* packed; // what the packs give; null: nothing
    };
    const Case cases[] = {{"fifo.txt", nullptr}, {"packed.txt", "only packed"}, {"save/slot1.zx", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(callInChild([&c] { return fileExists(c.path) == (c.packed != nullptr) ? 0 : 1; }), 0);
        // The read runs in a child process, whose log reaches only the
        // standard output it shares with the test.
        testing::internal::CaptureStdout();
        // The child reports its verdict as 0 or 1, because its buffer and length do not reach the
        // parent. Capturing starts before the child does, so the child inherits the redirected
        // output.
        EXPECT_EQ(callInChild([&c] {
                      char* buffer = nullptr;
                      int32_t length = 0;
                      const int32_t result = readWholeFile(c.path, buffer, &length);
                      const bool right = c.packed ? result == 0 && std::string(buffer, size_t(length)) == c.packed
                                                  : result == 1 && buffer == nullptr;
                      deleteBuffer(buffer);
                      return right ? 0 : 1;
                  }),
                  0);
        const std::string log = testing::internal::GetCapturedStdout();
        // The message is expected for packed.txt too, although its read succeeds from the pack:
        // the FIFO is reported before the fallback is used.
        EXPECT_NE(log.find(std::string(c.path) + " is not a regular file; it is not read."), std::string::npos) << log;
        EXPECT_EQ(getFileSize(c.path), c.packed ? int32_t(strlen(c.packed)) : -1);
    }
}
