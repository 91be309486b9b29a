// Paths of game files: '\' as '/', components matched without regard to case.
#include "support/viewer_fixture.h"

#include "game_loading.h"
#include "game_path.h"
#include "ini_file.h"
#include "support/child_call.h"

#include <functional>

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

// A FIFO with no writer in place of a game file, a save or the settings
// would block the viewer's open for ever: it is no file, and nothing waits on
// it (each reader runs in a child, so that a blocking one cannot hang the test).
TEST(GamePath, AFifoIsNoGameFileAndNoReaderWaitsOnIt)
{
    TempDir folder;
    ASSERT_TRUE(makeFifo(folder.file("R1.grp")));
    ASSERT_TRUE(makeFifo(folder.file("dorv.ini")));
    const std::string save = folder.file("R1.grp");
    const struct {
        const char* what;
        std::function<bool()> refused;
    } readers[] = {
        {"a whole game file", [&] { std::string bytes; return !readGameFile(folder.path(), "r1.grp", bytes, 1000); }},
        {"the scrambling test", [&] { return IsScrambledSave(save) == -1; }},
        {"the unscrambler", [&] { return UnscrambleFile(save, 4) == -1; }},
        {"the settings", [&] { return IniFile(folder.file("dorv.ini")).ReadInteger("Setup", "Key", 7) == 7; }},
    };
    EXPECT_FALSE(GameFileExists(folder.path(), "R1.grp"));
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.what);
        EXPECT_EQ(callInChild([&] { return reader.refused() ? 0 : 1; }), 0);
    }
}
