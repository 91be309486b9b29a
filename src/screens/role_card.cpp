/*
 * Shows companion cards in a scrolling grid of four to a row and runs as a modal page that either
 * opens status pages or hands back one role number. run() sets the mode and calls rebuild(), which
 * picks the companions and fills slots, portraits, frames, stars and buttons as parallel lists;
 * layoutCards() then places the buttons for the current scroll offset. Input arrives in
 * handle_message(), which changes the selection, the scroll offset or the filters and has the
 * cards laid out again. The selection (row, column, and copy or status list) is shared by mouse
 * and keys, and run() reads its result from it after the loop ends. Pictures, buttons, toggles,
 * scroll bar and timer are raw pointers deleted in the destructor or clearCards().
 */
#include "screens/role_card.h"

#include "screens/status/status_ui.h"

#include "files/file_services.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "graphics/surface_factory.h"
#include "platform/sdl_platform.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_scrollbar.h"
#include "ui/widgets/obj_toggle_button.h"
#include "world/records/game_data.h"
#include "world/media/role_buttons.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kPictureFolder = "mirel/pic/newgame/";
constexpr int32_t kToggleY = 28;
constexpr int32_t kPlaythroughToggleX = 90;
constexpr int32_t kDifficultyToggleX = 484;
constexpr int32_t kToggleSpacing = 39;
constexpr uint32_t kPortraitFlipMs = 500;
constexpr int32_t kMaxPlaythrough = 6;
const char* const kNumerals[kMaxPlaythrough] = {"一", "二", "三", "四", "五", "六"};

// "mirel/pic/newgame/" + stem + n + suffix.
std::string picturePath(const char* stem, int32_t n, const char* suffix)
{
    return std::string(kPictureFolder) + stem + std::to_string(n) + suffix;
}

// Whether the profile's set of roles met at difficulty d (1..5) holds the role.
bool metAtDifficulty(int32_t role, int32_t d)
{
    // Difficulties count from 1 and the sets from 0, so difficulty 2 reads sets[1]. The range test
    // comes first, so a difficulty of 0 or one past the stored sets gives false instead of an
    // index out of bounds.
    const auto& sets = gameData.DifficultyMetRoles;
    return d >= 1 && size_t(d) <= sets.size() && sets[size_t(d - 1)].count(int16_t(role)) != 0;
}

// This is the test used when no difficulty filter is set: a companion met only at difficulty 1 or
// 5 stays hidden, in line with rebuild(), which shows nobody for those two.
bool metAtDifficulty2To4(int32_t role)
{
    return metAtDifficulty(role, 2) || metAtDifficulty(role, 3) || metAtDifficulty(role, 4);
}

// Draws the picture at (x, y) on the screen, only the part inside `clip`.
void blitClipped(CGraphInterface* picture, int32_t x, int32_t y, const ZYR_RECT& clip)
{
    if (!picture || !ScreenSurface)
        return;
    // The rectangle drawn is the overlap of picture and clip, and the source starts as far into
    // the picture as the clip cuts off. With a scroll offset of 100 a first-row card has y = 73 -
    // 100 = -27, so top is 73 and the source starts at row 100; a picture 203 high then shows its
    // last 103 rows.
    const int32_t left = std::max(x, clip.x), top = std::max(y, clip.y);
    const int32_t right = std::min(x + picture->width, clip.x + clip.w);
    const int32_t bottom = std::min(y + picture->height, clip.y + clip.h);
    if (right <= left || bottom <= top)
        return;
    ZYR_RECT source = {left - x, top - y, right - left, bottom - top};
    ZYR_RECT target = {left, top, right - left, bottom - top};
    picture->blitTo(ScreenSurface, &source, &target);
}

// A filter toggle: pictures stem + n + "_1"/"_2", tooltips "只显示<what><numeral>可用的队友"
// and "取消只显示...".
CObjToggleButton* makeFilterToggle(ZYR_Object* parent, const char* stem, int32_t n, int32_t x, const char* what,
                                   const char* numeral, char hotKey)
{
    CObjToggleButton* toggle = new CObjToggleButton(parent, "", "");
    const std::string first = picturePath(stem, n, "_1.png");
    const std::string second = picturePath(stem, n, "_2.png");
    toggle->loadOffPictures(first.c_str(), second.c_str(), second.c_str());
    // The on state uses the same two pictures with their roles swapped, so a toggle that is on
    // looks different from one that is off without a third file.
    toggle->loadOnPictures(second.c_str(), second.c_str(), first.c_str());
    const std::string off = std::string("只显示") + what + numeral + "可用的队友";
    toggle->setTooltips(off.c_str(), ("取消" + off).c_str());
    toggle->getButton()->setHotKey(hotKey);
    toggle->set_position(x, kToggleY);
    // Toggles start disabled; refreshFilters() enables them when the page runs in browsing mode.
    toggle->set_enabled(false);
    return toggle;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

CObjRoleCard::CObjRoleCard() : ZYR_Object(KIND_HOLDER, nullptr)
{
    put_obj_to_layer(2);
    width_ = kLogicalScreenWidth;
    height_ = kLogicalScreenHeight;
    // Without GameConfig the lists stay empty. Then no role is held back for a later playthrough,
    // and rebuild() adds nobody to the sets of companions met.
    for (int32_t n = 1; n <= kMaxPlaythrough; ++n) {
        const std::string key = "RoleRound" + std::to_string(n);
        if (GameConfig)
            roundLists[n - 1] = parseNumberList(GameConfig->getString(key, "", ""));
    }

    surface_ = loadImageSurface((std::string(kPictureFolder) + "team_member_bg.png").c_str());
    // A missing background is replaced by an opaque black surface of screen size, so that draw()
    // still covers whatever the last frame left on the screen.
    if (!surface_) {
        surface_ = createSurface(kLogicalScreenWidth, kLogicalScreenHeight, 0);
        surface_->fillRect(0, 0, kLogicalScreenWidth, kLogicalScreenHeight, 0, 0, 0, 255);
    }
    // Picture 0 is the empty slot; pictures 1 to 6 are the frames, indexed directly by playthrough
    // number.
    for (int32_t i = 0; i < 7; ++i)
        cardPictures[i] = loadImageSurface(picturePath("card_", i, ".png").c_str());
    cardBack = loadImageSurface((std::string(kPictureFolder) + "rolecard_bg.png").c_str());
    for (int32_t k = 0; k < 3; ++k)
        starPictures[k] = loadImageSurface(picturePath("btn_star_", k + 2, ".png").c_str());

    for (int32_t n = 1; n <= kPlaythroughToggles; ++n)
        playthroughToggles[n - 1] = makeFilterToggle(
            this, "btn_round", n, kPlaythroughToggleX + kToggleSpacing * (n - 1), "周目", kNumerals[n - 1],
            char('0' + n));
    // The hot keys carry on from the playthrough row: that one takes '1' to '6', and difficulties
    // 2, 3 and 4 take '7', '8' and '9'.
    for (int32_t d = 2; d <= 4; ++d)
        difficultyToggles[d - 2] = makeFilterToggle(
            this, "btn_difficult", d, kDifficultyToggleX + kToggleSpacing * (d - 2), "难度", kNumerals[d - 1],
            char('7' + d - 2));

    scrollBar = new CObjScrollBar(this, 607, 76, 18, 393);
    scrollBar->setStyle(1);
    timer = new CObjTimer(kPortraitFlipMs, this);
}

CObjRoleCard::~CObjRoleCard()
{
    delete timer;
    timer = nullptr;
    clearCards();
    for (CObjToggleButton*& toggle : playthroughToggles) {
        delete toggle;
        toggle = nullptr;
    }
    for (CObjToggleButton*& toggle : difficultyToggles) {
        delete toggle;
        toggle = nullptr;
    }
    delete scrollBar;
    scrollBar = nullptr;
    for (CGraphInterface*& picture : cardPictures) {
        delete picture;
        picture = nullptr;
    }
    delete cardBack;
    cardBack = nullptr;
    for (CGraphInterface*& picture : starPictures) {
        delete picture;
        picture = nullptr;
    }
}

// Deletes the buttons and portrait halves and empties all the parallel lists together, so that no
// index outlives its card. Pointers obtained from the button lists dangle afterwards. The filters,
// selection and scroll offset are left for rebuild() to settle.
void CObjRoleCard::clearCards()
{
    slots.clear();
    frames.clear();
    stars.clear();
    for (auto* list : {&leftHalves, &rightHalves}) {
        for (CGraphInterface* picture : *list)
            delete picture;
        list->clear();
    }
    for (auto* list : {&copyButtons, &stateButtons}) {
        for (CObjButton* button : *list)
            delete button;
        list->clear();
    }
}

// ---------------------------------------------------------------------------
// Cards

bool CObjRoleCard::isAvailableInPlaythrough(int32_t role, int32_t p, int32_t d) const
{
    if (d == 1 || d == 5)
        return false;
    // Playthrough 0 means no filter, and 6 has no later list that could exclude a role.
    if (p <= 0 || p > 5)
        return true;
    // The last list that names a role decides. A role named only in RoleRound3 is refused for
    // playthroughs 1 and 2 and accepted from 3 on; one named in no list is accepted for all of
    // them.
    for (int32_t later = p + 1; later <= kMaxPlaythrough; ++later) {
        const std::vector<int32_t>& list = roundLists[later - 1];
        if (std::find(list.begin(), list.end(), role) != list.end())
            return false;
    }
    return true;
}

void CObjRoleCard::loadPortrait(int32_t role)
{
    CGraphInterface* halves[2] = {};
    // Both halves are pushed even when null, because the portrait lists must keep the same indices
    // as slots. blitClipped() skips a null picture.
    loadRoleQPortraits(role, halves); // a missing picture leaves both halves empty
    leftHalves.push_back(halves[0]);
    rightHalves.push_back(halves[1]);
}

void CObjRoleCard::rebuild(int32_t p, int32_t d)
{
    // The first playthrough's companions count as met at every difficulty.
    for (std::set<int16_t>& met : gameData.DifficultyMetRoles)
        for (int32_t role : roundLists[0])
            met.insert(int16_t(role));

    playthroughFilter = p;
    difficultyFilter = d;
    clearCards();

    // The clamp keeps the loop inside CompanionList whatever count the game data holds.
    const int32_t listLength = std::clamp(gameData.companionCount, 0, kCompanionSlots);
    for (int32_t i = 0; i < listLength; ++i) {
        const int32_t c = gameData.CompanionList[i];
        if (c <= 0)
            continue;
        // A set difficulty asks for a meeting at exactly that difficulty, while 0 accepts 2, 3 or
        // 4; a set playthrough adds the availability test. A companion met only at difficulty 3 is
        // thus shown for d = 0 and d = 3 but not for d = 2.
        bool shown;
        if (d == 1 || d == 5)
            shown = false;
        else if (d != 0 && p != 0)
            shown = metAtDifficulty(c, d) && isAvailableInPlaythrough(c, p, d);
        else if (d != 0)
            shown = metAtDifficulty(c, d);
        else if (p != 0)
            shown = metAtDifficulty2To4(c) && isAvailableInPlaythrough(c, p, 0);
        else
            shown = metAtDifficulty2To4(c);
        if (!shown)
            continue;

        slots.push_back(int16_t(c));
        loadPortrait(c);
        // Finds the earliest playthrough in which the role is available, 3 for a role named only
        // in RoleRound3. It picks the frame only when no playthrough filter is set; otherwise all
        // cards get the filter's frame.
        int32_t frame = 1;
        while (frame < kMaxPlaythrough && !isAvailableInPlaythrough(c, frame, 0))
            ++frame;
        frames.push_back(p != 0 ? p : frame);
        stars.push_back({uint8_t(metAtDifficulty(c, 2)), uint8_t(metAtDifficulty(c, 3)),
                         uint8_t(metAtDifficulty(c, 4))});
    }
    // The count is taken before padding. With 10 list entries and 3 matches, slots grows to 10
    // with seven -1 entries drawn as empty cards, while the other lists keep 3 entries.
    const size_t shown = slots.size();
    if (slots.size() < size_t(listLength))
        slots.resize(size_t(listLength), -1);

    const std::string copy1 = picturePath("btn_copy_", 1, ".png"), copy2 = picturePath("btn_copy_", 2, ".png");
    const std::string state1 = picturePath("btn_state_", 1, ".png"), state2 = picturePath("btn_state_", 2, ".png");
    // Both buttons are made in either mode, although copy buttons stay hidden while browsing,
    // because shownCount() is the size of copyButtons. Padding slots get none, so an index below
    // shownCount() is valid in all the parallel lists.
    for (size_t i = 0; i < shown; ++i) {
        CObjButton* copyButton = new CObjButton(this, nullptr);
        copyButton->setPictureFiles(copy1.c_str(), copy2.c_str(), copy2.c_str());
        copyButton->resetOnLeave = false;
        copyButtons.push_back(copyButton);
        CObjButton* stateButton = new CObjButton(this, nullptr);
        stateButton->setPictureFiles(state1.c_str(), state2.c_str(), state2.c_str());
        stateButton->resetOnLeave = false;
        stateButtons.push_back(stateButton);
    }

    // A selection that still falls on a shown card is kept by position, so after a filter change
    // it may stand on another companion. Otherwise it returns to the first card.
    if (selectedRow < 0 || selectedColumn < 0 || selectedIndex() >= shownCount())
        select(0, browsing ? 1 : 0);

    const int32_t slotCount = int32_t(slots.size());
    // Rounds up to whole rows: 9 slots give 8 / 4 + 1 = 3 rows, 609 pixels high. With no slots the
    // division -1 / 4 truncates to 0, which leaves one row.
    rows = (slotCount - 1) / kCardsPerRow + 1;
    contentHeight = rows * kCardHeight;
    scrollBar->setContent(contentHeight, kCardAreaHeight);
    scrollBar->wheelStep = kCardAreaHeight / 4;
    // A shorter list cannot stay scrolled past its end.
    scrollBar->setPosition(scrollOffset);
    scrollOffset = scrollBar->getPosition();
    layoutCards();
    refreshFilters();
}

void CObjRoleCard::select(int32_t index, int32_t list)
{
    // Inverse of selectedIndex(): index 6 becomes column 2, row 1, and 1 * 4 + 2 gives 6 again.
    selectedColumn = index % kCardsPerRow;
    selectedRow = index / kCardsPerRow;
    selectedList = list;
}

void CObjRoleCard::layoutCards()
{
    for (int32_t i = 0; i < shownCount(); ++i) {
        const int32_t x = kCardAreaX + kCardWidth * (i % kCardsPerRow);
        const int32_t y = kCardAreaY + kCardHeight * (i / kCardsPerRow) - scrollOffset;
        CObjButton* copyButton = copyButtons[size_t(i)];
        CObjButton* stateButton = stateButtons[size_t(i)];
        copyButton->set_position(x + 48, y + 169);
        stateButton->set_position(x + 91, y + 169);
        // All buttons go back to normal here and only the selected one is set to hover below, so a
        // single button is highlighted whether mouse or keys moved the selection.
        copyButton->setState(CObjButton::STATE_NORMAL);
        stateButton->setState(CObjButton::STATE_NORMAL);
        const int32_t top = copyButton->getY();
        // Buttons are children and are not cut by the clip rectangle used for the card pictures,
        // so one that would stick out above or below the card area is hidden and disabled as a
        // whole.
        const bool inside = top >= kCardAreaY && top + int32_t(copyButton->getHeight()) <= kCardAreaY + kCardAreaHeight;
        stateButton->set_visible(inside);
        stateButton->set_enabled(inside);
        copyButton->set_visible(inside && !browsing);
        copyButton->set_enabled(inside && !browsing);
    }
    const int32_t index = selectedIndex();
    if (selectedRow >= 0 && selectedColumn >= 0 && index < shownCount())
        (selectedList == 0 ? copyButtons : stateButtons)[size_t(index)]->setState(CObjButton::STATE_HOVER);
    invalidate();
}

void CObjRoleCard::refreshFilters()
{
    for (int32_t n = 1; n <= kPlaythroughToggles; ++n) {
        // Setting each toggle from the filter value leaves at most one on per row: with 2 on,
        // pressing 4 rebuilds with filter 4 and this loop switches 2 off.
        playthroughToggles[n - 1]->setState(n == playthroughFilter ? 1 : 0);
        playthroughToggles[n - 1]->set_enabled(browsing);
    }
    for (int32_t d = 2; d <= 4; ++d) {
        difficultyToggles[d - 2]->setState(d == difficultyFilter ? 1 : 0);
        difficultyToggles[d - 2]->set_enabled(browsing);
    }
}

// The pointer is only compared, never followed, so the data of a notice from some other sender can
// be passed in. A match moves the selection as a side effect, which the click and hover handling
// relies on.
bool CObjRoleCard::findCardButton(const void* button)
{
    for (int32_t list = 0; list < 2; ++list) {
        const std::vector<CObjButton*>& buttons = list == 0 ? copyButtons : stateButtons;
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] == button) {
                select(int32_t(i), list);
                return true;
            }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Running

int32_t CObjRoleCard::run(int32_t playthrough, int32_t difficulty)
{
    browsing = playthrough == 0 && difficulty == 0;
    // Must be set before rebuild(), whose layoutCards() highlights the button of the selected
    // list.
    selectedList = browsing ? 1 : 0;
    rebuild(playthrough, difficulty);
    set_visible(true);
    set_enabled(true);
    set_focus(true);
    run_modal_loop();
    set_visible(false);
    set_enabled(false);
    const int32_t index = selectedIndex();
    // Escape leaves row and column at -1, and an empty page leaves index 0 with no cards shown;
    // both end here with -1.
    if (browsing || selectedRow < 0 || selectedColumn < 0 || index >= shownCount())
        return -1;
    return slots[size_t(index)];
}

void CObjRoleCard::draw()
{
    if (surface_ && ScreenSurface)
        surface_->blitTo(ScreenSurface, 0, 0);
    const ZYR_RECT clip = {kCardAreaX, kCardAreaY, kCardAreaWidth, kCardAreaHeight};
    const int32_t firstRow = scrollOffset / kCardHeight;
    // Two rows of 203 fill the 406 pixel area exactly, but at an offset between rows parts of
    // three are visible, hence the third pass.
    for (int32_t r = firstRow; r <= firstRow + 2; ++r)
        for (int32_t c = 0; c < kCardsPerRow; ++c) {
            const int32_t index = r * kCardsPerRow + c;
            if (index < int32_t(slots.size()))
                drawCard(index, clip);
        }
    // The children come last so that buttons, toggles and scroll bar lie on top of the cards.
    ZYR_Object::draw();
}

void CObjRoleCard::drawCard(int32_t index, const ZYR_RECT& clip)
{
    const int32_t x = kCardAreaX + kCardWidth * (index % kCardsPerRow);
    const int32_t y = kCardAreaY + kCardHeight * (index / kCardsPerRow) - scrollOffset;
    // This test must precede the lookups below: padding slots have no entry in the portrait, frame
    // and star lists.
    if (slots[size_t(index)] <= 0) {
        blitClipped(cardPictures[0], x, y, clip);
        return;
    }
    blitClipped(cardBack, x + 19, y + 27, clip);
    blitClipped((portraitHalf == 0 ? leftHalves : rightHalves)[size_t(index)], x, y + 20, clip);
    const int32_t frame = frames[size_t(index)];
    blitClipped(frame >= 1 && frame <= kMaxPlaythrough ? cardPictures[frame] : nullptr, x, y, clip);
    // Each difficulty has its own place, 23 pixels apart, so the star for difficulty 3 stands at x
    // + 71 even when the one for 2 is absent.
    for (int32_t k = 0; k < 3; ++k)
        if (stars[size_t(index)][size_t(k)])
            blitClipped(starPictures[k], x + 48 + 23 * k, y + 2, clip);
}

void CObjRoleCard::scrollToSelection()
{
    const int32_t top = selectedRow * kCardHeight;
    // Going up, the selected row becomes the top one; going down past the area, it becomes the
    // lower of the two visible rows. From offset 0, row 2 has top 406, which is not below 406, so
    // the offset becomes 203.
    if (top < scrollOffset || selectedRow == 0)
        scrollOffset = top;
    else if (top >= scrollOffset + kCardAreaHeight)
        scrollOffset = (selectedRow - 1) * kCardHeight;
    scrollBar->setPosition(scrollOffset);
    layoutCards();
}

// Arrow keys: one stop a card while browsing (the status buttons), two while
// choosing (copy, then status).
void CObjRoleCard::moveSelection(int32_t key)
{
    // The caller must make sure that a card is shown: with none, last would be -1 and the clamp at
    // the end would get an upper bound below its lower one.
    const int32_t last = shownCount() - 1;
    if (selectedRow < 0 || selectedColumn < 0) {
        select(0, browsing ? 1 : 0);
        return;
    }
    int32_t index = selectedIndex();
    int32_t list = browsing ? 1 : selectedList;
    switch (key) {
    case KEYSYM_LEFT:
        if (browsing)
            --index;
        else if (list == 1)
            list = 0;
        else if (index > 0) {
            --index;
            list = 1;
        }
        break;
    case KEYSYM_RIGHT:
        if (browsing)
            ++index;
        else if (list == 0)
            list = 1;
        else if (index < last) {
            ++index;
            list = 0;
        }
        break;
    case KEYSYM_UP:
        index -= kCardsPerRow;
        break;
    case KEYSYM_DOWN:
        index += kCardsPerRow;
        break;
    default:
        break;
    }
    // Steps past either end stop at the first or last card: with 7 cards, down from index 5 gives
    // 9 and lands on 6.
    select(std::clamp(index, 0, last), list);
}

void CObjRoleCard::openStatusPage(int32_t role)
{
    CObjStatusUI page(int16_t(role), -1);
    page.showPlainPage(STATUS_TEAM_MEMBER, 1);
}

int32_t CObjRoleCard::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    // Taken before anything can delete this object, for the check after the status page has run.
    const uint32_t id = getId();
    const int32_t key = pressedKey(type, code, data);
    if (key >= 0) {
        const bool valid = selectedRow >= 0 && selectedColumn >= 0 && selectedIndex() < shownCount();
        if (isConfirmKey(key)) {
            if (shownCount() == 0 || !valid || (selectedList != 1 && browsing))
                return 0;
            (selectedList == 0 ? copyButtons : stateButtons)[size_t(selectedIndex())]->click();
            return 1;
        }
        if (key == KEYSYM_ESCAPE) {
            // Clearing the selection is what makes run() return -1 after Escape in choosing mode.
            // The next rebuild() selects the first card again.
            selectedRow = selectedColumn = -1;
            end_modal_loop();
            return 1;
        }
        if (key == KEYSYM_LEFT || key == KEYSYM_RIGHT || key == KEYSYM_UP || key == KEYSYM_DOWN) {
            if (shownCount() == 0)
                return 0;
            moveSelection(key);
            scrollToSelection();
            return 1;
        }
        // The filter toggles' hot keys 1..9.
        return send_message_to_children(type, code, data);
    }
    if (type == MSG_TIMER && code == TIMER_TICK && data == timer) {
        portraitHalf ^= 1;
        invalidate();
        return 1;
    }
    if (type != MSG_NOTICE)
        return 0;
    switch (code) {
    case NOTICE_SCROLL_DRAG:
    case NOTICE_SCROLL_CHANGED:
    case NOTICE_SCROLL_CANCEL:
        if (data != scrollBar)
            return 0;
        // The offset is read back from the scroll bar, so that cards and bar agree on the
        // position.
        scrollOffset = scrollBar->getPosition();
        layoutCards();
        return 1;
    case NOTICE_CLICKED:
        if (shownCount() == 0 || !findCardButton(data))
            return 0;
        // findCardButton() has just moved the selection to the clicked button, so selectedIndex()
        // names its card. A status click leaves the modal loop running, whereas a copy click ends
        // it and run() returns the selected role.
        if (selectedList == 1) {
            const int32_t role = slots[size_t(selectedIndex())];
            set_visible(false);
            set_enabled(false);
            openStatusPage(role);
            // The page may have been deleted while the status page was open; its members may be
            // touched again only if the id is still alive.
            if (!is_object_alive(id))
                return 1;
            set_visible(true);
            set_enabled(true);
            set_focus(true);
        } else if (!browsing) {
            end_modal_loop();
        }
        return 1;
    case NOTICE_HOVER:
        if (shownCount() > 0 && findCardButton(data))
            layoutCards();
        return 0;
    case NOTICE_TOGGLE_CHANGED:
        for (int32_t n = 1; n <= kPlaythroughToggles; ++n)
            if (data == playthroughToggles[n - 1]) {
                // A toggle switched off clears its own filter to 0 and leaves the other row's
                // filter as it was. Rebuilding here deletes card buttons but not the toggle that
                // sent the notice.
                rebuild(playthroughToggles[n - 1]->getState() == 1 ? n : 0, difficultyFilter);
                return 1;
            }
        for (int32_t d = 2; d <= 4; ++d)
            if (data == difficultyToggles[d - 2]) {
                rebuild(playthroughFilter, difficultyToggles[d - 2]->getState() == 1 ? d : 0);
                return 1;
            }
        return 0;
    default:
        return 0;
    }
}
