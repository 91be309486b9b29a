// Buttons: captions and hot keys, the states and notices, auto size, the
// colour styles, how a button paints its caption, and the tooltip.
#include "support/widget_fixture.h"

#include "graphics/surface_fixture.h"

#include "graphics/rich_text.h"
#include "files/settings.h"
#include "graphics/surface_factory.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_msgbox.h"
#include "platform/audio.h"
#include "support/wav_file.h"

#include <SDL/SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using ButtonTest = WidgetTest;
using SurfacePtr = std::unique_ptr<CGraphInterface>;

// The caller owns the surface. Painted and expected pictures both start from here, so they differ
// only by what was drawn on them, and hasInk counts on a fresh surface reading black.
SurfacePtr blankScreen()
{
    SurfacePtr s(createSurface(640, 480, 0));
    s->setDefaultFonts();
    return s;
}

// The first pixel where two surfaces differ, or "" when they are the same.
std::string firstDifference(CGraphInterface* a, CGraphInterface* b)
{
    // Goes row by row, so the answer is the leftmost differing pixel of the topmost differing row,
    // as "40,30". Both surfaces must be at least 640 x 480; alpha is not compared.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const ZYR_COLOR p = a->getPixel(x, y), q = b->getPixel(x, y);
            if (p.red != q.red || p.green != q.green || p.blue != q.blue)
                return std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

// Guards the picture comparisons: two surfaces on which nothing was drawn would be equal too.
bool hasInk(CGraphInterface* s)
{
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const ZYR_COLOR p = s->getPixel(x, y);
            if (p.red + p.green + p.blue > 0)
                return true;
        }
    return false;
}

TEST_F(ButtonTest, CaptionsLoseTheirHotKeyMarkers)
{
    // Each '&' goes together with the character after it, which becomes the key in lower case:
    // "&A&b" loses both pairs, so nothing is left to show and 'b' stays as the key. A hotKey of 0
    // means none.
    struct Case {
        const char* caption;
        const char* shown;
        char hotKey;
    } cases[] = {
        {"医疗&Q", "医疗", 'q'},
        {"解毒&", "解毒&", 0},  // a trailing '&' stays and sets nothing
        {"&&x", "x", '&'},      // the first '&' takes the second as the key
        {"&A&b", "", 'b'},      // the last one wins
        {"物品", "物品", 0},
        {nullptr, "", 0},
    };
    for (const Case& c : cases) {
        // A new button for each case, because a caption without '&' keeps the key set before it
        // and would carry one case's key into the next.
        CObjButton button(root(), c.caption);
        EXPECT_EQ(button.getCaption(), c.shown) << (c.caption ? c.caption : "null");
        EXPECT_EQ(button.getHotKey(), c.hotKey) << (c.caption ? c.caption : "null");
    }
    // A caption without '&' keeps the key it had.
    CObjButton button(root(), "&Z");
    button.setCaption("没有");
    EXPECT_EQ(button.getHotKey(), 'z');
}

TEST_F(ButtonTest, PointerStatesAndTheirNoticesFollowTheTable)
{
    // The rows of a table build on each other: each one starts from the state the row before left.
    // A notice reads as receiver, type/code and coordinates; 112 comes with a click, 113 with
    // entering and 114 with leaving.
    struct Step {
        int32_t code;
        bool inside;
        int32_t state;     // afterwards
        int32_t result;
        const char* notice; // sent to the parent, or ""
    };
    const Step withReset[] = {
        {MOUSE_ENTER, true, 1, 0, "parent 16/113 0,0"},
        {MOUSE_ENTER, true, 1, 0, ""},          // already hovered
        {MOUSE_LDOWN, true, 2, 0, ""},
        {MOUSE_ENTER, true, 2, 0, ""},          // entering a pressed button changes nothing
        {MOUSE_LUP, true, 1, 0, ""},
        {MOUSE_LCLICK, true, 1, 1, "parent 16/112 0,0"}, // the only message consumed
        {MOUSE_LEAVE, false, 0, 0, "parent 16/114 0,0"},
        {MOUSE_LDOWN, false, 0, 0, ""},
        {MOUSE_LCLICK, false, 0, 0, ""},
    };
    // With resetOnLeave off only the leaving differs: the button stays in state 2, and the release
    // outside does not bring it back either.
    const Step withoutReset[] = {
        {MOUSE_ENTER, true, 1, 0, "parent 16/113 0,0"},
        {MOUSE_LDOWN, true, 2, 0, ""},
        {MOUSE_LEAVE, false, 2, 0, ""}, // keeps the pressed look and tells nobody
        {MOUSE_LUP, false, 2, 0, ""},
    };
    for (bool reset : {true, false}) {
        std::vector<MessageRecord> journal;
        FakeObject parent("parent", KIND_DIALOG, nullptr, &journal);
        parent.recordNotices = true;
        CObjButton button(&parent, 100, 100, 50, 20);
        button.resetOnLeave = reset;
        const Step* steps = reset ? withReset : withoutReset;
        const size_t count = reset ? std::size(withReset) : std::size(withoutReset);
        for (size_t i = 0; i < count; ++i) {
            const Step& s = steps[i];
            // Cleared before each step, so that the comparison below sees the notices of this step
            // alone.
            journal.clear();
            // Without this the release would fall within the shortest press after MOUSE_LDOWN, and
            // the button would still be in state 2 where the table expects 1.
            ui().advance(kShortestPressMs); // each step a while after the one before
            // The button covers x 100 to 149 and y 100 to 119, so (110, 105) is inside and (10,
            // 10) is outside.
            MouseMessageData at = s.inside ? MouseMessageData{110, 105} : MouseMessageData{10, 10};
            // Sent straight to the button and not through the event loop, so that its return value
            // can be checked: 1 means consumed.
            EXPECT_EQ(button.send_message(MSG_MOUSE, s.code, &at), s.result) << reset << " step " << i;
            EXPECT_EQ(button.getState(), s.state) << reset << " step " << i;
            // A step without a notice must give an empty list; a list holding one empty string
            // would not equal it.
            const std::vector<std::string> expected =
                *s.notice ? std::vector<std::string>{s.notice} : std::vector<std::string>{};
            EXPECT_EQ(journalTexts(journal), expected) << reset << " step " << i;
        }
    }
}

// A press and a release that come together (a touchpad's tap) are a click
// at once and leave the button pressed for the shortest press, as a click
// held that long would; a state its owner sets meanwhile stays.
TEST_F(ButtonTest, AQuickClickShowsThePressForTheShortestPress)
{
    std::vector<MessageRecord> journal;
    FakeObject* screen = ui().makeScreenRoot(&journal);
    screen->recordNotices = true;
    CObjButton button(screen, 100, 100, 50, 20);
    for (const bool ownerSetsTheState : {false, true}) {
        SCOPED_TRACE(ownerSetsTheState ? "the owner sets the state" : "left alone");
        journal.clear();
        ui().moveMouse(110, 105);
        ui().clickButton(1, 110, 105);
        ui().runUntilIdle();
        // The click notice is there while the button still looks pressed: the owner does not wait
        // for the shortest press to run out. Entering the button may have sent a notice first, so
        // only the last one is compared.
        EXPECT_EQ(journalTexts(journal, MSG_NOTICE).back(), "root 16/112 0,0");
        EXPECT_EQ(button.getState(), CObjButton::STATE_PRESSED);
        // Set while the press is still being shown. When the shortest press runs out, the button
        // must not put its hover state over this one.
        if (ownerSetsTheState)
            button.setState(CObjButton::STATE_NORMAL);
        // The pointer has not moved off the button, so a button left alone goes back to hover and
        // not to normal.
        runFor(kShortestPressMs + 20);
        EXPECT_EQ(button.getState(), ownerSetsTheState ? CObjButton::STATE_NORMAL : CObjButton::STATE_HOVER);
    }
    // A press held longer ends with its release.
    ui().pressButton(1, 110, 105);
    // Time alone does not end a press whose button is still held down; the shortest press only
    // delays a release that comes too early.
    runFor(kShortestPressMs + 10);
    EXPECT_EQ(button.getState(), CObjButton::STATE_PRESSED);
    ui().releaseButton(1, 110, 105);
    ui().runUntilIdle();
    EXPECT_EQ(button.getState(), CObjButton::STATE_HOVER);
}

// Runs real clicks through the event loop, so that what the button returns decides what its parent
// still gets to see.
TEST_F(ButtonTest, OnlyAnInsideClickIsConsumedInTheLoop)
{
    std::vector<MessageRecord> journal;
    FakeObject* screen = ui().makeScreenRoot(&journal);
    screen->recordNotices = true;
    CObjButton button(screen, 100, 100, 50, 20);
    ui().clickButton(1, 110, 105);
    ui().clickButton(1, 300, 300);
    ui().runUntilIdle();
    // Presses and releases are not consumed, so the root sees 14/1003 and 14/1004 for both clicks.
    // The click message 14/1005 reaches it only for the second click; for the first one the
    // button's notice 16/112 stands in its place.
    const std::vector<std::string> expected = {
        "root 14/1003 110,105", "root 14/1004 110,105", "root 16/112 0,0", // the click went to the button
        "root 14/1003 300,300", "root 14/1004 300,300", "root 14/1005 300,300",
    };
    // Drops only the notices 16/105 and 16/106. An enter or leave notice, 16/113 or 16/114, would
    // stay in the list and fail the comparison.
    std::vector<std::string> seen;
    for (const std::string& line : journalTexts(journal))
        if (line.find("16/105") == std::string::npos && line.find("16/106") == std::string::npos)
            seen.push_back(line);
    EXPECT_EQ(seen, expected);
}

TEST_F(ButtonTest, AHotKeyClicksOnlyAnEnabledButtonAndLeavesTheKeyUnconsumed)
{
    std::vector<MessageRecord> journal;
    FakeObject parent("parent", KIND_DIALOG, nullptr, &journal);
    parent.recordNotices = true;
    CObjButton button(&parent, "医疗&Q");
    KeyMessageData q = {SDLK_q, 0}, w = {SDLK_w, 0};
    // The result is 0 although the key clicks the button, so the sender cannot tell from it
    // whether a hot key matched; only the notice shows that.
    EXPECT_EQ(button.send_message(MSG_KEY, KEY_PRESS, &q), 0);
    EXPECT_EQ(button.send_message(MSG_KEY, KEY_PRESS, &w), 0);
    // A single notice after two keys: Q clicked and W did not.
    EXPECT_EQ(journalTexts(journal), std::vector<std::string>{"parent 16/112 0,0"});
    journal.clear();
    button.set_enabled(false);
    parent.send_message_to_children(MSG_KEY, KEY_PRESS, &q); // disabled children get nothing
    button.set_enabled(true);
    CObjButton orphan(nullptr, "&Q"); // no parent: nothing at all
    EXPECT_EQ(orphan.send_message(MSG_KEY, KEY_PRESS, &q), 0);
    // One check for both cases: since the journal was cleared, neither the disabled button nor the
    // orphan has put anything into it.
    EXPECT_TRUE(journal.empty());
}

TEST_F(ButtonTest, AutoSizeFollowsTheCaptionUntilASizeOrPictureIsGiven)
{
    CObjButton button(root(), "药");
    // The expected size comes from the text layout at font size 20, plus 4 in width and 6 in
    // height. One character of 20 x 20 gives a button of 24 x 26.
    ZYR_RECT laid = layoutRichText("药", 20, 640);
    EXPECT_TRUE(button.getAutoSize());
    EXPECT_EQ(button.getWidth(), uint32_t(laid.w + 4));
    EXPECT_EQ(button.getHeight(), uint32_t(laid.h + 6));
    // The '#' breaks the line, so this caption changes the height as well as the width.
    button.setCaption("金创药#止血");
    laid = layoutRichText("金创药#止血", 20, 640);
    EXPECT_EQ(button.getWidth(), uint32_t(laid.w + 4));
    EXPECT_EQ(button.getHeight(), uint32_t(laid.h + 6));
    // A new font size measures the caption again without a new setCaption.
    button.setFont(nullptr, 30);
    laid = layoutRichText("金创药#止血", 30, 640);
    EXPECT_EQ(button.getWidth(), uint32_t(laid.w + 4));

    // A size given by hand ends auto size for good: the long caption set next would need far more
    // than 50 pixels.
    button.set_size(50, 20);
    button.setCaption("一段长得多的说明文字");
    EXPECT_FALSE(button.getAutoSize());
    EXPECT_EQ(button.getWidth(), 50u);
    EXPECT_EQ(button.getHeight(), 20u);

    CObjButton pictured(root(), "图");
    SurfacePtr picture(createSurface(30, 10, 0));
    // Set before the pictures, so that the unset border colour checked below shows that
    // setPictures cleared it.
    pictured.setBorderColors(ZYR_COLOR(1, 2, 3, 255), ZYR_COLOR(1, 2, 3, 255), ZYR_COLOR(1, 2, 3, 255));
    // The test's pointer keeps owning the surface; a button that deleted it too would free it
    // twice.
    pictured.setPictures(picture.get(), nullptr, nullptr);
    // The look tells what the button is painted from: 2 for picture surfaces, 1 for picture ids, 0
    // for the drawn frame. A new caption chooses it again, as the checks after setCaption show.
    EXPECT_EQ(pictured.getLook(), 2);
    EXPECT_FALSE(pictured.getAutoSize());
    EXPECT_EQ(pictured.getWidth(), 30u);
    EXPECT_EQ(pictured.getHeight(), 10u);
    EXPECT_TRUE(pictured.getBorderColor(0).isUnset());
    pictured.setCaption("再来一段更长的说明");
    EXPECT_EQ(pictured.getWidth(), 30u);
    EXPECT_EQ(pictured.getLook(), 2); // a normal picture keeps look 2

    CObjButton byIds(root(), "号");
    byIds.setPictureIds(5, 6, 7);
    EXPECT_EQ(byIds.getLook(), 1);
    byIds.setCaption("号"); // no normal surface: back to the drawn look
    EXPECT_EQ(byIds.getLook(), 0);

    // A missing picture file leaves that state without a picture and the size alone.
    CObjButton missing(root(), 0, 0, 40, 20);
    // The missing file is the one for state 0, whose picture gave the button its size in the case
    // above. Here the 40 from the constructor stays.
    missing.setPictureFiles("mirel/pic/none.png", kButtonLitTestPicture.path, nullptr);
    EXPECT_EQ(missing.getStateSurface(0), nullptr);
    EXPECT_EQ(missing.getWidth(), 40u);
}

TEST_F(ButtonTest, ColourStylesSetTheCaptionColoursAndClearTheOthers)
{
    CObjButton button(root(), "样式");
    const ZYR_COLOR white(255, 255, 255, 255);
    // Fills and borders are filled in first, because the checks after setColorStyle(1) would prove
    // nothing on colours that were never set.
    button.setFillColors(white, white, white);
    button.setBorderColors(white, white, white);
    EXPECT_EQ(rgba(button.getStyleColor(0)), rgba(paletteColor(33, 255)));
    EXPECT_EQ(rgba(button.getStyleColor(1)), rgba(paletteColor(240, 255)));
    // Index 3 is the colour of a disabled button's caption; 0 to 2 are the normal, hover and
    // pressed states.
    EXPECT_EQ(rgba(button.getStyleColor(3)), rgba(paletteColor(105, 255)));
    EXPECT_EQ(rgba(button.getTextColor(0)), rgba(paletteColor(33, 255)));

    button.setColorStyle(1);
    EXPECT_EQ(rgba(button.getStyleColor(0)), (std::array<int, 4>{47, 47, 47, 255}));
    EXPECT_EQ(rgba(button.getStyleColor(2)), (std::array<int, 4>{1, 0, 0, 255}));
    EXPECT_EQ(rgba(button.getStyleColor(3)), (std::array<int, 4>{1, 1, 1, 191}));
    // The caption colour of the default style, entry 33, must go as well, or it would hide the
    // colours of the new style.
    for (int s = 0; s < 3; ++s) {
        EXPECT_TRUE(button.getTextColor(s).isUnset());
        EXPECT_TRUE(button.getFillColor(s).isUnset());
    }
    // Borders are not cleared throughout: the normal state has none, while the other states take
    // the style's own colour.
    EXPECT_TRUE(button.getBorderColor(0).isUnset());
    EXPECT_EQ(rgba(button.getBorderColor(1)), (std::array<int, 4>{1, 0, 0, 255}));

    button.setColorStyle(2);
    EXPECT_EQ(rgba(button.getStyleColor(1)), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(rgba(button.getStyleColor(3)), (std::array<int, 4>{255, 255, 255, 191}));
    EXPECT_EQ(rgba(button.getBorderColor(2)), (std::array<int, 4>{255, 255, 255, 255}));

    // Style 0 leaves the per-state colours alone; unset text colours get the defaults.
    button.setFillColors(white, white, white);
    button.setColorStyle(0);
    EXPECT_EQ(rgba(button.getFillColor(0)), rgba(white));
    // Only the hover colour is given. The normal state falls back to entry 33 and the pressed one
    // to entry 240.
    button.setTextColors(ZYR_COLOR(), white, ZYR_COLOR());
    EXPECT_EQ(rgba(button.getTextColor(0)), rgba(paletteColor(33, 255)));
    EXPECT_EQ(rgba(button.getTextColor(1)), rgba(white));
    EXPECT_EQ(rgba(button.getTextColor(2)), rgba(paletteColor(240, 255)));
    // Packed 0 is stored as it is.
    button.setBorderColors(ZYR_COLOR(), ZYR_COLOR(), ZYR_COLOR());
    // Unlike text colours, an unset border gets no default in its place.
    EXPECT_TRUE(button.getBorderColor(1).isUnset());
}

TEST_F(ButtonTest, CaptionsAreCentredOnOneLineAndStartAtTheCornerOnMore)
{
    // One line is centred: the text of 40 x 20 starts at 10 + 30 = 40 and 20 + 10 = 30. More lines
    // start at the corner plus the margins: 10 + 4 = 14 and 20 + 3 = 23.
    struct Case {
        const char* caption;
        bool enabled;
        int originX, originY; // for a 100 x 40 button at (10, 20)
        int colour;           // palette entry
    } cases[] = {
        {"确定", true, 10 + (100 - 40) / 2, 20 + (40 - 20) / 2, 33},
        {"上#下", true, 14, 23, 33},
        {"确定", false, 10 + (100 - 40) / 2, 20 + (40 - 20) / 2, 105}, // the style's disabled colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Built with a size, so the caption set next does not resize it and the origins in the
        // table hold.
        CObjButton button(root(), 10, 20, 100, 40);
        button.setCaption(c.caption);
        button.set_enabled(c.enabled);
        SurfacePtr painted = blankScreen();
        button.paint(painted.get());

        // The expected picture is put together from the same frame and text functions, so the
        // comparison checks place, colour and clipping, not the shapes of the letters. The frame
        // has to come first, as the text lies over it.
        SurfacePtr expected = blankScreen();
        const ZYR_COLOR none;
        expected->drawRoundBox(10, 20, 100, 40, &none, &none);
        // The text may use 96 pixels, the button's width of 100 less 4. The clip has the same
        // width but starts at the button's left edge.
        const ZYR_RECT laid = layoutRichText(c.caption, 20, 96);
        const ZYR_RECT box{c.originX, c.originY, laid.w, laid.h};
        const ZYR_RECT clip{10, 20, 96, 40};
        const ZYR_COLOR colour = paletteColor(c.colour, 255);
        drawRichText(expected.get(), &box, c.caption, &clip, &colour, true);
        EXPECT_TRUE(hasInk(painted.get()));
        EXPECT_EQ(firstDifference(painted.get(), expected.get()), "");
    }
}

// The hot key is shown in palette colour 48 just inside the button's frame
// at its top left; the caption stands right of it, centred in the rest, so
// that the two never meet; a button sized by its caption is wider by the
// letter's room.  A letter an owner moves left of the button (a menu's key
// column) takes no room on it.
TEST_F(ButtonTest, TheHotKeyStandsInsideTheFrameLeftOfTheCaption)
{
    const ZYR_COLOR letter = paletteColor(48, 255), caption = paletteColor(33, 255);
    struct Case {
        const char* name;
        int32_t offset;
        bool autoSize;
        int room;
    };
    // The room is what the key takes from the caption's side of the button: 15 pixels when the
    // letter stands inside, none when a negative offset moves it out to the left.
    for (const Case& c : {Case{"at its corner", CObjButton::kHotKeyInside, false, 15},
                          Case{"sized by its caption", CObjButton::kHotKeyInside, true, 15},
                          Case{"in a menu's key column", -11, false, 0}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CObjButton> made(c.autoSize ? new CObjButton(root(), "")
                                                    : new CObjButton(root(), 40, 50, 80, 30));
        CObjButton& button = *made;
        // The button sized by its caption was made without a place. Moving all of them to (40, 50)
        // lets one scan window and one set of limits serve every case.
        button.set_position(40, 50);
        // Set before the caption, whose sizing has to count the letter's room.
        button.hotKeyOffset = c.offset;
        button.setCaption("医疗&Q");
        EXPECT_EQ(button.hotKeyRoom(), c.room);
        if (c.autoSize) {
            CObjButton plain(root(), "医疗");
            EXPECT_EQ(button.getWidth(), plain.getWidth() + uint32_t(c.room));
        }
        SurfacePtr painted = blankScreen();
        button.paint(painted.get());
        EXPECT_EQ(painted->chineseFontSize, 20); // the default fonts are back
        // The limits start the wrong way round, so the first matching pixel sets both. If no pixel
        // matches, the right one stays at -1, which the two asserts below catch.
        int letterLeft = 640, letterRight = -1, captionLeft = 640, captionRight = -1;
        // The window starts 20 pixels left of the button, to take in a letter in the key column,
        // and ends past the right edge of the 80 pixel wide button, at 119.
        for (int y = 40; y < 90; ++y)
            for (int x = 20; x < 140; ++x) {
                const ZYR_COLOR p = painted->getPixel(x, y);
                // Only exact colours count, so a pixel blended with the ground belongs to neither
                // the letter nor the caption.
                if (p.red == letter.red && p.green == letter.green && p.blue == letter.blue) {
                    letterLeft = std::min(letterLeft, x);
                    letterRight = std::max(letterRight, x);
                } else if (p.red == caption.red && p.green == caption.green && p.blue == caption.blue) {
                    captionLeft = std::min(captionLeft, x);
                    captionRight = std::max(captionRight, x);
                }
            }
        // These stop the test, because the comparisons below would mean nothing with the starting
        // values 640 and -1.
        ASSERT_GE(letterRight, 0);
        ASSERT_GE(captionRight, 0);
        // Compares two truths: a letter with an offset of 0 or more must start right of the
        // frame's column 40, and one with a negative offset must not.
        EXPECT_EQ(letterLeft >= 41, c.offset >= 0) << "inside the frame, or left of the button: " << letterLeft;
        // Leaves at least two empty columns between the letter and the caption.
        EXPECT_LT(letterRight, captionLeft - 2) << "clear of the caption";
        EXPECT_LE(captionRight, 40 + int(button.getWidth()) - 2);
        // For the 80 pixel button with a room of 15 the middle should be 40 + 15 + 65 / 2 = 87,
        // and 80 without the room. The 3 pixels allow for ink that does not fill its character's
        // cell evenly.
        const int middle = (captionLeft + captionRight) / 2;
        EXPECT_NEAR(middle, 40 + c.room + (int(button.getWidth()) - c.room) / 2, 3) << "centred in the rest";
    }
}

TEST_F(ButtonTest, AHoveredButtonKeepsItsTooltipOnTheStatusLine)
{
    makeStatusBar();
    CObjButton button(root(), 10, 10, 60, 24);
    // The status line takes a printf format. Handed over as one, this text would make it read a
    // number that nobody passed.
    button.setTooltip("命中率100%d");
    SurfacePtr target = blankScreen();
    button.paint(target.get());
    EXPECT_STREQ(statusMessageText(), ""); // not hovered
    button.setState(CObjButton::STATE_HOVER);
    button.paint(target.get());
    EXPECT_STREQ(statusMessageText(), "命中率100%d"); // plain text, never a format
    EXPECT_TRUE(StatusMessageBar->isVisible());
    // With the switch off, painting the hovered button neither replaces nor clears the line, so
    // the earlier tooltip stays.
    button.showTooltip = false;
    button.setTooltip("别的");
    button.paint(target.get());
    EXPECT_STREQ(statusMessageText(), "命中率100%d");
}

TEST_F(ButtonTest, HoverAndPressSoundsPlayOnlyWithTheSettingAndTheButtonsSwitch)
{
    // Has to be set before the audio subsystem starts, since SDL chooses its driver then. The
    // dummy driver needs no sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    Audio = 1;
    ASSERT_TRUE(openMixer()) << Mix_GetError();
    // Every hover sound gets a file, so the result does not depend on which of them the button
    // plays.
    for (int i = 1; i <= kHoverSoundCount; ++i)
        folder().write("mirel/sound/slip000" + std::to_string(i) + ".wav", makeWav(2000));
    folder().write(kPressSound, makeWav(2000));
    struct Case {
        int setting;
        bool switchOn;
        bool heard;
    } cases[] = {{1, true, true}, {0, true, false}, {1, false, false}};
    for (const Case& c : cases) {
        std::vector<MessageRecord> journal;
        FakeObject parent("parent", KIND_DIALOG, nullptr, &journal);
        parent.recordNotices = true;
        CObjButton button(&parent, 0, 0, 50, 20);
        EnableButtonSound = c.setting;
        button.playSounds = c.switchOn;
        MouseMessageData at = {10, 10};
        // Halts all channels, so a sound found playing afterwards can only come from the message
        // sent next.
        Mix_HaltChannel(-1);
        button.send_message(MSG_MOUSE, MOUSE_ENTER, &at);
        EXPECT_EQ(Mix_Playing(kSoundChannel) != 0, c.heard) << c.setting << c.switchOn;
        Mix_HaltChannel(-1);
        button.send_message(MSG_MOUSE, MOUSE_LDOWN, &at);
        EXPECT_EQ(Mix_Playing(kSoundChannel) != 0, c.heard) << c.setting << c.switchOn;
        // Entering gives its notice whether or not a sound is heard, and the press gives none.
        EXPECT_EQ(journalTexts(journal), std::vector<std::string>{"parent 16/113 0,0"}); // notices all the same
    }
    // Taken down in the reverse order of the setup: playing stops before the sounds are freed, and
    // they are freed while the mixer is still open.
    Mix_HaltChannel(-1);
    freeSoundEffects();
    closeMixer();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    Audio = 0;
}

TEST_F(ButtonTest, ButtonArraysAreDeletedAndTheirPointerCleared)
{
    CObjButton* buttons = new CObjButton[3];
    // The id is read now because the object is gone after the delete. Taking the last element
    // shows that the whole array was destroyed and not just its first button.
    const uint32_t last = buttons[2].getId();
    deleteButtonArray(buttons);
    EXPECT_EQ(buttons, nullptr);
    EXPECT_FALSE(is_object_alive(last));
    deleteButtonArray(buttons); // nothing for null
}

} // namespace
