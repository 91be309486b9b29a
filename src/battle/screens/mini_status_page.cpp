/*
 * Draws a card about one role and, for a battle role, carries its buff list beside it. A battle
 * page is built from a battle index and waits for place to position and show it, while a plain
 * page takes its position at once and has neither list nor charge bar. The role's record is copied
 * at construction, but the round count and charge are read from the battle's role at each drawing,
 * so that role must exist as long as the page is drawn. pageText composes the lines that draw lays
 * over the board and portrait. Ctrl keys and mouse messages are handed on to the buff list while
 * it is live.
 */
#include "battle/screens/mini_status_page.h"

#include "battle/field/obj_battle.h"
#include "battle/roles/battle_role.h"
#include "battle/screens/battle_menus.h"
#include "battle/screens/buff_menu.h"
#include "graphics/graph_interface.h"
#include "graphics/text_fitting.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_menu.h"
#include "world/media/role_portraits.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/records/description_texts.h"
#include "world/records/text_building.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kWidth = 166;
constexpr int32_t kBattleHeight = 200;
constexpr int32_t kPlainHeight = 185;
constexpr int32_t kBuffRows = 6;
constexpr int32_t kChargeCells = 10;
// The card's texts: the default size; each line ends 3 pixels inside the
// card's right border.
constexpr int32_t kTextSize = 20;
// 160 pixels, because draw also starts the text 3 pixels inside the left border.
constexpr int32_t kLineRoom = kWidth - 6;
// The name and the title stand right of the portrait after eight blanks, or
// six where the text is wider than eight bytes; smaller than this, a longer
// one is cut.
constexpr int32_t kWideBlanks = 8, kNarrowBlanks = 6;
constexpr int32_t kSmallestHeadingSize = 14;

// Palette number for the current life. The bounds belong to the lower band: 33 gives 33, 34 gives
// 80, 66 still gives 80 and 67 gives 20.
int injuryColour(int value)
{
    return value <= 33 ? 33 : value <= 66 ? 80 : 20;
}

// The same bands as for injury, but used on the maximum life, so the two halves of the life line
// tell of different harms.
int poisonColour(int value)
{
    return value <= 33 ? 33 : value <= 66 ? 48 : 56;
}

// Any value other than 0 and 1 falls to the last colour.
int natureColour(int nature)
{
    return nature == 0 ? 80 : nature == 1 ? 33 : 240;
}

// A heading line (the name or the title) in its colour: the text after its
// blanks, drawn smaller or cut where even six leave it too little room, so
// that it never wraps onto the portrait and moves every row below.
std::string headingLine(const std::string& text, int colour, bool narrowBlanks)
{
    const int32_t blanks = narrowBlanks ? kNarrowBlanks : kWideBlanks;
    // A blank counts as half the text size, 10 pixels. Eight blanks leave 160 - 80 = 80 pixels for
    // the text, six leave 100.
    const FittedText fitted = fitTextToWidth(text, kTextSize, kSmallestHeadingSize, kLineRoom - blanks * kTextSize / 2);
    return std::string(size_t(blanks), ' ') + richColour(colour) + sizedRichText(fitted, kTextSize) + "#";
}

// Wider than the room eight blanks leave it (eight bytes at the card's size).
bool wideHeading(const std::string& text)
{
    // The limit is 80 pixels, just what eight blanks leave. A name of 90 therefore moves to six
    // blanks and fits in 100 at full size; one of 120 is also shrunk or cut.
    return richTextWidth(text, kTextSize) > kWideBlanks * kTextSize / 2;
}

} // namespace

CObjMiniStatusPage::CObjMiniStatusPage(int16_t index, ZYR_Object* parent) : ZYR_Object(KIND_STATUS_PAGE, parent)
{
    battleIndex = index;
    // Null when no battle runs. The role number then stays -1, the record stays blank and draw
    // does nothing.
    battleRole = currentBattle ? currentBattle->roleAt(index) : nullptr;
    roleNumber = battleRole ? battleRole->roleNumber : int16_t(-1);
    if (const RoleRecord* record = gameData.role(roleNumber))
        roleRecord = *record;
    // A page with a parent is left to it; one without must enter a layer itself.
    if (!parent)
        put_obj_to_layer(LAYER_PANELS);
    // The list is a child of the page, yet the page deletes it itself in its destructor.
    buffMenu = genBuffMenu(battleRole);
    buffMenu->set_parent(this);
    buffMenu->embedded = true;
    if (buffMenu->getItemCount() > kBuffRows)
        buffMenu->visibleRows = kBuffRows;
    // An empty list stays hidden, which also makes listLive false, so no input is sent to it.
    if (buffMenu->getItemCount() == 0)
        buffMenu->set_visible(false);
}

// Leaves battleIndex at -1 and buffMenu null. The other methods go by these: place returns at
// once, and draw leaves out the charge bar.
CObjMiniStatusPage::CObjMiniStatusPage(int16_t role, int32_t x, int32_t y, ZYR_Object* parent)
    : ZYR_Object(KIND_STATUS_PAGE, parent)
{
    roleNumber = role;
    if (const RoleRecord* record = role >= 0 ? gameData.role(role) : nullptr)
        roleRecord = *record;
    if (!parent)
        put_obj_to_layer(LAYER_PANELS);
    set_position(x, y);
    set_size(kWidth, kPlainHeight);
    set_visible(true);
    set_enabled(true);
}

CObjMiniStatusPage::~CObjMiniStatusPage()
{
    set_visible(false);
    set_enabled(false);
    if (buffMenu) {
        buffMenu->set_visible(false);
        buffMenu->set_enabled(false);
    }
    // Deleted and cleared here, before the base destructor runs. For a plain page the pointer is
    // null and the delete does nothing.
    delete buffMenu;
    buffMenu = nullptr;
}

void CObjMiniStatusPage::place(uint8_t hover, uint8_t right)
{
    if (battleIndex < 0)
        return;
    hoverPage = hover;
    rightSide = right;
    set_size(kWidth, kBattleHeight);
    // With right 1 and hover 1 the card stands at (330, 210) and its list at (500, 235), 4 pixels
    // beyond the card's right edge.
    set_position(10 + 320 * right, 5 + 205 * hover);
    set_visible(true);
    set_enabled(true);
    if (buffMenu) {
        buffMenu->set_position(180 + 320 * right, getY() + 25);
        // No row starts out marked, as the list is there to be read, not chosen from.
        buffMenu->current = -1;
        buffMenu->browseOnly = true;
        if (buffMenu->getItemCount() > 0) {
            buffMenu->set_visible(true);
            buffMenu->set_enabled(true);
            buffMenu->show(false, false, false);
        }
    }
    invalidate();
}

bool CObjMiniStatusPage::shownRole() const
{
    // The sign is tested before the cast, since a negative number would turn into a huge unsigned
    // one.
    return roleNumber >= 0 && uint32_t(roleNumber) < gameData.roleCount;
}

bool CObjMiniStatusPage::listLive() const
{
    return buffMenu && buffMenu->isVisible() && buffMenu->isEnabled();
}

std::string CObjMiniStatusPage::pageText() const
{
    const std::string name = shownRoleName(roleRecord);
    const std::string titleRaw(roleRecord.textOf(RoleField::Title, kRoleNameBytes));
    const std::string title = shownRoleTitle(roleRecord);
    std::string text;
    text += headingLine(name, 240, wideHeading(name));
    // The title moves to six blanks on either sign: more than eight bytes in the record, or a
    // shown text too wide.
    text += headingLine(title, 36, titleRaw.size() > 8 || wideHeading(title));
    // The round line exists only in battle. Elsewhere an empty line takes its place, so the rows
    // below keep their height.
    if (battleIndex >= 0 && currentBattle)
        appendFormat(text, hoverPage ? "        \033%c已%d回#" : "        \033%c第%d回#", 6,
                     battleRole ? battleRole->ownRounds : 0);
    else
        text += "#";
    const RoleRecord& r = roleRecord;
    appendFormat(text, "\033%c等级  \033%c%9d#", 6, 33, r[RoleField::Level]);
    // With injury 40 and poison 10, the current life gets colour 80 and the maximum 33.
    appendFormat(text, "\033%c生命  \033%c%4d\033%c/\033%c%4d#", 6, injuryColour(r[RoleField::Injury]),
                 r[RoleField::Life], 33, poisonColour(r[RoleField::Poisoned]), r[RoleField::MaxLife]);
    appendFormat(text, "\033%c内力  \033%c%4d/%4d#", 6, natureColour(r[RoleField::ForceNature]), r[RoleField::Force],
                 r[RoleField::MaxForce]);
    appendFormat(text, "\033%c体力  \033%c%9d#", 6, 33, r[RoleField::Stamina]);
    appendFormat(text, "\033%c受伤\033%c%3d\033%c 中毒\033%c%3d#", 6, 20, r[RoleField::Injury], 6, 56,
                 r[RoleField::Poisoned]);
    return text;
}

void CObjMiniStatusPage::draw()
{
    if (!shownRole() || !ScreenSurface)
        return;
    const int32_t x = getX(), y = getY(), w = int32_t(getWidth()), h = int32_t(getHeight());
    const ZYR_COLOR white(255, 255, 255, 255);
    // Shown beside the page that is not the hover page, and not for a single buff, where there is
    // nothing to scroll to.
    if (hoverPage == 0 && buffMenu && buffMenu->getItemCount() > 1) {
        const ZYR_RECT hint{x + w + 5, y, w, h};
        ScreenSurface->drawTextInRect(&hint, "Ctrl+方向滚动", &white, true);
    }
    // The battle's dark board: no figure, life bar or cell frame shows
    // through the card's texts.
    const ZYR_RECT box{x, y, w, h};
    ScreenSurface->drawRoundBox(&box, &white, &kBattleBoardFill);
    drawRoleHead(ScreenSurface, roleNumber, x + 3, y + 2);
    const ZYR_COLOR blue(0, 0, 255, 255);
    const ZYR_RECT textBox{x + 3, y, w, h};
    ScreenSurface->drawShadowTextInRect(&textBox, pageText().c_str(), &blue);
    if (battleIndex >= 0 && battleRole) {
        const ZYR_COLOR colour = paletteColor(6, 255);
        // For a width of 166 this is 154. The cells share 150 of it, so they start 15 pixels apart
        // and are 14 wide, with a gap of 1.
        const int32_t barWidth = (w / 10) * 10 - 6;
        ScreenSurface->drawRect(x + 4, y + h - 15, barWidth, 10, &colour);
        // The clamp keeps a charge above 10 from drawing cells past the frame.
        const int32_t cells = std::clamp<int32_t>(battleRole->charge, 0, kChargeCells);
        for (int32_t i = 0; i < cells; ++i)
            ScreenSurface->fillRect(x + 6 + i * (barWidth - 4) / 10, y + h - 13, (barWidth - 4) / 10 - 1, 6, &colour);
    }
    ZYR_Object::draw();
}

int32_t CObjMiniStatusPage::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    if (pressedWithCtrl(type, code, data)) {
        if (!listLive())
            return 0;
        // The key is sent on without its Ctrl state, so the list treats it as a plain key.
        KeyMessageData plain{static_cast<const KeyMessageData*>(data)->key, 0};
        buffMenu->send_message(MSG_KEY, KEY_PRESS, &plain);
        return 1;
    }
    // The list sees the mouse, but the page still answers 0, so the message does not count as used
    // up.
    if (type == MSG_MOUSE && listLive())
        buffMenu->handleMouse(type, code, data);
    return 0;
}

StatusPageGone::~StatusPageGone()
{
    // The member is a reference, so this deletes whichever page the pointer holds at the end of
    // the scope, even one put there later. Null is allowed.
    delete page;
    page = nullptr;
}
