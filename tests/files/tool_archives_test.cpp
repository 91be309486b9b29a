/*
 * Packs the scripts under mirel/velt and the files under list into archives in the resource
 * folder, and checks the entries, their order and the console line. The two tools work on relative
 * paths, so the fixture makes a temporary folder the working directory before they run. A failed
 * build must return false and leave the former archive in place. The archives are read back with
 * readArchiveEntries, apart from the tool that wrote them.
 */
#include "files/tool_archives.h"

#include "files/compressed_file.h"
#include "files/file_services.h"

#include "support/archive_entries.h"
#include "support/child_call.h"
#include "support/file_size_limit.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The working directory and the file-exists cache are shared by the process. SetUp changes the
// first and clears the second, and TearDown undoes this in the same order.
class ToolArchiveTest : public testing::Test {
protected:
    void SetUp() override
    {
        inDir.emplace(dir.path());
        clearFileExistsCache();
    }
    void TearDown() override
    {
        // Ended here and not in the destructor, so that the cache is cleared after the working
        // directory has been left.
        inDir.reset();
        clearFileExistsCache();
    }

    // Runs a tool with its console output captured.
    bool run(bool (*tool)(), std::string* output = nullptr)
    {
        testing::internal::CaptureStdout();
        const bool done = tool();
        // This also ends the capture, so it is called even when the caller wants no output.
        const std::string captured = testing::internal::GetCapturedStdout();
        if (output)
            *output = captured;
        return done;
    }

    TempDir dir;
    // Optional, so that the change of folder can start in SetUp and end in TearDown.
    std::optional<ScopedChdir> inDir;
};

} // namespace

// Byte order compares unsigned bytes: 'a' comes before 's', and 0xD6 comes last. With signed bytes
// 0xD6 would be negative and come first. The name that starts with a dot is left out.
TEST_F(ToolArchiveTest, TheScriptArchiveHoldsEveryScriptInByteOrderNamedByItsPath)
{
    // Written in an order unlike the byte order.
    dir.write("mirel/velt/\xD6\xD0.velt", "gbk name");
    dir.write("mirel/velt/sub/b.velt", "in a sub-folder");
    dir.write("mirel/velt/a.velt", "first");
    dir.write("mirel/velt/.swap", "skipped");
    std::string output;
    ASSERT_TRUE(run(buildScriptArchive, &output));
    EXPECT_EQ(output, "resource/velt.zts created.\n");

    const ArchiveEntries expected = {
        {"mirel/velt/a.velt", "first"},
        {"mirel/velt/sub/b.velt", "in a sub-folder"},
        {"mirel/velt/\xD6\xD0.velt", "gbk name"},
    };
    EXPECT_EQ(readArchiveEntries("resource/velt.zts"), expected);
    // Compressed and scrambled.
    const std::string bytes = dir.read("resource/velt.zts");
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x01\x01", 2));
    // The folder it made: 0711 less the umask.
    struct stat info;
    ASSERT_EQ(stat("resource", &info), 0);
    // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
    // 027, for example, the folder would have mode 0710.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0711 & ~mask);
}

TEST_F(ToolArchiveTest, TheListArchiveIsPrintedAndTheSameFolderGivesTheSameBytes)
{
    // The length is given because the zero bytes would otherwise end the text after its first
    // byte. In the result "Match2.bin" comes first, since capital letters have lower byte values.
    dir.write("list/leave.bin", std::string("\x01\x00\x00\x00", 4));
    dir.write("list/Match2.bin", "m2");
    std::string output;
    ASSERT_TRUE(run(buildListsArchive, &output));
    EXPECT_EQ(output, "resource/lists.z created.\n");
    const ArchiveEntries expected = {
        {"list/Match2.bin", "m2"},
        {"list/leave.bin", std::string("\x01\x00\x00\x00", 4)},
    };
    EXPECT_EQ(readArchiveEntries("resource/lists.z"), expected);

    const std::string first = dir.read("resource/lists.z");
    // The second run writes over the existing archive; equal bytes mean that nothing from the run
    // itself, such as a time, gets into the file.
    ASSERT_TRUE(run(buildListsArchive));
    EXPECT_EQ(dir.read("resource/lists.z"), first);
}

// A FIFO under the folder is no file to pack: it is skipped, never opened
// (in a child, so that an open that blocks cannot hang the test).
TEST_F(ToolArchiveTest, AFifoInTheListFolderIsSkippedAndNeverWaitedOn)
{
    dir.write("list/a.bin", "a");
    ASSERT_TRUE(makeFifo(dir.file("list/fifo.bin")));
    // The child writes to the same folder, so the parent can read the archive afterwards.
    EXPECT_EQ(callInChild([this] { return run(buildListsArchive) ? 0 : 1; }), 0);
    EXPECT_EQ(readArchiveEntries("resource/lists.z"), (ArchiveEntries{{"list/a.bin", "a"}}));
}

TEST_F(ToolArchiveTest, AFolderThatCannotBePackedWholeLeavesTheOldArchive)
{
    // `prepare` is a plain function pointer, so the lambdas capture nothing and get the folder as
    // an argument. `log` is both the expected log line and the end of the console output.
    struct Case {
        const char* name;
        void (*prepare)(const TempDir& dir);
        const char* log;
    };
    const Case cases[] = {
        {"no list folder", [](const TempDir&) {},
         "The folder list holds no files; resource/lists.z is not written.\n"},
        {"only hidden files", [](const TempDir& d) { d.write("list/.keep", ""); },
         "The folder list holds no files; resource/lists.z is not written.\n"},
        {"a file too large to read",
         [](const TempDir& d) {
             // This file can be read and comes first, yet the one after it must stop the whole
             // archive.
             d.write("list/a.bin", "a");
             d.write("list/huge.bin", "");
             fs::resize_file(d.file("list/huge.bin"), uintmax_t(1) << 31); // sparse, 2 GiB
         },
         "resource/lists.z is not written.\n"},
    };
    ExpectLogged tooLarge("list/huge.bin"); // what the reader says before the row's line
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectLogged notWritten(c.log);
        // Removes the files of the row before, which would otherwise be packed in this one.
        fs::remove_all(dir.file("list"));
        dir.write("resource/lists.z", "old archive");
        c.prepare(dir);
        std::string output;
        EXPECT_FALSE(run(buildListsArchive, &output));
        // Compares the end alone, because the last row prints a message about the large file
        // first.
        EXPECT_TRUE(output.ends_with(c.log)) << output;
        EXPECT_EQ(dir.read("resource/lists.z"), "old archive");
        // A failed build must not leave the shared archive object set for the next one.
        EXPECT_EQ(ToolArchive, nullptr);
    }
}

TEST_F(ToolArchiveTest, AFullDiskOrAFileNamedResourceLeavesWhatWasThere)
{
    dir.write("list/a.bin", std::string(4000, 'a'));
    dir.write("resource/lists.z", "old archive");
    {
        ScopedFileSizeLimit full;
        ExpectLogged notCreated("文件 resource/lists.z: 不能创建存档文件");
        EXPECT_FALSE(run(buildListsArchive));
    }
    EXPECT_EQ(dir.read("resource/lists.z"), "old archive");
    // One entry, the old archive, so no half-written file stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("resource")), fs::directory_iterator()), 1);

    // The folder is replaced by a plain file of the same name, so the tool can neither use nor
    // create it.
    fs::remove_all(dir.file("resource"));
    dir.write("resource", "a file");
    std::string output;
    ExpectLogged notAFolder("resource is not a folder.");
    EXPECT_FALSE(run(buildListsArchive, &output));
    EXPECT_EQ(output, "resource is not a folder.\n");
    EXPECT_EQ(dir.read("resource"), "a file");
}
