// The status object's core and its skills and equipment page: page kinds,
// the pages of the other screen set, switching the role, the slots and their
// places, the two display modes, the moves across the columns and the
// shortcut keys.
#include "screens/menus/menus_fixture.h"

#include "base/zyr_exception.h"
#include "support/temp_dir.h"
#include "screens/status/status_ui.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_radio_button.h"
#include "graphics/text_fitting.h"
#include "world/records/text_building.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace {

class SkillPageTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        // The font of the role's name in the corner.
        folder().write("resource/name_font.TTF", readFileBytes("resource/MSYH.TTF"));
        gameData.maxArtsPerRole = 20;
        setRoleName(0, "叶归舟");
        for (int a = 1; a <= 40; ++a) {
            setArtName(a, "拳" + std::to_string(a));
            art(a)[SkillField::Kind] = ArtKind::Fist;
            art(a)[SkillField::Power] = 30;
        }
    }
    // Shows the role's skills page, runs `during` once it is up, then Escape.
    void showPage(CObjStatusUI& page, int kind, const std::function<void()>& during, uint32_t at = 20)
    {
        after(at, [this, during] {
            during();
            ui().tapKey(kEscape);
        });
        page.showSkillPage(kind);
    }
};

} // namespace

TEST_F(SkillPageTest, PageKindsSetTheirFlags)
{
    struct Case {
        int kind;
        uint8_t counters, battleState, roleNumber, switching;
    };
    const Case cases[] = {{0, 1, 0, 1, 0}, {1, 1, 0, 0, 0}, {2, 0, 1, 0, 0}, {3, 0, 0, 1, 0},
                          {4, 0, 0, 1, 1}, {5, 0, 0, 1, 0}, {6, 0, 0, 1, 0}};
    CObjStatusUI page(0, -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        page.pageKind = c.kind; // kind 6 keeps the flags of kind 5
        page.applyPageKind();
        EXPECT_EQ(page.showCounters, c.counters);
        EXPECT_EQ(page.showBattleState, c.battleState);
        EXPECT_EQ(page.showRoleNumber, c.roleNumber);
        EXPECT_EQ(page.pageSwitching, c.switching);
    }
}

TEST_F(SkillPageTest, ReturnSwitchesBetweenTheAttributePageAndTheSkillsPage)
{
    CObjStatusUI page(0, -1);
    EXPECT_EQ(page.getKind(), 111u);
    EXPECT_EQ(page.getLayer(), LAYER_PANELS);
    EXPECT_EQ(layerShown[LAYER_SCREENS], 0);
    std::vector<int32_t> shown;
    after(20, [&] { shown.push_back(page.shownPage); ui().tapKey(kReturn); });
    after(40, [&] { shown.push_back(page.shownPage); ui().tapKey(kReturn); });
    after(60, [&] { shown.push_back(page.shownPage); ui().tapKey(kEscape); });
    page.showPlainPage(0, 1);
    EXPECT_EQ(page.decorated, 0);
    EXPECT_EQ(shown, (std::vector<int32_t>{1, 2, 1}));
    EXPECT_EQ(page.getSurface(), nullptr) << "the children go with the loop";
}

TEST_F(SkillPageTest, TheCoveredLayersComeBackWhenThePageGoes)
{
    {
        CObjStatusUI page(0, -1);
        for (int layer = LAYER_SCREENS; layer <= LAYER_DIALOGUE; ++layer)
            EXPECT_EQ(layerShown[layer], 0) << layer;
    }
    for (int layer = LAYER_SCREENS; layer <= LAYER_DIALOGUE; ++layer)
        EXPECT_EQ(layerShown[layer], 1) << layer;
}

TEST_F(SkillPageTest, TheArtListHasTwoColumnsOfHalfTheSlots)
{
    struct Case {
        int slots, shown;
    };
    for (const Case c : {Case{20, 20}, Case{30, 30}, Case{40, 30}}) {
        SCOPED_TRACE(c.slots);
        gameData.maxArtsPerRole = c.slots;
        for (int k = 0; k < 40; ++k)
            learn(0, k, k + 1, 100);
        CObjStatusUI page(0, -1);
        std::vector<std::array<int, 2>> places;
        int lastCaptioned = 0;
        showPage(page, 0, [&] {
            for (int i = 0; i < c.shown; ++i) {
                const CObjButton* slot = page.slotButton(CObjStatusUI::kFirstArtSlot + i);
                places.push_back({slot->getX(), slot->getY()});
            }
            for (int s = 0; s < page.slotCount; ++s)
                if (!page.slotButton(s)->getCaption().empty())
                    lastCaptioned = s;
        });
        const int half = c.shown / 2;
        EXPECT_EQ(places[0], (std::array<int, 2>{200, 80}));
        EXPECT_EQ(places[size_t(half - 1)], (std::array<int, 2>{200, 80 + 21 * (half - 1)}));
        EXPECT_EQ(places[size_t(half)], (std::array<int, 2>{435, 80}));
        EXPECT_EQ(places.back(), (std::array<int, 2>{435, 80 + 21 * (c.shown - 1 - half)}));
        EXPECT_EQ(lastCaptioned, CObjStatusUI::kFirstArtSlot + c.shown - 1);
    }
}

TEST_F(SkillPageTest, LevelModeCapsThePowerAndPowerModeShowsTheBonusUncapped)
{
    setArtName(1, "青禾拳");
    art(1)[SkillField::Power] = 12000;
    learn(0, 0, 1, 100);
    role(0)[RoleField::SpecialisedArt] = 1;
    CObjStatusUI page(0, -1);
    std::string level, power, special;
    after(20, [&] {
        level = page.slotButton(20)->getCaption();
        ui().tapKey(KEYSYM_LSHIFT);
    });
    after(60, [&] {
        power = page.slotButton(20)->getCaption();
        EXPECT_TRUE(page.runsLoop());
        ui().tapKey(kEscape); // one loop: one Escape ends it
    });
    page.showSkillPage(0);
    const std::string name = richColour(221) + "青禾拳    " + richColour(107);
    // The specialised art: a fifth more power, and the marker.
    EXPECT_EQ(level, name + "拳点9999" + richColour(221) + "s 2");
    EXPECT_EQ(power, name + "拳点12000" + richColour(221) + "2400");
    EXPECT_EQ(page.skillPowerMode, 1);
    EXPECT_FALSE(page.runsLoop());
}

TEST_F(SkillPageTest, TheShortcutKeysSetAndClearAndMove)
{
    learn(0, 0, 1, 100);
    learn(0, 1, 2, 100);
    CObjStatusUI page(0, -1);
    std::vector<int> fields;
    std::vector<char> hotKeys;
    auto note = [&] {
        fields.push_back(role(0)[RoleField::ShortcutFirst + 1]);
        hotKeys.push_back(page.slotButton(20)->getHotKey());
    };
    keys({kDown, '2'});
    after(60, note);
    keys({kDown, '2'}, 80);
    after(120, note);
    keys({kDown, kDown, '2'}, 140);
    after(200, note);
    keys({kEscape}, 220);
    page.showSkillPage(0);
    EXPECT_EQ(fields, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(hotKeys, (std::vector<char>{'2', 0, 0}));
    EXPECT_EQ(page.record[RoleField::ShortcutFirst + 1], 2);
}

TEST_F(SkillPageTest, ShortcutsAreOnlyForTheLeadAndTheCompanionsInTheParty)
{
    learn(7, 0, 1, 100);
    learn(8, 0, 1, 100);
    makeCompanion(8);
    setParty({0, 7, 8});
    for (int role : {7, 8}) {
        CObjStatusUI page(int16_t(role), -1);
        keys({kDown, '1', kEscape});
        page.showSkillPage(0);
    }
    EXPECT_EQ(role(7)[RoleField::ShortcutFirst], 0); // neither the lead nor a companion
    EXPECT_EQ(role(8)[RoleField::ShortcutFirst], 1);
}

TEST_F(SkillPageTest, RightAndLeftMoveBetweenTheColumns)
{
    makeEquipment(30, EquipSlot::Weapon);
    setItemName(30, "青锋剑");
    role(0)[RoleField::Weapon] = 30;
    learn(0, 0, 1, 100);
    learn(0, 10, 11, 100); // the first slot of the second column
    CObjStatusUI page(0, -1);
    std::vector<int> path;
    auto note = [&] { path.push_back(page.slotGroup->current); };
    uint32_t t = 20;
    for (int key : {kDown, kRight, kRight, kRight, kLeft, kLeft, kLeft}) {
        keys({key}, t);
        after(t + 10, note);
        t += 20;
    }
    keys({kEscape}, t);
    page.showSkillPage(0);
    EXPECT_EQ(path, (std::vector<int>{0, 20, 30, 30, 20, 0, 0}));
}

TEST_F(SkillPageTest, SlotsShowWhatTheRoleWearsKnowsAndCarries)
{
    makeEquipment(30, EquipSlot::Weapon);
    setItemName(30, "青锋剑");
    role(0)[RoleField::Weapon] = 30;
    role(0)[RoleField::InternalArt] = 3;
    setArtName(3, "静心诀");
    role(0)[RoleField::Talent] = 7;
    setArtName(7, "渡口心");
    art(7)[SkillField::PassiveText] = 38;
    setItemName(31, "金创药");
    role(0)[RoleField::CarriedItemFirst] = 31;
    role(0)[RoleField::CarriedCountFirst] = 3;
    role(0)[RoleField::CarriedItemFirst + 1] = 1200; // outside the item table: none
    role(0)[RoleField::CarriedCountFirst + 1] = 2;
    // A suit whose arts have no effect texts shows only their names.
    gameData.SuitTable[2][SuitField::Weapon] = 30;
    gameData.SuitTable[2][SuitField::Armour] = -1;
    gameData.SuitTable[2][SuitField::Mount] = -1;
    gameData.SuitTable[2][SuitField::LightArt] = 4;
    setArtName(4, "踏浪步");
    setTalks({{38, "船家的心得"}});
    CObjStatusUI page(0, -1);
    std::vector<std::string> captions;
    std::string shownText, talentText, suitText, wornText;
    keys({kDown});
    after(60, [&] {
        for (int s = 0; s < 14; ++s)
            captions.push_back(page.slotButton(s)->getCaption());
        shownText = page.tooltipBox->getText();
        talentText = page.slotText(6);
        suitText = page.slotText(8);
        wornText = page.slotText(0);
        ui().tapKey(kEscape);
    });
    page.showSkillPage(0);
    const std::string carried = "金创药" + std::string(6 + 2 + 1, ' ') + "3 "; // "%-12s  %2d "
    EXPECT_EQ(captions, (std::vector<std::string>{"青锋剑", "", "", "", "静心诀", "", "渡口心", "", "踏浪步", "",
                                                  carried, "", "", ""}));
    EXPECT_EQ(talentText, richColour(33) + "渡口心：#" + richColour(6) + "天赋效果：船家的心得");
    EXPECT_EQ(suitText, richColour(33) + "踏浪步：");
    EXPECT_EQ(shownText, wornText); // the current slot's text in the box
    EXPECT_EQ(wornText.rfind(richColour(33) + "青锋剑    :", 0), 0u);
}

// The longest names keep to their slots: a worn item's ends before its icon
// at x 138, a carried item's count and an art's kind stand where a short
// name's do, and a ten-byte art name keeps a blank before its kind.
TEST_F(SkillPageTest, TheLongestNamesKeepToTheirSlots)
{
    makeEquipment(30, EquipSlot::Weapon);
    setItemName(30, "精钢剑甲乙丙丁戊己庚");
    role(0)[RoleField::Weapon] = 30;
    setItemName(31, "金创药");
    setItemName(32, "干粮甲乙丙丁戊己庚辛");
    for (int k = 0; k < 2; ++k) {
        role(0)[RoleField::CarriedItemFirst + k] = int16_t(31 + k);
        role(0)[RoleField::CarriedCountFirst + k] = 3;
    }
    setArtName(1, "青禾拳");
    setArtName(2, "青禾拳甲乙");
    learn(0, 0, 1, 100);
    learn(0, 1, 2, 100);
    CObjStatusUI page(0, -1);
    std::string worn, shortCarried, longCarried, shortArt, longArt;
    int32_t wornX = 0;
    showPage(page, 0, [&] {
        worn = page.slotButton(0)->getCaption();
        wornX = page.slotButton(0)->getX();
        shortCarried = page.slotButton(10)->getCaption();
        longCarried = page.slotButton(11)->getCaption();
        shortArt = page.slotButton(CObjStatusUI::kFirstArtSlot)->getCaption();
        longArt = page.slotButton(CObjStatusUI::kFirstArtSlot + 1)->getCaption();
    });
    EXPECT_LE(wornX + 2 + richTextWidth(worn, 16), 138);
    EXPECT_EQ(richTextWidth(longCarried, 16), richTextWidth(shortCarried, 16));
    EXPECT_EQ(longCarried.substr(longCarried.size() - 3), " 3 ");
    EXPECT_EQ(richTextWidth(longArt, 16), richTextWidth(shortArt, 16));
    // The name within nine bytes' room, then a blank before the kind.
    const size_t blank = longArt.find(' ');
    ASSERT_NE(blank, std::string::npos);
    EXPECT_LT(blank, longArt.find(richColour(107)));
    EXPECT_LE(richTextWidth(longArt.substr(0, blank), 16), 9 * 8);
}

// The current slot's caption stands out from its highlight, a translucent
// dark box with a white frame, on the page's dark background: in the column
// of what the role wears and knows (plain captions, drawn in the button's
// own colour) and in the art list (captions with colours of their own).
TEST_F(SkillPageTest, TheCurrentSlotsCaptionReadsOnItsHighlight)
{
    writePicture({"mirel/pic/bg_status2.png", 640, 480, 28, 36, 58});
    makeEquipment(30, EquipSlot::Weapon);
    setItemName(30, "青锋剑");
    role(0)[RoleField::Weapon] = 30;
    role(0)[RoleField::InternalArt] = 3;
    setArtName(3, "静心诀");
    learn(0, 0, 1, 100);
    // WCAG's contrast of two colours.
    auto luminance = [](const std::array<int, 3>& p) {
        double sum = 0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        for (int k = 0; k < 3; ++k) {
            const double c = p[size_t(k)] / 255.0;
            sum += weights[k] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    CObjStatusUI page(0, -1);
    std::map<int, double> contrast;
    uint32_t t = 20;
    // Down: the worn weapon; Down: the internal art; Right: the first art.
    for (int slot : {0, 4, 20}) {
        keys({slot == 20 ? kRight : kDown}, t);
        after(t + 10, [&, slot] {
            ASSERT_EQ(page.slotGroup->current, slot);
            page.draw();
            const CObjButton* button = page.slotButton(slot);
            // The highlight: the button's most frequent colour well inside
            // its frame (and its cut corners); the caption: the pixel there
            // farthest from it in brightness.
            std::map<std::array<int, 3>, int> counts;
            for (int y = button->getY() + 3; y < button->getY() + int(button->getHeight()) - 3; ++y)
                for (int x = button->getX() + 5; x < button->getX() + int(button->getWidth()) - 5; ++x)
                    ++counts[pixel(x, y)];
            ASSERT_FALSE(counts.empty());
            const auto ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                    return a.second < b.second;
                                })->first;
            double best = 1;
            for (const auto& [colour, count] : counts) {
                const double lighter = std::max(luminance(colour), luminance(ground));
                const double darker = std::min(luminance(colour), luminance(ground));
                best = std::max(best, (lighter + 0.05) / (darker + 0.05));
            }
            contrast[slot] = best;
        });
        t += 20;
    }
    keys({kEscape}, t);
    page.showSkillPage(0);
    ASSERT_EQ(contrast.size(), 3u);
    for (const auto& [slot, ratio] : contrast)
        EXPECT_GE(ratio, 4.5) << "slot " << slot;
}

// The name in large letters at the bottom right keeps its place (right-
// aligned 70 pixels from the edge, size 40) where nothing is in its way; on
// the skills page it starts right of the tooltip box (0, 397, 454, 82),
// drawn smaller where the room up to the figure is too narrow for it.
TEST_F(SkillPageTest, TheNameInTheCornerStandsClearOfTheTooltipBox)
{
    struct Case {
        const char* name;
        bool besideTooltip;
        CObjStatusUI::NamePlace place;
    };
    const int bottom = 480 - 5 - 42; // a line of size 40 is 42 high
    const Case cases[] = {
        {"林舟", false, {640 - 70 - 80, bottom, 40}},
        {"叶归舟", false, {640 - 70 - 120, bottom, 40}},
        {"欧阳青归舟", false, {640 - 70 - 200, bottom, 40}},
        {"林舟", true, {640 - 70 - 80, bottom, 40}},      // clear of the box already
        {"叶归舟", true, {460, bottom, 40}},              // 450 would be under the box
        {"欧阳归舟", true, {460, 480 - 5 - 36, 34}},      // 4 x 34 fits in 460 .. 599
        {"欧阳青归舟", true, {460, 480 - 5 - 29, 27}},    // 5 x 27 fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.besideTooltip ? " beside the box" : ""));
        const CObjStatusUI::NamePlace place = CObjStatusUI::cornerNamePlace(c.name, c.besideTooltip, 605);
        EXPECT_EQ(place.x, c.place.x);
        EXPECT_EQ(place.y, c.place.y);
        EXPECT_EQ(place.size, c.place.size);
    }
    // Without a figure the name may run to 5 pixels from the edge.
    EXPECT_EQ(CObjStatusUI::cornerNamePlace("欧阳青归舟", true, 640).size, 34);

    // On the page: the tooltip box's white frame ends at x 453; the white
    // name begins a few pixels further right, none of it under the box.
    setRoleName(0, "欧阳归舟");
    learn(0, 0, 1, 100);
    CObjStatusUI page(0, -1);
    int boxFrame = 0, gap = 0, name = 0;
    keys({kDown}, 20);
    after(40, [&] {
        ASSERT_TRUE(page.tooltipBox && page.tooltipBox->isVisible());
        page.draw();
        page.tooltipBox->draw();
        for (int y = 400; y < 480; ++y) {
            boxFrame += pixel(453, y) == std::array<int, 3>{255, 255, 255};
            for (int x = 454; x < 458; ++x)
                gap += pixel(x, y) == std::array<int, 3>{255, 255, 255};
            for (int x = 458; x < 640; ++x)
                name += pixel(x, y) == std::array<int, 3>{255, 255, 255};
        }
    });
    keys({kEscape}, 60);
    page.showSkillPage(0);
    EXPECT_GT(boxFrame, 40);
    EXPECT_EQ(gap, 0);
    EXPECT_GT(name, 100);
}

// The current slot's text at the page's foot stands on a plate of deep ink
// that comes with it: nothing is laid there before a slot is current (the
// page's picture shows), nor for a slot without a text.
TEST_F(SkillPageTest, TheSlotTextsPlateShowsOnlyWithAText)
{
    writePicture({"mirel/pic/bg_status2.png", 640, 480, 200, 200, 200});
    makeEquipment(30, EquipSlot::Weapon);
    setItemName(30, "青锋剑");
    role(0)[RoleField::Weapon] = 30;
    CObjStatusUI page(0, -1);
    const std::array<int, 3> picture{200, 200, 200}, plate{14, 16, 24};
    // Drawn as the screen draws them: the page, then the box over it.
    const auto footPixel = [&] {
        page.draw();
        if (page.tooltipBox->isVisible())
            page.tooltipBox->draw();
        return pixel(440, 472);
    };
    bool before = true, picked = false, emptied = true;
    std::array<int, 3> foot{}, pickedFoot{}, emptiedFoot{};
    after(20, [&] {
        before = page.tooltipBox->isVisible();
        foot = footPixel();
        ui().tapKey(kDown);
    });
    after(40, [&] {
        ASSERT_EQ(page.slotGroup->current, 0);
        picked = page.tooltipBox->isVisible();
        pickedFoot = footPixel();
        page.tooltipTexts[0].clear();
        page.send_message(MSG_NOTICE, NOTICE_RADIO_SELECT, page.slotGroup);
        emptied = page.tooltipBox->isVisible();
        emptiedFoot = footPixel();
        ui().tapKey(kEscape);
    });
    page.showSkillPage(0);
    EXPECT_FALSE(before) << "no slot is current yet";
    EXPECT_EQ(foot, picture);
    EXPECT_TRUE(picked);
    EXPECT_EQ(pickedFoot, plate);
    EXPECT_FALSE(emptied) << "a slot without a text";
    EXPECT_EQ(emptiedFoot, picture);
}

TEST_F(SkillPageTest, ALongDescriptionFitsItsSlot)
{
    setTalks({{21, std::string(3000, 'x')}});
    art(1)[SkillField::UseText] = 21;
    learn(0, 0, 1, 100);
    CObjStatusUI page(0, -1);
    size_t length = 0;
    showPage(page, 0, [&] { length = page.slotText(20).size(); });
    EXPECT_GT(length, 1000u);
    EXPECT_LE(length, 2000u);
}

TEST_F(SkillPageTest, SwitchingToTheShownRoleDoesNothingAndToAnotherRebuilds)
{
    learn(0, 0, 1, 100);
    learn(5, 0, 2, 100);
    CObjStatusUI page(0, -1);
    const CGraphInterface* before = nullptr;
    std::string first, second;
    showPage(page, 0, [&] {
        before = page.getSurface();
        page.switchRole(0, -1);
        EXPECT_EQ(page.getSurface(), before);
        first = page.slotButton(20)->getCaption();
        page.switchRole(5, -1);
        second = page.slotButton(20)->getCaption();
        EXPECT_EQ(page.roleNumber, 5);
    });
    EXPECT_NE(first.find("拳1"), std::string::npos);
    EXPECT_NE(second.find("拳2"), std::string::npos);
}
