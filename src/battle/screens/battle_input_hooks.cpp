/*
 * Message hooks for the battle's command menu and art menu, with the rule for giving a battle up.
 * The command hook forwards some mouse and key messages to the battle and returns 1 for those and
 * for F4; otherwise it returns 0, as the art hook does throughout. Both work on currentBattle and
 * make a choice by setting the menu's current item before ending its modal loop.
 */
#include "battle/screens/battle_input_hooks.h"

#include "base/zyr_color.h"
#include "battle/field/obj_battle.h"
#include "battle/screens/battle_menus.h"
#include "graphics/graph_interface.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/rules/role_growth.h"

#include <cstdio>

namespace {

constexpr int32_t kGiveUpRounds = 20;
constexpr int32_t kShortcutDigitSize = 16;
constexpr int32_t kShortcutDigitPalette = 48;
constexpr int32_t kShortcutCount = 3;
// A button's hot-key letter stands this far left of the place it is given.
constexpr int32_t kLetterLeftOfCorner = 2;

// The actor's record, or null.
RoleRecord* actorRecord(const CObjBattle& battle, const CBattleRole** role)
{
    *role = battle.roleAt(battle.currentActor);
    return *role ? gameData.role((*role)->roleNumber) : nullptr;
}

// The shortcut digits beside the arts they name, where a hot-key letter of
// the art's button would stand: in the menu's key column.
void drawShortcutDigits(CObjBattle& battle)
{
    CGraphInterface* screen = ScreenSurface;
    const CBattleRole* role = nullptr;
    const RoleRecord* record = actorRecord(battle, &role);
    if (!screen || !record || !battle.artMenu)
        return;
    const ZYR_COLOR colour = paletteColor(kShortcutDigitPalette, 255);
    for (int32_t n = 1; n <= kShortcutCount; ++n) {
        const int32_t slot = shortcutSlot(*record, n);
        // A shortcut without a slot, or a slot without a button, draws no digit.
        const CObjButton* button = slot >= 0 ? battle.artMenu->getItemButton(slot) : nullptr;
        if (!button)
            continue;
        screen->setChineseFont(nullptr, kShortcutDigitSize);
        screen->setEnglishFont("resource/consola.ttf", kShortcutDigitSize);
        char digit[12];
        std::snprintf(digit, sizeof digit, "%d", int(n));
        screen->drawShadowText(button->getX() + button->hotKeyOffset - kLetterLeftOfCorner, button->getY(), digit,
                               &colour);
        screen->setDefaultFonts();
    }
}

} // namespace

bool battleMayBeGivenUp(const CObjBattle& battle)
{
    // A count of 20 still refuses and 21 allows. Mode 1 looks at the battle's rounds; in mode 2 a
    // single role past 20 rounds of its own is enough, on either side and alive or not.
    if (gameData.battleMode == 1)
        return battle.roundCount > kGiveUpRounds;
    if (gameData.battleMode == 2)
        for (const CBattleRole* role : battle.roles)
            if (role && role->ownRounds > kGiveUpRounds)
                return true;
    return false;
}

bool giveUpBattle(CObjBattle& battle)
{
    // A replay plays as it was recorded: its bar stops it.
    if (battle.playback || !battleMayBeGivenUp(battle))
        return false;
    battle.result = 2;
    // The result is set before the key goes out, so whatever Escape sets off already finds it.
    // Without modifiers, Escape falls through onCommandMenuMessage with 0 and is not forwarded to
    // the battle.
    if (CObjMenu* menu = battle.commandMenu; menu && menu->isEnabled()) {
        KeyMessageData escape{KEYSYM_ESCAPE, 0};
        menu->send_message(MSG_KEY, KEY_PRESS, &escape);
    }
    return true;
}

int32_t onCommandMenuMessage(int32_t type, int32_t code, void* data)
{
    CObjBattle* battle = currentBattle;
    if (!battle)
        return 0;
    if (type == MSG_MOUSE) {
        // During a drag the battle gets every mouse message, even a right click or one over the
        // focused object, which would otherwise be left to the menu.
        if (battle->dragging) {
            battle->send_message(type, code, data);
            return 1;
        }
        const MouseMessageData* at = static_cast<const MouseMessageData*>(data);
        const bool onFocused = at && currentFocusedObj && currentFocusedObj->hit_test(at->x, at->y);
        if (onFocused || code == MOUSE_RCLICK)
            return 0;
        battle->send_message(type, code, data);
        return 1;
    }
    if (type != MSG_KEY || !data)
        return 0;
    const KeyMessageData& key = *static_cast<const KeyMessageData*>(data);
    // Tested before the press check, so releases are forwarded as well, and Ctrl or Alt with a
    // digit reaches the battle instead of making a quick choice.
    if ((key.modifiers & (kCtrlModifiers | kAltModifiers)) != 0 || key.key == KEYSYM_F1) {
        battle->send_message(type, code, data);
        return 1;
    }
    if (code != KEY_PRESS)
        return 0;
    if (key.key >= '0' && key.key <= '3') {
        if (CObjMenu* menu = battle->commandMenu) {
            menu->current = quickChoiceOfDigit(key.key);
            menu->end_modal_loop();
        }
        return 0;
    }
    if (key.key == KEYSYM_F4) {
        // F4 counts as handled even when giving up is refused.
        giveUpBattle(*battle);
        return 1;
    }
    return 0;
}

int32_t onArtMenuMessage(int32_t type, int32_t code, void* data)
{
    CObjBattle* battle = currentBattle;
    if (!battle || !battle->artMenu)
        return 0;
    CObjMenu& menu = *battle->artMenu;
    if (type == MSG_NOTICE && code == NOTICE_AFTER_DRAW) {
        // The notice names the object drawn; only the menu's own brings out the digits.
        if (data == &menu)
            drawShortcutDigits(*battle);
        return 0;
    }
    if (type != MSG_KEY || code != KEY_PRESS || !data)
        return 0;
    const KeyMessageData& key = *static_cast<const KeyMessageData*>(data);
    if (key.key < '1' || key.key > '3')
        return 0;
    const int32_t n = key.key - '0';
    const CBattleRole* role = nullptr;
    const RoleRecord* record = actorRecord(*battle, &role);
    if (!record)
        return 0;
    const int32_t slot = shortcutSlot(*record, n);
    // Ctrl with a digit assigns instead of choosing. With item 4 highlighted, Ctrl+2 passes slot 4
    // for shortcut 2, or -1 if that shortcut already names slot 4. For a computer-led role nothing
    // is changed.
    if ((key.modifiers & kCtrlModifiers) != 0) {
        const int32_t c = menu.current;
        if (c >= 0 && !role->isNpc) {
            setRoleSkillHotkey(role->roleNumber, slot == c ? -1 : c, n);
            menu.invalidate();
        }
        return 0;
    }
    // A slot outside the menu's items is ignored silently. A disabled item shows the refusal and
    // leaves the modal loop running.
    if (slot >= 0 && slot < menu.getItemCount()) {
        if (menu.isItemEnabled(slot)) {
            menu.current = slot;
            menu.end_modal_loop();
        } else {
            showMenuRefusal(menu, "不能使用该快捷键对应的武功");
        }
    }
    return 0;
}
