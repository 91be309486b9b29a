// The pack reader library, called through its C interface as a modder's tool
// calls it: list files, damaged packs, its buffers, names, and the demo game's
// packs read side by side with the engine's pack set.
#include "kovarc.h"

#include "demo_builder.h"
#include "files/pak_archive.h"
#include "files/pak_name_hash.h"
#include "pack_image.h"
#include "support/child_call.h"
#include "support/pak_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

using pack_image::Entry;

// The bytes of an entry, or nothing when GetMPtr returns NULL.
std::optional<std::string> entry(const char* name)
{
    // Starts at -1 so that a pointer returned without a size being written shows up as a failure
    // below.
    int size = -1;
    char* bytes = GetMPtr(name, &size);
    if (!bytes)
        return std::nullopt;
    EXPECT_GE(size, 0) << name;
    // Copies the bytes at once, because the next GetMPtr call may overwrite or free what the
    // pointer shows. The explicit length keeps zero bytes and needs no terminator.
    return std::string(bytes, size_t(size));
}

std::optional<std::string> entry(const std::string& name)
{
    return entry(name.c_str());
}

// Every test works in a fresh folder and leaves the library as it was at load.
class KovarcTest : public testing::Test {
protected:
    // Open packs are state of the library, not of the fixture, and would still answer in the next
    // test. This runs before inDir and dir are destroyed.
    void TearDown() override { DestroyPack(); }

    void writePack(const std::string& path, const std::vector<Entry>& entries) const
    {
        dir.write(path, pack_image::build(entries));
    }

    // Must stay declared before inDir, which is built from dir.path(). Destruction goes the other
    // way round, inDir first.
    TempDir dir;
    ScopedChdir inDir{dir.path()};
};

TEST(KovarcHash, TheSharedSourceGivesTheReferenceValues)
{
    EXPECT_EQ(pakNameHash("abc"), 0x10E668B5u);
    EXPECT_EQ(pakNameHash(""), 0x514FF88Fu);
    EXPECT_EQ(pakNameHash("a"), 0x9BEF998Du);
    // A null name hashes to 0, unlike the empty name above.
    EXPECT_EQ(pakNameHash(nullptr), 0u);
    // Ties the engine's own function to the shared one: if they differed, names hashed by one side
    // would not be found by the other.
    EXPECT_EQ(CPakArchive::pakNameHash("some\\path.txt"), pakNameHash("some\\path.txt"));
}

// A list line of `length` bytes naming `file` in the working folder, padded
// with "./" steps so that the file's own name stays short.
std::string paddedLine(const std::string& file, size_t length)
{
    std::string line;
    // Grows by two bytes, so it can overshoot by one, which the cut below removes. The padding
    // must be even, or the cut leaves a lone "." that joins the file name. Both uses need 246
    // bytes, 123 steps: 254 - 8 for "x254.pak" and 255 - 9 for "x2550.pak".
    while (line.size() + file.size() < length)
        line += "./";
    return line.substr(0, length - file.size()) + file;
}

struct ListCase {
    const char* what;
    std::optional<std::string> list; // nothing: no list file
    std::set<std::string> open;      // the packs whose marker entries are found
};

// Every pack of the fixture, under the id of its marker entry "marker\<id>".
const std::map<std::string, std::string> kListedPacks = {
    {"a", "a.pak"},          {"c", "c.pak"},        {"a-space", "a.pak "},      {"d", "D.PAK"},
    {"b", "DATA/B.PAK"},     {"cr", "cr\rin.pak"},  {"254", "x254.pak"},        {"255", "x2550.pak"},
};

// Each pack holds one marker entry of its own, so asking for every marker after a list is read
// tells exactly which packs it opened.
TEST_F(KovarcTest, ListFilesOpenTheirPacksByTheLibrarysLineRules)
{
    for (const auto& [id, path] : kListedPacks)
        writePack(path, {{"marker\\" + id, id}});
    // A folder with a pack's ending; its case lists a.pak after it to show that the reading goes
    // on.
    dir.makeDir("dir.pak");
    const std::string line254 = paddedLine("x254.pak", 254), line255 = paddedLine("x2550.pak", 255);
    ASSERT_EQ(line254.size(), 254u);
    ASSERT_EQ(line255.size(), 255u);

    // Several cases rely on a pack that must stay shut: "a.pak " with its space exists, so its
    // absence from the result proves the line was refused, not that the file was missing. Likewise
    // c.pak after the 255-byte line shows that reading stopped there and did not just skip one
    // line. In "a.pak\r\r\n" one CR goes and "a.pak\r" remains, which does not end in .pak.
    const std::vector<ListCase> cases = {
        {"CR LF line ends", "a.pak\r\nc.pak\r\n", {"a", "c"}},
        {"a CR inside a line belongs to the path", "cr\rin.pak\n", {"cr"}},
        {"only the CR right before the LF is dropped", "a.pak\r\r\nc.pak\n", {"c"}},
        {"a trailing space keeps the line from ending in .pak", "a.pak \nc.pak\n", {"c"}},
        {"a leading space belongs to the path", " a.pak\n", {}},
        {"the ending in any case, the path as written", "D.PAK\nd.pak\n", {"d"}},
        {"a backslash separates folders, the case stays", "data\\b.pak\nDATA\\B.PAK\n", {"b"}},
        {"254 bytes are used, 255 end the reading", "a.pak\n" + line254 + "\n" + line255 + "\nc.pak\n", {"a", "254"}},
        {"254 bytes before CR LF are used", line254 + "\r\nc.pak\r\n", {"254", "c"}},
        {"255 bytes without a line end end the reading", "a.pak\n" + line255, {"a"}},
        {"empty lines are skipped", "\n\na.pak\n\r\n\nc.pak\n", {"a", "c"}},
        {"the last line needs no LF", "a.pak\nc.pak", {"a", "c"}},
        {"a folder named .pak is no pack", "dir.pak\na.pak\n", {"a"}},
        {"the list is empty", "", {}},
        {"no list file", std::nullopt, {}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        // The previous case's list must go, or the case without a list file would read it.
        fs::remove("list.txt", ignored);
        if (c.list)
            dir.write("list.txt", *c.list);
        // True is returned even for an absent list, so the result says nothing about which packs
        // are open; only the markers do.
        EXPECT_TRUE(OpenPackFile("list.txt"));
        std::set<std::string> open;
        // A missing entry is an empty optional, which never equals a string, so it simply stays
        // out of the set.
        for (const auto& [id, path] : kListedPacks)
            if (entry("marker\\" + id) == id)
                open.insert(id);
        EXPECT_EQ(open, c.open);
        // Lists add to the packs already open, so without this call a case would also see the
        // packs of the cases before it.
        DestroyPack();
    }
}

// A FIFO with no writer as the list or as a listed pack would block the open
// for ever: it opens nothing, and the packs after it are read (in a child, so
// that a blocking open cannot hang the test).
TEST_F(KovarcTest, AFifoAsTheListOrAsAPackOpensNothingAndIsNotWaitedOn)
{
    writePack("a.pak", {{"marker\\a", "a"}});
    ASSERT_TRUE(makeFifo(dir.file("fifo.txt")));
    ASSERT_TRUE(makeFifo(dir.file("fifo.pak")));
    dir.write("list.txt", "fifo.pak\na.pak\n");
    // The child reports through its return value, 0 for success. The marker must be missing after
    // the FIFO is given as the list, and found after the list that names a FIFO before a.pak.
    EXPECT_EQ(callInChild([] {
                  OpenPackFile("fifo.txt");
                  const bool nothing = !entry("marker\\a");
                  OpenPackFile("list.txt");
                  const bool packAfter = entry("marker\\a") == "a";
                  DestroyPack();
                  return nothing && packAfter ? 0 : 1;
              }),
              0);
}

TEST_F(KovarcTest, ANullListOpensNothingAndReturnsTrue)
{
    writePack("a.pak", {{"marker\\a", "a"}});
    EXPECT_TRUE(OpenPackFile(nullptr));
    EXPECT_EQ(entry("marker\\a"), std::nullopt);
    // The shared buffer exists all the same: a later list reads into it.
    dir.write("list.txt", "a.pak\n");
    // No DestroyPack comes between the two calls, so this also shows that a null list leaves the
    // library ready for use.
    EXPECT_TRUE(OpenPackFile("list.txt"));
    EXPECT_EQ(entry("marker\\a"), "a");
}

struct DamageCase {
    const char* what;
    std::function<void(std::string&)> damage;
    // Expected bytes of "one", "shared" and "two" (nothing: NULL).  The good
    // pack listed first also holds "shared" and "two".
    std::optional<std::string> one, shared, two;
};

// The damaged pack is listed last and so wins where it has an entry. "shared" therefore tells what
// happened: "from damaged" means its entry was read, "from good" that the damaged pack does not
// have it in its index, and nothing that its index entry hides the good one although its bytes
// cannot be read. There is no falling back in that last case.
TEST_F(KovarcTest, DamagedPacksAreSkippedOrReadAsFarAsTheyHold)
{
    writePack("good.pak", {{"marker\\good", "G"}, {"shared", "from good"}, {"two", "two from good"}});
    // The data starts at 40 + 3 * 12 = 76: "one" takes 5 bytes from 76, "shared" 12 from 81 and
    // "two" 2 from 93, so the file has 95 bytes.
    const std::string intact = pack_image::build({{"one", "11111"}, {"shared", "from damaged"}, {"two", "22"}});
    dir.write("list.txt", "good.pak\ndamaged.pak\n");
    using pack_image::putLe32;

    // Worked from the 95-byte image: the cut index leaves 64 + 6 = 70 bytes, two whole records and
    // no data, so only "two" comes from the good pack. The moved offset is 93, and 93 + 12 = 105
    // runs past the end. The size 0xFFFFFFF0 added to 76 would wrap to 60 in 32 bits and seem to
    // fit, so this case catches a range check done in 32 bits.
    const std::vector<DamageCase> cases = {
        {"intact", [](std::string&) {}, "11111", "from damaged", "22"},
        {"wrong signature", [](std::string& p) { p[11] = 'H'; }, std::nullopt, "from good", "two from good"},
        {"signature without its 0 byte", [](std::string& p) { p[12] = '!'; }, std::nullopt, "from good",
         "two from good"},
        {"version 999", [](std::string& p) { putLe32(p, pack_image::kVersionAt, 999); }, std::nullopt, "from good",
         "two from good"},
        {"no count: 36 bytes", [](std::string& p) { p.resize(36); }, std::nullopt, "from good", "two from good"},
        {"20 bytes", [](std::string& p) { p.resize(20); }, std::nullopt, "from good", "two from good"},
        {"empty file", [](std::string& p) { p.clear(); }, std::nullopt, "from good", "two from good"},
        {"count 0", [](std::string& p) { putLe32(p, pack_image::kCountAt, 0); }, std::nullopt, "from good",
         "two from good"},
        {"a count larger than the file holds", [](std::string& p) { putLe32(p, pack_image::kCountAt, 1000); },
         "11111", "from damaged", "22"},
        {"the largest count", [](std::string& p) { putLe32(p, pack_image::kCountAt, 0xFFFFFFFF); }, "11111",
         "from damaged", "22"},
        {"the index cut inside its third record: the data is gone too",
         [](std::string& p) { p.resize(pack_image::recordAt(2) + 6); }, std::nullopt, std::nullopt, "two from good"},
        {"an offset past the end: the entry stays in the index",
         [](std::string& p) { putLe32(p, pack_image::offsetFieldAt(1), uint32_t(p.size() - 2)); }, "11111",
         std::nullopt, "22"},
        {"a size past the end", [](std::string& p) { putLe32(p, pack_image::sizeFieldAt(0), 0xFFFFFFF0); },
         std::nullopt, "from damaged", "22"},
        {"the data cut short", [](std::string& p) { p.pop_back(); }, "11111", "from damaged", std::nullopt},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case damages a fresh copy, so damage does not add up.
        std::string image = intact;
        c.damage(image);
        dir.write("damaged.pak", image);
        EXPECT_TRUE(OpenPackFile("list.txt"));
        // Holds in every case: a bad pack must not disturb the one opened before it.
        EXPECT_EQ(entry("marker\\good"), "G");
        EXPECT_EQ(entry("one"), c.one);
        EXPECT_EQ(entry("shared"), c.shared);
        EXPECT_EQ(entry("two"), c.two);
        DestroyPack();
    }
}

// A sparse pack file of `fileSize` bytes: the header and index of `records`
// at the start, and `bytes` written at their offsets.
void writeSparsePack(const std::string& path, uint64_t fileSize,
                     const std::vector<std::tuple<std::string, uint32_t, uint32_t>>& records,
                     const std::vector<std::pair<uint64_t, std::string>>& bytes)
{
    // An empty pack is just the 40-byte header with count 0; the real count is patched in, and the
    // records follow with the sizes and offsets the caller chose, true or not. Data must start
    // after the index, at 76 or later for three records.
    std::string head = pack_image::build({});
    pack_image::putLe32(head, pack_image::kCountAt, uint32_t(records.size()));
    for (const auto& [name, size, offset] : records)
        head += pack_image::le32(pakNameHash(name.c_str())) + pack_image::le32(size) + pack_image::le32(offset);
    std::fstream out(path, std::ios::binary | std::ios::out | std::ios::trunc);
    out.write(head.data(), std::streamsize(head.size()));
    for (const auto& [at, data] : bytes) {
        out.seekp(std::streamoff(at));
        out.write(data.data(), std::streamsize(data.size()));
    }
    out.close();
    // Done after the close, when all buffered bytes are in the file. It extends the file to its
    // full size without writing the gap.
    fs::resize_file(path, fileSize);
}

TEST_F(KovarcTest, EntriesPast2GiBAreReadAndSizesAboveIntMaxRefused)
{
    // 3 GiB: it fits an unsigned 32-bit offset but would turn negative in a signed one.
    const uint64_t far = 0xC0000000;
    // "huge" has size 2^31, one more than INT_MAX. From offset 64 it still ends inside the 3 GiB
    // file, so it must be refused for its size and not for running past the end.
    writeSparsePack("far.pak", far + 16,
                    {{"far", 3, uint32_t(far)}, {"huge", 0x80000000u, 64}, {"near", 4, 76}},
                    {{76, "near"}, {far, "far"}});
    dir.write("list.txt", "far.pak\n");
    ASSERT_TRUE(OpenPackFile("list.txt"));
    EXPECT_EQ(entry("far"), "far");
    int size = 99;
    EXPECT_EQ(GetMPtr("huge", &size), nullptr);
    // A refused entry leaves the caller's size alone, just as a miss does.
    EXPECT_EQ(size, 99);
    EXPECT_EQ(entry("near"), "near");
}

TEST_F(KovarcTest, TheLastEntryOfTheLastListedPackWins)
{
    // build() keeps repeated names as separate records in the order given, so both packs really
    // hold "name" twice.
    writePack("a.pak", {{"name", "a first"}, {"name", "a second"}, {"only a", "A"}});
    writePack("b.pak", {{"name", "b first"}, {"name", "b second"}});
    dir.write("list.txt", "a.pak\nb.pak\n");
    ASSERT_TRUE(OpenPackFile("list.txt"));
    EXPECT_EQ(entry("name"), "b second");
    EXPECT_EQ(entry("only a"), "A");
}

TEST_F(KovarcTest, ASecondListAddsItsPacksAndWinsAndDestroyReturnsToTheStart)
{
    writePack("a.pak", {{"name", "from a"}, {"only a", "A"}});
    writePack("b.pak", {{"name", "from b"}});
    dir.write("first.txt", "a.pak\n");
    dir.write("second.txt", "b.pak\n");
    ASSERT_TRUE(OpenPackFile("first.txt"));
    EXPECT_EQ(entry("name"), "from a");
    ASSERT_TRUE(OpenPackFile("second.txt"));
    EXPECT_EQ(entry("name"), "from b");
    // The second list adds to the first: entries that b.pak does not have still come from a.pak.
    EXPECT_EQ(entry("only a"), "A");

    DestroyPack();
    // The second call finds nothing open and must do no harm.
    DestroyPack();
    EXPECT_EQ(entry("name"), std::nullopt);
    ASSERT_TRUE(OpenPackFile("second.txt"));
    EXPECT_EQ(entry("name"), "from b");
    // Shows that DestroyPack forgot a.pak for good: a new list brings back only its own packs.
    EXPECT_EQ(entry("only a"), std::nullopt);
}

// Tests may share one process, so this relies on the DestroyPack in every TearDown of the fixture.
TEST_F(KovarcTest, NothingIsFoundBeforeOpenPackFile)
{
    int size = 5;
    EXPECT_EQ(GetMPtr("anything", &size), nullptr);
    EXPECT_EQ(GetMPtr(nullptr, &size), nullptr);
    EXPECT_EQ(size, 5);
}

// One pack with entries on both sides of the shared buffer's size.
class KovarcBuffers : public KovarcTest {
protected:
    void SetUp() override
    {
        // A different last byte makes a read that stops one byte short, or fills the end wrongly,
        // show up in the comparison.
        exact.back() = 'E';
        larger.back() = 'L';
        writePack("big.pak", {{"exact", exact}, {"larger", larger}, {"small", "s"}, {"other", "other"}, {"empty", ""}});
        dir.write("list.txt", "big.pak\n");
        // A fatal failure here keeps the test body from running on a library with no pack open.
        ASSERT_TRUE(OpenPackFile("list.txt"));
    }

    // 1024 * 1024 bytes, the largest entry that still comes in the shared buffer; `larger` is one
    // byte over.
    std::string exact = std::string(1048576, 'e');
    std::string larger = std::string(1048577, 'l');
};

TEST_F(KovarcBuffers, UpTo1MiBEveryEntryComesInTheOneSharedBuffer)
{
    int size = 0;
    char* shared = GetMPtr("exact", &size);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(size, 1048576);
    EXPECT_EQ(std::string(shared, size_t(size)), exact);

    char* small = GetMPtr("small", &size);
    // The same address for a 1-byte entry and a 1 MiB one shows that the buffer is not sized or
    // allocated per entry.
    EXPECT_EQ(small, shared);
    EXPECT_EQ(size, 1);
    // The first pointer now shows the second entry's bytes.
    GetMPtr("other", &size);
    EXPECT_EQ(std::string(shared, 5), "other");
}

TEST_F(KovarcBuffers, ALargerEntryComesInItsOwnBuffer)
{
    char* shared = GetMPtr("small", nullptr);
    int size = 0;
    char* own = GetMPtr("larger", &size);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_EQ(size, 1048577);
    EXPECT_EQ(std::string(own, size_t(size)), larger);
    // Reading a large entry must not replace the shared buffer: its address is the same as before.
    EXPECT_EQ(GetMPtr("small", &size), shared);
}

#if defined(__SANITIZE_ADDRESS__)
// Built only with AddressSanitizer, because reading freed memory has no dependable effect without
// it.
TEST_F(KovarcBuffers, TheNextCallFreesTheLargeBufferEvenWhenItMisses)
{
    // In this style the death test starts the test program afresh for its child process instead of
    // going on from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* next : {"small", "no such entry"}) {
        SCOPED_TRACE(next);
        // The statement below runs in a child, so this process still holds its buffer afterwards.
        // Each round asks for the entry again to get a valid pointer for its own child.
        char* own = GetMPtr("larger", nullptr);
        ASSERT_NE(own, nullptr);
        // The read goes through a volatile so that it cannot be optimised away. The text is looked
        // for in what the child writes to standard error.
        EXPECT_DEATH(
            {
                GetMPtr(next, nullptr);
                volatile char first = own[0];
                (void)first;
            },
            "heap-use-after-free");
    }
}
#endif

TEST_F(KovarcBuffers, AMissLeavesTheSizeAndThePreviousBytes)
{
    int size = 0;
    char* shared = GetMPtr("other", &size);
    ASSERT_NE(shared, nullptr);
    size = 77;
    EXPECT_EQ(GetMPtr("no such entry", &size), nullptr);
    // A null name counts as a miss and touches neither the size nor the buffer.
    EXPECT_EQ(GetMPtr(nullptr, &size), nullptr);
    EXPECT_EQ(size, 77);
    EXPECT_EQ(std::string(shared, 5), "other");
}

TEST_F(KovarcBuffers, AnEmptyEntryGivesAPointerAndSizeZero)
{
    int size = 12;
    // The pointer alone tells an empty entry from a missing one, so callers must test it and not
    // the size.
    EXPECT_NE(GetMPtr("empty", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_NE(GetMPtr("small", nullptr), nullptr); // a null size is not written
}

TEST_F(KovarcBuffers, NothingIsFoundAfterDestroyPack)
{
    DestroyPack();
    int size = 3;
    EXPECT_EQ(GetMPtr("small", &size), nullptr);
    EXPECT_EQ(size, 3);
}

// Names are lower-cased byte by byte with '/' kept, so they meet the engine's
// stored names only where both rules agree.
TEST_F(KovarcTest, NamesFindTheEngineBuildersEntriesOnlyWhereTheRulesAgree)
{
    // Byte 0x41 is 'A'. The library lowers it even after 0xB0, so its hash does not meet the name
    // the engine's builder stored. 0xA1 is no ASCII capital, so there both rules agree.
    const std::string capitalSecondByte = "\xB0\x41.txt", otherSecondByte = "\xB0\xA1.txt";
    std::string longName = "deep";
    // Gives 4 + 5 * 61 + 8 = 317 bytes, well past the 256 that are hashed.
    for (int folder = 0; folder < 5; ++folder)
        longName += "/" + std::string(60, 'n');
    longName += "/end.txt";
    ASSERT_TRUE(buildTestPak(dir.file("stage"), dir.file("names.pak"),
                             {{"pic/a.png", "picture"},
                              {capitalSecondByte, "capital"},
                              {otherSecondByte, "other"},
                              {longName, "long"}}));
    dir.write("list.txt", "names.pak\n");
    ASSERT_TRUE(OpenPackFile("list.txt"));

    EXPECT_EQ(entry("PIC\\A.PNG"), "picture");
    EXPECT_EQ(entry("pic\\a.png"), "picture");
    // The stored name has a backslash, as the lookups above show, and the library does not turn
    // '/' into one.
    EXPECT_EQ(entry("pic/a.png"), std::nullopt);
    EXPECT_EQ(entry(capitalSecondByte), std::nullopt);
    EXPECT_EQ(entry(otherSecondByte), "other");

    // Only the first 256 bytes are hashed, and a long name is copied safely.
    std::string longLookup = CPakArchive::normalizePakName(longName.c_str()).substr(0, 256);
    // Keeps the 256 hashed bytes of the engine's form of the name and adds 344 of 'z' to make 600.
    // The entry is still found, so the tail plays no part.
    longLookup += std::string(600 - longLookup.size(), 'z');
    EXPECT_EQ(entry(longLookup), "long");
    EXPECT_EQ(entry(std::string(600, 'x')), std::nullopt);
}

TEST_F(KovarcTest, TheDemoGamesHelpTextsReadAsTheEnginesPackSetReadsThem)
{
    buildDemoData(MIREL_DEMO_SOURCES, dir.path());
    ASSERT_TRUE(OpenPackFile("pak/pak.txt"));
    // The engine's reader opens the same list as the library, so any difference below comes from
    // how the two read and not from the data.
    CPakArchive packSet("pak/pak.txt");
    int compared = 0;
    for (const fs::directory_entry& text : fs::directory_iterator(std::string(MIREL_DEMO_SOURCES) + "/text")) {
        const std::string name = "mirel\\text\\" + text.path().filename().string();
        SCOPED_TRACE(name);
        const char* data = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(packSet.readFile(name.c_str(), data, size), 0);
        EXPECT_EQ(entry(name), std::string(data, size));
        ++compared;
    }
    // An empty text folder would otherwise pass with nothing compared.
    EXPECT_GT(compared, 0);
}

} // namespace
