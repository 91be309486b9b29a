// The command menu's sub-menus for commands that need an item, an art or a
// target: items (medicine and hidden weapons), the change of internal or
// light art, healing, detox and poison.  Each builds one command for the
// actor, asks for what it needs and either dispatches it (false) or tells the
// command menu to come back (true: backed out, or a choice that is no valid
// target).
#include "battle/field/obj_battle.h"

#include "base/zyr_color.h"
#include "battle/commands/command_dispatch.h"
#include "battle/field/attack_area.h"
#include "battle/rules/art_records.h"
#include "battle/screens/battle_callouts.h"
#include "battle/screens/battle_menus.h"
#include "files/record_layouts.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "graphics/rich_text.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSubMenuX = 80;
constexpr int32_t kSubMenuY = 20;
constexpr int32_t kArtListY = 50;
constexpr int32_t kArtListRows = 10;
constexpr int32_t kArtNameBytes = 20;
// The other single-target commands take their reach from the role, but giving medicine uses this
// one for all roles.
constexpr int32_t kMedicineReach = 3;
// Passed as the size of the diamond in healMenu, not as a reach.
constexpr int32_t kGroupHealSize = 3;
// Stands where a team number is expected, so it must differ from any real team: oneRoleCommandMenu
// compares with it to choose between its two team tests.
constexpr int32_t kOtherSide = -1;
// With this passive buff a role may give its medicine to an ally.
constexpr double kGiveMedicineBuff = 780;
// A revived role whose internal art is this one may not change it.
constexpr int16_t kRevivalInternalArt = 282;
constexpr int32_t kMedicineCategory = ItemKind::Medicine;
constexpr int32_t kHiddenWeaponCategory = ItemKind::HiddenWeapon;

// A two-item menu at the sub-menus' place: the item chosen, -1 on Escape.
int32_t chooseOfTwo(const char* first, const char* second, const char* firstTip = nullptr,
                    const char* secondTip = nullptr, bool firstEnabled = true)
{
    // The answer is the item's index, so callers read 0 as the first and 1 as the second. Tips may
    // be null.
    const char* items[] = {first, second};
    const char* tips[] = {firstTip, secondTip};
    // Just the first item can be disabled. changeArtMenu needs that to lock the internal art while
    // the light art stays open.
    const uint8_t enabled[] = {uint8_t(firstEnabled ? 1 : 0), 1};
    CObjMenu menu(2, items, tips, nullptr, enabled);
    menu.set_position(kSubMenuX, kSubMenuY);
    return runBattleMenu(menu);
}

// An art's name within its line of the art-change list.
std::string listedArtName(int32_t art)
{
    // The cut comes before the caller appends its mark for the current art, so a long name cannot
    // push the mark out.
    return cutRichText(artName(art), size_t(kArtNameBytes));
}

} // namespace

// Asks for the kind, then the item, then, where the command needs one, the cell, and fills a
// single attack_info on the way. A return of true at any step drops that local command, so nothing
// has to be undone.
bool CObjBattle::itemMenu(int16_t i)
{
    // Kept in a local, so that after each menu or question the code can still ask whether this
    // battle exists.
    const uint32_t id = getId();
    const int32_t kind = chooseOfTwo("灵丹妙药&A", "杀人暗器&S");
    CBattleRole* actor = roleAt(i);
    if (!is_object_alive(id) || kind < 0 || !actor)
        return true;
    attack_info command(i);

    if (kind == 1) {
        const int32_t item = chooseBattleBagItem(kHiddenWeaponCategory);
        if (!is_object_alive(id) || item < 0)
            return true;
        // The role is looked up again after the wait instead of trusting the pointer from before
        // the bag opened.
        actor = roleAt(i);
        const GridPoint cell =
            selectTargetCell(i, actor->x, actor->y, actor->hiddenWeaponReach, AREA_POINT, 0, 0, kOtherSide);
        if (!is_object_alive(id))
            return true;
        const CBattleRole* target = livingRoleOn(cell.x, cell.y);
        // An empty cell or a role of the actor's own team leads back to the command menu, with
        // nothing dispatched.
        if (!target || target->team == roleAt(i)->team)
            return true;
        command.command = CMD_HIDDEN_WEAPON;
        command.item = int16_t(item);
        command.targetX = int16_t(cell.x);
        command.targetY = int16_t(cell.y);
        command.counter = 0;
        // Despite its name, this carries out the command the player has just built. The other
        // menus here end in the same call.
        battleRoleAIControl(command);
        return false;
    }

    const int32_t item = chooseBattleBagItem(kMedicineCategory);
    if (!is_object_alive(id) || item < 0)
        return true;
    actor = roleAt(i);
    command.item = int16_t(item);
    // Whoever swallows the medicine: the actor, unless an ally is chosen below. The permission
    // question is put about this role.
    int16_t eater = i;
    // Without the buff no target is asked for and the actor takes the medicine. With it, the
    // player picks a cell within 3 holding a living role of the actor's team.
    if (!actor->passiveBuffs.count(kGiveMedicineBuff)) {
        command.command = CMD_MEDICINE_SELF;
    } else {
        const GridPoint cell = selectTargetCell(i, actor->x, actor->y, kMedicineReach, AREA_POINT, 0, 0, actor->team);
        if (!is_object_alive(id))
            return true;
        const CBattleRole* receiver = livingRoleOn(cell.x, cell.y);
        if (!receiver || receiver->team != roleAt(i)->team)
            return true;
        command.command = CMD_MEDICINE_OTHER;
        command.receiver = receiver->battleIndex;
        command.targetX = int16_t(cell.x);
        command.targetY = int16_t(cell.y);
        eater = receiver->battleIndex;
    }
    // Asked before dispatch, so a refused medicine never becomes a command. An empty answer means
    // allowed; otherwise it holds the reason shown to the player.
    const std::string refusal = askMedicineAllowed(eater, int16_t(item));
    if (!is_object_alive(id))
        return true;
    if (!refusal.empty()) {
        const std::string text = "吃药失败：" + refusal;
        showBattleMessage(text.c_str(), ZYR_COLOR(255, 0, 0, 255));
        return true;
    }
    battleRoleAIControl(command);
    return false;
}

// Lists the learned arts of the wanted kind, with a last row for taking the present one off, and
// sends the chosen row's art number as the command.
bool CObjBattle::changeArtMenu(int16_t i)
{
    const uint32_t id = getId();
    const CBattleRole* actor = roleAt(i);
    const RoleRecord* stored = actor ? gameData.role(actor->roleNumber) : nullptr;
    if (!stored)
        return true;
    // Both conditions must hold: a revived role with another internal art may still change it, and
    // so may a role with this art that was not revived.
    const bool internalLocked = actor->revived && (*stored)[RoleField::InternalArt] == kRevivalInternalArt;
    const int32_t kind = chooseOfTwo("更换内功&A", "更换轻功&S", nullptr, nullptr, !internalLocked);
    if (!is_object_alive(id) || kind < 0)
        return true;
    actor = roleAt(i);
    stored = gameData.role(actor->roleNumber);
    if (!stored)
        return true;
    // A copy, so the list is built from one state of the record and not through a pointer into
    // gameData.
    const RoleRecord record = *stored;
    const bool light = kind == 1;
    // The role's slots mix the kinds of art, so membership in this set decides which of them are
    // listed.
    const ScriptCollection& arts = light ? gameData.lightSkillSet : gameData.internalSkillSet;
    const int16_t equipped = record[light ? RoleField::LightArt : RoleField::InternalArt];

    std::vector<int16_t> listed;
    // The limit comes from the game data. Clamping it to the record's own slot count keeps the
    // loop from reading the fields that follow.
    const int32_t slots = std::clamp(gameData.maxArtsPerRole, 0, kLearnedArtSlots);
    for (int32_t k = 0; k < slots; ++k) {
        const int16_t art = record[RoleField::ArtFirst + k];
        // Learned arts fill the slots from the front, so the first number below 1 ends them.
        if (art < 1)
            break;
        if (arts.count(art))
            listed.push_back(art);
    }
    // This row means taking the art off, and its -1 goes out unchanged as the command's art. It
    // also keeps the list from being empty when no art matches.
    listed.push_back(-1);

    CObjMenu list(0);
    for (const int16_t art : listed) {
        if (art < 0) {
            list.addItem("卸下", "", nullptr, 1);
            continue;
        }
        std::string line = listedArtName(art);
        // The equipped art stays in the list with a mark, but its row is disabled.
        const bool current = art == equipped;
        if (current)
            line += "(当前)";
        const SkillRecord* skill = battleArt(art);
        // Zero when the art has no skill record, which then gives the same "effect unknown"
        // tooltip as a record without a text number.
        const int16_t talk = skill ? (*skill)[SkillField::PassiveText] : int16_t(0);
        const std::string tooltip =
            std::string("装备效果：") + (talk > 0 ? talkString(talk) : std::string("(效果不明)"));
        list.addItem(line.c_str(), tooltip.c_str(), nullptr, current ? 0 : 1);
    }
    // With 12 matching arts there are 13 rows, of which 10 show at a time.
    if (int32_t(listed.size()) > kArtListRows)
        list.visibleRows = kArtListRows;
    list.set_position(kSubMenuX, kArtListY);

    // The caption's blue on a pale plate: on the common dark shade over the
    // field it would hardly read.
    CObjMsgBox title(nullptr);
    const ZYR_COLOR blue(0, 0, 255, 255);
    const ZYR_RECT at{kSubMenuX, kSubMenuY, 0, 0};
    title.fill = colorCaptionPlate;
    title.showText(light ? "选择轻功" : "选择内功", &blue, &at);
    const int32_t chosen = runBattleMenu(list);
    if (!is_object_alive(id) || chosen < 0 || chosen >= int32_t(listed.size()))
        return true;
    // The caption is taken down before the command runs, so it does not stand over what follows.
    title.close();

    attack_info command(i);
    command.command = light ? CMD_CHANGE_LIGHT_ART : CMD_CHANGE_INTERNAL_ART;
    // Rows were added in the order of listed, so the chosen index leads straight back to the art
    // number.
    command.art = listed[size_t(chosen)];
    battleRoleAIControl(command);
    return false;
}

bool CObjBattle::healMenu(int16_t i)
{
    const uint32_t id = getId();
    const int32_t kind = chooseOfTwo("单体医疗&A", "群体医疗&S", "单体加血，加血量为医疗值的2倍。",
                                     "群体加血，加血量等于医疗值。");
    const CBattleRole* actor = roleAt(i);
    if (!is_object_alive(id) || kind < 0 || !actor)
        return true;
    // Single healing picks one cell within the role's reach. Group healing has reach 0 and a
    // diamond of size 3, so it is centred on the actor.
    const GridPoint cell = kind == 0
                               ? selectTargetCell(i, actor->x, actor->y, actor->healReach, AREA_POINT, 0, 0, actor->team)
                               : selectTargetCell(i, actor->x, actor->y, 0, AREA_DIAMOND, kGroupHealSize, 0, actor->team);
    // A coordinate of -1 means that no cell was picked.
    if (!is_object_alive(id) || cell.x == -1 || cell.y == -1)
        return true;
    attack_info command(i);
    command.command = kind == 0 ? CMD_HEAL : CMD_HEAL_GROUP;
    command.targetX = int16_t(cell.x);
    command.targetY = int16_t(cell.y);
    battleRoleAIControl(command);
    return false;
}

bool CObjBattle::detoxMenu(int16_t i)
{
    const CBattleRole* actor = roleAt(i);
    // The short circuit matters: the reach and team are read from the actor only after the null
    // test.
    return !actor || oneRoleCommandMenu(i, actor->detoxReach, actor->team, CMD_DETOX);
}

bool CObjBattle::poisonMenu(int16_t i)
{
    const CBattleRole* actor = roleAt(i);
    // Differs from detox in the side: the target must not belong to the actor's team.
    return !actor || oneRoleCommandMenu(i, actor->poisonReach, kOtherSide, CMD_POISON);
}

// A cell within `reach` of the actor holding a living role of `side` (the
// actor's team, or kOtherSide), and the command on it; true when none was
// chosen.
bool CObjBattle::oneRoleCommandMenu(int16_t i, int32_t reach, int32_t side, int16_t kind)
{
    // Used without a null test, since detoxMenu and poisonMenu have already made it.
    const CBattleRole* actor = roleAt(i);
    const uint32_t id = getId();
    const GridPoint cell = selectTargetCell(i, actor->x, actor->y, reach, AREA_POINT, 0, 0, side);
    if (!is_object_alive(id))
        return true;
    const CBattleRole* target = livingRoleOn(cell.x, cell.y);
    const int16_t team = roleAt(i)->team;
    // For an actor of team 0, detox passes side 0 and refuses a role of team 1, while poison
    // passes kOtherSide and refuses a role of team 0.
    if (!target || (side == kOtherSide ? target->team == team : target->team != team))
        return true;
    attack_info command(i);
    command.command = kind;
    command.targetX = int16_t(cell.x);
    command.targetY = int16_t(cell.y);
    battleRoleAIControl(command);
    return false;
}
