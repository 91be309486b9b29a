// The classic main menu and its submenus, the style switch and the healing
// opener, with every screen they open replaced by a stub.
#include "screens/menus/main_menu_fixture.h"

#include "base/zyr_exception.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/graphics_seams.h"
#include "graphics/rich_text.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"

#include <array>
#include <cstdlib>

namespace {

using main_menu_stubs::record;

class ClassicMenuTest : public MainMenuTest {
protected:
    void SetUp() override
    {
        MainMenuTest::SetUp();
        MenuStyle = 0;
    }
    void TearDown() override
    {
        MenuStyle = 1;
        MainMenuTest::TearDown();
    }
    // Keys 100 ms apart: the menus draw no slides.
    void menuKeys(std::initializer_list<int> list, uint32_t from = 20)
    {
        uint32_t t = from;
        for (int key : list) {
            after(t, [this, key] { ui().tapKey(key); });
            t += 100;
        }
    }
    // The menu that has the focus (a submenu or the classic menu itself).
    static CObjMenu* focusedMenu() { return dynamic_cast<CObjMenu*>(currentFocusedObj); }
};

TEST_F(ClassicMenuTest, TheStyleSettingChoosesTheMenuAndAnItemChosenBeforeIsForgotten)
{
    const struct {
        int style;
        bool classic;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases) {
        MenuStyle = c.style;
        itemToUse = 8;
        bool classicOpen = false;
        uint32_t focusKind = 0;
        after(300, [&] {
            classicOpen = classicMenuObject != nullptr;
            focusKind = currentFocusedObj ? currentFocusedObj->getKind() : 0;
            ui().tapKey(SDLK_ESCAPE);
        });
        openMainMenu();
        EXPECT_EQ(classicOpen, c.classic) << c.style;
        EXPECT_EQ(focusKind, c.classic ? uint32_t(KIND_MENU) : uint32_t(KIND_DIALOG)) << c.style;
        EXPECT_EQ(itemToUse, -1) << c.style;
        EXPECT_EQ(classicMenuObject, nullptr);
        runFor(300);
    }
}

TEST_F(ClassicMenuTest, TheInformationBoxIsYellowAtTheTopRight)
{
    std::string text;
    ZYR_RECT place{};
    ZYR_COLOR colour;
    after(100, [&] {
        ASSERT_NE(classicMenuObject, nullptr);
        for (uint32_t id : classicMenuObject->childIds())
            if (auto* box = dynamic_cast<CObjMsgBox*>(get_object_by_id(id));
                box && box != classicMenuObject->getTooltipBox() && box->getText()) {
                text = box->getText();
                place = {box->getX(), box->getY(), 0, 0};
                colour = box->getTextColor();
            }
        ui().tapKey(SDLK_ESCAPE);
    });
    openClassicMenu();
    EXPECT_EQ(text, classicMenuInformation());
    EXPECT_EQ(place.x, 420);
    EXPECT_EQ(place.y, 10);
    EXPECT_EQ(colour, ZYR_COLOR(255, 255, 0, 255));
}

TEST_F(ClassicMenuTest, TheMenuAndItsFiguresStandOnABoardThatHidesTheMap)
{
    // A white map under them (bright sand, a place's name) must not read
    // through the menu or the figures, and the figures' closing "%" stays
    // inside their frame; the menu's hot-key letters stand in a column of
    // their own, off the highlight's frame.
    ZYR_RECT box{};
    ZYR_RECT laid{};
    std::array<int, 3> inFigures{}, inMenu{}, outside{}, inFiguresOverBlack{};
    int32_t keyColumn = 0;
    after(100, [&] {
        ASSERT_NE(classicMenuObject, nullptr);
        CObjMenu& menu = *classicMenuObject;
        keyColumn = menu.keyColumn;
        ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
        menu.draw();
        for (uint32_t id : menu.childIds())
            if (auto* b = dynamic_cast<CObjMsgBox*>(get_object_by_id(id));
                b && b != menu.getTooltipBox() && b->getText()) {
                box = {b->getX(), b->getY(), int(b->getWidth()), int(b->getHeight())};
                laid = layoutRichText(b->getText(), 20, 600);
            }
        inFigures = pixel(box.x + box.w - 8, box.y + 8); // right of the short first line
        inMenu = pixel(menu.getX() + int(menu.getWidth()) - 6, menu.getY() + int(menu.getHeight()) - 6);
        outside = pixel(box.x - 4, box.y + 8);
        ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
        menu.draw();
        inFiguresOverBlack = pixel(box.x + box.w - 8, box.y + 8);
        ui().tapKey(SDLK_ESCAPE);
    });
    openClassicMenu();
    EXPECT_GT(keyColumn, 0);
    EXPECT_GE(box.w, laid.w + 20);
    EXPECT_LE(box.x + box.w, 640);
    for (const auto& inside : {inFigures, inMenu})
        for (int channel : inside)
            EXPECT_LT(channel, 80) << "the board hides what is under it";
    // The figures stand on the dense ground: a white place name under them is
    // no more than a trace against the board over the dark sea.
    for (size_t c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(inFigures[c] - inFiguresOverBlack[c]), 3) << "channel " << c;
    EXPECT_EQ(outside, (std::array<int, 3>{255, 255, 255}));
}

// The figures' glyphs stand apart: no two of them share a pixel (a
// half-width percent sign, wider than its cell at the box's size, stood 2
// pixels into the digit before it).
TEST_F(ClassicMenuTest, TheFiguresGlyphsStandApart)
{
    struct Ink : TextDrawListener {
        std::vector<std::pair<ZYR_RECT, std::string>> glyphs;
        void glyphDrawn(const CGraphInterface*, const ZYR_RECT& ink, const ZYR_COLOR&, const char* text) override
        {
            glyphs.emplace_back(ink, text);
        }
        void surfaceCopied(const CGraphInterface*, const CGraphInterface*, const ZYR_RECT&, int, int) override {}
        void surfaceFreed(const CGraphInterface*) override {}
    };
    Ink ink;
    after(100, [&] {
        ASSERT_NE(classicMenuObject, nullptr);
        for (uint32_t id : classicMenuObject->childIds())
            if (auto* box = dynamic_cast<CObjMsgBox*>(get_object_by_id(id));
                box && box != classicMenuObject->getTooltipBox() && box->getText()) {
                textDrawListener = &ink;
                box->draw();
                textDrawListener = nullptr;
            }
        ui().tapKey(SDLK_ESCAPE);
    });
    openClassicMenu();
    ASSERT_GT(ink.glyphs.size(), 20u);
    for (size_t i = 0; i < ink.glyphs.size(); ++i)
        for (size_t j = i + 1; j < ink.glyphs.size(); ++j) {
            const ZYR_RECT common = intersectRect(&ink.glyphs[i].first, &ink.glyphs[j].first);
            EXPECT_FALSE(common.w > 0 && common.h > 0)
                << ink.glyphs[i].second << " at " << ink.glyphs[i].first.x << " and " << ink.glyphs[j].second
                << " at " << ink.glyphs[j].first.x << " share " << common.w << " x " << common.h;
        }
}

TEST_F(ClassicMenuTest, F1WhileHealingIsOpenOpensNoSecondPanel)
{
    // 帮助 opens the healing panel; F1 inside it asks again.
    after(300, [] { openHealPanel(); });
    menuKeys({SDLK_ESCAPE}, 400);
    openHealPanel();
    EXPECT_EQ(journal(), (std::vector<std::string>{"make heal parent none", "heal -1"}));
    EXPECT_FALSE(healPanelOpen);
}

TEST_F(ClassicMenuTest, HelpOpensTheHealingPanelWithTheMenuHidden)
{
    bool menuShown = true;
    menuKeys({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN});
    after(900, [&] {
        menuShown = classicMenuObject->isVisible();
        ui().tapKey(SDLK_ESCAPE);
    });
    menuKeys({SDLK_ESCAPE}, 1100);
    openClassicMenu();
    EXPECT_EQ(journal(), (std::vector<std::string>{"make heal parent none", "heal -1"}));
    EXPECT_FALSE(menuShown);
}

TEST_F(ClassicMenuTest, AStoryItemUsedClosesEveryLevelAndABrowseReturnsToTheCategories)
{
    record.itemUsed = 8;
    record.nextResult = 8;
    // 物品, then 剧情物品: Escape in the bag (a browse), the categories again,
    // 剧情物品 once more and Return (a use): every menu ends.
    menuKeys({SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN, SDLK_ESCAPE, SDLK_RETURN, SDLK_RETURN});
    bool ended = false;
    after(2000, [&] {
        ended = true;
        ui().tapKey(SDLK_ESCAPE);
    });
    itemToUse = -1;
    openClassicMenu();
    EXPECT_EQ(journal(), (std::vector<std::string>{"make items 0 parent none", "items 0 -1", "make items 0 parent none",
                                                   "items 0 8"}));
    EXPECT_EQ(itemToUse, 8);
    EXPECT_FALSE(ended);
    runFor(2100);
}

TEST_F(ClassicMenuTest, OffTheWorldMapThePartyCommandsAreDisabledWithTheirReason)
{
    header()[StateWord::currentPlace] = Place::Scene;
    std::vector<std::pair<bool, std::string>> entries;
    menuKeys({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN});
    after(700, [&] {
        CObjMenu* submenu = focusedMenu();
        ASSERT_NE(submenu, nullptr);
        ASSERT_NE(submenu, classicMenuObject);
        EXPECT_EQ(submenu->getX(), classicMenuObject->getX() + int32_t(classicMenuObject->getWidth()) + 10);
        for (int i = 0; i < submenu->getItemCount(); ++i)
            entries.emplace_back(submenu->isItemEnabled(i), submenu->getItemTooltip(i));
        ui().tapKey(SDLK_ESCAPE);
    });
    menuKeys({SDLK_ESCAPE}, 900);
    openClassicMenu();
    const std::pair<bool, std::string> expected[] = {{false, "本指令只能在大地图上使用"},
                                                     {false, "本指令只能在大地图上使用"},
                                                     {true, "安排各角色的位置"},
                                                     {false, "本指令只能在大地图上使用"}};
    const std::vector<std::pair<bool, std::string>> wanted(std::begin(expected), std::end(expected));
    EXPECT_EQ(entries, wanted);
}

TEST_F(ClassicMenuTest, LoadingAndSavingEndTheMenuOnlyWhenASlotWasChosen)
{
    const struct {
        const char* name;
        int down;         // 读取 0, 存档 1
        int answer;
        bool ends;
    } cases[] = {{"load cancelled", 0, -1, false}, {"load", 0, 2, true}, {"save cancelled", 1, -1, false},
                 {"save", 1, 0, true}};
    for (const auto& c : cases) {
        resetGame();
        main_menu_stubs::install();
        record.loadAnswer = record.saveAnswer = c.answer;
        // 系统 is the last entry: Up wraps to it.
        menuKeys({SDLK_UP, SDLK_RETURN});
        if (c.down)
            menuKeys({SDLK_DOWN}, 220);
        menuKeys({SDLK_RETURN}, 320);
        bool escaped = false;
        after(600, [&] {
            escaped = true;
            ui().tapKey(SDLK_ESCAPE);
        });
        menuKeys({SDLK_ESCAPE}, 700);
        openClassicMenu();
        EXPECT_EQ(journal(), std::vector<std::string>{c.down ? "chooseAndSaveGame" : "chooseAndLoadGame"}) << c.name;
        EXPECT_EQ(!escaped, c.ends) << c.name;
        runFor(800);
    }
}

TEST_F(ClassicMenuTest, AMemberWithoutPointsKeepsTheListOpen)
{
    setRoleName(0, "叶归舟");
    setRoleName(1, "贺伯");
    role(1)[RoleField::AttributePoints] = 3;
    setParty({0, 1});
    std::vector<std::string> lines;
    after(100, [&] {
        CObjMenu* list = focusedMenu();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->getItemCount(); ++i)
            lines.push_back(list->getItemText(i));
    });
    // The lead (0 points): the list again; 贺伯: his panel, and the list ends.
    menuKeys({SDLK_RETURN, SDLK_DOWN, SDLK_RETURN, SDLK_ESCAPE}, 200);
    chooseMemberForPoints();
    // "%-10s %3d" over GBK names: 6 and 4 bytes.
    EXPECT_EQ(lines, (std::vector<std::string>{std::string("叶归舟") + std::string(4 + 1 + 2, ' ') + "0",
                                               std::string("贺伯") + std::string(6 + 1 + 2, ' ') + "3"}));
    EXPECT_EQ(journal(), (std::vector<std::string>{"make points 1 parent none", "points 1 -1"}));
}

// The member list of the attribute points and its caption stand on the
// text menus' board: a white map under them (a place's name, snowy peaks)
// does not read through their grounds.
TEST_F(ClassicMenuTest, ThePointsListAndItsCaptionHideTheMapUnderThem)
{
    setRoleName(0, "叶归舟");
    setParty({0});
    std::array<int, 3> inList{}, inCaption{};
    after(100, [&] {
        CObjMenu* list = focusedMenu();
        ASSERT_NE(list, nullptr);
        ScreenSurface->fillRect(0, 0, 640, 480, 255, 255, 255, 255);
        list->draw();
        for (CObjMsgBox* caption : noticeBoxes())
            caption->draw();
        inList = pixel(list->getX() + int(list->getWidth()) - 6, list->getY() + int(list->getHeight()) - 6);
        inCaption = pixel(255 + 126, 80 + 15); // right of the caption's text, inside its box
        ui().tapKey(SDLK_ESCAPE);
    });
    chooseMemberForPoints();
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_LT(inList[c], 80) << "the list's ground, channel " << c;
        EXPECT_LT(inCaption[c], 80) << "the caption's ground, channel " << c;
    }
}

TEST_F(ClassicMenuTest, TheFunctionMenuEndsOnlyAfterTheCarriageRan)
{
    const struct {
        int answer;
        bool ends;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        resetGame();
        main_menu_stubs::install();
        record.carriageAnswer = c.answer;
        menuKeys({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_RETURN});
        bool escaped = false;
        after(1000, [&] {
            escaped = true;
            ui().tapKey(SDLK_ESCAPE);
        });
        menuKeys({SDLK_ESCAPE}, 1100);
        openClassicMenu();
        EXPECT_EQ(journal(), std::vector<std::string>{"openCarriage"}) << c.answer;
        EXPECT_EQ(!escaped, c.ends) << c.answer;
        runFor(1200);
    }
}

} // namespace

namespace {

TEST_F(ClassicMenuTest, APanelThatFailsLeavesNeitherTheHealingFlagNorTheMenuBehind)
{
    menuScreens.heal = [](ZYR_Object*) -> MenuPanel { throw ZYR_Exception(ERR_INTERNAL, "no panel"); };
    EXPECT_THROW(openHealPanel(), ZYR_Exception);
    EXPECT_FALSE(healPanelOpen);
    // 帮助 in the classic menu: the same failure, and the menu is gone with it.
    menuKeys({SDLK_UP, SDLK_UP, SDLK_RETURN});
    EXPECT_THROW(openClassicMenu(), ZYR_Exception);
    EXPECT_EQ(classicMenuObject, nullptr);
    EXPECT_FALSE(healPanelOpen);
}

} // namespace
