/*
 * Checks the message hooks of the battle's command menu and art menu by calling them directly with
 * hand-made key, mouse and after-draw messages. A hook returns 1 when it has taken the message
 * itself and 0 when the message is left to the menu. What a key chose is read from the menu's
 * current item, and what it changed from the field or the role's shortcut fields. The menus are
 * shown without a modal loop, so the effect can be read right after the call; looping tests delete
 * their menu and null the field's pointer before the next case.
 */
#include "battle/screens/menu_fixture.h"

#include "battle/screens/battle_input_hooks.h"
#include "battle/screens/battle_menus.h"
#include "ui/dialogs/obj_help_dialog.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"

#include <array>
#include <memory>
#include <string>

namespace {

// Puts role 0 on the field as the acting role with an enemy beside it. The hooks are handed only a
// message, so the acting role has to reach them through the field's currentActor, which is set
// here before a menu exists.
class InputHooks : public MenuGame {
protected:
    static constexpr int kFist = 7;
    static constexpr int kPalm = 8;
    static constexpr int kKick = 9;
    void SetUp() override
    {
        MenuGame::SetUp();
        strikingArt(kFist);
        strikingArt(kPalm);
        strikingArt(kKick);
        actor = put(0, 0, 10, 10);
        put(20, 1, 11, 10);
        field().currentActor = actor;
        field().set_visible(true);
        field().set_enabled(true);
    }
    // The command menu as the field holds it while it waits (shown, not modal).
    CObjMenu& commandMenu()
    {
        static const char* const kItems[] = {"移动&Q", "攻击&W"};
        // The field's pointer is the only handle to this menu: a test that makes a second one has
        // to delete the first, or it is lost.
        field().commandMenu = new CObjMenu(2, kItems, nullptr, nullptr, nullptr);
        field().commandMenu->set_position(10, 20);
        field().commandMenu->set_message_hook(onCommandMenuMessage);
        field().commandMenu->show(true, false, false);
        return *field().commandMenu;
    }
    // The art menu over three arts, the middle one disabled (and as many
    // kicks more as asked).
    CObjMenu& artMenu(int moreKicks = 0)
    {
        field().artMenu = new CObjMenu(0);
        field().artMenu->addItem("fist", "", nullptr, 1);
        field().artMenu->addItem("palm", "", nullptr, 0);
        // Runs moreKicks + 1 times, so the default 0 gives items 0 fist, 1 palm and 2 kick, and
        // artMenu(20) gives 23 items.
        for (int k = 0; k <= moreKicks; ++k)
            field().artMenu->addItem("kick", "", nullptr, 1);
        field().artMenu->set_position(80, 20);
        dressBattleMenu(*field().artMenu);
        field().artMenu->set_message_hook(onArtMenuMessage);
        field().artMenu->show(true, false, false);
        return *field().artMenu;
    }
    // Calls the given hook with the key data behind its untyped pointer. The data is a local,
    // valid only until the hook returns.
    int32_t press(int32_t (*hook)(int32_t, int32_t, void*), int k, int mods = 0, int32_t code = KEY_PRESS)
    {
        KeyMessageData data{k, mods};
        return hook(MSG_KEY, code, &data);
    }
    int32_t mouse(int32_t code, int x, int y)
    {
        MouseMessageData at{x, y};
        return onCommandMenuMessage(MSG_MOUSE, code, &at);
    }
    // n counts from 1. The stored value is the item's index plus 1, which leaves 0 free to mean
    // that no shortcut is set.
    int16_t shortcut(int n) { return role(0)[RoleField::ShortcutFirst + n - 1]; }

    int16_t actor = 0;
};

// A quick choice is left in menu.current as 100 plus the digit, '2' giving 102, well outside the
// two items' indexes 0 and 1, and the hook still returns 0. With Alt or Ctrl held the same digit
// is taken (1) and current stays at 1.
TEST_F(InputHooks, TheCommandMenusDigitsAreQuickChoicesAndModifiedKeysGoToTheField)
{
    struct Case {
        const char* name;
        int key, mods;
        int32_t code;
        int32_t consumed;
        int32_t current;
    };
    const Case cases[] = {
        {"'0': 100", '0', 0, KEY_PRESS, 0, 100},
        {"'2': 102", '2', 0, KEY_PRESS, 0, 102},
        {"'3': 103", '3', 0, KEY_PRESS, 0, 103},
        {"'4' is the menu's", '4', 0, KEY_PRESS, 0, 1},
        {"Alt+'2' goes to the field", '2', 0x100, KEY_PRESS, 1, 1},
        {"right Ctrl+'2' goes to the field", '2', 0x80, KEY_PRESS, 1, 1},
        {"F1 goes to the field", 282, 0, KEY_PRESS, 1, 1},
        {"a release is the menu's", '2', 0, KEY_RELEASE, 0, 1},
        {"a letter is the menu's", 'w', 0, KEY_PRESS, 0, 1},
    };
    for (const Case& c : cases) {
        CObjMenu& menu = commandMenu();
        menu.current = 1;
        // Queued before the press, because the hook does not return until the help box has been
        // closed.
        if (c.key == SDLK_F1)
            boxKey(SDLK_ESCAPE);  // the field's help box opens and waits
        EXPECT_EQ(press(onCommandMenuMessage, c.key, c.mods, c.code), c.consumed) << c.name;
        EXPECT_EQ(menu.current, c.current) << c.name;
        delete field().commandMenu;
        field().commandMenu = nullptr;
    }
}

// F4 in the command menu follows the one give-up rule: lost only after round
// 20, and only then is an open menu that takes input closed as by Escape;
// the key is the hook's either way.
TEST_F(InputHooks, F4InTheCommandMenuGivesUpOnlyAfterRoundTwenty)
{
    // NotTakingInput is a menu that exists but is disabled, as with a box over it; F4 must then
    // leave its current item alone.
    enum Menu { None, Open, NotTakingInput };
    struct Case {
        const char* name;
        int mode;
        int rounds;          // turn-based: the field's round
        int enemyOwnRounds;  // half-real-time: a dead enemy's own rounds
        Menu menu;
        int result;
        bool closed;
    };
    const Case cases[] = {
        {"turn-based round 20: nothing, the menu stays", 1, 20, 0, Open, 0, false},
        {"turn-based round 21: lost, the menu closes", 1, 21, 0, Open, 2, true},
        {"turn-based round 21, a box over the menu: lost, the menu stays", 1, 21, 0, NotTakingInput, 2, false},
        {"turn-based round 21 without a menu: lost", 1, 21, 0, None, 2, false},
        {"half-real-time: a dead enemy's 21 rounds count", 2, 3, 21, Open, 2, true},
        {"half-real-time: 20 rounds are not enough", 2, 30, 20, Open, 0, false},
    };
    for (const Case& c : cases) {
        gameData.battleMode = c.mode;
        field().result = 0;
        // In half-real-time the two counters are set against each other: field round 3 with 21 own
        // rounds is lost, field round 30 with 20 own rounds is not, so reading the wrong counter
        // fails both cases.
        field().roundCount = c.rounds;
        at(1).alive = 0;
        at(1).ownRounds = int16_t(c.enemyOwnRounds);
        // The rule is asked on the same state before the key is pressed, which ties the hook's
        // outcome to it.
        EXPECT_EQ(battleMayBeGivenUp(field()), c.result == 2) << c.name;
        if (c.menu != None) {
            commandMenu().current = 1;
            field().commandMenu->set_enabled(c.menu == Open);
        }
        EXPECT_EQ(press(onCommandMenuMessage, SDLK_F4), 1) << c.name;
        EXPECT_EQ(field().result, c.result) << c.name;
        if (c.menu != None) {
            // -1 is the mark of a menu left without a choice; an untouched menu keeps the 1 set
            // above.
            EXPECT_EQ(field().commandMenu->current, c.closed ? -1 : 1) << c.name;
        }
        delete field().commandMenu;
        field().commandMenu = nullptr;
    }
    // The mode is shared game data, so it is put back to turn-based for whatever runs next.
    gameData.battleMode = 1;
}

TEST_F(InputHooks, TheMouseGoesToTheFieldOutsideTheMenu)
{
    CObjMenu& menu = commandMenu();
    menu.set_focus(false);
    // Five pixels in from the menu's corner; (600, 400) below lies far outside a menu placed at
    // (10, 20).
    const int insideX = menu.getX() + 5, insideY = menu.getY() + 5;
    EXPECT_EQ(mouse(MOUSE_RCLICK, insideX, insideY), 0) << "a right click inside: the menu's";
    EXPECT_EQ(mouse(MOUSE_RCLICK, 600, 400), 0) << "a right click outside stays with the menu";
    EXPECT_EQ(mouse(MOUSE_LCLICK, insideX, insideY), 0) << "a left click inside: the menu's";
    EXPECT_EQ(mouse(MOUSE_LCLICK, 600, 400), 1) << "a left click outside: the field's";
    EXPECT_EQ(mouse(MOUSE_MOVE, 600, 400), 1);
    // The same right click inside gave 0 above and gives 1 now: the dragging flag overrides the
    // pointer's position, so a release over the menu still reaches the field.
    field().dragging = true;
    EXPECT_EQ(mouse(MOUSE_RCLICK, insideX, insideY), 1) << "while dragging, everything is the field's";
    EXPECT_EQ(mouse(MOUSE_LUP, insideX, insideY), 1);
    field().dragging = false;
}

// A shortcut value of 3 means item 2, the kick, and 2 means item 1, the disabled palm. The value 4
// points past the three items and 0 is an unset shortcut. The hook returns 0 in all four cases, so
// only menu.current tells them apart.
TEST_F(InputHooks, TheArtMenusShortcutDigitsChooseOrRefuse)
{
    struct Case {
        const char* name;
        int shortcut1;
        int32_t current;
    };
    const Case cases[] = {
        {"shortcut 1 on the kick: chosen", 3, 2},
        {"shortcut 1 on the disabled palm: refused, the menu stays", 2, 0},
        {"a shortcut past the end: nothing", 4, 0},
        {"no shortcut: nothing", 0, 0},
    };
    for (const Case& c : cases) {
        CObjMenu& menu = artMenu();
        // Starts on item 0, which no case chooses, so a refusal shows as an unchanged 0.
        menu.current = 0;
        role(0)[RoleField::ShortcutFirst] = int16_t(c.shortcut1);
        EXPECT_EQ(press(onArtMenuMessage, '1'), 0) << c.name;
        EXPECT_EQ(menu.current, c.current) << c.name;
        delete field().artMenu;
        field().artMenu = nullptr;
    }
}

// An art menu that reaches down to the tooltip at the screen's foot leaves
// no room under it: its refusal stands at the notices' usual place, centred
// above the middle of the screen.
TEST_F(InputHooks, ARefusalUnderATallArtMenuWithoutRoomStandsAtTheUsualPlace)
{
    const CObjMenu& menu = artMenu(20);
    // A precondition of the test: under a shorter menu the notice would find room, and the checks
    // below would look at the wrong placement.
    ASSERT_GT(menu.getY() + int32_t(menu.getHeight()) + 6 + 26, menu.tooltipRect.y);
    role(0)[RoleField::ShortcutFirst] = 2; // the disabled palm
    // Headless mode is off only around the press, so that the notice stays up for boxWaiting to
    // find.
    headlessMode = false;
    press(onArtMenuMessage, '1');
    headlessMode = true;
    const CObjMsgBox* notice = boxWaiting();
    ASSERT_NE(notice, nullptr);
    EXPECT_STREQ(notice->getText(), "不能使用该快捷键对应的武功");
    // Centred across 640 pixels and 100 above the middle of 480: a notice 30 high would stand at
    // (480 - 30) / 2 - 100 = 125.
    EXPECT_EQ(notice->getX(), (640 - int32_t(notice->getWidth())) / 2);
    EXPECT_EQ(notice->getY(), (480 - int32_t(notice->getHeight())) / 2 - 100);
}

// Both Ctrl keys work, 0x40 and 0x80. Item 2 is stored as 3, a second press on the same item
// stores 0, and item 0 on shortcut 3 is stored as 1.
TEST_F(InputHooks, CtrlAndADigitSetsOrClearsTheShortcut)
{
    CObjMenu& menu = artMenu();
    menu.current = 2;
    EXPECT_EQ(press(onArtMenuMessage, '1', 0x40), 0);
    EXPECT_EQ(shortcut(1), 3) << "item 2 on shortcut 1";
    EXPECT_EQ(press(onArtMenuMessage, '1', 0x40), 0);
    EXPECT_EQ(shortcut(1), 0) << "the same again clears it";
    menu.current = 0;
    EXPECT_EQ(press(onArtMenuMessage, '3', 0x80), 0);
    EXPECT_EQ(shortcut(3), 1);
    EXPECT_EQ(menu.current, 0) << "Ctrl+digit chooses nothing";

    at(actor).isNpc = 1;
    menu.current = 2;
    press(onArtMenuMessage, '2', 0x40);
    EXPECT_EQ(shortcut(2), 0) << "a computer-led actor's shortcuts stay";
}

// F1 over the field opens the battle's help on the battle's dark board.
TEST_F(InputHooks, TheBattlesHelpStandsOnTheBattlesBoard)
{
    ZYR_COLOR fill;
    // The step runs while send_message below is still waiting in the dialog, so the colour has to
    // be copied out before Escape closes it. The kind check is what makes the cast valid.
    when([] { return currentFocusedObj && currentFocusedObj->getKind() == KIND_DIALOG; },
         [&] {
             fill = static_cast<CObjHelpDlg*>(currentFocusedObj)->fill;
             ui().tapKey(SDLK_ESCAPE);
         });
    KeyMessageData f1{KEYSYM_F1, 0};
    field().send_message(MSG_KEY, KEY_PRESS, &f1);
    EXPECT_EQ(fill, kBattleBoardFill);
    // Without this a help dialog that never opened would leave fill unset and the comparison above
    // meaningless.
    EXPECT_TRUE(allStepsTaken());
}

// In the menu's key column, left of the art's button.
TEST_F(InputHooks, TheShortcutDigitsAreDrawnBesideTheirArts)
{
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    CObjMenu& menu = artMenu();
    role(0)[RoleField::ShortcutFirst] = 3;      // the kick
    role(0)[RoleField::ShortcutFirst + 1] = 9;  // past the end: no digit
    const CObjButton* kick = menu.getItemButton(2);
    ASSERT_NE(kick, nullptr);
    onArtMenuMessage(MSG_NOTICE, NOTICE_AFTER_DRAW, &menu);
    const ZYR_COLOR expected = paletteColor(48, 255);
    int lit = 0;
    // Scans the strip one key column wide that ends at the button's left edge and counts exact
    // matches of the digit's colour, so the test does not depend on the glyph's shape.
    for (int y = kick->getY(); y < kick->getY() + 18; ++y)
        for (int x = kick->getX() - kBattleKeyColumn; x < kick->getX(); ++x) {
            const std::array<int, 3> p = pixel(x, y);
            lit += p[0] == expected.red && p[1] == expected.green && p[2] == expected.blue;
        }
    EXPECT_GT(lit, 0) << "the digit 1 in palette colour 48";
    onArtMenuMessage(MSG_NOTICE, NOTICE_AFTER_DRAW, nullptr); // another object's notice: nothing
}

} // namespace
