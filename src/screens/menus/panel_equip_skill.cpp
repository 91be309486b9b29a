/*
 * Shows the team as a three-column menu, a name and two equipped arts to a row, and opens the
 * status page or the art chooser for the chosen cell. run places the panel, prepare makes the
 * board and the menu, and handle_message splits the chosen index into member and column. Cell 3 *
 * m + c belongs to member m, and buildTable, chooseArt and handle_message all count on that. The
 * arts shown are read from the role records, so chooseArt fills its cell again after the chooser
 * closes.
 */
#include "screens/menus/panel_equip_skill.h"

#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "screens/status/status_ui.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_scrollbar.h"
#include "world/media/role_buttons.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr const char* kBoard = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/底图/队伍信息栏底板B.png";
constexpr const char* kTitle = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/标题贴图/logo-C14运功.png";
constexpr const char* kNoArt = "(无)";
// The rows shown at once, above the hint's box.
constexpr int32_t kMostRows = 9;
// The larger single-byte font's parentheses of "(无)" reach 3 pixels below
// an 18-pixel caption's size: cells this much taller keep them off the lit
// cell's frame.
constexpr int32_t kCellReach = 4;
constexpr int32_t kSmallestSize = 14;

// Both end layers are included. openStatusPage pairs each hiding with a showing.
void showMapLayers(bool shown)
{
    for (int32_t layer = LAYER_SCREENS; layer <= LAYER_ANIMATION_SCRIPTS; ++layer)
        setLayerVisible(layer, shown);
}

} // namespace

CObjPanelEquipSkill::CObjPanelEquipSkill(ZYR_Object* parent) : ZYR_Object(KIND_DIALOG, parent)
{
    if (!parent)
        put_obj_to_layer(LAYER_PANELS);
}

CObjPanelEquipSkill::~CObjPanelEquipSkill()
{
    delete surface_;
    surface_ = nullptr;
    delete skillMenu;
    skillMenu = nullptr;
}

int32_t CObjPanelEquipSkill::run()
{
    set_visible(true);
    set_enabled(true);
    set_size(308, 435);
    // The place must be set before prepare, which works out the menu's and the hint's positions
    // from it.
    if (getParent())
        set_position(332, 45);
    else
        set_position(166, 22);
    prepare();
    if (!getParent())
        set_focus(true);
    const uint32_t id = getId();
    run_modal_loop();
    // The id was kept from before the loop, so the test does not touch a panel deleted meanwhile.
    return is_object_alive(id) ? -1 : -2;
}

void CObjPanelEquipSkill::prepare()
{
    delete surface_;
    surface_ = nullptr;
    if (!getParent()) {
        std::unique_ptr<CGraphInterface> board{loadImageSurface(kBoard)};
        std::unique_ptr<CGraphInterface> title{loadImageSurface(kTitle)};
        // The panel gets a board of its own only without a parent and with both pictures loaded;
        // otherwise surface_ stays null and draw shows the children alone.
        if (board && title) {
            surface_ = createSurface(board->width, title->height + board->height, 1);
            title->blitTo(surface_, board->width - title->width, 0);
            board->blitTo(surface_, 0, title->height);
        }
    }
    buildTable();
}

// A number that is not positive or has no skill record gives the "none" caption and an empty hint.
// The cell must already exist.
void CObjPanelEquipSkill::setArtCell(int32_t index, int art)
{
    const ZYR_COLOR unset;
    if (art > 0 && gameData.skill(art))
        skillMenu->setItem(index, std::string(artName(art)).c_str(), equipSkillTooltip(art).c_str(), nullptr, 1);
    else
        skillMenu->setItem(index, kNoArt, "", nullptr, 1);
}

void CObjPanelEquipSkill::buildTable()
{
    delete skillMenu;
    skillMenu = new CObjMenu(0);
    skillMenu->set_parent(this);
    skillMenu->setStyle(1);
    skillMenu->remove_from_layer();
    skillMenu->setFontSize(18);
    skillMenu->extraButtonHeight = kCellReach;
    // Clamping keeps the loop within TeamList whatever the count says; handle_message clamps the
    // same way.
    const int32_t members = std::clamp(gameData.teamMemberCount, 0, kTeamSlots);
    const ZYR_COLOR unset;
    for (int32_t m = 0; m < members; ++m) {
        const RoleRecord* role = gameData.role(gameData.TeamList[m]);
        // A team place without a record still gets its three cells, with an empty name and no
        // arts, so the cells after it keep their numbering.
        const std::string name = role ? shownRoleName(*role) : std::string();
        skillMenu->addItem(name.c_str(), "单击或按空格查看人物状态", &unset, 1);
        for (int k = 0; k < 2; ++k) {
            // The placeholder makes the cell, and setArtCell then fills the one just added, the
            // last in the menu. The slots k = 0 and 1 are neighbouring record fields from
            // InternalArt on.
            skillMenu->addItem(kNoArt, nullptr, &unset, 1);
            setArtCell(skillMenu->getItemCount() - 1, role ? (*role)[RoleField::InternalArt + k] : 0);
        }
    }
    skillMenu->background = false;
    skillMenu->columns = 3;
    // Items run across before they run down, which puts a member's three cells side by side.
    skillMenu->rowMajor = true;
    skillMenu->set_position(getX() + 3, getY() + 75);
    skillMenu->set_size(300, 0);
    // Its 86-pixel columns hold eight bytes at 18 pixels; a five-character
    // name or art takes a smaller size rather than run into the next column.
    skillMenu->smallestFontSize = kSmallestSize;
    skillMenu->tooltipRect = ZYR_RECT{getX() + 35, getY() + 349, 252, 70};
    if (CObjMsgBox* box = skillMenu->getTooltipBox())
        box->fontSize = 14;
    // Nine rows of three are 27 cells. A tenth member makes 30, and the menu then shows nine rows
    // at a time.
    if (skillMenu->getItemCount() > 3 * kMostRows)
        skillMenu->visibleRows = kMostRows;
    skillMenu->show(true, false, false);
    // The bar is placed after show because it takes its length from the menu's height, which
    // set_size left at 0.
    CObjScrollBar* bar = skillMenu->getScrollBar();
    if (bar && skillMenu->getTotalRows() > kMostRows)
        bar->init(skillMenu->getX() + int32_t(skillMenu->getWidth()) - 18, skillMenu->getY() + 1, 20,
                  int32_t(skillMenu->getHeight()) - 8);
    invalidate();
}

void CObjPanelEquipSkill::draw()
{
    if (surface_ && ScreenSurface)
        surface_->blitTo(ScreenSurface, getX(), getY());
    ZYR_Object::draw();
}

// The status page is declared after the guard and so is destroyed before it; only then do the
// panel and the layers come back. The layers are shown again even if the panel was deleted while
// the page was open.
void CObjPanelEquipSkill::openStatusPage(int role)
{
    const uint32_t id = getId();
    showMapLayers(false);
    set_visible(false);
    struct ShowAgain {
        CObjPanelEquipSkill* panel;
        uint32_t id;
        ~ShowAgain()
        {
            if (is_object_alive(id))
                panel->set_visible(true);
            showMapLayers(true);
        }
    } again{this, id};
    CObjStatusUI page(int16_t(role), -1);
    page.showPlainPage(STATUS_TEAM_MEMBER, 1);
}

// Takes only the art columns, 1 and 2, which stand for slots 0 and 1: index 7 is member 2, column
// 1, slot 0. handle_message sends column 0 elsewhere.
void CObjPanelEquipSkill::chooseArt(int32_t index)
{
    const int32_t member = index / 3, column = index % 3;
    const int role = gameData.TeamList[member];
    // The hint is switched off and hidden while the chooser is open, and comes back once the cell
    // shows the new art.
    skillMenu->tooltipsOn = false;
    if (CObjMsgBox* box = skillMenu->getTooltipBox())
        box->set_visible(false);
    // The menu's id is watched because the lines after the chooser use the menu; if it is gone,
    // nothing more is touched.
    const uint32_t id = skillMenu->getId();
    chooseEquippedSkill(role, column - 1, 490 - int32_t(getWidth()), 50);
    if (!is_object_alive(id))
        return;
    // The record is read afresh, since the chooser may have changed the slot or left it as it was.
    const RoleRecord* record = gameData.role(role);
    setArtCell(index, record ? (*record)[RoleField::InternalArt + column - 1] : 0);
    skillMenu->tooltipsOn = true;
    if (CObjMsgBox* box = skillMenu->getTooltipBox())
        box->set_visible(true);
    skillMenu->refresh();
}

int32_t CObjPanelEquipSkill::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    if (type == MSG_KEY) {
        // Escape ends the loop here and does not reach the menu; other keys go to the menu while
        // it is enabled.
        if (pressedKey(type, code, data) == KEYSYM_ESCAPE)
            end_modal_loop();
        else if (skillMenu && skillMenu->isEnabled())
            skillMenu->send_message(type, code, data);
        return 0;
    }
    if (type != MSG_NOTICE || code != NOTICE_MENU_CHOSEN || !skillMenu || data != skillMenu)
        return 0;
    const int32_t index = skillMenu->current;
    const int32_t members = std::clamp(gameData.teamMemberCount, 0, kTeamSlots);
    // Tests the member, not the cell: with one member, index 5 gives 5 / 3 = 1 and is refused, so
    // TeamList is read only within the team.
    if (index < 0 || index / 3 >= members)
        return 0;
    if (index % 3 == 0)
        openStatusPage(gameData.TeamList[index / 3]);
    else
        chooseArt(index);
    return 0;
}
