/*
 * Checks the tools that take save archives apart into loose files and pack them again, and those
 * that scramble single files in place. Role and scene records lie scrambled in the archives while
 * the scene events and talk files lie there plain; as loose files they are all plain. A typical
 * test builds an archive with writeArchive(), calls a tool through run(), then compares the loose
 * files, the entries read back and the printed text. Refusals matter as much as round trips: a
 * tool that cannot finish must leave the files on disk as they were.
 */
#include "devtools/record_tools.h"

#include "base/zyr_exception.h"
#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/file_services.h"
#include "files/settings.h"

#include "support/allocation_peak.h"
#include "support/archive_entries.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

namespace {

using Entries = std::map<std::string, std::string>;

// Works on its own copy of the bytes and keeps their number, so the caller's text stays readable
// for comparisons.
std::string scrambled(std::string bytes)
{
    scrambleBuffer(bytes.data(), bytes.size());
    return bytes;
}

class RecordToolsTest : public testing::Test {
protected:
    RecordToolsTest()
    {
        // Tests use the same relative names in different folders, so an answer remembered from an
        // earlier folder would be wrong here.
        clearFileExistsCache();
        // A global the round trip test turns off. Setting it here gives the next test a known
        // start.
        compressSaves = true;
    }
    ~RecordToolsTest() override { clearFileExistsCache(); }

    // Creates both parent folders, so a test can write to either place. A failed assertion leaves
    // this helper but not the calling test, which goes on without the archive.
    void writeArchive(const std::string& path, const Entries& entries, bool compress = true)
    {
        CFileCompress archive;
        for (const auto& [name, bytes] : entries)
            archive.addEntry(name, bytes.data(), uint32_t(bytes.size()));
        dir.makeDir("save");
        dir.makeDir("resource");
        ASSERT_GE(archive.saveArchive(path.c_str(), compress, true), 0);
    }
    // The entries by name: the tools may change their order.
    Entries readArchive(const std::string& path)
    {
        // Going through a map sorts the entries by name, so two archives with the same contents
        // compare equal whatever their order.
        const ArchiveEntries entries = readArchiveEntries(path);
        return Entries(entries.begin(), entries.end());
    }

    // Runs a tool with what it printed kept in `output`.
    template <typename Tool>
    bool run(Tool tool, std::string& output)
    {
        // Tests create and remove files between two runs, and the cache could still hold the
        // answer from before.
        clearFileExistsCache();
        testing::internal::CaptureStdout();
        bool done = false;
        // The capture has to end on this path too: googletest allows one capture of standard
        // output at a time, so the next run would abort. The exception then goes on to the test,
        // which checks its number and text.
        try {
            done = tool();
        } catch (...) {
            output = testing::internal::GetCapturedStdout();
            throw;
        }
        output = testing::internal::GetCapturedStdout();
        return done;
    }

    // A save of slot 3 with one more entry the tools must keep.
    const Entries slot3 = {{"save/R3.grp", scrambled("role records")},
                           {"save/S3.grp", scrambled("scene layers!")},
                           {"save/D3.grp", "scene events"},
                           {"save/extra.bin", "kept"}};

    TempDir dir;
    ScopedChdir inDir{dir.path()};
};

} // namespace

TEST_F(RecordToolsTest, ASlotRoundTripsThroughLooseFilesAndKeepsItsOtherEntries)
{
    writeArchive("save/mirel_save3.zx", slot3);
    std::string output;
    ASSERT_TRUE(run([] { return extractSaveRecords(3); }, output));
    EXPECT_EQ(output, "done.\n");
    // Roles and scenes come out unscrambled, the events as they were stored.
    EXPECT_EQ(dir.read("save/R3.grp"), "role records");
    EXPECT_EQ(dir.read("save/S3.grp"), "scene layers!");
    EXPECT_EQ(dir.read("save/D3.grp"), "scene events");

    // Edits one record and leaves the other two loose files from the extraction, because storing
    // reads all three.
    dir.write("save/R3.grp", "edited roles");
    compressSaves = false;
    ASSERT_TRUE(run([] { return storeSaveRecords(3); }, output));
    EXPECT_EQ(output, "done.\n");
    // Just the role record differs, in scrambled form. The scene record must come back to its old
    // bytes after being unscrambled and scrambled again, and save/extra.bin has to survive.
    Entries expected = slot3;
    expected["save/R3.grp"] = scrambled("edited roles");
    EXPECT_EQ(readArchive("save/mirel_save3.zx"), expected);
    // Stored as compressSaves says, scrambled always.
    EXPECT_EQ(dir.read("save/mirel_save3.zx").substr(0, 2), std::string("\x00\x01", 2));
}

// The tools read a slot as the game does, through the gate with the slot's
// bound of the data folder: a sparse slot of 1.5 GB is refused by its size
// before a byte of it is read, for taking it apart and for putting it back.
TEST_F(RecordToolsTest, ASlotPastTheDataFoldersBoundIsRefusedByItsSize)
{
    writeArchive("save/mirel_save3.zx", slot3);
    // Growing the file adds a range of zeros that needs no real data on most file systems. 1536 <<
    // 20 is 1610612736, the number in the expected log line.
    std::filesystem::resize_file("save/mirel_save3.zx", uint64_t(1536) << 20);
    // With all three loose files in place, storing cannot fail for a missing one, and extracting
    // would have something to overwrite.
    dir.write("save/R3.grp", "edited roles");
    dir.write("save/S3.grp", "scene layers!");
    dir.write("save/D3.grp", "scene events");
    ExpectLogged refused("save/mirel_save3.zx cannot be loaded (the file holds 1610612736 bytes, more than twice the ");
    for (const bool store : {false, true}) {
        SCOPED_TRACE(store);
        std::string output;
        // Made anew for both directions, so the memory one of them needed does not count for the
        // other.
        AllocationPeak peak;
        EXPECT_FALSE(run([store] { return store ? storeSaveRecords(3) : extractSaveRecords(3); }, output));
        ASSERT_TRUE(AllocationPeak::available());
        // One MiB leaves room for messages and small buffers but not for the contents of the slot.
        EXPECT_LT(peak.addedBytes(), 1 << 20);
    }
    EXPECT_EQ(std::filesystem::file_size("save/mirel_save3.zx"), uint64_t(1536) << 20);
    EXPECT_EQ(dir.read("save/R3.grp"), "edited roles");
}

TEST_F(RecordToolsTest, SlotsOutsideOneToElevenDoNothing)
{
    // Slots 0 and 12 get complete archives, so the refusal comes from the number and not from a
    // missing file.
    writeArchive("save/mirel_save0.zx", slot3);
    writeArchive("save/mirel_save12.zx", slot3);
    for (int slot : {0, 12, -1}) {
        SCOPED_TRACE(slot);
        std::string output;
        EXPECT_FALSE(run([slot] { return extractSaveRecords(slot); }, output));
        EXPECT_FALSE(run([slot] { return storeSaveRecords(slot); }, output));
        EXPECT_EQ(output, "");
    }
    EXPECT_FALSE(dir.exists("save/R3.grp"));
}

TEST_F(RecordToolsTest, TheAutomaticSaveIsSlotEleven)
{
    // The slot number is part of the entry names as well as of the archive name, so slot 11 needs
    // entries R11, S11 and D11.
    writeArchive("save/mirel_save11.zx", {{"save/R11.grp", scrambled("auto roles")},
                                          {"save/S11.grp", scrambled("auto scenes")},
                                          {"save/D11.grp", "auto events"}});
    std::string output;
    ASSERT_TRUE(run([] { return extractSaveRecords(11); }, output));
    EXPECT_EQ(dir.read("save/R11.grp"), "auto roles");
    EXPECT_EQ(dir.read("save/S11.grp"), "auto scenes");
    EXPECT_EQ(dir.read("save/D11.grp"), "auto events");
}

TEST_F(RecordToolsTest, AMissingDamagedOrIncompleteSaveWritesNothing)
{
    struct Case {
        const char* name;
        // Two cases have nothing here: the missing one, and the one without the D entry, whose
        // archive is built in the loop and recognised by its name.
        std::optional<std::string> archive; // raw bytes; nothing: no file
        std::string log;
    };
    const Case cases[] = {
        {"missing", std::nullopt, utf8(u8"新版存档文件不存在。Save file doesn't exists.\n")},
        {"damaged", std::string("\x01\x01garbage garbage", 17),
         "save/mirel_save3.zx cannot be loaded; nothing is written.\n"},
        {"without the D entry", std::nullopt, "save/mirel_save3.zx has no entry save/D3.grp; nothing is written.\n"},
    };
    // Both guards live through the whole loop, because the messages come from different cases.
    ExpectLogged missing("新版存档文件不存在。Save file doesn't exists.");
    ExpectLogged refused("save/mirel_save3.zx"); // with what the archive reader says
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before left, so the missing case really starts without an archive.
        std::remove("save/mirel_save3.zx");
        if (c.archive) {
            dir.write("save/mirel_save3.zx", *c.archive);
        } else if (std::string(c.name) == "without the D entry") {
            Entries partial = slot3;
            partial.erase("save/D3.grp");
            writeArchive("save/mirel_save3.zx", partial);
        }
        // Read after the case has been set up, to compare with the file after the refused store.
        const std::string before = dir.read("save/mirel_save3.zx");
        std::string output;
        EXPECT_FALSE(run([] { return extractSaveRecords(3); }, output));
        // Compares the end alone, since the archive reader may print its own message first.
        EXPECT_TRUE(output.ends_with(c.log)) << output;
        EXPECT_FALSE(dir.exists("save/R3.grp"));
        // R and S are present in the archive without the D entry, yet they must not be written:
        // the tool has to know that all three entries exist before it creates the first file.
        EXPECT_FALSE(dir.exists("save/S3.grp"));
        if (std::string(c.name) != "without the D entry") {
            // Storing into it is refused the same way and leaves the file.
            dir.write("save/R3.grp", "r");
            dir.write("save/S3.grp", "s");
            dir.write("save/D3.grp", "d");
            EXPECT_FALSE(run([] { return storeSaveRecords(3); }, output));
            EXPECT_TRUE(output.ends_with(c.log)) << output;
            // Raw bytes are compared, so even a rewrite of the damaged archive with other contents
            // would show.
            EXPECT_EQ(dir.read("save/mirel_save3.zx"), before);
            // Cleared for the next case, which expects that extraction creates no loose files.
            for (const char* loose : {"save/R3.grp", "save/S3.grp", "save/D3.grp"})
                std::remove(loose);
        }
    }
}

TEST_F(RecordToolsTest, ALooseFileOverTheLimitIsRefusedAndAMissingOneEndsTheTools)
{
    writeArchive("save/mirel_save3.zx", slot3);
    const std::string before = dir.read("save/mirel_save3.zx");
    // One byte past the limit is the smallest size that has to be refused. The message gives the
    // limit itself, 20971520 bytes or 20 times 1048576.
    dir.write("save/R3.grp", std::string(kLooseRecordLimit + 1, 'r'));
    dir.write("save/S3.grp", "s");
    dir.write("save/D3.grp", "d");
    std::string output;
    ExpectLogged tooLarge("File save/R3.grp is larger than 20971520 bytes; nothing is written.");
    // A file that is too large is an ordinary refusal with a false result, unlike the missing file
    // below, which raises an exception.
    EXPECT_FALSE(run([] { return storeSaveRecords(3); }, output));
    EXPECT_EQ(output, "File save/R3.grp is larger than 20971520 bytes; nothing is written.\n");
    EXPECT_EQ(dir.read("save/mirel_save3.zx"), before);

    // The role file is acceptable now, so the missing scene file is the first one that can stop
    // the tool.
    dir.write("save/R3.grp", "r");
    std::remove("save/S3.grp");
    try {
        run([] { return storeSaveRecords(3); }, output);
        // Reached when nothing was thrown; without it the test would pass silently in that case.
        ADD_FAILURE() << "a missing loose file must end the tools";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_OPEN);
        EXPECT_STREQ(e.message(), "File save/S3.grp open error!");
    }
    EXPECT_EQ(dir.read("save/mirel_save3.zx"), before);
}

TEST_F(RecordToolsTest, TheNewGameAndTheTalkFilesRoundTrip)
{
    const Entries newGame = {{"save/Ranger.grp", scrambled("new game roles")},
                             {"save/allsin.grp", scrambled("scene layers")},
                             {"save/alldef.grp", "scene events"}};
    // The index files hold zero bytes, so their length is given explicitly; a plain literal would
    // end at the first zero. Their values match the texts beside them: 6 for "events" and 4 for
    // "talk".
    const Entries talk = {{"resource/Kdef.grp", "events"},
                          {"resource/Kdef.idx", std::string("\x06\x00\x00\x00", 4)},
                          {"resource/talk.grp", "talk"},
                          {"resource/talk.idx", std::string("\x04\x00\x00\x00", 4)}};
    writeArchive("resource/mirel_save0.zx", newGame);
    writeArchive("resource/td.zx", talk);
    // The item index belongs to neither archive. The tools copy it as a loose file between
    // resource and save, in the direction of the transfer.
    dir.write("resource/Ranger.idx", "item index");

    std::string output;
    ASSERT_TRUE(run(extractNewGameRecords, output));
    EXPECT_EQ(output, "done.\n");
    EXPECT_EQ(dir.read("save/Ranger.grp"), "new game roles");
    EXPECT_EQ(dir.read("save/allsin.grp"), "scene layers");
    EXPECT_EQ(dir.read("save/alldef.grp"), "scene events");
    for (const auto& [name, bytes] : talk)
        EXPECT_EQ(dir.read(name), bytes) << name;
    EXPECT_EQ(dir.read("save/Ranger.idx"), "item index");

    // Just the roles and the item index change; the other loose files stay as the extraction left
    // them.
    dir.write("save/Ranger.grp", "changed roles");
    dir.write("save/Ranger.idx", "changed index");
    // With both archives gone, packing has to build them from the loose files and cannot carry
    // entries over.
    std::remove("resource/mirel_save0.zx");
    std::remove("resource/td.zx");
    ASSERT_TRUE(run(packNewGameRecords, output));
    EXPECT_EQ(output, "done.\n");
    // The changed roles must be scrambled again, and the untouched records must return to the
    // bytes they had before the extraction.
    Entries expected = newGame;
    expected["save/Ranger.grp"] = scrambled("changed roles");
    EXPECT_EQ(readArchive("resource/mirel_save0.zx"), expected);
    EXPECT_EQ(readArchive("resource/td.zx"), talk);
    EXPECT_EQ(dir.read("resource/Ranger.idx"), "changed index");
}

TEST_F(RecordToolsTest, AnIncompleteNewGameWritesNothing)
{
    std::string output;
    // Both messages are expected from the start: the first call fails on the missing archive, the
    // second on the missing talk entry.
    ExpectLogged missing("新版存档文件resource/mirel_save0.zx不存在。Save file doesn't exists.");
    ExpectLogged incomplete("resource/td.zx has no entry resource/talk.idx; nothing is written.");
    EXPECT_FALSE(run(extractNewGameRecords, output));
    EXPECT_EQ(output,
              utf8(u8"新版存档文件resource/mirel_save0.zx不存在。Save file doesn't exists.\n"));

    // This archive is complete now, so the tool gets as far as the talk archive, which lacks its
    // index.
    writeArchive("resource/mirel_save0.zx", {{"save/Ranger.grp", "r"}, {"save/allsin.grp", "s"},
                                             {"save/alldef.grp", "d"}});
    writeArchive("resource/td.zx", {{"resource/Kdef.grp", "e"}, {"resource/Kdef.idx", "i"},
                                    {"resource/talk.grp", "t"}});
    dir.write("resource/Ranger.idx", "index");
    EXPECT_FALSE(run(extractNewGameRecords, output));
    EXPECT_EQ(output, "resource/td.zx has no entry resource/talk.idx; nothing is written.\n");
    // The first archive had all its records, but none may be written: both archives have to be
    // checked before the first loose file appears.
    EXPECT_FALSE(dir.exists("save/Ranger.grp"));
    EXPECT_FALSE(dir.exists("resource/Kdef.grp"));

    // Packing needs every talk file: a missing one ends the tools, nothing written.
    dir.write("save/Ranger.grp", "r");
    // The three records are ready while the talk files do not exist, so it is those that stop the
    // packing.
    dir.write("save/allsin.grp", "s");
    dir.write("save/alldef.grp", "d");
    const std::string before = dir.read("resource/mirel_save0.zx");
    // run() passes the exception on after ending its capture, so it can be expected here.
    EXPECT_THROW(run(packNewGameRecords, output), ZYR_Exception);
    EXPECT_EQ(dir.read("resource/mirel_save0.zx"), before);
}

TEST_F(RecordToolsTest, FilesAreScrambledInPlaceAndTheTalkMarkIsSeen)
{
    dir.write("a.grp", "plain text!");
    std::string output;
    // run() needs a result, so the lambda returns true; the outcome is judged by the file and the
    // printed text.
    run([] { scrambleFileInPlace("a.grp"); return true; }, output);
    EXPECT_EQ(dir.read("a.grp"), scrambled("plain text!"));
    run([] { unscrambleFileInPlace("a.grp"); return true; }, output);
    EXPECT_EQ(dir.read("a.grp"), "plain text!");
    ExpectLogged missing("File missing.grp open error!");
    // Here a missing file is reported and the call returns, where storing a slot would throw. It
    // must not create the file either.
    run([] { unscrambleFileInPlace("missing.grp"); return true; }, output);
    EXPECT_EQ(output, "File missing.grp open error!\n");
    EXPECT_FALSE(dir.exists("missing.grp"));

    struct Case {
        const char* name;
        std::optional<std::string> talk;
        bool marked;
    };
    // The single byte "U" has the right start but is too short to count as marked, and an empty
    // file has no first byte to look at.
    const Case cases[] = {
        {"missing", std::nullopt, false}, {"empty", "", false},    {"one byte", "U", false},
        {"marked", "U:text", true},       {"other", "X:text", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is there in one case and gone in the next, so both the file and the
        // remembered answer have to go.
        std::remove("resource/talk.grp");
        clearFileExistsCache();
        if (c.talk)
            dir.write("resource/talk.grp", *c.talk);
        EXPECT_EQ(isTalkFileMarked(), c.marked);
    }
}
