// The built program, run as a child process in a temporary folder.
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The program named by MIREL_BINARY, else the one in this build tree.
std::string mirelBinary()
{
    const char* binary = getenv("MIREL_BINARY");
    if (binary && *binary)
        return binary;
    return std::string(MIREL_BINARY_DIR) + "/src/mirel";
}

} // namespace

TEST(ProgramEntry, EndsWithAnErrorNamingThePackListWhenItIsMissing)
{
    TempDir dir;
    dir.makeDir("a/b"); // the data-folder search stays inside the temporary tree
    ProgramResult result = runProgram({mirelBinary()}, dir.file("a/b"));
    EXPECT_NE(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("pak/pak.txt"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("game init complete"), std::string::npos) << result.output;
}

TEST(ProgramEntry, OpensAnEmptyPackSetFromTheDataFolderAbove)
{
    TempDir dir;
    writeStartableDataFolder(dir.file("data"));
    dir.makeDir("data/sub");
    GameRun result = runGameUntil(dir.file("data/sub"));
    EXPECT_EQ(result.output.find("pak/pak.txt"), std::string::npos) << result.output;
    EXPECT_TRUE(result.reachedMarker) << result.output;
    EXPECT_EQ(result.exitStatus, 0) << result.output;
}
