// The player's turn: the command menu beside the field and the attack with
// its art menu.  Each choice either opens a sub-menu, which returns whether
// the player backed out (the menu comes back) or dispatched a command (the
// action is done), or dispatches a command of its own.  Walking does not end
// the action: the role walks and the menu comes back; Escape takes the walk
// back.
#include "battle/field/obj_battle.h"

#include "base/zyr_color.h"
#include "battle/commands/command_dispatch.h"
#include "battle/loop/action_order.h"
#include "battle/loop/battle_scripts.h"
#include "battle/rules/art_records.h"
#include "battle/screens/battle_input_hooks.h"
#include "battle/screens/battle_menus.h"
#include "battle/screens/mini_status_page.h"
#include "files/record_layouts.h"
#include "graphics/rich_text.h"
#include "platform/sdl_platform.h"
#include "ui/loop/event_source.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_menu.h"
#include "world/bindings/script_skills.h"
#include "world/maps/mode_switching.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"
#include "world/rules/item_use.h"
#include "world/rules/role_growth.h"
#include "world/rules/suit_rules.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int32_t kCommandMenuX = 10;
constexpr int32_t kCommandMenuY = 20;
constexpr int32_t kSubMenuX = 80;
constexpr int32_t kSubMenuY = 20;
constexpr int32_t kTwoColumnWidth = 540;
constexpr int32_t kRefusalMs = 2000;
// The gap between a menu and the refusal notice under it.
constexpr int32_t kRefusalGap = 6;
// A menu's tooltip box, its common size; above the half-real-time bar it
// keeps this gap to the bar's band and stands at the screen's right, clear
// of the menus at the left.
constexpr int32_t kTooltipWidth = 500, kTooltipHeight = 54;
constexpr int32_t kTooltipGap = 4;
constexpr int32_t kNoviceArt = 881;
constexpr const char* kTargetScript = "使用武功时的处理";

// The values are the items' positions in the command menu and the indexes into kCommandTexts, so
// the enum and the table must change together.
enum CommandItem : int32_t {
    ITEM_MOVE = 0,
    ITEM_ATTACK = 1,
    ITEM_POISON = 2,
    ITEM_DETOX = 3,
    ITEM_HEAL = 4,
    ITEM_ITEMS = 5,
    ITEM_WAIT = 6,
    ITEM_STATUS = 7,
    ITEM_CHARGE = 8,
    ITEM_REST = 9,
    ITEM_CHANGE_ART = 10,
    ITEM_AUTO = 11,
    kCommandItems = 12,
};

const char* const kCommandTexts[kCommandItems] = {"移动&Q", "攻击&W", "用毒&E", "解毒&R", "医疗&A", "物品&S",
                                                   "等待&D", "状态&F", "蓄力&Z", "休息&X", "运功&C", "自动&V"};

// The learnt-art slots a role has (the game's number, at most the record's).
int32_t artSlotCount()
{
    // The game's number may be set higher than the record has room for; the clamp keeps the loops
    // over the slots inside the record.
    return std::clamp(gameData.maxArtsPerRole, 0, kLearnedArtSlots);
}

bool knowsAnArt(const RoleRecord& record)
{
    // Empty slots can lie between filled ones, so the search does not stop at the first empty
    // slot.
    for (int32_t k = 0; k < artSlotCount(); ++k)
        if (record[RoleField::ArtFirst + k] > 0)
            return true;
    return false;
}

// The one-character names of the area types in the art menu.
const char* areaTypeName(int32_t type)
{
    static const char* const kNames[] = {"点", "线", "十", "面", "菱", "全", "自",
                                         "田", "井", "米", "楔", "角", "卍"};
    // A type outside the table gives an empty name, which artMenuLine pads with blanks so that the
    // power still lines up.
    return type >= 0 && type < int32_t(std::size(kNames)) ? kNames[type] : "";
}

// The art attached to the role's weapon, or -1 (no weapon, an item outside
// the table).
int16_t attachedArt(const RoleRecord& record)
{
    const ItemRecord* item = wornItem(record[RoleField::Weapon]);
    return item ? (*item)[ItemField::AttachedArt] : int16_t(-1);
}

// The level index 0..9 of a learnt art's experience (900 and more: the top).
int16_t levelIndex(int16_t experience)
{
    // 0 to 99 give 0, 250 gives 2, 900 gives 9; a negative experience is clamped to 0.
    return int16_t(std::clamp(experience / 100, 0, 9));
}

// The command menu's choice as the table counts it: in half-real-time mode
// "等待" is not in the menu, and the items after it count as if it were.
int32_t commandOfChoice(int32_t choice)
{
    // With the waiting item removed, the status item stands at 6 and is returned as 7, its
    // ITEM_STATUS value. Escape's -1 and the quick choices from 100 up pass unchanged.
    if (gameData.battleMode == 2 && choice >= ITEM_WAIT && choice < kAttachedArtChoice)
        return choice + 1;
    return choice;
}

} // namespace

const ZYR_COLOR kBattleBoardFill(1, 1, 1, 224);

void dressBattleMenu(CObjMenu& menu)
{
    menu.setStyleColor(CObjMenu::COLOUR_FILL, kBattleBoardFill);
    menu.keyColumn = kBattleKeyColumn;
    // The tooltip (a command's use, or why it is greyed) keeps above the
    // half-real-time bar: at the screen's foot it would hide the heads.
    if (currentBattle && currentBattle->showProgress && menu.tooltipRect.y < 0)
        menu.tooltipRect = ZYR_RECT{kLogicalScreenWidth - kTooltipWidth - 10,
                                    kProgressBandTop - kTooltipGap - kTooltipHeight, kTooltipWidth, kTooltipHeight};
}

void showMenuRefusal(const CObjMenu& menu, const char* text)
{
    const ZYR_COLOR yellow(255, 255, 0, 255);
    // The notice's box is its text laid out at 20 with 3 pixels round it.
    const int32_t height = layoutRichText(text, 20, 600).h + 6;
    const int32_t top = menu.getY() + int32_t(menu.getHeight()) + kRefusalGap;
    // The room under the menu ends at the top of the tooltip box when that has a place of its own,
    // otherwise at the bottom of the screen.
    const int32_t foot = menu.tooltipRect.y >= 0 ? menu.tooltipRect.y : kLogicalScreenHeight;
    if (top + height > foot) {
        showFloatingMessage(text, &yellow, kRefusalMs, nullptr, 0);
        return;
    }
    const ZYR_RECT under{menu.getX(), top, 0, 0};
    showFloatingMessage(text, &yellow, kRefusalMs, &under, 0);
}

int32_t runBattleMenu(CObjMenu& menu)
{
    dressBattleMenu(menu);
    const int32_t chosen = menu.show(true, false, true);
    return gameQuitting ? -1 : chosen;
}

std::string artMenuLine(int16_t role, int32_t art, int32_t experience)
{
    const SkillRecord* skill = battleArt(art);
    if (!skill)
        return std::string();
    const std::string name(artName(art));
    const int32_t type = (*skill)[SkillField::AreaType];
    const int32_t power = getRoleSkillPower(role, art);
    char line[96];
    // Types above 100 lie outside the name table, so their character is written into the format;
    // the columns are otherwise the same in both branches.
    if (type > 100)
        std::snprintf(line, sizeof line, "%-10s %2d 点%5d", name.c_str(), artLevel(experience), power);
    else
        std::snprintf(line, sizeof line, "%-10s %2d %2s%5d", name.c_str(), artLevel(experience), areaTypeName(type),
                      power);
    return line;
}

std::string artMenuTooltip(int32_t art)
{
    const char* description = describeSkill(art, false, false);
    std::string tooltip = description ? description : "";
    // For this one art the number that artDamageKind yields is shown as a price in silver, added
    // after the ordinary description.
    if (art == kNoviceArt)
        if (const SkillRecord* skill = battleArt(art)) {
            char price[48];
            std::snprintf(price, sizeof price, "需要银两%d。", int(artDamageKind(*skill)));
            tooltip += price;
        }
    return tooltip;
}

// Runs one role's turn as a loop over a single command menu: prepare the menu, wait for a choice,
// carry it out, and come back unless an action was dispatched or the battle has a result. The menu
// object is kept for the whole turn and deleted when the loop ends.
void CObjBattle::playerCommandMenu(int16_t i)
{
    CBattleRole* role = roleAt(i);
    const RoleRecord* stored = role ? gameData.role(role->roleNumber) : nullptr;
    if (result != 0 || !stored)
        return;
    // A copy taken at the start of the turn. The greyed items and the weapon's attached art are
    // judged by it, so except for the move item they are not worked out again during the turn.
    const RoleRecord record = *stored;
    // Menus and commands can end with the battle object destroyed; the id lets is_object_alive be
    // asked without touching the object.
    const uint32_t id = getId();

    delete commandMenu;
    commandMenu = new CObjMenu(kCommandItems, kCommandTexts, nullptr, nullptr, nullptr);
    const int16_t stamina = record[RoleField::Stamina];
    // Only ever switches items off: an item whose condition is false keeps the state the menu was
    // built with.
    const auto disable = [&](int32_t item, bool off, const char* tooltip) {
        if (off)
            commandMenu->setItem(item, nullptr, tooltip, nullptr, 0);
    };
    disable(ITEM_ATTACK, !knowsAnArt(record) || stamina < 10, "禁用，因为不会任何武功或体力不够10");
    disable(ITEM_POISON, role->totalPoisoning < 1 || stamina < 30, "禁用，因为不会用毒或体力不够30");
    disable(ITEM_DETOX, role->totalDetox < 1 || stamina < 50, "禁用，因为不会医毒或体力不够50");
    disable(ITEM_HEAL, role->totalHealing < 1 || stamina < 50, "禁用，因为不会医疗或体力不够50");
    disable(ITEM_CHARGE, role->charge > 9, "禁用，因为蓄力槽已满");
    const bool inParty = std::find(std::begin(gameData.TeamList), std::end(gameData.TeamList), role->roleNumber) !=
                         std::end(gameData.TeamList);
    // Changing the art needs a party member with no channel rounds left, a Force of at least 1000
    // and a stamina of at least 10.
    disable(ITEM_CHANGE_ART,
            !inParty || role->channelRounds != 0 || record[RoleField::Force] <= 999 || stamina <= 9, nullptr);
    commandMenu->set_message_hook(onCommandMenuMessage);
    commandMenu->set_position(kCommandMenuX, kCommandMenuY);
    // Must come after the greying above, which addresses the items by their CommandItem value;
    // removing this one first would shift the later items, and charge and change art would miss
    // their targets.
    if (gameData.battleMode == 2)
        commandMenu->removeItem(ITEM_WAIT);
    role->actsAgain = 0;

    for (;;) {
        role = roleAt(i);
        // Judged again on every pass because walking returns to this menu: after 3 of 5 steps the
        // item stays usable, after 5 of 5 it is greyed. Taking the walk back enables it again.
        commandMenu->setItemEnabled(ITEM_MOVE, role->stepsWalked < role->totalMoveSteps);
        uiState = BATTLE_UI_COMMAND_MENU;
        freeView = true;
        delete actorStatusPage;
        actorStatusPage = new CObjMiniStatusPage(i, this);
        actorStatusPage->place(0, 1);
        const int32_t choice = commandOfChoice(runBattleMenu(*commandMenu));
        // Has to come before the lines below, since they all touch members of the battle.
        if (!is_object_alive(id))
            return;
        // Hidden and disabled but not deleted: the refusal notices still read its position, and
        // the next pass runs it again.
        commandMenu->set_visible(false);
        commandMenu->set_enabled(false);
        freeView = false;
        uiState = BATTLE_UI_IDLE;
        delete actorStatusPage;
        actorStatusPage = nullptr;
        delete cursorStatusPage;
        cursorStatusPage = nullptr;
        // The game ends: its loops return at once and no choice comes.
        if (result != 0 || gameQuitting)
            break;

        if (choice == kAttachedArtChoice) {
            const int16_t art = attachedArt(record);
            // This command is never dispatched; it only gives mayUseArt an actor to judge the art
            // by.
            attack_info probe(i);
            if (!isWornSlotFilled(record[RoleField::Weapon]) || art < 1)
                showMenuRefusal(*commandMenu, "没有武器或武器没有附加武功");
            else if (!mayUseArt(probe, art))
                showMenuRefusal(*commandMenu, "不能使用武器附加的武功");
            else if (!attackMenu(i, 0))
                break;
            continue;
        }
        if (choice > kAttachedArtChoice && choice <= kLastShortcutChoice) {
            // The shortcuts as they are now: the art menu may have set one
            // earlier in this very turn.
            const RoleRecord& now = *stored;
            // Key '2' arrives as 102 and asks for shortcut 2. The slot that comes back counts from
            // 0, while attackMenu counts from 1 and keeps 0 for the attached art, hence the slot +
            // 1 below.
            const int32_t slot = shortcutSlot(now, choice - kAttachedArtChoice);
            // A shortcut that is not set, or whose slot is now empty, brings the menu back without
            // a notice.
            if (slot < 0 || now[RoleField::ArtFirst + slot] <= 0)
                continue;
            attack_info probe(i);
            if (!mayUseArt(probe, now[RoleField::ArtFirst + slot]))
                showMenuRefusal(*commandMenu, "不能使用该快捷键对应的武功");
            else if (!attackMenu(i, int16_t(slot + 1)))
                break;
            continue;
        }
        if (choice < 0) {
            // Escape: a walk of this turn is taken back.
            role = roleAt(i);
            if (role->stepsWalked != 0) {
                // The sprite is taken off before the position changes and put back after it. The
                // old cell is cleared only if it still holds this role, so another role's entry is
                // not wiped.
                placeRoleSprite(i, false, nullptr);
                if (onBattleGrid(role->x, role->y) && cellRoles[battleCell(role->x, role->y)] == i)
                    cellRoles[battleCell(role->x, role->y)] = -1;
                role->setPosition(role->turnStartX, role->turnStartY);
                if (onBattleGrid(role->x, role->y))
                    cellRoles[battleCell(role->x, role->y)] = i;
                role->stepsWalked = 0;
                placeRoleSprite(i, true, nullptr);
            }
            // The selection returns to the first item, the move command.
            commandMenu->current = 0;
            centreViewOnActor();
            continue;
        }

        set_focus(false);
        // True ends the turn. The sub-menus return whether the player backed out, so their answers
        // are negated; walking and the status page set it to false themselves.
        bool done = true;
        switch (choice) {
        case ITEM_MOVE:
            moveMenu(i);
            done = false;
            break;
        case ITEM_ATTACK: done = !attackMenu(i, -1); break;
        case ITEM_POISON: done = !poisonMenu(i); break;
        case ITEM_DETOX: done = !detoxMenu(i); break;
        case ITEM_HEAL: done = !healMenu(i); break;
        case ITEM_ITEMS: done = !itemMenu(i); break;
        case ITEM_STATUS:
            statusMenu(i);
            done = false;
            break;
        case ITEM_CHANGE_ART: done = !changeArtMenu(i); break;
        case ITEM_WAIT:
        case ITEM_CHARGE:
        case ITEM_REST: {
            attack_info command(i);
            // Waiting, charging and resting need no target, so the command is complete with its
            // kind alone and is dispatched at once.
            command.command = choice == ITEM_WAIT ? CMD_WAIT : choice == ITEM_CHARGE ? CMD_CHARGE : CMD_REST;
            battleRoleAIControl(command);
            break;
        }
        case ITEM_AUTO:
            chooseAutoMode(i);
            // The turn ends only if the choice left this role, or the whole battle, under
            // automatic control; the AI then plays this very turn. Otherwise the menu comes back.
            done = roleAt(i)->aiType != 0 || autoBattleAi != 0;
            if (done)
                runAITurn(i);
            break;
        default: done = false; break;
        }
        if (!is_object_alive(id))
            return;
        // A result ends the turn even if the last sub-menu was backed out of.
        if (done || result != 0)
            break;
    }
    delete commandMenu;
    commandMenu = nullptr;
}

// Makes one or two attacks, each in the same steps: the full strike question when the charge
// allows it, the art, the target from the script, then the dispatch. A shortcut of -1 asks for the
// art, 0 takes the weapon's attached art and s above 0 learned slot s. Returns true only if no
// attack was dispatched, which lets the command menu come back.
bool CObjBattle::attackMenu(int16_t i, int16_t shortcut)
{
    const CBattleRole* actor = roleAt(i);
    const RoleRecord* stored = actor ? gameData.role(actor->roleNumber) : nullptr;
    if (!stored)
        return true;
    const RoleRecord record = *stored;
    const uint32_t id = getId();
    attack_info command(i);
    command.command = CMD_ATTACK;
    command.attacksTwice = uint8_t(record[RoleField::DoubleAttack]);
    // Only the exact value 1 grants the second attack.
    const int32_t attacks = record[RoleField::DoubleAttack] == 1 ? 2 : 1;
    bool backedOut = true;

    // The art the menu was opened on: 0 the weapon's attached art, s above 0
    // the art of learned slot s (counted from 1).
    const auto shortcutArt = [&](int16_t s) -> int16_t {
        if (s == 0)
            return attachedArt(record);
        if (s > 0 && s <= kLearnedArtSlots)
            return record[RoleField::ArtFirst + s - 1];
        return -1;
    };

    // Checked before each attack because the first one can kill the actor or decide the battle,
    // and then there is no second.
    for (int32_t a = 0; a < attacks && roleAt(i)->alive && result == 0; ++a) {
        int16_t art = -1;
        int16_t level = 0;
        uint8_t fullStrike = 0;
        command.attackIndex = uint8_t(a);
        // Escape in any menu: the first attack is not made; the second ends the turn.
        const bool escapeAnswer = a == 0;

        // Asked only before the first attack, with a charge of 10 or more, and not when the
        // shortcut already names a special skill. The second attack is therefore never a full
        // strike.
        if (a == 0 && roleAt(i)->charge > 9 && !(shortcut >= 0 && isSpecialSkill(shortcutArt(shortcut)))) {
            static const char* const kItems[] = {"正常攻击&a", "全力一击&s"};
            static const char* const kTips[] = {"正常攻击，正常攻击威力", "耗尽所有气格使攻击威力大增。"};
            CObjMenu strike(2, kItems, kTips, nullptr, nullptr);
            strike.set_position(kSubMenuX, kSubMenuY);
            const int32_t chosen = runBattleMenu(strike);
            if (!is_object_alive(id))
                return escapeAnswer;
            if (chosen < 0)
                return escapeAnswer;
            fullStrike = chosen == 1 ? 1 : 0;
        }

        // Runs again only when the script gave no valid target; each pass chooses the art anew but
        // keeps the answer to the full strike question.
        for (;;) {
            art = -1;
            if (shortcut > 0) {
                art = shortcutArt(shortcut);
                level = levelIndex(record[RoleField::ArtExperienceFirst + shortcut - 1]);
            } else if (shortcut == 0 && isWornSlotFilled(record[RoleField::Weapon]) && attachedArt(record) >= 0) {
                art = attachedArt(record);
                level = 0;
            } else {
                const int16_t attached = attachedArt(record);
                // The question between own and attached art appears only if the attached one can
                // be used now; otherwise the player goes straight to the art menu.
                if (attached > 0 && mayUseArt(command, attached)) {
                    char second[64];
                    std::snprintf(second, sizeof second, "&0使用附加武功：%s", std::string(artName(attached)).c_str());
                    const char* description = describeSkill(attached, false, false);
                    const std::string tip = description ? description : "";
                    const char* items[] = {"&A使用自有武功", second};
                    const char* tips[] = {"", tip.c_str()};
                    CObjMenu which(2, items, tips, nullptr, nullptr);
                    which.set_position(kSubMenuX, kSubMenuY);
                    const int32_t chosen = runBattleMenu(which);
                    if (!is_object_alive(id) || chosen < 0)
                        return escapeAnswer;
                    if (chosen == 1) {
                        art = attached;
                        level = 9;
                    }
                }
                // Still negative when the player picked the own arts or was not asked; the art
                // then comes from the learned slots.
                if (art < 0) {
                    const int32_t slot = chooseArtMenu(command);
                    if (!is_object_alive(id) || slot < 0)
                        return escapeAnswer;
                    art = record[RoleField::ArtFirst + slot];
                    level = levelIndex(record[RoleField::ArtExperienceFirst + slot]);
                }
            }

            command.art = art;
            command.level = level;
            command.fullStrike = fullStrike;
            command.extraArea = uint8_t(roleAt(i)->extraAttackArea);
            // Comes after the command has its art, level, strike and extra area, so that the
            // preview starts from complete data while the script lets a target be found.
            beginCommandPreview(command);
            // The script gets the level counted from 1, so the level index 9 is passed as 10. Its
            // answer holds the target's column under key 0 and its row under key 1.
            const VELTCollection answer = battleScriptCollection(kTargetScript, {i, art, level + 1, -1, -1});
            if (!is_object_alive(id))
                return escapeAnswer;
            previewHitsReady = false;
            const double* x = answer.find(0);
            const double* y = answer.find(1);
            // A missing coordinate becomes -1 and fails the range test below. The values stay
            // doubles until that test has passed, so nothing out of range is converted to int16_t.
            const double cx = x ? roundHalfAway(*x) : -1, cy = y ? roundHalfAway(*y) : -1;
            // A target off the field is no target: the art is chosen again.
            if (answer.size() < 2 || !(cx >= 0 && cx < kBattleGridSize) || !(cy >= 0 && cy < kBattleGridSize)) {
                // Without this the next pass would take the same shortcut again instead of letting
                // the player choose another art.
                shortcut = -1;
                continue;
            }
            command.targetX = int16_t(cx);
            command.targetY = int16_t(cy);
            break;
        }

        if (art > 0) {
            turnArt = art;
            battleRoleAIControl(command);
            if (!is_object_alive(id))
                return false;
            // From here on an attack has been made: escaping from the second one ends the turn and
            // no longer brings the command menu back.
            backedOut = false;
            // A special skill uses up the whole turn, even for a role with two attacks.
            if (isSpecialSkill(art))
                return backedOut;
        }
        // The shortcut holds for the first attack only; the second asks for its art.
        shortcut = -1;
    }
    return backedOut;
}

// Returns the chosen learned slot, counted from 0, or -1 for Escape, for a role without a record
// or arts, and for a battle that ended during the menu.
int32_t CObjBattle::chooseArtMenu(attack_info& command)
{
    const CBattleRole* actor = roleAt(command.actor);
    const RoleRecord* stored = actor ? gameData.role(actor->roleNumber) : nullptr;
    if (!stored)
        return -1;
    const RoleRecord record = *stored;
    int32_t listed = 0;
    for (int32_t k = 0; k < artSlotCount(); ++k)
        if (record[RoleField::ArtFirst + k] > 0)
            listed = k + 1;
    if (listed == 0)
        return -1;

    const uint32_t id = getId();
    delete artMenu;
    artMenu = new CObjMenu(0);
    for (int32_t k = 0; k < listed; ++k) {
        const int16_t art = record[RoleField::ArtFirst + k];
        if (art <= 0 || !battleArt(art)) {
            // A blank, disabled item holds the place of an empty or unknown art, so that an item's
            // index is still its slot number.
            artMenu->addItem("", "", nullptr, 0);
            continue;
        }
        const std::string line = artMenuLine(actor->roleNumber, art, record[RoleField::ArtExperienceFirst + k]);
        const std::string tooltip = artMenuTooltip(art);
        // An art that cannot be used now is still listed, but disabled.
        artMenu->addItem(line.c_str(), tooltip.c_str(), nullptr, mayUseArt(command, art) ? 1 : 0);
    }
    freezeView();
    artMenu->set_position(kSubMenuX, kSubMenuY);
    // More than half the slots in use switches to two columns: with 10 slots, a sixth listed item
    // does it.
    if (listed > artSlotCount() / 2) {
        artMenu->columns = 2;
        artMenu->set_size(kTwoColumnWidth, 0);
    }
    artMenu->set_message_hook(onArtMenuMessage);
    const int32_t chosen = runBattleMenu(*artMenu);
    if (!is_object_alive(id))
        return -1;
    // Pairs with the freezeView before the menu; only when the battle object is gone is it
    // skipped, as there is then no view to release.
    unfreezeView();
    delete artMenu;
    artMenu = nullptr;
    return chosen >= 0 && chosen < listed ? chosen : -1;
}
