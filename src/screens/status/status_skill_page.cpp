// The skills and equipment page of CObjStatusUI: what the role wears and
// carries, its equipped arts and talent, its suit's arts and talent, and its
// learnt arts with their power and level.  Each entry is a slot button with a
// tooltip text; only the current slot is a live button, the others are
// painted onto the page once.
#include "screens/status/status_ui.h"

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"
#include "graphics/text_fitting.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_radio_button.h"
#include "world/bindings/script_skills.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"
#include "world/records/text_building.h"
#include "world/rules/role_growth.h"
#include "world/rules/suit_rules.h"
#include "world/rules/item_use.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Places of slots 0 to 13 (slot 3 stays empty).
constexpr int32_t kSlotPlaces[14][2] = {
    {40, 10},   {40, 50},   {40, 90},   {40, 130},  {90, 145},  {90, 170},  {90, 195},
    {90, 220},  {90, 245},  {90, 270},  {40, 300},  {40, 321},  {40, 342},  {40, 363},
};
// Each group is filled by adding an index to its first slot, so its places must follow one another
// in kSlotPlaces: the third carried item is slot 12, at (40, 342).
constexpr int32_t kWornSlot = 0, kInternalSlot = 4, kTalentSlot = 6, kSuitArtSlot = 7, kSuitTalentSlot = 9,
                  kCarriedSlot = 10;
constexpr int32_t kItemIcons = 4131; // world-map picture of item n: 4131 + n
// The art columns stand 10 pixels right of where a list's buttons would,
// so that each art's shortcut digit (1 to 3) stands left of the
// highlight's frame, clear of it and of the page's border.
constexpr int32_t kArtColumnX[2] = {200, 435};
constexpr int32_t kShortcutDigitOffset = -11;
// With the most slots, 30, a column has 15 rows. The last starts at y 80 + 21 * 14 = 374 and its
// step ends at 395, just above the tooltip area at y 397. A button of the first column ends at x
// 385, short of the second column at 435.
constexpr int32_t kArtTop = 80, kArtStep = 21, kArtWidth = 185;
constexpr int32_t kCaptionSize = 16;
// Room for names in the slots' captions.  A worn item's name ends before its
// icon at x 138 (five characters at the caption's size); a longer one is
// drawn smaller, down to kSmallestNameSize, then cut.  A carried item's name
// takes twelve bytes before its count, cut beyond.  An art's name in the
// list takes ten bytes before its kind: a ten-byte one is drawn smaller, so
// that a blank still parts the two.
constexpr int32_t kWornIconX = 138;
// This is 138 - 40 - 4 = 94 pixels. Five full-width characters at size 16 take 80 and fit; six
// would take 96 and are drawn smaller.
constexpr int32_t kWornNameRoom = kWornIconX - kSlotPlaces[kWornSlot][0] - 4;
// A byte counts as half the caption size, 8 pixels, so the name has 96 pixels and the count starts
// at 112, two bytes further on.
constexpr int32_t kCarriedNameRoom = 12 * kCaptionSize / 2, kCarriedNameColumn = 14 * kCaptionSize / 2;
// The name has 72 pixels in a column of 80. Five full-width characters fill all 80 at size 16, so
// they shrink until they fit the 72.
constexpr int32_t kArtNameRoom = 9 * kCaptionSize / 2, kArtNameColumn = 10 * kCaptionSize / 2;
constexpr int32_t kSmallestNameSize = 12;
// This caps the power shown in the list, not the level, so that the number keeps to the four
// digits of its %4d.
constexpr int32_t kLevelCap = 9999;

// The current slot's caption: white on its highlight, a translucent dark box
// with a white frame, which a deep blue caption could not be read on.
const ZYR_COLOR kCurrentCaption(255, 255, 255, 255);
// The plate of the current slot's text at the page's foot: deep ink that
// hides whatever the page's picture shows there.  It comes with the text:
// the page's picture holds no plate, as no slot is current at first.
const ZYR_COLOR kSlotTextPlate(14, 16, 24, 255);

// Indexed by the skill record's Kind, as the next table is by AreaType, so the order of the words
// must follow the values in the records.
const char* const kKindWords[] = {"暗", "拳", "剑", "兵", "特", "内", "轻"};
const char* const kAreaWords[] = {"点", "线", "十", "面", "菱", "全", "自", "田", "井", "米", "楔", "角", "卍"};

// The template takes the table's length from the array itself. A value outside the table gives "",
// so the caption lacks the word instead of the code reading past the array.
template <size_t N>
const char* wordOf(const char* const (&words)[N], int value)
{
    return value >= 0 && size_t(value) < N ? words[value] : "";
}

std::string itemNameOf(int item)
{
    return std::string(itemName(item));
}

std::string artNameOf(int art)
{
    return std::string(artName(art));
}

// Text of a builder, "" for none.
std::string text(const char* built)
{
    return built ? built : "";
}

// trimRichText works on the string's own buffer, which leaves the string's size unchanged. Cutting
// the size back to the first zero byte makes empty() and later appends agree with the trimmed
// text; handleNotice relies on empty() to decide whether to close the tooltip box.
std::string trimmed(std::string value)
{
    trimRichText(value.data());
    value.resize(std::strlen(value.c_str()));
    return value;
}

} // namespace

// Also used from inside the page's running loop, to rebuild after a key, a mode change or a switch
// of role. showAndRun then starts no second loop and returns at once.
void CObjStatusUI::showSkillPage(int32_t kind)
{
    buildSkillPage(kind);
    showAndRun();
}

void CObjStatusUI::buildSkillPage(int32_t kind)
{
    // A negative kind keeps the current one, which is how the rebuilds call this.
    if (kind >= 0)
        pageKind = kind;
    modal = 1;
    // applyPageKind would overwrite pageSwitching from its table, so the old value is put back. A
    // new object opened directly on this page thus keeps 0 and the confirm key does not lead to
    // the attribute page, even for STATUS_BEAUTY, whose row sets it.
    const uint8_t switching = pageSwitching;
    applyPageKind();
    pageSwitching = switching;
    // The old page goes before the new surface and buttons are made, since freeChildren deletes
    // whatever the same members point to.
    freeChildren();
    create_surface(640, 480);
    // Must be set before drawCornerAndFigure: drawCornerName reads it to keep the name clear of
    // the tooltip box.
    shownPage = 2;
    const char* background = "mirel/pic/bg_status2.png";
    if (pageKind == STATUS_SUMMONABLE)
        background = "mirel/pic/bg_summon2.png";
    else if (pageKind == STATUS_LEGEND)
        background = "mirel/pic/bg_legend2.png";
    else if (pageKind == STATUS_BEAUTY)
        background = "mirel/pic/bg_beauty2.png";
    surface_->drawPicFile(background, 0, 0);
    drawCornerAndFigure();

    // Set before the slots are filled, because slotButton, and with it hasCaption, finds no slot
    // at or beyond slotCount, and freeChildren has just made it 0.
    slotCount = kSlotCount;
    slotButtons = new CObjButton[kSlotCount];
    tooltipTexts.assign(kSlotCount, std::string());
    // All slots start hidden and disabled. makeSlotGroup enables those that have received a
    // caption by then.
    for (int32_t i = 0; i < kSlotCount; ++i) {
        slotButtons[i].set_visible(false);
        slotButtons[i].set_enabled(false);
        slotButtons[i].playSounds = false;
        // The table ends at slot 13. Slots 14 to 19 get no place, and buildSkillList places the
        // art slots from 20 on.
        if (i < int32_t(std::size(kSlotPlaces)))
            slotButtons[i].set_position(kSlotPlaces[i][0], kSlotPlaces[i][1]);
    }
    // Both fillers must run before makeSlotGroup, which takes up and paints the slots that have a
    // caption at that moment.
    fillItemAndArtSlots();
    buildSkillList();
    makeSlotGroup();
    makeSkillModeButtons();

    tooltipBox = new CObjMsgBox(nullptr);
    tooltipBox->fontSize = kCaptionSize;
    tooltipBox->fill = kSlotTextPlate;
}

// A caption is the mark of a slot in use: the group, the moves across columns and the shortcut
// keys all pass over a slot without one.
bool CObjStatusUI::hasCaption(int32_t slot) const
{
    const CObjButton* button = slotButton(slot);
    return button && !button->getCaption().empty();
}

void CObjStatusUI::fillItemAndArtSlots()
{
    // Caption and tooltip text are set together under the same index, so a slot in use has both
    // from the same entry.
    auto setSlot = [this](int32_t slot, const std::string& caption, std::string tip) {
        slotButtons[slot].setCaption(caption.c_str());
        tooltipTexts[size_t(slot)] = trimmed(std::move(tip));
    };
    // Worn items, with their icons on the page.
    for (int32_t s = 0; s < 3; ++s) {
        // The three worn items are read as consecutive record fields from Weapon on. An empty one
        // leaves its slot without a caption, and the others keep their places.
        const int item = record[RoleField::Weapon + s];
        if (!wornItem(item))
            continue;
        const std::string name = itemNameOf(item);
        std::string tip;
        // The std::string temporaries from text() live until the end of this whole call, so their
        // c_str() pointers hold while the tip is formatted.
        appendFormat(tip, "\033%c%-10s:%s#%s#%s", 33, name.c_str(), text(getItemEffectText(item)).c_str(),
                     text(getWeaponComboText(item)).c_str(), text(getItemSuitText(item)).c_str());
        // Only the caption is fitted to the room before the icon; the tooltip above has the name
        // in full.
        const FittedText shown = fitTextToWidth(name, kCaptionSize, kSmallestNameSize, kWornNameRoom);
        setSlot(kWornSlot + s, sizedRichText(shown, kCaptionSize), std::move(tip));
        // The icon goes onto the page surface, not into the button, so it stays in view whether or
        // not its slot is current.
        surface_->drawBigMapPic(kWornIconX, kSlotPlaces[kWornSlot + s][1], kItemIcons + item, 255, DRAW_NORMAL);
    }
    // The equipped internal and light arts.
    for (int32_t k = 0; k < 2; ++k) {
        const int art = record[RoleField::InternalArt + k];
        if (art <= 0 || !gameData.skill(art))
            continue;
        const std::string name = artNameOf(art);
        std::string tip;
        appendFormat(tip, "\033%c%s：#%s", 33, name.c_str(), text(getSkillEffectText(art)).c_str());
        setSlot(kInternalSlot + k, name, std::move(tip));
    }
    // The talent.
    if (const int talent = record[RoleField::Talent]; talent > 0 && gameData.skill(talent)) {
        const std::string name = artNameOf(talent);
        std::string tip;
        appendFormat(tip, "\033%c%s：#\033%c天赋效果：%s", 33, name.c_str(), 6,
                     talkString((*gameData.skill(talent))[SkillField::PassiveText]).c_str());
        setSlot(kTalentSlot, name, std::move(tip));
    }
    // The suit's two arts and its talent.
    const int suit = findSuit(record[RoleField::Weapon], record[RoleField::Armour], record[RoleField::Mount]);
    // A negative result means that the three worn items form no suit, and slots 7 to 9 then stay
    // unused.
    if (suit >= 0) {
        const SuitRecord& row = gameData.SuitTable[suit];
        for (int32_t k = 0; k < 2; ++k) {
            const int art = row[SuitField::InternalArt + k];
            const SkillRecord* skill = art > 0 ? gameData.skill(art) : nullptr;
            if (!skill)
                continue;
            const std::string name = artNameOf(art);
            std::string tip;
            appendFormat(tip, "\033%c%s：", 33, name.c_str());
            // Each effect is added only when the skill has a text number above 0, so an art with
            // neither still gets a slot whose tooltip is just its name.
            if ((*skill)[SkillField::PassiveText] > 0)
                appendFormat(tip, "#\033%c装备效果：%s", 6, talkString((*skill)[SkillField::PassiveText]).c_str());
            if ((*skill)[SkillField::UseText] > 0)
                appendFormat(tip, "#\033%c使用效果：%s", 207, talkString((*skill)[SkillField::UseText]).c_str());
            setSlot(kSuitArtSlot + k, name, std::move(tip));
        }
        const int talent = row[SuitField::Talent];
        if (const SkillRecord* skill = talent > 0 ? gameData.skill(talent) : nullptr) {
            const std::string name = artNameOf(talent);
            std::string tip;
            appendFormat(tip, "\033%c%s：#\033%c效果：%s", 33, name.c_str(), 6,
                         talkString((*skill)[SkillField::PassiveText]).c_str());
            setSlot(kSuitTalentSlot, name, std::move(tip));
        }
    }
    // The four carried items.
    for (int32_t k = 0; k < 4; ++k) {
        const int item = record[RoleField::CarriedItemFirst + k];
        const int count = record[RoleField::CarriedCountFirst + k];
        // Both are needed: an item number left behind with a count of 0 shows nothing. The slot
        // follows k, so a gap among the carried items stays a gap on the page.
        if (!gameData.item(item) || count <= 0)
            continue;
        const std::string name = itemNameOf(item);
        // The normal size is passed as the smallest one too, so a long name is cut and not shrunk,
        // and the count after it starts at the same column in each row.
        std::string caption = richTextColumn(name, kCaptionSize, kCaptionSize, kCarriedNameRoom, kCarriedNameColumn);
        std::string tip;
        appendFormat(caption, "%2d ", count);
        appendFormat(tip, "\033%c%s：#%s", 33, name.c_str(), text(getItemEffectText(item)).c_str());
        setSlot(kCarriedSlot + k, caption, std::move(tip));
    }
}

void CObjStatusUI::buildSkillList()
{
    const int32_t slots = shownArtSlots();
    // With an odd number the second column gets the extra art: 7 slots give a half of 3, so arts 0
    // to 2 stand left and 3 to 6 right.
    const int32_t half = slots / 2;
    const ZYR_COLOR unset, white(255, 255, 255, 255), shade(1, 1, 1, 95);
    // The second test keeps the index inside the button array, and ends the loop at once when no
    // page is built and slotCount is 0.
    for (int32_t i = 0; i < slots && kFirstArtSlot + i < slotCount; ++i) {
        const int art = record[RoleField::ArtFirst + i];
        const SkillRecord* skill = art > 0 ? gameData.skill(art) : nullptr;
        // An empty entry leaves its row blank instead of moving later arts up. Slot minus
        // kFirstArtSlot is therefore the art's index in the record, on which toggleShortcut
        // depends.
        if (!skill)
            continue;
        CObjButton& button = slotButtons[kFirstArtSlot + i];
        const int32_t column = i < half ? 0 : 1;
        // With 30 slots, art 17 is row 2 of the second column: x 435, y 80 + 21 * 2 = 122.
        button.set_position(kArtColumnX[column], kArtTop + kArtStep * (column == 0 ? i : i - half));
        const char* described = describeSkill(art, true, true);
        tooltipTexts[size_t(kFirstArtSlot + i)] = described ? described : "";
        button.playSounds = false;

        const int power = getRoleSkillPower(roleNumber, art);
        const int base = (*skill)[SkillField::Power];
        const char* kindWord = wordOf(kKindWords, (*skill)[SkillField::Kind]);
        const char* areaWord = wordOf(kAreaWords, (*skill)[SkillField::AreaType]);
        // A DamageKind above 1 puts this word in place of the kind. Special arts show neither kind
        // nor area, as their captions use a fixed word of their own.
        const char* middle = (*skill)[SkillField::DamageKind] > 1 ? "恢" : kindWord;
        const bool special = isSpecialSkill(art);
        const std::string nameColumn =
            richTextColumn(artNameOf(art), kCaptionSize, kSmallestNameSize, kArtNameRoom, kArtNameColumn);
        std::string caption;
        // Mode 0 shows the role's power with the art and its level. The other mode splits that
        // power into the skill's own part and the rest: a power of 420 on a base of 300 reads 300
        // and 120.
        if (skillPowerMode == 0) {
            // The blank for other arts is as wide in the format as the mark, so the levels after
            // it stay aligned.
            const char marker = art == record[RoleField::SpecialisedArt] ? 's' : ' ';
            const int level = getRoleSkillLevel(roleNumber, art);
            const int shown = std::min(power, kLevelCap);
            if (special)
                appendFormat(caption, "\033%c%s\033%c特技%4d\033%c%c%2d", 221, nameColumn.c_str(), 107, shown, 221,
                             marker, level);
            else
                appendFormat(caption, "\033%c%s\033%c%s%s%4d\033%c%c%2d", 221, nameColumn.c_str(), 107, middle, areaWord,
                             shown, 221, marker, level);
        } else if (special) {
            appendFormat(caption, "\033%c%s\033%c特技%4d\033%c%4d", 221, nameColumn.c_str(), 107, base, 221,
                         power - base);
        } else {
            appendFormat(caption, "\033%c%s\033%c%s%s%4d\033%c%4d", 221, nameColumn.c_str(), 107, middle, areaWord, base,
                         221, power - base);
        }
        button.setFont(nullptr, kCaptionSize);
        button.setCaption(caption.c_str());
        button.setTextColors(paletteColor(36, 255), kCurrentCaption, kCurrentCaption);
        button.setFillColors(unset, shade, shade);
        button.setBorderColors(unset, white, white);
        button.set_size(kArtWidth, button.getHeight());
        button.setHotKey(0);
        button.hotKeyOffset = kShortcutDigitOffset;
        // The digits are tried in order, so an art named by two shortcuts shows the higher digit.
        for (int k = 1; k <= 3; ++k)
            if (shortcutSlot(record, k) == i)
                button.setHotKey(char('0' + k));
    }
    invalidate();
}

// Joins the captioned slots into one radio group and paints them. It needs the page surface and
// the finished captions.
void CObjStatusUI::makeSlotGroup()
{
    const ZYR_COLOR unset, white(255, 255, 255, 255), shade(1, 1, 1, 95);
    slotGroup = new CObjRadioButton(this, 0, static_cast<CObjButton* const*>(nullptr));
    // The group gets an entry for each slot, used or not, so that its current index is the slot
    // number itself. handleNotice, moveAcrossColumns and toggleShortcut all use it as such.
    slotGroup->initGroup(kSlotCount);
    slotGroup->keyboardEnabled = true;
    slotGroup->showOnlyMarked = true;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        if (!hasCaption(i))
            continue;
        CObjButton& button = slotButtons[i];
        slotGroup->setButton(i, &button);
        button.set_enabled(true);
        // Art slots already have their colours and font from buildSkillList; the slots below 20
        // get theirs here, with a caption colour of their own.
        if (i < kFirstArtSlot) {
            button.setTextColors(paletteColor(103, 255), kCurrentCaption, kCurrentCaption);
            button.setFillColors(unset, shade, shade);
            button.setBorderColors(unset, white, white);
            button.setFont(nullptr, kCaptionSize);
            button.playSounds = false;
        }
    }
    // Painting waits until the styles are set. Since these captions are now part of the surface, a
    // change to one shows only after the page is rebuilt, as toggleShortcut does.
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (hasCaption(i))
            slotButtons[i].paint(surface_);
}

void CObjStatusUI::makeSkillModeButtons()
{
    static const char* const kPictures[2][3] = {
        {"mirel/pic/btn_skill_level1.png", "mirel/pic/btn_skill_level2.png", "mirel/pic/btn_skill_level3.png"},
        {"mirel/pic/btn_skill_power1.png", "mirel/pic/btn_skill_power2.png", "mirel/pic/btn_skill_power3.png"},
    };
    static const char* const kTooltips[2] = {"单击或按shift键显示技能总威力", "单击或按shift键显示技能等级"};
    // Both buttons share one place, and only the one for the current mode is shown. Its tooltip
    // names what a click will bring, not what is on the page.
    for (int32_t b = 0; b < 2; ++b) {
        CObjButton* button = new CObjButton(this, 550, 18, 0, 0);
        button->setPictureFiles(kPictures[b][0], kPictures[b][1], kPictures[b][2]);
        button->setTooltip(kTooltips[b]);
        button->set_visible(false);
        button->set_enabled(false);
        modeButtons[b] = button;
    }
    // The mask keeps the index to the two buttons.
    modeButtons[skillPowerMode & 1]->set_visible(true);
    modeButtons[skillPowerMode & 1]->set_enabled(true);
}

int32_t CObjStatusUI::handleSkillPageKey(int32_t key)
{
    if (key == KEYSYM_UP || key == KEYSYM_DOWN) {
        // The group gets the key as a fresh press without modifiers and does the moving itself.
        // Its answer is ignored: the arrows count as handled even when nothing moves.
        KeyMessageData press{key, 0};
        if (slotGroup)
            slotGroup->send_message(MSG_KEY, KEY_PRESS, &press);
        return 1;
    }
    if (key == KEYSYM_RIGHT || key == KEYSYM_LEFT) {
        moveAcrossColumns(key);
        return 1;
    }
    if (key >= '1' && key <= '3') {
        // The character becomes the number 1 to 3, so '2' works on the second shortcut.
        toggleShortcut(key - '0');
        return 1;
    }
    return 0;
}

// Moves between the equipment slots and the two art columns, keeping the row between the art
// columns. With 30 art slots the second column starts at slot 35: Right on slot 22 goes to 37, and
// Left on 37 back to 22. With no current slot nothing moves.
void CObjStatusUI::moveAcrossColumns(int32_t key)
{
    if (!slotGroup)
        return;
    const int32_t current = slotGroup->current;
    const int32_t half = shownArtSlots() / 2;
    const int32_t secondColumn = kFirstArtSlot + half;
    int32_t next = -1;
    if (key == KEYSYM_RIGHT) {
        if (current >= 0 && current < kFirstArtSlot)
            next = kFirstArtSlot;
        else if (current >= kFirstArtSlot && current < secondColumn)
            next = current + half;
    } else if (current >= secondColumn) {
        next = current - half;
    } else if (current >= kFirstArtSlot) {
        // From the first art column, Left goes to the first used slot on the left side, whichever
        // row it is in.
        for (int32_t slot = 0; slot < kFirstArtSlot && next < 0; ++slot)
            if (hasCaption(slot))
                next = slot;
    }
    // A target without an entry is refused and the current slot stays.
    if (next >= 0 && hasCaption(next))
        slotGroup->setCurrent(next);
}

void CObjStatusUI::toggleShortcut(int32_t digit)
{
    // The counts are clamped to the size of their lists, so that a bad count cannot send the
    // search past the array.
    const int32_t members = std::clamp(gameData.teamMemberCount, 0, kTeamSlots);
    const bool member = std::find(gameData.TeamList, gameData.TeamList + members, roleNumber) !=
                        gameData.TeamList + members;
    const int32_t companions = std::clamp(gameData.companionCount, 0, kCompanionSlots);
    const bool companion = std::find(gameData.CompanionList, gameData.CompanionList + companions, roleNumber) !=
                           gameData.CompanionList + companions;
    const int32_t slot = slotGroup ? slotGroup->current : -1;
    // Shortcuts can be changed only for a role in the team, and any role but number 0 must be in
    // the companion list as well.
    if (members < 1 || !member || (roleNumber != 0 && !companion))
        return;
    if (slot < kFirstArtSlot || slot >= slotCount || !hasCaption(slot))
        return;
    // The same key on the art it names clears it; the page shows what the
    // role's record now holds.
    const int32_t art = slot - kFirstArtSlot;
    // A shortcut holds the art's index in the record, and -1 clears it. Digit 2 on slot 23 sets 3,
    // or clears the shortcut if it holds 3 already.
    setRoleSkillHotkey(roleNumber, shortcutSlot(record, digit) == art ? -1 : art, digit);
    // Only this one field is read back, so the page's copy follows the stored record here and
    // keeps its other values as they were.
    if (const RoleRecord* stored = gameData.role(roleNumber)) {
        const int field = RoleField::ShortcutFirst + digit - 1;
        record[field] = (*stored)[field];
    }
    // The digits are painted into the page, so it is rebuilt whole. The slot group is made anew
    // with it.
    showSkillPage(-1);
}
