// CObjMemberOrderUI: the order of the party.  A table lists every member
// but the lead, each with "上移" and "下移"; Ctrl with Up or Down moves the
// member of the current row.  The order is TeamList itself, changed at once;
// the lead stays in slot 0.
#pragma once

#include "ui/objects/zyr_object.h"

#include <cstdint>

class CObjMenu;
class CObjMsgBox;

class CObjMemberOrderUI : public ZYR_Object {
public:
    // Kind 114, no parent, draw layer 7.
    CObjMemberOrderUI();
    ~CObjMemberOrderUI() override;

    // With the lead alone a notice says there is nothing to order; else the
    // table runs until Escape.
    void run();

    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    CObjMenu* getTable() const { return orderMenu; }
    CObjMsgBox* getHint() const { return hintBox; }

private:
    void buildTable();
    void moveMember(int32_t direction);

    CObjMenu* orderMenu = nullptr;
    CObjMsgBox* hintBox = nullptr;
};
