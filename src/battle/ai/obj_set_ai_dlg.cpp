/*
 * Runs a modal list of battle roles in which the player steps each one's AI mode. run() places and
 * shows the dialog, rebuild() collects the battle indices into list_ and fills a two-column menu
 * from them, and the modal loop then feeds handle_message until Escape ends it. A chosen mode is
 * written straight to the role's aiType, so closing neither confirms nor undoes anything. list_
 * and the menu must stay in step, since a menu item finds its role by its place in list_.
 */
#include "battle/ai/obj_set_ai_dlg.h"

#include "battle/ai/battle_ai.h"
#include "battle/field/obj_battle.h"
#include "ui/loop/key_symbols.h"
#include "ui/objects/ui_messages.h"
#include "ui/widgets/obj_menu.h"
#include "world/maps/mode_switching.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"

namespace {

constexpr int32_t kDefaultX = 180;
constexpr int32_t kDefaultY = 20;
constexpr int32_t kMenuWidth = 250;
constexpr int32_t kScrollingItems = 24;
constexpr int32_t kVisibleRows = 12;
constexpr int32_t kSmallestSize = 14;

// The mode after a mode; 1 counts as 0 and 6 comes round to 0.
uint8_t nextMode(uint8_t mode)
{
    if (mode == AI_MANUAL || mode == AI_AS_DEFAULT)
        return uint8_t(AI_BALANCED);
    return mode >= AI_FLEEING ? uint8_t(AI_MANUAL) : uint8_t(mode + 1);
}

} // namespace

CObjSetAIDlg::CObjSetAIDlg() : ZYR_Object(KIND_DIALOG, nullptr)
{
    put_obj_to_layer(LAYER_PANELS);
}

CObjSetAIDlg::~CObjSetAIDlg()
{
    delete menu_;
    menu_ = nullptr;
}

int32_t CObjSetAIDlg::run(int32_t x, int32_t y)
{
    set_position(x < 0 ? kDefaultX : x, y < 0 ? kDefaultY : y);
    set_enabled(true);
    set_visible(true);
    rebuild();
    set_focus(true);
    run_modal_loop();
    return 0;
}

void CObjSetAIDlg::rebuild()
{
    delete menu_;
    menu_ = nullptr;
    list_.clear();
    // Without a running battle the list stays empty and the menu gets no rows.
    if (currentBattle)
        for (const CBattleRole* role : currentBattle->roles)
            if (role && role->alive && role->team != 1 && !role->isNpc)
                list_.push_back(role->battleIndex);

    menu_ = new CObjMenu(0);
    menu_->set_parent(this);
    menu_->remove_from_layer();
    const ZYR_COLOR unset;
    for (int16_t index : list_) {
        const CBattleRole* role = currentBattle->roleAt(index);
        const RoleRecord* record = gameData.role(role->roleNumber);
        menu_->addItem(record ? shownRoleName(*record).c_str() : "", nullptr, &unset, 1);
        menu_->addItem(aiModeLabel(role->aiType), aiModeHelp(role->aiType), &unset, 1);
    }
    menu_->columns = 2;
    menu_->rowMajor = true;
    // Two items make a row, so scrolling begins with the thirteenth role.
    if (menu_->getItemCount() > kScrollingItems)
        menu_->visibleRows = kVisibleRows;
    menu_->set_position(getX(), getY());
    menu_->set_size(kMenuWidth, 0);
    // A five-character name takes a smaller size rather than run into its
    // mode beside it.
    menu_->smallestFontSize = kSmallestSize;
    menu_->closeAfterRun = false;
    menu_->show(true, false, false);
    // The menu was given no height above, so the dialog takes over its size only after show.
    set_size(menu_->getWidth(), menu_->getHeight());
    invalidate();
}

int32_t CObjSetAIDlg::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    if (type == MSG_KEY) {
        const KeyMessageData* key = static_cast<const KeyMessageData*>(data);
        if (code == KEY_PRESS && key && key->key == KEYSYM_ESCAPE)
            end_modal_loop();
        else if (menu_)
            menu_->send_message(type, code, data);
        return 0;
    }
    if (type == MSG_NOTICE && code == NOTICE_MENU_CHOSEN && menu_ && data == menu_) {
        const int32_t item = menu_->current;
        // Names sit on even items and modes on odd ones, and only a mode answers: item 5 is odd,
        // and 5 / 2 gives list_[2], the third role.
        if (item < 0 || item % 2 == 0 || size_t(item / 2) >= list_.size() || !currentBattle)
            return 0;
        CBattleRole* role = currentBattle->roleAt(list_[size_t(item / 2)]);
        if (!role)
            return 0;
        role->aiType = nextMode(role->aiType);
        menu_->setItem(item, aiModeLabel(role->aiType), aiModeHelp(role->aiType), nullptr, 255);
        invalidate();
    }
    return 0;
}
