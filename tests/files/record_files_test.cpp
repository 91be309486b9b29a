/*
 * Checks how a data file is cut into entries by an index of int32 end offsets, how whole files and
 * archive entries are copied into a caller's buffer, and how a file is replaced. The pair tests
 * build data and index bytes, run a split or a read, and turn the filled pair into strings to
 * compare; the pair is then released with freeIdxGrp. Expected failures arrive as a ZYR_Exception,
 * whose number and message text are both checked, since the message names the file at fault. The
 * write tests read the target back afterwards, to see that it holds either the new bytes or the
 * untouched old ones.
 */
#include "files/record_files.h"

#include "files/compressed_file.h"
#include "base/zyr_exception.h"
#include "files/resource_writer.h"
#include "support/child_call.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using resourcewriter::int32Bytes;

namespace {

// Copies each entry by its recorded size, so a zero byte inside an entry does not cut it short.
// The pair is only read here: the caller still has to free it.
std::vector<std::string> entriesOf(const IdxGrpPair& pair)
{
    std::vector<std::string> entries;
    for (int32_t n = 0; n < pair.count; ++n) {
        entries.emplace_back(reinterpret_cast<const char*>(pair.entries[n]), pair.sizes[n]);
        // This looks one byte past the entry's size, so an entry needs room for size + 1 bytes
        // even when it is empty.
        EXPECT_EQ(pair.entries[n][pair.sizes[n]], 0) << "entry " << n << " is not followed by 0";
    }
    return entries;
}

// Byte i is the digit i % 10, so digits(12) is "012345678901". A shorter text is the beginning of
// a longer one, which lets expected pieces be cut from a text of another length.
std::string digits(size_t length)
{
    std::string bytes;
    for (size_t i = 0; i < length; ++i)
        bytes += char('0' + i % 10);
    return bytes;
}

// Expects a ZYR_Exception of that number whose message holds `part`.
template <class Action>
void expectFailure(Action action, int number, const std::string& part)
{
    try {
        action();
        // Reached only if the action returned normally. An exception of another type is not caught
        // here and leaves the helper.
        ADD_FAILURE() << "no exception; expected one holding " << part;
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), number);
        EXPECT_NE(std::string(e.message()).find(part), std::string::npos) << e.message();
    }
}

struct SplitCase {
    const char* name;
    std::vector<int32_t> offsets;
    // How many bytes of the 30-byte test text are handed over as data; 0 stands for an empty data
    // file.
    size_t dataSize;
    std::vector<std::string> expected; // entries as (start, length) of the data below
};

} // namespace

TEST(IndexDataPair, CutsEntriesByEndOffsets)
{
    const std::string data = digits(30);
    const auto part = [&](size_t start, size_t length) { return data.substr(start, length); };
    // Each offset ends one entry and starts the next, and a last entry runs to the end of the
    // data. So {0, 10, 10} over 30 bytes gives sizes 0, 10, 0 and 20, while {10, 20, 30, 30} loses
    // both 30s and splits like {10, 20}. Without offsets there is still one entry, the whole data,
    // even if that is empty.
    const SplitCase cases[] = {
        {"two offsets give three entries", {10, 20}, 30, {part(0, 10), part(10, 10), part(20, 10)}},
        {"trailing offsets equal to the size are dropped", {10, 20, 30, 30}, 30,
         {part(0, 10), part(10, 10), part(20, 10)}},
        {"one offset equal to the size: the whole file", {30}, 30, {part(0, 30)}},
        {"empty index: the whole file", {}, 30, {part(0, 30)}},
        {"repeated offsets give empty entries", {0, 10, 10}, 30, {"", part(0, 10), "", part(10, 20)}},
        {"empty data file with an empty index", {}, 0, {""}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string index = int32Bytes(c.offsets);
        IdxGrpPair pair;
        splitIdxGrp(reinterpret_cast<const uint8_t*>(index.data()), uint32_t(index.size()),
                    reinterpret_cast<const uint8_t*>(data.data()), uint32_t(c.dataSize), pair, "x.idx",
                    "x.grp");
        EXPECT_EQ(entriesOf(pair), c.expected);
        freeIdxGrp(pair);
        // Freeing also resets the pair, so no stale count or pointer is left in it.
        EXPECT_EQ(pair.count, 0);
        EXPECT_EQ(pair.entries, nullptr);
        EXPECT_EQ(pair.sizes, nullptr);
    }
}

TEST(IndexDataPair, RefusesOffsetsThatDecreaseOrPassTheData)
{
    // In turn: a decrease, an offset one past the 30 bytes, a negative one, a trailing pair that
    // is not dropped because 31 is not the size, and a decrease in the middle that a valid final
    // 30 does not excuse.
    const std::vector<std::vector<int32_t>> bad = {{20, 10}, {10, 31}, {-4}, {31, 31}, {10, 20, 5, 30}};
    TempDir folder;
    folder.write("x.grp", digits(30));
    for (const auto& offsets : bad) {
        SCOPED_TRACE(::testing::PrintToString(offsets));
        folder.write("x.idx", int32Bytes(offsets));
        IdxGrpPair pair;
        expectFailure([&] { readIdxGrp(folder.file("x.grp").c_str(), folder.file("x.idx").c_str(), pair); },
                      ERR_OPEN, folder.file("x.idx"));
        // A refused index leaves the pair empty, so there is nothing to free after the exception.
        EXPECT_EQ(pair.count, 0);
    }
}

TEST(IndexDataPair, ReadsFromDiskIgnoringAPartialLastIndexWord)
{
    TempDir folder;
    folder.write("x.grp", digits(30));
    // The index is 10 bytes long: two whole words and two bytes over, which add no third offset.
    // The explicit length 2 keeps the zero byte that a plain C string would lose.
    folder.write("x.idx", int32Bytes({10, 20}) + std::string("\x05\x00", 2));
    IdxGrpPair pair;
    EXPECT_EQ(readIdxGrp(folder.file("x.grp").c_str(), folder.file("x.idx").c_str(), pair), 0);
    EXPECT_EQ(entriesOf(pair), (std::vector<std::string>{digits(10), digits(20).substr(10), digits(30).substr(20)}));
    // With three entries the valid numbers are 0 to 2; a number outside them gives null.
    EXPECT_EQ(pair.entry(3), nullptr);
    EXPECT_EQ(pair.entry(-1), nullptr);
    freeIdxGrp(pair);
}

TEST(IndexDataPair, NamesTheFileThatCannotBeOpened)
{
    TempDir folder;
    folder.write("only.idx", int32Bytes({1}));
    folder.write("only.grp", "ab");
    const std::string missing = folder.file("missing");
    IdxGrpPair pair;
    // The index is opened first.
    expectFailure([&] { readIdxGrp(missing.c_str(), (missing + ".idx").c_str(), pair); }, ERR_OPEN,
                  "File " + missing + ".idx open error!");
    // Here the index opens, so the error names the data file instead.
    expectFailure([&] { readIdxGrp(missing.c_str(), folder.file("only.idx").c_str(), pair); }, ERR_OPEN,
                  "File " + missing + " open error!");
}

// A FIFO with no writer in place of a record file would block the open for
// ever; it cannot be opened, and no read waits on it (each runs in a child,
// so that a blocking one cannot hang the test).
TEST(IndexDataPair, AFifoInPlaceOfARecordFileCannotBeOpened)
{
    TempDir folder;
    folder.write("only.idx", int32Bytes({1}));
    const std::string fifo = folder.file("fifo");
    ASSERT_TRUE(makeFifo(fifo));
    const std::string index = folder.file("only.idx");
    // The FIFO stands in for the data file, then for both files, then for a file read into a
    // buffer. The second case stops at the index, which is opened first.
    const std::function<void()> reads[] = {
        [&] { IdxGrpPair pair; readIdxGrp(fifo.c_str(), index.c_str(), pair); },
        [&] { IdxGrpPair pair; readIdxGrp(fifo.c_str(), fifo.c_str(), pair); },
        [&] { char buffer[8]; readFileToBuffer(fifo.c_str(), buffer, 4); },
    };
    for (size_t i = 0; i < std::size(reads); ++i) {
        SCOPED_TRACE(i);
        // The child's result tells the outcomes apart: 0 is the expected error, 2 a ZYR_Exception
        // with another number or message, 1 a read that returned without one.
        EXPECT_EQ(callInChild([&] {
                      try {
                          reads[i]();
                      } catch (ZYR_Exception& e) {
                          return e.errorNumber() == ERR_OPEN && e.message() == "File " + fifo + " open error!" ? 0 : 2;
                      }
                      return 1;
                  }),
                  0);
    }
}

TEST(IndexDataPair, ReadsFromAnArchiveWithTheIndexInsideOrOnDisk)
{
    TempDir folder;
    // The names below are relative, so "d.idx" can mean the archive's entry or a file in this
    // folder.
    ScopedChdir inside(folder.path());
    CFileCompress archive;
    const std::string data = digits(30);
    archive.addEntry("d.grp", data.data(), uint32_t(data.size()));
    const std::string index = int32Bytes({10, 20});
    archive.addEntry("d.idx", index.data(), uint32_t(index.size()));

    IdxGrpPair pair;
    readIdxGrpFromArchive("d.grp", "d.idx", pair, archive);
    EXPECT_EQ(pair.count, 3);

    // With its entry gone, the index is taken from disk. The offset 5 differs from the archived 10
    // and 20, so two entries instead of three show which index was used.
    archive.removeEntry("d.idx");
    folder.write("d.idx", int32Bytes({5}));
    readIdxGrpFromArchive("d.grp", "d.idx", pair, archive);
    EXPECT_EQ(entriesOf(pair), (std::vector<std::string>{data.substr(0, 5), data.substr(5)}));
    freeIdxGrp(pair);

    expectFailure([&] { readIdxGrpFromArchive("none.grp", "d.idx", pair, archive); }, ERR_OPEN,
                  "File none.grp is not found in compressed save file!");
    // The data entry is found, but the index is neither in the archive nor on disk; the message is
    // the one for a file that does not open.
    expectFailure([&] { readIdxGrpFromArchive("d.grp", "none.idx", pair, archive); }, ERR_OPEN,
                  "File none.idx open error!");
}

TEST(WholeBufferFiles, ReadUpToTheLimit)
{
    TempDir folder;
    folder.write("f", "abcdef");
    // The zero fill ends the strings compared below: at most 6 of the 8 bytes are written.
    char buffer[8] = {};
    EXPECT_EQ(readFileToBuffer(folder.file("f").c_str(), buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer), "abcd");
    // A limit of 0 means no limit, so the buffer must have room for the whole file.
    EXPECT_EQ(readFileToBuffer(folder.file("f").c_str(), buffer, 0), 6u);
    EXPECT_EQ(std::string(buffer), "abcdef");
    expectFailure([&] { readFileToBuffer(folder.file("none").c_str(), buffer, 4); }, ERR_OPEN,
                  "File " + folder.file("none") + " open error!");

    CFileCompress archive;
    archive.addEntry("e", "0123456", 7);
    char copy[8] = {};
    EXPECT_EQ(readArchiveEntryToBuffer("e", copy, 3, archive), 3u);
    EXPECT_EQ(std::string(copy), "012");
    EXPECT_EQ(readArchiveEntryToBuffer("e", copy, 0, archive), 7u);
    expectFailure([&] { readArchiveEntryToBuffer("f", copy, 0, archive); }, ERR_OPEN,
                  "File f is not found in compressed save file!");
}

TEST(WholeBufferFiles, WriteReplacesTheFileWhole)
{
    TempDir folder;
    const std::string path = folder.file("out.bin");
    folder.write("out.bin", "old contents that are longer");
    // The new contents are shorter than the old, so any leftover tail would show in the
    // comparison.
    EXPECT_EQ(writeFileFromBuffer(path.c_str(), "new", 3), 3);
    EXPECT_EQ(folder.read("out.bin"), "new");
    EXPECT_EQ(writeFileFromBuffer(path.c_str(), "", 0), 0);
    EXPECT_EQ(folder.read("out.bin"), "");
}

TEST(WholeBufferFiles, AFailedWriteIsErrorFiveAndKeepsTheOldFile)
{
    TempDir folder;
    expectFailure([&] { writeFileFromBuffer(folder.file("no/such/folder/f").c_str(), "x", 1); }, ERR_CREATE,
                  "File " + folder.file("no/such/folder/f") + " create error!");

    // A short write: the file-size limit stops the data after 4 bytes.  The
    // old file stays as it was.
    folder.write("limited", "old");
    // Stays false if nothing is thrown or the error has another number. It is checked after the
    // block, outside the scope of the size limit.
    bool thrown = false;
    {
        ScopedFileSizeLimit full(4);
        try {
            writeFileFromBuffer(folder.file("limited").c_str(), "0123456789", 10);
        } catch (ZYR_Exception& e) {
            thrown = e.errorNumber() == ERR_CREATE;
        }
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(folder.read("limited"), "old");

    // A folder without write permission refuses the temporary file; the old
    // file stays as it was.
    if (geteuid() != 0) {
        // Skipped for root, whom permission bits do not stop from creating files.
        folder.write("locked/keep", "old");
        chmod(folder.file("locked").c_str(), 0500);
        expectFailure([&] { writeFileFromBuffer(folder.file("locked/keep").c_str(), "new", 3); }, ERR_CREATE,
                      "create error!");
        // Write permission is needed again before the folder's contents can be deleted. The checks
        // in expectFailure are non-fatal, so a failed one does not skip this line.
        chmod(folder.file("locked").c_str(), 0700);
        EXPECT_EQ(folder.read("locked/keep"), "old");
    }
}
