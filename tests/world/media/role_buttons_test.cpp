// Role button pictures: which file a portrait number takes and how it is cut;
// the chooser of the equipped art, its items and its menu.
#include "world/media/role_buttons.h"

#include "support/log_guard.h"
#include "world/world_widget_test.h"

#include "files/file_services.h"
#include "graphics/surface_factory.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/records/game_data.h"

#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Surface = std::unique_ptr<CGraphInterface>;

// Writes small pictures whose colours carry a tag, asks the loaders for role 0's pictures, and
// reads from the pieces which file was taken and where it was cut.
class RoleButtonTest : public WorldWidgetTest {
protected:
    void SetUp() override
    {
        WorldWidgetTest::SetUp();
        // One role record, so 0 is the sole valid role number in these tests.
        gameData.allocateRecordTables(1, 0, 0, 0, 0);
    }

    static void setPortrait(int16_t p) { gameData.RoleTable[0][RoleField::Figure] = p; }

    // A w x h picture: the left half (or the top third) in the colour (tag, 0,
    // 0), the rest in (0, tag, 100); the last row white.
    void picture(const std::string& path, int w, int h, bool halves, uint8_t tag)
    {
        Surface s(createSurface(w, h, 0));
        s->fillRect(0, 0, w, h, 0, tag, 100, 255);
        if (halves)
            s->fillRect(0, 0, w / 2, h, tag, 0, 0, 255);
        else
            s->fillRect(0, 0, w, h / 3, tag, 0, 0, 255);
        // The white row betrays a cut that reaches too far down: at height 100, three strips of 33
        // cover rows 0 to 98 and leave out row 99.
        s->fillRect(0, h - 1, w, 1, 255, 255, 255, 255);
        std::filesystem::create_directories(std::filesystem::path(folder().file(path)).parent_path());
        ASSERT_EQ(s->savePNG(folder().file(path).c_str()), 0);
        // Whether a file exists is remembered between calls, so the memory must be emptied after
        // writing a file, and after removing one, before a loader looks again.
        clearFileExistsCache();
    }

    void remove(const std::string& path)
    {
        std::filesystem::remove(folder().file(path));
        clearFileExistsCache();
    }
};

std::string colourAt(CGraphInterface* s, int x, int y)
{
    const ZYR_COLOR c = s->getPixel(x, y);
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

struct PictureCase {
    int16_t portrait;
    const char* absent; // a file taken away for this row, or ""
    int tag;            // the tag of the file taken; 0: none
};

TEST_F(RoleButtonTest, PortraitButtonsTakeTheVariantWhenItExistsAndSplitInHalves)
{
    picture("resource/Button/Qpng/5.png", 40, 20, true, 50);
    picture("resource/Button/Qpng/5i.png", 40, 20, true, 60);
    picture("resource/Button/Qpng/0.png", 40, 20, true, 70);
    // 10005 means picture 5 in its variant: 5i.png gives tag 60, and once that is taken away the
    // plain 5.png gives 50. 10007 finds neither 7i.png nor 7.png.
    const PictureCase cases[] = {
        {5, "", 50},
        {10005, "", 60},
        {10005, "resource/Button/Qpng/5i.png", 50},
        {10000, "", 70}, // not above 10000: the plain file of picture 0
        {0, "", 70},
        {7, "", 0},
        {10007, "", 0},
    };
    for (const PictureCase& c : cases) {
        if (*c.absent)
            remove(c.absent);
        setPortrait(c.portrait);
        // Start from a value that is not null, so that null afterwards proves the loader itself
        // cleared both places.
        CGraphInterface* out[2] = {reinterpret_cast<CGraphInterface*>(1), reinterpret_cast<CGraphInterface*>(1)};
        const int32_t result = loadRoleQPortraits(0, out);
        // The caller owns the pieces; these holders free them on each way out of the pass.
        Surface left(out[0]), right(out[1]);
        EXPECT_EQ(result, c.tag ? 1 : 0) << c.portrait;
        if (!c.tag) {
            EXPECT_EQ(left, nullptr);
            EXPECT_EQ(right, nullptr);
            continue;
        }
        ASSERT_TRUE(left && right) << c.portrait;
        EXPECT_EQ(left->width, 20);
        EXPECT_EQ(left->height, 20);
        EXPECT_EQ(right->width, 20);
        // Columns 19 and 20 of the picture lie on either side of the cut, so a cut one pixel off
        // would change one of the two colours.
        EXPECT_EQ(colourAt(left.get(), 19, 0), std::to_string(c.tag) + ",0,0") << c.portrait;
        EXPECT_EQ(colourAt(right.get(), 0, 0), "0," + std::to_string(c.tag) + ",100") << c.portrait;
        // Put the file back for the rows that follow. Rows with tag 0 leave the loop before this
        // point, so a row that takes a file away needs a tag.
        if (*c.absent)
            picture(c.absent, 40, 20, true, 60);
    }
}

TEST_F(RoleButtonTest, SmallHeadsTakeTheWholeNumberVariantAndSplitInThirds)
{
    picture("resource/button/samllhead/5.png", 30, 100, false, 50);
    picture("resource/button/samllhead/10005i.png", 30, 100, false, 60);
    picture("resource/button/samllhead/5i.png", 30, 100, false, 65); // never taken
    picture("mirel/pic/主菜单界面及其子界面/SamllHead/0.png", 30, 100, false, 70);
    picture("mirel/pic/主菜单界面及其子界面/SamllHead/0i.png", 30, 100, false, 80);
    picture("resource/button/samllhead/528.png", 30, 100, false, 90); // never taken
    // Here the variant keeps the whole number: 10005 looks for 10005i.png, not 5i.png, and falls
    // back to 5.png. Portraits 0 and 528 take 0.png and 0i.png from the mirel folder instead.
    const PictureCase cases[] = {
        {5, "", 50},
        {10005, "", 60},
        {10005, "resource/button/samllhead/10005i.png", 50},
        {0, "", 70},
        {528, "", 80},
        {7, "", 0},
        {10007, "", 0},
    };
    for (const PictureCase& c : cases) {
        if (*c.absent)
            remove(c.absent);
        setPortrait(c.portrait);
        CGraphInterface* out[3] = {};
        const int32_t result = loadRoleSmallHeads(0, out);
        Surface top(out[0]), middle(out[1]), bottom(out[2]);
        EXPECT_EQ(result, c.tag ? 1 : 0) << c.portrait;
        if (!c.tag) {
            EXPECT_TRUE(!top && !middle && !bottom);
            continue;
        }
        ASSERT_TRUE(top && middle && bottom) << c.portrait;
        // Height 100: strips of 33 at 0, 33 and 66; the last row is left out.
        for (CGraphInterface* s : {top.get(), middle.get(), bottom.get()}) {
            EXPECT_EQ(s->width, 30);
            EXPECT_EQ(s->height, 33);
        }
        // Row 32 is the last of the top strip, and the middle strip starts at row 33, where the
        // other colour begins.
        EXPECT_EQ(colourAt(top.get(), 0, 32), std::to_string(c.tag) + ",0,0") << c.portrait;
        EXPECT_EQ(colourAt(middle.get(), 0, 0), "0," + std::to_string(c.tag) + ",100") << c.portrait;
        // Row 32 of the bottom strip is row 98 of the picture, just above the white one.
        EXPECT_EQ(colourAt(bottom.get(), 29, 32), "0," + std::to_string(c.tag) + ",100") << c.portrait;
        if (*c.absent)
            picture(c.absent, 30, 100, false, 60);
    }
}

TEST_F(RoleButtonTest, APictureTooSmallToCutGivesNothing)
{
    // A third of 2 rows and half of 1 column both come to 0 in whole numbers, so there is no piece
    // to cut.
    picture("resource/button/samllhead/5.png", 30, 2, false, 50);
    picture("resource/Button/Qpng/5.png", 1, 20, true, 50);
    setPortrait(5);
    CGraphInterface* heads[3] = {};
    EXPECT_EQ(loadRoleSmallHeads(0, heads), 0);
    EXPECT_TRUE(!heads[0] && !heads[1] && !heads[2]);
    CGraphInterface* halves[2] = {};
    EXPECT_EQ(loadRoleQPortraits(0, halves), 0);
    EXPECT_TRUE(!halves[0] && !halves[1]);
    // A role outside the table has no pictures.
    EXPECT_EQ(loadRoleSmallHeads(3, heads), 0);
    EXPECT_EQ(loadRoleQPortraits(-1, halves), 0);
}

} // namespace

#include "files/record_files.h"
#include "world/rules_fixture.h"

namespace {

// Talk texts 1 and 2 for the arts' effects.
void setEffectTexts()
{
    SmallGame::setTalks({{1, "心静则气顺"}, {2, "踏水无痕"}});
}

// The last two numbers are talk numbers: the text for having the art equipped and the text for
// using it. 0 means the art has no such text.
void makeArt(int n, const char* name, int kind, int passive, int use)
{
    SmallGame::setArtName(n, name);
    SmallGame::art(n)[SkillField::Kind] = int16_t(kind);
    SmallGame::art(n)[SkillField::PassiveText] = int16_t(passive);
    SmallGame::art(n)[SkillField::UseText] = int16_t(use);
}

class EquipChooserTest : public RulesWorld {
protected:
    void SetUp() override { setEffectTexts(); }
};

// Joins name and art number, as "静心诀=10", so that one comparison covers the items and their order.
std::vector<std::string> texts(const std::vector<EquipSkillItem>& items)
{
    std::vector<std::string> out;
    for (const EquipSkillItem& item : items)
        out.push_back(item.text + "=" + std::to_string(item.art));
    return out;
}

TEST_F(EquipChooserTest, OnlyLearntArtsOfTheKindWithAnEquipTextAreOfferedThenEmpty)
{
    // Kind 5 is offered when the chooser is asked for 0 (internal arts), kind 6 when asked for 1
    // (light arts).
    makeArt(10, "静心诀", 5, 1, 0);
    makeArt(11, "踏浪步", 6, 2, 1);
    makeArt(12, "无效果", 5, 0, 2); // no equip-effect text
    makeArt(13, "长拳", 1, 1, 0);   // a fist art
    makeArt(14, "坏文", 5, 99, 0);  // a talk number past the texts
    // The slots are filled out of number order, with unsuitable arts between. The items follow the
    // slots: art 10 from slot 1, then art 14 from slot 4.
    learn(1, 0, 13, 0);
    learn(1, 1, 10, 0);
    learn(1, 2, 12, 0);
    learn(1, 3, 11, 0);
    learn(1, 4, 14, 0);
    learn(1, 5, 5000, 0); // outside the art table
    learn(1, 6, -3, 0);
    const std::vector<EquipSkillItem> internal = equippableSkills(1, 0);
    EXPECT_EQ(texts(internal), (std::vector<std::string>{"静心诀=10", "坏文=14", "(空)=-1"}));
    EXPECT_EQ(internal[0].tooltip, "\x1b\x05装备效果：心静则气顺#");
    // A talk number past the texts does not drop the art; its effect is just left empty.
    EXPECT_EQ(internal[1].tooltip, "\x1b\x05装备效果：#");
    EXPECT_EQ(internal[2].tooltip, "");
    const std::vector<EquipSkillItem> light = equippableSkills(1, 1);
    EXPECT_EQ(texts(light), (std::vector<std::string>{"踏浪步=11", "(空)=-1"}));
    // Art 11 also has a use text, so a second part follows the first.
    EXPECT_EQ(light[0].tooltip, "\x1b\x05装备效果：踏水无痕#\x1b\xcf使用效果：心静则气顺#");
    // A role without such arts, and a role outside the table, get "(空)" alone.
    EXPECT_EQ(texts(equippableSkills(2, 0)), std::vector<std::string>{"(空)=-1"});
    EXPECT_EQ(texts(equippableSkills(-1, 1)), std::vector<std::string>{"(空)=-1"});
}

// The chooser on screen, driven by keys while its menu runs.
class EquipMenuTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        game_ = std::make_unique<SmallGame>();
        setEffectTexts();
        makeArt(10, "静心诀", 5, 1, 0);
        makeArt(11, "踏浪步", 6, 2, 1);
        SmallGame::learn(1, 0, 10, 0);
        SmallGame::learn(1, 1, 11, 0);
        // Neither 3 nor 4 is an art this role has learnt, so a stored choice and an untouched
        // field can be told apart.
        SmallGame::role(1)[RoleField::InternalArt] = 3;
        SmallGame::role(1)[RoleField::LightArt] = 4;
    }
    void TearDown() override
    {
        // The game goes before the widget world it was set up in, the reverse of SetUp().
        game_.reset();
        WidgetTest::TearDown();
    }
    // Copies of what was on screen, since the title and menu are gone by the time the chooser
    // returns.
    struct Shown {
        std::vector<std::string> items;
        ZYR_RECT menu;
        int32_t visibleRows = 0;
        ZYR_RECT tooltip;
        std::string title;
        ZYR_RECT titleRect;
        ZYR_COLOR titleColour;
    };
    // Notes what the chooser shows once its menu runs, then presses the keys.
    void whileShown(Shown& shown, std::vector<int> keys)
    {
        // Booked before the chooser is called and run from inside its menu loop. shown is held by
        // reference and must outlive the timer; the keys are copied.
        after(20, [this, &shown, keys] {
            CObjMenu* menu = dynamic_cast<CObjMenu*>(currentFocusedObj);
            ASSERT_NE(menu, nullptr);
            for (int i = 0; i < menu->getItemCount(); ++i)
                shown.items.push_back(menu->getItemText(i));
            shown.menu = menu->get_rect();
            shown.visibleRows = menu->visibleRows;
            shown.tooltip = menu->tooltipRect;
            for (const auto& [id, object] : ObjectRegistry) {
                CObjMsgBox* box = dynamic_cast<CObjMsgBox*>(object);
                // The title is not reached through the menu. It is picked out of all live objects
                // as a message box without a parent whose text begins with "选择".
                if (box && box->getParent() == nullptr && box->getText() &&
                    std::string(box->getText()).rfind("选择", 0) == 0) {
                    shown.title = box->getText();
                    shown.titleRect = box->get_rect();
                    shown.titleColour = box->getTextColor();
                }
            }
            for (int key : keys)
                ui().tapKey(key);
        });
    }
    static std::string rect(const ZYR_RECT& r)
    {
        return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
    }

    std::unique_ptr<SmallGame> game_;
};

TEST_F(EquipMenuTest, AChoiceIsStoredAsTheEquippedArtOfTheKind)
{
    Shown shown;
    whileShown(shown, {SDLK_RETURN});
    const size_t objects = ObjectRegistry.size(); // the test's key timer included
    EXPECT_TRUE(chooseEquippedSkill(1, 0, 100, 200));
    EXPECT_EQ(SmallGame::role(1)[RoleField::InternalArt], 10);
    EXPECT_EQ(SmallGame::role(1)[RoleField::LightArt], 4);
    EXPECT_EQ(shown.items, (std::vector<std::string>{"静心诀", "(空)"}));
    EXPECT_EQ(shown.menu.x, 100);
    // The menu stands 30 below the title: 200 + 30.
    EXPECT_EQ(shown.menu.y, 230);
    EXPECT_EQ(rect(shown.tooltip), "40,385 560x90");
    EXPECT_EQ(shown.title, "选择内功");
    EXPECT_EQ(rect(shown.titleRect), "100,200 90x28");
    EXPECT_EQ(shown.titleColour, paletteColor(33, 255));
    EXPECT_EQ(ObjectRegistry.size(), objects); // title and menu are gone

    // "(空)" clears the light art; the title and menu take their places for
    // a position left to them.
    Shown light;
    // Down moves from the one light art to "(空)", whose number -1 is what gets stored.
    whileShown(light, {SDLK_DOWN, SDLK_RETURN});
    EXPECT_TRUE(chooseEquippedSkill(1, 1, 0, 0));
    EXPECT_EQ(SmallGame::role(1)[RoleField::LightArt], -1);
    EXPECT_EQ(light.items, (std::vector<std::string>{"踏浪步", "(空)"}));
    EXPECT_EQ(light.title, "选择轻功");
    EXPECT_EQ(rect(light.titleRect), "270,50 90x28");
    EXPECT_EQ(light.menu.x, 270);
    EXPECT_EQ(light.menu.y, 80);
    EXPECT_EQ(ObjectRegistry.size(), objects);
}

TEST_F(EquipMenuTest, EscapeChangesNothing)
{
    Shown shown;
    // Down moves off the first item before Escape, so a choice stored merely by moving would be
    // noticed.
    whileShown(shown, {SDLK_DOWN, SDLK_ESCAPE});
    EXPECT_FALSE(chooseEquippedSkill(1, 0, -4, 300));
    EXPECT_EQ(SmallGame::role(1)[RoleField::InternalArt], 3);
    // The two coordinates are judged apart: -4 gives way to 270, while 300 is kept and puts the
    // menu at 330.
    EXPECT_EQ(shown.menu.x, 270);
    EXPECT_EQ(shown.menu.y, 330);
}

TEST_F(EquipMenuTest, ThirteenArtsShowTwelveRowsAtATime)
{
    // Arts 20 to 32 fill the menu's places 0 to 12, and "(空)" comes at 13, which makes 14 items.
    for (int k = 0; k < 13; ++k) {
        makeArt(20 + k, "内功", 5, 1, 0);
        SmallGame::learn(2, k, 20 + k, 0);
    }
    Shown shown;
    whileShown(shown, {SDLK_UP, SDLK_UP, SDLK_RETURN}); // up from the first wraps to "(空)", then the last art
    EXPECT_TRUE(chooseEquippedSkill(2, 0, 0, 0));
    EXPECT_EQ(shown.items.size(), 14u);
    EXPECT_EQ(shown.visibleRows, 12);
    // The second Up lands on place 12, which is art 20 + 12.
    EXPECT_EQ(SmallGame::role(2)[RoleField::InternalArt], 32);
}

TEST_F(EquipMenuTest, ARoleOutsideTheTableOrAnotherKindShowsNothing)
{
    // The text stops before the role number, so the same words fit all three refusals.
    ExpectLogged refused("The equipped-art chooser was asked for role ");
    EXPECT_FALSE(chooseEquippedSkill(-1, 0, 0, 0));
    // kRoles is the first number past the table; the call after it has a valid role but a kind
    // that is neither 0 nor 1.
    EXPECT_FALSE(chooseEquippedSkill(SmallGame::kRoles, 0, 0, 0));
    EXPECT_FALSE(chooseEquippedSkill(1, 2, 0, 0));
    EXPECT_EQ(SmallGame::role(1)[RoleField::InternalArt], 3);
}

} // namespace

