// The replay panel: its layout, the list of the replays under replay/ with
// their descriptions and what may be played, the buttons of the current item,
// keeping a copy under the first free number, deleting (the last item too),
// playing (the game's place, music and title back afterwards, a file changed
// since it was listed refused), the screenshot read once per item.
#include "battle/battle_fixture.h"
#include "battle/replays/replay_sample.h"
#include "support/file_size_limit.h"
#include "support/game_process.h"
#include "support/log_guard.h"
#include "support/allocation_peak.h"
#include "support/temp_dir.h"
#include "support/ui_harness.h"
#include "tools/hostile_replays.h"

#include "files/compressed_file.h"
#include "files/settings.h"
#include "platform/audio.h"
#include "screens/replay_panel.h"
#include "screens/screens_seams.h"
#include "screens/start_menu.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_listbox.h"
#include "ui/widgets/obj_msgbox.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kReplayPanelPictures = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/";

class ReplayPanel : public BattleWorld {
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        const std::string root = folder().path() + "/" + kReplayPanelPictures;
        writeSolidPicture(root + "底图/队伍信息栏底板E2.png", 460, 480, 40, 40, 40);
        writeSolidPicture(root + "标题贴图/logo-C25录像.png", 150, 34, 200, 0, 0);
        writeSolidPicture(root + "底图/解说栏底板2.png", 390, 80, 0, 0, 200);
        for (const char* button : {"1战斗播放", "2永久保存", "3战斗删除"})
            for (char look : {'a', 'b'})
                writeSolidPicture(root + "按键贴图/按键25-录像-" + button + look + ".png", 90, 32, 60, 80, 40);
        ui().clock().armWatchdog(600000);
        savedRunner = replayPlaybackRunner;
        replayPlaybackRunner = [this](CReplayInfo& replay) {
            played.push_back(replay.battleNumber);
            if (duringPlayback)
                duringPlayback();
        };
        gameData.GameStateWords[StateWord::currentPlace] = Place::Title;
    }
    void TearDown() override
    {
        replayPlaybackRunner = savedRunner;
        StartMenu = nullptr;
        BattleWorld::TearDown();
    }
    // replay/<name>.zyrrep: a record of this game's battle 1, changed by `change`;
    // with a screenshot of that colour when red is not negative.
    void writeReplay(const std::string& name, const std::function<void(CReplayInfo&)>& change = {}, int red = 30)
    {
        const auto replay = sampleReplay(true, 5);
        if (change)
            change(*replay);
        folder().makeDir(fs::path("replay/" + name).parent_path().string());
        replay->saveToFile(("replay/" + name + ".zyrrep").c_str());
        if (red >= 0)
            writeSolidPicture(folder().file("replay/" + name + ".png"), 640, 480, uint8_t(red), 90, 90);
    }
    void keys(std::initializer_list<int> list, uint32_t from = 20)
    {
        uint32_t t = from;
        for (int key : list) {
            after(t, [this, key] { ui().tapKey(key); });
            t += 20;
        }
    }
    static std::vector<std::string> itemTexts(const CObjPanelReplay& panel)
    {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < panel.getListBox()->getItemCount(); ++i)
            texts.push_back(panel.getListBox()->getItemText(i));
        return texts;
    }
    // The names in replay/ (a temporary file left behind among them).
    std::set<std::string> replayFolderNames()
    {
        HarnessReads harness; // the test's look at the folder
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder().file("replay")))
            names.insert(entry.path().filename().string());
        return names;
    }
    static std::string asText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
    static std::vector<bool> buttons(const CObjPanelReplay& panel)
    {
        return {panel.getPlayButton()->isEnabled(), panel.getKeepButton()->isEnabled(),
                panel.getDeleteButton()->isEnabled()};
    }

    // The description's yellow glyphs below the buttons, all inside the
    // plate with a margin of 4.
    static ::testing::AssertionResult yellowInkInside(const ZYR_RECT& plate)
    {
        int inked = 0;
        for (int y = 400; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const ZYR_COLOR p = ScreenSurface->getPixel(x, y);
                if (p.red < 200 || p.green < 200 || p.blue > 60)
                    continue;
                ++inked;
                if (x < plate.x + 4 || x >= plate.x + plate.w - 4 || y >= plate.y + plate.h - 4)
                    return ::testing::AssertionFailure() << "yellow at " << x << "," << y;
            }
        if (inked < 100)
            return ::testing::AssertionFailure() << "no description drawn";
        return ::testing::AssertionSuccess();
    }

    std::function<void(CReplayInfo&)> savedRunner;
    std::vector<int16_t> played;
    std::function<void()> duringPlayback;
};

const std::string kAutoDescription =
    "(自动保存)游戏版本:V3.30，回合制，2周目，难度3#战斗开始时有2角色，一共4回合，战斗结果：胜利";

TEST_F(ReplayPanel, ListsEachReplayWithItsDescriptionAndWhetherItPlays)
{
    writeReplay("auto3");
    folder().write("replay/damaged.zyrrep", "no replay here");
    writeReplay("far", [](CReplayInfo& r) { r.battleNumber = 9; });
    writeReplay("newer", [](CReplayInfo& r) {
        r.version = "V9.99";
        r.battleMode = 2;
        r.result = 2;
    });
    writeReplay("rep1", [](CReplayInfo& r) {
        r.battleMode = 2;
        r.result = 2;
        r.rounds = 31;
    });
    writeReplay("sub/inner");
    folder().write("replay/auto3.txt", "not listed");
    ExpectLogged damaged("replay/damaged.zyrrep");
    ExpectLogged newer("Replay replay/newer.zyrrep is refused");

    CObjPanelReplay panel(nullptr);
    after(10, [&] {
        struct Row {
            const char* text;
            std::string tooltip;
            bool playable;
        } rows[] = {
            {"auto3", kAutoDescription, true},
            {"? damaged", "未识别的录像", false},
            {"? far", "未识别的录像", false}, // battle 9 is not in this game
            {"? newer", "游戏版本:V9.99，半即时制，2周目，难度3#录像版本高于游戏版本，不支持播放。", false},
            {"rep1", "游戏版本:V3.30，半即时制，2周目，难度3#战斗开始时有2角色，一共31回合，战斗结果：失败", true},
            {"sub/inner", "游戏版本:V3.30，回合制，2周目，难度3#战斗开始时有2角色，一共4回合，战斗结果：胜利", true},
        };
        const CObjListBox& list = *panel.getListBox();
        ASSERT_EQ(list.getItemCount(), int32_t(std::size(rows)));
        for (int32_t i = 0; i < list.getItemCount(); ++i) {
            SCOPED_TRACE(rows[i].text);
            EXPECT_EQ(list.getItemText(i), rows[i].text);
            EXPECT_EQ(list.getItemTooltip(i), rows[i].tooltip);
            EXPECT_EQ(panel.isPlayable(i), rows[i].playable);
            EXPECT_TRUE(list.isItemEnabled(i));
        }
        EXPECT_EQ(panel.getPaths()[5], "replay/sub/inner.zyrrep");
        EXPECT_EQ(buttons(panel), (std::vector<bool>{false, false, false}));
        EXPECT_EQ(panel.getCurrent(), -1);
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
}

// A replay file holding more than its record (a fault of the program that
// wrote it) is listed by its header and plays; the whole read when it is
// played logs what it found and the panel asks the player for the log on
// the status bar.
TEST_F(ReplayPanel, AReplayLongerThanItsRecordIsListedAndThePlayerIsAskedForTheLog)
{
    makeStatusBar();
    const std::vector<uint8_t> payload = sampleReplay(true, 5)->serialized();
    const std::string bytes = std::string(payload.begin(), payload.end()) + "tail";
    folder().makeDir("replay");
    ASSERT_GT(writeCompressedDocument(bytes.data(), int32_t(bytes.size()), "replay/long.zyrrep", true, true), 0);
    CObjPanelReplay panel(nullptr);
    after(10, [&] {
        EXPECT_EQ(itemTexts(panel), (std::vector<std::string>{"long"}));
        EXPECT_TRUE(panel.isPlayable(0));
    });
    ExpectLogged larger("Warning: replay文件的实际大小与预估不同。");
    keys({SDLK_DOWN, '1'}, 30);
    after(100, [&] {
        EXPECT_EQ(played, (std::vector<int16_t>{1}));
        EXPECT_STREQ(statusMessageText(), "有错误，请将output.log发送给作者。");
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
}

// The panel's walk follows no link: neither a folder link (a "root -> /"
// would list every replay of the machine) nor a file link; a replay folder
// that is itself a link out of the data folder lists nothing.
TEST_F(ReplayPanel, TheWalkFollowsNoLinkAndAFolderLinkLeadingOutListsNothing)
{
    TempDir outside;
    const auto replay = sampleReplay(true, 5);
    replay->saveToFile(outside.file("far.zyrrep").c_str());
    writeReplay("auto3");
    ASSERT_EQ(symlink("/", folder().file("replay/root").c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), folder().file("replay/elsewhere").c_str()), 0);
    ASSERT_EQ(symlink(outside.file("far.zyrrep").c_str(), folder().file("replay/linked.zyrrep").c_str()), 0);
    ASSERT_EQ(symlink("auto3.zyrrep", folder().file("replay/twin.zyrrep").c_str()), 0);
    {
        CObjPanelReplay panel(nullptr);
        after(10, [&] {
            EXPECT_EQ(itemTexts(panel), std::vector<std::string>{"auto3"});
            ui().tapKey(SDLK_ESCAPE);
        });
        EXPECT_EQ(panel.run(), -1);
    }

    // The whole folder a link out of the data folder.
    {
        HarnessReads harness; // the test's own clearing
        fs::remove_all(folder().file("replay"));
    }
    ASSERT_EQ(symlink(outside.path().c_str(), folder().file("replay").c_str()), 0);
    ExpectLogged notFollowed("The folder replay leads out of the data folder");
    CObjPanelReplay panel(nullptr);
    after(10, [&] {
        EXPECT_TRUE(itemTexts(panel).empty());
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
    EXPECT_TRUE(outside.exists("far.zyrrep"));
}

// A folder is listed a slice at a time: the first slice before the panel
// shows, the rest at the passes of its loop, in byte order; the panel
// answers Escape while the list is still growing, and says "暂无录像" only
// once the whole folder is listed empty.
TEST_F(ReplayPanel, AFolderIsListedASliceAtATimeAndThePanelAnswersMeanwhile)
{
    writeReplay("r000", {}, -1);
    constexpr int kFiles = 100;
    for (int k = 1; k < kFiles; ++k) {
        char name[32];
        snprintf(name, sizeof name, "replay/r%03d.zyrrep", k);
        fs::create_hard_link(folder().file("replay/r000.zyrrep"), folder().file(name));
    }
    {
        CObjPanelReplay panel(nullptr);
        std::vector<int32_t> counts;
        ui().clock().armWatchdog(60000);
        at(1, [&] {
            counts.push_back(panel.getListBox()->getItemCount());
            EXPECT_EQ(size_t(counts.back()) + panel.unlisted(), size_t(kFiles));
            ui().tapKey(SDLK_ESCAPE);
        });
        EXPECT_EQ(panel.run(), -1);
        ASSERT_EQ(counts.size(), 1u);
        EXPECT_GE(counts[0], int32_t(kReplayListSliceFiles));
        EXPECT_LT(counts[0], kFiles);
        EXPECT_GT(panel.unlisted(), 0u);
    }
    CObjPanelReplay panel(nullptr);
    after(300, [&] {
        const std::vector<std::string> texts = itemTexts(panel);
        ASSERT_EQ(texts.size(), size_t(kFiles));
        EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
        EXPECT_EQ(panel.unlisted(), 0u);
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
}

// 永久保存 is offered only for a file the reader accepts, and keeps the
// picture beside it only when the panel would show it: a PNG within the
// replay picture's bounds, not another format named ".png" nor a PNG whose
// header declares more.
TEST_F(ReplayPanel, KeepingIsOfferedOnlyForWhatTheReaderAcceptsAndKeepsOnlyAPictureItWouldShow)
{
    writeReplay("a_bmp", {}, -1);
    folder().write("replay/a_bmp.png", std::string("BM") + std::string(60, '\0'));
    writeReplay("b_big", {}, -1);
    // Signature, IHDR of 2000 x 2000 and its checksum, nothing after.
    std::string big("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x07\xd0\0\0\x07\xd0\x08\x02\0\0\0\0\0\0\0", 33);
    folder().write("replay/b_big.png", big);
    writeReplay("c_png", {}, 120);
    folder().write("replay/d_damaged.zyrrep", "no replay here");
    folder().write("replay/d_damaged.png", "no picture");
    ExpectLogged damaged("replay/d_damaged.zyrrep");
    ExpectLogged bmp("Picture replay/a_bmp.png is no PNG picture; it is not shown.");
    ExpectLogged tooLarge("Picture replay/b_big.png of 2000 x 2000 is outside");
    CObjPanelReplay panel(nullptr);
    // Each of the first three kept in turn (Return closes each notice), then
    // the damaged one: its button is off and its key does nothing.
    keys({SDLK_DOWN, '2', SDLK_RETURN, SDLK_DOWN, '2', SDLK_RETURN, SDLK_DOWN, '2', SDLK_RETURN, SDLK_DOWN});
    after(300, [&] {
        EXPECT_EQ(panel.getCurrent(), 3);
        EXPECT_EQ(buttons(panel), (std::vector<bool>{false, false, true}));
        ui().tapKey('2');
    });
    after(340, [&] {
        EXPECT_EQ(itemTexts(panel),
                  (std::vector<std::string>{"a_bmp", "b_big", "c_png", "? d_damaged", "rep1", "rep2", "rep3"}));
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
    EXPECT_EQ(folder().read("replay/rep1.zyrrep"), folder().read("replay/a_bmp.zyrrep"));
    EXPECT_FALSE(folder().exists("replay/rep1.png"));
    EXPECT_FALSE(folder().exists("replay/rep2.png"));
    EXPECT_EQ(folder().read("replay/rep3.png"), folder().read("replay/c_png.png"));
    EXPECT_FALSE(folder().exists("replay/rep4.zyrrep"));
}

// Opening a large replay reads and checks its whole record looking at the
// input as it goes: Escape given with the play key stops the read, nothing
// plays, and the item stays playable; played again without it, it plays.
TEST_F(ReplayPanel, EscapeStopsTheReadOfAReplayBeingOpened)
{
    writeReplay("large", [](CReplayInfo& r) {
        for (int32_t k = INT16_MIN; k <= INT16_MAX; ++k)
            r.itemsObtained.insert(int16_t(k));
        for (VELTCollection* table : {&r.internalArts, &r.lightArts, &r.stateArts, &r.teamStateArts})
            for (int32_t k = 0; table->size() < size_t(kReplayMostNumbers); ++k)
                (*table)[100000.0 + k] = 1;
    });
    ExpectLogged stopped("The read of replay replay/large.zyrrep was stopped.");
    CObjPanelReplay panel(nullptr);
    keys({SDLK_DOWN});
    after(40, [&] {
        ui().tapKey('1');
        ui().tapKey(SDLK_ESCAPE);
    });
    after(100, [&] {
        EXPECT_TRUE(played.empty());
        EXPECT_TRUE(panel.isPlayable(0));
        EXPECT_EQ(panel.getCurrent(), 0);
        ui().tapKey('1');
    });
    after(160, [&] {
        EXPECT_EQ(played, (std::vector<int16_t>{1}));
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
}

// The unpack of a replay being opened looks at the input too: a replay of
// ten megabytes of texts (a thousand of them, too few elements for the
// parse's pause points) packed into a few kilobytes is stopped by Escape
// given with the play key while it is unpacked.
TEST_F(ReplayPanel, EscapeStopsTheUnpackOfAReplayBeingOpened)
{
    writeReplay("texts", [](CReplayInfo& r) {
        for (int16_t k = 0; k <= 1000; ++k)
            r.spareTexts1[k] = std::string(kReplayTextLimit, 't');
    });
    ExpectLogged stopped("The read of replay replay/texts.zyrrep was stopped.");
    CObjPanelReplay panel(nullptr);
    keys({SDLK_DOWN});
    after(40, [&] {
        ui().tapKey('1');
        ui().tapKey(SDLK_ESCAPE);
    });
    after(100, [&] {
        EXPECT_TRUE(played.empty());
        EXPECT_TRUE(panel.isPlayable(0));
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
}

// 永久保存 keeps what the whole read of the file takes, and only a file the
// reader accepts whole: a replay whose header passes but whose body does
// not, and one followed by a hole to the largest size a replay may be (which
// the read refuses where its document ends, having read no more), are not
// kept; the panel marks them and says so, and nothing is left in the folder.
TEST_F(ReplayPanel, OnlyWhatTheReaderAcceptsWholeIsKept)
{
    const auto replay = sampleReplay(true, 5);
    const std::string payload = asText(replay->serialized());
    folder().makeDir("replay");
    const std::string cut = payload.substr(0, payload.size() - 10);
    ASSERT_GT(writeCompressedDocument(cut.data(), int32_t(cut.size()), "replay/a_cut.zyrrep", true, true), 0);
    writeReplay("b_holed", {}, -1);
    const std::string holed = folder().read("replay/b_holed.zyrrep");
    ASSERT_TRUE(hostile_replays::writeHoled(folder().file("replay/b_holed.zyrrep"), holed,
                                            hostile_replays::kHoledReplayBytes));
    struct Case {
        const char* name;
        std::string refusal;
    } cases[] = {
        {"a_cut", "ends inside its actions"},
        {"b_holed", "its file holds more than its document"},
    };
    ExpectLogged holdsMore("b_holed.zyrrep 已损坏：文档之后还有多余的数据。");
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        ExpectLogged refused("Replay replay/" + std::string(c.name) + ".zyrrep is refused: " + c.refusal + ".");
        CObjPanelReplay panel(nullptr);
        std::vector<std::pair<std::string, int>> told;
        int64_t added = -1;
        after(20, [&, k] {
            EXPECT_TRUE(panel.isAccepted(int32_t(k)));
            for (size_t down = 0; down <= k; ++down)
                ui().tapKey(SDLK_DOWN);
        });
        after(60, [&] {
            const AllocationPeak peak;
            ui().tapKey('2');
            after(40, [&, k] {
                added = peak.addedBytes();
                told = notices();
                EXPECT_EQ(panel.getListBox()->getItemText(int32_t(k)), "? " + std::string(c.name));
                EXPECT_FALSE(panel.isAccepted(int32_t(k)));
                ui().tapKey(SDLK_RETURN);
            });
        });
        keys({SDLK_ESCAPE}, 200);
        EXPECT_EQ(panel.run(), -1);
        EXPECT_EQ(told, (std::vector<std::pair<std::string, int>>{{"未识别的录像", TIP_PLAIN}}));
        if (AllocationPeak::available()) {
            EXPECT_LT(added, int64_t(16) << 20);
        }
        EXPECT_EQ(replayFolderNames(), (std::set<std::string>{"a_cut.zyrrep", "b_holed.zyrrep"}));
    }
}

// Escape given with the keep key stops the read of the replay being kept:
// nothing is kept (nothing is left in the folder) and the replay may still
// be kept; kept without Escape it is copied whole.
TEST_F(ReplayPanel, EscapeStopsAKeepAndNothingIsKept)
{
    writeReplay("large", [](CReplayInfo& r) {
        for (int32_t k = INT16_MIN; k <= INT16_MAX; ++k)
            r.itemsObtained.insert(int16_t(k));
        for (VELTCollection* table : {&r.internalArts, &r.lightArts, &r.stateArts, &r.teamStateArts})
            for (int32_t k = 0; table->size() < size_t(kReplayMostNumbers); ++k)
                (*table)[100000.0 + k] = 1;
    }, -1);
    ExpectLogged stopped("The read of replay replay/large.zyrrep was stopped.");
    CObjPanelReplay panel(nullptr);
    keys({SDLK_DOWN});
    after(40, [&] {
        ui().tapKey('2');
        ui().tapKey(SDLK_ESCAPE);
    });
    after(100, [&] {
        EXPECT_EQ(replayFolderNames(), std::set<std::string>{"large.zyrrep"});
        EXPECT_EQ(itemTexts(panel), std::vector<std::string>{"large"});
        EXPECT_TRUE(panel.isAccepted(0));
        ui().tapKey('2');
    });
    after(200, [&] {
        ui().tapKey(SDLK_RETURN); // the notice
        EXPECT_EQ(itemTexts(panel), (std::vector<std::string>{"large", "rep1"}));
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
    EXPECT_EQ(folder().read("replay/rep1.zyrrep"), folder().read("replay/large.zyrrep"));
    EXPECT_EQ(replayFolderNames(), (std::set<std::string>{"large.zyrrep", "rep1.zyrrep"}));
}

// A folder of more replays than the panel lists (hard links of one file,
// among more names of other files than one slice of the walk reads): the
// walk goes a slice at a time, the panel answering meanwhile with nothing
// listed and nothing said of an empty folder; the first replays in byte
// order are listed, and the panel says above the list how many it lists.
TEST_F(ReplayPanel, AFolderOfMoreReplaysThanItListsIsWalkedInSlicesAndSaysSo)
{
    writeReplay("r0000", {}, -1);
    const size_t replays = kReplayListMostFiles + 40;
    for (size_t k = 1; k < replays; ++k) {
        char name[40];
        snprintf(name, sizeof name, "replay/r%04zu.zyrrep", k);
        fs::create_hard_link(folder().file("replay/r0000.zyrrep"), folder().file(name));
    }
    folder().write("replay/other", "");
    for (size_t k = 0; k < kReplayWalkSliceEntries; ++k)
        fs::create_hard_link(folder().file("replay/other"), folder().file("replay/other" + std::to_string(k)));
    CObjPanelReplay panel(nullptr);
    ui().clock().armWatchdog(600000);
    at(1, [&] {
        EXPECT_TRUE(panel.walking());
        EXPECT_EQ(panel.getListBox()->getItemCount(), 0);
        EXPECT_FALSE(panel.getListBox()->getTooltipBox()->isVisible());
    });
    after(5000, [&] {
        EXPECT_FALSE(panel.walking());
        EXPECT_EQ(panel.unlisted(), 0u);
        const std::vector<std::string> texts = itemTexts(panel);
        ASSERT_EQ(texts.size(), kReplayListMostFiles);
        EXPECT_EQ(texts.front(), "r0000");
        EXPECT_EQ(texts.back(), "r1999");
        EXPECT_EQ(panel.leftOut(), 40u);
        // The line above the list: yellow text between the title and the list.
        ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
        panel.draw();
        int yellow = 0;
        for (int y = 30; y < panel.getListBox()->getY(); ++y)
            for (int x = panel.getListBox()->getX(); x < panel.getListBox()->getX() + 400; ++x) {
                const ZYR_COLOR p = ScreenSurface->getPixel(x, y);
                yellow += p.red > 200 && p.green > 200 && p.blue < 60;
            }
        EXPECT_GT(yellow, 100);
        ui().tapKey(SDLK_ESCAPE);
    });
    ExpectLogged leftOut("The folder replay holds 40 replays more than the 2000 the replay panel lists.");
    EXPECT_EQ(panel.run(), -1);
}

TEST_F(ReplayPanel, IsLaidOutFullScreenWithTheDescriptionUnderTheList)
{
    CObjPanelReplay panel(nullptr);
    after(10, [&] {
        EXPECT_EQ(panel.getKind(), 114u);
        EXPECT_EQ(panel.getLayer(), 7);
        EXPECT_EQ(panel.getX(), 90);
        EXPECT_EQ(panel.getWidth(), 460u);
        EXPECT_EQ(panel.getHeight(), 480u);
        ASSERT_NE(panel.getSurface(), nullptr);
        // The description 8 inside the 390 x 80 plate's sides (its top at 395).
        EXPECT_EQ(panel.getDescriptionRect(), (ZYR_RECT{133, 402, 374, 75}));
        const CObjListBox& list = *panel.getListBox();
        EXPECT_EQ(list.getX(), 120);
        EXPECT_EQ(list.getY(), 70);
        EXPECT_EQ(list.getWidth(), 400u);
        EXPECT_EQ(list.getHeight(), 285u); // to 4 above the buttons
        EXPECT_EQ(list.tooltipRect, panel.getDescriptionRect());
        EXPECT_EQ(list.getTooltipBox()->fontSize, 16);
        EXPECT_EQ(panel.getPlayButton()->getX(), 90 + 115 - 45);
        EXPECT_EQ(panel.getKeepButton()->getX(), 90 + 115 - 45 + 115);
        EXPECT_EQ(panel.getDeleteButton()->getX(), 90 + 115 - 45 + 230);
        EXPECT_EQ(panel.getDeleteButton()->getY(), 359); // ending 4 above the plate
        EXPECT_EQ(panel.getDeleteButton()->getHeight(), 32u);
        EXPECT_EQ(panel.getKeepButton()->getHotKey(), '2');
        // An empty folder: nothing listed, nothing to press, the folder made;
        // the empty list says there are no replays, in its middle and
        // without a frame of its own (the description's place below lies
        // on the commentary plate, whose frame a second one would cross).
        EXPECT_EQ(list.getItemCount(), 0);
        const CObjMsgBox& note = *list.getTooltipBox();
        ASSERT_TRUE(note.isVisible());
        EXPECT_EQ(note.getText(), std::string("暂无录像"));
        EXPECT_FALSE(note.background);
        const ZYR_RECT& text = note.getTextRect();
        EXPECT_GE(text.x, list.getX());
        EXPECT_LE(text.x + text.w, list.getX() + 400);
        EXPECT_GE(text.y, list.getY() + 100);
        EXPECT_LE(text.y + text.h, list.getY() + 200);
        EXPECT_LT(note.getY() + int(note.getHeight()), panel.getDescriptionRect().y);
        EXPECT_EQ(buttons(panel), (std::vector<bool>{false, false, false}));
        EXPECT_TRUE(fs::is_directory(folder().file("replay")));
        ui().tapKey('1');
        ui().tapKey('3');
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
    EXPECT_TRUE(played.empty());
}

TEST_F(ReplayPanel, TheCurrentItemDecidesTheButtonsAndItsScreenshotIsReadOnce)
{
    writeReplay("auto3", {}, 200);
    folder().write("replay/damaged.zyrrep", "no replay here");
    writeReplay("rep1", {}, -1);
    ExpectLogged damaged("replay/damaged.zyrrep");
    CObjPanelReplay panel(nullptr);
    keys({SDLK_DOWN});
    after(60, [&] {
        EXPECT_EQ(panel.getCurrent(), 0);
        EXPECT_EQ(buttons(panel), (std::vector<bool>{true, true, true}));
        panel.draw();
        CGraphInterface* shot = panel.getScreenshot();
        ASSERT_NE(shot, nullptr);
        panel.draw();
        EXPECT_EQ(panel.getScreenshot(), shot);
        ZYR_COLOR pixel = ScreenSurface->getPixel(5, 5);
        EXPECT_EQ(pixel.red, 200); // the screenshot behind the panel
        ui().tapKey(SDLK_DOWN);
    });
    after(100, [&] {
        // The damaged file the reader refused may be deleted, not kept.
        EXPECT_EQ(panel.getCurrent(), 1);
        EXPECT_EQ(buttons(panel), (std::vector<bool>{false, false, true}));
        ui().tapKey(SDLK_DOWN);
    });
    after(140, [&] {
        panel.draw();
        EXPECT_EQ(panel.getScreenshot(), nullptr); // rep1 has none
        EXPECT_EQ(buttons(panel), (std::vector<bool>{true, true, true}));
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
}

// The current replay's screenshot fills the screen behind the panel; the
// list's rows stand on a dark veil over it, and the description on the
// commentary plate (its frame, at the panel's bottom, 5 above the edge),
// without a frame or shade of its own that would cross the plate's.
TEST_F(ReplayPanel, TheListStandsOnAVeilOverTheScreenshotAndTheDescriptionOnThePlate)
{
    writeReplay("auto3", {}, 200);
    CObjPanelReplay panel(nullptr);
    keys({SDLK_DOWN});
    after(60, [&] {
        ASSERT_EQ(panel.getCurrent(), 0);
        panel.draw();
        auto at = [](int x, int y) {
            const ZYR_COLOR p = ScreenSurface->getPixel(x, y);
            return std::vector<int>{p.red, p.green, p.blue};
        };
        const ZYR_RECT plate{90 + (460 - 390) / 2, 480 - 80 - 5, 390, 80};
        const CObjMsgBox& description = *panel.getListBox()->getTooltipBox();
        ASSERT_TRUE(description.isVisible());
        EXPECT_EQ(description.getText(), kAutoDescription);
        EXPECT_FALSE(description.background);
        EXPECT_TRUE(yellowInkInside(plate));
        // The description's place runs to x 506 and y 476: the plate's
        // right column beyond it, the screenshot below the plate.
        EXPECT_EQ(at(514, 440), (std::vector<int>{0, 0, 200}));
        EXPECT_EQ(at(300, 476), (std::vector<int>{200, 90, 90}));
        // Beside the panel the screenshot; in the list, away from its rows,
        // the veil.
        EXPECT_EQ(at(40, 300), (std::vector<int>{200, 90, 90}));
        const std::vector<int> veiled = at(300, 300);
        EXPECT_LE(std::max({veiled[0], veiled[1], veiled[2]}), 30);
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
}

// Run by the picture menu, the panel draws no board (the menu's is under
// it) but lays its commentary plate under the description all the same; no
// plate shows while no replay is current, as there is no description.
TEST_F(ReplayPanel, UnderAParentThePanelLaysTheDescriptionsPlate)
{
    writeReplay("rep1", {}, -1);
    FakeObject menu("menu");
    menu.onMessage = [](FakeObject& self, int32_t type, int32_t code, void* data) {
        return self.send_message_to_children(type, code, data);
    };
    menu.set_focus(true);
    CObjPanelReplay panel(&menu);
    const ZYR_RECT plate{(460 - 390) / 2, 480 - 80 - 5, 390, 80};
    const auto plateColours = [&] {
        ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
        panel.draw();
        std::vector<std::vector<int>> colours;
        for (const auto& [x, y] : {std::pair{plate.x + 1, plate.y + 1}, std::pair{plate.x + plate.w - 2, plate.y + 70}}) {
            const ZYR_COLOR p = ScreenSurface->getPixel(x, y);
            colours.push_back({p.red, p.green, p.blue});
        }
        return colours;
    };
    after(20, [&] {
        ASSERT_EQ(panel.getCurrent(), -1);
        EXPECT_EQ(plateColours(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 0, 0}}));
    });
    keys({SDLK_DOWN}, 40);
    after(60, [&] {
        ASSERT_EQ(panel.getCurrent(), 0);
        EXPECT_EQ(panel.getSurface(), nullptr);
        EXPECT_EQ(plateColours(), (std::vector<std::vector<int>>{{0, 0, 200}, {0, 0, 200}}));
        EXPECT_TRUE(yellowInkInside(plate));
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
}

TEST_F(ReplayPanel, KeepingCopiesTheReplayAndItsScreenshotToTheFirstFreeNumber)
{
    writeReplay("auto3");
    writeReplay("rep1");
    writeReplay("rep3");
    CObjPanelReplay panel(nullptr);
    // Down to auto3, 2 keeps it; Return closes the notice.
    keys({SDLK_DOWN, '2', SDLK_RETURN});
    after(200, [&] {
        EXPECT_EQ(itemTexts(panel), (std::vector<std::string>{"auto3", "rep1", "rep3", "rep2"}));
        EXPECT_TRUE(panel.isPlayable(3));
        EXPECT_EQ(panel.getListBox()->getItemTooltip(3), kAutoDescription.substr(std::string("(自动保存)").size()));
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
    EXPECT_EQ(folder().read("replay/rep2.zyrrep"), folder().read("replay/auto3.zyrrep"));
    EXPECT_EQ(folder().read("replay/rep2.png"), folder().read("replay/auto3.png"));
}

// The kept replay's notice stands on the commentary plate, in its size:
// inside the panel, full screen from the title or at the left under the
// picture menu, and off the list's rows.
TEST_F(ReplayPanel, TheKeptNoticeStandsOnThePlateInsideThePanel)
{
    writeReplay("auto3");
    FakeObject menu("menu");
    menu.onMessage = [](FakeObject& self, int32_t type, int32_t code, void* data) {
        return self.send_message_to_children(type, code, data);
    };
    struct Case {
        const char* name;
        ZYR_Object* parent;
        int plateX;
    };
    for (const Case& c : {Case{"title", nullptr, (640 - 460) / 2 + 35}, Case{"picture menu", &menu, 35}}) {
        SCOPED_TRACE(c.name);
        if (c.parent)
            c.parent->set_focus(true);
        CObjPanelReplay panel(c.parent);
        std::vector<ZYR_RECT> shown;
        keys({SDLK_DOWN, '2'});
        after(150, [&] {
            for (const CObjMsgBox* box : noticeBoxes())
                shown.push_back(box->get_rect());
            ui().tapKey(SDLK_RETURN);
        });
        keys({SDLK_ESCAPE}, 200);
        EXPECT_EQ(panel.run(), -1);
        EXPECT_EQ(shown, (std::vector<ZYR_RECT>{{c.plateX, 480 - 80 - 5, 390, 80}}));
        runFor(100);
    }
}

TEST_F(ReplayPanel, KeepingAReplayWithoutScreenshotKeepsItWithoutOne)
{
    writeReplay("auto3", {}, -1);
    CObjPanelReplay panel(nullptr);
    keys({SDLK_DOWN, '2', SDLK_RETURN, SDLK_ESCAPE});
    EXPECT_EQ(panel.run(), -1);
    EXPECT_TRUE(folder().exists("replay/rep1.zyrrep"));
    EXPECT_FALSE(folder().exists("replay/rep1.png"));
    EXPECT_EQ(itemTexts(panel), (std::vector<std::string>{"auto3", "rep1"}));
}

// A copy that cannot be written (here a full disk) names its cause, and
// nothing new is listed.
TEST_F(ReplayPanel, AKeptCopyThatCannotBeWrittenNamesItsCause)
{
    writeReplay("auto3");
    CObjPanelReplay panel(nullptr);
    std::vector<std::pair<std::string, int>> told;
    std::unique_ptr<ScopedFileSizeLimit> full;
    after(10, [&] { full = std::make_unique<ScopedFileSizeLimit>(); });
    keys({SDLK_DOWN, '2'});
    after(200, [&] {
        full.reset();
        told = notices();
        ui().tapKey(SDLK_RETURN);
    });
    keys({SDLK_ESCAPE}, 260);
    EXPECT_EQ(panel.run(), -1);
    EXPECT_EQ(told, (std::vector<std::pair<std::string, int>>{
                        {"录像文件超出了文件大小的限制，文件创建失败。", TIP_PLAIN}}));
    EXPECT_EQ(itemTexts(panel), (std::vector<std::string>{"auto3"}));
    EXPECT_FALSE(folder().exists("replay/rep1.zyrrep"));
}

TEST_F(ReplayPanel, DeletingTheLastItemMakesTheNewLastCurrentAndReadsItsButtons)
{
    writeReplay("a");
    folder().write("replay/b.zyrrep", "no replay here");
    writeReplay("c");
    ExpectLogged damaged("replay/b.zyrrep");
    CObjPanelReplay panel(nullptr);
    // To c, delete it (yes is the left answer): b, unplayable, is current.
    keys({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, '3', SDLK_LEFT, SDLK_RETURN});
    after(200, [&] {
        EXPECT_EQ(itemTexts(panel), (std::vector<std::string>{"a", "? b"}));
        EXPECT_EQ(panel.getCurrent(), 1);
        EXPECT_EQ(buttons(panel), (std::vector<bool>{false, false, true}));
        EXPECT_FALSE(panel.isPlayable(1));
        EXPECT_TRUE(panel.isPlayable(0));
        EXPECT_FALSE(folder().exists("replay/c.zyrrep"));
        EXPECT_FALSE(folder().exists("replay/c.png"));
        ui().tapKey('3'); // no (the default) keeps b
        ui().tapKey(SDLK_RETURN);
    });
    after(280, [&] {
        EXPECT_TRUE(folder().exists("replay/b.zyrrep"));
        // Up to a and delete it: b moves up and stays current, unplayable.
        ui().tapKey(SDLK_UP);
        ui().tapKey('3');
        ui().tapKey(SDLK_LEFT);
        ui().tapKey(SDLK_RETURN);
    });
    after(360, [&] {
        EXPECT_EQ(itemTexts(panel), (std::vector<std::string>{"? b"}));
        EXPECT_EQ(panel.getCurrent(), 0);
        EXPECT_FALSE(panel.isPlayable(0));
        // The damaged file moved up is still one the reader refused: it may
        // be deleted, not kept.
        EXPECT_FALSE(panel.isAccepted(0));
        EXPECT_EQ(buttons(panel), (std::vector<bool>{false, false, true}));
        ui().tapKey('3');
        ui().tapKey(SDLK_LEFT);
        ui().tapKey(SDLK_RETURN);
    });
    after(440, [&] {
        EXPECT_TRUE(itemTexts(panel).empty());
        EXPECT_EQ(panel.getCurrent(), -1);
        EXPECT_EQ(buttons(panel), (std::vector<bool>{false, false, false}));
        ASSERT_TRUE(panel.getListBox()->getTooltipBox()->isVisible());
        EXPECT_EQ(panel.getListBox()->getTooltipBox()->getText(), std::string("暂无录像"));
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
    EXPECT_FALSE(folder().exists("replay/b.zyrrep"));
}

TEST_F(ReplayPanel, PlayingHidesThePanelAndTheTitleAndBringsThePlaceMusicAndTitleBack)
{
    writeReplay("auto3");
    CObjStartMenu title(nullptr);
    title.set_visible(false);
    StartMenu = &title;
    const int savedAudio = Audio;
    Audio = 1; // the music numbers are kept (the mixer stays closed)
    CObjPanelReplay panel(nullptr);
    duringPlayback = [&] {
        EXPECT_FALSE(panel.isVisible());
        EXPECT_FALSE(title.isVisible());
        gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
        playMusic(3);
    };
    keys({SDLK_DOWN, '1'});
    after(100, [&] {
        EXPECT_EQ(played, (std::vector<int16_t>{1}));
        EXPECT_TRUE(panel.isVisible());
        EXPECT_TRUE(panel.isFocused());
        EXPECT_FALSE(title.isVisible()); // as it was
        EXPECT_EQ(gameData.GameStateWords[StateWord::currentPlace], Place::Title);
        EXPECT_EQ(currentMusicNumber, 140);
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
    Audio = savedAudio;
}

TEST_F(ReplayPanel, AReplayChangedSinceItWasListedIsRefusedOnPlay)
{
    writeReplay("auto3");
    writeReplay("rep1");
    CObjPanelReplay panel(nullptr);
    keys({SDLK_DOWN});
    after(60, [&] {
        writeReplay("auto3", [](CReplayInfo& r) { r.participantRoles[1] = 500; });
        ui().tapKey('1');
    });
    after(100, [&] { ui().tapKey(SDLK_RETURN); }); // the notice
    after(140, [&] {
        EXPECT_TRUE(played.empty());
        EXPECT_EQ(itemTexts(panel), (std::vector<std::string>{"? auto3", "rep1"}));
        EXPECT_EQ(panel.getListBox()->getItemTooltip(0), "未识别的录像");
        EXPECT_EQ(buttons(panel), (std::vector<bool>{false, true, true}));
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
}

TEST_F(ReplayPanel, PlayDoesNothingWhileABattleRuns)
{
    writeReplay("auto3");
    makeField(0);
    CObjPanelReplay panel(nullptr);
    keys({SDLK_DOWN, '1', SDLK_ESCAPE});
    EXPECT_EQ(panel.run(), -1);
    EXPECT_TRUE(played.empty());
}

TEST_F(ReplayPanel, ItemNamesAndDescriptions)
{
    EXPECT_EQ(replayItemName("replay/auto3.zyrrep"), "auto3");
    EXPECT_EQ(replayItemName("replay/sub/x.zyrrep"), "sub/x");
    CReplayInfo replay;
    replay.version = "V3.10";
    replay.battleMode = 2;
    replay.playthrough = 1;
    replay.difficulty = 5;
    replay.roleCount = 7;
    replay.rounds = 12;
    replay.result = 2;
    EXPECT_EQ(replayDescription("autoX", replay, true),
              "(自动保存)游戏版本:V3.10，半即时制，1周目，难度5#战斗开始时有7角色，一共12回合，战斗结果：失败");
    EXPECT_EQ(replayDescription("myAuto", replay, false),
              "游戏版本:V3.10，半即时制，1周目，难度5#录像版本高于游戏版本，不支持播放。");
    // A long version text is cut, not overrun.
    replay.version.assign(2000, 'V');
    EXPECT_LT(replayDescription("x", replay, true).size(), 500u);
    // A version text read from the file is shown as it is.
    replay.version = "V3|r`a`#\xFF";
    EXPECT_EQ(replayDescription("x", replay, false),
              "游戏版本:V3||r'a'|#?，半即时制，1周目，难度5#录像版本高于游戏版本，不支持播放。");
}

// File names are the player's: a name holding the rich text's codes is
// listed with them as characters, one that is not GBK readably.
TEST_F(ReplayPanel, FileNamesAreListedAsTheyAre)
{
    const std::string utf8Name = "\xE6\x88\x98"; // 战 as the desktop writes it
    for (const std::string& name : {std::string("|rRED|gGR"), std::string("`resource`"), std::string("a#b"),
                                    utf8Name, std::string("x\xFF")})
        writeReplay(name);
    CObjPanelReplay panel(nullptr);
    // Through every item, so that each is drawn lit with its description.
    keys({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN});
    after(200, [&] {
        EXPECT_EQ(itemTexts(panel),
                  (std::vector<std::string>{"'resource'", "a|#b", "x?", "||rRED||gGR", "战"}));
        EXPECT_EQ(panel.getCurrent(), 4);
        EXPECT_TRUE(panel.isPlayable(4));
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(), -1);
}

// A replay whose file cannot be deleted (a read-only folder; here one whose
// folder became a link leading out of the data folder) keeps its item, its
// file and its screenshot, and the player is told why.
TEST_F(ReplayPanel, AReplayThatCannotBeDeletedStaysAndThePlayerIsToldWhy)
{
    writeReplay("a");
    writeReplay("sub/x");
    TempDir outside;
    CObjPanelReplay panel(nullptr);
    std::vector<std::pair<std::string, int>> told;
    after(10, [&] {
        fs::rename(folder().file("replay/sub"), outside.file("sub"));
        ASSERT_EQ(symlink(outside.file("sub").c_str(), folder().file("replay/sub").c_str()), 0);
    });
    // To sub/x, delete it (yes is the left answer).
    keys({SDLK_DOWN, SDLK_DOWN, '3', SDLK_LEFT, SDLK_RETURN});
    after(200, [&] {
        told = notices();
        ui().tapKey(SDLK_RETURN);
    });
    after(260, [&] {
        EXPECT_EQ(itemTexts(panel), (std::vector<std::string>{"a", "sub/x"}));
        EXPECT_EQ(panel.getCurrent(), 1);
        ui().tapKey(SDLK_ESCAPE);
    });
    {
        ExpectLogged notFollowed("The folder replay/sub leads out of the data folder");
        EXPECT_EQ(panel.run(), -1);
    }
    EXPECT_EQ(told, (std::vector<std::pair<std::string, int>>{{"录像文件夹指向数据文件夹以外，录像删除失败。", TIP_PLAIN}}));
    EXPECT_TRUE(outside.exists("sub/x.zyrrep"));
    EXPECT_TRUE(outside.exists("sub/x.png"));
    // Where the file system refuses (a read-only folder; root may delete
    // there all the same), the cause is named too.
    if (geteuid() == 0)
        return;
    fs::remove(folder().file("replay/sub"));
    writeReplay("ro/y");
    ASSERT_EQ(chmod(folder().file("replay/ro").c_str(), 0500), 0);
    CObjPanelReplay again(nullptr);
    // Down to ro/y, the second item.
    keys({SDLK_DOWN, SDLK_DOWN, '3', SDLK_LEFT, SDLK_RETURN});
    after(200, [&] {
        told = notices();
        ui().tapKey(SDLK_RETURN);
    });
    keys({SDLK_ESCAPE}, 260);
    {
        ExpectLogged notDeleted("The replay file replay/ro/y.zyrrep cannot be deleted");
        EXPECT_EQ(again.run(), -1);
    }
    chmod(folder().file("replay/ro").c_str(), 0700);
    EXPECT_EQ(told,
              (std::vector<std::pair<std::string, int>>{{"录像文件或文件夹只读，不能写入，录像删除失败。", TIP_PLAIN}}));
    EXPECT_TRUE(folder().exists("replay/ro/y.zyrrep"));
    EXPECT_TRUE(folder().exists("replay/ro/y.png"));
}

} // namespace
