// The colour, palette, font-offset and help dialogs.
#include "support/widget_fixture.h"
#include "ui/widgets/widget_input.h"

#include "base/zyr_color.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "support/settings_documents.h"
#include "ui/dialogs/obj_font_adjust.h"
#include "ui/dialogs/obj_help_dialog.h"
#include "ui/dialogs/obj_palette.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_check_box.h"
#include "ui/widgets/obj_label.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_scrollbar.h"
#include "ui/widgets/obj_text_view.h"

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// Gives each test its own UserConfig, which the dialogs write their settings to. Tests change
// settings through queued input and then look at the file through saved, so they check what was
// really written and not just what is held in memory.
class DialogTest : public WidgetTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the config object lives wholly
        // within its time.
        WidgetTest::SetUp();
        UserConfig = new CXMLConfig("config.xml", false);
    }
    void TearDown() override
    {
        delete UserConfig;
        // The pointer is global, so it is cleared to keep a later test from using the deleted
        // object.
        UserConfig = nullptr;
        WidgetTest::TearDown();
    }
    std::string saved(const std::string& key)
    {
        // A file that was never written gets its own answer, so a test can tell "nothing was
        // saved" from a key with some value.
        if (!std::filesystem::exists(folder().file("config.xml")))
            return "<no file>";
        return configValue(folder().read("config.xml"), key);
    }
};

// The 23 swatches stand four to a row, so Up and Down move by 4 and Left and Right by 1, all
// clamped to 0..22. Down from 21 would be 25 and stops at 22; Up from 2 would be -2 and stops at
// 0.
TEST_F(DialogTest, PaletteArrowsStayInsideTheSwatches)
{
    CObjPalette palette;
    // The palette is not run in this test: the keys are handed straight to it, so it is enabled by
    // hand.
    palette.set_enabled(true);
    EXPECT_EQ(palette.selected(), -1);
    pressKeyOn(&palette, KEYSYM_DOWN); // nothing selected: swatch 0
    EXPECT_EQ(palette.selected(), 0);
    // From swatch 0, 21 steps to the right reach 21, crossing the row ends on the way.
    for (int i = 0; i < 21; ++i)
        pressKeyOn(&palette, KEYSYM_RIGHT);
    EXPECT_EQ(palette.selected(), 21);
    pressKeyOn(&palette, KEYSYM_DOWN);
    EXPECT_EQ(palette.selected(), 22);
    pressKeyOn(&palette, KEYSYM_RIGHT);
    EXPECT_EQ(palette.selected(), 22);
    for (int i = 0; i < 20; ++i)
        pressKeyOn(&palette, KEYSYM_LEFT);
    EXPECT_EQ(palette.selected(), 2);
    pressKeyOn(&palette, KEYSYM_UP);
    EXPECT_EQ(palette.selected(), 0);
    // The top byte is the alpha, so every palette colour must be opaque.
    for (uint32_t colour : paletteColors)
        EXPECT_EQ(colour >> 24, 0xFFu);
}

TEST_F(DialogTest, PaletteCellsAndThePointer)
{
    CObjPalette palette;
    ui().moveMouse(300, 300); // off every swatch
    // Swatches repeat every 47 pixels across and 31 down, from 10 pixels inside the palette's
    // corner. Swatch 21 is row 5, column 1 (5 * 4 + 1), and the extra 3 pixels put the pointer
    // inside it.
    ui().moveMouse(100 + 10 + 47 + 3, 50 + 10 + 31 * 5 + 3); // swatch 21
    ui().clickButton(1, 100 + 10 + 47 * 2 + 3, 50 + 10 + 3); // swatch 2
    // The queued moves and the click are handled inside run. Hovering over swatch 21 must not
    // decide the result; the click on swatch 2 does.
    const ZYR_COLOR picked = palette.run(ZYR_COLOR(0xFF123456u), 100, 50);
    const std::vector<ZYR_RECT>& cells = palette.getCells();
    ASSERT_EQ(cells.size(), 23u);
    EXPECT_EQ(cells[0], (ZYR_RECT{110, 60, 37, 21}));
    EXPECT_EQ(cells[22].y, 60 + 31 * 5);
    // The colour passed to run takes the place of swatch 0, so the current colour can be picked
    // again.
    EXPECT_EQ(paletteColors[0], 0xFF123456u);
    EXPECT_EQ(picked.packed, 0xFF0000FFu); // swatch 2: blue
}

TEST_F(DialogTest, PickingRedForNamesStoresColor4)
{
    // bracketColors is global, so the old value is kept here and put back at the end for the tests
    // that follow.
    const ZYR_COLOR before = bracketColors[3];
    bracketColors[3] = ZYR_COLOR(0xFF00FF00u); // green names, for a change to red
    CObjColorConfDlg dialog;
    // The key 4 opens the palette for the fourth colour, index 3. The arrows and Return then go to
    // the palette, and the last Escape closes the colour dialog itself.
    ui().tapKey('4');
    for (int i = 0; i < 5; ++i)
        ui().tapKey(SDLK_RIGHT); // 0, 1, 2, 3, 4: red
    ui().tapKey(SDLK_RETURN);
    ui().tapKey(SDLK_ESCAPE);
    dialog.run();
    // Centred on 640 by 480: (640 - 250) / 2 = 195 and (480 - 180) / 2 = 150.
    EXPECT_EQ(dialog.get_rect(), (ZYR_RECT{195, 150, 250, 180}));
    EXPECT_EQ(dialog.getChangeButton(3)->getX(), 195 + 250 - 70);
    // The buttons' rows start 40 below the dialog's top and are 30 apart, so index 3 adds 90.
    EXPECT_EQ(dialog.getChangeButton(3)->getY(), 150 + 40 + 90);
    EXPECT_EQ(bracketColors[3].packed, 0xFFFF0000u);
    // The colour is stored as a signed 32-bit number: 0xFFFF0000 is -65536.
    EXPECT_EQ(saved("Color4"), "-65536");
    bracketColors[3] = before;
}

TEST_F(DialogTest, TheCurrentColourOrEscapeWritesNothing)
{
    const ZYR_COLOR before = bracketColors[0];
    CObjColorConfDlg dialog;
    // Both ways of leaving the colour as it was are tried in one run: Escape out of the palette,
    // then Return on swatch 0, which holds the current colour.
    ui().tapKey('1');
    ui().tapKey(SDLK_ESCAPE); // the palette, on the current colour
    ui().tapKey('1');
    ui().tapKey(SDLK_DOWN); // swatch 0 again
    ui().tapKey(SDLK_RETURN);
    ui().clickButton(3, 10, 10); // a right click closes the dialog
    dialog.run();
    EXPECT_EQ(bracketColors[0], before);
    // Since the file does not exist at all, neither way saved anything.
    EXPECT_EQ(saved("Color1"), "<no file>");
}

TEST_F(DialogTest, TheFontBarSetsTheOffsetAtBothEnds)
{
    // Both variables start at the same value, because the dialog has to change the two together.
    FontOffset = 3;
    glyphOffset = 3;
    CObjFontAdjust dialog;
    dialog.set_position(100, 100);
    // Up raises the offset, so the bar's position 0 stands for the largest offset, 20. From 3
    // there are 17 to go, and the spare presses show that the bar stops at its end.
    for (int i = 0; i < 20; ++i)
        ui().tapKey(SDLK_UP);
    ui().tapKey(SDLK_RETURN);
    dialog.run();
    EXPECT_EQ(dialog.getOffsetBar()->getPosition(), 0);
    EXPECT_EQ(FontOffset, 20);
    EXPECT_EQ(glyphOffset, 20);
    EXPECT_EQ(saved("FontOffset"), "20");
    EXPECT_STREQ(dialog.getValueLabel()->getText(), "偏移值：20");
    const CObjScrollBar* bar = dialog.getOffsetBar();
    EXPECT_FALSE(bar->getTrackColor().isUnset()); // drawn, so that it can be dragged
    EXPECT_EQ(bar->getX(), 110 + int32_t(dialog.getSampleBox()->getWidth()));
    // The bar's x holds the dialog's 100, a margin of 10 and the sample's width. With 20 for the
    // bar and 5 for the right margin, the dialog is 35 pixels wider than its sample.
    EXPECT_EQ(dialog.getWidth(), uint32_t(bar->getX() + 20 + 5 - 100));
    EXPECT_EQ(dialog.getHeight(), 150u);

    // The same dialog is run a second time and goes on from 20. 25 presses are more than the 20
    // needed, so the lower end is tested too.
    for (int i = 0; i < 25; ++i)
        ui().tapKey(SDLK_DOWN);
    ui().clickButton(3, 10, 10);
    dialog.run();
    EXPECT_EQ(FontOffset, 0);
    EXPECT_EQ(saved("FontOffset"), "0");
    // The value is shown with at least two digits, so 0 reads 00.
    EXPECT_STREQ(dialog.getValueLabel()->getText(), "偏移值：00");
    // The glyph offset is global and would shift the text in later tests.
    glyphOffset = 0;
}

// The colour dialog, its palette and the font-offset dialog stand over the
// settings page's rows: a white page under them stays a trace, at a point of
// each clear of its texts, buttons and swatches.
TEST_F(DialogTest, TheSettingsSubDialogsStandOnADenseGround)
{
    std::vector<std::pair<std::string, std::array<int, 3>>> grounds;
    // The screen is painted white just before the dialog is drawn, so a ground that lets too much
    // through gives a bright pixel. The values are collected here and compared after all three
    // dialogs have run.
    auto groundOverWhite = [&](const char* name, ZYR_Object& dialog, int x, int y) {
        ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
        dialog.draw();
        grounds.emplace_back(name, pixel(x, y));
    };
    {
        CObjColorConfDlg dialog;
        after(20, [&] {
            groundOverWhite("colours", dialog, 195 + 10, 150 + 180 - 8);
            ui().tapKey(SDLK_ESCAPE);
        });
        dialog.run();
    }
    {
        CObjPalette palette;
        after(20, [&] {
            // The first swatch covers x 110 to 146 and the second starts at 157, so 152 lies in
            // the gap between them.
            groundOverWhite("palette", palette, 110 + 37 + 5, 60 + 5); // between the first two swatches
            ui().tapKey(SDLK_ESCAPE);
        });
        palette.run(ZYR_COLOR(0xFF123456u), 100, 50);
    }
    {
        CObjFontAdjust dialog;
        dialog.set_position(100, 100);
        after(20, [&] {
            groundOverWhite("font offset", dialog, 100 + 8, 100 + int(dialog.getHeight()) - 6); // below the value
            ui().clickButton(3, 10, 10);
        });
        dialog.run();
    }
    // Without this count, a callback that did not run would leave the loop below with less to
    // check, and the test would still pass.
    ASSERT_EQ(grounds.size(), 3u);
    for (const auto& [name, ground] : grounds)
        for (int value : ground)
            EXPECT_LE(value, 40) << name;
}

TEST_F(DialogTest, AnUnplacedHelpDialogIsCentred)
{
    folder().write("help.txt", "帮助的文字");
    CObjHelpDlg dialog;
    dialog.loadText("help.txt");
    dialog.setCheckBox("&A进入战斗时自动显示本帮助", "ShowHelpWhenBattle", 1);
    EXPECT_EQ(saved("ShowHelpWhenBattle"), "<no file>");
    // The default 1 is already held in memory though no file exists yet; had the key been unset,
    // the 9 given here would come back.
    EXPECT_EQ(UserConfig->getInt("ShowHelpWhenBattle", 9, ""), 1);
    ui().tapKey('a'); // the check box's hot key: written and saved at once
    ui().tapKey(SDLK_ESCAPE);
    dialog.run(false);
    // Centred: (640 - 480) / 2 = 80 and (480 - 300) / 2 = 90.
    EXPECT_EQ(dialog.get_rect(), (ZYR_RECT{80, 90, 480, 300}));
    ASSERT_NE(dialog.getTextView(), nullptr);
    // The text view leaves 27 pixels free at the right of the dialog and 25 at the bottom, where
    // the check box and the close button stand.
    EXPECT_EQ(dialog.getTextView()->get_rect(), (ZYR_RECT{80, 90, 453, 275}));
    EXPECT_EQ(dialog.getTextView()->getLayer(), -1);
    EXPECT_EQ(dialog.getTextView()->getText(), "帮助的文字");
    EXPECT_EQ(dialog.getCheckBox()->getX(), 85);
    EXPECT_EQ(dialog.getCheckBox()->boxRect().x, 85 + 14); // room for its letter left of the box
    EXPECT_EQ(dialog.getCheckBox()->getY(), 361);
    EXPECT_EQ(dialog.getCloseButton()->getX(), 80 + 480 - 57);
    EXPECT_EQ(dialog.getCloseButton()->getCaption(), "关闭");
    EXPECT_FALSE(dialog.getCheckBox()->getValue());
    EXPECT_EQ(saved("ShowHelpWhenBattle"), "0");

    // Now off: runIfEnabled shows nothing (no key is queued, a run would hang).
    dialog.runIfEnabled(false);
}

// The check box's caption stands high enough that the descenders of its
// Latin letters ("replay") keep off the dialog's bottom frame.
TEST_F(DialogTest, TheCheckBoxsCaptionKeepsOffTheBottomFrame)
{
    CObjHelpDlg dialog("帮助", "&A进入 replay 时自动显示本帮助", "ShowHelpWhenReplay", 1);
    // A nearly black, opaque board over a black screen leaves the caption as the bright part, so a
    // red value above 100 can count as ink.
    dialog.fill = ZYR_COLOR(1, 1, 1, 255);
    int captionInk = 0, inkOnFrame = 0;
    at(20, [&] {
        ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
        dialog.draw();
        const CObjCheckBox* box = dialog.getCheckBox();
        const int bottom = dialog.getY() + int(dialog.getHeight()) - 1; // the frame's row
        // Starts right of the box's picture, so that only the caption is measured, and stops above
        // the frame's own row. Ink in the last two rows is counted apart.
        for (int y = box->getY(); y < bottom; ++y)
            for (int x = box->boxRect().x + box->boxRect().w; x < box->getX() + int(box->getWidth()); ++x)
                if (pixel(x, y)[0] > 100)
                    ++(y >= bottom - 2 ? inkOnFrame : captionInk);
        ui().tapKey(SDLK_ESCAPE);
    });
    dialog.run(false);
    // Proves that the caption was drawn; otherwise the zero below would hold for an empty board.
    EXPECT_GT(captionInk, 50);
    EXPECT_EQ(inkOnFrame, 0) << "nothing of the caption in the two rows above the frame";
}

// The help's board is the fill its caller gives it; the check box's letter
// stands left of the box's picture, inside the board.
TEST_F(DialogTest, TheHelpsBoardAndItsCheckBoxsLetter)
{
    CObjHelpDlg dialog("帮助", "&A进入战斗时自动显示本帮助", "ShowHelpWhenBattle", 1);
    // With alpha 224, white shows through at about 255 * 31 / 255 = 31, plus 1 for the fill, which
    // stays under the limit of 40.
    dialog.fill = ZYR_COLOR(1, 1, 1, 224);
    const ZYR_COLOR letter = paletteColor(48, 255);
    // Pixels are compared for the exact colour, so blended edges of the letter are not counted.
    const std::array<int, 3> letterPixel{letter.red, letter.green, letter.blue};
    int beside = 0, over = 0;
    std::array<int, 3> board{};
    at(20, [&] {
        ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
        dialog.draw();
        board = pixel(dialog.getX() + int(dialog.getWidth()) - 10, dialog.getY() + int(dialog.getHeight()) / 2);
        const CObjCheckBox* box = dialog.getCheckBox();
        // Walks 25 rows from the check box's top, starting at the dialog's left edge. Matching
        // pixels left of the picture are "beside"; those in the dialog's first three columns, or
        // from the picture on, are "over".
        for (int y = box->getY(); y < box->getY() + 25; ++y)
            for (int x = dialog.getX(); x < box->getX() + int(box->getWidth()); ++x)
                if (pixel(x, y) == letterPixel)
                    ++(x > dialog.getX() + 2 && x < box->boxRect().x ? beside : over);
        ui().tapKey(SDLK_ESCAPE);
    });
    dialog.run(false);
    for (int value : board)
        EXPECT_LE(value, 40) << "the board over white";
    EXPECT_GT(beside, 5);
    EXPECT_EQ(over, 0) << "no part of the letter over the picture or the caption";
}

TEST_F(DialogTest, AMissingFileGivesAnEmptyTextAndRightClickCloses)
{
    CObjHelpDlg dialog;
    // Loading a file that does not exist is no error: the text is empty and the dialog can still
    // be run.
    dialog.loadText("mirel/text/none.txt");
    EXPECT_EQ(dialog.getText(), "");
    ui().clickButton(3, 10, 10);
    dialog.run(false);
    EXPECT_EQ(dialog.getTextView()->getTextHeight(), 0);
    dialog.runIfEnabled(false); // no key bound: nothing
    // The same dialog is run again after it was closed, and Return closes it as the right click
    // did.
    ui().tapKey(SDLK_RETURN);
    dialog.run(false);
    EXPECT_FALSE(dialog.getCheckBox());
}

TEST_F(DialogTest, TheHelpFrameGrowsForOneSecond)
{
    // The stored 1 is set before the dialog is made with a default of 0, so a ticked box shows
    // that the stored value wins.
    UserConfig->setInt("ShowTipWhenBattleEnd", 1, "");
    CObjHelpDlg dialog("战斗结束了", "&B下次还显示", "ShowTipWhenBattleEnd", 0);
    EXPECT_TRUE(dialog.getCheckBox()->getValue());
    bool halfway = false, grown = false;
    // At 500 of the 1000 ms the frame is about 240 of 480 pixels wide. A point 300 pixels from its
    // left must still be black, and the timer that drives the growth must exist.
    after(500, [&] {
        ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
        dialog.draw();
        halfway = dialog.isGrowing();
        EXPECT_NE(dialog.getGrowTimer(), nullptr);
        // A frame half the size: its right edge near x 80 + 240, nothing past it.
        EXPECT_EQ(pixel(80 + 300, 90 + 10), (std::array<int, 3>{0, 0, 0}));
    });
    // A little after the full second the growth is over and its timer is gone. The flags are
    // checked after the run, so a callback that did not fire fails the test as well.
    after(1100, [&] {
        dialog.draw();
        grown = !dialog.isGrowing() && dialog.getGrowTimer() == nullptr;
        ui().tapKey(SDLK_SPACE);
    });
    dialog.runIfEnabled(true);
    EXPECT_TRUE(halfway);
    EXPECT_TRUE(grown);
}

} // namespace
