/*
 * Runs the life of a role's full-screen page: it copies the role, draws the parts the pages share,
 * shows the result and answers input. The constructor hides the layers underneath and the
 * destructor shows them again. A page builder first frees the last page's children, then fills a
 * new surface and hands over to showAndRun, whose loop brings input to handle_message. Most input
 * that changes the page rebuilds it through the same builders, so shownPage, pageKind and the two
 * display modes must outlive freeChildren.
 */
#include "screens/status/status_ui.h"

#include "battle/field/obj_battle.h"
#include "files/file_services.h"
#include "files/player_file_gate.h"
#include "graphics/graph_interface.h"
#include "graphics/picture_id.h"
#include "graphics/rich_text.h"
#include "graphics/surface_factory.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_radio_button.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/records/description_texts.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr const char* kNameFont = "resource/name_font.TTF";
constexpr int32_t kNameSize = 40;
constexpr int32_t kSmallestNameSize = 16;
constexpr int32_t kNameRightMargin = 70; // the figure's room
constexpr int32_t kNameGap = 6;          // between the name and the box or the figure
constexpr int32_t kFigureBase = 200002556; // the battle figure facing down
constexpr double kFigureZoom = 1.2;
// Where the skills page shows the current slot's text.
constexpr ZYR_RECT kTooltipArea{0, 397, 454, 82};

// The draw layers a status page covers.
constexpr int32_t kCoveredFirst = LAYER_SCREENS;
constexpr int32_t kCoveredLast = LAYER_DIALOGUE;

// Goes through the whole range, both ends included. The constructor and the destructor call it as
// a pair.
void showCoveredLayers(bool shown)
{
    for (int32_t layer = kCoveredFirst; layer <= kCoveredLast; ++layer)
        setLayerVisible(layer, shown);
}

} // namespace

// The limit of 30 fits the buttons exactly: slots 20 to 49 of 50. A negative setting counts as
// none.
int32_t shownArtSlots()
{
    return std::clamp(gameData.maxArtsPerRole, 0, CObjStatusUI::kMostArtSlots);
}

CObjStatusUI::CObjStatusUI(int16_t role, int16_t index) : ZYR_Object(KIND_STATUS_PAGE, nullptr)
{
    put_obj_to_layer(LAYER_PANELS);
    set_name("StatusUI");
    width_ = 640;
    height_ = 480;
    copyRecord(role, index);
    // battleIndex is 0 or more only while a battle exists, so a page opened on a battle role
    // starts both display modes at 1.
    if (battleIndex >= 0) {
        skillPowerMode = 1;
        attrTotalMode = 1;
    }
    showCoveredLayers(false);
}

CObjStatusUI::~CObjStatusUI()
{
    freeChildren();
    showCoveredLayers(true);
}

void CObjStatusUI::copyRecord(int16_t role, int16_t index)
{
    roleNumber = role;
    const RoleRecord* found = gameData.role(role);
    // A role number without a record gives zeros, so the page can still be built, with its slots
    // empty.
    record = found ? *found : RoleRecord{};
    battleIndex = index >= 0 && currentBattle ? index : int16_t(-1);
    // Must come after battleIndex is set, as the lookup uses it.
    fetchBattleRole();
}

void CObjStatusUI::fetchBattleRole()
{
    battleRole = battleIndex >= 0 && currentBattle ? currentBattle->roleAt(battleIndex) : nullptr;
}

// A table row gives all four flags for one kind. STATUS_BEAUTY, row 4, is the one that allows
// switching between pages. A kind outside the table leaves the flags as they are.
void CObjStatusUI::applyPageKind()
{
    struct Flags {
        uint8_t counters, battleState, roleNumber, switching;
    };
    static constexpr Flags kFlags[] = {
        {1, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 1, 0},
    };
    if (pageKind < 0 || pageKind >= int32_t(std::size(kFlags)))
        return;
    const Flags& f = kFlags[pageKind];
    showCounters = f.counters;
    showBattleState = f.battleState;
    showRoleNumber = f.roleNumber;
    pageSwitching = f.switching;
}

void CObjStatusUI::freeChildren()
{
    // The group goes before the slot buttons, since it holds pointers to them.
    delete slotGroup;
    slotGroup = nullptr;
    deleteButtonArray(slotButtons);
    for (CObjButton*& button : modeButtons) {
        delete button;
        button = nullptr;
    }
    delete buffList;
    buffList = nullptr;
    tooltipTexts.clear();
    delete tooltipBox;
    tooltipBox = nullptr;
    delete surface_;
    surface_ = nullptr;
    // With the count at 0 slotButton gives null, and with the texts cleared slotText gives "",
    // until the next page is built. The pointers set to null let this run twice, as it does when a
    // page is deleted after its loop.
    slotCount = 0;
}

void CObjStatusUI::showPlainPage(int32_t kind, int8_t modalFlag)
{
    decorated = 0;
    showPage(kind, modalFlag);
}

void CObjStatusUI::switchRole(int16_t role, int16_t index)
{
    // The index is reduced by the same rule as in copyRecord. Outside a battle any index thus
    // compares as -1 and does not cause a needless rebuild.
    const int16_t newIndex = index >= 0 && currentBattle ? index : int16_t(-1);
    if (role == roleNumber && newIndex == battleIndex)
        return;
    freeChildren();
    copyRecord(role, index);
    // The page kind is asked first: a STATUS_BEAUTY page returns to the profile page, whichever
    // page was open. If no page has been shown yet, only the record changes.
    if (pageKind == STATUS_BEAUTY)
        showProfilePage(0);
    else if (shownPage == 1)
        showPage(-1, -1);
    else if (shownPage == 2)
        showSkillPage(-1);
}

void CObjStatusUI::drawCornerAndFigure()
{
    if (!surface_)
        return;
    const char* corner = "mirel/pic/bg_status_corner.png";
    if (pageKind == STATUS_SUMMONABLE)
        corner = "mirel/pic/bg_summon_corner.png";
    else if (pageKind == STATUS_LEGEND)
        corner = "mirel/pic/bg_legend_corner.png";
    else if (pageKind == STATUS_BEAUTY)
        corner = "mirel/pic/bg_beauty_corner.png";
    if (std::unique_ptr<CGraphInterface> picture{loadImageSurface(corner)})
        picture->blitTo(surface_, 640 - picture->width, 480 - picture->height);

    // The figure, cropped to its content and enlarged; the name keeps clear
    // of it.
    std::unique_ptr<CGraphInterface> figure;
    // Each figure has four pictures, of which this is the first: figure 12 gives 200002556 + 48 =
    // 200002604. The remainder makes 10012 the same figure.
    const int32_t picture = kFigureBase + 4 * (record[RoleField::Figure] % 10000);
    const ZYR_RECT rect = pictureRect(findPicture(picture));
    if (rect.w > 0 && rect.h > 0) {
        std::unique_ptr<CGraphInterface> whole{createSurface(rect.w, rect.h, 0)};
        // Drawing at the negated offset brings the picture's corner to 0, 0, so that it fills the
        // new surface exactly.
        whole->drawPic(-rect.x, -rect.y, picture, 255, DRAW_NORMAL);
        figure.reset(whole->cropToContent());
        if (figure && (figure->width <= 0 || figure->height <= 0))
            figure.reset();
    }
    int32_t w = 0, h = 0;
    if (figure) {
        // Fractions are dropped: a width of 43 becomes 51. The sizes are kept because the name,
        // the shadow and the figure are all placed by them.
        w = int32_t(kFigureZoom * figure->width);
        h = int32_t(kFigureZoom * figure->height);
        figure->zoomTo(w, h, 1);
    }

    // The name is drawn before the figure, so the figure lies on top where they meet. An enlarged
    // width of 60 puts the figure's left edge at 575.
    drawCornerName(figure ? 640 - 5 - w : 640);

    if (!figure)
        return;
    // The shadow is a blackened copy, 3 pixels right and down, drawn first so that the figure
    // covers most of it. It must be a copy, as the darkening changes the picture itself.
    if (std::unique_ptr<CGraphInterface> shadow{figure->clone()}) {
        shadow->scaleBrightness(0);
        shadow->blitTo(surface_, 640 - 5 - w + 3, 480 - 20 - h + 3);
    }
    figure->blitTo(surface_, 640 - 5 - w, 480 - 20 - h);
}

void CObjStatusUI::drawCornerName(int32_t figureLeft)
{
    // The name in large letters; a game without the name font shows none.
    // Whether the font opens is asked through the gate of the fonts.
    const bool nameFont = [] {
        // The pass is a local of this small function, so it ends as soon as the question is
        // answered.
        PlayerFileRead pass(PlayerFileKind::Font);
        return fileExists(kNameFont);
    }();
    if (!nameFont)
        return;
    const std::string shown = shownRoleName(record);
    const NamePlace place = cornerNamePlace(shown, shownPage == 2, figureLeft);
    surface_->setChineseFont(kNameFont, place.size);
    surface_->setEnglishFont(kNameFont, place.size);
    const ZYR_COLOR white(255, 255, 255, 255);
    surface_->drawShadowText(place.x, place.y, shown.c_str(), &white);
    // The skills page later paints its captions onto this same surface, so the large name font
    // must not stay set.
    surface_->setDefaultFonts();
}

CObjStatusUI::NamePlace CObjStatusUI::cornerNamePlace(const std::string& name, bool besideTooltip,
                                                       int32_t figureLeft)
{
    // Right-aligned 70 pixels from the screen's right edge, on the page's
    // bottom line.  The skills page's tooltip box takes the bottom left up
    // to x 454: there a name that would reach it starts right of it, and one
    // too long for the room between the box and the figure is drawn
    // smaller.
    ZYR_RECT laid = layoutRichText(name.c_str(), kNameSize, 600);
    NamePlace place{640 - kNameRightMargin - laid.w, 480 - 5 - laid.h, kNameSize};
    // This is 0 + 454 + 6 = 460. A name 100 pixels wide starts at 470 and stays; one of 200 would
    // start at 370 and is moved to 460.
    const int32_t left = kTooltipArea.x + kTooltipArea.w + kNameGap;
    if (!besideTooltip || place.x >= left)
        return place;
    const int32_t right = std::min(figureLeft - kNameGap, 640 - 5);
    // With the figure's edge at 575 the name must end by 569, which leaves 109 pixels. The size
    // drops by one until it fits, but not below 16, even if the name is still too long.
    while (left + laid.w > right && place.size > kSmallestNameSize) {
        --place.size;
        laid = layoutRichText(name.c_str(), place.size, 600);
    }
    place.x = left;
    // The smaller name is also lower, so y is worked out again to keep it on the bottom line.
    place.y = 480 - 5 - laid.h;
    return place;
}

void CObjStatusUI::showAndRun()
{
    set_visible(true);
    set_enabled(true);
    setLayerVisible(LAYER_SCREENS, false);
    setLayerVisible(LAYER_DIALOGUE, false);
    requestFullRedraw();
    // A rebuild from inside the loop finds loopRunning set and does not nest a second loop. A page
    // that is not modal returns from here with its children kept.
    if (modal && !loopRunning) {
        set_focus(true);
        loopRunning = true;
        // The page may be deleted while its loop runs. This local flag tells so afterwards, when
        // no member may be touched any more.
        ScopedDeletedFlag gone(this);
        run_modal_loop();
        if (gone.deleted())
            return; // the destructor showed the layers again
        loopRunning = false;
        freeChildren();
    }
    setLayerVisible(LAYER_SCREENS, true);
    setLayerVisible(LAYER_DIALOGUE, true);
}

void CObjStatusUI::draw()
{
    // The surface goes down first, so that what the base class draws lies on top of it.
    if (surface_ && ScreenSurface)
        surface_->blitTo(ScreenSurface, 0, 0);
    ZYR_Object::draw();
}

const std::string& CObjStatusUI::slotText(int32_t slot) const
{
    // The static string gives the returned reference something lasting to point to.
    static const std::string none;
    return slot >= 0 && size_t(slot) < tooltipTexts.size() ? tooltipTexts[size_t(slot)] : none;
}

CObjButton* CObjStatusUI::slotButton(int32_t slot) const
{
    return slotButtons && slot >= 0 && slot < slotCount ? &slotButtons[slot] : nullptr;
}

// Takes input in a fixed order: the base class, presses with Ctrl, plain keys, the mouse, then
// notices from the children. A nonzero result means handled.
int32_t CObjStatusUI::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;

    if (pressedWithCtrl(type, code, data)) {
        // Ctrl and the arrows scroll the buff list.
        if (buffList && buffList->isEnabled()) {
            // The list gets the key without its modifier, as a plain arrow press. Other Ctrl
            // presses are swallowed too, so Ctrl with a digit does not touch the shortcuts.
            KeyMessageData plain{static_cast<const KeyMessageData*>(data)->key, 0};
            buffList->send_message(MSG_KEY, KEY_PRESS, &plain);
        }
        return 1;
    }
    const int32_t key = pressedKey(type, code, data);
    if (key >= 0) {
        if (isConfirmKey(key)) {
            // The confirm key swaps the two pages only if the kind allows it; otherwise it is
            // taken and does nothing.
            if (pageSwitching && shownPage == 1)
                showSkillPage(-1);
            else if (pageSwitching && shownPage == 2)
                showPage(-1, -1);
            return 1;
        }
        if (key == KEYSYM_ESCAPE) {
            end_modal_loop();
            return 1;
        }
        if (key == KEYSYM_RSHIFT || key == KEYSYM_LSHIFT) {
            // Each page has its own display mode, and Shift clicks the button for it, so key and
            // mouse both go through handleNotice.
            const int32_t shown = shownPage == 1 ? attrTotalMode : skillPowerMode;
            if (shownPage != 0 && modeButtons[shown & 1] && modeButtons[shown & 1]->isVisible())
                modeButtons[shown & 1]->click();
            return 1;
        }
        return shownPage == 2 ? handleSkillPageKey(key) : 0;
    }

    if (type == MSG_MOUSE) {
        // A child's handler may delete this page. The id is kept in a local so that each step can
        // ask whether the page still exists before it touches a member.
        const uint32_t id = getId();
        if (!isFocused()) {
            if (const int32_t answer = send_message_to_children(type, code, data))
                return answer;
        }
        if (!is_object_alive(id))
            return 0;
        int32_t answer = buffList ? buffList->handleMouse(type, code, data) : 0;
        if (!is_object_alive(id))
            return answer;
        // A left click that nothing else took acts as the confirm key, so clicking on free ground
        // switches the page where switching is allowed.
        if (answer == 0 && code == MOUSE_LCLICK) {
            KeyMessageData enter{KEYSYM_RETURN, 0};
            answer = send_message(MSG_KEY, KEY_PRESS, &enter);
        }
        return answer;
    }
    if (type == MSG_NOTICE)
        return handleNotice(code, data);
    return 0;
}

int32_t CObjStatusUI::handleNotice(int32_t code, void* data)
{
    if (code == NOTICE_CLICKED && data && (data == modeButtons[0] || data == modeButtons[1])) {
        CObjButton* shownButton = static_cast<CObjButton*>(data);
        shownButton->set_visible(false);
        shownButton->set_enabled(false);
        CObjButton* other = shownButton == modeButtons[0] ? modeButtons[1] : modeButtons[0];
        other->set_visible(true);
        other->set_enabled(true);
        if (shownPage == 1) {
            // Flips the mode between 0 and 1; the rebuild that follows reads it.
            attrTotalMode ^= 1;
            showPage(-1, -1);
        } else {
            skillPowerMode ^= 1;
            showSkillPage(-1);
        }
        invalidate();
        return 1;
    }
    // Comes when the group's current slot changes. The group's index is the slot number, so it
    // picks the tooltip text directly.
    if (code == NOTICE_RADIO_SELECT && slotGroup && data == slotGroup) {
        const int32_t slot = slotGroup->current;
        if (slot >= 0 && slot < slotCount && tooltipBox) {
            // The box and its plate show only with a text to hold.
            const std::string& text = tooltipTexts[size_t(slot)];
            const ZYR_COLOR white(255, 255, 255, 255);
            if (text.empty())
                tooltipBox->close();
            else
                tooltipBox->showText(text.c_str(), &white, &kTooltipArea);
        }
        invalidate();
        return 1;
    }
    // Other clicks and selections count as handled while a page is shown, though nothing is done
    // for them.
    return shownPage != 0 && (code == NOTICE_CLICKED || code == NOTICE_RADIO_SELECT) ? 1 : 0;
}
