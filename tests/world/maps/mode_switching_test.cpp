// Switching places through the screen root: the world map and scenes replace
// each other with their hooks in order, enterScene's cells and facings, the
// scene's name on arrival, the scenes out of range, and the lost game's
// picture.
#include "world/world_map_fixture.h"

#include "support/idx_grp_fill.h"
#include "support/log_guard.h"
#include "support/picture_bytes.h"
#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"
#include "ui/loop/frame_render.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/media/cutscenes.h"

namespace {

using ModeSwitchTest = WorldMapTest;

TEST_F(ModeSwitchTest, EnteringTheWorldMapReplacesTheSceneAndRunsItsHook)
{
    makeScene(5, "青禾村", 120, 121, 10, 20);
    enterScene(5);
    ASSERT_NE(currentSceneMap, nullptr);
    const std::string log = enterWorld();
    EXPECT_EQ(currentSceneMap, nullptr);
    ASSERT_NE(currentWorldMap, nullptr);
    EXPECT_EQ(word(StateWord::currentPlace), Place::WorldMap);
    EXPECT_EQ(log, "Enter big map.\nhook big map \n");
    EXPECT_EQ(currentWorldMap->lead->x, 120);
    EXPECT_EQ(currentWorldMap->lead->y, 121);
}

TEST_F(ModeSwitchTest, EnteringASceneSetsItsCellsTurnsTheFacingAndRunsTheHooksInOrder)
{
    makeScene(5, "青禾村", 120, 121, 10, 20);
    makeScene(12, "澜州城", 130, 131, 14, 15);
    writeScript("scene/scene0012_enter", "显示并换行 \"entry \", $参数1\n");
    resetScriptState();
    enterWorld();
    LoggedSince logged;
    enterScene(5);
    std::string log = logged.consoleText();
    EXPECT_EQ(log, "Enter scene 5.\nhook scene  5 \n") << "no entry script: only the hook";
    EXPECT_EQ(currentWorldMap, nullptr);
    ASSERT_NE(currentSceneMap, nullptr);
    EXPECT_EQ(word(StateWord::sceneFacing), 1);
    EXPECT_EQ(word(StateWord::worldFacing), 2);
    EXPECT_EQ(word(StateWord::worldX), 120);
    EXPECT_EQ(word(StateWord::worldY), 121);
    EXPECT_EQ(word(StateWord::sceneX), 10);
    EXPECT_EQ(word(StateWord::sceneViewX), 10);
    EXPECT_EQ(word(StateWord::sceneY), 20);
    EXPECT_EQ(word(StateWord::sceneViewY), 20);

    LoggedSince loggedTwelve;
    enterScene(12);
    log = loggedTwelve.consoleText();
    EXPECT_EQ(log, "Enter scene 12.\nhook scene  12 \nentry  12 \n");
}

TEST_F(ModeSwitchTest, MinusOneEntersTheStoredSceneAtItsStoredCells)
{
    makeScene(5, "青禾村", 120, 121, 10, 20);
    int16_t* words = gameData.GameStateWords;
    words[StateWord::currentScene] = 5;
    words[StateWord::sceneX] = 30;
    words[StateWord::sceneY] = 31;
    words[StateWord::sceneViewX] = 32;
    words[StateWord::sceneViewY] = 33;
    words[StateWord::sceneFacing] = 2;
    enterScene(-1);
    ASSERT_NE(currentSceneMap, nullptr);
    EXPECT_EQ(words[StateWord::sceneX], 30);
    EXPECT_EQ(words[StateWord::sceneViewY], 33);
    EXPECT_EQ(words[StateWord::worldFacing], 1);
    EXPECT_EQ(currentSceneMap->viewX, 32);
    EXPECT_EQ(currentSceneMap->viewY, 33);
}

// Pure yellow pixels where the scene's name is shown on arrival, in a frame
// drawn now.
int scenePlatePixels()
{
    ScreenSurface->fillRect(0, 0, 640, 480, 1, 1, 1, 255); // nothing left of the frame before
    forceRedraw();
    int yellow = 0;
    for (int y = 100; y < 180; ++y)
        for (int x = 240; x < 400; ++x) {
            const ZYR_COLOR c = ScreenSurface->getPixel(x, y);
            yellow += c.red == 255 && c.green == 255 && c.blue == 0;
        }
    return yellow;
}

TEST_F(ModeSwitchTest, TheScenesNameShowsOnlyWhileTheSceneHasTheFocus)
{
    makeScene(5, "青禾村", 120, 121, 10, 20);
    enterScene(5);
    ASSERT_NE(currentSceneMap, nullptr);
    ASSERT_TRUE(currentSceneMap->isFocused());
    runFor(400); // grown
    EXPECT_GT(scenePlatePixels(), 20);

    // A box over the scene (a talk, a menu, a panel) takes the focus: the
    // name is not laid over it, and comes back with the focus.
    {
        ZYR_Object box(KIND_HOLDER, nullptr);
        box.put_obj_to_layer(LAYER_PANELS);
        box.set_enabled(true);
        box.set_visible(true);
        ASSERT_EQ(box.set_focus(true), 0);
        EXPECT_EQ(scenePlatePixels(), 0);
    }
    currentSceneMap->set_focus(true);
    EXPECT_GT(scenePlatePixels(), 20);

    // Its time over, it is gone (deleted with its timer).
    runFor(3000);
    EXPECT_EQ(scenePlatePixels(), 0);
    for (const ListNode* n = DrawLayer[LAYER_MSGBOXES].head.next; n != &DrawLayer[LAYER_MSGBOXES].tail; n = n->next) {
        if (const auto* box = dynamic_cast<const CObjMsgBox*>(static_cast<ZYR_Object*>(n->data))) {
            EXPECT_STRNE(box->getText(), "青禾村");
        }
    }
}

// The scene's name while talks and notices come and go.
class ScenePlateTest : public WorldMapTest {
protected:
    // A talk (a box in the talks' layer) holds the focus for `ms`; the
    // scene's name pixels at its end.
    int pixelsUnderATalk(uint32_t ms)
    {
        ZYR_Object talk(KIND_HOLDER, nullptr);
        talk.put_obj_to_layer(LAYER_DIALOGUE);
        talk.set_enabled(true);
        talk.set_visible(true);
        EXPECT_EQ(talk.set_focus(true), 0);
        runFor(ms);
        return scenePlatePixels();
    }
};

// Whether a box with the scene's name is still in the boxes' layer.
bool aPlateNamed(const char* name)
{
    for (const ListNode* n = DrawLayer[LAYER_MSGBOXES].head.next; n != &DrawLayer[LAYER_MSGBOXES].tail; n = n->next)
        if (const auto* box = dynamic_cast<const CObjMsgBox*>(static_cast<ZYR_Object*>(n->data)))
            if (box->getText() && std::string(box->getText()) == name)
                return true;
    return false;
}

// The name waits unseen while a notice floats (talks skipped) and while a
// talk holds the focus (here longer than its whole time), and then shows for
// its whole time: it never stands over a notice or a talk, and its time does
// not run out where nobody sees it.
TEST_F(ScenePlateTest, TheScenesNameWaitsForTheNoticesAndTalksAndThenShowsItsWholeTime)
{
    makeScene(5, "青禾村", 120, 121, 10, 20);
    enterScene(5);
    ASSERT_NE(currentSceneMap, nullptr);
    const ZYR_RECT top{-1, 112, 300, 28};
    showFloatingMessage("新任务：去澜州城找陆辞远", &colorWhite, 1000, &top, TIP_PLAIN);
    runFor(600);
    EXPECT_EQ(scenePlatePixels(), 0) << "the name stands over the floating notice";
    runFor(1000); // the notice has shrunk and gone
    ASSERT_FALSE(aPlateNamed("新任务：去澜州城找陆辞远"));
    EXPECT_EQ(pixelsUnderATalk(3000), 0);
    currentSceneMap->set_focus(true);
    runFor(400);
    EXPECT_GT(scenePlatePixels(), 20) << "the name's time ran out while it waited";
    runFor(1500);
    EXPECT_GT(scenePlatePixels(), 20) << "the name's time ran while it waited";
    runFor(1000);
    EXPECT_EQ(scenePlatePixels(), 0);
    EXPECT_FALSE(aPlateNamed("青禾村"));
}

// A name still waiting when its scene is left goes with the scene.
TEST_F(ScenePlateTest, ANameStillWaitingGoesWithItsScene)
{
    makeScene(5, "青禾村", 120, 121, 10, 20);
    enterScene(5);
    pixelsUnderATalk(3000);
    ASSERT_TRUE(aPlateNamed("青禾村"));
    enterWorld();
    runFor(200);
    EXPECT_FALSE(aPlateNamed("青禾村"));
}

// The box with the given text in the boxes' layer, null when none.
const CObjMsgBox* boxNamed(const char* name)
{
    for (const ListNode* n = DrawLayer[LAYER_MSGBOXES].head.next; n != &DrawLayer[LAYER_MSGBOXES].tail; n = n->next)
        if (const auto* box = dynamic_cast<const CObjMsgBox*>(static_cast<ZYR_Object*>(n->data)))
            if (box->getText() && std::string(box->getText()) == name)
                return box;
    return nullptr;
}

// The scene's name on arrival stands on none of the scene's figures: where
// villagers stand at its place it moves, at the same x, just above or below
// them, whole on the screen and readable; where nobody stands it keeps its
// place.
TEST_F(ScenePlateTest, TheScenesNameStandsOnNoFigure)
{
    // Scene picture 1: a villager 20 x 60 drawn from its top-left corner.
    fillIdxGrp(gameData.ScenePictures, {std::string(), datafolder::makePicture(20, 60, 3)});
    pictureTables = PictureTables{nullptr, &gameData.ScenePictures, nullptr, nullptr, nullptr};
    // Where the villager's picture stands from its drawing point.
    const ZYR_RECT figure = pictureRect(findPicture(kScenePictureBase + 1));
    ASSERT_EQ(figure.h, 60);
    enum Side { Above = -1, Stays = 0, Below = 1 };
    struct Case {
        const char* what;
        // The villagers' top-left corners relative to the name's own place's.
        std::vector<std::pair<int, int>> villagers;
        Side side;
    };
    const Case cases[] = {
        {"nobody near", {{-120, 0}, {160, 40}}, Stays},
        {"one standing low on its place", {{10, 10}}, Above},
        {"one standing high on its place", {{10, -40}}, Below},
        {"one low on its place and one just above it", {{10, 10}, {40, -60}}, Below},
        {"a crowd over its place and below it", {{10, -20}, {-10, 30}, {40, 60}, {60, 100}}, Above},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& row : gameData.SceneLayerTable[5][3])
            std::fill(std::begin(row), std::end(row), int16_t(-1));
        makeScene(5, "青禾村", 120, 121, 32, 32);
        enterScene(5);
        ASSERT_NE(currentSceneMap, nullptr);
        const CObjMsgBox* plate = boxNamed("青禾村");
        ASSERT_NE(plate, nullptr);
        const ZYR_RECT own{plate->getX(), plate->getY(), int(plate->getWidth()), int(plate->getHeight())};
        // A villager on the cell whose drawing point is nearest to each wished one.
        int e = 1;
        for (const auto& [dx, dy] : c.villagers) {
            int bestCell[2] = {0, 0};
            int bestDistance = -1;
            for (int r = 0; r < kSceneMapSize; ++r)
                for (int q = 0; q < kSceneMapSize; ++q) {
                    const GridPoint p = currentSceneMap->tileToScreen(q, r, 32, 32);
                    const int distance = std::abs(p.x + figure.x - own.x - dx) + std::abs(p.y + figure.y - own.y - dy);
                    if (bestDistance < 0 || distance < bestDistance) {
                        bestDistance = distance;
                        bestCell[0] = q;
                        bestCell[1] = r;
                    }
                }
            gameData.SceneLayerTable[5][3][bestCell[1]][bestCell[0]] = int16_t(e);
            gameData.SceneEventTable[5][e][SceneEventField::Picture] = 2;
            currentSceneMap->redrawArea(bestCell[0], bestCell[1], nullptr);
            ++e;
        }
        const std::vector<ZYR_RECT> figures = currentSceneMap->figureRects();
        ASSERT_GE(figures.size(), c.villagers.size()) << "the villagers are not drawn";
        bool ownPlaceTaken = false;
        for (const ZYR_RECT& f : figures)
            ownPlaceTaken = ownPlaceTaken || rectsMeet(own, f);

        runFor(400); // grown
        plate = boxNamed("青禾村");
        ASSERT_NE(plate, nullptr);
        ScreenSurface->fillRect(0, 0, 640, 480, 1, 1, 1, 255);
        forceRedraw(); // a frame places it
        const ZYR_RECT placed = plate->coveredArea();
        int yellow = 0;
        for (int y = std::max(placed.y, 0); y < std::min(placed.y + placed.h, 480); ++y)
            for (int x = placed.x; x < placed.x + placed.w; ++x) {
                const ZYR_COLOR px = ScreenSurface->getPixel(x, y);
                yellow += px.red == 255 && px.green == 255 && px.blue == 0;
            }
        EXPECT_GT(yellow, 20) << "the name is not read";
        EXPECT_EQ(placed.x, own.x);
        EXPECT_EQ(placed.w, own.w);
        EXPECT_EQ(placed.h, own.h);
        EXPECT_GE(placed.y, 0);
        EXPECT_LE(placed.y + placed.h, 480);
        for (const ZYR_RECT& f : figures)
            EXPECT_FALSE(rectsMeet(placed, f)) << "on the figure at " << f.x << ", " << f.y;
        EXPECT_EQ(ownPlaceTaken, c.side != Stays) << "the villagers are not where the case wants them";
        if (c.side == Stays) {
            EXPECT_EQ(placed.y, own.y) << "moved though nobody stands on its place";
        } else {
            EXPECT_EQ(placed.y < own.y ? Above : Below, c.side) << "not the nearest free place";
        }
        // Its text moved with it.
        EXPECT_TRUE(rectsMeet(plate->getTextRect(), placed));
        enterWorld();
        runFor(200);
    }
    pictureTables = PictureTables{};
}

int gameMessagesSent = 0;
int32_t countGameMessages(int32_t type, int32_t, void*)
{
    gameMessagesSent += type == MSG_GAME;
    return 0;
}

TEST_F(ModeSwitchTest, ScenesOutOfRangeSendNothingAndChangeNothing)
{
    root()->set_message_hook(countGameMessages);
    gameMessagesSent = 0;
    int16_t before[kStateWords];
    std::copy(std::begin(gameData.GameStateWords), std::end(gameData.GameStateWords), before);
    for (int scene : {-2, -1000, int(gameData.sceneCount), 32767}) {
        enterScene(scene);
        EXPECT_EQ(gameMessagesSent, 0) << scene;
        EXPECT_TRUE(std::equal(std::begin(before), std::end(before), gameData.GameStateWords)) << scene;
    }
    enterScene(-1);
    EXPECT_EQ(gameMessagesSent, 1);
}

TEST_F(ModeSwitchTest, AStoredSceneOutsideTheTableIsLoggedAndTheGameStaysWhereItIs)
{
    enterWorld();
    CObjBigMap* world = currentWorldMap;
    gameData.GameStateWords[StateWord::currentScene] = 250;
    ExpectLogged missing("Scene 250 does not exist (200 scenes): it is not entered.");
    LoggedSince logged;
    enterScene(-1);
    const std::string log = logged.consoleText();
    EXPECT_EQ(currentSceneMap, nullptr);
    EXPECT_EQ(currentWorldMap, world);
    EXPECT_EQ(word(StateWord::currentPlace), Place::WorldMap);
    EXPECT_NE(log.find("Scene 250 does not exist"), std::string::npos) << log;
}

TEST_F(ModeSwitchTest, OtherGameCodesAndMessagesAreNotConsumed)
{
    EXPECT_EQ(handleModeMessage(MSG_GAME, 4002, nullptr), 0);
    EXPECT_EQ(handleModeMessage(MSG_WINDOW, GAME_ENTER_BIGMAP, nullptr), 0);
    EXPECT_EQ(currentWorldMap, nullptr);
}

TEST_F(ModeSwitchTest, ALostGameWithoutItsPicturesShowsANearBlackScreenUntilAKey)
{
    enterWorld();
    bool boxSeen = false;
    after(100, [&] {
        for (const ListNode* n = DrawLayer[LAYER_SCREENS].head.next; n != &DrawLayer[LAYER_SCREENS].tail;
             n = n->next) {
            auto* object = static_cast<ZYR_Object*>(n->data);
            if (object->getKind() == KIND_PICBOX && object->getSurface()) {
                boxSeen = true;
                const ZYR_COLOR colour = object->getSurface()->getPixel(320, 240);
                EXPECT_EQ(colour.red, 1);
                EXPECT_EQ(colour.green, 1);
                EXPECT_EQ(colour.blue, 1);
                EXPECT_EQ(object->getSurface()->width, 640);
            }
        }
        ui().tapKey(SDLK_SPACE);
    });
    ExpectLogged black("resource/open.png cannot be loaded: the lost game shows a black picture.");
    LoggedSince logged;
    EXPECT_EQ(root()->send_message(MSG_GAME, GAME_LOSE, nullptr), 1);
    const std::string log = logged.consoleText();
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(currentWorldMap, nullptr);
    EXPECT_EQ(word(StateWord::currentPlace), Place::Ending);
    EXPECT_EQ(log.rfind("Game lose.\n", 0), 0u) << log;
    for (const ListNode* n = DrawLayer[LAYER_SCREENS].head.next; n != &DrawLayer[LAYER_SCREENS].tail; n = n->next)
        EXPECT_NE(static_cast<ZYR_Object*>(n->data)->getKind(), uint32_t(KIND_PICBOX));
}

} // namespace
