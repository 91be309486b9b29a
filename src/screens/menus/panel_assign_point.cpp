/*
 * Spends a role's free points on eight attributes through a table of plus, minus and clear
 * buttons. run calls layout, which builds the widgets, and then enters the modal loop;
 * handle_message turns clicks into stepRow, confirm or reset, and arrow keys into a cursor over
 * the same buttons. allocations and remainingPoints hold the unconfirmed spending, and only
 * confirm writes it to the role record. The buttons lie in one flat list, four to a row, and
 * stepRow, cursorButton and the click search all depend on that order.
 */
#include "screens/menus/panel_assign_point.h"

#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "screens/menus/panel_board.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_label.h"
#include "ui/widgets/obj_picbox.h"
#include "world/media/role_portraits.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"
#include "world/records/text_building.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// The order must match pointCost and rowField, since one row number indexes all three.
const char* const kRowNames[CObjPanelAssignPoint::kRows] = {"攻击", "防御", "轻功", "拳掌",
                                                             "御剑", "兵器", "指腿", "暗毒"};
// The order fixes the meaning of each button: stepRow picks the step by the same position, 0 to 3.
const char* const kStepCaptions[4] = {"+ ", "++ ", "- ", "C "};
// The bottom buttons hold their captions this far inside their frames.
constexpr int32_t kCaptionMarginX = 6, kCaptionMarginY = 2;
// The step buttons' places in a row: the last, "C ", ends 9 short of the
// panel's right edge, clear of its frame; the first keeps 10 from the
// allocation's number.
constexpr int32_t kStepX[4] = {190, 215, 250, 275};

// The number right-aligned in `width` characters (0: as long as it is).
std::string number(int width, int32_t value)
{
    std::string text;
    appendFormat(text, "%*d", width, value);
    return text;
}

} // namespace

CObjPanelAssignPoint::CObjPanelAssignPoint(int32_t role, ZYR_Object* parent) : CObjBoardPanel(parent), roleNumber(role)
{
}

CObjPanelAssignPoint::~CObjPanelAssignPoint()
{
    freeWidgets();
    delete surface_;
    surface_ = nullptr;
}

// The lists are emptied as well as deleted, because buildContents appends to them and a button's
// index must start again from 0.
void CObjPanelAssignPoint::freeWidgets()
{
    for (CObjButton* button : attrButtons)
        delete button;
    attrButtons.clear();
    for (CObjLabel* label : infoLabels)
        delete label;
    infoLabels.clear();
    for (CObjLabel* label : allocationLabels)
        delete label;
    allocationLabels.clear();
    delete remainingLabel;
    remainingLabel = nullptr;
    delete portrait;
    portrait = nullptr;
    delete okButton;
    okButton = nullptr;
    delete resetButton;
    resetButton = nullptr;
    delete cancelButton;
    cancelButton = nullptr;
}

int32_t CObjPanelAssignPoint::run()
{
    set_visible(true);
    set_enabled(true);
    layout();
    return runPanelLoop(this, result);
}

void CObjPanelAssignPoint::layout()
{
    // The panel ends at 332 + 308 = 640 across and 45 + 435 = 480 down, flush with the corner of a
    // 640 x 480 screen.
    set_position(332, 45);
    set_size(308, 435);
    delete surface_;
    surface_ = nullptr;
    if (!getParent()) {
        std::unique_ptr<CGraphInterface> board{loadImageSurface(panelPicture("底图/队伍信息栏底板B2.png").c_str())};
        std::unique_ptr<CGraphInterface> logo{loadImageSurface(panelPicture("标题贴图/logo-C16练体.png").c_str())};
        // Both pictures are needed for the panel's own board, as its size comes from the two
        // together: the logo stands right-aligned above the board. If either is missing, surface_
        // stays null and draw skips it.
        if (board && logo) {
            surface_ = createSurface(board->width, logo->height + board->height, 1);
            logo->blitTo(surface_, surface_->width - logo->width, 0);
            board->blitTo(surface_, 0, logo->height);
        }
    }
    buildContents();
}

void CObjPanelAssignPoint::buildContents()
{
    freeWidgets();
    const int32_t x = getX(), y = getY(), w = int32_t(getWidth()), h = int32_t(getHeight());
    const RoleRecord* record = gameData.role(roleNumber);
    // A working copy, so a missing role gives an empty record with zero values instead of a null
    // pointer to test in each row below.
    const RoleRecord role = record ? *record : RoleRecord{};
    initialPoints = remainingPoints = role[RoleField::AttributePoints];
    // Building the contents again drops any spending not yet confirmed, in step with the points
    // just read from the record.
    std::fill(std::begin(allocations), std::end(allocations), 0);

    portrait = new CObjPicBox(this);
    if (CGraphInterface* corner = loadRolePortraitCorner(roleNumber)) {
        portrait->setPicture(corner);
        delete corner;
    }
    portrait->set_position(x + 30, y + 90);

    infoLabels.push_back(new CObjLabel(this, shownRoleName(role).c_str(), x + 120, y + 90));
    infoLabels.push_back(new CObjLabel(this, shownRoleTitle(role).c_str(), x + 120, y + 110));
    infoLabels.push_back(new CObjLabel(this, "未分配点数", x + 120, y + 130));
    remainingLabel = new CObjLabel(this, number(0, remainingPoints).c_str(), x + w - 60, y + 130);

    rowCount = kRows;
    columnCount = 4;
    for (int32_t i = 0; i < kRows; ++i) {
        std::string row;
        appendFormat(row, "%s %4d +", kRowNames[i], role[rowField[i]]);
        infoLabels.push_back(new CObjLabel(this, row.c_str(), x + 30, y + 160 + 25 * i));
        allocationLabels.push_back(new CObjLabel(this, "   0", x + 140, y + 160 + 25 * i));
        // Buttons are appended row by row, so button k of row i has index 4 * i + k. Index 13 is
        // row 3, button 1: the "++ " of the fourth row.
        for (int32_t k = 0; k < 4; ++k) {
            auto* button = new CObjButton(this, kStepCaptions[k]);
            button->setColorStyle(1);
            button->set_position(x + kStepX[k], y + 157 + 25 * i);
            button->set_visible(true);
            button->set_enabled(true);
            attrButtons.push_back(button);
        }
    }
    const ZYR_COLOR dark(1, 0, 0, 255);
    for (CObjLabel* label : infoLabels)
        label->setColor(dark);
    for (CObjLabel* label : allocationLabels)
        label->setColor(dark);
    // The points left stand on the same pale board as the labels beside
    // them: in the label's own pale gold they would not read there.
    remainingLabel->setColor(dark);

    CObjButton** bottom[3] = {&okButton, &resetButton, &cancelButton};
    const char* captions[3] = {"确定", "清零", "取消"};
    for (int32_t b = 0; b < 3; ++b) {
        auto* button = new CObjButton(this, captions[b]);
        button->setColorStyle(1);
        button->setBorderColors(dark, dark, dark);
        button->set_size(button->getWidth() + 2 * kCaptionMarginX, button->getHeight() + 2 * kCaptionMarginY);
        // The buttons are centred on the quarters of the width: at 308 wide, on 77, 154 and 231.
        // The size is set first because the centring reads it, and the vertical margin is taken
        // off again so that the captions keep their height.
        button->set_position(x + (b + 1) * w / 4 - int32_t(button->getWidth()) / 2, y + h - 47 - kCaptionMarginY);
        button->set_visible(true);
        button->set_enabled(true);
        *bottom[b] = button;
    }
    refreshLabels();
    invalidate();
}

void CObjPanelAssignPoint::refreshLabels()
{
    if (remainingLabel)
        remainingLabel->setText(number(0, remainingPoints).c_str());
    // Label i belongs to row i. Four characters match the "   0" the labels start with, so the
    // digits stay right-aligned.
    for (size_t i = 0; i < allocationLabels.size(); ++i)
        allocationLabels[i]->setText(number(4, allocations[i]).c_str());
    invalidate();
}

// The wanted step is cut down first to what the points can pay and then to what the cap allows,
// and only the step that is left is charged. A negative step passes through the same sums and
// gives its points back: -1 in a row costing 6 returns 6.
void CObjPanelAssignPoint::stepRow(int32_t k)
{
    const int32_t r = k / 4;
    if (r < 0 || r >= kRows)
        return;
    int32_t d = 0;
    switch (k % 4) {
    case 0: d = 1; break;
    case 1: d = 20; break;
    case 2: d = -1; break;
    // Clearing takes back exactly what the row holds, so on an untouched row the step is 0.
    default: d = -allocations[r]; break;
    }
    // Minus stops at 0: only points given in this run can be taken back, not the role's own value.
    if (allocations[r] + d < 0)
        return;
    const int32_t c = pointCost[r];
    // Whole division leaves the remainder unspent. With 15 points, "++ " in a row costing 2 asks
    // for 40, so the step becomes 7, costs 14 and leaves 1.
    if (remainingPoints < d * c)
        d = remainingPoints / c;
    const RoleRecord* record = gameData.role(roleNumber);
    const int32_t v = record ? (*record)[rowField[r]] : 0;
    const int32_t cap = gameData.attributeCap;
    // With a cap of 100, a value of 90 and 5 already allocated, a step of 20 becomes 5. This must
    // come before the charge below, or points would be paid for steps not given.
    if (v + allocations[r] + d > cap)
        d = cap - v - allocations[r];
    remainingPoints -= d * c;
    allocations[r] += d;
    refreshLabels();
}

// The record's values and its remaining points are written together. The allocations are not
// cleared here; the next run zeroes them in buildContents, so they are not added twice.
void CObjPanelAssignPoint::confirm()
{
    if (std::any_of(std::begin(allocations), std::end(allocations), [](int32_t a) { return a < 0; }))
        return;
    if (RoleRecord* record = gameData.role(roleNumber)) {
        for (int32_t i = 0; i < kRows; ++i)
            (*record)[rowField[i]] = int16_t((*record)[rowField[i]] + allocations[i]);
        (*record)[RoleField::AttributePoints] = int16_t(remainingPoints);
    }
    end_modal_loop();
}

// Needs no refund row by row: initialPoints is the total read when the contents were built, and
// nothing is spent once every allocation is 0.
void CObjPanelAssignPoint::reset()
{
    remainingPoints = initialPoints;
    std::fill(std::begin(allocations), std::end(allocations), 0);
    refreshLabels();
}

// Row rowCount, one past the attribute rows, stands for the three bottom buttons. Null means that
// no cursor has been set yet or that no button stands at its place.
CObjButton* CObjPanelAssignPoint::cursorButton() const
{
    if (cursorRow < 0 || cursorColumn < 0)
        return nullptr;
    if (cursorRow == rowCount) {
        CObjButton* const bottom[3] = {okButton, resetButton, cancelButton};
        return cursorColumn < 3 ? bottom[cursorColumn] : nullptr;
    }
    const size_t index = size_t(cursorRow * 4 + cursorColumn);
    return index < attrButtons.size() ? attrButtons[index] : nullptr;
}

// Every button is first set back to normal, so the old cursor place need not be remembered and at
// most one button stays lit.
void CObjPanelAssignPoint::highlightCursor()
{
    for (CObjButton* button : attrButtons)
        button->setState(CObjButton::STATE_NORMAL);
    for (CObjButton* button : {okButton, resetButton, cancelButton})
        if (button)
            button->setState(CObjButton::STATE_NORMAL);
    if (CObjButton* button = cursorButton())
        button->setState(CObjButton::STATE_HOVER);
    invalidate();
}

int32_t CObjPanelAssignPoint::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t answer = 0;
    if (handledByBase(type, code, data, answer))
        return answer;
    const int32_t key = pressedKey(type, code, data);
    if (key == KEYSYM_UP || key == KEYSYM_DOWN || key == KEYSYM_LEFT || key == KEYSYM_RIGHT) {
        // The first arrow key, whichever it is, only puts the cursor on the top left button.
        if (cursorRow < 0 || cursorColumn < 0) {
            cursorRow = 0;
            cursorColumn = 0;
        } else {
            cursorRow += key == KEYSYM_UP ? -1 : key == KEYSYM_DOWN ? 1 : 0;
            cursorColumn += key == KEYSYM_LEFT ? -1 : key == KEYSYM_RIGHT ? 1 : 0;
        }
        // The row is clamped first because the column's limit depends on it. Down from row 7,
        // column 3 gives row 8, column 2, as the bottom row has three buttons; going back up stays
        // in column 2.
        cursorRow = std::clamp(cursorRow, 0, rowCount);
        cursorColumn = std::clamp(cursorColumn, 0, cursorRow == rowCount ? 2 : columnCount - 1);
        highlightCursor();
        return 0;
    }
    // Confirm presses the button under the cursor. Without a cursor nothing is pressed, but the
    // key still counts as handled.
    if (key >= 0 && isConfirmKey(key)) {
        if (CObjButton* button = cursorButton())
            button->click();
        return 1;
    }
    if (key == KEYSYM_ESCAPE) {
        result = -1;
        end_modal_loop();
        return 1;
    }
    // Keys not used above go to the children, so no key press reaches the click tests below.
    if (key >= 0)
        return send_message_to_children(type, code, data);
    if (type != MSG_NOTICE || code != NOTICE_CLICKED || !data)
        return 0;
    // The sender's place in the list is the button number that stepRow splits into row and step.
    const auto at = std::find(attrButtons.begin(), attrButtons.end(), data);
    if (at != attrButtons.end()) {
        stepRow(int32_t(at - attrButtons.begin()));
        return 1;
    }
    if (data == okButton) {
        confirm();
        return 1;
    }
    if (data == resetButton) {
        reset();
        return 1;
    }
    // Ending the loop is enough to cancel, because the role record has not been touched.
    if (data == cancelButton) {
        end_modal_loop();
        return 1;
    }
    return 0;
}
