/*
 * Runs the new-game options screen, a modal dialog that asks its questions page by page and keeps
 * the answers as option indexes. run() builds the first page; clicks and confirm keys reach
 * clickSelected, which stores the answer and either opens the next page, starts the companion
 * browser or ends the loop. Earlier pages stay on screen but disabled, so goBack can drop the
 * current page and wake the one before. The members page, selection and pages are shared by all
 * these steps, and refresh() brings the highlight and the description box in line with them.
 */
#include "screens/new_game_ui.h"

#include "base/zyr_color.h"
#include "graphics/rich_text.h"
#include "graphics/surface_factory.h"
#include "platform/sdl_platform.h"
#include "screens/role_card.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const char* const kNewGameBackground = "mirel/pic/newgame/newgame_bg.png";
const char* const kNewGameButtonNormal = "mirel/pic/newgame/button_1.png";
const char* const kNewGameButtonHover = "mirel/pic/newgame/button_2.png";

// Options in use per page, in the order the pages are opened: playthrough, difficulty, battle
// mode, lead kind, sex, talent. Each count must match the filled entries of its row in kOptions,
// because printCaptions reads that many captions.
const int32_t kNewGameOptionCounts[kNewGamePageCount] = {6, 5, 2, 2, 2, 10};

// Both art tables are indexed by talent, in the same order as kTalentSummaries and the last row of
// kOptions.
const int32_t initialTalentArts[kTalentCount] = {867, 865, 866, 868, 869, 818, 804, 844, 820, 787};
const int32_t advancedTalentArts[kTalentCount] = {873, 791, 871, 872, 870, 825, 860, 852, 876, 817};

namespace {

// Indexed by page x 10 + index; rows hold room for ten options.
const NewGameOption kOptions[kNewGamePageCount][kNewGameOptionsPerPage] = {
    {{"一周目", 167, 89}, {"二周目", 242, 89}, {"三周目", 317, 89}, {"四周目", 392, 89}, {"五周目", 467, 89},
     {"六周目", 542, 89}},
    {{"江湖少侠", 167, 127}, {"江湖大侠", 242, 127}, {"当世大侠", 317, 127}, {"武林泰斗", 392, 127},
     {"武林神话", 467, 127}},
    {{"回合制", 167, 165}, {"半即时制", 242, 165}},
    {{"通常", 167, 241}, {"复制队友", 467, 241}},
    {{"男", 167, 279}, {"妖", 242, 279}},
    {{"拳掌专精", 167, 317}, {"御剑专精", 242, 317}, {"兵器专精", 317, 317}, {"指腿专精", 392, 317},
     {"暗毒专精", 467, 317}, {"医术专精", 167, 355}, {"用毒专精", 242, 355}, {"口才达人", 317, 355},
     {"美食达人", 392, 355}, {"魅力达人", 467, 355}},
};

const char* const kDifficultyTexts[5] = {
    "新手难度，游戏难度很低，主角为特殊人物，有特殊天赋和较高的初始属性，供新手体验游戏剧情使用。",
    "简单难度，游戏难度较低，NPC不会升级，建议未通关过的新手选择，熟悉游戏系统后再选择更高难度。",
    "正常难度，正常难度，游戏难度适中，NPC攻防能力正常，推荐一般玩家选择，可正常体验游戏。",
    "困难难度，困难难度，游戏难度较高，推荐对游戏比较熟悉，有多次通关经验的玩家选择。",
    "自虐难度，游戏难度很高，固定为半即时模式，仅供骨灰级玩家挑战使用，不保证是否能正常能关，不推荐一般玩家选择。",
};

const char* const kLeadKindTexts[2] = {
    "使用通常的主角属性。选择初始天赋，游戏后期更新为进阶天赋",
    "使用解锁的队友的初始属性作为主角的初始属性(包括技能天赋和性别)。该队友因剧情更新武功时，主角可以选择更新相同武功。",
};

const char* const kTalentSummaries[kTalentCount] = {
    "拳掌能力较高", "御剑能力较高", "兵器能力较高", "指腿能力较高", "暗毒能力较高",
    "医术能力较高", "用毒能力较高", "各系能力平均", "各系能力平均", "内力阴阳调和",
};

// The talent text fills a buffer of this size, terminator included.
constexpr size_t kTalentTextSize = 400;
// Each colour number is written into the text as one byte after the \x1b mark. It must not be 0,
// because refresh() hands the text on as a C string, which would end there.
constexpr int kSummaryColour = 6;
constexpr int kArtNameColour = 240;

const ZYR_COLOR kCaptionGrey(127, 127, 127, 255);
constexpr int kOptionFontSize = 15;
// Neighbouring options stand 75 pixels apart, so a 73-pixel slot leaves a gap of two.
constexpr int32_t kOptionSlotWidth = 73;

// The passive-effect talk text of an art; empty when it has none.
std::string passiveText(int art)
{
    const SkillRecord* skill = gameData.skill(art);
    const int talk = skill ? (*skill)[SkillField::PassiveText] : 0;
    const char* entry = reinterpret_cast<const char*>(gameData.TalkTexts.entry(talk));
    // The entry's size limits the scan, so an entry without a terminator is not read past its end.
    return entry ? std::string(entry, strnlen(entry, gameData.TalkTexts.size(talk))) : std::string();
}

} // namespace

// Does no range check: both indexes must lie inside the table. Places after a row's last option
// hold default entries, not captions.
const NewGameOption& newGameOption(int32_t page, int32_t index)
{
    return kOptions[page][index];
}

const char* difficultyDescription(int32_t index)
{
    return index >= 0 && index < 5 ? kDifficultyTexts[index] : "";
}

const char* leadKindDescription(int32_t index)
{
    return index >= 0 && index < 2 ? kLeadKindTexts[index] : "";
}

// Joins the summary, the initial art with its passive text and the advanced art with its own,
// switching colour around each art name. An index out of range gives an empty string.
std::string talentDescription(int32_t index)
{
    if (index < 0 || index >= kTalentCount)
        return std::string();
    const int initial = initialTalentArts[index];
    const int advanced = advancedTalentArts[index];
    std::string text = "\x1f";
    auto colour = [&text](int number) {
        text += '\x1b';
        text += char(number);
    };
    colour(kSummaryColour);
    text += kTalentSummaries[index];
    text += "。初始天赋";
    colour(kArtNameColour);
    text += getSkillName(initial);
    colour(kSummaryColour);
    text += "，" + passiveText(initial) + "。进阶天赋";
    colour(kArtNameColour);
    text += getSkillName(advanced);
    colour(kSummaryColour);
    text += "，" + passiveText(advanced);
    // The cut comes after everything is joined, so a long text loses the end of the advanced art's
    // passive text first. At most 399 bytes remain.
    return cutRichText(text, kTalentTextSize - 1); // room for the terminator
}

// ---------------------------------------------------------------------------
// Construction

CObjNewGameUI::CObjNewGameUI() : ZYR_Object(KIND_HOLDER, nullptr), textColor(colorYellow)
{
    put_obj_to_layer(2);
    width_ = kLogicalScreenWidth;
    height_ = kLogicalScreenHeight;
}

CObjNewGameUI::~CObjNewGameUI()
{
    releaseResources();
}

// Serves both the destructor and the start of run(), so it must cope with being called repeatedly:
// each pointer is set to null after its delete. Buttons go before the two pictures they were
// given.
void CObjNewGameUI::releaseResources()
{
    for (int32_t p = 0; p < int32_t(pages.size()); ++p)
        deletePageButtons(p);
    pages.clear();
    delete buttonNormal;
    buttonNormal = nullptr;
    delete buttonHover;
    buttonHover = nullptr;
    delete surface_;
    surface_ = nullptr;
    descriptionBox.reset();
}

// Page p must exist in `pages`. Empty slots need no test, since deleting null does nothing.
void CObjNewGameUI::deletePageButtons(int32_t p)
{
    for (CObjButton*& button : pages[p]) {
        delete button;
        button = nullptr;
    }
    pages[p].clear();
}

// Uses the shared pictures, so run() has to load them before the first button is made. The hover
// picture also serves as the third one.
CObjButton* CObjNewGameUI::makeOptionButton(int32_t p, int32_t index)
{
    const NewGameOption& option = kOptions[p][index];
    CObjButton* button = new CObjButton(this, option.caption);
    button->setPictures(buttonNormal, buttonHover, buttonHover);
    button->set_position(option.x, option.y);
    // goBack() finds the earlier choice by looking for a button that is not in the normal state,
    // so the highlight must outlast the pointer.
    button->resetOnLeave = false;
    button->setFont(nullptr, kOptionFontSize);
    return button;
}

// Every caption of every page in grey, centred in its 73-pixel slot at 7.5
// pixels a byte.
void CObjNewGameUI::printCaptions()
{
    surface_->setChineseFont(nullptr, kOptionFontSize);
    for (int32_t p = 0; p < kNewGamePageCount; ++p)
        for (int32_t i = 0; i < kNewGameOptionCounts[p]; ++i) {
            // An eight-byte caption is taken as 8 * 15 / 2 = 60 pixels wide, so it starts (73 -
            // 60) / 2 = 6 pixels into its slot; a two-byte one is 15 wide and starts at 29.
            const NewGameOption& option = kOptions[p][i];
            const int32_t len = int32_t(strlen(option.caption));
            surface_->drawText(option.x + ((kOptionSlotWidth - ((len * 15) >> 1)) >> 1), option.y + 10,
                               option.caption, &kCaptionGrey);
        }
    surface_->setDefaultFonts();
}

// Returns 1 if the player left with Escape on the first page, which sets playthroughIndex to -1,
// and 0 otherwise. Everything from an earlier run is released first, so the same object can run
// again.
int32_t CObjNewGameUI::run()
{
    releaseResources();
    surface_ = loadImageSurface(kNewGameBackground);
    if (!surface_) {
        // The captions still go onto a black page.
        surface_ = createSurface(kLogicalScreenWidth, kLogicalScreenHeight, 0);
        surface_->fillRect(0, 0, kLogicalScreenWidth, kLogicalScreenHeight, 0, 0, 0, 255);
    }
    // Captions are printed into the background once, so options of pages not yet open, or not
    // offered, still show in grey.
    printCaptions();

    descriptionBox.reset(new CObjMsgBox(this));
    descriptionBox->fontSize = kOptionFontSize;
    descriptionBox->centredText = true; // two lines or three, in the middle of the box
    selection = 0;
    page = PAGE_PLAYTHROUGH;
    buttonNormal = loadImageSurface(kNewGameButtonNormal);
    buttonHover = loadImageSurface(kNewGameButtonHover);
    // Gives every page an empty list. refresh() and indexOnPage() take this size as the sign that
    // the pages are built.
    pages.assign(kNewGamePageCount, {});

    // A damaged profile cannot offer more playthroughs than the row holds.
    for (int32_t i = 1; i <= std::min(gameData.unlockedPlaythroughs, kNewGameOptionCounts[PAGE_PLAYTHROUGH]); ++i)
        pages[PAGE_PLAYTHROUGH].push_back(makeOptionButton(PAGE_PLAYTHROUGH, i - 1));

    set_visible(true);
    set_enabled(true);
    refresh();
    set_focus(true);
    run_modal_loop();
    set_visible(false);
    set_enabled(false);
    return playthroughIndex < 0 ? 1 : 0;
}

// The background goes first, so whatever the base class draws comes on top of the grey captions.
void CObjNewGameUI::draw()
{
    if (surface_ && ScreenSurface)
        surface_->blitTo(ScreenSurface, 0, 0);
    ZYR_Object::draw();
}

// ---------------------------------------------------------------------------
// Pages

void CObjNewGameUI::setPageEnabled(int32_t p, bool enabled)
{
    for (CObjButton* button : pages[p])
        if (button)
            button->set_enabled(enabled);
}

// Callers may move `selection` freely, even out of range, and then call this to correct it and
// redraw.
void CObjNewGameUI::refresh()
{
    page = std::clamp(page, 0, kNewGamePageCount - 1);
    if (pages.size() != size_t(kNewGamePageCount))
        return;
    const std::vector<CObjButton*>& buttons = pages[page];
    // Finds the first and last slots that hold a button, since leading slots may be empty. With
    // battle mode opened as (1, 1), slot 0 is null and both ends are 1, so a step left to 0 is
    // brought back to 1.
    int32_t first = -1, last = -1;
    for (int32_t i = 0; i < int32_t(buttons.size()); ++i)
        if (buttons[i]) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first >= 0)
        selection = std::clamp(selection, first, last);
    // All buttons are reset before one is highlighted, so a page shows a single choice, which
    // goBack() later reads back.
    for (CObjButton* button : buttons)
        if (button)
            button->setState(CObjButton::STATE_NORMAL);
    if (selection >= 0 && selection < int32_t(buttons.size()) && buttons[selection])
        buttons[selection]->setState(CObjButton::STATE_HOVER);

    if (CObjMsgBox* box = descriptionBox.get()) {
        std::string text;
        bool shown = true;
        if (page == PAGE_DIFFICULTY)
            text = difficultyDescription(selection);
        else if (page == PAGE_LEAD_KIND)
            text = leadKindDescription(selection);
        else if (page == PAGE_TALENT)
            text = talentDescription(selection);
        else
            shown = false;
        if (shown)
            box->showTimed(text.c_str(), &textColor, -1, &descriptionRect);
        else
            box->set_visible(false);
    }
    invalidate();
}

// Offers the options from `skipped` to `last`. Skipped ones keep a null slot, so that a button's
// slot still equals its option index and clickSelected can store `selection` directly. There must
// be a page after the current one.
void CObjNewGameUI::openNextPage(int32_t skipped, int32_t last)
{
    setPageEnabled(page, false);
    ++page;
    deletePageButtons(page);
    pages[page].assign(size_t(last + 1), nullptr);
    for (int32_t i = skipped; i <= last; ++i)
        pages[page][i] = makeOptionButton(page, i);
    selection = skipped;
    refresh();
}

// Answers already stored stay as they are until their page is answered again. On the first page it
// does nothing.
void CObjNewGameUI::goBack()
{
    if (page <= 0)
        return;
    deletePageButtons(page);
    --page;
    setPageEnabled(page, true);
    const std::vector<CObjButton*>& buttons = pages[page];
    // `selection` still belongs to the page just dropped, so it is recovered from the button left
    // highlighted here.
    for (int32_t i = 0; i < int32_t(buttons.size()); ++i)
        if (buttons[i] && buttons[i]->getState() != CObjButton::STATE_NORMAL)
            selection = i;
    refresh();
}

void CObjNewGameUI::chooseCompanion()
{
    // The id is taken now because the browser runs while this dialog waits, and the dialog may be
    // gone when it returns. The id can be checked without touching a member.
    const uint32_t id = getId();
    set_visible(false);
    set_enabled(false);
    int32_t chosen = -1;
    {
        CObjRoleCard browser;
        chosen = browser.run(playthroughIndex + 1, difficultyIndex + 1);
    }
    if (!is_object_alive(id))
        return;
    if (chosen > 0) {
        chosenCompanion = chosen;
        end_modal_loop();
    }
    // clickSelected disabled the page before coming here; without this, the player could not
    // choose again after leaving the browser with no companion.
    setPageEnabled(page, true);
    set_visible(true);
    set_enabled(true);
    set_focus(true);
}

// Only compares addresses and never follows the pointer, so any sender can be passed. A button of
// another page gives -1.
int32_t CObjNewGameUI::indexOnPage(const void* button) const
{
    if (!button || pages.size() != size_t(kNewGamePageCount))
        return -1;
    const std::vector<CObjButton*>& buttons = pages[page];
    for (int32_t i = 0; i < int32_t(buttons.size()); ++i)
        if (buttons[i] && buttons[i] == button)
            return i;
    return -1;
}

// The answer of the current page, given by its button `selection`.
void CObjNewGameUI::clickSelected(int32_t p)
{
    // Disabled at once, so the page takes no second answer while the next step runs.
    setPageEnabled(p, false);
    switch (p) {
    case PAGE_PLAYTHROUGH: {
        playthroughIndex = selection;
        // Up to the best difficulty the previous playthrough was finished
        // with; 江湖少侠 is always offered, and never more than the row holds.
        int32_t last = kNewGameOptionCounts[PAGE_DIFFICULTY] - 1;
        // The first playthrough skips this and offers all five difficulties.
        if (selection > 0) {
            const std::vector<uint32_t>& best = gameData.CycleBestDifficulty;
            const int64_t reached = size_t(selection - 1) < best.size() ? int64_t(best[size_t(selection - 1)]) : 0;
            // Stored difficulties count from 1 and indexes from 0. If the second playthrough was
            // finished at 3, the third gets last = 2, so three options. A missing or zero record
            // gives -1, which the clamp lifts to 0; the signed 64-bit type keeps that subtraction
            // from wrapping.
            last = int32_t(std::clamp<int64_t>(reached - 1, 0, last));
        }
        openNextPage(0, last);
        break;
    }
    case PAGE_DIFFICULTY:
        difficultyIndex = selection;
        if (selection == 4)
            openNextPage(1, 1); // 武林神话 is fought half in real time only
        else
            openNextPage(0, 1);
        break;
    case PAGE_BATTLE_MODE:
        battleModeIndex = selection;
        // Lead kind, sex and talent are not asked at the lowest difficulty, where newGameBranch
        // draws a legendary lead instead.
        if (difficultyIndex == 0)
            end_modal_loop();
        else if (difficultyIndex == 4)
            openNextPage(0, 0); // no companion copy at 武林神话
        else
            openNextPage(0, 1);
        break;
    case PAGE_LEAD_KIND:
        leadKindIndex = selection;
        if (selection == 0)
            openNextPage(0, 1);
        else
            chooseCompanion();
        break;
    case PAGE_SEX:
        sexIndex = selection;
        openNextPage(0, kTalentCount - 1);
        break;
    case PAGE_TALENT:
        talentIndex = selection;
        end_modal_loop();
        break;
    default:
        break;
    }
}

int32_t CObjNewGameUI::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    const int32_t key = pressedKey(type, code, data);
    if (key >= 0) {
        // Confirming clicks the highlighted button instead of calling clickSelected, which is
        // reached only through NOTICE_CLICKED below. The tests guard against an empty page and
        // null slots.
        if (isConfirmKey(key)) {
            if (pages.size() == size_t(kNewGamePageCount) && selection >= 0 &&
                selection < int32_t(pages[page].size()) && pages[page][selection])
                pages[page][selection]->click();
            return 1;
        }
        switch (key) {
        case KEYSYM_ESCAPE:
            if (page > 0) {
                goBack();
            } else {
                // The mark run() reads as a cancelled dialog.
                playthroughIndex = -1;
                end_modal_loop();
            }
            return 1;
        case KEYSYM_UP:
            // The talent page has two rows of five, so up and down move by five: 7 goes to 2 and
            // back. Other pages have one row and swallow the key.
            if (page == PAGE_TALENT && selection > 4) {
                selection -= 5;
                refresh();
            }
            return 1;
        case KEYSYM_DOWN:
            if (page == PAGE_TALENT && selection <= 4) {
                selection += 5;
                refresh();
            }
            return 1;
        case KEYSYM_RIGHT:
            // Left and right need no bounds test, as refresh() clamps the selection. They stop at
            // the ends, and on the talent page 4 steps on to 5 in the second row.
            ++selection;
            refresh();
            return 1;
        case KEYSYM_LEFT:
            --selection;
            refresh();
            return 1;
        default:
            return 0;
        }
    }
    if (type != MSG_NOTICE)
        return 0;
    if (code == NOTICE_HOVER) {
        const int32_t index = indexOnPage(data);
        if (index < 0)
            return 0;
        selection = index;
        refresh();
        return 1;
    }
    if (code == NOTICE_CLICKED) {
        const int32_t index = indexOnPage(data);
        if (index < 0)
            return 0;
        // Set before the call, because clickSelected takes the answer from `selection`, and a
        // click need not follow a hover notice.
        selection = index;
        clickSelected(page);
        return 1;
    }
    return 0;
}
