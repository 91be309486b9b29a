/*
 * Runs a list of roles with a status preview beside it, either to pick one role or to browse their
 * full pages, and the party commands that call companions in or send them home. chooseRole
 * collects the entries of a kind, sets up the shared roleList state and loops on the menu, while
 * onRoleListMessage works on that same state to draw the preview, sort and pass keys on. Entries
 * and menu items must keep the same order, because one cursor index serves both. A list opened
 * over another sets the outer state aside, and RoleListTeardown brings it back however the inner
 * one ends.
 */
#include "screens/menus/role_list.h"

#include "base/zyr_color.h"
#include "battle/field/obj_battle.h"
#include "battle/roles/battle_role.h"
#include "graphics/graph_interface.h"
#include "screens/menus/member_order.h"
#include "screens/status/status_ui.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/bindings/script_skills.h"
#include "world/events/event_instructions.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/records/description_texts.h"
#include "world/records/text_building.h"
#include "world/rules/companions.h"
#include "world/rules/suit_rules.h"

#include <algorithm>
#include <numeric>
#include <utility>

// Shared because the message hook receives no pointer to the list. Its contents count only between
// chooseRole's setup and the teardown.
RoleList roleList;

namespace {

constexpr int32_t kPlaceWord = StateWord::currentPlace;
constexpr int32_t kListWidth = 100;
constexpr size_t kListNameBytes = 8;

struct SortButton {
    const char* pictures[3];
    int32_t x;
    const char* tooltip;
    char hotKey;
};
// The position in this table is the order number given to compareRoleListEntries: 0 number, 1
// level, 2 light skill, 3 name. Rows and cases have to be changed together.
constexpr SortButton kSortButtons[4] = {
    {{"mirel/pic/btn_id_1.png", "mirel/pic/btn_id_2.png", "mirel/pic/btn_id_3.png"}, 160, "按角色序号排序", '1'},
    {{"mirel/pic/btn_level_1.png", "mirel/pic/btn_level_2.png", "mirel/pic/btn_level_3.png"}, 200, "按角色等级排序", '2'},
    {{"mirel/pic/btn_speed_1.png", "mirel/pic/btn_speed_2.png", "mirel/pic/btn_speed_3.png"}, 240, "按角色轻功排序", '3'},
    {{"mirel/pic/btn_name_1.png", "mirel/pic/btn_name_2.png", "mirel/pic/btn_name_3.png"}, 280, "按角色名字排序", '4'},
};

// For roles outside a battle: the battle index is -1, and the light skill is worked out once here
// instead of at each comparison.
RoleListEntry plainEntry(int16_t role)
{
    return RoleListEntry{role, -1, getRoleTotalLightSkill(role)};
}

int16_t level(int16_t role)
{
    const RoleRecord* record = gameData.role(role);
    return record ? (*record)[RoleField::Level] : 0;
}

// Death is tested before having acted, so a fallen role that has already acted still gets colour
// 105. With no battle or no such role the plain colour 240 is used.
ZYR_COLOR battleEntryColour(const RoleListEntry& entry)
{
    const CBattleRole* role = currentBattle ? currentBattle->roleAt(entry.battleIndex) : nullptr;
    if (role && !role->alive)
        return paletteColor(105, 255);
    if (role && role->hasActed)
        return paletteColor(36, 255);
    return paletteColor(240, 255);
}

void notice(const char* text)
{
    const ZYR_COLOR white(255, 255, 255, 255);
    showNoticeMessage(text, &white, 0, TIP_PLAIN, 0, MessageGround::Dense);
}

bool onWorldMap()
{
    return gameData.GameStateWords[kPlaceWord] == Place::WorldMap;
}

// The count is clamped to the table's size, so loops bounded by it stay inside TeamList.
int32_t memberCount()
{
    return std::clamp(gameData.teamMemberCount, 0, kTeamSlots);
}

// The buttons exist only for kind 3; for other kinds the pointers are null and nothing happens.
void showSortButtons()
{
    for (int k = 0; k < 4; ++k)
        if (roleList.sortButtons[k])
            roleList.sortButtons[k]->setState(k == roleList.order ? CObjButton::STATE_PRESSED
                                                                  : CObjButton::STATE_NORMAL);
}

// Sorts the entries and rewrites the item texts in place. The cursor keeps its index and may
// therefore stand on another role afterwards, which followCursor notices at the next draw.
void resort(int32_t order)
{
    roleList.order = order;
    // std::sort does not keep the order of equals, so roles of the same level may come out in any
    // order among themselves.
    std::sort(roleList.entries.begin(), roleList.entries.end(),
              [order](const RoleListEntry& a, const RoleListEntry& b) { return compareRoleListEntries(order, a, b); });
    for (size_t i = 0; i < roleList.entries.size(); ++i)
        roleList.menu->setItem(int32_t(i), roleListEntryText(roleList.entries[i]).c_str(), nullptr, nullptr, 255);
    roleList.menu->refresh();
    roleList.menu->send_message(MSG_NOTICE, NOTICE_MENU_SELECT, roleList.menu);
}

// The preview follows the entry under the cursor.
void followCursor()
{
    // Runs before each draw, so it returns early while nothing has changed. The battle index is
    // compared as well as the role, since two entries of a battle may share a role number.
    CObjMenu* menu = roleList.menu;
    if (!menu || menu->current < 0 || menu->current >= int32_t(roleList.entries.size()))
        return;
    const RoleListEntry& entry = roleList.entries[size_t(menu->current)];
    if (entry.role == roleList.previewRole && entry.battleIndex == roleList.previewIndex && roleList.preview)
        return;
    roleList.previewRole = entry.role;
    roleList.previewIndex = entry.battleIndex;
    if (!roleList.preview) {
        // Made on first use and taken out of its layer, because the message hook draws it by hand.
        roleList.preview = new CObjStatusUI(entry.role, entry.battleIndex);
        roleList.preview->remove_from_layer();
        if (roleList.kind == 4)
            roleList.preview->showProfilePage(0);
        else
            roleList.preview->showPage(roleList.kind, 0);
        // Layers the page hid stay hidden while the list runs.
    }
    roleList.preview->switchRole(entry.role, entry.battleIndex);
}

// Puts everything back however the dialog ends.
struct RoleListTeardown {
    // The place word as it was before the list opened, written back as the last step.
    int16_t place;
    RoleList outer; // a list open under this one (none in the game's own calls)
    // The preview, the menu and the buttons go before the holder, which is the parent of the menu
    // and the buttons. Only then is the shared state replaced by the outer list's.
    ~RoleListTeardown()
    {
        delete roleList.preview;
        delete roleList.menu;
        for (CObjButton*& button : roleList.sortButtons) {
            delete button;
            button = nullptr;
        }
        delete roleList.holder;
        roleList = std::move(outer);
        gameData.GameStateWords[kPlaceWord] = place;
    }
};

// Browsing: the full status view of the chosen role.
void browseRole(int16_t role)
{
    // The list and its preview are hidden while the full page runs, and ShowAgain brings them
    // back. It tests the pointers again, as they may have been cleared in the meantime.
    if (roleList.preview)
        roleList.preview->set_visible(false);
    roleList.holder->set_visible(false);
    struct ShowAgain {
        ~ShowAgain()
        {
            if (roleList.holder)
                roleList.holder->set_visible(true);
            if (roleList.preview)
                roleList.preview->set_visible(true);
        }
    } again;
    // Declared after the guard and so destroyed before it: the page is gone when the list shows
    // again, also after an exception.
    CObjStatusUI page(role, -1);
    if (roleList.kind == 4)
        page.showPlainPage(4, 1);
    else
        page.showSkillPage(roleList.kind);
}

} // namespace

// Kind 0 is the party, 1 the companions at home, 2 the roles of the battle in turn order, 3 the
// role table without hidden entries, 4 the companions whose sex is 1. Any other kind gives an
// empty list, on which chooseRole returns at once.
std::vector<RoleListEntry> buildRoleListEntries(int32_t kind)
{
    std::vector<RoleListEntry> entries;
    switch (kind) {
    case 0:
        // Slots whose role has no record are left out, so a list index need not equal the party
        // slot. That is why chooseRole answers with a role number.
        for (int32_t slot = 0; slot < memberCount(); ++slot)
            if (gameData.role(gameData.TeamList[slot]))
                entries.push_back(plainEntry(gameData.TeamList[slot]));
        break;
    case 1:
        for (int32_t i = 0; i < std::clamp(gameData.homeCompanionCount, 0, kCompanionSlots); ++i)
            if (gameData.role(gameData.HomeCompanionList[i]))
                entries.push_back(plainEntry(gameData.HomeCompanionList[i]));
        break;
    case 2:
        if (currentBattle)
            for (const CBattleRole* role : currentBattle->roles)
                if (role) {
                    // The light skill comes from the battle's own figure, and the battle index is
                    // kept so that colour, order and preview can find the fighter again.
                    RoleListEntry entry{role->roleNumber, role->battleIndex, role->totalLightness};
                    entries.push_back(entry);
                }
        std::sort(entries.begin(), entries.end(), compareBattleRoles);
        break;
    case 3:
        // An empty record (no name) is a free place of the table, no role.
        for (uint32_t r = 0; r < gameData.roleCount; ++r)
            if (gameData.RoleTable[r][RoleField::HiddenFromLegend] < 1 &&
                !gameData.RoleTable[r].textOf(RoleField::Name, kRoleNameBytes).empty())
                entries.push_back(plainEntry(int16_t(r)));
        break;
    case 4:
        for (int32_t i = 0; i < std::clamp(gameData.companionCount, 0, kCompanionSlots); ++i) {
            const RoleRecord* record = gameData.role(gameData.CompanionList[i]);
            if (record && (*record)[RoleField::Sex] == 1)
                entries.push_back(plainEntry(gameData.CompanionList[i]));
        }
        break;
    default:
        break;
    }
    return entries;
}

std::string roleListEntryText(const RoleListEntry& entry)
{
    const RoleRecord* record = gameData.role(entry.role);
    if (!record)
        return {};
    return shownRoleName(*record);
}

// Level and light skill sort from high to low, number and name from low to high; names compare
// byte by byte. The comparisons are strict, as std::sort demands: two equal entries answer false
// both ways.
bool compareRoleListEntries(int32_t order, const RoleListEntry& a, const RoleListEntry& b)
{
    switch (order) {
    case 1:
        return level(a.role) > level(b.role);
    case 2:
        return a.lightSkill > b.lightSkill;
    case 3:
        return roleListEntryText(a) < roleListEntryText(b);
    default:
        return a.role < b.role;
    }
}

// Compares in steps: living before fallen, not yet acted before acted, then the higher action
// value in battle mode 1 or the higher time slice in other modes. A living role that has acted
// thus stands behind one that has not, however high its value.
bool compareBattleRoles(const RoleListEntry& a, const RoleListEntry& b)
{
    const CBattleRole* x = currentBattle ? currentBattle->roleAt(a.battleIndex) : nullptr;
    const CBattleRole* y = currentBattle ? currentBattle->roleAt(b.battleIndex) : nullptr;
    // Entries without a fighter go last, and two of them count as equal.
    if (!x || !y)
        return x != nullptr && y == nullptr;
    if ((x->alive != 0) != (y->alive != 0))
        return x->alive != 0;
    if ((x->hasActed != 0) != (y->hasActed != 0))
        return x->hasActed == 0;
    if (gameData.battleMode == 1)
        return x->actionValue > y->actionValue;
    return x->timeSlice > y->timeSlice;
}

// When picking, returns the chosen role's number, or -1 if nothing was chosen; when browsing,
// returns 0 in every case. A preselected role that is negative or not in the list leaves the
// cursor as it is.
int32_t chooseRole(int32_t kind, int32_t browse, int32_t preselected)
{
    std::vector<RoleListEntry> entries = buildRoleListEntries(kind);
    // Tested before any shared state changes, so an empty list needs no teardown.
    if (entries.empty())
        return browse ? 0 : -1;

    // Has to come before the first write to roleList or the place word: it saves both and leaves
    // an empty list state to fill. From here on each way out restores them.
    RoleListTeardown teardown{gameData.GameStateWords[kPlaceWord], std::exchange(roleList, RoleList{})};
    gameData.GameStateWords[kPlaceWord] = Place::Browsing;
    roleList.kind = kind;
    roleList.entries = std::move(entries);

    roleList.holder = new ZYR_Object(KIND_HOLDER, nullptr);
    roleList.holder->put_obj_to_layer(LAYER_PANELS);
    roleList.holder->set_position(0, 0);
    roleList.holder->set_size(640, 480);
    roleList.holder->set_enabled(true);
    roleList.holder->set_visible(true);
    roleList.holder->set_focus(false);

    if (kind == 3) {
        const ZYR_COLOR unset, dim(1, 1, 1, 95), white(255, 255, 255, 255);
        for (int k = 0; k < 4; ++k) {
            CObjButton* button = new CObjButton();
            button->setPictureFiles(kSortButtons[k].pictures[0], kSortButtons[k].pictures[1],
                                    kSortButtons[k].pictures[2]);
            button->set_parent(roleList.holder);
            button->set_position(kSortButtons[k].x, 18);
            button->setTooltip(kSortButtons[k].tooltip);
            button->setHotKey(kSortButtons[k].hotKey);
            button->setFillColors(unset, unset, dim);
            button->setBorderColors(unset, unset, white);
            // The hook sets the buttons' states itself on hover and unhover, so a button must not
            // reset its own.
            button->resetOnLeave = false;
            button->set_enabled(true);
            button->set_visible(true);
            roleList.sortButtons[k] = button;
        }
        showSortButtons();
    }

    roleList.menu = new CObjMenu(0);
    const ZYR_COLOR unset;
    size_t widestName = 0;
    for (const RoleListEntry& entry : roleList.entries) {
        // Only the battle list colours its names by state; the others pass an unset colour.
        const ZYR_COLOR colour = kind == 2 ? battleEntryColour(entry) : unset;
        const std::string name = roleListEntryText(entry);
        widestName = std::max(widestName, name.size());
        roleList.menu->addItem(name.c_str(), nullptr, &colour, 1);
    }
    roleList.menu->set_position(2, 40);
    // 100 pixels hold names of up to eight bytes; a longer name widens the
    // list to the right (the width 0 lets the menu take what its widest item
    // needs), where a narrower one would lay its plate past the screen's
    // left edge.
    roleList.menu->set_size(widestName > kListNameBytes ? 0 : kListWidth, 0);
    // When browsing, the same menu is shown again after each page, so it has to outlast a choice
    // and keeps its cursor.
    roleList.menu->closeAfterRun = false;
    roleList.menu->background = false;
    roleList.menu->set_parent(roleList.holder);
    roleList.menu->remove_from_layer();

    roleList.holder->set_message_hook(onRoleListMessage);
    if (preselected >= 0)
        for (size_t i = 0; i < roleList.entries.size(); ++i)
            if (roleList.entries[i].role == preselected) {
                roleList.menu->current = int32_t(i);
                break;
            }

    int32_t result = browse ? 0 : -1;
    for (;;) {
        // The menu can be deleted while it is shown, so its id is taken beforehand and asked
        // afterwards.
        const uint32_t menuId = roleList.menu->getId();
        const int32_t chosen = roleList.menu->show(true, false, true);
        // A negative answer means that nothing was chosen; the upper bound guards the index into
        // entries.
        if (!is_object_alive(menuId) || chosen < 0 || chosen >= int32_t(roleList.entries.size()))
            break;
        if (!browse) {
            result = roleList.entries[size_t(chosen)].role;
            break;
        }
        browseRole(roleList.entries[size_t(chosen)].role);
        if (!roleList.menu)
            break;
    }
    return result;
}

// Serves the holder while the list runs. A nonzero answer marks a message as taken, and the draw,
// select and mouse branches answer 0.
int32_t onRoleListMessage(int32_t type, int32_t code, void* data)
{
    if (type == MSG_NOTICE && code == NOTICE_BEFORE_DRAW) {
        // Called before the preview is drawn, so that the picture matches the cursor even just
        // after a sort.
        followCursor();
        if (roleList.preview)
            roleList.preview->draw();
        return 0;
    }
    if (type == MSG_NOTICE && code == NOTICE_AFTER_DRAW) {
        if (ScreenSurface && roleList.menu) {
            std::string counter;
            // The cursor counts from 0 and the display from 1: on the first of twelve roles it
            // reads 1/12.
            appendFormat(counter, "\033%c%4d/%4d", 20, roleList.menu->current + 1, int(roleList.entries.size()));
            const ZYR_RECT box{340, 45, 300, 300};
            const ZYR_COLOR white(255, 255, 255, 255);
            ScreenSurface->drawTextInRect(&box, counter.c_str(), &white, true);
        }
        return 0;
    }
    if (type == MSG_NOTICE && (code == NOTICE_CLICKED || code == NOTICE_HOVER || code == NOTICE_UNHOVER)) {
        const auto at = std::find(std::begin(roleList.sortButtons), std::end(roleList.sortButtons), data);
        // Lists without sort buttons hold null pointers, which a null data would match; hence the
        // test on data as well as on the position found.
        if (!data || at == std::end(roleList.sortButtons))
            return 0;
        const int32_t k = int32_t(at - std::begin(roleList.sortButtons));
        if (code == NOTICE_CLICKED) {
            roleList.sortButtons[k]->setState(CObjButton::STATE_PRESSED);
            // Clicking the order already in force only keeps its button pressed; the list is not
            // sorted again.
            if (k != roleList.order) {
                resort(k);
                showSortButtons();
            }
        } else {
            for (CObjButton* button : roleList.sortButtons)
                button->setState(CObjButton::STATE_NORMAL);
            if (code == NOTICE_HOVER)
                roleList.sortButtons[k]->setState(CObjButton::STATE_HOVER);
            // Comes last so that it wins: the button of the current order looks pressed even while
            // the mouse is over it.
            roleList.sortButtons[roleList.order]->setState(CObjButton::STATE_PRESSED);
        }
        if (roleList.holder)
            roleList.holder->invalidate();
        return 1;
    }
    if (type == MSG_NOTICE && code == NOTICE_MENU_SELECT && data == roleList.menu) {
        if (roleList.holder)
            roleList.holder->invalidate();
        return 0;
    }
    if (type == MSG_KEY && code == KEY_PRESS && roleList.holder) {
        // Keys go to the holder's children first and to the preview only if none took them. A
        // child may end the list, so the holder's id is checked before roleList is used again.
        const uint32_t holderId = roleList.holder->getId();
        const int32_t answer = roleList.holder->send_message_to_children(type, code, data);
        if (answer || !is_object_alive(holderId))
            return answer;
        return roleList.preview ? roleList.preview->send_message(type, code, data) : 0;
    }
    if (type == MSG_MOUSE && roleList.preview)
        roleList.preview->send_message(type, code, data);
    return 0;
}

// Calls companions into the party one after another until the party is full, nobody is left at
// home or the chooser is cancelled. The home list is rebuilt first, since both the count and the
// chooser read it.
int32_t summonCompanion()
{
    rebuildHomeCompanionList();
    if (gameData.homeCompanionCount <= 0) {
        notice("没有可以召唤的队友。");
        return 0;
    }
    int32_t suggested = -1;
    for (;;) {
        if (gameData.teamMemberCount >= gameData.teamCapacity) {
            notice("队伍已经满员，不可再召唤更多队友。");
            return 0;
        }
        const int32_t role = chooseRole(1, 0, suggested);
        if (role < 0)
            return 0;
        suggested = -1;
        const int32_t homeCount = std::clamp(gameData.homeCompanionCount, 0, kCompanionSlots);
        for (int32_t i = 0; i < homeCount; ++i)
            if (gameData.HomeCompanionList[i] == role) {
                // Remembers the companion after the chosen one, so the next chooser opens there.
                // This is read before the join, while the list still holds the chosen role: from
                // 5, 8, 12 choosing 8 suggests 12, and choosing 12 suggests none.
                suggested = i + 1 < homeCount ? gameData.HomeCompanionList[i + 1] : -1;
                break;
            }
        const int16_t join[2] = {10, int16_t(role)};
        inst_joinTeam(join);
        const RoleRecord* record = gameData.role(role);
        const std::string name = record ? shownRoleName(*record) : "";
        std::string text;
        // A party filled by this very join gets one combined notice and ends here, so the notice
        // at the loop's head does not follow it.
        if (gameData.teamMemberCount >= gameData.teamCapacity) {
            appendFormat(text, "%s 成功加入队伍。#队伍已满员，不能再召唤队友。", name.c_str());
            notice(text.c_str());
            return 0;
        }
        appendFormat(text, "%s 成功加入队伍。", name.c_str());
        notice(text.c_str());
        if (gameData.homeCompanionCount <= 0)
            return 0;
    }
}

// Sends members home one at a time, with the chooser opened again after each, until one is left or
// the chooser gives no valid slot.
int32_t dismissChosenMembers()
{
    if (!onWorldMap()) {
        notice("只能在大地图上才能使用离队功能。");
        return 0;
    }
    // The caption is laid out where it stands (centred at y 40), so that its
    // text stays inside its plate, and its blue stands on a pale plate, as
    // it could not on the map through the common dark shade; it stands over
    // the chooser only, never over the farewell talk of the member who
    // leaves.
    CObjMsgBox box(nullptr);
    const ZYR_COLOR blue(0, 0, 255, 255);
    box.fill = colorCaptionPlate;
    const ZYR_RECT captionAt{-1, 40, 0, 0};
    box.showText("选择离队队员", &blue, &captionAt);
    while (memberCount() > 1) {
        box.set_visible(true);
        const int32_t slot = chooseTeamMember(-2, -1, 70);
        // The slot is checked against the present member count before it indexes TeamList.
        if (slot < 0 || slot >= memberCount())
            break;
        box.set_visible(false);
        sendCompanionHome(gameData.TeamList[slot]);
    }
    return 0;
}

// Works like the picture menu's dismissAll but asks no question first and has no menu to rebuild.
// Slot 1 is sent each time, so slot 0 stays.
int32_t dismissAllMembers()
{
    if (!onWorldMap()) {
        notice("只能在大地图上才能使用离队功能。");
        return 0;
    }
    // A member that cannot be sent home (not a companion) stops the loop.
    while (memberCount() > 1) {
        const int32_t before = memberCount();
        sendCompanionHome(gameData.TeamList[1]);
        if (memberCount() >= before)
            break;
    }
    return 0;
}

int32_t runMemberOrder()
{
    CObjMemberOrderUI order;
    order.run();
    return 0;
}
