// The skill-equip panel's table and its art chooser, and the team order
// screen's moves.
#include "screens/menus/menus_fixture.h"

#include "screens/menus/member_order.h"
#include "screens/menus/panel_equip_skill.h"
#include "ui/widgets/obj_menu.h"
#include "world/records/text_building.h"

namespace {

// Role 0 knows two internal arts, 3 and 4, and has 3 equipped; role 1 is given none. The
// expectations below rest on that: the first row has one art to show, the second has nothing but
// "(无)".
class EquipSkillTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        gameData.maxArtsPerRole = 20;
        setRoleName(0, "叶归舟");
        setRoleName(1, "贺伯");
        setArtName(3, "静心诀");
        art(3)[SkillField::Kind] = ArtKind::Internal;
        // PassiveText holds the number of a talk, so the talks 24 and 25 set below are what the
        // tooltips quote as an art's effect.
        art(3)[SkillField::PassiveText] = 24;
        setArtName(4, "回气诀");
        art(4)[SkillField::Kind] = ArtKind::Internal;
        art(4)[SkillField::PassiveText] = 25;
        setTalks({{24, "平心静气"}, {25, "调息回气"}, {2974, "看看"}});
        learn(0, 0, 3, 100);
        learn(0, 1, 4, 100);
        role(0)[RoleField::InternalArt] = 3;
        setParty({0, 1});
    }
};

} // namespace

// The table exists while the panel runs, so it is read from a callback queued before run(). The
// same callback sends the Escape that ends the loop, which is why run() answers -1.
TEST_F(EquipSkillTest, TheTableShowsEachMembersArtsAndNoneWithoutTooltip)
{
    CObjPanelEquipSkill panel(nullptr);
    std::vector<std::string> texts, tooltips;
    after(20, [&] {
        const CObjMenu* table = panel.getTable();
        ASSERT_NE(table, nullptr);
        for (int i = 0; i < table->getItemCount(); ++i) {
            texts.push_back(table->getItemText(i));
            tooltips.push_back(table->getItemTooltip(i));
        }
        // The table stands 3 and 75 pixels inside a panel at (166, 22), hence at (169, 97).
        EXPECT_EQ(table->getX(), 166 + 3);
        EXPECT_EQ(table->getY(), 22 + 75);
        ui().tapKey(kEscape);
    });
    EXPECT_EQ(panel.run(), -1);
    // Cells are numbered row by row, three to a member: 0 to 2 are role 0's name and arts, 3 to 5
    // role 1's. Index 1 is the internal art.
    EXPECT_EQ(texts, (std::vector<std::string>{"叶归舟", "静心诀", "(无)", "贺伯", "(无)", "(无)"}));
    EXPECT_EQ(tooltips[0], "单击或按空格查看人物状态");
    EXPECT_EQ(tooltips[1], richColour(5) + "装备效果：平心静气#");
    EXPECT_EQ(tooltips[2], "");
    EXPECT_EQ(tooltips[5], "");
    EXPECT_EQ(panel.getX(), 166);
    // 166 + 308 leaves 166 of the 640 pixels on the right as well, so the panel is centred.
    EXPECT_EQ(panel.getWidth(), 308u);
}

// The steps follow one clock: keys at 20, 40 and 60 ms, a reading at 100, keys at 120, 140 and
// 160, and the last reading with the closing Escape at 220. A key added to either group must still
// come before the reading after it.
TEST_F(EquipSkillTest, AnArtCellChoosesAndACancelledChoiceLeavesTheCell)
{
    CObjPanelEquipSkill panel(nullptr);
    std::string afterCancel, afterChoice;
    // The internal art cell: the chooser lists 静心诀, 回气诀, "(空)".
    keys({kRight, kReturn, kEscape});
    after(100, [&] { afterCancel = panel.getTable()->getItemText(1); });
    // No Right this time: the cancelled choice left the selection on the art cell, so Return opens
    // the chooser again and Down goes from 静心诀 to 回气诀.
    keys({kReturn, kDown, kReturn}, 120);
    after(220, [&] {
        afterChoice = panel.getTable()->getItemText(1);
        ui().tapKey(kEscape);
    });
    panel.run();
    EXPECT_EQ(afterCancel, "静心诀");
    EXPECT_EQ(afterChoice, "回气诀");
    EXPECT_EQ(role(0)[RoleField::InternalArt], 4);
}

// Each case plays its keys on a new screen, then compares both the team list and the table's rows,
// so the data and the display must agree after a move.
TEST_F(EquipSkillTest, TheTeamOrderMovesMembersAndNeverTheLead)
{
    for (int r = 1; r <= 14; ++r)
        setRoleName(r, "侠" + std::to_string(r));
    struct Case {
        const char* name;
        std::vector<int16_t> party;
        std::vector<std::pair<int, SDLMod>> keys; // key with its modifiers
        std::vector<int16_t> after;
        // Three cells make a row (the name, 上移, 下移) and row 0 is team slot 1. In the fourth case
        // two Rights reach cell 2; the move takes member 1 to the second row and the highlight
        // with it, 2 + 3 = 5.
        int current; // the table's current item after the moves
    };
    const SDLMod ctrl = KMOD_LCTRL, none = KMOD_NONE;
    const std::vector<Case> cases = {
        {"a party of two: neither move does anything", {0, 1}, {{kUp, ctrl}, {kDown, ctrl}}, {0, 1}, 0},
        {"上移 on the first row changes nothing", {0, 1, 2}, {{kRight, none}, {kReturn, none}}, {0, 1, 2}, 1},
        {"下移 on the last row changes nothing",
         {0, 1, 2},
         {{kDown, none}, {kRight, none}, {kRight, none}, {kReturn, none}},
         {0, 1, 2},
         5},
        {"下移 moves the member down and the highlight follows",
         {0, 1, 2, 3},
         {{kRight, none}, {kRight, none}, {kReturn, none}},
         {0, 2, 1, 3},
         5},
        {"Ctrl+Up moves the member of the row up",
         {0, 1, 2, 3},
         {{kDown, none}, {kDown, none}, {kUp, ctrl}},
         {0, 1, 3, 2},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setParty(c.party);
        CObjMemberOrderUI screen;
        uint32_t t = 20;
        for (const auto& [key, mods] : c.keys) {
            // Ctrl is held while the key's message is made (pushed events
            // carry no modifiers: the state does).
            after(t, [this, key = key, mods = mods] {
                if (mods != KMOD_NONE)
                    ui().input().press(SDLK_LCTRL);
                ui().tapKey(key, mods);
            });
            // Ctrl is let go halfway to the next key, which comes 20 ms after this one, so a plain
            // key that follows is not read as a Ctrl key.
            after(t + 10, [this] {
                ui().input().release(SDLK_LCTRL);
                ui().input().mods = KMOD_NONE;
            });
            t += 20;
        }
        int current = -1;
        std::vector<std::string> names;
        // By now t is 20 ms past the last key, so every move has been made when the table is read.
        after(t, [&] {
            current = screen.getTable()->current;
            for (int i = 0; i < screen.getTable()->getItemCount(); i += 3)
                names.push_back(screen.getTable()->getItemText(i));
            ui().tapKey(kEscape);
        });
        screen.run();
        // The comparison starts at slot 0, so it also shows that the lead has kept his place.
        EXPECT_EQ(std::vector<int16_t>(gameData.TeamList, gameData.TeamList + c.party.size()), c.after);
        EXPECT_EQ(current, c.current);
        std::vector<std::string> expected;
        // The lead has no row of his own, so the expected names start at slot 1.
        for (size_t slot = 1; slot < c.after.size(); ++slot)
            expected.push_back("侠" + std::to_string(c.after[slot]));
        EXPECT_EQ(names, expected);
    }
}

// With nobody to move the screen builds no table: it puts up a notice, and Return closes it.
TEST_F(EquipSkillTest, TheLeadAloneIsToldThereIsNothingToOrder)
{
    setParty({0});
    CObjMemberOrderUI screen;
    std::vector<std::pair<std::string, int>> seen;
    after(20, [&] {
        seen = notices();
        ui().tapKey(kReturn);
    });
    screen.run();
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"没有队友，不需要调整队形。", TIP_PLAIN}}));
    EXPECT_EQ(screen.getTable(), nullptr);
}

// Thirteen rows would be needed, roles 1 to 13, but the grid has twelve buttons' rows.
TEST_F(EquipSkillTest, ThirteenMembersBelowTheLeadShowTwelveRows)
{
    std::vector<int16_t> party;
    for (int16_t r = 0; r <= 13; ++r)
        party.push_back(r);
    setParty(party);
    CObjMemberOrderUI screen;
    int rows = 0;
    after(20, [&] {
        rows = int(screen.getTable()->getButtonGrid().size());
        EXPECT_EQ(screen.getHint()->getText(), std::string("Ctrl+上下 调整成员在队伍中的顺序"));
        EXPECT_EQ(screen.getHint()->getY(), 40);
        ui().tapKey(kEscape);
    });
    screen.run();
    EXPECT_EQ(rows, 12);
}

// Lit, every cell keeps its caption inside its frame with a pixel to spare:
// the parentheses of "(无)", which reach below the captions' size, run
// neither through the frame's foot nor past it.
TEST_F(EquipSkillTest, ALitCellKeepsItsCaptionInsideItsFrame)
{
    CObjPanelEquipSkill panel(nullptr);
    int cells = 0;
    after(20, [&] {
        const CObjMenu* table = panel.getTable();
        ASSERT_NE(table, nullptr);
        for (const auto& row : table->getButtonGrid())
            for (CObjButton* button : row) {
                SCOPED_TRACE(button->getCaption());
                ++cells;
                button->setState(CObjButton::STATE_HOVER);
                // On a white ground each dark pixel comes from the button drawn next. The fill is
                // repeated for every cell, so no ink is left over from the one before.
                ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
                button->draw();
                const auto inked = [this](int x, int y) { return pixel(x, y)[0] < 100; };
                const int x0 = button->getX(), y0 = button->getY();
                const int w = int(button->getWidth()), h = int(button->getHeight());
                int caption = 0, nearFrame = 0;
                // The scan runs three rows past the button's foot to catch strokes that leave it,
                // and skips four columns at either side, where the frame's uprights are.
                for (int y = y0 + 1; y < y0 + h + 3; ++y)
                    for (int x = x0 + 4; x < x0 + w - 4; ++x) {
                        if (y == y0 + h - 1 || !inked(x, y)) // the frame's foot
                            continue;
                        // With a height of 20, ink in row 1, row 18 or rows 20 to 22 counts as too
                        // near the frame; rows 2 to 17 are the caption's.
                        ++(y <= y0 + 1 || y >= y0 + h - 2 ? nearFrame : caption);
                    }
                // Without this a cell that drew no caption at all would pass the next check.
                EXPECT_GT(caption, 20);
                EXPECT_EQ(nearFrame, 0);
                button->setState(CObjButton::STATE_NORMAL);
            }
        ui().tapKey(kEscape);
    });
    EXPECT_EQ(panel.run(), -1);
    EXPECT_EQ(cells, 6);
}
