#include "screens/menus/panel_heal.h"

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
#include "world/rules/item_use.h"

#include <algorithm>

namespace {

constexpr int32_t kMostRows = 12;
// The menus' own size, at which the member rows are drawn where they fit.
constexpr int32_t kRowSize = 20;
// Room kept between a row's highlight and the panel's right edge (its frame).
constexpr int32_t kRightRoom = 4;
constexpr int32_t kPanelWidth = 181;
// The top of the hint's plate, at the board's foot.
constexpr int32_t kHintPlateY = 432;
// The slash of a patient's "life/most" reaches 2 pixels below a row's size:
// rows this much taller keep it off the lit row's frame.
constexpr int32_t kRowReach = 4;

int32_t memberCount()
{
    return std::clamp(gameData.teamMemberCount, 0, kTeamSlots);
}

RoleRecord* member(int32_t index)
{
    return index >= 0 && index < memberCount() ? gameData.role(gameData.TeamList[index]) : nullptr;
}

std::string memberName(const RoleRecord& record)
{
    return shownRoleName(record);
}

// The half-width columns a name takes as drawn: two for a double-byte
// character, none for the bar that keeps a '|' or '#' from acting.
int32_t nameColumns(const std::string& name)
{
    int32_t columns = 0;
    for (size_t k = 0; k < name.size(); ++k) {
        const bool last = k + 1 == name.size();
        const bool doubleByte = (uint8_t(name[k]) & 0x80) != 0 && !last;
        const bool bar = name[k] == '|' && !last && (name[k + 1] == '|' || name[k + 1] == '#');
        columns += doubleByte ? 2 : 1;
        if (doubleByte || bar)
            ++k;
    }
    return columns;
}

// The widest member's name in half-width columns.
int32_t widestMemberName()
{
    int32_t widest = 0;
    for (int32_t m = 0; m < memberCount(); ++m)
        if (const RoleRecord* record = member(m))
            widest = std::max(widest, nameColumns(memberName(*record)));
    return widest;
}

// The member's name padded to `columns` and a space: the column of the
// numbers after it starts at the same place on every row.
std::string nameCell(const RoleRecord& record, int32_t columns)
{
    std::string cell = memberName(record);
    cell.append(size_t(std::max(columns - nameColumns(cell), 0)) + 1, ' ');
    return cell;
}

// The rows at the menus' own size where the widest fits the panel, else at
// the largest even size at which it does (an odd one would draw a
// double-byte character one pixel wider than two spaces, and the numbers
// would no longer stand under one another): 16 for the longest name a role
// can have (10 bytes) beside the largest numbers the rules allow
// (9999/9999).
// The menu makes a row's highlight 10 pixels wider than half the size for
// each byte of the widest text (the bars that keep a '|' or '#' in a name
// from acting count too) and starts it 5 pixels into the menu.
void fitRowsToPanel(CObjMenu& menu, int32_t panelRight)
{
    int32_t widest = 1;
    for (int32_t k = 0; k < menu.getItemCount(); ++k)
        widest = std::max(widest, int32_t(menu.getItemText(k).size()));
    const int32_t room = panelRight - kRightRoom - (menu.getX() + 15);
    if (widest * kRowSize / 2 > room)
        menu.setFontSize(std::max(2 * room / widest / 2 * 2, 2));
}

// The skill plus what the healer's worn items add to it.
int32_t skillWithItems(int16_t healer, int roleField, int itemField)
{
    const RoleRecord* record = gameData.role(healer);
    if (!record)
        return 0;
    int32_t amount = (*record)[roleField];
    for (int slot = 0; slot < 3; ++slot) {
        if (const ItemRecord* item = wornItem((*record)[RoleField::Weapon + slot]))
            amount += (*item)[itemField];
    }
    return amount;
}

CObjMenu* newMemberMenu(ZYR_Object* panel, int32_t x, int32_t y)
{
    auto* menu = new CObjMenu(0);
    menu->setStyle(1);
    menu->background = false;
    menu->extraButtonHeight = kRowReach;
    menu->set_position(x, y);
    menu->set_parent(panel);
    menu->remove_from_layer();
    return menu;
}

} // namespace

int32_t healingAmount(int16_t healer)
{
    const RoleRecord* record = gameData.role(healer);
    if (!record || (*record)[RoleField::Healing] <= 0)
        return 0;
    return skillWithItems(healer, RoleField::Healing, ItemField::AddHealing);
}

int32_t detoxAmount(int16_t healer)
{
    return std::max(0, skillWithItems(healer, RoleField::Detoxing, ItemField::AddDetoxing));
}

CObjPanelHeal::CObjPanelHeal(ZYR_Object* parent) : CObjBoardPanel(parent)
{
}

CObjPanelHeal::~CObjPanelHeal()
{
    delete healerMenu;
    healerMenu = nullptr;
    delete patientMenu;
    patientMenu = nullptr;
    delete surface_;
    surface_ = nullptr;
}

const char* CObjPanelHeal::titleLogo() const
{
    return "标题贴图/logo-C11医疗.png";
}

int CObjPanelHeal::healerField() const
{
    return RoleField::Healing;
}

const char* CObjPanelHeal::hint(bool patients) const
{
    return patients ? "选择被医疗者" : "队员医疗能力";
}

std::string CObjPanelHeal::patientRow(int32_t index) const
{
    const RoleRecord* record = member(index);
    std::string row;
    if (record) {
        row = nameCell(*record, nameWidth);
        appendFormat(row, "%4d/%4d", (*record)[RoleField::Life], (*record)[RoleField::MaxLife]);
    }
    return row;
}

int32_t CObjPanelHeal::run()
{
    set_visible(true);
    set_enabled(true);
    set_position(459, 0);
    set_size(kPanelWidth, 480);
    layout();
    return runPanelLoop(this, result);
}

void CObjPanelHeal::placeScrollBar(CObjMenu* menu, bool leftOfMenu)
{
    CObjScrollBar* bar = menu->getScrollBar();
    if (!bar || !bar->isVisible())
        return;
    const int32_t x = leftOfMenu ? menu->getX() - 20 : 639 - int32_t(bar->getWidth());
    bar->set_position(x, menu->getY());
}

void CObjPanelHeal::layout()
{
    choosingPatient = 0;
    delete surface_;
    surface_ = nullptr;
    if (!getParent())
        surface_ = boardWithLogo("底图/队伍信息栏底板A.png", titleLogo());
    delete healerMenu;
    healerMenu = newMemberMenu(this, getX(), getY() + 70);
    nameWidth = widestMemberName();
    const ZYR_COLOR unset;
    for (int32_t m = 0; m < memberCount(); ++m) {
        const RoleRecord* record = member(m);
        if (!record)
            continue;
        std::string row = nameCell(*record, nameWidth);
        const int value = (*record)[healerField()];
        appendFormat(row, "%3d", value);
        healerMenu->addItem(row.c_str(), nullptr, &unset, value > 0 ? 1 : 0);
    }
    if (healerMenu->getItemCount() > kMostRows)
        healerMenu->visibleRows = kMostRows;
    fitRowsToPanel(*healerMenu, getX() + int32_t(getWidth()));
    healerMenu->show(false, false, false);
    placeScrollBar(healerMenu, false);
    invalidate();
}

void CObjPanelHeal::buildPatientMenu()
{
    delete patientMenu;
    patientMenu = newMemberMenu(this, patientMenuX(), getY() + 70);
    nameWidth = widestMemberName();
    const ZYR_COLOR unset;
    for (int32_t m = 0; m < memberCount(); ++m)
        patientMenu->addItem(patientRow(m).c_str(), nullptr, &unset, 1);
    if (patientMenu->getItemCount() > kMostRows)
        patientMenu->visibleRows = kMostRows;
    fitRowsToPanel(*patientMenu, getX() + int32_t(getWidth()));
    patientMenu->show(false, false, false);
    placeScrollBar(patientMenu, scrollBarLeftOfMenu());
    invalidate();
}

void CObjPanelHeal::applyHeal(int32_t h, int32_t p)
{
    if (h < 0 || p < 0 || h >= memberCount() || p >= memberCount())
        return;
    RoleRecord* patient = member(p);
    int32_t a = healingAmount(gameData.TeamList[h]);
    if (!patient || a <= 0)
        return;
    const int32_t injury = (*patient)[RoleField::Injury];
    if (injury > 65)
        a /= 3;
    else if (injury > 32)
        a = 2 * a / 3;
    const int32_t oldLife = (*patient)[RoleField::Life];
    int32_t life = oldLife + 2 * a;
    int32_t newInjury = injury - a / 100;
    life = std::max(life, 0);
    life = std::min<int32_t>(life, (*patient)[RoleField::MaxLife]);
    newInjury = std::clamp(newInjury, 0, 99);
    (*patient)[RoleField::Life] = int16_t(life);
    (*patient)[RoleField::Injury] = int16_t(newInjury);
    if (patientMenu && p < patientMenu->getItemCount()) {
        patientMenu->setItem(p, patientRow(p).c_str(), nullptr, nullptr, 255);
        patientMenu->refresh();
    }
    std::string text;
    appendFormat(text, "%s\033%c生命增加\033%c%d#\033%c受伤程序减少\033%c%d", memberName(*patient).c_str(), 6, 240,
                 life - oldLife, 6, 240, injury - newInjury);
    showResult(text.c_str());
}

void CObjPanelHeal::showResult(const char* text) const
{
    const CObjMenu* rows = patientMenu ? patientMenu : healerMenu;
    const int32_t top = rows ? rows->getY() : getY();
    const int32_t bottom = rows ? top + int32_t(rows->getHeight()) : getY();
    panelNotice(text, ZYR_RECT{getX(), bottom, kPanelWidth, getY() + kHintPlateY - bottom}, top);
}

void CObjPanelHeal::draw()
{
    if (surface_ && ScreenSurface)
        surface_->blitTo(ScreenSurface, getX(), getY());
    if (ScreenSurface) {
        // The hint's dark plate comes with it: the board, which the level-up
        // panel shares, holds none.
        const ZYR_COLOR plateEdge(214, 176, 92, 255), plate(30, 26, 34, 255);
        ScreenSurface->drawRoundBox(getX() + 6, getY() + kHintPlateY, kPanelWidth - 12, 480 - 6 - kHintPlateY,
                                    &plateEdge, &plate);
        ScreenSurface->drawText(getX() + 20, getY() + 480 - 40, hint(choosingPatient != 0), &hintColour);
    }
    ZYR_Object::draw();
}

int32_t CObjPanelHeal::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t answer = 0;
    if (handledByBase(type, code, data, answer))
        return answer;
    const int32_t key = pressedKey(type, code, data);
    if (key == KEYSYM_ESCAPE) {
        if (choosingPatient) {
            choosingPatient = 0;
            patientIndex = -1;
            delete patientMenu;
            patientMenu = nullptr;
            healerMenu->set_visible(true);
            healerMenu->set_enabled(true);
            invalidate();
        } else {
            result = -1;
            end_modal_loop();
        }
        return 1;
    }
    if (key >= 0)
        return send_message_to_children(type, code, data);
    if (type != MSG_NOTICE || code != NOTICE_MENU_CHOSEN)
        return 0;
    if (data == healerMenu && healerMenu) {
        const int32_t row = healerMenu->current;
        if (row < 0 || row >= memberCount() || !healerMenu->isItemEnabled(row))
            return 1;
        healerMenu->set_visible(false);
        healerMenu->set_enabled(false);
        choosingPatient = 1;
        healerIndex = int16_t(row);
        buildPatientMenu();
        return 1;
    }
    if (data == patientMenu && patientMenu) {
        patientIndex = int16_t(patientMenu->current);
        applyHeal(healerIndex, patientIndex);
        return 1;
    }
    return 0;
}

const char* CObjPanelHealPoison::titleLogo() const
{
    return "标题贴图/logo-C12解毒.png";
}

int CObjPanelHealPoison::healerField() const
{
    return RoleField::Detoxing;
}

const char* CObjPanelHealPoison::hint(bool patients) const
{
    return patients ? "队员中毒情况" : "队员解毒能力";
}

std::string CObjPanelHealPoison::patientRow(int32_t index) const
{
    const RoleRecord* record = member(index);
    std::string row;
    if (record) {
        row = nameCell(*record, nameWidth);
        appendFormat(row, "%3d", (*record)[RoleField::Poisoned]);
    }
    return row;
}

void CObjPanelHealPoison::applyDetox(int32_t h, int32_t p)
{
    if (h < 0 || p < 0 || h >= memberCount() || p >= memberCount())
        return;
    RoleRecord* patient = member(p);
    const int32_t a = detoxAmount(gameData.TeamList[h]);
    if (!patient || a <= 0)
        return;
    const int32_t before = (*patient)[RoleField::Poisoned];
    const int32_t after = std::clamp(before - a, 0, 99);
    (*patient)[RoleField::Poisoned] = int16_t(after);
    if (patientMenu && p < patientMenu->getItemCount()) {
        patientMenu->setItem(p, patientRow(p).c_str(), nullptr, nullptr, 255);
        patientMenu->refresh();
    }
    std::string text;
    appendFormat(text, "\033%c中毒减少\033%c%d", 6, 240, before - after);
    showResult(text.c_str());
}
