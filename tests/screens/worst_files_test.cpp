// The worst file of each kind that every bound lets through (support/
// worst_files.h), loaded where the game loads it: the start-up reads the
// settings stores and the installed patch history, the title the fetched
// description, the load panel shows the slot's picture, the replay panel a
// replay's.  Nothing ends the game, the memory each document adds stays under
// 256 MB and each picture's under 64 MB, and the game answers a key
// afterwards.  Each picture one past a bound of its kind is refused, within
// the same memory, and the panel answers its keys.
#include "support/allocation_peak.h"
#include "support/game_process.h"
#include "support/log_guard.h"
#include "support/worst_files.h"
#include "world/world_widget_test.h"

#include "base/product.h"
#include "base/zyr_exception.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "graphics/graphics_seams.h"
#include "patch/patch_config.h"
#include "screens/replay_panel.h"
#include "screens/save_load_panel.h"
#include "screens/start_menu.h"
#include "ui/widgets/message_services.h"

#include <SDL/SDL.h>

#include <filesystem>

namespace {

constexpr int64_t kMemoryBound = int64_t(256) << 20;
constexpr int64_t kPictureMemoryBound = int64_t(64) << 20;

class WorstFilesTest : public WorldWidgetTest {
protected:
    void SetUp() override
    {
        WorldWidgetTest::SetUp();
        writeTitlePictures(folder().path());
        const std::string panel = folder().path() + "/mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/";
        writeSolidPicture(panel + "底图/队伍信息栏底板F.png", 320, 240, 40, 40, 40);
        writeSolidPicture(panel + "标题贴图/logo-C32读档.png", 200, 50, 200, 0, 0);
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 99})
            for (char look : {'a', 'b'})
                writeSolidPicture(panel + "按键贴图/按键31-进度-" + std::to_string(n) + look + ".png", 90, 30, 60, 80, 40);
        folder().write("save/mirel_save1.zx", "x");
        // Every key the game reads, as it writes them, with the values a test
        // runs with and AutoUpdate on: the title reads the fetched description.
        loadSettings();
        releaseSettingStores();
        resetSettingsGlobals();
        SettingKeys keys = settingKeysOf(folder().read("config.xml"));
        for (auto& [key, value] : keys)
            if (key == "OpenGL" || key == "FirstTimeRun" || key == "Audio")
                value = "0";
            else if (key == "AutoUpdate")
                value = "1";
        keys.emplace_back("NotRemindVersion", "V0.01");
        writeWorstFiles(folder().path(), keys, kWorstFileSeed);
        resetPatchNotice();
        ui().clock().armWatchdog(600000);
    }
    void TearDown() override
    {
        releaseConfigs();
        resetPatchNotice();
        WorldWidgetTest::TearDown();
    }

    // The figure, recorded with the test, and its bound where there is
    // something to count with.
    static int64_t expectWithinBound(const AllocationPeak& peak, const std::string& what,
                                     int64_t bound = kMemoryBound)
    {
        const int64_t added = peak.addedBytes();
        testing::Test::RecordProperty(what, std::to_string(added));
        if (AllocationPeak::available()) {
            EXPECT_LT(added, bound) << what;
        }
        return added;
    }

    // The slot's picture, the worst or one of those past a bound: the load
    // panel opens on slot 1 and answers Down, Up and Escape, each the step
    // after it came.
    void openTheLoadPanel(bool shown)
    {
        CObjPanelSaveLoad panel(nullptr);
        after(10, [&] {
            EXPECT_EQ(panel.getScreenshot() != nullptr, shown);
            if (shown) {
                EXPECT_EQ(panel.getScreenshot()->width, 520);
                EXPECT_EQ(panel.getScreenshot()->height, 390);
            }
            ui().tapKey(SDLK_DOWN);
        });
        after(40, [&] {
            EXPECT_EQ(panel.getScreenshot(), nullptr); // slot 2 is empty
            ui().tapKey(SDLK_UP);
        });
        after(60, [&] {
            EXPECT_EQ(panel.getScreenshot() != nullptr, shown);
            ui().tapKey(SDLK_ESCAPE);
        });
        EXPECT_EQ(panel.run(1, 1), -1);
    }

    // The replay panel on replay/worst.zyrrep (no replay the reader takes,
    // listed all the same) beside its picture: Down makes it current, the
    // panel draws its picture behind the list, Escape ends it.
    void openTheReplayPanel(bool shown)
    {
        CObjPanelReplay panel(nullptr);
        after(20, [&] { ui().tapKey(SDLK_DOWN); });
        after(60, [&] {
            EXPECT_EQ(panel.getCurrent(), 0);
            panel.draw();
            EXPECT_EQ(panel.getScreenshot() != nullptr, shown);
            if (shown) {
                EXPECT_EQ(panel.getScreenshot()->width, 1280);
                EXPECT_EQ(panel.getScreenshot()->height, 960);
            }
            ui().tapKey(SDLK_ESCAPE);
        });
        EXPECT_EQ(panel.run(), -1);
    }
    void writeReplayPanelPictures()
    {
        const std::string root = folder().path() + "/mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/";
        writeSolidPicture(root + "底图/队伍信息栏底板E2.png", 460, 480, 40, 40, 40);
        writeSolidPicture(root + "标题贴图/logo-C25录像.png", 150, 34, 200, 0, 0);
        writeSolidPicture(root + "底图/解说栏底板2.png", 390, 80, 0, 0, 200);
        for (const char* button : {"1战斗播放", "2永久保存", "3战斗删除"})
            for (char look : {'a', 'b'})
                writeSolidPicture(root + "按键贴图/按键25-录像-" + button + look + ".png", 90, 32, 60, 80, 40);
        folder().write("replay/worst.zyrrep", "no replay here");
    }
};

TEST_F(WorstFilesTest, TheStartUpAndTheTitleReadTheWorstDocumentsAndTheTitleAnswersAKey)
{
    const std::string config = folder().read("config.xml");
    // The start-up's settings and patch history, then the title's notice,
    // each step counted from where the one before left the memory.
    int64_t added = 0;
    {
        AllocationPeak peak;
        loadSettings();
        added += expectWithinBound(peak, "settings stores");
    }
    {
        AllocationPeak peak;
        loadInstalledPatches();
        added += expectWithinBound(peak, "installed patch history");
    }
    {
        AllocationPeak peak;
        checkPatchNotice();
        added += expectWithinBound(peak, "fetched description");
    }
    if (AllocationPeak::available()) {
        EXPECT_LT(added, kMemoryBound);
    }

    EXPECT_EQ(AutoUpdate, 1);
    EXPECT_EQ(RefreshRate, 60);
    ASSERT_NE(InstalledPatches, nullptr);
    EXPECT_EQ(InstalledPatches->patchList().size(), 512u + 1 + 4600);
    EXPECT_EQ(InstalledPatches->findPatch(GameVersion).version, GameVersion);
    EXPECT_EQ(SaveCompatibleVersion, "V0.00001"); // the walk ran down the whole history
    ASSERT_NE(UpdatePatches, nullptr);
    EXPECT_EQ(UpdatePatches->firstPatch().version, "V9.99");
    EXPECT_STREQ(statusMessageText(), "发现新的补丁，按alt-v查看。");
    // The store held every key as the game writes them: saved, it is the same file.
    releaseSettingStores();
    EXPECT_EQ(folder().read("config.xml"), config);

    // The title answers: Right moves the selection, Return on Quit ends the game.
    CObjStartMenu menu(nullptr);
    menu.build();
    int before = -1;
    after(20, [&] {
        before = menu.selected;
        ui().tapKey(SDLK_RIGHT);
    });
    after(40, [&] {
        EXPECT_EQ(menu.selected, before + 1);
        menu.selected = 4;
        ui().tapKey(SDLK_RETURN);
    });
    try {
        menu.run();
        ADD_FAILURE() << "the title did not answer";
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
    }
}

TEST_F(WorstFilesTest, TheLoadPanelShowsTheWorstSlotPictureAndAnswersItsKeys)
{
    AllocationPeak peak;
    openTheLoadPanel(true);
    expectWithinBound(peak, "slot picture", kPictureMemoryBound);
}

TEST_F(WorstFilesTest, TheLoadPanelRefusesEachSlotPictureOnePastItsBoundsAndAnswersItsKeys)
{
    for (const PictureOnePast& file : picturesOnePast(kSlotPictureBounds, kWorstFileSeed)) {
        SCOPED_TRACE(file.what);
        folder().write("save/save1.png", file.bytes);
        ExpectLogged refused("save/save1.png" + file.refusal);
        AllocationPeak peak;
        openTheLoadPanel(false);
        expectWithinBound(peak, "slot picture, " + file.what, kPictureMemoryBound);
    }
}

TEST_F(WorstFilesTest, TheReplayPanelShowsTheWorstReplayPictureAndRefusesEachOnePastItsBounds)
{
    writeReplayPanelPictures();
    const std::string worst = folder().read("replay/worst.png");
    {
        ExpectLogged damaged("replay/worst.zyrrep");
        AllocationPeak peak;
        openTheReplayPanel(true);
        expectWithinBound(peak, "replay picture", kPictureMemoryBound);
    }
    for (const PictureOnePast& file : picturesOnePast(kReplayPictureBounds, kWorstFileSeed)) {
        SCOPED_TRACE(file.what);
        folder().write("replay/worst.png", file.bytes);
        ExpectLogged damaged("replay/worst.zyrrep");
        ExpectLogged refused("replay/worst.png" + file.refusal);
        AllocationPeak peak;
        openTheReplayPanel(false);
        expectWithinBound(peak, "replay picture, " + file.what, kPictureMemoryBound);
    }
}

// The picture the game writes, its image data beginning with empty
// compressed blocks up to the file's bound: within every other bound, it held
// the load panel for seconds at each slot selected (the replay panel at each
// replay), unpacked twice to give nothing.  Now the size of its image data
// alone refuses it, and nothing of it reaches the decoder.
TEST_F(WorstFilesTest, BothPanelsRefuseTheSlowPictureByTheSizeOfItsImageDataAlone)
{
    static size_t handed = 0;
    handed = 0;
    pictureDecoderWatch = [](const uint8_t*, size_t length) { handed += length; };
    const std::string refusal =
        " cannot be decoded (its image data pass the 923274 bytes its 922080 bytes of rows pack into); it is not "
        "shown.";
    folder().write("save/save1.png", slowPicture(kSlotPictureBounds));
    {
        ExpectLogged refused("Picture save/save1.png" + refusal);
        openTheLoadPanel(false);
    }
    writeReplayPanelPictures();
    folder().write("replay/worst.png", slowPicture(kReplayPictureBounds));
    {
        ExpectLogged damaged("replay/worst.zyrrep");
        ExpectLogged refused("Picture replay/worst.png" + refusal);
        openTheReplayPanel(false);
    }
    pictureDecoderWatch = nullptr;
    EXPECT_EQ(handed, 0u);
}

} // namespace
