#include "files/atomic_file_writer.h"

#include "files/call_recorder.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

bool isLink(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : "";
}

size_t entriesIn(const std::string& folder)
{
    return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

} // namespace

TEST(AtomicFileWriter, ReplacesTheFileAndKeepsItsPermissions)
{
    TempDir dir;
    dir.write("kept.cfg", "old");
    ASSERT_EQ(chmod(dir.file("kept.cfg").c_str(), 0640), 0);
    EXPECT_TRUE(writeFileAtomically(dir.file("kept.cfg"), "new", 3));
    EXPECT_EQ(dir.read("kept.cfg"), "new");
    EXPECT_EQ(modeOf(dir.file("kept.cfg")), 0640u);

    // A new file gets the usual permissions, not those of a private temporary file.
    mode_t mask = umask(022);
    EXPECT_TRUE(writeFileAtomically(dir.file("fresh.cfg"), "", 0));
    umask(mask);
    EXPECT_EQ(modeOf(dir.file("fresh.cfg")), 0644u);
}

TEST(AtomicFileWriter, AnUnfinishedWriteLeavesNothingBehind)
{
    TempDir dir;
    dir.write("save.zx", "old");
    {
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.open(dir.file("save.zx")));
        EXPECT_TRUE(writer.write("half", 4));
        // No commit: the writer is dropped, as when the program fails midway.
    }
    EXPECT_EQ(dir.read("save.zx"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicFileWriter, TheFileIsFlushedThenRenamedThenItsFolderIsFlushed)
{
    TempDir dir;
    dir.makeDir("save");
    const std::string folder = realPath(dir.file("save"));
    CallRecorder recorder;
    ASSERT_TRUE(writeFileAtomically(dir.file("save/slot1.zx"), "new", 3));

    std::vector<std::string> steps;
    for (const RecordedCall& call : recorder.calls) {
        if (call.name == "fsync" && !call.folder)
            steps.push_back("file flushed");
        else if (call.name == "rename" && call.path == folder + "/slot1.zx")
            steps.push_back("renamed");
        else if (call.name == "fsync" && call.folder && call.path == folder)
            steps.push_back("folder flushed");
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"file flushed", "renamed", "folder flushed"}));
}

// A data folder or a save pack from elsewhere may carry links (tar and zip
// keep them), where it leads into the data folder or out of it: a link at the
// name written is never written through.  The link itself is replaced by a
// new file with the usual permissions, the file it led to keeps its bytes and
// permissions (or is still not made), and a line names the link.
TEST(AtomicFileWriter, ALinkAtTheNameIsReplacedItselfWhereverItLeads)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name, where it leads (@: the outside folder)
        const char* written;
        const char* target; // the file the last link leads to, in the data folder or (@) outside; null: none
    };
    const Case cases[] = {
        {"the automatic save's picture leading to another slot", {{"save/save11.png", "mirel_save1.zx"}},
         "save/save11.png", "save/mirel_save1.zx"},
        {"a slot leading to the game's font", {{"save/mirel_save11.zx", "../resource/MSYH.TTF"}},
         "save/mirel_save11.zx", "resource/MSYH.TTF"},
        {"a picture leading to the game's pack", {{"save/save11.png", "../pak/demo.pak"}}, "save/save11.png",
         "pak/demo.pak"},
        {"a chain of two links", {{"a.cfg", "b.cfg"}, {"b.cfg", "resource/c.cfg"}}, "a.cfg", "resource/c.cfg"},
        {"an absolute link inside", {{"config.xml", "=resource/kept.cfg"}}, "config.xml", "resource/kept.cfg"},
        {"a link to a file not made yet", {{"save/profile", "../resource/new.cfg"}}, "save/profile", nullptr},
        {"a link to itself", {{"save/profile2", "profile2"}}, "save/profile2", nullptr},
        {"a slot leading to a file outside", {{"save/mirel_save1.zx", "@victim"}}, "save/mirel_save1.zx",
         "@victim"},
        {"the settings leading to a file outside not made yet", {{"config.xml", "@new.cfg"}}, "config.xml",
         nullptr},
        {"a chain that leaves the folder at its second link", {{"a.cfg", "b.cfg"}, {"b.cfg", "@victim"}}, "a.cfg",
         "@victim"},
        {"a relative link climbing out", {{"save/mirel_save2.zx", "^victim"}}, "save/mirel_save2.zx", "@victim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data, outside;
        ScopedChdir inData(data.path());
        data.makeDir("save");
        data.makeDir("resource");
        data.makeDir("pak");
        const auto where = [&](const std::string& name) {
            return name[0] == '@' ? outside.file(name.substr(1)) : data.file(name);
        };
        if (c.target) {
            std::filesystem::create_directories(std::filesystem::path(where(c.target)).parent_path());
            std::ofstream(where(c.target), std::ios::binary) << "precious";
            ASSERT_EQ(chmod(where(c.target).c_str(), 0640), 0);
        }
        for (const auto& [name, target] : c.links) {
            std::string to = target;
            if (target[0] == '@')
                to = outside.file(target.substr(1));
            else if (target[0] == '=')
                to = data.file(target.substr(1));
            else if (target[0] == '^')
                to = std::filesystem::relative(outside.file(target.substr(1)), data.file("save")).string();
            ASSERT_EQ(symlink(to.c_str(), name.c_str()), 0);
        }
        const size_t outsideEntries = entriesIn(outside.path());
        const std::string line = std::string(c.written) + " is a link to ";
        ExpectLogged replaced(line);
        LoggedSince logged;
        const mode_t mask = umask(022);
        EXPECT_TRUE(writeFileAtomically(c.written, "new", 3));
        umask(mask);
        const std::string log = logged.consoleText();
        HarnessReads harness; // the test's look at what was written
        EXPECT_FALSE(isLink(c.written));
        EXPECT_EQ(data.read(c.written), "new");
        EXPECT_EQ(modeOf(c.written), 0644u) << "the new file's own permissions, not the target's";
        if (c.target) {
            std::ifstream in(where(c.target), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
            EXPECT_EQ(modeOf(where(c.target)), 0640u);
        }
        EXPECT_FALSE(data.exists("resource/new.cfg"));
        EXPECT_EQ(entriesIn(outside.path()), outsideEntries) << "nothing is made outside";
        for (const char* folder : {"save", "resource", "pak"})
            for (const auto& entry : std::filesystem::directory_iterator(data.file(folder)))
                EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
}

// A folder on the way that is a link out of the data folder (a linked "save"
// or "replay") is not followed: nothing is written there, the write fails
// with EXDEV and a line is logged.  A folder link inside the data folder is
// followed, and an absolute path is the caller's choice.
TEST(AtomicFileWriter, AFolderLinkLeadingOutOfTheDataFolderIsNotFollowed)
{
    TempDir data, outside;
    ScopedChdir inData(data.path());
    ASSERT_EQ(symlink(outside.path().c_str(), "save"), 0);
    data.makeDir("real/inner");
    ASSERT_EQ(symlink("real", "inside"), 0);
    ASSERT_EQ(symlink("../../..", "real/inner/up"), 0); // the data folder's parent
    {
        ExpectLogged notFollowed("The folder save leads out of the data folder");
        int error = 0;
        EXPECT_FALSE(writeFileAtomically("save/mirel_save1.zx", "new", 3, &error));
        EXPECT_EQ(error, EXDEV);
        AtomicFileWriter writer;
        EXPECT_FALSE(writer.open("save/profile"));
        EXPECT_EQ(writer.error(), EXDEV);
        EXPECT_FALSE(writer.commit());
        EXPECT_TRUE(fileFolderLeadsOutOfDataFolder("save/x.png"));
    }
    {
        ExpectLogged climbing("The folder real/inner/up leads out of the data folder");
        EXPECT_FALSE(writeFileAtomically("real/inner/up/escaped", "new", 3));
    }
    EXPECT_EQ(entriesIn(outside.path()), 0u);
    EXPECT_FALSE(std::filesystem::exists(data.path() + "/../escaped"));

    int error = -1;
    EXPECT_TRUE(writeFileAtomically("inside/kept.cfg", "in", 2, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(data.read("real/kept.cfg"), "in");
    EXPECT_FALSE(folderLeadsOutOfDataFolder("inside"));
    EXPECT_FALSE(folderLeadsOutOfDataFolder("missing"));
    EXPECT_TRUE(writeFileAtomically(outside.file("chosen.cfg"), "out", 3));
    EXPECT_EQ(outside.read("chosen.cfg"), "out");
}

// The temporary files an interrupted writer left are removed from the folder
// named, not below it, and not through a folder link leading out.
TEST(AtomicFileWriter, StaleTemporariesAreRemovedOnlyInsideTheDataFolder)
{
    TempDir data, outside;
    ScopedChdir inData(data.path());
    data.write("replay/auto1.zyrrep.tmp-Ab3dEf", "x");
    data.write("replay/auto1.zyrrep", "kept");
    data.write("replay/sub/a.zyrrep.tmp-Ab3dEf", "kept");
    outside.write("b.zyrrep.tmp-Ab3dEf", "kept");
    ASSERT_EQ(symlink(outside.path().c_str(), "save"), 0);
    {
        ExpectLogged removed("The temporary file replay/auto1.zyrrep.tmp-Ab3dEf of an interrupted replay save is "
                             "removed.");
        removeStaleTemporaries("replay", "replay save");
    }
    EXPECT_FALSE(data.exists("replay/auto1.zyrrep.tmp-Ab3dEf"));
    EXPECT_TRUE(data.exists("replay/auto1.zyrrep"));
    EXPECT_TRUE(data.exists("replay/sub/a.zyrrep.tmp-Ab3dEf"));
    {
        ExpectLogged notFollowed("The folder save leads out of the data folder");
        removeStaleTemporaries("save", "save");
    }
    EXPECT_TRUE(outside.exists("b.zyrrep.tmp-Ab3dEf"));
}

// A folder of more names than the start reads (handed over full) holds the
// start only for its first kStaleTemporaryEntries entries: the scan stops
// there and says so.  Below the bound every temporary goes.
TEST(AtomicFileWriter, TheScanForStaleTemporariesReadsAFolderOnlyUpToItsBound)
{
    TempDir data;
    ScopedChdir inData(data.path());
    data.write("save/mirel_save1.zx.tmp-Ab3dEf", "x");
    for (size_t k = 0; k < kStaleTemporaryEntries; ++k)
        data.write("replay/r" + std::to_string(k), "");
    const std::string stopped = "holds more than " + std::to_string(kStaleTemporaryEntries) + " names";
    {
        ExpectLogged removed("The temporary file save/mirel_save1.zx.tmp-Ab3dEf of an interrupted save is removed.");
        LoggedSince logged;
        removeStaleTemporaries("save", "save");
        EXPECT_EQ(logged.text().find(stopped), std::string::npos);
    }
    EXPECT_FALSE(data.exists("save/mirel_save1.zx.tmp-Ab3dEf"));
    // ".", ".." and the names: past the bound.
    LoggedSince logged;
    removeStaleTemporaries("replay", "replay save");
    EXPECT_NE(logged.text().find("The folder replay " + stopped), std::string::npos) << logged.text();
}

TEST(AtomicFileWriter, TheUmaskIsLeftAloneAndStillAppliesToANewFile)
{
    // The umask is the whole process's: changing it, even for a moment, races
    // with the threads of the sound and the dialogs that create files.
    TempDir dir;
    const mode_t masks[] = {022, 077, 002};
    for (mode_t mask : masks) {
        mode_t previous = umask(mask);
        std::string name = "fresh" + std::to_string(mask) + ".cfg";
        {
            CallRecorder recorder;
            ASSERT_TRUE(writeFileAtomically(dir.file(name), "x", 1));
            for (const RecordedCall& call : recorder.calls)
                EXPECT_NE(call.name, "umask");
        }
        umask(previous);
        EXPECT_EQ(modeOf(dir.file(name)), 0666u & ~mask) << std::oct << mask;
    }
}
