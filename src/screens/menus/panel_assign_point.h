// The attribute-point panel (练体): spends a role's unassigned points (根骨,
// field 30) on eight attributes, each at its own price.  The spending stays
// in a scratch table until 确定; 清零 undoes it, 取消 and Escape leave the
// role as it was.
#pragma once

#include "screens/menus/panel_board.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <vector>

class CObjButton;
class CObjLabel;
class CObjPicBox;

class CObjPanelAssignPoint : public CObjBoardPanel {
public:
    static constexpr int32_t kRows = 8;
    // The points one step of 1 costs, by row.
    static constexpr int32_t pointCost[kRows] = {1, 2, 2, 6, 6, 6, 6, 6};
    // The role field of each row.
    static constexpr int32_t rowField[kRows] = {43, 45, 44, 50, 51, 52, 53, 54};

    // Kind 114; without a parent in draw layer 7.
    CObjPanelAssignPoint(int32_t role, ZYR_Object* parent);
    ~CObjPanelAssignPoint() override;

    // Until 确定, 取消 or Escape: -1, or -2 when the panel was deleted.
    int32_t run();
    void layout();
    void buildContents();
    void refreshLabels();
    void highlightCursor();
    // Button k of a row (k / 4 the row; + , ++ , - , C by k mod 4).
    void stepRow(int32_t k);
    void confirm();
    void reset();

    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    std::vector<CObjButton*> attrButtons;
    std::vector<CObjLabel*> infoLabels;
    CObjLabel* remainingLabel = nullptr;
    std::vector<CObjLabel*> allocationLabels;
    CObjPicBox* portrait = nullptr;
    CObjButton* okButton = nullptr;
    CObjButton* resetButton = nullptr;
    CObjButton* cancelButton = nullptr;
    int32_t roleNumber = 0;
    int32_t allocations[kRows] = {};
    int32_t initialPoints = 0;
    int32_t remainingPoints = 0;
    int32_t cursorRow = -1;
    int32_t cursorColumn = -1;
    int32_t rowCount = 0;
    int32_t columnCount = 0;

private:
    void freeWidgets();
    CObjButton* cursorButton() const;
};
