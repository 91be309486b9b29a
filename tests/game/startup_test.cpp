/*
 * Builds a small folder tree in a temporary directory, runs findDataFolder from several depths and
 * checks the current folder afterwards: the pack list is found from its own folder or up to two
 * levels below it, and otherwise the current folder stays as it was.
 */
#include "game/startup.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

TEST(DataFolderSearch, FindsThePackListAtOrAboveTheStartFolder)
{
    struct Case {
        const char* name;
        const char* start;    // start folder below the tree
        const char* expected; // folder the search ends in
    };
    // The tree: data/pak/pak.txt with data/a/b/c below it.
    const Case cases[] = {
        {"in the start folder", "data", "data"},
        {"one level below", "data/a", "data"},
        {"two levels below", "data/a/b", "data"},
        {"three levels below: stays", "data/a/b/c", "data/a/b/c"},
        {"not found: stays", "elsewhere", "elsewhere"},
    };
    TempDir tree;
    tree.write("data/pak/pak.txt", "");
    tree.makeDir("data/a/b/c");
    tree.makeDir("elsewhere");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedChdir start(tree.file(c.start));
        findDataFolder();
        // Both sides are made canonical, so a temporary path that runs through a symbolic link
        // still compares equal.
        EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(tree.file(c.expected)));
    }
}
