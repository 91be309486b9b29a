/*
 * Plays the player's turn in battle through its real menus. key, ctrlKey, cell and look queue key
 * presses, a cell choice and inspections; playerCommandMenu or chooseArtMenu then runs its menus
 * and uses the steps up in that order. The queue must therefore be complete before the call and
 * end with something that finishes the turn or leaves the menu. The outcome is read from the
 * dispatched command lines, the recording and the field's state, and loops that play turns start
 * each case on a fresh field.
 */
#include "battle/screens/menu_fixture.h"

#include "battle/loop/action_order.h"

#include "base/zyr_color.h"
#include "battle/screens/battle_menus.h"
#include "battle/screens/mini_status_page.h"
#include "ui/objects/ui_messages.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/bindings/script_skills.h"
#include "world/rules/suit_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Keeps two kinds of number apart: put returns a role's place on the field, which at() and
// playerCommandMenu take, while role() and knows() take the role's own number. The lead happens to
// have 0 for both; role 30, used for someone outside the party, does not.
class CommandMenu : public MenuGame {
protected:
    static constexpr int kFist = 7;
    static constexpr int kPalm = 8;
    static constexpr int kLead = 0; // the party's one member
    void SetUp() override
    {
        MenuGame::SetUp();
        strikingArt(kFist);
        strikingArt(kPalm);
        damageScript(5);
        // The target script answers with the enemy's cell, so the player is not asked for a target
        // and attack lines end in "at 11,10".
        targetScriptAnswers(11, 10);
    }
    // The lead on (10, 10) knowing the fist, an enemy next to it; the actor
    // of the field.
    int16_t lead()
    {
        const int16_t actor = put(kLead, 0, 10, 10);
        put(20, 1, 11, 10);
        knows(kLead, {kFist});
        // With no steps to walk the move item would be greyed.
        at(actor).totalMoveSteps = 3;
        field().currentActor = actor;
        return actor;
    }
    // The enabled flags of the command menu as "1" and "0", in menu order.
    static std::string enabledFlags(const CObjMenu& menu)
    {
        std::string flags;
        for (int k = 0; k < menu.getItemCount(); ++k)
            flags += menu.isItemEnabled(k) ? '1' : '0';
        return flags;
    }
};

// The checks inside look run while the menu is open, since the menu and the actor's page exist
// only during the call. Afterwards both pointers must be null and freeView off again, so that
// nothing of the player's turn is left on the field.
TEST_F(CommandMenu, TheMenuOfTwelveItemsWaitsAtItsPlaceWithTheActorsPage)
{
    const int16_t actor = lead();
    look([this, actor](CObjMenu& menu) {
        EXPECT_EQ(&menu, field().commandMenu);
        EXPECT_EQ(menu.getX(), 10);
        EXPECT_EQ(menu.getY(), 20);
        ASSERT_EQ(menu.getItemCount(), 12);
        const char* texts[] = {"移动&Q", "攻击&W", "用毒&E", "解毒&R", "医疗&A", "物品&S",
                               "等待&D", "状态&F", "蓄力&Z", "休息&X", "运功&C", "自动&V"};
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(menu.getItemText(k), texts[k]);
        EXPECT_EQ(field().uiState, BATTLE_UI_COMMAND_MENU);
        EXPECT_TRUE(field().freeView);
        ASSERT_NE(field().actorStatusPage, nullptr);
        EXPECT_EQ(field().actorStatusPage->battleIndex, actor);
        EXPECT_EQ(field().actorStatusPage->getX(), 330);
        EXPECT_EQ(field().actorStatusPage->getY(), 5);
    });
    key(SDLK_x);
    field().playerCommandMenu(actor);
    // A line reads as command number, place of the acting role, art and target cell, with -1 for
    // what a command does not use: resting is command 9 with neither art nor cell.
    EXPECT_EQ(dispatched(), (std::vector<std::string>{"9 a0 art -1 at -1,-1"}));
    EXPECT_EQ(field().commandMenu, nullptr);
    EXPECT_EQ(field().actorStatusPage, nullptr);
    EXPECT_FALSE(field().freeView);
    EXPECT_TRUE(allStepsTaken());
}

// Each stamina limit is tried on both sides: 9 and 10 for attacking and 运功, 29 and 30 for
// poisoning, 49 and 50 for detox and healing. In the flags, position k is item k, so
// "111111110111" greys only item 8, 蓄力, at a full charge of 10. 运功 (item 10) also needs 1000 MP, a
// party member and no channelling still under way.
TEST_F(CommandMenu, TheDisableRules)
{
    struct Case {
        const char* name;
        int stamina, mp, charge, poisoning, detox, healing, channel;
        bool inParty, knowsArt;
        int steps, walked;
        const char* flags;
    };
    // Items: 移动 攻击 用毒 解毒 医疗 物品 等待 状态 蓄力 休息 运功 自动.
    const Case cases[] = {
        {"everything allowed", 100, 1000, 0, 1, 1, 1, 0, true, true, 3, 0, "111111111111"},
        {"stamina 9", 9, 1000, 0, 1, 1, 1, 0, true, true, 3, 0, "100001111101"},
        {"stamina 10", 10, 1000, 0, 1, 1, 1, 0, true, true, 3, 0, "110001111111"},
        {"stamina 29", 29, 1000, 0, 1, 1, 1, 0, true, true, 3, 0, "110001111111"},
        {"stamina 30", 30, 1000, 0, 1, 1, 1, 0, true, true, 3, 0, "111001111111"},
        {"stamina 49", 49, 1000, 0, 1, 1, 1, 0, true, true, 3, 0, "111001111111"},
        {"stamina 50", 50, 1000, 0, 1, 1, 1, 0, true, true, 3, 0, "111111111111"},
        {"charge 9", 100, 1000, 9, 1, 1, 1, 0, true, true, 3, 0, "111111111111"},
        {"charge 10: full", 100, 1000, 10, 1, 1, 1, 0, true, true, 3, 0, "111111110111"},
        {"MP 999", 100, 999, 0, 1, 1, 1, 0, true, true, 3, 0, "111111111101"},
        {"not in the party", 100, 1000, 0, 1, 1, 1, 0, false, true, 3, 0, "111111111101"},
        {"still channelling", 100, 1000, 0, 1, 1, 1, 2, true, true, 3, 0, "111111111101"},
        {"no poisoning, detox or healing", 100, 1000, 0, 0, 0, 0, 0, true, true, 3, 0, "110001111111"},
        {"no art learnt", 100, 1000, 0, 1, 1, 1, 0, true, false, 3, 0, "101111111111"},
        {"every step walked", 100, 1000, 0, 1, 1, 1, 0, true, true, 3, 3, "011111111111"},
    };
    for (const Case& c : cases) {
        freshField();
        const int number = c.inParty ? kLead : 30;
        const int16_t actor = put(number, 0, 10, 10);
        // All slots are emptied first, so that the case without an art cannot find one left from
        // the case before.
        for (int k = 0; k < kLearnedArtSlots; ++k)
            role(number)[RoleField::ArtFirst + k] = 0;
        if (c.knowsArt)
            knows(number, {kFist});
        field().currentActor = actor;
        role(number)[RoleField::Stamina] = int16_t(c.stamina);
        role(number)[RoleField::Force] = int16_t(c.mp);
        at(actor).charge = int16_t(c.charge);
        at(actor).totalPoisoning = int16_t(c.poisoning);
        at(actor).totalDetox = int16_t(c.detox);
        at(actor).totalHealing = int16_t(c.healing);
        at(actor).channelRounds = int16_t(c.channel);
        at(actor).totalMoveSteps = int16_t(c.steps);
        at(actor).stepsWalked = int16_t(c.walked);
        std::string flags;
        // The flags are copied out while the menu is open; by the time playerCommandMenu returns,
        // the menu is gone.
        look([&](CObjMenu& menu) { flags = enabledFlags(menu); });
        key(SDLK_x);
        field().playerCommandMenu(actor);
        EXPECT_EQ(flags, c.flags) << c.name;
    }
}

// Role 30 has no art, too little stamina and a full charge, so several items are greyed at once.
// The texts name both possible causes together instead of telling which one applies.
TEST_F(CommandMenu, DisabledItemsSayWhy)
{
    const int16_t actor = put(30, 0, 10, 10);
    field().currentActor = actor;
    role(30)[RoleField::Stamina] = 5;
    at(actor).charge = 10;
    look([](CObjMenu& menu) {
        EXPECT_EQ(menu.getItemTooltip(1), "禁用，因为不会任何武功或体力不够10");
        EXPECT_EQ(menu.getItemTooltip(2), "禁用，因为不会用毒或体力不够30");
        EXPECT_EQ(menu.getItemTooltip(3), "禁用，因为不会医毒或体力不够50");
        EXPECT_EQ(menu.getItemTooltip(4), "禁用，因为不会医疗或体力不够50");
        EXPECT_EQ(menu.getItemTooltip(8), "禁用，因为蓄力槽已满");
        // 运功 is greyed here too, as role 30 is not in the party, yet it gives no reason: an empty
        // tooltip does not mean that an item is enabled.
        EXPECT_EQ(menu.getItemTooltip(10), "");
        EXPECT_EQ(menu.getItemTooltip(0), "");
    });
    key(SDLK_x);
    field().playerCommandMenu(actor);
}

// Half-real-time drops 等待, leaving eleven items, and what follows moves up one line. The command
// numbers do not move with the lines: 蓄力 stays 10 and 休息 stays 9. They do not follow the menu's
// order either, since 蓄力 stands before 休息.
TEST_F(CommandMenu, TheSimpleCommandsByTheirHotKeysInBothModes)
{
    struct Case {
        const char* name;
        int mode;
        int key;
        int items;
        const char* command;
    };
    const Case cases[] = {
        {"wait", 1, SDLK_d, 12, "11 a0 art -1 at -1,-1"},
        {"charge", 1, SDLK_z, 12, "10 a0 art -1 at -1,-1"},
        {"rest", 1, SDLK_x, 12, "9 a0 art -1 at -1,-1"},
        {"half-real-time: charge is still command 10", 2, SDLK_z, 11, "10 a0 art -1 at -1,-1"},
        {"half-real-time: rest", 2, SDLK_x, 11, "9 a0 art -1 at -1,-1"},
    };
    for (const Case& c : cases) {
        freshField();
        // The mode must be set before the menu is built, because it decides which items the menu
        // gets.
        gameData.battleMode = c.mode;
        const int16_t actor = lead();
        int items = 0;
        std::string seventh;
        look([&](CObjMenu& menu) {
            items = menu.getItemCount();
            seventh = menu.getItemText(6);
        });
        key(c.key);
        field().playerCommandMenu(actor);
        EXPECT_EQ(items, c.items) << c.name;
        // Line seven is where the two modes first differ, as the removed item stood there.
        EXPECT_EQ(seventh, c.mode == 2 ? "状态&F" : "等待&D") << c.name;
        EXPECT_EQ(dispatched(), (std::vector<std::string>{c.command})) << c.name;
    }
    gameData.battleMode = 1;
}

// Choosing by cursor goes through the item's index, not its hot key. 休息 has index 8 here and 9 in
// the menu of twelve, so the index has to be shifted back past the removed item; otherwise Return
// would give 蓄力, the item at 8 in the full menu.
TEST_F(CommandMenu, HalfRealTimeChoicesAfterTheRemovedItemCountAsBefore)
{
    gameData.battleMode = 2;
    const int16_t actor = lead();
    // The cursor on the ninth line: 休息, the choice counted as 9.
    for (int k = 0; k < 8; ++k)
        key(SDLK_DOWN);
    look([](CObjMenu& menu) { EXPECT_EQ(menu.getItemText(menu.current), "休息&X"); });
    key(SDLK_RETURN);
    field().playerCommandMenu(actor);
    EXPECT_EQ(dispatched(), (std::vector<std::string>{"9 a0 art -1 at -1,-1"}));
    gameData.battleMode = 1;
}

// The walk from (10, 10) to (10, 12) uses two of three steps. Escape then takes it back as a
// whole: position, step count, the map of who stands where and the cursor, after which the role
// could walk its full three steps again.
TEST_F(CommandMenu, EscapeAfterAWalkPutsTheRoleBackOnItsTurnStartCell)
{
    const int16_t actor = lead();
    // Set by hand, as this test enters the menu without the start of a turn; Escape reads the cell
    // to return to from these fields.
    at(actor).turnStartX = 10;
    at(actor).turnStartY = 10;
    key(SDLK_q);
    cell(10, 12);
    look([this, actor](CObjMenu& menu) {
        EXPECT_EQ(at(actor).y, 12) << "walked";
        EXPECT_TRUE(menu.isItemEnabled(0)) << "two of three steps walked: one is left";
    });
    key(SDLK_ESCAPE);
    look([this, actor](CObjMenu& menu) {
        EXPECT_EQ(at(actor).x, 10);
        EXPECT_EQ(at(actor).y, 10);
        EXPECT_EQ(at(actor).stepsWalked, 0);
        // The role's own coordinates and cellRoles have to change together: the start cell names
        // the actor again and the cell it left goes back to -1, or the field would show a role in
        // two places.
        EXPECT_EQ(field().cellRoles[battleCell(10, 10)], actor);
        EXPECT_EQ(field().cellRoles[battleCell(10, 12)], -1);
        EXPECT_TRUE(menu.isItemEnabled(0));
        EXPECT_EQ(menu.current, 0);
    });
    key(SDLK_x);
    field().playerCommandMenu(actor);
    EXPECT_EQ(dispatched(), (std::vector<std::string>{"9 a0 art -1 at -1,-1"}));
    // The recorded move is the cell the role ends on after the Escape, not the one it had walked
    // to.
    EXPECT_EQ(recording.records().back().moveX, 10);
    EXPECT_EQ(recording.records().back().moveY, 10);
}

// Escape in the command menu never ends the turn. With no walk to take back, it moves the view
// from (40, 40) to the actor's cell (10, 10) and the cursor from item 1 to item 0, and the menu
// goes on waiting.
TEST_F(CommandMenu, EscapeWithoutAWalkOnlyCentresTheView)
{
    const int16_t actor = lead();
    field().viewX = 40;
    field().viewY = 40;
    key(SDLK_DOWN);
    key(SDLK_ESCAPE);
    look([this](CObjMenu& menu) {
        EXPECT_EQ(field().viewX, 10);
        EXPECT_EQ(field().viewY, 10);
        EXPECT_EQ(menu.current, 0);
    });
    key(SDLK_x);
    field().playerCommandMenu(actor);
    EXPECT_EQ(at(actor).x, 10);
    EXPECT_EQ(dispatched().size(), 1u);
}

// Goes from the command menu through the art menu to the target script. The script's cell (11, 10)
// becomes the target, and turnArt keeps the chosen art on the field after the menus are gone.
TEST_F(CommandMenu, AnAttackChoosesTheArtAndTheTargetScriptsCell)
{
    const int16_t actor = lead();
    key(SDLK_w);
    look([this](CObjMenu& menu) {
        EXPECT_EQ(&menu, field().artMenu);
        EXPECT_EQ(menu.getX(), 80);
        EXPECT_EQ(menu.getY(), 20);
        EXPECT_EQ(menu.getItemCount(), 1);
    });
    key(SDLK_RETURN);
    field().playerCommandMenu(actor);
    EXPECT_EQ(dispatched(), (std::vector<std::string>{"1 a0 art 7 at 11,10"}));
    EXPECT_EQ(field().turnArt, kFist);
    // The recording holds the level as an index from 0, so 9 here is the level 10 that the script
    // was given.
    EXPECT_EQ(recording.records().front().level, 9);
    EXPECT_FALSE(field().previewHitsReady);
    EXPECT_EQ(field().artMenu, nullptr);
    // The target script was asked with the art's level 1-10 and no cell.
    const std::vector<std::string> asked = callsOf("使用武功时的处理");
    ASSERT_FALSE(asked.empty());
    // The arguments in order are the role 0, the art 7, the level 10 and the cell -1, -1, since no
    // target is known when the script is first asked.
    EXPECT_NE(asked.front().find("0 7 10 -1 -1"), std::string::npos) << asked.front();
}

// An answer counts as a cell only if it has both entries and lies on the grid. Otherwise the
// choice of the art is void and the art menu comes back: Return on the fist, the art menu again,
// Escape to the command menu, then rest. No attack may be dispatched on the way.
TEST_F(CommandMenu, ATargetScriptWithoutACellOpensTheArtMenuAgain)
{
    const int16_t actor = lead();
    struct Case {
        const char* name;
        const char* answer;
    };
    const Case cases[] = {
        {"empty", "{}"},
        {"one entry", "{0: 11}"},
        {"a negative cell", "{0: 11, 1: -1}"},
        {"off the grid", "{0: 64, 1: 10}"},
    };
    for (const Case& c : cases) {
        freshField();
        const int16_t a = lead();
        // Replaces the fixture's script, which answers with a proper cell.
        script("使用武功时的处理", std::string("&结果 <-- ") + c.answer + "\n");
        int artMenus = 0;
        key(SDLK_w);
        key(SDLK_RETURN);
        // Counted only if the menu seen after Return is the art menu, which tells it from a fall
        // back to the command menu.
        look([&](CObjMenu& menu) { artMenus += &menu == field().artMenu; });
        key(SDLK_ESCAPE); // the art menu again: back out
        look([&](CObjMenu& menu) { EXPECT_EQ(&menu, field().commandMenu) << c.name; });
        key(SDLK_x);
        field().playerCommandMenu(a);
        EXPECT_EQ(artMenus, 1) << c.name;
        EXPECT_EQ(dispatched(), (std::vector<std::string>{"9 a0 art -1 at -1,-1"})) << c.name;
    }
    (void)actor;
}

// The second attack opens the art menu again with the first art greyed. Escape there does not lead
// back to the command menu as it does before the first attack: that attack has already been
// dispatched, so the turn ends with the single command.
TEST_F(CommandMenu, ARoleThatAttacksTwiceChoosesTwoArtsAndEscapeAtTheSecondEndsTheTurn)
{
    {
        const int16_t actor = lead();
        knows(kLead, {kFist, kPalm});
        role(kLead)[RoleField::DoubleAttack] = 1;
        key(SDLK_w);
        key(SDLK_RETURN);
        look([](CObjMenu& menu) {
            EXPECT_FALSE(menu.isItemEnabled(0)) << "the art of the first attack";
            EXPECT_TRUE(menu.isItemEnabled(1));
        });
        key(SDLK_DOWN);
        key(SDLK_RETURN);
        field().playerCommandMenu(actor);
        EXPECT_EQ(dispatched(), (std::vector<std::string>{"1 a0 art 7 at 11,10", "1 a0 art 8 at 11,10"}));
        // Counted from 0, so 1 is the second of the two attacks.
        EXPECT_EQ(recording.records().back().attackIndex, 1);
        EXPECT_EQ(recording.records().back().attacksTwice, 1);
    }
    freshField();
    const int16_t actor = lead();
    knows(kLead, {kFist, kPalm});
    role(kLead)[RoleField::DoubleAttack] = 1;
    key(SDLK_w);
    key(SDLK_RETURN);
    // Pressed in the second art menu; no further key is queued, so the turn has to end by itself
    // here.
    key(SDLK_ESCAPE);
    field().playerCommandMenu(actor);
    EXPECT_EQ(dispatched(), (std::vector<std::string>{"1 a0 art 7 at 11,10"}));
    EXPECT_EQ(field().commandMenu, nullptr) << "the turn ended";
    EXPECT_TRUE(allStepsTaken());
}

// At a full charge of 10 a menu of two strikes comes between the command menu and the art menu, so
// the keys are w for the attack, s for the full strike and Return for the first art. The choice
// travels with the command and is checked in the recording.
TEST_F(CommandMenu, AFullChargeOffersTheFullStrike)
{
    const int16_t actor = lead();
    at(actor).charge = 10;
    key(SDLK_w);
    look([](CObjMenu& menu) {
        ASSERT_EQ(menu.getItemCount(), 2);
        EXPECT_EQ(menu.getItemText(0), "正常攻击&a");
        EXPECT_EQ(menu.getItemText(1), "全力一击&s");
        EXPECT_EQ(menu.getItemTooltip(0), "正常攻击，正常攻击威力");
        EXPECT_EQ(menu.getItemTooltip(1), "耗尽所有气格使攻击威力大增。");
        EXPECT_EQ(menu.getX(), 80);
    });
    // Means 全力一击 in this menu, while the same letter in the command menu is 物品.
    key(SDLK_s);
    key(SDLK_RETURN);
    field().playerCommandMenu(actor);
    ASSERT_EQ(dispatched().size(), 1u);
    EXPECT_EQ(recording.records().front().fullStrike, 1);
}

// Shortcuts pressed in the command menu strike at once, without the art menu. The stored 2 is slot
// 2, the palm, which needs a charge of 5; at charge 0 it is refused. Digit 0 stands for the
// weapon's art and is refused with no weapon. In the other failing cases the key does nothing, and
// resting ends the turn.
TEST_F(CommandMenu, TheShortcutDigits)
{
    struct Case {
        const char* name;
        int shortcut1;   // field 151
        int digit;
        int charge;      // the palm needs 5
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"1: the palm of slot 2", 2, SDLK_1, 5, {"1 a0 art 8 at 11,10", }},
        {"1: the palm not usable yet, refused, then rest", 2, SDLK_1, 0, {"9 a0 art -1 at -1,-1"}},
        {"2: an empty shortcut does nothing", 2, SDLK_2, 5, {"9 a0 art -1 at -1,-1"}},
        {"1 naming an empty slot does nothing", 5, SDLK_1, 5, {"9 a0 art -1 at -1,-1"}},
        {"0 without a weapon: refused", 2, SDLK_0, 5, {"9 a0 art -1 at -1,-1"}},
    };
    for (const Case& c : cases) {
        freshField();
        const int16_t actor = lead();
        knows(kLead, {kFist, kPalm});
        art(kPalm)[SkillField::Charge] = 5;
        role(kLead)[RoleField::ShortcutFirst] = int16_t(c.shortcut1);
        role(kLead)[RoleField::Weapon] = -1;
        at(actor).charge = int16_t(c.charge);
        key(c.digit);
        // An expected command 9 marks the cases where the digit does not strike: the command menu
        // must still be open, and a rest is queued to end the turn. In the striking case such
        // extra steps would be left over and fail allStepsTaken.
        if (c.commands.front()[0] == '9') {
            look([&](CObjMenu& menu) { EXPECT_EQ(&menu, field().commandMenu) << c.name << ": the menu stays"; });
            key(SDLK_x);
        }
        field().playerCommandMenu(actor);
        EXPECT_EQ(dispatched(), c.commands) << c.name;
        EXPECT_TRUE(allStepsTaken()) << c.name;
    }
}

// A key refused in the command menu or the art menu shows its notice just
// under that menu, left-aligned with it: over none of the menu's items, the
// acting role's card right of the command menu or the tooltip at the
// screen's foot (a notice at the usual place lay over the card's lines).
TEST_F(CommandMenu, ARefusalStandsUnderItsMenuClearOfTheCardAndTheTooltip)
{
    struct Case {
        const char* name;
        std::vector<int> keys; // the last one is refused
        const char* notice;
        bool artMenu;
    };
    const Case cases[] = {
        {"0 without a weapon", {SDLK_0}, "没有武器或武器没有附加武功", false},
        {"1 on the palm, not usable yet", {SDLK_1}, "不能使用该快捷键对应的武功", false},
        {"1 in the art menu on the greyed palm", {SDLK_w, SDLK_1}, "不能使用该快捷键对应的武功", true},
    };
    // Edges that only touch do not count as overlapping: a box from x 10 with width 100 and one
    // starting at x 110 give 110 < 110, which is false.
    const auto overlap = [](const ZYR_RECT& a, const ZYR_RECT& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    const auto boxOf = [](const ZYR_Object& o) {
        return ZYR_RECT{o.getX(), o.getY(), int32_t(o.getWidth()), int32_t(o.getHeight())};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's notice, which would float on for a while.
        while (CObjMsgBox* before = boxWaiting())
            delete before;
        freshField();
        const int16_t actor = lead();
        knows(kLead, {kFist, kPalm});
        // A charge of 5 is out of reach for the lead, whose charge is not raised here, so the palm
        // is refused in the command menu and greyed in the art menu.
        art(kPalm)[SkillField::Charge] = 5;
        role(kLead)[RoleField::ShortcutFirst] = 2; // the palm, slot 1
        role(kLead)[RoleField::Weapon] = -1;
        for (int k : c.keys)
            key(k);
        // Shown, not headless, until the notice has been looked at.
        headlessMode = false;
        // The checks sit in a step that runs later; without this flag a step that never ran would
        // pass unnoticed.
        bool looked = false;
        look([&](CObjMenu& menu) {
            looked = true;
            EXPECT_EQ(&menu, c.artMenu ? field().artMenu : field().commandMenu);
            const CObjMsgBox* notice = boxWaiting();
            ASSERT_NE(notice, nullptr);
            EXPECT_STREQ(notice->getText(), c.notice);
            const ZYR_RECT shown = boxOf(*notice);
            EXPECT_EQ(shown.x, menu.getX());
            // The gap is 6 pixels: a menu at y 20 and 250 high puts the notice at 276.
            EXPECT_EQ(shown.y, menu.getY() + int32_t(menu.getHeight()) + 6);
            EXPECT_FALSE(overlap(shown, boxOf(menu)));
            EXPECT_LE(shown.y + shown.h, menu.tooltipRect.y) << "clear of the tooltip";
            if (!c.artMenu) {
                ASSERT_NE(field().actorStatusPage, nullptr);
                EXPECT_FALSE(overlap(shown, boxOf(*field().actorStatusPage))) << "clear of the card";
            }
            // Switched back inside the step, so the rest of the turn runs headless again.
            headlessMode = true;
        });
        // The art menu needs one Escape more to get back to the command menu, where x rests.
        if (c.artMenu)
            key(SDLK_ESCAPE);
        key(SDLK_x);
        field().playerCommandMenu(actor);
        EXPECT_TRUE(looked);
        EXPECT_EQ(dispatched(), (std::vector<std::string>{"9 a0 art -1 at -1,-1"}));
        EXPECT_TRUE(allStepsTaken());
    }
}

// In the half-real-time battle a menu's tooltip (why a command is greyed)
// stands above the bar's band, where it hides none of the heads, and right
// of the menus at the left; the turn-based battle keeps it at the foot.
TEST_F(CommandMenu, WhileTheBarShowsTheTooltipsStandAboveItsBand)
{
    // dressBattleMenu is given only the menu, so it can learn about the bar only through the
    // current battle; this makes sure that it is the field changed below.
    ASSERT_EQ(currentBattle, &field());
    for (const bool bar : {false, true}) {
        SCOPED_TRACE(bar);
        field().showProgress = bar;
        CObjMenu menu(0);
        menu.set_position(10, 20);
        dressBattleMenu(menu);
        if (!bar) {
            EXPECT_EQ(menu.tooltipRect.y, -1);
            continue;
        }
        const ZYR_RECT& tip = menu.tooltipRect;
        EXPECT_GT(tip.h, 0);
        // Together these bounds keep the tooltip's bottom edge on or above the band, its right
        // edge on the screen and its left edge at 120 or more, past the menus at the left.
        EXPECT_LE(tip.y + tip.h, kProgressBandTop);
        EXPECT_GE(tip.y, 200);
        EXPECT_LE(tip.x + tip.w, 640);
        EXPECT_GE(tip.x, 120) << "clear of the command menu's column";
    }
    field().showProgress = false;
}

// The player's menus stand on the battle's dark board, their tooltips too,
// so that no figure, life bar or cell frame shows through their texts; their
// hot-key letters, and the art menu's shortcut digit, stand in a column of
// their own: inside the box, clear of its border, left of the highlight.
// The acting role's card beside the command menu stands on the same board.
TEST_F(CommandMenu, TheMenusStandOnTheBattlesBoardWithTheirKeysInAColumn)
{
    const int16_t actor = lead();
    knows(kLead, {kFist, kPalm});
    role(kLead)[RoleField::ShortcutFirst] = 2; // the palm, item 1
    role(kLead)[RoleField::Weapon] = -1;
    const ZYR_COLOR letter = paletteColor(48, 255);
    const auto check = [this, letter](CObjMenu& menu, const char* name, int keys) {
        SCOPED_TRACE(name);
        EXPECT_EQ(menu.keyColumn, kBattleKeyColumn);
        EXPECT_EQ(menu.getStyleColor(CObjMenu::COLOUR_FILL), kBattleBoardFill);
        if (menu.getTooltipBox()) {
            EXPECT_EQ(menu.getTooltipBox()->fill, kBattleBoardFill);
        }
        // A white screen under the menu makes anything that shows through visible; on black, a
        // see-through board would pass.
        ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
        menu.draw();
        // The art menu's digit is painted by the hook on this notice, after the menu has drawn
        // itself, so draw alone would leave it out.
        menu.send_message(MSG_NOTICE, NOTICE_AFTER_DRAW, &menu);
        // A spot just inside the right border at half height, away from the item texts; each
        // colour part must be 40 or less.
        for (int value : pixel(menu.getX() + int(menu.getWidth()) - 3, menu.getY() + int(menu.getHeight()) / 2))
            EXPECT_LE(value, 40) << "the board over a white field";
        const CObjButton* first = menu.getItemButton(0);
        ASSERT_NE(first, nullptr);
        std::vector<int> inColumn;
        int astray = 0;
        // Searches the whole screen for the key letters' exact colour. Hits between the border and
        // the buttons are kept by row, and the others count as astray, so a letter running over
        // the border or a button is caught wherever it lands.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (pixel(x, y) == std::array<int, 3>{letter.red, letter.green, letter.blue}) {
                    if (x > menu.getX() + 2 && x < first->getX() - 1)
                        inColumn.push_back(y);
                    else
                        ++astray;
                }
        int itemsWithAKey = 0;
        // Counts items, not pixels: an item has a key if at least one hit lies in the 20 rows from
        // its button's top, however many pixels the letter has.
        for (int k = 0; k < menu.getItemCount(); ++k)
            if (const CObjButton* button = menu.getItemButton(k))
                itemsWithAKey += std::any_of(inColumn.begin(), inColumn.end(), [button](int y) {
                    return y >= button->getY() && y < button->getY() + 20;
                });
        EXPECT_EQ(itemsWithAKey, keys);
        EXPECT_EQ(astray, 0) << "keys over the border or a button";
    };
    look([&](CObjMenu& menu) {
        check(menu, "the command menu", 12);
        CObjMiniStatusPage* card = field().actorStatusPage;
        ASSERT_NE(card, nullptr);
        ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
        card->draw();
        for (int value : pixel(card->getX() + int(card->getWidth()) - 4, card->getY() + int(card->getHeight()) / 2))
            EXPECT_LE(value, 40) << "the card's board over a white field";
    });
    key(SDLK_w);
    look([&](CObjMenu& menu) {
        EXPECT_EQ(&menu, field().artMenu);
        check(menu, "the art menu: the palm's digit", 1);
    });
    key(SDLK_ESCAPE);
    key(SDLK_v);
    look([&](CObjMenu& menu) { check(menu, "the automatic play's first menu", 3); });
    key(SDLK_ESCAPE);
    key(SDLK_x);
    field().playerCommandMenu(actor);
    EXPECT_EQ(dispatched(), (std::vector<std::string>{"9 a0 art -1 at -1,-1"}));
    EXPECT_TRUE(allStepsTaken());
}

// The shortcut passes from one menu to the other only through the role's field: Ctrl+1 on item 1
// stores 2, and digit 1 in the command menu then reads slot 2 and strikes with art 8. The command
// menu must therefore read the field when the key comes, not when the turn starts.
TEST_F(CommandMenu, AShortcutSetInTheArtMenuCountsInTheSameTurn)
{
    const int16_t actor = lead();
    knows(kLead, {kFist, kPalm});
    role(kLead)[RoleField::Weapon] = -1;
    key(SDLK_w);                  // the art menu
    key(SDLK_DOWN);               // the palm, item 1
    ctrlKey(SDLK_1);              // becomes shortcut 1
    key(SDLK_ESCAPE);             // back to the command menu
    key(SDLK_1);                  // and used there at once
    field().playerCommandMenu(actor);
    EXPECT_EQ(role(kLead)[RoleField::ShortcutFirst], 2);
    EXPECT_EQ(dispatched(), (std::vector<std::string>{"1 a0 art 8 at 11,10"}));
    EXPECT_TRUE(allStepsTaken());
}

// The attached art is reached in two ways with different levels: digit 0 in the command menu
// strikes at level index 0, while the attack item and then 0 strikes at index 9. Choosing the own
// arts instead leads to the usual art menu and the fist.
TEST_F(CommandMenu, TheWeaponsAttachedArt)
{
    constexpr int kSword = 40;
    item(kSword)[ItemField::Kind] = ItemKind::Equipment;
    item(kSword)[ItemField::AttachedArt] = kPalm;
    {
        // Digit 0: the attached art at level index 0.
        const int16_t actor = lead();
        role(kLead)[RoleField::Weapon] = kSword;
        key(SDLK_0);
        field().playerCommandMenu(actor);
        EXPECT_EQ(dispatched(), (std::vector<std::string>{"1 a0 art 8 at 11,10"}));
        EXPECT_EQ(recording.records().front().level, 0);
    }
    {
        // The attack item: own arts or the attached one, at level index 9.
        freshField();
        const int16_t actor = lead();
        role(kLead)[RoleField::Weapon] = kSword;
        key(SDLK_w);
        look([](CObjMenu& menu) {
            ASSERT_EQ(menu.getItemCount(), 2);
            EXPECT_EQ(menu.getItemText(0), "&A使用自有武功");
            // rfind from position 0 compares only the beginning, as the art's name follows the
            // fixed text.
            EXPECT_EQ(menu.getItemText(1).rfind("&0使用附加武功：", 0), 0u) << menu.getItemText(1);
        });
        key(SDLK_0);
        field().playerCommandMenu(actor);
        EXPECT_EQ(dispatched(), (std::vector<std::string>{"1 a0 art 8 at 11,10"}));
        EXPECT_EQ(recording.records().front().level, 9);
    }
    {
        // Own arts: the art menu.
        freshField();
        const int16_t actor = lead();
        role(kLead)[RoleField::Weapon] = kSword;
        key(SDLK_w);
        key(SDLK_a);
        look([this](CObjMenu& menu) { EXPECT_EQ(&menu, field().artMenu); });
        key(SDLK_RETURN);
        field().playerCommandMenu(actor);
        EXPECT_EQ(dispatched(), (std::vector<std::string>{"1 a0 art 7 at 11,10"}));
    }
}

// Three keys lead through the automatic play's menus, and the computer acts within the same call,
// so the player is not asked again in this turn.
TEST_F(CommandMenu, AutomaticPlayLetsTheComputerTakeTheTurn)
{
    const int16_t actor = lead();
    key(SDLK_v);
    key(SDLK_s); // 自身
    key(SDLK_a); // 运筹帷幄
    field().playerCommandMenu(actor);
    EXPECT_EQ(at(actor).aiType, 2);
    // What the computer chooses is left open; the test only asks that some command was traced.
    EXPECT_FALSE(traced("command ").empty()) << "the computer acted";
    EXPECT_EQ(field().commandMenu, nullptr);
}

// No key is queued, so the call has to return at once and not open a menu that would wait for one.
TEST_F(CommandMenu, ABattleThatAlreadyEndedShowsNoMenu)
{
    const int16_t actor = lead();
    field().result = 1;
    field().playerCommandMenu(actor);
    EXPECT_EQ(field().commandMenu, nullptr);
    EXPECT_TRUE(dispatched().empty());
}

// The list runs to the last filled slot and keeps gaps as disabled empty lines, so that an item's
// index remains the slot's index, which shortcuts and choices rely on. With room for 10 arts, more
// than 5 lines make two columns: an art in slot 6 is enough, although only two arts are known.
TEST_F(CommandMenu, TheArtMenuListsTheSlotsUpToTheLastArtInTwoColumnsWhenLong)
{
    struct Case {
        const char* name;
        std::vector<int> slots; // art per slot, 0 empty
        int items, columns, width;
    };
    // maxArtsPerRole is 10 here (20 in a first playthrough), half of it 5.
    const Case cases[] = {
        {"two arts", {kFist, kPalm}, 2, 1, 0},
        {"a gap stays an empty disabled line", {kFist, 0, kPalm}, 3, 1, 0},
        {"five slots: one column", {kFist, 0, 0, 0, kPalm}, 5, 1, 0},
        {"six slots: two columns 540 wide", {kFist, 0, 0, 0, 0, kPalm}, 6, 2, 540},
    };
    for (const Case& c : cases) {
        freshField();
        gameData.maxArtsPerRole = 10;
        const int16_t actor = lead();
        // Clears all ten slots, since lead has already put the fist into one of them.
        for (int k = 0; k < 10; ++k)
            role(kLead)[RoleField::ArtFirst + k] = 0;
        for (size_t k = 0; k < c.slots.size(); ++k) {
            role(kLead)[RoleField::ArtFirst + int(k)] = int16_t(c.slots[k]);
            role(kLead)[RoleField::ArtExperienceFirst + int(k)] = 900;
        }
        int items = 0, columns = 0, width = 0;
        bool gapDisabled = true;
        look([&](CObjMenu& menu) {
            items = menu.getItemCount();
            columns = menu.columns;
            width = int(menu.getWidth());
            for (size_t k = 0; k < c.slots.size(); ++k)
                if (c.slots[k] == 0)
                    gapDisabled = gapDisabled && !menu.isItemEnabled(int(k)) && menu.getItemText(int(k)).empty();
        });
        key(SDLK_ESCAPE);
        // Calls the art menu directly, with a command made by hand, so no command menu lies
        // beneath and Escape ends the call with -1.
        attack_info command(actor);
        command.command = CMD_ATTACK;
        EXPECT_EQ(field().chooseArtMenu(command), -1) << c.name;
        EXPECT_EQ(items, c.items) << c.name;
        EXPECT_EQ(columns, c.columns) << c.name;
        // A width of 0 in the table means that the width is not checked.
        if (c.width) {
            EXPECT_EQ(width, c.width) << c.name;
        }
        EXPECT_TRUE(gapDisabled) << c.name;
        EXPECT_EQ(field().artMenu, nullptr) << c.name;
    }
}

// With nothing to list the result is the same -1 as after Escape, but without a menu opening: no
// key is queued to close one.
TEST_F(CommandMenu, ARoleWithoutArtsGetsNoArtMenu)
{
    const int16_t actor = put(30, 0, 10, 10);
    attack_info command(actor);
    EXPECT_EQ(field().chooseArtMenu(command), -1);
    EXPECT_EQ(field().artMenu, nullptr);
}

// The level shown is experience / 100 + 1: 0 gives 1, 150 gives 2, 300 gives 4, and both 900 and
// 999 give 10. It is padded so that the columns stay aligned, and an area type without a sign
// leaves two blanks in its place.
TEST_F(CommandMenu, TheArtLinesAndTooltips)
{
    const int16_t actor = lead();
    std::snprintf(art(kFist).text(SkillField::Name), 10, "%s", "ABCD");
    struct Case {
        const char* name;
        int areaType;
        int experience;
        const char* expected; // the power follows, 5 wide
    };
    const Case cases[] = {
        {"a point, level 1", 0, 0, "ABCD        1 点"},
        {"a diamond, level 2", 4, 150, "ABCD        2 菱"},
        {"a pinwheel, level 10", 12, 900, "ABCD       10 卍"},
        {"level 10 at 999", 7, 999, "ABCD       10 田"},
        {"a type above 100 reads 点", 101, 300, "ABCD        4 点"},
        {"a type without a name", 14, 0, "ABCD        1   "},
    };
    for (const Case& c : cases) {
        art(kFist)[SkillField::AreaType] = int16_t(c.areaType);
        char power[8];
        // The power is worked out by the game's own rule, as the test is about the line's layout
        // and not the number.
        std::snprintf(power, sizeof power, "%5d", getRoleSkillPower(kLead, kFist));
        EXPECT_EQ(artMenuLine(kLead, kFist, c.experience), std::string(c.expected) + power) << c.name;
    }
    // An art of -1 gives an empty line, not a line with blanks and a power.
    EXPECT_EQ(artMenuLine(kLead, -1, 0), "");

    constexpr int kNovice = 881;
    // 40000 is above 32767, the highest value of the signed 16-bit field, and is stored as 40000 -
    // 65536 = -25536. The tooltip has to read it back as unsigned to show the price.
    art(kNovice)[SkillField::DamageKind] = int16_t(uint16_t(40000));
    const std::string tip = artMenuTooltip(kNovice);
    const std::string price = "需要银两40000。";
    // Stops the test first if the tooltip is shorter than the price text, as the unsigned
    // subtraction below would wrap around.
    ASSERT_GE(tip.size(), price.size());
    EXPECT_EQ(tip.substr(tip.size() - price.size()), price);
    EXPECT_EQ(artMenuTooltip(kFist).find("需要银两"), std::string::npos);
    (void)actor;
}

} // namespace
