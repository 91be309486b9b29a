// Check boxes and toggle buttons: captions and hot keys, the bound settings
// key written and saved before the parent hears, pictures and states.
#include "support/log_guard.h"
#include "support/widget_fixture.h"
#include "widget_input.h"

#include "files/settings.h"
#include "files/xml_config.h"
#include "graphics/surface_factory.h"
#include "support/file_size_limit.h"
#include "support/settings_documents.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_check_box.h"
#include "ui/widgets/obj_toggle_button.h"

#include <filesystem>
#include <memory>

namespace {

// Drives check boxes and two-state toggle buttons with keys, clicks and direct calls, then reads
// the outcome from the widget's getters, the pixels of ScreenSurface and config.xml on disk. The
// two pictures are solid green (on) and solid red (off), so one pixel tells which was drawn. The
// fixture writes them and makes a new UserConfig before each test, since bound widgets store their
// value there. A NoticeListener acts as the parent and counts the notices a change sends.
const TestPicture kOnPicture{kCheckBoxOnPicture, 20, 20, 0, 200, 0};
const TestPicture kOffPicture{kCheckBoxOffPicture, 20, 20, 200, 0, 0};

// Base set-up goes first and base tear-down last, so the settings object lives wholly inside the
// base fixture's lifetime.
class CheckBoxTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        writePicture(kOnPicture);
        writePicture(kOffPicture);
        UserConfig = new CXMLConfig("config.xml", false);
    }
    void TearDown() override
    {
        delete UserConfig;
        // Cleared so that nothing run later finds a pointer to the deleted object.
        UserConfig = nullptr;
        WidgetTest::TearDown();
    }
    // Reads the file and not UserConfig, so a value changed only in memory does not pass as saved.
    std::string saved(const std::string& key) { return configValue(folder().read("config.xml"), key); }
};

TEST_F(CheckBoxTest, TheCaptionKeepsItsHotKeyLetter)
{
    // A blank keeps the letter off the character after it.
    CObjCheckBox box(root(), "&A进入战斗时自动显示本帮助", false);
    EXPECT_EQ(box.getCaption(), "A 进入战斗时自动显示本帮助");
    EXPECT_EQ(box.getHotKey(), 'a');
    // A caption takes 10 pixels a byte and a Chinese character is two bytes: "A ", then 12
    // characters, is 26 bytes, so 260 plus 25 for the box makes 285.
    EXPECT_EQ(box.getWidth(), 14u + 285u); // the letter's room, the box, the caption
    CObjCheckBox latin(root(), "&Replay", false);
    EXPECT_EQ(latin.getCaption(), "Replay");
    EXPECT_EQ(box.getHeight(), 25u);
    EXPECT_EQ(box.getKind(), 120u);
    EXPECT_EQ(box.getParent(), root());
    EXPECT_EQ(box.getTextColor(), ZYR_COLOR(207, 207, 175, 255));
    box.setCaption("x");
    EXPECT_EQ(box.getWidth(), 14u + 35u);
    EXPECT_EQ(box.getHotKey(), 'a'); // no '&': the key stays
    // Null counts as an empty caption; the 14 pixels stay because the hot key is still set.
    box.setCaption(nullptr);
    EXPECT_EQ(box.getWidth(), 14u + 25u);
    // The key is kept in lower case whichever case is given.
    box.setHotKey('Q');
    EXPECT_EQ(box.getHotKey(), 'q');
    CObjCheckBox plain(root(), "没有热键", false);
    EXPECT_EQ(plain.getWidth(), 25u + 80u);
    plain.setHotKey('4'); // a key given later makes the room too
    EXPECT_EQ(plain.getWidth(), 14u + 25u + 80u);
}

// The hot-key letter stands in room of its own left of the box: none of it
// over the box's picture (the tick) or the caption; without a hot key the
// box starts at the check box's corner.
TEST_F(CheckBoxTest, TheHotKeyLetterStandsLeftOfTheBoxClearOfTheTick)
{
    const ZYR_COLOR letter = paletteColor(48, 255);
    const std::array<int, 3> letterPixel{letter.red, letter.green, letter.blue};
    // A key of 0 means setHotKey is not called, so the hot key can come only from an '&' in the
    // caption.
    struct Case {
        const char* caption;
        int key;
        int boxLeft; // from the check box's corner
    };
    for (const Case& c : {Case{"自动保存录像", '4', 14}, Case{"&A显示帮助", 0, 14}, Case{"没有热键", 0, 0}}) {
        SCOPED_TRACE(c.caption);
        CObjCheckBox box(root(), c.caption, true);
        if (c.key)
            box.setHotKey(c.key);
        box.set_position(100, 100);
        // The 20-pixel picture is centred in the height of 25: (25 - 20) / 2 = 2, hence y 102.
        EXPECT_EQ(box.boxRect(), (ZYR_RECT{100 + c.boxLeft, 102, 20, 20}));
        // Also wipes what the case before drew, so the count below sees this check box alone.
        ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
        box.draw();
        EXPECT_EQ(pixel(100 + c.boxLeft + 5, 110), (std::array<int, 3>{0, 200, 0})) << "the tick";
        int beside = 0, over = 0;
        // The scan starts 10 pixels left of the check box to catch a letter that sticks out. With
        // the box at x 114, letter pixels at 100 to 112 count as beside and those anywhere else as
        // over.
        for (int y = 95; y < 130; ++y)
            for (int x = 90; x < 100 + int(box.getWidth()); ++x)
                if (pixel(x, y) == letterPixel)
                    ++(x >= 100 && x < box.boxRect().x - 1 ? beside : over);
        // One check serves both kinds of case: more than five letter pixels must be found exactly
        // when there is a hot key.
        EXPECT_EQ(beside > 5, box.getHotKey() != 0);
        EXPECT_EQ(over, 0) << "no part of the letter over the tick, the caption or outside the check box";
    }
}

TEST_F(CheckBoxTest, OnlyItsHotKeyAndClicksInsideToggleIt)
{
    NoticeListener parent(root());
    CObjCheckBox plain(parent.object, "没有热键", false);
    for (int key : {int('a'), int('x'), 13, 32})
        EXPECT_EQ(pressKeyOn(&plain, key), 0);
    EXPECT_FALSE(plain.getValue());
    CObjCheckBox keyed(parent.object, "&B声音", false);
    keyed.set_position(100, 100);
    pressKeyOn(&keyed, 'b');
    EXPECT_TRUE(keyed.getValue());
    EXPECT_EQ(mouseOn(&keyed, MOUSE_LCLICK, 110, 110), 0); // passed on all the same
    EXPECT_FALSE(keyed.getValue());
    // The point lies outside the check box at (100, 100), so the value holds and the count below
    // stays at 2: one for the key, one for the first click.
    mouseOn(&keyed, MOUSE_LCLICK, 10, 10);
    EXPECT_FALSE(keyed.getValue());
    EXPECT_EQ(parent.count(NOTICE_CHECK_TOGGLED), 2);
}

TEST_F(CheckBoxTest, TheBoundKeyIsSavedBeforeTheParentHears)
{
    NoticeListener parent(root());
    CObjCheckBox box(parent.object, "&A帮助", true);
    box.bindConfigKey("ShowHelpWhenBattle");
    EXPECT_TRUE(box.getValue());
    // The key was absent, so binding stored the box's own value. The fallback 7 would come back if
    // nothing had been stored.
    EXPECT_EQ(UserConfig->getInt("ShowHelpWhenBattle", 7, ""), 1); // written as the default
    std::string heard;
    // Reads the file while the notice is being delivered; a save made after the notice would leave
    // the old "1" in heard.
    parent.object->onMessage = [&](FakeObject&, int32_t type, int32_t code, void*) {
        if (type == MSG_NOTICE && code == NOTICE_CHECK_TOGGLED)
            heard = saved("ShowHelpWhenBattle");
        return 0;
    };
    box.toggle();
    EXPECT_EQ(heard, "0");
    box.setValue(true); // neither notice nor write
    EXPECT_EQ(saved("ShowHelpWhenBattle"), "0");

    // 0x100 is 256, whose low byte is 0, so the box reads as unticked although the stored number
    // is not zero.
    UserConfig->setInt("Stored", 0x100, "");
    box.bindConfigKey("Stored"); // the low byte counts
    EXPECT_FALSE(box.getValue());
}

TEST_F(CheckBoxTest, AWriteThatFailsEndsNothing)
{
    NoticeListener parent(root());
    CObjCheckBox box(parent.object, "&A帮助", false);
    box.bindConfigKey("ShowHelpWhenBattle");
    {
        // The limit holds only inside this block, and both expected log lines are announced before
        // the toggle that causes them.
        ScopedFileSizeLimit full;
        ExpectLogged notWritten("Cannot write config.xml: File too large");
        ExpectLogged notCreated("File config.xml create error!");
        EXPECT_NO_THROW(box.toggle());
    }
    // The value has flipped and the parent has heard once, although nothing reached the disk.
    EXPECT_TRUE(box.getValue());
    EXPECT_EQ(parent.count(NOTICE_CHECK_TOGGLED), 1);
}

TEST_F(CheckBoxTest, TheBoxShowsItsPictureForTheValue)
{
    CObjCheckBox box(root(), "开", true);
    box.set_position(100, 100);
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    box.draw();
    EXPECT_EQ(pixel(105, 110), (std::array<int, 3>{0, 200, 0}));
    box.setValue(false);
    box.draw();
    EXPECT_EQ(pixel(105, 110), (std::array<int, 3>{200, 0, 0}));
}

TEST_F(CheckBoxTest, AToggleSwapsCaptionsOrPicturesAndSends125)
{
    NoticeListener parent(root());
    // The caption for state 0 comes first, then the one for state 1; setTooltips takes its texts
    // in the same order.
    CObjToggleButton toggle(parent.object, "关", "开");
    EXPECT_EQ(toggle.getKind(), uint32_t(KIND_BUTTON));
    EXPECT_EQ(toggle.getButton()->getCaption(), "关");
    toggle.setTooltips("点一下打开", "点一下关上");
    EXPECT_EQ(toggle.getButton()->getTooltip(), "点一下打开");
    toggle.getButton()->click();
    EXPECT_EQ(toggle.getState(), 1);
    EXPECT_EQ(toggle.getButton()->getCaption(), "开");
    EXPECT_EQ(parent.count(NOTICE_TOGGLE_CHANGED), 1);

    // The surfaces stay owned by the test; the toggle is handed raw pointers.
    std::unique_ptr<CGraphInterface> wide(createSurface(60, 30, 0)), narrow(createSurface(40, 20, 0));
    toggle.setOnPictures(wide.get(), nullptr, nullptr);
    toggle.setOffPictures(narrow.get(), nullptr, nullptr);
    // State 1 is showing, so the on picture sets the width even though the off pictures were given
    // last.
    EXPECT_EQ(toggle.getButton()->getWidth(), 60u);
    toggle.getButton()->click();
    EXPECT_EQ(toggle.getState(), 0);
    EXPECT_EQ(toggle.getButton()->getWidth(), 40u);
    EXPECT_EQ(parent.count(NOTICE_TOGGLE_CHANGED), 2);

    toggle.set_position(200, 210);
    EXPECT_EQ(toggle.getButton()->getX(), 200);
    toggle.resizeWithButton(80, 30);
    EXPECT_EQ(toggle.getButton()->getWidth(), 80u);
    EXPECT_EQ(toggle.getWidth(), 80u);

    // The width drops from the 80 set by hand to the loaded picture's 20. The third name has no
    // picture behind it, so its slot stays null.
    toggle.loadOffPictures(kOffPicture.path, nullptr, "mirel/pic/none.png");
    EXPECT_EQ(toggle.getButton()->getWidth(), 20u);
    EXPECT_EQ(toggle.getPicture(0, 2), nullptr);
}

TEST_F(CheckBoxTest, ABoundToggleWritesOnlyChanges)
{
    CObjToggleButton toggle(root(), "关", "开");
    toggle.bindConfig("AutoSaveReplay", 1);
    EXPECT_EQ(toggle.getState(), 1);
    EXPECT_EQ(UserConfig->getInt("AutoSaveReplay", 9, ""), 1);
    UserConfig->save();
    // With the file gone, its absence shows that setting the same state wrote nothing; the real
    // change to 0 then brings it back.
    std::filesystem::remove(folder().file("config.xml"));
    toggle.setState(1); // the same state: nothing written
    EXPECT_FALSE(std::filesystem::exists(folder().file("config.xml")));
    toggle.setState(0);
    EXPECT_EQ(saved("AutoSaveReplay"), "0");
    // A hand-edited value other than 0 or 1 shows state 0.
    UserConfig->setInt("Odd", 5, "");
    ExpectLogged odd("config.xml: Odd holds 5, not 0 or 1; shown as 0");
    toggle.bindConfig("Odd", 0);
    EXPECT_EQ(toggle.getState(), 0);
    EXPECT_EQ(toggle.getButton()->getCaption(), "关");
    // The click goes on from the state shown, 0, not from the stored 5, so 1 is saved.
    toggle.getButton()->click();
    EXPECT_EQ(saved("Odd"), "1");
}

TEST_F(CheckBoxTest, KeysReachTheTogglesButton)
{
    NoticeListener parent(root());
    CObjToggleButton toggle(parent.object, "&S声音", "&S静音");
    // The key is sent to the toggle itself, which must hand it to the inner button whose caption
    // carries the '&S'.
    pressKeyOn(&toggle, 's');
    EXPECT_EQ(toggle.getState(), 1);
    EXPECT_EQ(parent.count(NOTICE_TOGGLE_CHANGED), 1);
}

} // namespace
