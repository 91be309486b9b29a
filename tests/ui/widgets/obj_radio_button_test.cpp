// Radio groups: keys over empty slots, choosing, the pointer, looks and
// spreading buttons that lie on top of each other.
#include "support/widget_fixture.h"
#include "widget_input.h"

#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_radio_button.h"

#include <memory>
#include <vector>

namespace {

using RadioTest = WidgetTest;

// Exercises a radio group with keys, clicks, pointer moves and direct calls, and checks two
// separate slot indexes: current, which keys and the pointer move, and chosen, which Return, Space
// or a click sets. Group lays out a row of buttons, hands raw pointers to the radio object and
// records the notices its parent hears. Members are destroyed in reverse order, so the radio goes
// before the buttons it points to, and those before the listener. The last two tests build their
// buttons by hand, for captions and for overlapping positions.
struct Group {
    NoticeListener parent;
    std::vector<std::unique_ptr<CObjButton>> owned;
    std::unique_ptr<CObjRadioButton> radio;

    // Slots marked false stay empty.
    Group(ZYR_Object* root, const std::vector<bool>& slots) : parent(root)
    {
        std::vector<CObjButton*> pointers;
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i]) {
                // Buttons are 40 wide and start 50 apart, so slot i covers x from 10 + 50 * i:
                // slot 0 is 10 to 49, slot 1 is 60 to 99, slot 2 is 110 to 149. The pointer test
                // relies on these places.
                owned.push_back(std::make_unique<CObjButton>(nullptr, int32_t(10 + 50 * i), 10, 40, 20));
                pointers.push_back(owned.back().get());
            } else {
                // The null entry keeps its index, so slot numbers in the tests match the positions
                // in the list passed in, not the number of buttons made.
                pointers.push_back(nullptr);
            }
        }
        radio = std::make_unique<CObjRadioButton>(parent.object, pointers);
        radio->keyboardEnabled = true;
    }
};

TEST_F(RadioTest, ArrowsSkipEmptySlotsAndWrapWhenAsked)
{
    Group g(root(), {true, false, true, true, false});
    CObjRadioButton& r = *g.radio;
    EXPECT_EQ(r.getKind(), uint32_t(KIND_RADIO));
    EXPECT_EQ(r.getCount(), 5);
    EXPECT_EQ(r.current, -1);
    pressKeyOn(&r, KEYSYM_DOWN);
    EXPECT_EQ(r.current, 0);
    pressKeyOn(&r, KEYSYM_RIGHT);
    EXPECT_EQ(r.current, 2);
    pressKeyOn(&r, KEYSYM_DOWN);
    pressKeyOn(&r, KEYSYM_DOWN); // slot 4 is empty, nothing after it
    EXPECT_EQ(r.current, 3);
    // Three moves were announced, to 0, 2 and 3. The press that found no further button sent
    // nothing.
    EXPECT_EQ(g.parent.count(NOTICE_RADIO_SELECT), 3);
    r.wrap = true;
    pressKeyOn(&r, KEYSYM_DOWN); // slot 4 is empty: on from the first slot
    EXPECT_EQ(r.current, 0);
    pressKeyOn(&r, KEYSYM_UP); // to the last slot that has a button
    EXPECT_EQ(r.current, 3);
    r.wrap = false;
    r.setCurrent(0);
    pressKeyOn(&r, KEYSYM_LEFT);
    EXPECT_EQ(r.current, 0);
}

TEST_F(RadioTest, ReturnChoosesTheCurrentItemOnly)
{
    Group g(root(), {true, true, true});
    CObjRadioButton& r = *g.radio;
    pressKeyOn(&r, KEYSYM_RETURN);
    // With current still -1 there is no item to choose, so the key leaves chosen alone and sends
    // no notice.
    EXPECT_EQ(r.chosen, -1);
    EXPECT_EQ(g.parent.count(NOTICE_RADIO_CHOSEN), 0);
    r.setCurrent(1);
    pressKeyOn(&r, KEYSYM_SPACE);
    EXPECT_EQ(r.chosen, 1);
    EXPECT_EQ(g.parent.count(NOTICE_RADIO_CHOSEN), 1);
    EXPECT_EQ(r.getButton(1)->getState(), CObjButton::STATE_PRESSED);
    r.keyboardEnabled = false;
    pressKeyOn(&r, KEYSYM_DOWN);
    // With the keyboard switched off the same key that moved current in the test above has no
    // effect, so it stays at 1 and does not go to 2.
    EXPECT_EQ(r.current, 1);
}

TEST_F(RadioTest, ClicksChooseAndNotifyAgain)
{
    Group g(root(), {true, true, true});
    CObjRadioButton& r = *g.radio;
    r.getButton(2)->click();
    // One click does both jobs: it moves current to the button, then or before that chooses it,
    // with one notice for each.
    EXPECT_EQ(r.current, 2);
    EXPECT_EQ(r.chosen, 2);
    EXPECT_EQ(g.parent.count(NOTICE_RADIO_SELECT), 1);
    EXPECT_EQ(g.parent.count(NOTICE_RADIO_CHOSEN), 1);
    r.getButton(2)->click(); // already current and chosen: 119 again, no 118
    EXPECT_EQ(g.parent.count(NOTICE_RADIO_SELECT), 1);
    EXPECT_EQ(g.parent.count(NOTICE_RADIO_CHOSEN), 2);
}

TEST_F(RadioTest, ThePointerMovesTheHighlightUnlessCurrentIsChosen)
{
    Group g(root(), {true, true, true});
    CObjRadioButton& r = *g.radio;
    EXPECT_FALSE(r.getButton(0)->resetOnLeave);
    EXPECT_EQ(r.getButton(0)->getParent(), &r);
    // Choosing from code leaves current where it was, which is why no select notice is heard and
    // the pointer can still make button 0 current below.
    r.setChosen(2);
    EXPECT_EQ(g.parent.count(NOTICE_RADIO_SELECT), 0);
    ui().moveMouse(15, 15); // over button 0
    ui().runUntilIdle();
    EXPECT_EQ(r.current, 0);
    EXPECT_EQ(r.getButton(0)->getState(), CObjButton::STATE_HOVER);
    ui().moveMouse(300, 300); // off it: the highlight stays
    ui().runUntilIdle();
    EXPECT_EQ(r.getButton(0)->getState(), CObjButton::STATE_HOVER);
    ui().moveMouse(115, 15); // over the chosen button: it does not become current
    ui().runUntilIdle();
    EXPECT_EQ(r.current, 0);

    // Setting the field does not by itself redraw the group's state, so refreshLooks follows.
    // Button 0 then drops from hover to normal although current is still 0.
    r.currentIsChosen = true;
    r.refreshLooks();
    EXPECT_EQ(r.getButton(0)->getState(), CObjButton::STATE_NORMAL);
    // x 65 lies on button 1, which is neither current nor chosen, yet in this mode hovering no
    // longer moves current.
    ui().moveMouse(65, 15);
    ui().runUntilIdle();
    EXPECT_EQ(r.current, 0);
}

TEST_F(RadioTest, ShowOnlyMarkedHidesTheRest)
{
    Group g(root(), {true, true, true, true});
    CObjRadioButton& r = *g.radio;
    // The flag is set before the two setters so that they apply it. Buttons 3 (chosen) and 1
    // (current) stay visible, and 0 and 2 are hidden.
    r.showOnlyMarked = true;
    r.setChosen(3);
    r.setCurrent(1);
    EXPECT_FALSE(r.getButton(0)->isVisible());
    EXPECT_TRUE(r.getButton(1)->isVisible());
    EXPECT_FALSE(r.getButton(2)->isVisible());
    EXPECT_TRUE(r.getButton(3)->isVisible());
}

TEST_F(RadioTest, KeysItDoesNotUseReachTheButtons)
{
    NoticeListener parent(root());
    CObjButton buttons[2];
    buttons[0].setCaption("&A甲");
    buttons[1].setCaption("&B乙");
    CObjRadioButton r(parent.object, 2, buttons);
    // The group has no use for a letter, so the key goes on to the buttons, where the lower-case b
    // matches the &B of button 1. That button's click comes back to the group as a choice.
    pressKeyOn(&r, 'b');
    EXPECT_EQ(r.chosen, 1);
    EXPECT_EQ(parent.count(NOTICE_RADIO_CHOSEN), 1);
    r.setButtons(0, nullptr);
    EXPECT_EQ(r.getCount(), 0);
}

TEST_F(RadioTest, SpreadButtonsMovesOverlapsOntoAGrowingGrid)
{
    // Each case lists the starting rectangles and the expected top left corners after spreading. A
    // button that overlaps too much moves by one button size from the place of the first: above is
    // 100 - 40 = 60 in y, left is 60 in x. Starting at 119 instead of 120 makes the overlap 21
    // wide, which is enough to move it.
    struct Case {
        const char* name;
        std::vector<ZYR_RECT> rects;
        std::vector<std::pair<int, int>> placed;
    } cases[] = {
        {"same place", {{100, 100, 40, 40}, {100, 100, 40, 40}}, {{100, 100}, {100, 60}}},
        {"third tries above, then left",
         {{100, 100, 40, 40}, {100, 100, 40, 40}, {100, 100, 40, 40}},
         {{100, 100}, {100, 60}, {60, 100}}},
        {"20 x 20 overlap stays", {{100, 100, 40, 40}, {120, 120, 40, 40}}, {{100, 100}, {120, 120}}},
        {"21 x 20 overlap moves", {{100, 100, 40, 40}, {119, 120, 40, 40}}, {{100, 100}, {100, 60}}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<CObjButton>> owned;
        std::vector<CObjButton*> pointers;
        for (const ZYR_RECT& rect : c.rects) {
            owned.push_back(std::make_unique<CObjButton>(nullptr, rect));
            pointers.push_back(owned.back().get());
        }
        // Declared after the owning vector, so the group is destroyed before its buttons.
        CObjRadioButton r(root(), pointers);
        r.spreadButtons();
        for (size_t i = 0; i < c.placed.size(); ++i) {
            EXPECT_EQ(owned[i]->getX(), c.placed[i].first) << c.name << " " << i;
            EXPECT_EQ(owned[i]->getY(), c.placed[i].second) << c.name << " " << i;
        }
    }
    // Empty slots are skipped.
    CObjButton a(nullptr, 0, 0, 40, 40), b(nullptr, 0, 0, 40, 40);
    CObjButton* slots[3] = {&a, nullptr, &b};
    CObjRadioButton r(root(), 3, slots);
    r.spreadButtons();
    // The place above a button at y 0 is 0 - 40 = -40. The grid is not held inside the screen.
    EXPECT_EQ(b.getY(), -40);
}

} // namespace
