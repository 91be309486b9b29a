// The carriage: places on the world picture, labels at the spread places,
// scrolling by the edges and the keys, the tip bar shared with the scene
// list, and its refusals.
#include "screens/menus/menus_fixture.h"

#include "screens/menus/carriage.h"
#include "support/log_guard.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/maps/lead_role.h"
#include "world/maps/map_state.h"
#include "world/standing_figure.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Opens the carriage over a generated world picture and checks where places land, how names, list
// and scrolling behave, and when opening is refused. openCarriage returns only once the screen or
// the refusal notice is closed, so each key press and look inside is queued beforehand. openWith
// does this for the simple cases. What happens meanwhile is read from the global carriageView, and
// copied into locals for the checks that follow the return.
class CarriageTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        // One flat colour, so that anything painted into the picture itself can be told from it by
        // a pixel comparison.
        writePicture(TestPicture{"resource/world map.png", 1728, 864, 20, 120, 40});
        setSceneName(3, "青禾村");
        scene(3)[SceneField::Entrance1X] = 240;
        scene(3)[SceneField::Entrance1Y] = 240;
        setSceneName(4, "渡口");
        scene(4)[SceneField::Entrance1X] = 241; // one cell off: the buttons overlap
        scene(4)[SceneField::Entrance1Y] = 240;
        // This condition makes scene 4 the closed one: its button is grey and the list refuses it.
        scene(4)[SceneField::EntryCondition] = 1;
        header()[StateWord::worldX] = 240;
        header()[StateWord::worldY] = 240;
        carriageMouseScroll = false;
    }
    void TearDown() override
    {
        // The flag is global and would carry over into later tests.
        carriageMouseScroll = false;
        MenusTest::TearDown();
    }
    // Opens the carriage, runs `during` once it is up, then Escape.
    int32_t openWith(const std::function<void()>& during)
    {
        // Queued before the carriage opens, with its own copy of the callback. Escape follows the
        // callback in the same step, so the callback still finds the view open.
        after(20, [this, during] {
            during();
            ui().tapKey(kEscape);
        });
        return openCarriage();
    }
};

} // namespace

TEST_F(CarriageTest, PlacesOnTheWorldPicture)
{
    struct Case {
        int x, y, px, py;
    };
    // The corners and the centre of the 480 by 480 cells form a diamond. The values fit 864 + (x -
    // y) * 1.8 across and (x + y) * 0.45 down: cell (480, 0) gives 864 + 864 = 1728 and 216.
    const Case cases[] = {{0, 0, 864, 0}, {480, 0, 1728, 216}, {0, 480, 0, 216}, {480, 480, 864, 432}, {240, 240, 864, 216}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        int32_t px = 0, py = 0;
        carriagePlace(c.x, c.y, 1728, 432, 0, 0, &px, &py);
        EXPECT_EQ(px, c.px);
        EXPECT_EQ(py, c.py);
    }
    int32_t px = 0, py = 0;
    // A label of 60 by 20 is centred on its point, so the result is its top left corner: 864 - 30
    // = 834 and 0 - 10 = -10. The negative value is not clamped.
    carriagePlace(0, 0, 1728, 432, 60, 20, &px, &py);
    EXPECT_EQ(px, 834);
    EXPECT_EQ(py, -10);
}

TEST_F(CarriageTest, RefusedOffTheWorldMapAndWithoutThePicture)
{
    header()[StateWord::currentPlace] = Place::Scene;
    std::vector<std::pair<std::string, int>> shown;
    // The notice is read while it is still up; Return then closes it and lets openCarriage return
    // 0.
    after(20, [&] {
        shown = notices();
        ui().tapKey(kReturn);
    });
    EXPECT_EQ(openCarriage(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "只有在大地图下才可以使用马车功能");

    // Back on the world map, so that the missing picture is the only reason left for a refusal.
    header()[StateWord::currentPlace] = Place::WorldMap;
    std::remove(folder().file("resource/world map.png").c_str());
    after(20, [&] {
        shown = notices();
        ui().tapKey(kReturn);
    });
    EXPECT_EQ(openCarriage(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "大地图图片未找到，请检查游戏是否完整。");
}

TEST_F(CarriageTest, EscapeReturnsOneWithoutMovingTheLead)
{
    bool spread = false, closedGrey = false;
    EXPECT_EQ(openWith([&] {
                  // Buttons are indexed by scene number, not by their place in the list.
                  const CObjButton* a = carriageView.buttons[3];
                  const CObjButton* b = carriageView.buttons[4];
                  spread = a->getX() != b->getX() || a->getY() != b->getY();
                  closedGrey = b->getTextColor(0) == paletteColor(254, 255);
              }),
              1);
    EXPECT_TRUE(spread) << "overlapping buttons are moved apart";
    EXPECT_TRUE(closedGrey);
    EXPECT_EQ(header()[StateWord::worldX], 240);
    EXPECT_EQ(carriageView.holder, nullptr);
    EXPECT_EQ(layerShown[LAYER_SCREENS], 1);
}

TEST_F(CarriageTest, TheListsTooltipHasTheTipBarToItselfAndTheDragHintComesBack)
{
    // Both write into (264, 444): the drag hint steps aside while the list
    // is open, so a greyed scene's refusal is the only text there.
    struct Seen {
        bool hint = false, menuTip = false;
        std::string menuTipText;
    } before, during, afterwards;
    // The hint counts only when its box exists, is visible and holds exactly this text. If the
    // focus is not on a menu, the menu's fields keep their defaults.
    auto look = [](Seen& seen) {
        const CObjMsgBox* tip = carriageView.tipBox;
        seen.hint = tip && tip->isVisible() && tip->getText() && std::string(tip->getText()) == "提示：鼠标拖拽可以滚屏";
        if (const auto* menu = dynamic_cast<const CObjMenu*>(currentFocusedObj))
            if (const CObjMsgBox* box = menu->getTooltipBox()) {
                seen.menuTip = box->isVisible();
                seen.menuTipText = box->getText() ? box->getText() : "";
            }
    };
    // Four steps on one timeline: 1 opens the list, the arrows move in it, the first Escape closes
    // the list alone, and the second closes the carriage, which then returns 1.
    after(20, [&] {
        look(before);
        ui().tapKey('1');
    });
    after(200, [&] {
        ui().tapKey(kDown);
        ui().tapKey(kUp); // back on 渡口, greyed, first in name order
    });
    after(400, [&] {
        look(during);
        ui().tapKey(kEscape);
    });
    after(600, [&] {
        look(afterwards);
        ui().tapKey(kEscape);
    });
    EXPECT_EQ(openCarriage(), 1);
    EXPECT_TRUE(before.hint);
    EXPECT_FALSE(during.hint);
    EXPECT_TRUE(during.menuTip);
    EXPECT_EQ(during.menuTipText, "暂不能进入该场景");
    EXPECT_TRUE(afterwards.hint);
}

TEST_F(CarriageTest, TheEdgesScrollOnlyWithTheFlagAndNotOnTheOuterPixels)
{
    struct Case {
        bool flag;
        int x, y;
        bool moves;
    };
    // On the 640 by 480 screen the outermost pixels, x 0 and 639 and y 479, must not scroll, while
    // their inner neighbours 1, 638 and 478 do. The first case is an edge position with the flag
    // off.
    const Case cases[] = {
        {false, 5, 200, false}, {true, 5, 200, true}, {true, 0, 200, false}, {true, 639, 200, false},
        {true, 1, 200, true},   {true, 638, 200, true}, {true, 300, 479, false}, {true, 300, 478, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flag << " " << c.x << "," << c.y);
        carriageMouseScroll = c.flag;
        int32_t before[2] = {}, after_[2] = {};
        openWith([&] {
            before[0] = carriageView.viewX;
            before[1] = carriageView.viewY;
            ui().moveMouse(c.x, c.y);
            // Scrolling needs time to pass with the mouse at rest, so the loop runs on before the
            // view is read again.
            runFor(250);
            after_[0] = carriageView.viewX;
            after_[1] = carriageView.viewY;
        });
        // A change on either axis counts as scrolling.
        EXPECT_EQ(before[0] != after_[0] || before[1] != after_[1], c.moves);
    }
}

TEST_F(CarriageTest, TheArrowKeysMoveAndStayInsideThePicture)
{
    int32_t x0 = 0, x1 = 0, y1 = 0;
    openWith([&] {
        x0 = carriageView.viewX;
        ui().tapKey(kRight);
        runFor(20);
        x1 = carriageView.viewX;
        // Far more than the picture needs: at 100 pixels a press, as Right moves, twenty presses
        // make 2000 against a height of 864, so the view has to stop at 0.
        for (int i = 0; i < 20; ++i)
            ui().tapKey(kUp);
        runFor(40);
        y1 = carriageView.viewY;
    });
    EXPECT_EQ(x1, x0 + 100);
    EXPECT_EQ(y1, 0);
}

TEST_F(CarriageTest, ASceneWhoseEntranceIsOffTheWorldMapIsLeftOutAndLogged)
{
    // Entered by the carriage, such a scene would leave the lead on a world
    // cell that no save accepts.
    struct Case {
        int scene, x, y;
    };
    // One case for each bound: y below 0, x at 480, x below 0, y at 480. Valid cells run from 0 to
    // 479. Scenes 3 and 4 are left alone, as they must remain listed.
    const Case cases[] = {{0, 0, -1}, {1, 480, 5}, {2, -3, 10}, {5, 12, 480}};
    // The expectations have to live until the carriage has opened and logged, so they are kept
    // outside the loop that makes them.
    std::vector<std::unique_ptr<ExpectLogged>> announced;
    for (const Case& c : cases) {
        setSceneName(c.scene, "远处");
        scene(c.scene)[SceneField::Entrance1X] = int16_t(c.x);
        scene(c.scene)[SceneField::Entrance1Y] = int16_t(c.y);
        announced.push_back(std::make_unique<ExpectLogged>(
            "The carriage leaves out scene " + std::to_string(c.scene) + " (远处): its entrance (" +
            std::to_string(c.x) + ", " + std::to_string(c.y) + ") is not on the world map."));
    }
    std::vector<int32_t> listed;
    std::vector<bool> shown;
    EXPECT_EQ(openWith([&] {
                  listed = carriageView.positioned;
                  // Scenes left out still have a button, but a hidden one.
                  for (const Case& c : cases)
                      shown.push_back(carriageView.buttons[size_t(c.scene)]->isVisible());
              }),
              1);
    EXPECT_EQ(listed, (std::vector<int32_t>{4, 3})); // 渡口, 青禾村 in name order
    EXPECT_EQ(shown, std::vector<bool>(4, false));
    EXPECT_EQ(header()[StateWord::worldX], 240);
}

// A scene's name never stands on the lead's figure: the name of the scene
// he stands at goes below his feet, on the picture and on the screen.
// A name shows once, as its button's caption: the picture under the button
// keeps its own colour (no second name in gold a pixel off the caption).
TEST_F(CarriageTest, EachNameShowsOnceAsItsButtonsCaption)
{
    std::vector<std::array<int, 3>> under;
    EXPECT_EQ(openWith([&] {
                  const CarriageView& v = carriageView;
                  for (const int32_t scene : {3, 4})
                      for (int y = 0; y < int(v.buttons[size_t(scene)]->getHeight()); ++y)
                          for (int x = 0; x < int(v.buttons[size_t(scene)]->getWidth()); ++x) {
                              // Read from the world picture and not from the screen, so the
                              // button's own caption does not count.
                              const ZYR_COLOR p = v.world->getPixel(v.sceneX[size_t(scene)] + x,
                                                                     v.sceneY[size_t(scene)] + y);
                              under.push_back({p.red, p.green, p.blue});
                          }
              }),
              1);
    // Without any pixels the loop below would pass without checking anything.
    ASSERT_FALSE(under.empty());
    for (const std::array<int, 3>& p : under)
        ASSERT_EQ(p, (std::array<int, 3>{20, 120, 40}));
}

TEST_F(CarriageTest, NoNameStandsOnTheLeadsFigure)
{
    // Held in an optional so that the figure can be removed by reset once the carriage has closed.
    std::optional<StandingFigure> lead(std::in_place, worldFigureBase);
    ZYR_RECT figure{}, village{}, ferry{};
    EXPECT_EQ(openWith([&] {
                  figure = pictureRect(findPicture(worldFigureBase));
                  // Moves the figure's rectangle to the middle of the 640 by 480 screen, where the
                  // lead's cell is shown.
                  figure.x += 320;
                  figure.y += 240;
                  village = carriageView.buttons[3]->get_rect();
                  ferry = carriageView.buttons[4]->get_rect();
              }),
              1);
    lead.reset();
    // Makes sure a real figure was measured; an empty rectangle would overlap nothing and let the
    // next checks pass.
    ASSERT_EQ(figure.h, StandingFigure::kHeight);
    for (const ZYR_RECT& name : {village, ferry}) {
        SCOPED_TRACE(testing::Message() << name.x << "," << name.y);
        const ZYR_RECT common = intersectRect(&name, &figure);
        // An intersection without width or without height means the two do not overlap.
        EXPECT_TRUE(common.w <= 0 || common.h <= 0) << "on the figure at " << figure.x << "," << figure.y;
        // The name may move off the figure but not away: its middle stays within 60 pixels of
        // column 320.
        EXPECT_LE(std::abs(name.x + name.w / 2 - 320), 60) << "still by its entrance";
    }
}
