// The panels that only show: help topics (the forum through a fake desktop
// opener), the task list and the music request panel.
#include "screens/menus/menus_fixture.h"

#include "platform/desktop.h"
#include "screens/menus/panel_help.h"
#include "screens/menus/panel_ktv.h"
#include "screens/menus/panel_task.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_text_view.h"

#include <sys/stat.h>

namespace {

// Each test queues its input and checks with after() or keys() first, then enters the panel's
// run(), which returns only once the panel closes. The queued actions fire inside that call, so
// one of them has to press the key that ends it. Help texts and music files are written into the
// fixture's folder before the panel is built, while tasks and their lines come from gameData and
// setTalks(). Results are gathered into locals by the callbacks and compared after run() returns.
class InfoPanelsTest : public MenusTest {};

} // namespace

TEST_F(InfoPanelsTest, HelpShowsTheFirstTopicThenTheChosenOneAndZeroOpensTheForum)
{
    folder().write("mirel/text/game_help.txt", "系统帮助的正文");
    folder().write("mirel/text/game_charge.txt", "蓄气的正文");
    // A shell script under the opener's name stands in for the desktop's own. It writes its first
    // argument, without a line end, to the file named by RECORD_FILE, and needs mode 0755 to be
    // started at all.
    TempDir bin;
    bin.write("xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$RECORD_FILE\"\n");
    ASSERT_EQ(chmod(bin.file("xdg-open").c_str(), 0755), 0);
    const std::string record = folder().file("opener.txt");
    // The temporary directory comes before the inherited PATH, so a search by name meets the fake
    // first.
    ScopedEnv path("PATH", bin.file("") + ":" + getenv("PATH"));
    ScopedEnv recordFile("RECORD_FILE", record);
    gameData.forumAddress = "https://mirel.example/forum/";

    CObjPanelHelp panel(nullptr);
    std::vector<std::string> texts;
    auto shown = [&] { texts.push_back(panel.getTextView() ? panel.getTextView()->getText() : "-"); };
    // Each step reads the text before it presses the next key, so an entry shows the effect of the
    // key before it: the second is the answer to '5', the third to '0', the fourth to '3'.
    after(20, [&] { shown(); ui().tapKey('5'); });
    after(40, [&] { shown(); ui().tapKey('0'); });
    after(60, [&] { shown(); ui().tapKey('3'); }); // no such file: the text stays
    after(80, [&] { shown(); ui().tapKey(kEscape); });
    EXPECT_EQ(panel.run(), -1);
    EXPECT_EQ(texts, (std::vector<std::string>{"系统帮助的正文", "蓄气的正文", "蓄气的正文", "蓄气的正文"}));
    EXPECT_EQ(readFileBytes(record), "https://mirel.example/forum/");
}

TEST_F(InfoPanelsTest, TheArrowsMoveTheHighlightAndReturnChooses)
{
    folder().write("mirel/text/game_help.txt", "一");
    folder().write("mirel/text/newbie_help.txt", "二");
    CObjPanelHelp panel(nullptr);
    std::vector<std::string> texts;
    auto shown = [&] { texts.push_back(panel.getTextView()->getText()); };
    // Down alone must not change the text: the reading at 40 is still the first topic, and only
    // the Return after it loads the second.
    after(20, [&] { ui().tapKey(kDown); });
    after(40, [&] { shown(); ui().tapKey(kReturn); });
    after(60, [&] { shown(); ui().tapKey(kEscape); });
    panel.run();
    EXPECT_EQ(texts, (std::vector<std::string>{"一", "二"}));
}

// The topic's text keeps a margin inside the board's paper, which starts
// 4 px in from the panel's edge; it ends where the paper ends.
TEST_F(InfoPanelsTest, HelpTextStandsAMarginInsideTheBoard)
{
    folder().write("mirel/text/game_help.txt", "一");
    CObjPanelHelp panel(nullptr);
    int left = 0, top = 0, right = 0, bottom = 0;
    after(20, [&] {
        const CObjTextView* view = panel.getTextView();
        left = view->getX() - panel.getX();
        top = view->getY() - panel.getY();
        right = view->getX() + view->getWidth() - panel.getX();
        bottom = view->getY() + view->getHeight() - panel.getY();
        ui().tapKey(kEscape);
    });
    panel.run();
    // The paper starts at 4, and 10 more are the least margin, so the text may not begin left of
    // 14.
    EXPECT_GE(left, 4 + 10);
    EXPECT_GE(top, 60);
    EXPECT_EQ(right, 473);
    EXPECT_EQ(bottom, 465);
}

TEST_F(InfoPanelsTest, TasksAreNumberedByPlace)
{
    setTalks({{12, "去青禾村"}, {305, "找到渡船"}});
    EXPECT_EQ(taskListText(), "暂无任务。");
    // The number shown is the place in the list, not the talk's number: 305 stands first and
    // becomes task 1. 9000 has no talk here, yet keeps its number with an empty text.
    gameData.TaskList = {305, 12, 9000};
    EXPECT_EQ(taskListText(), "|B\033~任务1：找到渡船##|B\033~任务2：去青禾村##|B\033~任务3：##");
    // The panel shows that text, with tasks and without.
    for (const bool withTasks : {true, false}) {
        if (!withTasks)
            gameData.TaskList.clear();
        CObjPanelTask panel(nullptr);
        keys({kEscape});
        EXPECT_EQ(panel.run(), -1);
        EXPECT_EQ(panel.getTextView()->getText(), taskListText()) << withTasks;
        EXPECT_EQ(panel.getX(), 90);
    }
}

TEST_F(InfoPanelsTest, MusicListsTheFilesUpToTheFirstGap)
{
    // 5.mp3 is left out on purpose: the count runs 0 to 4 and stops, so 6.mp3 is not reached.
    for (int k : {0, 1, 2, 3, 4, 6})
        folder().write("music/" + std::to_string(k) + ".mp3", "x");
    // The first line is a heading, so titles start at the second. The carriage return is dropped,
    // the 250 letters are cut to 198 bytes, and tracks without a line get an empty title.
    folder().write("music/音乐.txt", "曲目\n晨雾\r\n" + std::string(250, 'a') + "\n");
    EXPECT_EQ(countMusicFiles(), 5);
    const std::vector<std::string> titles = readMusicTitles(5);
    ASSERT_EQ(titles.size(), 5u);
    EXPECT_EQ(titles[0], "晨雾");
    EXPECT_EQ(titles[1].size(), 198u);
    EXPECT_EQ(titles[4], "");

    CObjPanelKTV panel(nullptr);
    std::vector<std::string> items, tips;
    after(20, [&] {
        for (int i = 0; i < panel.getMenu()->getItemCount(); ++i) {
            items.push_back(panel.getMenu()->getItemText(i));
            tips.push_back(panel.getMenu()->getItemTooltip(i));
        }
        ui().tapKey(kEscape);
    });
    EXPECT_EQ(panel.run(), -1);
    // The scene's own music takes entry 0, which puts file k at entry k + 1; the tooltip of entry
    // 1 is therefore the first title.
    EXPECT_EQ(items, (std::vector<std::string>{"场景音乐", "音乐0", "音乐1", "音乐2", "音乐3", "音乐4"}));
    EXPECT_EQ(tips[0], "播放大地图对应的音乐(16.mp3)");
    EXPECT_EQ(tips[1], "晨雾");
}

TEST_F(InfoPanelsTest, WithoutMusicThePanelSaysSoAndCloses)
{
    CObjPanelKTV panel(nullptr);
    std::vector<std::pair<std::string, int>> shown;
    after(20, [&] {
        shown = notices();
        // This Return answers the notice and no Escape follows, so the panel has to end its run by
        // itself.
        ui().tapKey(kReturn);
    });
    EXPECT_EQ(panel.run(), -1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "没有找到音乐文件");
}
