#include "files/atomic_file_writer.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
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
