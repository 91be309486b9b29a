// The save and load panel: slot counts and results in both modes, Escape,
// empty slots, the screenshot of the highlighted slot (read once, refused
// past its bounds, missing without a word), wrap-around, the panel as a
// child, a missing picture and deletion while it runs.
#include "support/game_process.h"
#include "support/log_guard.h"
#include "support/pak_builder.h"
#include "support/png_files.h"
#include "support/widget_fixture.h"

#include "base/zyr_exception.h"
#include "files/file_services.h"
#include "files/pak_archive.h"
#include "screens/save_load_panel.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_radio_button.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* kPictures = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/";

// Each test starts with the panel's pictures in place and no save files, so slots count as empty
// until saveSlot() is called. Taps and checks are queued first; run() blocks and plays them.
class SaveLoadPanelTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        const std::string root = folder().path() + "/" + kPictures;
        writeSolidPicture(root + "底图/队伍信息栏底板F.png", 320, 240, 40, 40, 40);
        writeSolidPicture(root + "标题贴图/logo-C32读档.png", 200, 50, 200, 0, 0);
        writeSolidPicture(root + "标题贴图/logo-C31存档.png", 200, 50, 0, 200, 0);
        // Eleven pairs, one per slot of load mode: the last is numbered 99, although that slot's
        // save file is number 11. The a and b looks differ only in red, 60 against 200.
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 99})
            for (char look : {'a', 'b'}) {
                char name[200];
                snprintf(name, sizeof name, "%s按键贴图/按键31-进度-%d%c.png", root.c_str(), n, look);
                writeSolidPicture(name, 90, 30, look == 'a' ? 60 : 200, 80, 40);
            }
        folder().makeDir("save");
        ui().clock().armWatchdog(600000);
    }
    // Slots count from 1 here, as in the file names, but from 0 in slotEmpty(), getButton() and
    // the result of run(): saveSlot(11) fills index 10. One byte is enough for a slot to count as
    // taken.
    void saveSlot(int slot) { folder().write("save/mirel_save" + std::to_string(slot) + ".zx", "x"); }
    // Queues the taps 20 apart, the first at 20, so three keys come at 20, 40 and 60. Call it
    // before run().
    void keys(std::initializer_list<int> list)
    {
        uint32_t t = 20;
        for (int key : list) {
            after(t, [this, key] { ui().tapKey(key); });
            t += 20;
        }
    }
};

TEST_F(SaveLoadPanelTest, SaveModeOffersTenSlotsAndReturnsTheChosenIndex)
{
    // Index 0 is lit at the start, so two Downs reach 2. No save exists, which shows that save
    // mode accepts an empty slot.
    keys({SDLK_DOWN, SDLK_DOWN, SDLK_RETURN});
    CObjPanelSaveLoad panel(nullptr);
    EXPECT_EQ(panel.run(0, 1), 2);
    EXPECT_EQ(panel.slotCount(), 10);
    EXPECT_EQ(panel.getKind(), 112u);
    EXPECT_EQ(panel.getWidth(), 595u);
    EXPECT_EQ(panel.getLayer(), 7);
    ASSERT_NE(panel.getSurface(), nullptr); // background and title, 640 x 480
    EXPECT_EQ(panel.getSurface()->width, 640);
}

TEST_F(SaveLoadPanelTest, LoadModeOffersElevenSlotsAndEmptyOnesCannotBeChosen)
{
    saveSlot(11);
    // Up wraps to the automatic slot; Down from there back to the first,
    // which is empty: Return there does nothing; Up again and Return loads 11.
    keys({SDLK_UP, SDLK_DOWN, SDLK_RETURN, SDLK_UP, SDLK_RETURN});
    CObjPanelSaveLoad panel(nullptr);
    EXPECT_EQ(panel.run(1, 1), 10);
    ASSERT_EQ(panel.slotCount(), 11);
    EXPECT_TRUE(panel.slotEmpty(0));
    EXPECT_FALSE(panel.slotEmpty(10));
    // Buttons stand 36 apart, 30 for the picture and 6 for the gap, from y 80: the eleventh lies
    // at 36 * 10 + 80 = 440.
    EXPECT_EQ(panel.getGroup()->getButton(10)->getY(), (30 + 6) * 10 + 80);
    EXPECT_EQ(panel.getGroup()->getButton(0)->getX(), 530);
}

TEST_F(SaveLoadPanelTest, EscapeCancels)
{
    for (int load : {0, 1}) {
        keys({SDLK_DOWN, SDLK_ESCAPE});
        CObjPanelSaveLoad panel(nullptr);
        EXPECT_EQ(panel.run(load, 1), -1) << load;
    }
}

TEST_F(SaveLoadPanelTest, TheHighlightedSlotsScreenshotShowsAtOnceAndFollowsTheHighlight)
{
    saveSlot(1);
    saveSlot(2);
    writeSolidPicture(folder().file("save/save1.png"), 64, 48, 10, 200, 10);
    CObjPanelSaveLoad panel(nullptr);
    // Runs before any key is tapped, so the picture must be there from the opening. A failed
    // ASSERT leaves only this lambda; the step at 60 still ends run().
    after(10, [&] {
        ASSERT_NE(panel.getScreenshot(), nullptr);
        // 64 x 48 is enlarged by 8.125 both ways: 64 * 8.125 = 520 and 48 * 8.125 = 390.
        EXPECT_EQ(panel.getScreenshot()->width, 520);
        EXPECT_EQ(panel.getScreenshot()->height, 390);
        ui().tapKey(SDLK_DOWN);
    });
    after(40, [&] {
        EXPECT_EQ(panel.getScreenshot(), nullptr); // slot 2 was saved without one
        ui().tapKey(SDLK_DOWN);
    });
    after(60, [&] {
        EXPECT_EQ(panel.getScreenshot(), nullptr); // slot 3 is empty
        EXPECT_TRUE(panel.slotEmpty(2));
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(1, 1), -1);
}

TEST_F(SaveLoadPanelTest, AsAChildItHasNoBackgroundAndLeavesTheFocusAlone)
{
    CObjPanelSaveLoad* panel = new CObjPanelSaveLoad(root());
    after(20, [&] {
        EXPECT_FALSE(panel->isFocused());
        panel->set_focus(true); // the parent screen hands its keys on
        ui().tapKey(SDLK_RETURN);
    });
    const int result = panel->run(0, 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(panel->getSurface(), nullptr);
    EXPECT_EQ(panel->getLayer(), -1);
    delete panel;
}

TEST_F(SaveLoadPanelTest, AMissingSlotPictureThrowsErrorFour)
{
    std::filesystem::remove(folder().file(std::string(kPictures) + "按键贴图/按键31-进度-99b.png"));
    CObjPanelSaveLoad panel(nullptr);
    // The constructor stands outside the try, so the missing picture has to surface in run().
    try {
        panel.run(1, 1);
        ADD_FAILURE() << "the panel ran without its picture";
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), 4);
        EXPECT_STREQ(e.message(), "图片资源读取失败");
    }
}

TEST_F(SaveLoadPanelTest, DeletedWhileRunningItAnswersMinusTwo)
{
    auto* panel = new CObjPanelSaveLoad(nullptr);
    // The panel goes away inside its own run(), which must then return -2, distinct from the -1 of
    // Escape. Nothing may use or delete panel afterwards.
    after(20, [&] { delete panel; });
    EXPECT_EQ(panel->run(1, 1), -2);
}

TEST_F(SaveLoadPanelTest, ASlotPictureIsReadOnceWhileThePanelIsUp)
{
    saveSlot(1);
    saveSlot(2);
    writeSolidPicture(folder().file("save/save1.png"), 64, 48, 10, 200, 10);
    CObjPanelSaveLoad panel(nullptr);
    CGraphInterface* first = nullptr;
    after(10, [&] {
        first = panel.getScreenshot();
        ASSERT_NE(first, nullptr);
        // With the file gone, only a picture kept in memory can reappear when the highlight
        // returns to slot 1.
        std::remove(folder().file("save/save1.png").c_str());
        ui().tapKey(SDLK_DOWN);
    });
    after(40, [&] { ui().tapKey(SDLK_UP); });
    after(60, [&] {
        EXPECT_EQ(panel.getScreenshot(), first); // the picture read at first, not the file again
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(1, 1), -1);
    // A panel run again reads the slots anew.
    keys({SDLK_ESCAPE});
    // save1.png no longer exists, so a null screenshot after this run proves that the first run's
    // picture was dropped.
    EXPECT_EQ(panel.run(1, 1), -1);
    EXPECT_EQ(panel.getScreenshot(), nullptr);
}

TEST_F(SaveLoadPanelTest, APictureLargerThanTheGameWritesShowsNoneAndIsRefusedOnce)
{
    struct Case {
        const char* name;
        std::string file;
        const char* refusal;
    };
    // The bounds are inclusive and 1280 * 960 = 1228800; the last case has 1280 * 961 = 1230080
    // pixels, one row too many. Only the first case spells out the whole message.
    const Case cases[] = {
        // 33 KB of a picture too tall for the zoom.
        {"256 x 33000", pngFile({256, 33000, 8, true}), "Picture save/save1.png of 256 x 33000 is outside 1 x 1 to "
                                                        "1280 x 960 and 1228800 pixels; it is not shown."},
        {"16000 x 16000", pngHeaderOnly(16000, 16000), "Picture save/save1.png of 16000 x 16000 is outside"},
        {"one row past", pngFile({1280, 961}), "Picture save/save1.png of 1280 x 961 is outside"},
    };
    saveSlot(1);
    saveSlot(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder().write("save/save1.png", c.file);
        ExpectLogged refused(c.refusal);
        CObjPanelSaveLoad panel(nullptr);
        // The highlight is on slot 1 three times: at the start, at 40 and at 80. A refusal
        // forgotten between visits would be logged again and break the count of 1.
        keys({SDLK_DOWN, SDLK_UP, SDLK_DOWN, SDLK_UP});
        after(200, [&] {
            EXPECT_EQ(panel.getScreenshot(), nullptr);
            ui().tapKey(SDLK_ESCAPE);
        });
        EXPECT_EQ(panel.run(1, 1), -1);
        EXPECT_EQ(refused.count(), 1);
    }
    // The largest picture it shows.
    folder().write("save/save1.png", pngFile({1280, 960}));
    CObjPanelSaveLoad panel(nullptr);
    after(10, [&] {
        ASSERT_NE(panel.getScreenshot(), nullptr);
        EXPECT_EQ(panel.getScreenshot()->width, 520);
        ui().tapKey(SDLK_ESCAPE);
    });
    EXPECT_EQ(panel.run(1, 1), -1);
}

TEST_F(SaveLoadPanelTest, ASlotWithoutItsPictureSaysNothingOfThePackSet)
{
    ASSERT_TRUE(buildTestPak(folder().file("stage"), folder().file("pak/data.pak"), {{"other.txt", "x"}}));
    folder().write("pak/pak.txt", "pak/data.pak\n");
    PackSet = new CPakArchive("pak/pak.txt");
    saveSlot(1);
    {
        // Starts after the pack set is built, so only what is logged from here on counts. The
        // block also ends the panel before PackSet is deleted.
        LoggedSince logged;
        CObjPanelSaveLoad panel(nullptr);
        keys({SDLK_ESCAPE});
        EXPECT_EQ(panel.run(1, 1), -1);
        EXPECT_EQ(panel.getScreenshot(), nullptr);
        EXPECT_EQ(logged.text(), "");
    }
    delete PackSet;
    PackSet = nullptr;
}

} // namespace
