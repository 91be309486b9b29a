/*
 * Builds a menu of the party's members with one more row for all of them, and turns a chosen row
 * into level-ups. run places the panel through layout, which rebuilds the board and the menu, and
 * the loop then waits until handle_message gets the menu's choice. Rows stand in TeamList order,
 * so a row number is also a team slot, and the number after the last member means everybody. The
 * answer is stored in result before any raise, because the panel may be gone afterwards.
 */
#include "screens/menus/panel_level_up.h"

#include "graphics/graph_interface.h"
#include "screens/menus/panel_board.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_scrollbar.h"
#include "world/records/game_data.h"
#include "world/records/description_texts.h"
#include "world/records/text_building.h"
#include "world/rules/role_growth.h"

#include <algorithm>

namespace {

constexpr int32_t kMostRows = 12;

// Clamped so that loops over the rows and TeamList stay inside kTeamSlots even when the stored
// count is negative or too large.
int32_t memberCount()
{
    return std::clamp(gameData.teamMemberCount, 0, kTeamSlots);
}

} // namespace

CObjPanelLevelUp::CObjPanelLevelUp(ZYR_Object* parent) : CObjBoardPanel(parent)
{
}

CObjPanelLevelUp::~CObjPanelLevelUp()
{
    delete memberMenu;
    memberMenu = nullptr;
    delete surface_;
    surface_ = nullptr;
}

int32_t CObjPanelLevelUp::run()
{
    set_visible(true);
    set_enabled(true);
    layout();
    return runPanelLoop(this, result);
}

void CObjPanelLevelUp::layout()
{
    set_size(181, 480);
    // With a parent the panel ends flush with the right edge, 459 + 181 = 640; alone it is
    // centred, (640 - 181) / 2 = 229.
    set_position(getParent() ? 459 : 229, 0);
    delete surface_;
    surface_ = nullptr;
    if (!getParent())
        surface_ = boardWithLogo("底图/队伍信息栏底板A.png", "标题贴图/logo-C15吐纳.png");
    if (memberCount() > 0)
        buildMemberMenu();
}

void CObjPanelLevelUp::buildMemberMenu()
{
    delete memberMenu;
    memberMenu = new CObjMenu(0);
    memberMenu->setStyle(1);
    memberMenu->background = false;
    memberMenu->set_position(getX(), getY() + 70);
    memberMenu->set_parent(this);
    memberMenu->remove_from_layer();
    const ZYR_COLOR unset;
    for (int32_t m = 0; m < memberCount(); ++m) {
        // A slot without a record still gets its row, empty and disabled, so that row m stays slot
        // m.
        const RoleRecord* record = gameData.role(gameData.TeamList[m]);
        std::string row;
        int level = 0;
        if (record) {
            level = (*record)[RoleField::Level];
            appendFormat(row, "%-10s %2d", shownRoleName(*record).c_str(), level);
        }
        memberMenu->addItem(row.c_str(), nullptr, &unset, record && level < gameData.levelCap ? 1 : 0);
    }
    memberMenu->addItem("全部在队队友", nullptr, &unset, 1);
    // Eleven members and the all-members row make exactly 12 rows; from twelve members on the
    // visible part is held at kMostRows.
    if (memberCount() > 11)
        memberMenu->visibleRows = kMostRows;
    memberMenu->show(false, false, false);
    if (CObjScrollBar* bar = memberMenu->getScrollBar())
        bar->set_position(639 - int32_t(bar->getWidth()), memberMenu->getY());
    invalidate();
}

int32_t CObjPanelLevelUp::rowsTop() const
{
    return memberMenu ? memberMenu->getY() : getY();
}

ZYR_RECT CObjPanelLevelUp::belowRows() const
{
    const int32_t bottom = memberMenu ? memberMenu->getY() + int32_t(memberMenu->getHeight()) : getY();
    return ZYR_RECT{getX(), bottom, int32_t(getWidth()), getY() + int32_t(getHeight()) - bottom};
}

int32_t CObjPanelLevelUp::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t answer = 0;
    if (handledByBase(type, code, data, answer))
        return answer;
    if (const int32_t keyAnswer = escapeOrChildren(type, code, data); keyAnswer >= 0)
        return keyAnswer;
    if (type != MSG_NOTICE || code != NOTICE_MENU_CHOSEN || !memberMenu || data != memberMenu)
        return 0;
    const int32_t row = memberMenu->current;
    const int32_t members = memberCount();
    if (row < 0 || row > members)
        return 1;
    const uint32_t id = getId();
    // Each result over the panel's column: over the menu beside the panel
    // it would cut the menu's pictures.  Its place is taken first: a raise
    // may run scripts, which may end the panel.
    const ZYR_RECT below = belowRows();
    const int32_t top = rowsTop();
    // Captures only locals of this call and not the panel, so it can still be called after an
    // earlier raise has ended the panel.
    const auto raise = [&below, top](int16_t role) {
        const std::string changes = raiseRoleAndDescribe(role, -1);
        if (!changes.empty())
            panelNotice(changes.c_str(), below, top);
    };
    if (row == members) {
        result = -1;
        // Copied first: a raise may run scripts that change the party.
        int16_t team[kTeamSlots];
        std::copy(gameData.TeamList, gameData.TeamList + kTeamSlots, team);
        for (int32_t m = 0; m < members; ++m)
            raise(team[m]);
        panelNotice("所有队友升到最高级", below, top);
    } else {
        result = row;
        raise(gameData.TeamList[row]);
    }
    // The id was read before the raises; without this check a deleted panel would be asked to end
    // its loop.
    if (is_object_alive(id))
        end_modal_loop();
    return 1;
}
