// The panels that work on the party: attribute points, healing, detox and
// the level-up panel.
#include "screens/menus/menus_fixture.h"

#include "screens/menus/panel_assign_point.h"
#include "screens/menus/panel_heal.h"
#include "screens/menus/panel_level_up.h"
#include "graphics/rich_text.h"
#include "screens/menus/panel_board.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_label.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

class PartyPanelsTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        setPlaythrough(1);
        setRoleName(0, "叶归舟");
        setRoleName(3, "林青禾");
    }
    // The notices shown while `action` runs, closed with Return.
    std::vector<std::pair<std::string, int>> noticesWhile(const std::function<void()>& action)
    {
        std::vector<std::pair<std::string, int>> shown;
        after(20, [&] {
            shown = notices();
            ui().tapKey(kReturn);
        });
        action();
        return shown;
    }
};

} // namespace

TEST_F(PartyPanelsTest, PointSteps)
{
    struct Case {
        const char* what;
        int points;
        int row;
        std::vector<int> buttons; // kinds 0 +, 1 ++, 2 -, 3 C
        int allocation;
        int remaining;
    };
    const Case cases[] = {
        {"5 points, ++ on 拳掌 (6 each) adds nothing", 5, 3, {1}, 0, 5},
        {"5 points, ++ on 攻击 adds 5", 5, 0, {1}, 5, 0},
        {"C on 防御 with 7 gives 14 back", 20, 1, {0, 0, 0, 0, 0, 0, 0, 3}, 0, 20},
        {"- on an empty row does nothing", 20, 2, {2}, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        role(0)[RoleField::AttributePoints] = int16_t(c.points);
        CObjPanelAssignPoint panel(0, nullptr);
        panel.layout();
        for (int kind : c.buttons)
            panel.stepRow(c.row * 4 + kind);
        EXPECT_EQ(panel.allocations[c.row], c.allocation);
        EXPECT_EQ(panel.remainingPoints, c.remaining);
    }
}

TEST_F(PartyPanelsTest, PointsStopAtTheCapAndConfirmRefusesANegativeRow)
{
    role(0)[RoleField::AttributePoints] = 200;
    role(0)[RoleField::Attack] = int16_t(gameData.attributeCap - 3);
    role(0)[RoleField::Defence] = int16_t(gameData.attributeCap + 2);
    CObjPanelAssignPoint panel(0, nullptr);
    panel.layout();
    panel.stepRow(1); // ++ on 攻击
    EXPECT_EQ(panel.allocations[0], 3);
    EXPECT_EQ(panel.remainingPoints, 197);
    panel.stepRow(4); // + on 防御, above the cap: the step turns negative
    EXPECT_EQ(panel.allocations[1], -2);
    panel.confirm();
    EXPECT_EQ(role(0)[RoleField::Attack], gameData.attributeCap - 3) << "refused: nothing written";
    panel.reset();
    EXPECT_EQ(panel.remainingPoints, 200);
    EXPECT_EQ(panel.allocations[0], 0);
}

// The points left stand on the pale board beside "未分配点数": in the
// same near-black as every other label of the panel, not the labels' own
// pale gold.
TEST_F(PartyPanelsTest, ThePointsLeftAreDrawnInTheLabelsDarkColour)
{
    role(0)[RoleField::AttributePoints] = 12;
    CObjPanelAssignPoint panel(0, nullptr);
    panel.layout();
    ASSERT_NE(panel.remainingLabel, nullptr);
    ASSERT_FALSE(panel.infoLabels.empty());
    EXPECT_EQ(panel.remainingLabel->getColor(), panel.infoLabels.front()->getColor());
    EXPECT_EQ(panel.remainingLabel->getColor(), ZYR_COLOR(1, 0, 0, 255));
}

// Each row's four step buttons stand inside the panel, clear of its right
// edge (its frame) and of the allocation's number before them.
TEST_F(PartyPanelsTest, TheStepButtonsStandClearOfThePanelsEdge)
{
    CObjPanelAssignPoint panel(0, nullptr);
    panel.layout();
    ASSERT_EQ(panel.attrButtons.size(), 32u);
    const int right = panel.getX() + int(panel.getWidth());
    for (size_t i = 0; i < panel.attrButtons.size(); ++i) {
        SCOPED_TRACE(i);
        const CObjButton& button = *panel.attrButtons[i];
        EXPECT_LE(button.getX() + int(button.getWidth()), right - 8);
        if (i % 4 == 0) {
            const CObjLabel& allocation = *panel.allocationLabels[i / 4];
            EXPECT_GE(button.getX(), allocation.getX() + 40 + 8) << "after the number's four places";
        }
    }
}

// 确定, 清零 and 取消 keep their captions off their frames by two pixels at
// least.
TEST_F(PartyPanelsTest, TheBottomButtonsKeepTheirCaptionsOffTheirFrames)
{
    CObjPanelAssignPoint panel(0, nullptr);
    panel.layout();
    const auto inked = [this](int x, int y) { return pixel(x, y)[0] < 100; }; // dark text on white
    const auto drawAlone = [this](CObjButton& button) {
        ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
        button.draw();
    };
    for (CObjButton* button : {panel.okButton, panel.resetButton, panel.cancelButton}) {
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(button->getCaption());
        drawAlone(*button);
        const int x0 = button->getX(), y0 = button->getY();
        const int w = int(button->getWidth()), h = int(button->getHeight());
        int caption = 0, nearFrame = 0;
        for (int y = y0 + 1; y < y0 + h - 1; ++y)
            for (int x = x0 + 1; x < x0 + w - 1; ++x) {
                const int dx = std::min(x - x0, x0 + w - 1 - x), dy = std::min(y - y0, y0 + h - 1 - y);
                if (!inked(x, y) || (dx < 4 && dy < 4)) // the frame's cut corners
                    continue;
                ++(dx < 3 || dy < 3 ? nearFrame : caption);
            }
        EXPECT_GT(caption, 30);
        EXPECT_EQ(nearFrame, 0);
    }
}

// Each row's "++" reads as two marks: a column of no ink parts them along
// their bars, and the button keeps clear of the "-" beside it.
TEST_F(PartyPanelsTest, TheDoubleStepShowsTwoMarks)
{
    CObjPanelAssignPoint panel(0, nullptr);
    panel.layout();
    ASSERT_EQ(panel.attrButtons.size(), 32u);
    for (size_t row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        CObjButton& button = *panel.attrButtons[4 * row + 1];
        const CObjButton& minus = *panel.attrButtons[4 * row + 2];
        EXPECT_LE(button.getX() + int(button.getWidth()), minus.getX());
        ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
        button.draw();
        // Ink runs along the row where the most ink is (the marks' bars).
        const int x0 = button.getX() + 1, x1 = button.getX() + int(button.getWidth()) - 1;
        int barY = -1, most = 0;
        for (int y = button.getY() + 1; y < button.getY() + int(button.getHeight()) - 1; ++y) {
            int ink = 0;
            for (int x = x0; x < x1; ++x)
                ink += pixel(x, y)[0] < 100;
            if (ink > most) {
                most = ink;
                barY = y;
            }
        }
        ASSERT_GE(barY, 0) << "no caption drawn";
        int runs = 0;
        bool inRun = false;
        for (int x = x0; x < x1; ++x) {
            const bool ink = pixel(x, barY)[0] < 100;
            runs += ink && !inRun;
            inRun = ink;
        }
        EXPECT_EQ(runs, 2) << "the two marks' bars at y " << barY;
    }
}

TEST_F(PartyPanelsTest, ConfirmWritesAndEscapeLeavesTheRole)
{
    role(0)[RoleField::AttributePoints] = 10;
    role(0)[RoleField::Fist] = 30;
    {
        CObjPanelAssignPoint panel(0, nullptr);
        keys({kEscape});
        EXPECT_EQ(panel.run(), -1);
    }
    EXPECT_EQ(role(0)[RoleField::AttributePoints], 10);
    CObjPanelAssignPoint panel(0, nullptr);
    // The first cursor key lands on the + of 攻击; Return clicks it; down to
    // the bottom row and 确定.
    keys({kDown, kReturn, kReturn});
    after(80, [&] {
        for (int i = 0; i < 8; ++i)
            ui().tapKey(kDown);
    });
    keys({kLeft, kReturn}, 120);
    EXPECT_EQ(panel.run(), -1);
    EXPECT_EQ(role(0)[RoleField::Attack], 2);
    EXPECT_EQ(role(0)[RoleField::AttributePoints], 8);
    EXPECT_EQ(panel.cursorRow, 8);
    EXPECT_EQ(panel.cursorColumn, 0);
}

TEST_F(PartyPanelsTest, HealingAndDetoxAmounts)
{
    struct Case {
        const char* what;
        int healing, itemAdds, injury;
        int lifeGain, injuryAfter;
    };
    const Case cases[] = {
        {"医疗 40, injury 50: +52", 40, 0, 50, 52, 50},
        {"医疗 300 + 30, injury 70: +220, injury 69", 300, 30, 70, 220, 69},
        {"医疗 0 with items heals nothing", 0, 30, 10, 0, 10},
        {"worn item 0 adds its 加医疗", 10, 5, 0, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGame();
        setPlaythrough(1);
        setParty({0, 3});
        role(0)[RoleField::Healing] = int16_t(c.healing);
        makeEquipment(0, EquipSlot::Weapon);
        item(0)[ItemField::AddHealing] = int16_t(c.itemAdds);
        role(0)[RoleField::Weapon] = 0;
        role(3)[RoleField::Life] = 100;
        role(3)[RoleField::MaxLife] = 2000;
        role(3)[RoleField::Injury] = int16_t(c.injury);
        CObjPanelHeal panel(nullptr);
        after(20, [this] { ui().tapKey(kReturn); });
        panel.applyHeal(0, 1);
        EXPECT_EQ(role(3)[RoleField::Life], 100 + c.lifeGain);
        EXPECT_EQ(role(3)[RoleField::Injury], c.injuryAfter);
    }
}

TEST_F(PartyPanelsTest, HealingStopsAtMaxHpAndStillTells)
{
    setParty({0, 3});
    role(0)[RoleField::Healing] = 50;
    role(3)[RoleField::Life] = 90;
    role(3)[RoleField::MaxLife] = 90;
    CObjPanelHeal panel(nullptr);
    const auto shown = noticesWhile([&] { panel.applyHeal(0, 1); });
    EXPECT_EQ(role(3)[RoleField::Life], 90);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "林青禾\033\006生命增加\033\3600#\033\006受伤程序减少\033\3600");
}

// A name a save slot brings is shown as it is: not coloured by its bars, no
// picture looked for between its quotes, not broken at its '#'.
TEST_F(PartyPanelsTest, TheHealingPanelShowsANameFromASlotAsItIs)
{
    setParty({0, 3});
    role(0)[RoleField::Healing] = 50;
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {{"|rRED|gGR", "||rRED||gGR"}, {"`resource`", "'resource'"}, {"a#b", "a|#b"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setRoleName(3, c.name);
        role(3)[RoleField::Life] = 10;
        role(3)[RoleField::MaxLife] = 90;
        CObjPanelHeal panel(nullptr);
        const auto shown = noticesWhile([&] { panel.applyHeal(0, 1); });
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].first.substr(0, shown[0].first.find('\033')), c.shown);
    }
}

// The healing and detox panels' rows hold the longest name a role can have
// (10 bytes: five double-byte characters or ten letters, or a typed name
// with '|' and '#', drawn as they are) beside the largest numbers the rules
// allow, inside the panel: each row on one line within its highlight, every
// highlight inside the panel, the numbers of all rows under one another.
// Where the names are short the rows keep the menus' own size; where they
// are long, the heal panel's patients are drawn smaller.
TEST_F(PartyPanelsTest, TheHealAndDetoxRowsHoldTheLongestNameAndTheLargestNumbers)
{
    const struct {
        const char* name;
        int healerSize, patientSize; // of the heal panel's menus (0: the menus' own)
    } cases[] = {
        {"林青禾", 0, 0},
        {"欧阳青归舟", 0, 16},
        {"Abcdefghij", 0, 16},
        // Shown as "a||b|#c||d|#ef": the menu counts the bars.
        {"a|b#c|d#ef", 18, 12},
    };
    setParty({0, 3});
    role(0)[RoleField::Healing] = 999;
    role(0)[RoleField::Detoxing] = 999;
    role(3)[RoleField::Healing] = 999;
    role(3)[RoleField::Detoxing] = 999;
    role(3)[RoleField::Life] = 9999;
    role(3)[RoleField::MaxLife] = 9999;
    role(3)[RoleField::Poisoned] = 99;
    const auto check = [](const CObjMenu& menu, const char* list) {
        SCOPED_TRACE(list);
        const int size = menu.getFontSize() > 0 ? menu.getFontSize() : 20;
        std::set<int> widths;
        for (int k = 0; k < menu.getItemCount(); ++k) {
            const CObjButton* button = menu.getItemButton(k);
            ASSERT_NE(button, nullptr);
            const ZYR_RECT laid = layoutRichText(menu.getItemText(k).c_str(), size, 1000);
            EXPECT_LE(laid.w, int(button->getWidth()) - 4) << menu.getItemText(k);
            EXPECT_LE(button->getX() + int(button->getWidth()), 640 - 4) << menu.getItemText(k);
            widths.insert(laid.w);
        }
        EXPECT_EQ(widths.size(), 1u) << "the numbers under one another";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setRoleName(3, c.name);
        CObjPanelHeal heal(nullptr);
        CObjPanelHealPoison detox(nullptr);
        for (CObjPanelHeal* panel : std::initializer_list<CObjPanelHeal*>{&heal, &detox}) {
            panel->set_position(459, 0);
            panel->set_size(181, 480);
            panel->layout();
            panel->buildPatientMenu();
            ASSERT_NE(panel->healerMenu, nullptr);
            ASSERT_NE(panel->patientMenu, nullptr);
            check(*panel->healerMenu, "healers");
            check(*panel->patientMenu, "patients");
        }
        EXPECT_EQ(heal.healerMenu->getFontSize(), c.healerSize);
        EXPECT_EQ(heal.patientMenu->getFontSize(), c.patientSize);
    }
}

// The heal and detox panels lay their hint's dark plate at the board's foot
// with the hint, under a parent too (the board there is the menu's): the
// board, shared with the level-up panel, holds no plate of its own.
TEST_F(PartyPanelsTest, TheHealAndDetoxHintsBringTheirPlate)
{
    setParty({0, 3});
    FakeObject menu("menu");
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "heal" : "detox");
        for (ZYR_Object* parent : {static_cast<ZYR_Object*>(nullptr), static_cast<ZYR_Object*>(&menu)}) {
            std::unique_ptr<CObjPanelHeal> panel = kind == 0 ? std::make_unique<CObjPanelHeal>(parent)
                                                             : std::make_unique<CObjPanelHealPoison>(parent);
            panel->layout();
            ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
            panel->draw();
            const ZYR_COLOR inside = ScreenSurface->getPixel(panel->getX() + 12, panel->getY() + 470);
            EXPECT_EQ((std::vector<int>{inside.red, inside.green, inside.blue}), (std::vector<int>{30, 26, 34}))
                << (parent ? "under a parent" : "alone");
        }
    }
}

TEST_F(PartyPanelsTest, DetoxWithItemsOnlyAndTheRemovedPart)
{
    setParty({0, 3});
    role(0)[RoleField::Detoxing] = 0;
    makeEquipment(12, EquipSlot::Armour);
    item(12)[ItemField::AddDetoxing] = 30;
    role(0)[RoleField::Armour] = 12;
    role(3)[RoleField::Poisoned] = 20;
    CObjPanelHealPoison panel(nullptr);
    const auto shown = noticesWhile([&] { panel.applyDetox(0, 1); });
    EXPECT_EQ(role(3)[RoleField::Poisoned], 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "\033\006中毒减少\033\36020");
}

TEST_F(PartyPanelsTest, ThePatientListComesAndGoesWithEscape)
{
    setParty({0, 3});
    role(0)[RoleField::Healing] = 20;
    CObjPanelHeal panel(nullptr);
    int32_t choosing = -1;
    keys({kReturn});
    after(60, [&] {
        choosing = panel.choosingPatient;
        ui().tapKey(kEscape);
    });
    keys({kEscape}, 100);
    EXPECT_EQ(panel.run(), -1);
    EXPECT_EQ(choosing, 1);
    EXPECT_EQ(panel.patientMenu, nullptr);
}

TEST_F(PartyPanelsTest, LevelUpRows)
{
    std::vector<int16_t> party;
    for (int16_t r = 0; r < 12; ++r)
        party.push_back(r);
    setParty(party);
    CObjPanelLevelUp panel(nullptr);
    panel.layout();
    ASSERT_NE(panel.memberMenu, nullptr);
    EXPECT_EQ(panel.memberMenu->getItemCount(), 13);
    EXPECT_EQ(panel.memberMenu->visibleRows, 12);
    EXPECT_EQ(panel.memberMenu->getItemText(12), "全部在队队友");
}

TEST_F(PartyPanelsTest, EscapeLeavesTheLevelUpPanel)
{
    CObjPanelLevelUp panel(nullptr);
    keys({kEscape});
    EXPECT_EQ(panel.run(), -1);
}

// Where a panel's result box goes, sized as a plain box sizes itself by its
// text: centred in the room below the panel's rows where it fits there;
// else from just above the rows' top, over them whole; centred across the
// room, and kept a pixel off the screen's sides and ten off its top and
// bottom.
TEST(PanelNoticePlace, StandsBelowTheRowsOrOverThemWholeWithinTheScreensMargins)
{
    const ZYR_RECT column{459, 170, 181, 310}; // the picture menu's side panel, its rows from 70 to 170
    const int32_t rowsTop = 70;
    struct Case {
        const char* what;
        std::string text;
        ZYR_RECT room;
        std::function<int32_t(int32_t w)> x;
        std::function<int32_t(int32_t h)> y;
    };
    const auto centredX = [&](int32_t w) { return column.x + (column.w - w) / 2; };
    const auto centredY = [&](int32_t h) { return column.y + (column.h - h) / 2; };
    std::string tall, taller, wide;
    for (int k = 0; k < 16; ++k)
        tall += "甲#";
    for (int k = 0; k < 40; ++k)
        taller += "乙#";
    for (int k = 0; k < 14; ++k)
        wide += "丙";
    const Case cases[] = {
        {"two short lines below the rows", "甲乙丙#丁戊", column, centredX, centredY},
        {"taller than the room: from the rows' top", tall, column, centredX, [&](int32_t) { return rowsTop - 4; }},
        {"wider than the panel: past both its sides, on the screen", wide, column,
         [](int32_t w) { return 640 - 1 - w; }, centredY},
        {"taller than the screen: within its margins", taller, column, centredX, [](int32_t) { return 10; }},
        {"at the screen's left edge", wide, ZYR_RECT{-50, 100, 100, 100}, [](int32_t) { return 1; },
         [](int32_t h) { return 100 + (100 - h) / 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ZYR_RECT laid = layoutRichText(c.text.c_str(), 20, 600);
        const int32_t w = std::min(laid.w + 10, 638), h = std::min(laid.h + 6, 460);
        const ZYR_RECT place = panelNoticePlace(c.text.c_str(), c.room, rowsTop);
        EXPECT_EQ(place.w, w);
        EXPECT_EQ(place.h, h);
        EXPECT_EQ(place.x, c.x(w));
        EXPECT_EQ(place.y, c.y(h));
    }
}

// A treatment's or a level-up's result stands over its own panel on a dense
// ground: in the picture menu the panel is the side column at 459, and a
// result laid over the menu beside it would cut the menu's pictures and let
// them read through.  It is kept within the screen's margins and cuts none
// of the panel's rows: below them where it fits, else over all of them.
TEST_F(PartyPanelsTest, TheResultsStandOverTheirPanelOnADenseGround)
{
    struct Seen {
        ZYR_RECT box{};
        ZYR_COLOR fill;
        ZYR_RECT panel{};
        int rowsTop = 0, rowsBottom = 0;
        size_t shown = 0;
    };
    // The box shown, its panel and its panel's rows, then Return closes it.
    const auto seenAt = [this](uint32_t ms, Seen& seen, ZYR_Object& panel, CObjMenu* const& rows) {
        after(ms, [&seen, &panel, &rows, this] {
            const std::vector<CObjMsgBox*> boxes = noticeBoxes();
            seen.shown = boxes.size();
            if (!boxes.empty()) {
                const CObjMsgBox& b = *boxes.back();
                seen.box = {b.getX(), b.getY(), int32_t(b.getWidth()), int32_t(b.getHeight())};
                seen.fill = b.fill;
            }
            seen.panel = {panel.getX(), panel.getY(), int32_t(panel.getWidth()), int32_t(panel.getHeight())};
            if (rows) {
                seen.rowsTop = rows->getY();
                seen.rowsBottom = rows->getY() + int32_t(rows->getHeight());
            }
            ui().tapKey(kReturn);
        });
    };
    const auto expectOverItsPanel = [](const Seen& seen) {
        ASSERT_EQ(seen.shown, 1u);
        EXPECT_EQ(seen.fill.packed, colorDenseShade.packed);
        EXPECT_GE(seen.box.x, seen.panel.x);
        EXPECT_LE(seen.box.x + seen.box.w, seen.panel.x + seen.panel.w);
        EXPECT_GE(seen.box.y, 10);
        EXPECT_LE(seen.box.y + seen.box.h, 470);
        const bool belowTheRows = seen.box.y >= seen.rowsBottom;
        const bool overAllRows = seen.box.y <= seen.rowsTop && seen.box.y + seen.box.h >= seen.rowsBottom;
        EXPECT_TRUE(belowTheRows || overAllRows)
            << "at " << seen.box.y << ", " << seen.box.h << " high; rows " << seen.rowsTop << ".." << seen.rowsBottom;
    };
    setParty({0, 3});
    gameData.levelCap = 20;
    role(0)[RoleField::Healing] = 50;
    role(3)[RoleField::Life] = 10;
    role(3)[RoleField::MaxLife] = 900;
    // The picture menu passes its keys to the panel it runs.
    ZYR_Object menu(KIND_HOLDER, nullptr);
    const auto focus = [this](ZYR_Object& panel) { after(5, [&panel] { panel.set_focus(true); }); };
    {
        SCOPED_TRACE("医疗: the lead treats 林青禾");
        CObjPanelHeal heal(&menu);
        Seen seen;
        focus(heal);
        keys({kReturn, kDown, kReturn});
        seenAt(100, seen, heal, heal.patientMenu);
        keys({kEscape, kEscape}, 140);
        heal.run();
        expectOverItsPanel(seen);
        EXPECT_EQ(seen.panel.x, 459);
    }
    for (const bool inThePictureMenu : {true, false}) {
        SCOPED_TRACE(inThePictureMenu ? "吐纳 in the picture menu" : "吐纳 of the text menu");
        role(3)[RoleField::Level] = 1;
        CObjPanelLevelUp levelUp(inThePictureMenu ? &menu : nullptr);
        Seen seen;
        focus(levelUp);
        keys({kDown, kReturn});
        seenAt(100, seen, levelUp, levelUp.memberMenu);
        levelUp.run();
        expectOverItsPanel(seen);
        EXPECT_EQ(seen.panel.x, inThePictureMenu ? 459 : 229);
        EXPECT_EQ(role(3)[RoleField::Level], 20);
    }
}
