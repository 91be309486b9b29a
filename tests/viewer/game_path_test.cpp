// Paths of game files: '\' as '/', components matched without regard to case.
#include "support/viewer_fixture.h"

#include "game_path.h"

#include <gtest/gtest.h>

TEST(GamePath, MissingComponentsAreMatchedWithoutRegardToCase)
{
    TempDir folder;
    folder.write("save/Ranger.grp", "r");
    folder.write("list/Comprehend.bin", "c");
    folder.write("resource/talk.idx", "i");
    const std::pair<std::string, std::string> cases[] = {
        {"save\\ranger.grp", "save/Ranger.grp"},
        {"SAVE/RANGER.GRP", "save/Ranger.grp"},
        {"list/comprehend.bin", "list/Comprehend.bin"},
        {"resource\\talk.idx", "resource/talk.idx"},
        {"save/R3.grp", "save/R3.grp"},                 // missing: as written
        {"Missing/ranger.grp", "Missing/ranger.grp"},
    };
    for (const auto& [relative, found] : cases)
        EXPECT_EQ(ResolveGamePath(folder.path(), relative), folder.file(found)) << relative;
    EXPECT_TRUE(GameFileExists(folder.path(), "save\\ranger.grp"));
    EXPECT_FALSE(GameFileExists(folder.path(), "save"));  // a folder is not a file
    EXPECT_FALSE(GameFileExists(folder.path(), "save/r3.grp"));
}

TEST(GamePath, AnExactNameWinsOverOtherCases)
{
    TempDir folder;
    folder.write("save/ranger.grp", "lower");
    folder.write("save/Ranger.grp", "upper");
    EXPECT_EQ(ResolveGamePath(folder.path(), "save/ranger.grp"), folder.file("save/ranger.grp"));
    EXPECT_EQ(ResolveGamePath(folder.path(), "save/Ranger.grp"), folder.file("save/Ranger.grp"));
    // Neither exact: the first in byte order.
    EXPECT_EQ(ResolveGamePath(folder.path(), "save/RANGER.grp"), folder.file("save/Ranger.grp"));
}

TEST(GamePath, ReadsAreLimited)
{
    TempDir folder;
    folder.write("a.bin", std::string(100, 'x'));
    std::string bytes;
    EXPECT_TRUE(readGameFile(folder.path(), "A.BIN", bytes, 100));
    EXPECT_EQ(bytes.size(), 100u);
    EXPECT_FALSE(readGameFile(folder.path(), "a.bin", bytes, 99));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(readGameFile(folder.path(), "b.bin", bytes, 100));
}
