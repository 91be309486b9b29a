/*
 * Checks the renaming of a script constant on two levels: in one string through
 * renameConstantInText, and over a folder of scripts through renameScriptConstant. The string
 * cases need no files and pin down where a name begins and ends. The folder cases write scripts
 * into a temporary directory, run the rename with its console output captured, then compare the
 * counts, the printed summary and the files read back.
 */
#include "devtools/constant_rename.h"

#include "script/script_runner.h"

#include "support/file_size_limit.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Points the global scriptRoot at a relative folder and makes the temporary directory the current
// one, so the root resolves inside it. The destructor puts the old root back for later tests.
class ConstantRenameTest : public testing::Test {
protected:
    ConstantRenameTest() : previousRoot(scriptRoot) { scriptRoot = "mirel/velt/"; }
    ~ConstantRenameTest() override { scriptRoot = previousRoot; }

    // Renames with the console output captured.
    RenameCount rename(const std::string& oldName, const std::string& newName, std::string& output)
    {
        testing::internal::CaptureStdout();
        const RenameCount count = renameScriptConstant(oldName, newName);
        output = testing::internal::GetCapturedStdout();
        return count;
    }

    struct timespec modificationTime(const std::string& relative)
    {
        struct stat info;
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function with a
        // result cannot do.
        EXPECT_EQ(stat(dir.file(relative).c_str(), &info), 0);
        return info.st_mtim;
    }

    // Declaration order matters: previousRoot is filled before the constructor body overwrites
    // scriptRoot, and inDir needs dir already built.
    std::string previousRoot;
    TempDir dir;
    ScopedChdir inDir{dir.path()};
};

} // namespace

TEST(RenameConstantInText, OnlyAWholeNameAfterAnAtSignIsReplaced)
{
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
        int places;
    };
    // A match needs a real '@' before the name and no further name character after it. A lone lead
    // byte such as \xB0 counts as a further character, so that text stays unchanged with 0 places.
    const Case cases[] = {
        {"followed by a space", "$a <-- @甲乙 + 1", "$a <-- @丙 + 1", 1},
        {"a longer name that begins with it", "$a <-- @甲乙丁 + 1", "$a <-- @甲乙丁 + 1", 0},
        {"a shorter name", "@甲 + 1", "@甲 + 1", 0},
        {"at the end of the text", "@甲乙", "@丙", 1},
        {"twice, back to back", "@甲乙@甲乙\n", "@丙@丙\n", 2},
        {"an at sign before the at sign", "@@甲乙", "@@丙", 1},
        {"without an at sign", "$甲乙 甲乙", "$甲乙 甲乙", 0},
        {"a lead byte at the end of the text", "@甲乙\xB0", "@甲乙\xB0", 0},
        {"a lone lead byte after the at sign", "@\xB0", "@\xB0", 0},
        {"an at sign at the end", "x @", "x @", 0},
        // 這, 顯, 園 and 獲 end in the byte of '@': only a real '@' starts a name.
        {"after a character whose second byte is an at sign", "這甲乙", "這甲乙", 0},
        {"after several such characters", "$s <-- \"顯園獲甲乙\" + @甲乙", "$s <-- \"顯園獲甲乙\" + @丙", 1},
        {"a real at sign after such a character", "這@甲乙", "這@丙", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int places = 0;
        EXPECT_EQ(renameConstantInText(c.text, "甲乙", "丙", places), c.expected);
        EXPECT_EQ(places, c.places);
    }
}

TEST_F(ConstantRenameTest, EveryScriptButTheRootAliasFileIsRenamedAndUntouchedFilesStayAsTheyWere)
{
    // One match here and one in sub/alias.velt give the 2 places in 2 files. The others are passed
    // over as the root alias file, a longer name only, and a file that is no .velt script.
    dir.write("mirel/velt/a.velt", "$x <-- @甲乙 + @甲乙丁\n");
    dir.write("mirel/velt/alias.velt", "@甲乙\n");
    dir.write("mirel/velt/sub/alias.velt", "@甲乙\n");
    dir.write("mirel/velt/untouched.velt", "$x <-- @甲乙丁\n");
    dir.write("mirel/velt/notes.txt", "@甲乙\n");
    // An unusual mode, so a rewrite that lost the script's permissions would show.
    chmod(dir.file("mirel/velt/a.velt").c_str(), 0750);
    // Access and modification time, both far in the past: any write to the untouched script would
    // move the latter to the present.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("mirel/velt/untouched.velt").c_str(), old, 0), 0);

    std::string output;
    const RenameCount count = rename("甲乙", "丙", output);
    EXPECT_EQ(count.places, 2);
    EXPECT_EQ(count.files, 2);
    EXPECT_EQ(output, "In total renamed 2 place(s) in 2 file(s).\n\n");
    EXPECT_EQ(dir.read("mirel/velt/a.velt"), "$x <-- @丙 + @甲乙丁\n");
    EXPECT_EQ(dir.read("mirel/velt/sub/alias.velt"), "@丙\n");
    EXPECT_EQ(dir.read("mirel/velt/alias.velt"), "@甲乙\n");
    EXPECT_EQ(dir.read("mirel/velt/notes.txt"), "@甲乙\n");
    EXPECT_EQ(modificationTime("mirel/velt/untouched.velt").tv_sec, 1000000000);

    struct stat info;
    ASSERT_EQ(stat(dir.file("mirel/velt/a.velt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
}

TEST_F(ConstantRenameTest, AScriptGrowsAsMuchAsTheNewNameNeeds)
{
    std::string text, expected;
    const std::string longName = "很长很长很长很长很长很长很长很长很长很长的名字";
    // 500 matches, each replaced by a much longer name, so the result far outgrows the size of the
    // text read.
    for (int i = 0; i < 500; ++i) {
        text += "@甲;";
        expected += "@" + longName + ";";
    }
    dir.write("mirel/velt/many.velt", text);
    std::string output;
    EXPECT_EQ(rename("甲", longName, output).places, 500);
    EXPECT_EQ(dir.read("mirel/velt/many.velt"), expected);
}

TEST_F(ConstantRenameTest, AScriptThatCannotBeWrittenIsLoggedAndKept)
{
    // The padding takes the script past the 1000-byte limit set below.
    const std::string script = std::string(2000, ' ') + "@甲乙\n";
    dir.write("mirel/velt/a.velt", script);
    std::string output;
    {
        // Room for the captured output, not for the script.
        ScopedFileSizeLimit full(1000);
        ExpectLogged unwritable("write mirel/velt/a.velt error...");
        // The match still counts as a place, but a file counts only once written: 1 place, 0
        // files.
        EXPECT_EQ(rename("甲乙", "丙", output).files, 0);
    }
    EXPECT_EQ(output, "write mirel/velt/a.velt error...\nIn total renamed 1 place(s) in 0 file(s).\n\n");
    EXPECT_EQ(dir.read("mirel/velt/a.velt"), script);
}

TEST_F(ConstantRenameTest, AnEmptyOldNameRenamesNothing)
{
    // The first '@' is followed by a space, where an empty name would otherwise match.
    dir.write("mirel/velt/a.velt", "@ @甲\n");
    std::string output;
    EXPECT_EQ(rename("", "丙", output).places, 0);
    EXPECT_EQ(dir.read("mirel/velt/a.velt"), "@ @甲\n");
}
