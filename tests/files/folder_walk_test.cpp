/*
 * Checks which files a folder walk reports, how their paths are written and in what order they are
 * listed, and which relative paths count as lying below a folder. walkDirectory calls a visitor
 * with each path and promises no order, so the tests sort what they collect, while
 * listFilesInByteOrder returns a sorted list. The cases build real folders with hidden names,
 * links, loops and special files, mostly through relative paths inside a temporary working folder.
 */
#include "files/folder_walk.h"
#include "files/player_file_gate.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Collects the visited paths and sorts them, because the order in which a file system lists a
// folder is not fixed. Links are handled by the walk's default, which follows them.
std::vector<std::string> walked(const std::string& folder, bool recursive)
{
    std::vector<std::string> paths;
    walkDirectory(folder, [&paths](const std::string& path) { paths.push_back(path); }, recursive);
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

TEST(WalkDirectory, ReportsFilesWithTheFolderPrefixAndSkipsHiddenNames)
{
    TempDir dir;
    ScopedChdir inDir(dir.path());
    PlayerFileRead pass(PlayerFileKind::SaveFolder); // save/ is a player's folder
    dir.write("save/a.zx", "");
    dir.write("save/.hidden", "");
    dir.write("save/.dir/x", "");
    dir.write("save/sub/b.zx", "");
    dir.write("save/sub/deeper/c.zx", "");

    const std::vector<std::string> flat = {"save/a.zx"};
    const std::vector<std::string> deep = {"save/a.zx", "save/sub/b.zx", "save/sub/deeper/c.zx"};
    // With or without a trailing slash the paths come out the same, with a single slash after the
    // folder. The file in .dir is missing from the deep list as well, since a hidden folder is not
    // entered.
    EXPECT_EQ(walked("save", false), flat);
    EXPECT_EQ(walked("save/", false), flat);
    EXPECT_EQ(walked("save", true), deep);
    EXPECT_EQ(walked("save/", true), deep);
    EXPECT_TRUE(walked("missing", true).empty());
    EXPECT_TRUE(walked("save/a.zx", true).empty()); // a file is no folder
}

TEST(WalkDirectory, SymbolicLinkLoopsAreWalkedOnce)
{
    TempDir dir;
    ScopedChdir inDir(dir.path());
    dir.write("top/a.txt", "");
    dir.write("top/sub/b.txt", "");
    // A link's target is resolved from the folder holding the link, so ".." in top/sub means top.
    // Without a check for folders already walked, a.txt would turn up again as top/sub/up/a.txt
    // and so on. Files are not merged this way: link.txt and sub/b.txt are the same file and both
    // are reported.
    ASSERT_EQ(symlink("..", "top/sub/up"), 0);         // back to top: a loop
    ASSERT_EQ(symlink("nowhere", "top/dangling"), 0); // no kind: skipped
    ASSERT_EQ(symlink("sub/b.txt", "top/link.txt"), 0);

    EXPECT_EQ(walked("top", true), (std::vector<std::string>{"top/a.txt", "top/link.txt", "top/sub/b.txt"}));
}

// Without following links a walk stays where it is: the folder named may be
// a link, nothing below it that is one is walked or visited.
TEST(WalkDirectory, AWalkThatFollowsNoLinkSkipsEveryLinkBelowTheFolder)
{
    TempDir dir, outside;
    ScopedChdir inDir(dir.path());
    outside.write("far.zyrrep", "");
    dir.write("top/a.txt", "");
    dir.write("top/sub/b.txt", "");
    // Following this link would take the walk through the whole file system.
    ASSERT_EQ(symlink("/", "top/root"), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), "top/elsewhere"), 0);
    ASSERT_EQ(symlink(outside.file("far.zyrrep").c_str(), "top/far.zyrrep"), 0);
    ASSERT_EQ(symlink("sub/b.txt", "top/link.txt"), 0);
    ASSERT_EQ(symlink("top", "linked-top"), 0);
    // The starting folder may itself be a link, and the paths keep the name it was given by:
    // linked-top/a.txt, not top/a.txt.
    for (const char* folder : {"top", "linked-top"}) {
        std::vector<std::string> paths;
        walkDirectory(folder, [&paths](const std::string& path) { paths.push_back(path); }, true, false);
        std::sort(paths.begin(), paths.end());
        const std::string f = folder;
        EXPECT_EQ(paths, (std::vector<std::string>{f + "/a.txt", f + "/sub/b.txt"})) << folder;
    }
    EXPECT_EQ(listFilesInByteOrder("top", false, false), std::vector<std::string>{"top/a.txt"});
}

// Only regular files are visited: a FIFO, a socket or a device is no file
// to read (opening a FIFO waits for a writer), also behind a link.
TEST(WalkDirectory, OnlyRegularFilesAreVisited)
{
    TempDir dir;
    ScopedChdir inDir(dir.path());
    dir.write("top/a.txt", "");
    ASSERT_EQ(mkfifo("top/fifo", 0644), 0);
    ASSERT_EQ(symlink("fifo", "top/fifo-link"), 0);
    ASSERT_EQ(symlink("/dev/null", "top/device"), 0);
    EXPECT_EQ(walked("top", true), (std::vector<std::string>{"top/a.txt"}));
}

namespace {

// Counts this process's open descriptors through Linux's /proc. The iterator's own descriptor may
// be counted too, but equally in every call, so two counts can be compared.
size_t openDescriptors()
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

} // namespace

TEST(WalkDirectory, AFolderIsClosedWhenTheVisitThrows)
{
    // A script syntax error thrown from the visit ends the walk at any depth.
    TempDir dir;
    dir.write("top.txt", "1");
    dir.write("a/b/deep.txt", "2");
    // top.txt throws in the starting folder and deep.txt two folders further down, where the
    // parent folders may still be open. Every handle has to be released while the exception
    // unwinds.
    for (const char* thrower : {"top.txt", "deep.txt"}) {
        SCOPED_TRACE(thrower);
        // Taken anew in each round, so a descriptor left open in the first would not distort the
        // second.
        const size_t before = openDescriptors();
        EXPECT_THROW(walkDirectory(
                         dir.path(),
                         [thrower](const std::string& path) {
                             if (path.ends_with(thrower))
                                 throw std::runtime_error("syntax error");
                         },
                         true),
                     std::runtime_error);
        EXPECT_EQ(openDescriptors(), before);
    }
}

TEST(ListFilesInByteOrder, SortsWholePathsAsBytesWhateverTheCreationOrder)
{
    TempDir dir;
    ScopedChdir inDir(dir.path());
    // Made in an order unlike the byte order; GBK names sort after ASCII.
    for (const char* path : {"d/\xD6\xD0.txt", "d/a/b", "d/a.txt", "d/Z", "d/B", "d/a/.hidden"})
        dir.write(path, "");
    // Whole paths are compared, not folder by folder: d/a.txt precedes d/a/b because '.' is 0x2E
    // and '/' is 0x2F. Capitals precede small letters, and 0xD6 comes last only if bytes count as
    // unsigned.
    const std::vector<std::string> expected = {"d/B", "d/Z", "d/a.txt", "d/a/b", "d/\xD6\xD0.txt"};
    EXPECT_EQ(listFilesInByteOrder("d", true), expected);
    EXPECT_EQ(listFilesInByteOrder("d", false), (std::vector<std::string>{"d/B", "d/Z", "d/a.txt", "d/\xD6\xD0.txt"}));
    EXPECT_TRUE(listFilesInByteOrder("missing", true).empty());
}

TEST(PathBelowFolder, RefusesEmptyAbsoluteAndParentSteps)
{
    // The path is judged by its steps alone: a/../b is refused although it would end up inside the
    // folder. Only a step that is exactly ".." counts, so "..a" and "b.." pass, as do empty steps
    // and ".".
    const struct {
        const char* path;
        bool below;
    } cases[] = {
        {"movie/a.mkv", true},  {"a", true},         {"a/../b", false},   {"..", false},     {"../a", false},
        {"a/..", false},        {"/etc/passwd", false}, {"", false},      {"..a/b..", true}, {"a//b", true},
        {"./a", true},          {"a/./b", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPathBelowFolder(c.path), c.below) << c.path;
}
