/*
 * Exercises pack archives from both sides: building a pack from a list file, and opening the packs
 * named in another list to look files up by a hash of their normalised name. The tests write files
 * into a temporary folder, build a pack, name it in a list and read the contents back; some cut or
 * patch the pack's bytes to check which error number and message come out. Remembered answers
 * about which files exist are shared between calls, so they are cleared around the tests and again
 * where files come and go between builds.
 */
#include "files/pak_archive.h"
#include "files/file_services.h"
#include "base/zyr_exception.h"

#include "support/child_call.h"
#include "support/le_bytes.h"
#include "support/log_guard.h"
#include "support/pak_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

// Reads a packed file and returns its bytes, or nothing when readFile fails.
std::optional<std::string> packed(CPakArchive& packs, const char* path)
{
    const char* data = nullptr;
    // Starts at a value other than 0, so that the check below proves a failing readFile resets the
    // size itself.
    uint32_t size = 123;
    if (packs.readFile(path, data, size) != 0) {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        return std::nullopt;
    }
    return std::string(data, size);
}

// Runs `action` with the log captured; expects it to throw a ZYR_Exception
// with this number and message.
template <typename Action>
void expectPakFailure(Action action, int number, const std::string& message)
{
    int gotNumber = 0;
    // Number 0 and this text remain if nothing is thrown, so the comparisons below fail with a
    // readable reason; an exception of another type passes through to the test framework.
    std::string gotMessage = "(no exception)";
    LoggedSince logged;
    try {
        action();
    } catch (ZYR_Exception& e) {
        gotNumber = e.errorNumber();
        gotMessage = e.message();
    }
    std::string log = logged.consoleText();
    EXPECT_EQ(gotNumber, number) << log;
    EXPECT_EQ(gotMessage, message) << log;
}

class PakArchiveTest : public testing::Test {
protected:
    // A remembered answer about a path could outlive the file it was about, so none is carried
    // into or out of a test.
    void SetUp() override { clearFileExistsCache(); }
    void TearDown() override { clearFileExistsCache(); }

    // Builds a pack under the temporary folder and returns its path.
    std::string makePak(const std::string& name, const PakContents& files)
    {
        std::string path = dir.file(name);
        EXPECT_TRUE(buildTestPak(dir.file("stage-" + name), path, files));
        return path;
    }
    std::string makeList(const std::string& text)
    {
        // There is one list file per test folder: a second call overwrites the first, so a path
        // returned earlier now leads to the newer text.
        dir.write("pak.txt", text);
        return dir.file("pak.txt");
    }

    TempDir dir;
};

} // namespace

// Packs store these hashes in their index, so a changed value would make files in existing packs
// impossible to find. An empty name still has a hash of its own, while a null pointer gives 0.
TEST(PakNameHash, ReferenceValues)
{
    EXPECT_EQ(CPakArchive::pakNameHash("abc"), 0x10E668B5u);
    EXPECT_EQ(CPakArchive::pakNameHash(""), 0x514FF88Fu);
    EXPECT_EQ(CPakArchive::pakNameHash("a"), 0x9BEF998Du);
    EXPECT_EQ(CPakArchive::pakNameHash(nullptr), 0u);
}

TEST(PakNameHash, OnlyTheFirst256BytesCount)
{
    std::string base(256, 'x');
    EXPECT_EQ(CPakArchive::pakNameHash((base + "tail one").c_str()), CPakArchive::pakNameHash((base + "2").c_str()));
    std::string changedLast = base;
    // Index 255 is the last byte that counts, so changing it must change the hash, while the tails
    // above start at index 256 and do not matter.
    changedLast[255] = 'y';
    EXPECT_NE(CPakArchive::pakNameHash(base.c_str()), CPakArchive::pakNameHash(changedLast.c_str()));
    // Lengths around a word boundary give different hashes.
    EXPECT_NE(CPakArchive::pakNameHash("abcd"), CPakArchive::pakNameHash("abcde"));
}

// Names are walked in GBK characters, not bytes: a lead byte and the byte after it are copied as
// they are, and the rest is lower-cased and has '/' turned into a backslash. In the third case the
// pair D6 5C passes through untouched, and the slash after it still becomes a separator.
TEST(PakNameNormalisation, CaseSlashesAndGbkTrailBytes)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Resource/Head/1.PNG", "resource\\head\\1.png"},
        {"resource\\head\\1.png", "resource\\head\\1.png"},
        {"a/\xD6\x5C/B", "a\\\xD6\x5C\\b"},   // trail byte 0x5C stays a backslash
        {"\xB0\x41/X", "\xB0\x41\\x"},        // trail byte 'A' stays upper case
        {"\xB0/", "\xB0/"},                   // trail byte '/' is not turned
        {"ab\xB0", "ab\xB0"},                 // a lead byte at the end: nothing read past it
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CPakArchive::normalizePakName(c.in), c.out);
    }
    EXPECT_EQ(CPakArchive::normalizePakName(nullptr), "");
    // A GBK trail byte is part of the name: altering it changes the hash.
    EXPECT_NE(CPakArchive::pakNameHash(CPakArchive::normalizePakName("\xB0\x41.txt").c_str()),
              CPakArchive::pakNameHash(CPakArchive::normalizePakName("\xB0\x61.txt").c_str()));
}

TEST_F(PakArchiveTest, LooksUpNamesWhateverTheirCaseAndSeparators)
{
    std::string pak = makePak("a.pak", {{"resource/head/1.png", "portrait"},
                                        {"\xD6\x5C/\xB0\x41.txt", "gbk name"},
                                        {"empty.bin", ""}});
    CPakArchive packs(makeList(pak + "\n").c_str());
    EXPECT_EQ(packs.packCount(), 1);
    for (const char* name : {"resource/head/1.png", "Resource/Head/1.PNG", "resource\\head\\1.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(packs.contains(name));
        EXPECT_EQ(packed(packs, name), "portrait");
    }
    EXPECT_EQ(packed(packs, "\xD6\x5C/\xB0\x41.txt"), "gbk name");
    EXPECT_EQ(packed(packs, "\xD6\x5C\\\xB0\x41.TXT"), "gbk name");
    // 0x41 and 0x61 are 'A' and 'a' as letters, but as trail bytes they make two different
    // characters, so this name is not in the pack.
    EXPECT_FALSE(packs.contains("\xD6\x5C/\xB0\x61.txt"));
    EXPECT_EQ(packed(packs, "empty.bin"), "");

    ExpectLogged missing("Error: Cannot find no/such.png in PAK file."); // a warning
    LoggedSince logged;
    EXPECT_EQ(packed(packs, "no/such.png"), std::nullopt);
    EXPECT_EQ(logged.consoleText(), "Error: Cannot find no/such.png in PAK file.\n");
    EXPECT_FALSE(packs.contains("no/such.png"));
}

// Swapping the order of the same two packs swaps the winner, which shows that the position in the
// list decides and not the pack's name. A file held by one pack alone stays reachable either way.
TEST_F(PakArchiveTest, ThePackListedLastWins)
{
    std::string first = makePak("first.pak", {{"same.txt", "from first"}, {"only1.txt", "1"}});
    std::string second = makePak("second.pak", {{"same.txt", "from second"}, {"only2.txt", "2"}});
    struct Case {
        std::string list;
        const char* expected;
    };
    // Any white space separates packs; backslashes read as '/'.
    const Case cases[] = {
        {first + "\n" + second + "\n", "from second"},
        {"  " + second + "\t\r\n\n" + first, "from first"},
    };
    for (const Case& c : cases) {
        CPakArchive packs(makeList(c.list).c_str());
        EXPECT_EQ(packs.packCount(), 2);
        EXPECT_EQ(packed(packs, "same.txt"), c.expected);
        EXPECT_EQ(packed(packs, "only1.txt"), "1");
        EXPECT_EQ(packed(packs, "only2.txt"), "2");
    }
}

// The order rule holds inside a pack as well: both names normalise to a.txt, and the bytes of the
// entry stored first can no longer be reached by name.
TEST_F(PakArchiveTest, ARepeatedHashInOnePackResolvesToTheLaterEntry)
{
    // "A.TXT" and "a.txt" are two files on disk but one name in a pack.
    std::string pak = makePak("dup.pak", {{"A.TXT", "earlier"}, {"a.txt", "later"}});
    CPakArchive packs(makeList(pak).c_str());
    EXPECT_EQ(packed(packs, "a.txt"), "later");
}

TEST_F(PakArchiveTest, EmptyListAndEmptyPackHoldNothing)
{
    std::string empty = makePak("empty.pak", {});
    EXPECT_EQ(readFileBytes(empty).size(), 40u);
    for (const std::string& list : {std::string(""), std::string(" \n\t"), empty}) {
        CPakArchive packs(makeList(list).c_str());
        EXPECT_FALSE(packs.contains("a.txt"));
        ExpectLogged missing("Error: Cannot find a.txt in PAK file.");
        LoggedSince logged;
        EXPECT_EQ(packed(packs, "a.txt"), std::nullopt);
        EXPECT_EQ(logged.consoleText(), "Error: Cannot find a.txt in PAK file.\n");
    }
}

// A header of 40 bytes, then 12 bytes for each file (hash, size, offset), then the stored bytes:
// 40 + 2 * 12 + 7 = 71. Offsets count from the start of the pack, so the first file lies at 64 and
// the second at 64 + 5 = 69. The numbers are little-endian 32-bit values.
TEST_F(PakArchiveTest, WritesTheLayoutFieldByField)
{
    std::string pak = makePak("layout.pak", {{"Dir/One.txt", "12345"}, {"two", "ab"}});
    std::string bytes = readFileBytes(pak);
    std::string signature("Pack.morvath\0", 13);
    ASSERT_EQ(bytes.size(), 40u + 24u + 7u);
    EXPECT_EQ(bytes.substr(0, 13), signature);
    EXPECT_EQ(bytes.substr(13, 19), std::string(19, '\0'));
    EXPECT_EQ(bytes.substr(32, 4), le32(1000));
    EXPECT_EQ(bytes.substr(36, 4), le32(2));
    EXPECT_EQ(bytes.substr(40, 12), le32(CPakArchive::pakNameHash("dir\\one.txt")) + le32(5) + le32(64));
    EXPECT_EQ(bytes.substr(52, 12), le32(CPakArchive::pakNameHash("two")) + le32(2) + le32(69));
    EXPECT_EQ(bytes.substr(64), "12345ab");
}

TEST_F(PakArchiveTest, OpeningFailuresThrowWithTheirNumbersAndTexts)
{
    std::string good = readFileBytes(makePak("good.pak", {{"a.txt", "abc"}}));
    // 40 bytes of header, one index entry of 12 and 3 stored bytes; the cuts and patches below
    // rely on these positions.
    ASSERT_EQ(good.size(), 55u);
    std::string badSignature = good;
    badSignature[12] = 'x'; // the 0 byte after the letters is part of the signature
    std::string tailIgnored = good;
    tailIgnored[20] = 'x'; // the rest of the signature field is not
    std::string badVersion = good;
    badVersion.replace(32, 4, le32(999));
    std::string hugeCount = good;
    // This many entries of 12 bytes would take 6 GiB, so the count has to be checked against the
    // size of the file.
    hugeCount.replace(36, 4, le32(0x20000000));
    std::string pastEnd = good;
    pastEnd.replace(48, 4, le32(53)); // 3 bytes at 53 run past the 55-byte file
    // A damaged pack is logged with what is wrong with it.
    ExpectLogged damaged("Pack " + dir.file("case.pak"));

    struct Case {
        const char* name;
        std::string bytes;
        int number; // 0: opens
        const char* prefix; // the message is prefix, pack path, " is not a pak file!" or nothing
        const char* suffix;
    };
    const Case cases[] = {
        {"empty file", "", ERR_NOT_PAK, "", " is not a pak file!"},
        {"cut in the signature", good.substr(0, 10), ERR_NOT_PAK, "", " is not a pak file!"},
        {"cut before the version", good.substr(0, 32), ERR_NOT_PAK, "", " is not a pak file!"},
        {"cut in the version", good.substr(0, 34), ERR_NOT_PAK, "", " is not a pak file!"},
        {"cut before the count", good.substr(0, 36), ERR_NOT_PAK, "", " is not a pak file!"},
        {"cut in the count", good.substr(0, 38), ERR_NOT_PAK, "", " is not a pak file!"},
        {"cut in the index", good.substr(0, 45), ERR_NOT_PAK, "", " is not a pak file!"},
        {"cut in the stored bytes", good.substr(0, 54), ERR_NOT_PAK, "", " is not a pak file!"},
        {"count larger than the file", hugeCount, ERR_NOT_PAK, "", " is not a pak file!"},
        {"entry past the end", pastEnd, ERR_NOT_PAK, "", " is not a pak file!"},
        {"wrong signature", badSignature, ERR_NOT_PAK, "", " is not a pak file!"},
        {"wrong version", badVersion, ERR_NOT_PAK, "Version of ", " is not supported!"},
        {"signature tail ignored", tailIgnored, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("case.pak", c.bytes);
        std::string list = makeList(dir.file("case.pak"));
        std::string expected = c.prefix + dir.file("case.pak") + c.suffix;
        if (c.number == 0) {
            CPakArchive packs(list.c_str());
            EXPECT_EQ(packed(packs, "a.txt"), "abc");
        } else {
            expectPakFailure([&] { CPakArchive packs(list.c_str()); }, c.number, expected);
        }
    }

    expectPakFailure([&] { CPakArchive packs(dir.file("missing.txt").c_str()); }, ERR_OPEN,
                  "Open " + dir.file("missing.txt") + " error!");
    std::string list = makeList(dir.file("missing.pak"));
    expectPakFailure([&] { CPakArchive packs(list.c_str()); }, ERR_OPEN, "Open " + dir.file("missing.pak") + " error!");
    // A token longer than 999 bytes is refused, not cut or overrun.
    std::string longToken(1200, 'p');
    ExpectLogged tooLong("a pack path is longer than 999 bytes");
    list = makeList(longToken);
    LoggedSince logged;
    try {
        CPakArchive packs(list.c_str());
        ADD_FAILURE() << "a long token was accepted";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_OPEN);
        EXPECT_TRUE(std::string(e.message()).starts_with("Open ppp"));
    }
    EXPECT_EQ(logged.consoleText(), list + ": a pack path is longer than 999 bytes\n");
}

// A FIFO with no writer as the list or as a pack would block the open for
// ever (at start-up, for "pak/pak.txt"); each open runs in a child, so that a
// blocking one cannot hang the test.
TEST_F(PakArchiveTest, AFifoAsTheListOrAsAPackIsRefusedWithoutWaiting)
{
    ASSERT_TRUE(makeFifo(dir.file("fifo.txt")));
    ASSERT_TRUE(makeFifo(dir.file("fifo.pak")));
    const std::string listOfFifo = makeList(dir.file("fifo.pak"));
    struct Case {
        const char* what;
        std::string list;
        int number;
        std::string message;
    };
    // A FIFO given as the list is reported as a file that cannot be opened, one named as a pack as
    // a file that is not a pack.
    const Case cases[] = {
        {"the list", dir.file("fifo.txt"), ERR_OPEN, "Open " + dir.file("fifo.txt") + " error!"},
        {"a pack", listOfFifo, ERR_NOT_PAK, dir.file("fifo.pak") + " is not a pak file!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The child answers 0 for the expected exception, 2 for one with another number or message
        // and 1 if the open succeeded, so a failure tells which it was.
        EXPECT_EQ(callInChild([&c] {
                      try {
                          CPakArchive packs(c.list.c_str());
                      } catch (ZYR_Exception& e) {
                          return e.errorNumber() == c.number && e.message() == c.message ? 0 : 2;
                      }
                      return 1;
                  }),
                  0);
    }
}

TEST_F(PakArchiveTest, PacksOpenedBeforeAFailingOneStayOpen)
{
    std::string good = makePak("good.pak", {{"a.txt", "abc"}});
    // Constructed empty and opened afterwards, because a constructor that throws would leave no
    // object to ask about the good pack.
    CPakArchive packs;
    std::string list = makeList(good + "\n" + dir.file("missing.pak"));
    EXPECT_THROW(packs.open(list.c_str()), ZYR_Exception);
    EXPECT_EQ(packs.packCount(), 1);
    EXPECT_EQ(packed(packs, "a.txt"), "abc");
    packs.close();
    EXPECT_EQ(packs.packCount(), 0);
    EXPECT_FALSE(packs.contains("a.txt"));
}

TEST_F(PakArchiveTest, ListFileBackslashesReadAsSlashes)
{
    makePak("sub/x.pak", {{"x", "1"}});
    ScopedChdir inDir(dir.path());
    dir.write("pak\\list.txt", "unused"); // a file whose name holds a backslash is not the list
    // The pack's path is taken from the working folder, not from the folder of the list: the list
    // lies in pak/, the pack in sub/ next to it.
    dir.write("pak/list.txt", "sub\\x.pak");
    CPakArchive packs("pak\\list.txt");
    EXPECT_EQ(packed(packs, "x"), "1");
}

// The builder's list may hold comments after ';', empty lines, CRLF line ends and a last line
// without one. A missing file is passed over without a log line, a repeated one is stored again,
// and a folder is walked with its subfolders but without the hidden file.
TEST_F(PakArchiveTest, BuilderSkipsCommentsAndEmptyLinesAndWalksFolders)
{
    ScopedChdir inDir(dir.path());
    dir.write("data/a.txt", "A");
    dir.write("data/sub/b.txt", "BB");
    dir.write("data/.hidden", "no");
    dir.write("loose.txt", "L");
    dir.write("list.txt", "; a comment\r\n\r\nloose.txt\r\ndata\r\nmissing.txt\r\nloose.txt");
    LoggedSince logged;
    ASSERT_TRUE(CPakArchive::buildPakFile("list.txt", "out.pak"));
    EXPECT_EQ(logged.consoleText(), "out.pak generated.\n");

    std::string bytes = dir.read("out.pak");
    // loose.txt twice, data/a.txt and data/sub/b.txt: four entries.
    EXPECT_EQ(bytes.substr(36, 4), le32(4));
    dir.write("pak.txt", "out.pak");
    CPakArchive packs("pak.txt");
    EXPECT_EQ(packed(packs, "loose.txt"), "L");
    EXPECT_EQ(packed(packs, "data/a.txt"), "A");
    EXPECT_EQ(packed(packs, "data/sub/b.txt"), "BB");
    EXPECT_FALSE(packs.contains("data/.hidden"));
}

// The first build of a case finds no pack, the next two find the one built before, either inside
// the listed folder or named in the list. All three must give the same bytes, so the output has to
// be recognised by the file it is and not by its spelling.
TEST_F(PakArchiveTest, BuilderNeverPacksItsOwnOutput)
{
    ScopedChdir inDir(dir.path());
    dir.write("data/a.txt", "A");
    dir.write("data/sub/b.txt", "BB");
    struct Case {
        const char* list;
        const char* output;
        uint32_t entries;
    };
    const Case cases[] = {
        {"data\n", "data/out.pak", 2},                   // the output lies in a listed folder
        {"data/a.txt\ndata/out.pak\n", "data/out.pak", 1}, // the output is listed itself
        {"data\n", "./data/sub/../out.pak", 2},          // named another way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list + std::string(" -> ") + c.output);
        std::remove("data/out.pak");
        dir.write("list.txt", c.list);
        std::string first;
        for (int build = 0; build < 3; ++build) {
            clearFileExistsCache();
            ASSERT_TRUE(CPakArchive::buildPakFile("list.txt", c.output));
            if (build == 0)
                first = dir.read("data/out.pak");
            else
                EXPECT_EQ(dir.read("data/out.pak"), first) << "build " << build;
        }
        EXPECT_EQ(first.substr(36, 4), le32(c.entries));
    }
}

// Sorting makes the pack independent of the order in which the system lists a folder. 'B' (0x42)
// comes before 'a' (0x61), a.txt before a/b.txt since '.' (0x2E) is below '/' (0x2F), and the GBK
// name comes last because 0xD6 compares as an unsigned byte.
TEST_F(PakArchiveTest, BuilderStoresAFoldersFilesInByteOrderOfTheirPaths)
{
    ScopedChdir inDir(dir.path());
    for (const char* path : {"data/z.txt", "data/\xD6\xD0.txt", "data/a/b.txt", "data/a.txt", "data/B.txt"})
        dir.write(path, path);
    dir.write("first.txt", "1");
    dir.write("list.txt", "first.txt\ndata\n");
    ASSERT_TRUE(CPakArchive::buildPakFile("list.txt", "out.pak"));

    // List order first, then the folder's files sorted as bytes.
    const std::vector<std::string> order = {"first.txt", "data/B.txt", "data/a.txt", "data/a/b.txt",
                                            "data/z.txt", "data/\xD6\xD0.txt"};
    const std::string bytes = dir.read("out.pak");
    ASSERT_EQ(bytes.substr(36, 4), le32(uint32_t(order.size())));
    for (size_t i = 0; i < order.size(); ++i) {
        // The order is read back from the hashes in the index: with a 40-byte header and 12-byte
        // entries, entry 2 has its hash at 64.
        const std::string hash = bytes.substr(kPakHeaderSize + i * kPakIndexEntrySize, 4);
        EXPECT_EQ(hash, le32(CPakArchive::pakNameHash(CPakArchive::normalizePakName(order[i].c_str()).c_str())))
            << "entry " << i << " should be " << order[i];
    }
}

// In the second case a good file precedes the unreadable one in the list, so the old pack must not
// be replaced or emptied until the whole list has been dealt with.
TEST_F(PakArchiveTest, BuilderFailuresLeaveTheOldPackUntouched)
{
    ScopedChdir inDir(dir.path());
    dir.write("a.txt", "A");
    dir.write("out.pak", "old pack");
    struct Case {
        const char* name;
        const char* list;    // null: no list file
        const char* pakPath;
        const char* log;
    };
    const Case cases[] = {
        {"list missing", nullptr, "out.pak", "Open list.txt error.\n"},
        // The kernel reports no size for it, so it cannot be read as listed.
        {"file not readable as listed", "a.txt\n/proc/self/status\n", "out.pak",
         "Cannot open /proc/self/status. Pak quit.\n"},
        {"pack not creatable", "a.txt\n", "no/such/folder/out.pak", "Cannot create no/such/folder/out.pak\n"},
    };
    ExpectLogged unreadable("File /proc/self/status could not be read whole.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectLogged refused(std::string(c.log, strlen(c.log) - 1));
        // The list of the case before is removed, so that a case with a null list really has none.
        std::remove("list.txt");
        clearFileExistsCache();
        if (c.list)
            dir.write("list.txt", c.list);
        LoggedSince logged;
        EXPECT_FALSE(CPakArchive::buildPakFile("list.txt", c.pakPath));
        std::string log = logged.consoleText();
        // The end alone is compared, because the unreadable file logs another line first.
        EXPECT_TRUE(log.ends_with(c.log)) << log;
        EXPECT_EQ(dir.read("out.pak"), "old pack");
    }
}
