// The command-line runner: grids as tab-separated lines, messages on
// standard error.
#include "support/viewer_fixture.h"

#include "support/text.h"

#include <gtest/gtest.h>

namespace {

// Runs the viewer_run program with the given arguments. The result's output holds standard output
// and standard error together, so an unexpected message also breaks the exact comparisons below.
ProgramResult run(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {MIREL_VIEWER_RUN};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProgram(argv, ".");
}

class ViewerRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ViewerGame game = ViewerGame::small();
        // The current game is written before the level changes, so only save slot 3 holds level 30
        // for role 0.
        writeCurrentGame(folder, game);
        game.roles[0][RoleField::Level] = 30;
        writeCurrentSave(folder, 3, game);
    }
    TempDir folder;
};

} // namespace

TEST_F(ViewerRun, PrintsTheTables)
{
    const ProgramResult result = run({folder.path(), "--slot", "3", "tables"});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    const std::vector<std::string> lines = linesOf(result.output);
    // A header and the 13 rows of tablesGrid; a message from loading would add a line.
    ASSERT_EQ(lines.size(), 14u) << result.output;
    EXPECT_EQ(lines[0], "表\t数量");
    EXPECT_EQ(lines[1], "LayoutMode\t3");
    EXPECT_EQ(lines[2], "RoleTable\t4");
    EXPECT_EQ(lines[7], "LeaveList\t3");
    EXPECT_EQ(lines[13], "TalkCount\t4");
}

TEST_F(ViewerRun, PrintsTalkTextsInEitherLanguage)
{
    // At width 4 the text breaks after four wide characters. The break is printed as a backslash
    // and an n, so a grid row stays on one line. Text 99 does not exist and still gets its row,
    // with an empty text.
    EXPECT_EQ(run({folder.path(), "talk", "1"}).output, "序号\t对话内容\n1\t这口井的水很甜。\n");
    EXPECT_EQ(run({folder.path(), "--lang", "2", "talk", "1"}).output, "序號\t對話內容\n1\t這口井的水很甜。\n");
    EXPECT_EQ(run({folder.path(), "talk", "1", "4"}).output, "序号\t对话内容\n1\t这口井的\\n水很甜。\n");
    EXPECT_EQ(run({folder.path(), "talk", "99"}).output, "序号\t对话内容\n99\t\n");
}

TEST_F(ViewerRun, MessagesGoToStandardError)
{
    // The output mixes both streams: the message comes first, then the grid.
    const ProgramResult missing = run({folder.path(), "--slot", "5", "tables"});
    // The exit status follows the loading of the game data, not that of the save, so a missing
    // slot only causes a message.
    EXPECT_EQ(missing.exitStatus, 0);
    EXPECT_EQ(linesOf(missing.output)[0],
              "玉简游戏资料查看器: 存档文件不存在！" + folder.file("save/mirel_save5.zx"));
    TempDir empty;
    const ProgramResult none = run({empty.path(), "tables"});
    EXPECT_EQ(none.exitStatus, 3);
    EXPECT_EQ(linesOf(none.output)[0], "玉简游戏资料查看器: "
                                       "未找到游戏数据文件，请检查本程序是否与游戏主程序（mirel.exe）在同一目录中！");
    // An unknown command is refused only after the game has loaded, an empty command line before
    // anything is loaded; both end in the usage status 2.
    EXPECT_EQ(run({folder.path(), "nothing"}).exitStatus, 2);
    EXPECT_EQ(run({}).exitStatus, 2);
}
