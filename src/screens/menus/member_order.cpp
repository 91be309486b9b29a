/*
 * Lets the player reorder the party by swapping neighbouring entries of the team list in place, so
 * there is nothing to confirm or undo on leaving. run builds a three-column menu, one row per
 * member after the lead, and then waits in a modal loop. Keys reach the dialog first, which
 * handles Ctrl combinations and Escape itself and passes the rest to the menu. A chosen arrow cell
 * comes back as a menu notice and is turned into the matching Ctrl key, so both ways end in
 * moveMember.
 */
#include "screens/menus/member_order.h"

#include "ui/loop/key_symbols.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr int32_t kMostRows = 12;

int32_t memberCount()
{
    return std::clamp(gameData.teamMemberCount, 0, kTeamSlots);
}

std::string memberName(int32_t slot)
{
    const RoleRecord* role = gameData.role(gameData.TeamList[slot]);
    return role ? shownRoleName(*role) : std::string();
}

} // namespace

CObjMemberOrderUI::CObjMemberOrderUI() : ZYR_Object(KIND_DIALOG, nullptr)
{
    put_obj_to_layer(LAYER_PANELS);
}

CObjMemberOrderUI::~CObjMemberOrderUI()
{
    delete orderMenu;
    orderMenu = nullptr;
    delete hintBox;
    hintBox = nullptr;
}

void CObjMemberOrderUI::run()
{
    if (memberCount() < 2) {
        const ZYR_COLOR white(255, 255, 255, 255);
        showNoticeMessage("没有队友，不需要调整队形。", &white, 0, TIP_PLAIN, 0, MessageGround::Dense);
        return;
    }
    buildTable();
    set_enabled(true);
    set_visible(true);
    set_focus(true);
    const uint32_t id = getId();
    orderMenu->show(true, false, false);
    if (is_object_alive(id))
        run_modal_loop();
}

void CObjMemberOrderUI::buildTable()
{
    delete orderMenu;
    orderMenu = new CObjMenu(0);
    orderMenu->set_parent(this);
    orderMenu->remove_from_layer();
    const ZYR_COLOR unset;
    for (int32_t slot = 1; slot < memberCount(); ++slot) {
        orderMenu->addItem(memberName(slot).c_str(), nullptr, &unset, 1);
        orderMenu->addItem("上移", nullptr, &unset, 1);
        orderMenu->addItem("下移", nullptr, &unset, 1);
    }
    orderMenu->columns = 3;
    orderMenu->rowMajor = true;
    // Three entries make a row, so 36 entries are exactly 12 rows and the limit is needed from the
    // 13th row on.
    if (orderMenu->getItemCount() >= 37)
        orderMenu->visibleRows = kMostRows;
    orderMenu->set_position(-1, 70);

    delete hintBox;
    hintBox = new CObjMsgBox(nullptr);
    const ZYR_COLOR white(255, 255, 255, 255);
    const ZYR_RECT at{-1, 40, 0, 0};
    hintBox->showText("Ctrl+上下 调整成员在队伍中的顺序", &white, &at);
}

// Swaps slots upper and upper + 1 and rewrites just their two name cells. With four members, entry
// 4 lies in row 1, which shows slot 2; moving up gives upper = 1, swaps slots 1 and 2 and
// refreshes entries 0 and 3. The range check keeps row 0 from swapping with the lead and the last
// row, memberCount() - 2, from leaving the party.
void CObjMemberOrderUI::moveMember(int32_t direction)
{
    if (!orderMenu || orderMenu->current < 0)
        return;
    const int32_t r = orderMenu->current / 3;
    // Row r shows team slot r + 1; the lead in slot 0 never moves.
    const int32_t upper = direction < 0 ? r : r + 1;
    if ((direction < 0 && r <= 0) || (direction > 0 && r >= memberCount() - 2))
        return;
    std::swap(gameData.TeamList[upper], gameData.TeamList[upper + 1]);
    orderMenu->setItem(3 * (upper - 1), memberName(upper).c_str(), nullptr, nullptr, 255);
    orderMenu->setItem(3 * upper, memberName(upper + 1).c_str(), nullptr, nullptr, 255);
    // A plain arrow key sent straight to the menu moves the selection along with the member, so
    // repeated presses keep moving the same one.
    KeyMessageData follow{direction < 0 ? KEYSYM_UP : KEYSYM_DOWN, 0};
    orderMenu->send_message(MSG_KEY, KEY_PRESS, &follow);
}

int32_t CObjMemberOrderUI::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    if (const int32_t key = pressedKey(type, code, data); key >= 0) {
        if (pressedWithCtrl(type, code, data)) {
            if (key == KEYSYM_UP)
                moveMember(-1);
            else if (key == KEYSYM_DOWN)
                moveMember(1);
        } else if (key == KEYSYM_ESCAPE) {
            end_modal_loop();
        } else if (orderMenu && orderMenu->isEnabled()) {
            orderMenu->send_message(type, code, data);
        }
        return 0;
    }
    if (type == MSG_NOTICE && code == NOTICE_MENU_CHOSEN && orderMenu && data == orderMenu) {
        // Column 0 is the name and does nothing. Entry 5 gives column 2 in row 1, so that row's
        // member moves down.
        const int32_t column = orderMenu->current % 3;
        if (column != 0) {
            KeyMessageData move{column == 1 ? KEYSYM_UP : KEYSYM_DOWN, kCtrlModifiers & 0x40};
            send_message(MSG_KEY, KEY_PRESS, &move);
        }
    }
    return 0;
}
