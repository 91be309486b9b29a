/*
 * Checks the compressed document and archive formats from both ends: what the writers put on disk,
 * byte by byte, and what the readers accept or refuse. A typical test writes a good file, then
 * reads it back, or reads a patched, cut or padded copy, and compares the result, the log and what
 * is left in memory or on disk. The fixture gives its tests a working folder of their own, so
 * files go by short relative names. Documents hold one block of bytes; archives hold named entries
 * behind a header of names and sizes. A failed load or save returns -1, and a failed save must
 * leave the previous file as it was.
 */
#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/file_services.h"

#include "support/archive_entries.h"
#include "support/le_bytes.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

// Spelt out as bytes, so it does not depend on how the compiler encodes text literals: nine ASCII
// letters and eight more bytes, 17 in all. Documents store it with its zero byte, which makes 18;
// archives put a four-byte length in front and store no zero byte.
const std::string kMagic = "Brevalund\xD1\xB9\xCB\xF5\xCE\xC4\xB5\xB5";

struct Flags {
    bool compress;
    bool scramble;
};
// The four forms both formats can take. The round trips run through all of them, because packing
// and scrambling are separate steps that must also work together.
const Flags kAllFlags[] = {{false, false}, {false, true}, {true, false}, {true, true}};

std::string flagName(const Flags& flags)
{
    return std::string(flags.compress ? "compressed" : "stored") + (flags.scramble ? ", scrambled" : ", plain");
}

// A test runs in its own folder; log lines are captured per call.
class CompressedFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        inDir.emplace(dir.path());
        // The same relative names, such as doc.zml, stand for different files from one test to the
        // next, so what was remembered about them must not carry over. TearDown clears it again
        // for tests outside this fixture.
        clearFileExistsCache();
    }
    void TearDown() override { clearFileExistsCache(); }

    // readCompressedDocument as a string, or nothing; `log` receives the log.
    // With `inPieces` the read from disk a piece at a time.
    std::optional<std::string> readDocument(const char* path, std::string* log = nullptr)
    {
        // Starts as a non-null value that is no real buffer, so the check for null after a refusal
        // proves that the reader itself reset the pointer. It must not be read or freed before the
        // reader has replaced it.
        char* buffer = reinterpret_cast<char*>(1);
        LoggedSince logged;
        CompressedDocumentRead read;
        int32_t size = inPieces ? readCompressedDocument(path, buffer, read) : readCompressedDocument(path, buffer);
        std::string captured = logged.consoleText();
        if (log)
            *log = captured;
        // A refusal has one form: exactly -1 and a null buffer, so there is nothing to free on
        // this path. An empty document is no refusal: it gives size 0 and an empty string.
        if (size < 0) {
            EXPECT_EQ(size, -1);
            EXPECT_EQ(buffer, nullptr);
            return std::nullopt;
        }
        // The reader puts a zero byte after the data, which the returned size does not count. For
        // an empty document this reads buffer[0], so even then a real buffer must come back.
        EXPECT_EQ(buffer[size], '\0');
        std::string data(buffer, size_t(size));
        deleteBuffer(buffer);
        return data;
    }

    // loadArchive with the log captured.
    int32_t load(CFileCompress& archive, const char* path, std::string* log = nullptr)
    {
        LoggedSince logged;
        int32_t result = archive.loadArchive(path);
        std::string captured = logged.consoleText();
        if (log)
            *log = captured;
        return result;
    }

    TempDir dir;
    // Declared after dir and therefore destroyed before it: the working folder is given up while
    // the folder's own object still exists. It is optional because it can be made only in SetUp,
    // from dir's path.
    std::optional<ScopedChdir> inDir;
    bool inPieces = false;
};

const char* readerName(bool inPieces)
{
    return inPieces ? "read in pieces" : "read whole";
}

// `bytes`, then a hole up to `length` bytes.
void writeHoled(const std::string& path, const std::string& bytes, off_t length)
{
    {
        // The stream lives in its own block so that it is flushed and closed before the file is
        // lengthened. Bytes still in its buffer would otherwise reach the file after truncate.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    // truncate to a greater length extends the file with bytes that read as zero. ASSERT_EQ needs
    // a function that returns void, and on failure it leaves only this helper, not the calling
    // test.
    ASSERT_EQ(truncate(path.c_str(), length), 0);
}

} // namespace

TEST(CompressedFileMagic, IsTheGbkText)
{
    // The two comparisons hold together only if the plain literal is encoded as GBK in the
    // program: four characters of two bytes each after the nine letters, so 17 bytes, and 18 with
    // the terminator that sizeof counts.
    EXPECT_EQ(std::string(compressedFileMagic), "Brevalund压缩文档");
    EXPECT_EQ(std::string(compressedFileMagic), kMagic);
    EXPECT_EQ(sizeof compressedFileMagic, 18u);
}

// --- Documents ---------------------------------------------------------------

TEST_F(CompressedFileTest, DocumentsRoundTripInEveryForm)
{
    // Mixes markup, a long run that packs well and two bytes above 0x7F. The other two inputs of
    // the loop are edge cases: an empty document, and three bytes with a zero in the middle, which
    // would come back short if a step measured them as a C string.
    const std::string text = "<config>\n  <Music>1</Music>\n</config>\n" + std::string(500, 'x') + "\xD6\xD0";
    for (const auto& [flags, pieces] : {std::pair{kAllFlags[0], false}, std::pair{kAllFlags[1], false},
                                        std::pair{kAllFlags[2], false}, std::pair{kAllFlags[3], false},
                                        std::pair{kAllFlags[0], true}, std::pair{kAllFlags[1], true},
                                        std::pair{kAllFlags[2], true}, std::pair{kAllFlags[3], true}}) {
        SCOPED_TRACE(flagName(flags) + ", " + readerName(pieces));
        inPieces = pieces;
        for (const std::string& data : {text, std::string(), std::string("a\0b", 3)}) {
            int32_t result = writeCompressedDocument(data.data(), int32_t(data.size()), "doc.zml", flags.compress,
                                                     flags.scramble);
            std::string file = dir.read("doc.zml");
            ASSERT_GT(result, 0);
            // The writer's count leaves out the 18 bytes of the magic. A stored empty document is
            // a 24-byte file and gives 6, so success is above 0 even when there is no payload.
            EXPECT_EQ(size_t(result), file.size() - 18); // payload + 6
            EXPECT_EQ(readDocument("doc.zml"), data);
        }
    }
}

// The head of a document: no more than the bytes asked for are unpacked,
// whatever it declares; a document no longer than them is read whole; a
// damaged one is refused as a whole read refuses it.
TEST_F(CompressedFileTest, TheHeadOfADocumentIsItsFirstBytes)
{
    std::string data;
    // 10007 is prime, so the numbers 0, 7919, 5831 and so on run through all 10007 remainders
    // before they repeat. One round is 48932 bytes with its commas: the text packs well, but a
    // head taken from the wrong place would not match.
    for (int k = 0; data.size() < 300000; ++k)
        data += std::to_string(k * 7919 % 10007) + ",";
    for (const Flags& flags : kAllFlags) {
        SCOPED_TRACE(flagName(flags));
        ASSERT_GT(writeCompressedDocument(data.data(), int32_t(data.size()), "doc.zml", flags.compress, flags.scramble),
                  0);
        // Covers no bytes at all, a single byte, a part, exactly the whole document and one byte
        // more than it has. The last two must give the same result, which is why wanted is the
        // smaller of the two sizes.
        for (const uint32_t head : {0u, 1u, 4096u, uint32_t(data.size()), uint32_t(data.size()) + 1u}) {
            SCOPED_TRACE(head);
            char* buffer = nullptr;
            uint32_t declared = 0;
            const int32_t read = readCompressedDocumentHead("doc.zml", buffer, UINT32_MAX, head, declared);
            const size_t wanted = std::min<size_t>(head, data.size());
            if (wanted == 0) {
                EXPECT_EQ(read, 0);
            } else {
                ASSERT_EQ(read, int32_t(wanted));
                EXPECT_EQ(std::string(buffer, wanted), data.substr(0, wanted));
                EXPECT_EQ(buffer[wanted], '\0');
            }
            // The declared size is the full document's even when the head is shorter or empty, so
            // a caller can tell that more follows.
            EXPECT_EQ(declared, uint32_t(data.size()));
            deleteBuffer(buffer);
        }
    }
    // The stream cut before the head ends.
    ASSERT_GT(writeCompressedDocument(data.data(), int32_t(data.size()), "cut.zml", true, false), 0);
    // Keeps the 24 header bytes and 76 of the payload. The declared size is still the full one,
    // but the stream ends long before the 200000 bytes asked for below, so the read must fail and
    // not return a shorter head.
    dir.write("cut.zml", dir.read("cut.zml").substr(0, 100));
    ExpectLogged refused("数据解压时出错");
    ExpectLogged named("cut.zml");
    char* buffer = nullptr;
    uint32_t declared = 0;
    EXPECT_EQ(readCompressedDocumentHead("cut.zml", buffer, UINT32_MAX, 200000, declared), -1);
    EXPECT_EQ(buffer, nullptr);
}

// Pins where a document's parts lie: the magic with its zero byte at 0, the compressed flag at 18,
// the scrambled flag at 19, the size at 20 and the payload at 24. The result 21 is the 15 bytes of
// text plus 6.
TEST_F(CompressedFileTest, DocumentLayoutFieldByField)
{
    const std::string data = "hello, document";
    ASSERT_EQ(writeCompressedDocument(data.data(), int32_t(data.size()), "stored.zml", false, true), 21);
    std::string file = dir.read("stored.zml");
    ASSERT_EQ(file.size(), 24 + data.size());
    EXPECT_EQ(file.substr(0, 18), kMagic + std::string(1, '\0'));
    EXPECT_EQ(file[18], 0); // stored
    EXPECT_EQ(file[19], 1); // scrambled
    EXPECT_EQ(file.substr(20, 4), le32(uint32_t(data.size())));
    std::string payload = data;
    // Scrambles in place a copy of the payload alone. The header stays plain, as the reader has to
    // see the flag at 19 before it can know whether to undo the scrambling.
    scrambleBuffer(payload.data(), payload.size());
    EXPECT_EQ(file.substr(24), payload); // only the payload is scrambled

    ASSERT_GT(writeCompressedDocument(data.data(), int32_t(data.size()), "packed.zml", true, false), 0);
    file = dir.read("packed.zml");
    EXPECT_EQ(file[18], 1);
    EXPECT_EQ(file[19], 0);
    // A compressed document also declares its unpacked size, here 15, and not the length of the
    // packed block. The block's own length follows from where the file ends.
    EXPECT_EQ(file.substr(20, 4), le32(uint32_t(data.size())));
    // The length 5 is needed because the literal holds zero bytes: built from a C string, it would
    // keep just the first byte.
    EXPECT_EQ(file.substr(24, 5), std::string("\x5D\x00\x00\x10\x00", 5)); // the LZMA properties
}

// Splices damage into good files at known header offsets and expects no document and a log line
// with the file's name, whether the file is read whole or in pieces. The packed file is scrambled
// as well, so its cases pass through both steps.
TEST_F(CompressedFileTest, DamagedDocumentsAreRefused)
{
    const std::string data = "some settings text that is long enough to compress somewhat, settings text";
    ASSERT_GT(writeCompressedDocument(data.data(), int32_t(data.size()), "stored.zml", false, false), 0);
    ASSERT_GT(writeCompressedDocument(data.data(), int32_t(data.size()), "packed.zml", true, true), 0);
    const std::string stored = dir.read("stored.zml");
    const std::string packed = dir.read("packed.zml");

    struct Case {
        std::string name;
        std::string bytes;
        const char8_t* log;
    };
    // The expected text shows how far the reader got: a bad magic or flag is not recognised as a
    // document, an impossible size or missing bytes is damage, and a block that does not unpack is
    // a decoding error. The two compressed size cases are off by one in either direction: the
    // block must unpack to exactly the declared length.
    std::vector<Case> cases = {
        {"empty file", "", u8"打开失败"},
        {"bad magic", "X" + stored.substr(1), u8"不是可识别的压缩文档"},
        {"flag not 0 or 1", stored.substr(0, 18) + "\x02" + stored.substr(19), u8"不是可识别的压缩文档"},
        {"size above the limit", stored.substr(0, 20) + le32(kCompressedDataLimit + 1) + stored.substr(24),
         u8"已损坏"},
        {"stored payload shorter than its size", stored.substr(0, stored.size() - 1), u8"已损坏"},
        {"compressed size larger than the block", packed.substr(0, 20) + le32(uint32_t(data.size() + 1)) +
                                                      packed.substr(24),
         u8"错误：解压"},
        {"compressed size smaller than the block", packed.substr(0, 20) + le32(uint32_t(data.size() - 1)) +
                                                       packed.substr(24),
         u8"错误：解压"},
        {"scramble flag cleared on a scrambled block", packed.substr(0, 19) + '\0' + packed.substr(20),
         u8"错误：解压"},
    };
    // Cut at every header field and inside the payload.
    for (size_t cut : {size_t(1), size_t(17), size_t(18), size_t(19), size_t(20), size_t(23)})
        cases.push_back({"stored cut at " + std::to_string(cut), stored.substr(0, cut), u8"不是可识别的压缩文档"});
    cases.push_back({"compressed payload missing", packed.substr(0, 24), u8"已损坏"});
    // Begins with three payload bytes and stops with at least three bytes missing. A stream that
    // lacks just its very last bytes may still unpack in full, so a cut there would not have to be
    // refused.
    for (size_t cut = 27; cut + 2 < packed.size(); cut += 3)
        cases.push_back({"compressed cut at " + std::to_string(cut), packed.substr(0, cut), u8"错误：解压"});

    ExpectLogged refused("bad.zml");
    ExpectLogged notDecoded("数据解压时出错。");
    for (const bool pieces : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + ", " + readerName(pieces));
            inPieces = pieces;
            dir.write("bad.zml", c.bytes);
            std::string log;
            EXPECT_EQ(readDocument("bad.zml", &log), std::nullopt);
            EXPECT_NE(log.find(utf8(c.log)), std::string::npos) << log;
            EXPECT_NE(log.find("bad.zml"), std::string::npos) << log;
        }
}

// A read in pieces takes from disk the document's header and what its unpack
// needs, and no more: the head of a document of 300 KB followed by a hole to
// 128 MiB costs a piece or two, whatever the file's size; a whole read stops
// where the document ends, and an exact one then refuses the file for the
// bytes after it, having read no more of them.  A read of every form gives
// what a whole read gives.
TEST_F(CompressedFileTest, AReadInPiecesTakesNoMoreOfTheFileThanItsUnpackNeeds)
{
    std::string data;
    for (int k = 0; data.size() < 300000; ++k)
        data += std::to_string(k * 7919 % 10007) + ",";
    // An even size: a scrambled payload's odd last byte is paired with what
    // follows it.
    data.resize(300000);
    // The hole counts in the file's length, so a reader that took the file by its length would
    // show 128 MiB in fileBytesRead, far above what the rows below allow.
    constexpr off_t kHoled = off_t(128) << 20;
    // What a read may take beyond what it needs: a piece or two.
    constexpr uint64_t kPieces = uint64_t(128) << 10;
    ExpectLogged holdsMore("doc.zml 已损坏：文档之后还有多余的数据。");
    for (const Flags& flags : kAllFlags) {
        SCOPED_TRACE(flagName(flags));
        ASSERT_GT(writeCompressedDocument(data.data(), int32_t(data.size()), "doc.zml", flags.compress, flags.scramble),
                  0);
        const std::string document = dir.read("doc.zml");
        writeHoled(dir.file("doc.zml"), document, kHoled);
        struct Row {
            const char* name;
            uint32_t head;
            bool exact;
            int32_t result;
        } rows[] = {
            {"head", 4096, false, 4096},
            {"whole", UINT32_MAX, false, int32_t(data.size())},
            {"whole and exact", UINT32_MAX, true, -1},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            CompressedDocumentRead read;
            // The limit of 64 MiB lies between the 300000 bytes of the document and the 128 MiB of
            // the file. The first two rows succeed, so it must not be held against the file's
            // length.
            read.limit = uint32_t(64) << 20;
            read.headLimit = row.head;
            read.exact = row.exact;
            char* buffer = nullptr;
            ASSERT_EQ(readCompressedDocument("doc.zml", buffer, read), row.result);
            // Checked for the refused row as well: the declared size is known from the header and
            // stays available when the read then fails.
            EXPECT_EQ(read.declared, uint32_t(data.size()));
            // A stored document's payload is read as far as it is wanted.
            const uint64_t needed = flags.compress || row.head < data.size() ? 0 : data.size();
            // A stored document read whole may cost up to its 300000 bytes plus 131072; the other
            // reads must stay below 131072 alone. The compressed document can do so even when read
            // whole, since its text repeats every 48932 bytes and packs to much less.
            EXPECT_LT(read.fileBytesRead, needed + kPieces);
            EXPECT_EQ(read.holdsMore, row.result < 0);
            // The exact row returns no buffer, and its result of -1, cast to size_t, would be a
            // huge length.
            if (buffer) {
                EXPECT_EQ(std::string(buffer, size_t(row.result)), data.substr(0, size_t(row.result)));
            }
            deleteBuffer(buffer);
        }
        // Without the hole an exact read reads the file whole, and no more.
        dir.write("doc.zml", document);
        CompressedDocumentRead read;
        read.exact = true;
        char* buffer = nullptr;
        ASSERT_EQ(readCompressedDocument("doc.zml", buffer, read), int32_t(data.size()));
        EXPECT_EQ(std::string(buffer, data.size()), data);
        // Counts the header too. An exact read must reach the end of the file to know that nothing
        // follows, and it does so without counting a byte twice.
        EXPECT_EQ(read.fileBytesRead, document.size());
        deleteBuffer(buffer);
    }
}

// An exact read hands its caller the document's bytes as it takes them (all
// of them, as they are on disk, when it succeeds), looks at the input after
// each piece, and stops there when told to, logging nothing; one byte after
// the document refuses the file.
TEST_F(CompressedFileTest, AnExactReadGivesTheDocumentsBytesAndLooksAfterEachPiece)
{
    // Each round adds one byte, the top byte of a product that wraps at 32 bits, and 0 to 4
    // letters, so five rounds add 15 bytes. 69905 such groups make 1048575, and the next round
    // adds one: exactly 1 MiB, or 16 pieces of 64 KiB. The looks counted below, one after each
    // piece but the last, are therefore 15. Changing this text can change that count.
    std::string data;
    for (uint32_t k = 0; data.size() < (uint32_t(1) << 20); ++k)
        data += char(k * 2654435761u >> 24) + std::string(k % 5, 'a');
    for (const Flags& flags : kAllFlags) {
        SCOPED_TRACE(flagName(flags));
        ASSERT_GT(writeCompressedDocument(data.data(), int32_t(data.size()), "doc.zml", flags.compress, flags.scramble),
                  0);
        const std::string document = dir.read("doc.zml");
        std::string taken;
        int looks = 0;
        CompressedDocumentRead read;
        read.exact = true;
        read.took = [&taken](const char* bytes, size_t size) { taken.append(bytes, size); };
        // Counts the looks and returns true each time, which lets the read go on.
        read.progress = [&looks] { return ++looks > 0; };
        char* buffer = nullptr;
        ASSERT_EQ(readCompressedDocument("doc.zml", buffer, read), int32_t(data.size()));
        deleteBuffer(buffer);
        EXPECT_TRUE(taken == document) << "took " << taken.size() << " of " << document.size() << " bytes";
        // A look after each 64 KiB read or unpacked, but the last.
        EXPECT_EQ(looks, 15);

        // Counts down from the 15 looks of the read before: the first look gives 14 and goes on,
        // the second gives 13 and stops the read. The stop thus comes in the middle of the
        // document and not at its first piece.
        read.progress = [&looks] { return --looks > 13; };
        LoggedSince logged;
        EXPECT_EQ(readCompressedDocument("doc.zml", buffer, read), -1);
        EXPECT_EQ(buffer, nullptr);
        EXPECT_TRUE(read.stopped);
        EXPECT_EQ(logged.consoleText(), "");

        // A scrambled stream's odd last byte pairs with a byte after it: that
        // is damage (DamagedDocumentsAreRefused).
        if (flags.scramble && (document.size() - 24) % 2 == 1)
            continue;
        // Two more bytes, not one, so that a scrambled payload of even length keeps its pairs and
        // the document itself still reads correctly. What is refused is then the surplus and not a
        // damaged last byte.
        dir.write("doc.zml", document + "!!");
        read.progress = nullptr;
        ExpectLogged holdsMore("doc.zml 已损坏：文档之后还有多余的数据。");
        EXPECT_EQ(readCompressedDocument("doc.zml", buffer, read), -1);
        EXPECT_TRUE(read.holdsMore);
        // The same read object was stopped in the call before, so this also shows that a new call
        // sets the outcome fields afresh.
        EXPECT_FALSE(read.stopped);
    }
}

// Three writes that cannot succeed: into a folder that does not exist, onto a name that is a
// folder, and with a negative size. The last one names the good file, which must keep its old
// bytes.
TEST_F(CompressedFileTest, AFailedDocumentWriteKeepsTheOldFile)
{
    dir.write("doc.zml", "old");
    dir.makeDir("folder.zml");
    ExpectLogged notCreated("创建出错。");
    LoggedSince logged;
    EXPECT_EQ(writeCompressedDocument("new", 3, "missing/doc.zml", true, true), -1);
    EXPECT_EQ(writeCompressedDocument("new", 3, "folder.zml", false, false), -1); // cannot replace a folder
    EXPECT_EQ(writeCompressedDocument("new", -1, "doc.zml", false, false), -1);
    std::string log = logged.consoleText();
    EXPECT_NE(log.find(utf8(u8"文件 missing/doc.zml 创建出错。\n")), std::string::npos) << log;
    EXPECT_EQ(dir.read("doc.zml"), "old");
    // Nothing is left behind in the folder.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    // The two entries are doc.zml and folder.zml. A temporary file left by one of the failed
    // writes would be a third.
    EXPECT_EQ(files, 2);
}

// --- Archives ----------------------------------------------------------------

TEST_F(CompressedFileTest, ArchivesRoundTripInEveryForm)
{
    // The entries cover plain data, an entry without data, a name with bytes above 0x7F and data
    // that begins with a zero byte, so names and contents must be kept by length and not as C
    // strings.
    CFileCompress archive;
    archive.addEntry("save/Ranger.grp", "ranger data", 11);
    archive.addEntry("list/leave.bin", "", 0);
    archive.addEntry("\xC8\xCB\xCE\xEF.txt", "\x00\x01\x02", 3);
    for (const Flags& flags : kAllFlags) {
        SCOPED_TRACE(flagName(flags));
        // Unlike the document writer, which leaves the magic out of its count, saveArchive returns
        // the length of the whole file.
        int32_t length = archive.saveArchive("a.zx", flags.compress, flags.scramble);
        EXPECT_EQ(size_t(length), dir.read("a.zx").size());
        CFileCompress back;
        // An entry that is not in the file: it must be gone after loading, because a load replaces
        // the contents and does not add to them. The 14 returned is the entries' data alone, 11 +
        // 0 + 3.
        back.addEntry("stale", "x", 1);
        EXPECT_EQ(load(back, "a.zx"), 14);
        EXPECT_EQ(entriesOf(back), entriesOf(archive));
    }
}

// The plain file adds up to 65 bytes: 2 flags, 4 + 17 for the magic, 4 for the name count, 6 for
// "ab", 5 for "c", 4 for the size count and 8 for two sizes make the 50-byte header. The data
// block has 15: the count, then a length before each entry's bytes.
TEST_F(CompressedFileTest, ArchiveLayoutFieldByField)
{
    CFileCompress archive;
    archive.addEntry("ab", "xyz", 3);
    archive.addEntry("c", "", 0);
    ASSERT_EQ(archive.saveArchive("plain.zx", false, false), 65);
    std::string expected = std::string("\0\0", 2) + le32(17) + kMagic + le32(2) + le32(2) + "ab" + le32(1) + "c" +
                           le32(2) + le32(3) + le32(0) + le32(2) + le32(3) + "xyz" + le32(0);
    EXPECT_EQ(dir.read("plain.zx"), expected);

    // Scrambled: the flags stay plain, everything from position 2 on is scrambled.
    ASSERT_EQ(archive.saveArchive("scrambled.zx", false, true), 65);
    std::string scrambled = expected;
    scrambled[1] = 1;
    // Scrambling starts at the magic's length, so unlike a document's header the names and sizes
    // are hidden too. A reader that takes the wrong value for the flag finds no matching magic.
    scrambleBuffer(scrambled.data() + 2, scrambled.size() - 2);
    EXPECT_EQ(dir.read("scrambled.zx"), scrambled);
    EXPECT_EQ(scrambled.back(), expected.back()); // 63 scrambled bytes: the odd last one stays plain

    // Compressed: same header, then an LZMA block of the data block.
    ASSERT_GT(archive.saveArchive("packed.zx", true, false), 0);
    std::string packed = dir.read("packed.zx");
    EXPECT_EQ(packed[0], 1);
    // Bytes 1 to 49 hold the scramble flag, the magic, the names and the sizes. Packing leaves
    // them as they are, so a reader has the declared sizes before it unpacks anything.
    EXPECT_EQ(packed.substr(1, 49), expected.substr(1, 49));
    EXPECT_EQ(packed.substr(50, 5), std::string("\x5D\x00\x00\x10\x00", 5));
}

TEST_F(CompressedFileTest, EmptyAndLargeArchivesLoadBack)
{
    CFileCompress empty;
    // Without entries the header is 31 bytes: 2 flags, 21 for the magic and two counts of 0. The
    // data block still holds its own count, which makes 35, and the packed form has a block after
    // those 31 bytes as well.
    EXPECT_EQ(empty.saveArchive("empty.zx", false, true), 35);
    EXPECT_GT(empty.saveArchive("empty-packed.zx", true, true), 31);
    // Reused for all three loads here, so each one must first drop what the load before it left.
    CFileCompress back;
    EXPECT_EQ(load(back, "empty.zx"), 0);
    EXPECT_EQ(back.count(), 0);
    EXPECT_EQ(load(back, "empty-packed.zx"), 0);

    CFileCompress large;
    int32_t total = 0;
    for (int i = 0; i < 300; ++i) {
        // Sizes run from 0 to 2093 bytes in steps of 7, so the first entry is empty and the total
        // is 313950.
        std::string data(size_t(i * 7), char('a' + i % 26));
        large.addEntry("entry/" + std::to_string(i), data.data(), uint32_t(data.size()));
        total += int32_t(data.size());
    }
    ASSERT_GT(large.saveArchive("large.zx", true, true), 0);
    EXPECT_EQ(load(back, "large.zx"), total);
    EXPECT_EQ(entriesOf(back), entriesOf(large));
}

TEST_F(CompressedFileTest, EntriesAreReplacedFoundAndRemovedByExactName)
{
    CFileCompress archive;
    archive.addEntry("a", "1", 1);
    archive.addEntry("b", "2", 1);
    archive.addEntry("a", "33", 2);
    // Replacing an entry removes the old one and appends the new one, so "a" moves behind "b".
    // Indexes taken before such a call may no longer name the same entry.
    EXPECT_EQ(entriesOf(archive), (std::vector<std::pair<std::string, std::string>>{{"b", "2"}, {"a", "33"}}));
    EXPECT_TRUE(archive.contains("a"));
    EXPECT_FALSE(archive.contains("A"));
    // Replacing an entry by its own bytes works: they are copied first.
    archive.addEntry("a", archive.entryData(1), archive.entrySize(1));
    // Building the string without a size relies on the zero byte that is kept after an entry's
    // data.
    EXPECT_EQ(std::string(archive.entryData(1)), "33");

    EXPECT_EQ(archive.entryName(-1), "");
    EXPECT_EQ(archive.entryName(archive.count()), "");
    EXPECT_EQ(archive.entrySize(archive.count()), 0u);
    EXPECT_EQ(archive.entryData(-1), nullptr);
    // Values that no entry has, to show that a failed getEntry leaves its outputs alone. These
    // lookups return 0 when they find the entry and 1 when they do not, so the result must not be
    // read as true for found.
    std::string name = "untouched";
    const char* data = nullptr;
    uint32_t size = 99;
    EXPECT_EQ(archive.getEntry(-1, name, data, size), 1);
    EXPECT_EQ(archive.getEntry(2, name, data, size), 1);
    EXPECT_EQ(name, "untouched");
    EXPECT_EQ(size, 99u);
    EXPECT_EQ(archive.getEntry(0, name, data, size), 0);
    EXPECT_EQ(name, "b");
    EXPECT_EQ(archive.findEntry("missing", data, size), 1);

    // A file may hold one name twice: the first is found, both are removed.
    archive.addEntry("x", "first", 5);
    archive.addEntry("y", "second", 6);
    ASSERT_GT(archive.saveArchive("dup.zx", false, false), 0);
    std::string file = dir.read("dup.zx");
    // addEntry cannot create a duplicate, so one is patched into a plain, stored file: the search
    // finds the length 1 followed by "y", and the name byte lies four bytes further on. The new
    // name is as long as the old one, so no other field has to change.
    size_t at = file.find(le32(1) + "y");
    ASSERT_NE(at, std::string::npos);
    file[at + 4] = 'x';
    dir.write("dup.zx", file);
    CFileCompress loaded;
    ASSERT_GT(load(loaded, "dup.zx"), 0);
    ASSERT_EQ(loaded.findEntry("x", data, size), 0);
    EXPECT_EQ(std::string(data, size), "first");
    loaded.removeEntry("x");
    EXPECT_EQ(entriesOf(loaded), (std::vector<std::pair<std::string, std::string>>{{"b", "2"}, {"a", "33"}}));
    loaded.clear();
    EXPECT_EQ(loaded.count(), 0);
}

TEST_F(CompressedFileTest, AddFileReadsDiskFilesUnderTheirPath)
{
    dir.write("data/one.txt", "one");
    CFileCompress archive;
    archive.addEntry("data/one.txt", "old", 3);
    // Returns the number of bytes read from disk. The count of 1 below shows that the entry of the
    // same name was replaced.
    EXPECT_EQ(archive.addFile("data/one.txt"), 3);
    EXPECT_EQ(archive.count(), 1);
    EXPECT_EQ(std::string(archive.entryData(0)), "one");
    ExpectLogged unreadable("打开失败");
    LoggedSince logged;
    EXPECT_EQ(archive.addFile("data/missing.txt"), -1);
    archive.addEntry("gone", "g", 1);
    EXPECT_EQ(archive.addFile("gone"), -1); // the old entry of that name is gone as well
    std::string log = logged.consoleText();
    EXPECT_NE(log.find(utf8(u8"文件 data/missing.txt 打开失败\n")), std::string::npos) << log;
    // Just data/one.txt is left: "gone" was removed although no file could be read to take its
    // place.
    EXPECT_EQ(archive.count(), 1);
}

// Separates two kinds of refusal. Until the magic has matched, the archive being loaded into keeps
// its entries; from then on a failure leaves it empty. The entry "kept" put into each target shows
// which of the two happened.
TEST_F(CompressedFileTest, DamagedArchivesAreRefused)
{
    CFileCompress archive;
    archive.addEntry("ab", "xyz", 3);
    archive.addEntry("c", "", 0);
    ASSERT_GT(archive.saveArchive("plain.zx", false, false), 0);
    const std::string plain = dir.read("plain.zx");
    // Offsets in the plain file: 2 magic length, 6 magic, 23 name count, 27 first name length,
    // 31 "ab", 33 second name length, 37 "c", 38 size count, 42 sizes, 50 data block.
    auto patched = [&plain](size_t at, const std::string& bytes) {
        std::string out = plain;
        // Overwrites as many bytes as it is given, so the offsets listed above stay valid.
        out.replace(at, bytes.size(), bytes);
        return out;
    };
    struct Case {
        std::string name;
        std::string bytes;
        const char8_t* log;
        bool keepsContent; // the magic did not match: the archive is unchanged
    };
    // Header and data block both state the number of entries and each entry's length, and a change
    // on one side alone must be refused. The header has the count 2 at 38 and the sizes 3 and 0
    // from 42; the block repeats the count at 50 and the first length at 54. Undoing a scrambling
    // that was never applied garbles the magic, so a wrongly set flag reads as an unknown format.
    std::vector<Case> cases = {
        {"empty file", "", u8"的格式未识别", true},
        {"flag not 0 or 1", patched(0, "\x02"), u8"的格式未识别", true},
        {"scramble flag set on a plain file", patched(1, "\x01"), u8"的格式未识别", true},
        {"magic length 10001", patched(2, le32(10001)), u8"的格式未识别", true},
        {"other magic", patched(6, "X"), u8"的格式未识别", true},
        {"name count beyond the file", patched(23, le32(0x40000000)), u8"已损坏", false},
        {"name length above 10000", patched(27, le32(10001)), u8"已损坏", false},
        {"name length beyond the file", patched(27, le32(5000)), u8"已损坏", false},
        {"size count differs from name count", patched(38, le32(1)), u8"已损坏", false},
        {"entry size larger than the block", patched(42, le32(4)), u8"已损坏", false},
        {"entry sizes above the limit", patched(42, le32(0xFFFFFFF0)), u8"已损坏", false},
        {"entry count differs", patched(50, le32(1)), u8"已损坏", false},
        {"entry length differs from its size", patched(54, le32(2)), u8"已损坏", false},
    };
    // Tries every shorter length but 0, which is the empty file above. Offset 23 is where the
    // magic ends, so from there on the target is emptied. The reason logged varies with the cut,
    // so the null text leaves just the file name to check.
    for (size_t cut = 1; cut < plain.size(); ++cut)
        cases.push_back({"cut at " + std::to_string(cut), plain.substr(0, cut), nullptr, cut < 23});
    ExpectLogged refused("bad.zx");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("bad.zx", c.bytes);
        CFileCompress target;
        target.addEntry("kept", "k", 1);
        std::string log;
        EXPECT_EQ(load(target, "bad.zx", &log), -1);
        if (c.log) {
            EXPECT_NE(log.find(utf8(c.log)), std::string::npos) << log;
        }
        EXPECT_NE(log.find("bad.zx"), std::string::npos) << log;
        EXPECT_EQ(target.count(), c.keepsContent ? 1 : 0);
    }
}

TEST_F(CompressedFileTest, DeclaredSizesBeyondWhatTheCompressedBytesCanHoldAreRefusedBeforeDecoding)
{
    // A few bytes of LZMA never decode to hundreds of MiB: such a size is
    // refused as damage before anything that large is set aside for it.
    const std::string small = "a short text";
    ASSERT_GT(writeCompressedDocument(small.data(), int32_t(small.size()), "doc.zml", true, false), 0);
    const std::string document = dir.read("doc.zml");
    CFileCompress archive;
    archive.addEntry("ab", "xyz", 3);
    archive.addEntry("c", "", 0);
    ASSERT_GT(archive.saveArchive("packed.zx", true, false), 0);
    const std::string packed = dir.read("packed.zx");

    struct Case {
        std::string name;
        std::string bytes;
        bool isDocument;
    };
    // Just the four bytes of the declared size change; the packed block stays whole. 256 MiB is
    // the limit itself and not above it, so that document is not refused for passing the limit but
    // for having far too few bytes behind the claim.
    const Case cases[] = {
        {"document declaring 256 MiB", document.substr(0, 20) + le32(kCompressedDataLimit) + document.substr(24), true},
        {"document declaring 8 MiB", document.substr(0, 20) + le32(8u << 20) + document.substr(24), true},
        // Sizes at offset 42 (the header is not compressed).
        {"archive declaring 200 MiB", packed.substr(0, 42) + le32(200u << 20) + packed.substr(46), false},
        {"archive declaring 8 MiB", packed.substr(0, 42) + le32(8u << 20) + packed.substr(46), false},
    };
    ExpectLogged refused("文件 big 已损坏：");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Below 100 bytes, even the 8 MiB claim would need packing by more than 83000 to one.
        ASSERT_LT(c.bytes.size(), 100u);
        dir.write("big", c.bytes);
        std::string log;
        if (c.isDocument) {
            EXPECT_EQ(readDocument("big", &log), std::nullopt);
        } else {
            CFileCompress target;
            EXPECT_EQ(load(target, "big", &log), -1);
            EXPECT_EQ(target.count(), 0);
        }
        EXPECT_NE(log.find(utf8(u8"文件 big 已损坏：")), std::string::npos) << log;
        EXPECT_EQ(log.find(utf8(u8"解压")), std::string::npos) << "refused before decoding: " << log;
    }

    // What LZMA packs best still loads: 16 MiB of zeros are about 2.5 KB.
    const std::string zeros(16u << 20, '\0');
    ASSERT_GT(writeCompressedDocument(zeros.data(), int32_t(zeros.size()), "zeros.zml", true, true), 0);
    // 16777216 bytes in fewer than 4096 is a ratio above 4096 to one. The check on declared sizes
    // must leave room for this, or well-packed files would be refused as damaged.
    EXPECT_LT(dir.read("zeros.zml").size(), 4096u);
    EXPECT_EQ(readDocument("zeros.zml"), zeros);
    CFileCompress zeroArchive;
    zeroArchive.addEntry("z", zeros.data(), uint32_t(zeros.size()));
    ASSERT_GT(zeroArchive.saveArchive("zeros.zx", true, true), 0);
    CFileCompress loaded;
    EXPECT_EQ(load(loaded, "zeros.zx"), int32_t(zeros.size()));
}

// Cuts a small archive at each length in all four forms. A load may either fail or give exactly
// the entries that were saved; a shortened or mixed result is the one outcome that is never
// accepted.
TEST_F(CompressedFileTest, TruncatedOrFlippedCompressedArchivesNeverLoadWrongData)
{
    CFileCompress archive;
    for (int i = 0; i < 5; ++i) {
        std::string data(100, char('0' + i));
        archive.addEntry("e" + std::to_string(i), data.data(), uint32_t(data.size()));
    }
    ExpectLogged cutRefused("cut.zx");
    ExpectLogged flippedRefused("flipped.zx 的格式未识别");
    ExpectLogged notDecoded("数据解压时出错。");
    for (const Flags& flags : kAllFlags) {
        SCOPED_TRACE(flagName(flags));
        ASSERT_GT(archive.saveArchive("good.zx", flags.compress, flags.scramble), 0);
        const std::string good = dir.read("good.zx");
        // The range coder's last bytes may not be needed: a cut there may still
        // give the right entries, but never wrong ones.
        for (size_t cut = 0; cut < good.size(); ++cut) {
            SCOPED_TRACE(cut);
            dir.write("cut.zx", good.substr(0, cut));
            CFileCompress back;
            int32_t result = load(back, "cut.zx");
            if (result >= 0) {
                // The condition holds when at most seven bytes are missing, and then just for a
                // compressed file. A stored archive needs all its bytes, so any cut must be
                // refused.
                EXPECT_TRUE(flags.compress && cut + 8 > good.size());
                EXPECT_EQ(entriesOf(back), entriesOf(archive));
            }
        }
        std::string flipped = good;
        // Turns the scramble flag from 0 to 1 or back. Both are valid values, so the flag itself
        // raises no objection: the mismatch shows in the magic, which is descrambled when it
        // should not be, or the reverse.
        flipped[1] ^= 1;
        dir.write("flipped.zx", flipped);
        CFileCompress back;
        std::string log;
        EXPECT_EQ(load(back, "flipped.zx", &log), -1);
        EXPECT_NE(log.find(utf8(u8"flipped.zx 的格式未识别\n")), std::string::npos) << log;
    }
    // A damaged LZMA block: the archive ends up empty.
    ASSERT_GT(archive.saveArchive("packed.zx", true, false), 0);
    std::string packed = dir.read("packed.zx");
    // The header's 81 bytes are 27 up to the first name, five names of 4 + 2, the size count and
    // five sizes. Starting at 90 leaves the properties and the first four bytes of the stream
    // intact, so unpacking begins normally and goes wrong on the way.
    for (size_t i = 90; i < packed.size(); ++i) // the header ends at 81, the properties at 86
        packed[i] = char(packed[i] ^ 0x55);
    dir.write("packed.zx", packed);
    CFileCompress back;
    back.addEntry("kept", "k", 1);
    std::string log;
    ExpectLogged packedRefused("解压packed.zx时出错：解压后的大小与预估不同");
    EXPECT_EQ(load(back, "packed.zx", &log), -1);
    // The magic had matched before the block failed to unpack, so "kept" is gone too.
    EXPECT_EQ(back.count(), 0);
    EXPECT_NE(log.find(utf8(u8"解压packed.zx时出错：解压后的大小与预估不同\n")), std::string::npos) << log;
}

TEST_F(CompressedFileTest, AFailedArchiveWriteKeepsTheOldFile)
{
    dir.write("save.zx", "old save");
    CFileCompress archive;
    archive.addEntry("big", std::string(1000, 'b').data(), 1000);
    // One character more than the 10000 a reader accepts for a name. The save has to refuse it, or
    // it would replace a good file with one that cannot be loaded.
    std::string longName(10001, 'n');
    CFileCompress unwritable;
    unwritable.addEntry(longName, "x", 1);
    // The log names the cause.
    ExpectLogged noFolder(std::string("文件 missing/save.zx: 不能创建存档文件，不能写入存档文件（") + strerror(ENOENT) + "）。");
    ExpectLogged nameTooLong("压缩save.zx时出错：条目名");
    EXPECT_EQ(archive.saveArchive("missing/save.zx", true, true), -1);
    EXPECT_EQ(unwritable.saveArchive("save.zx", true, true), -1); // a reader would refuse the name
    EXPECT_EQ(dir.read("save.zx"), "old save");
}

// --- Whole archives -----------------------------------------------------------

TEST_F(CompressedFileTest, PackAndExtractFiles)
{
    dir.write("list/a.bin", "AAA");
    dir.write("b.txt", "BB");
    int32_t length = packFilesToArchive({"list/a.bin", "b.txt"}, "out.z", true);
    // Above 0 and not an exact number, as the length depends on how well the data packs.
    ASSERT_GT(length, 0);
    std::string file = dir.read("out.z");
    EXPECT_EQ(file[0], 1);
    EXPECT_EQ(file[1], 1); // always scrambled
    EXPECT_GT(packFileToArchive("b.txt", "one.z", false), 0);
    ExpectLogged missing("文件 missing 打开失败");
    // One unreadable file fails the whole call, and no archive is made from those that could be
    // read.
    EXPECT_EQ(packFilesToArchive({"b.txt", "missing"}, "bad.z", false), -1);
    EXPECT_FALSE(dir.exists("bad.z"));

    // The originals are deleted so that the contents read below can come from the archive alone.
    // The folder "list" stays, because extracting needs it. The result 5 is the data written, 3 +
    // 2 bytes.
    std::remove("list/a.bin");
    std::remove("b.txt");
    EXPECT_EQ(extractArchive("out.z"), 5);
    EXPECT_EQ(dir.read("list/a.bin"), "AAA");
    EXPECT_EQ(dir.read("b.txt"), "BB");

    // No folders are made.
    std::filesystem::remove_all(dir.file("list"));
    ExpectLogged notCreated("File list/a.bin create error!");
    LoggedSince logged;
    EXPECT_EQ(extractArchive("out.z"), -1);
    EXPECT_EQ(logged.consoleText(), "File list/a.bin create error!\n");
}

// The archive is extracted in a subfolder, so that a name climbing one level would land in the
// test's own folder, where it can be looked for. Saving accepts these names; the refusal belongs
// to extracting.
TEST_F(CompressedFileTest, ExtractingRefusesNamesOutsideTheFolder)
{
    dir.makeDir("inner");
    // One step up, an absolute path, a path that goes down one folder and up two, the parent
    // folder itself and an empty name.
    for (const char* name : {"../escape.txt", "/tmp/mirel-absolute.txt", "a/../../escape.txt", "..", ""}) {
        SCOPED_TRACE(name);
        CFileCompress archive;
        // Placed before the bad name on purpose: if names were checked one at a time while
        // writing, this file would already be on disk when the bad one is met.
        archive.addEntry("first.txt", "1", 1);
        archive.addEntry(name, "evil", 4);
        ASSERT_GT(archive.saveArchive("inner/evil.z", false, true), 0);
        // Lasts for one round of the loop, so the next round saves to inner/evil.z from the outer
        // folder again.
        ScopedChdir inInner(dir.file("inner"));
        ExpectLogged refused("leaves the folder; nothing extracted.");
        LoggedSince logged;
        EXPECT_EQ(extractArchive("evil.z"), -1);
        std::string log = logged.consoleText();
        EXPECT_NE(log.find("leaves the folder"), std::string::npos) << log;
        EXPECT_FALSE(dir.exists("inner/first.txt")); // nothing at all is written
        EXPECT_FALSE(dir.exists("escape.txt"));
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/mirel-absolute.txt"));
    // Names that only look similar are fine.
    CFileCompress archive;
    // Two dots inside a name do not climb; they do so just as a whole part of the path, so a plain
    // search for ".." would refuse this name wrongly.
    archive.addEntry("a..b.txt", "ok", 2);
    ASSERT_GT(archive.saveArchive("ok.z", false, true), 0);
    EXPECT_EQ(extractArchive("ok.z"), 2);
    EXPECT_EQ(dir.read("a..b.txt"), "ok");
}
