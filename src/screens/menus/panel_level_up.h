// The level-up panel (吐纳): raises one team member, or every member, to
// the level cap of the playthrough.  A member at the cap cannot be chosen;
// a choice raises at once, shows what changed over the panel and closes it.
#pragma once

#include "screens/menus/panel_board.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>

class CObjMenu;

class CObjPanelLevelUp : public CObjBoardPanel {
public:
    // Kind 114; without a parent in draw layer 7.
    explicit CObjPanelLevelUp(ZYR_Object* parent);
    ~CObjPanelLevelUp() override;

    // The member's TeamList index, -1 after Escape or the all-members row,
    // -2 when the panel was deleted meanwhile.
    int32_t run();
    void layout();
    void buildMemberMenu();

    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    CObjMenu* memberMenu = nullptr;

private:
    // The part of the panel below its rows, where a level-up's result
    // stands where it fits (panelNotice), and the rows' top.
    ZYR_RECT belowRows() const;
    int32_t rowsTop() const;
};
