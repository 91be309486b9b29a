#include "world/maps/mode_switching.h"
#include "world/records/description_texts.h"

#include "base/headless_mode.h"
#include "base/log.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "platform/audio.h"
#include "platform/sdl_platform.h"
#include "script/script_bridge.h"
#include "ui/widgets/message_services.h"
#include "ui/objects/owned_object.h"
#include "ui/objects/ui_messages.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_picbox.h"
#include "world/maps/big_map.h"
#include "world/events/event_instructions.h"
#include "world/records/game_data.h"
#include "world/maps/scene_map.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

CObjBattle* currentBattle = nullptr;

namespace {

constexpr const char* kEnterBigMapHook = "进入大地图时的处理";
constexpr const char* kEnterSceneHook = "进入场景时的处理";
constexpr const char* kSceneScriptFolder = "scene";
constexpr int32_t kSceneNameMs = 2000;

constexpr const char* kLostBackground = "resource/open.png";
constexpr const char* kLostPictureMan = "mirel/pic/各种流程菜单/过场配图/战败00a.png";
constexpr const char* kLostPictureWoman = "mirel/pic/各种流程菜单/过场配图/战败00b.png";

int16_t& stateWord(int index)
{
    return gameData.GameStateWords[index];
}

// Scene n when it is in the table and has tile layers, else null.
const SceneRecord* sceneRecord(int32_t n)
{
    return n < kSceneCapacity ? gameData.scene(n) : nullptr;
}

// The scene's name on arrival: it belongs to the scene itself, so it shows
// only while the scene map holds the focus and no notice floats on the
// screen.  A talk box, a menu or a panel that takes the focus, and the
// notices that float while talks are skipped, do not get the name laid over
// them: the plate waits unseen, with its time stopped, and shows once the
// scene is alone again, for the whole of its time.  It floats and deletes
// itself as any floating box, at once when its scene is gone.  Each time it
// comes into sight it takes a place that covers none of the scene's figures
// (the lead and the people drawn in the view).
class CScenePlate : public CObjMsgBox {
public:
    explicit CScenePlate(const ZYR_Object* scene) : CObjMsgBox(nullptr), sceneId_(scene->getId()) {}
    void draw() override
    {
        const bool now = shown();
        if (now && !inSight_)
            keepOffFigures();
        inSight_ = now;
        if (now)
            CObjMsgBox::draw();
    }
    ZYR_RECT coveredArea() const override { return shown() ? CObjMsgBox::coveredArea() : ZYR_RECT{}; }
    int32_t handle_message(int32_t type, int32_t code, void* data) override
    {
        if (type != MSG_TIMER || code != TIMER_TICK || !getTimer() || data != getTimer())
            return CObjMsgBox::handle_message(type, code, data);
        const uint32_t now = getTicks();
        const uint32_t since = now - lastTick_;
        lastTick_ = now;
        if (!is_object_alive(sceneId_)) {
            close(); // deletes the plate
            return 1;
        }
        if (shown())
            return CObjMsgBox::handle_message(type, code, data);
        // Unseen, it neither grows nor shrinks, and its time to stay waits.
        postponeDeadline(since);
        return 1;
    }

private:
    // Its own place when that covers no figure; else, at the same x, the
    // free place just above or below a figure it meets that lies nearest to
    // its own.  Where no place is free it keeps its own.
    void keepOffFigures()
    {
        if (!currentSceneMap || currentSceneMap->getId() != sceneId_)
            return;
        if (homeY_ < 0)
            homeY_ = y_;
        const int32_t w = int32_t(width_), h = int32_t(height_);
        const std::vector<ZYR_RECT> figures = currentSceneMap->figureRects();
        auto freeAt = [&](int32_t y) {
            if (y < 0 || y + h > kLogicalScreenHeight)
                return false;
            const ZYR_RECT place{x_, y, w, h};
            for (const ZYR_RECT& figure : figures)
                if (rectsMeet(place, figure))
                    return false;
            return true;
        };
        int32_t best = homeY_;
        if (!freeAt(homeY_)) {
            int32_t bestDistance = -1;
            for (const ZYR_RECT& figure : figures) {
                if (figure.x >= x_ + w || figure.x + figure.w <= x_)
                    continue;
                for (const int32_t y : {figure.y - h - kPlateGap, figure.y + figure.h + kPlateGap}) {
                    const int32_t distance = std::abs(y - homeY_);
                    if (freeAt(y) && (bestDistance < 0 || distance < bestDistance)) {
                        best = y;
                        bestDistance = distance;
                    }
                }
            }
        }
        moveTo(x_, best);
    }

    bool shown() const
    {
        return currentFocusedObj && currentFocusedObj->getId() == sceneId_ && !aNoticeFloats();
    }
    // Another box floats in the boxes' layer (a notice shown while talks
    // are skipped).
    bool aNoticeFloats() const
    {
        const ObjectList& list = DrawLayer[LAYER_MSGBOXES];
        for (const ListNode* n = list.head.next; n != &list.tail; n = n->next) {
            const auto* object = static_cast<const ZYR_Object*>(n->data);
            if (object == this || object->getKind() != KIND_MSGBOX || !object->isVisible())
                continue;
            const auto* box = static_cast<const CObjMsgBox*>(object);
            if (box->getPhase() != 0 && !dynamic_cast<const CScenePlate*>(box))
                return true;
        }
        return false;
    }

    // Between the plate and a figure it is moved off.
    static constexpr int32_t kPlateGap = 2;

    uint32_t sceneId_;
    uint32_t lastTick_ = getTicks();
    // Its place as laid out, and whether it was in sight at the last frame.
    int32_t homeY_ = -1;
    bool inSight_ = false;
};

void showScenePlate(const ZYR_Object* scene, const char* name)
{
    // A box that would not float would never delete itself.
    if (showingSkipped())
        return;
    const ZYR_COLOR yellow(255, 255, 0, 255);
    auto* plate = new CScenePlate(scene);
    try {
        plate->showFloating(name, &yellow, kSceneNameMs, nullptr);
    } catch (...) {
        plate->selfDeleting = false;
        delete plate;
        throw;
    }
}

void fadeToBlack()
{
    inst_fadeToBlack(nullptr);
}

int32_t enterWorldMap()
{
    // The scene being left chooses the music; the first world map plays its own.
    if (currentSceneMap) {
        const SceneRecord* left = gameData.scene(currentSceneMap->mapNumber);
        if (left && (*left)[SceneField::ExitMusic] >= 0)
            playMusic((*left)[SceneField::ExitMusic]);
    } else {
        playMusic(kWorldMusic);
    }
    deleteCurrentMaps();
    writeLog("Enter big map.\n");
    stateWord(StateWord::currentPlace) = Place::WorldMap;
    fadeToBlack();
    currentWorldMap = new CObjBigMap();
    currentWorldMap->activate();
    callScriptInt(kEnterBigMapHook, 0);
    return 1;
}

int32_t enterCurrentScene()
{
    const int32_t scene = stateWord(StateWord::currentScene);
    const SceneRecord* record = sceneRecord(scene);
    if (!record) {
        // A scene number from a save or an event that names no scene: the
        // game stays where it is rather than reading outside the tables.
        logWarning("Scene %d does not exist (%u scenes): it is not entered.\n", scene, gameData.sceneCount);
        return 1;
    }
    writeLog("Enter scene %d.\n", scene);
    stateWord(StateWord::currentPlace) = Place::Scene;
    deleteCurrentMaps();
    currentSceneMap = new CObjSceneMap(int16_t(scene));
    if ((*record)[SceneField::EntryMusic] >= 0)
        playMusic((*record)[SceneField::EntryMusic]);
    fadeToBlack();
    currentSceneMap->activate();
    const std::string name = shownSceneName(scene);
    showScenePlate(currentSceneMap, name.c_str());
    callScriptInt(kEnterSceneHook, 1, scene);
    char entryScript[64];
    std::snprintf(entryScript, sizeof entryScript, "%s/scene%04d_enter", kSceneScriptFolder, scene);
    callScriptIntOptional(entryScript, 1, scene);
    return 1;
}

// A near-black screen-sized picture (pure black is the transparent colour).
CGraphInterface* nearBlackPicture()
{
    CGraphInterface* picture = createSurface(kLogicalScreenWidth, kLogicalScreenHeight, 0);
    picture->fillRect(0, 0, kLogicalScreenWidth, kLogicalScreenHeight, 1, 1, 1, 255);
    return picture;
}

int32_t showGameLost()
{
    writeLog("Game lose.\n");
    stateWord(StateWord::currentPlace) = Place::Ending;
    deleteCurrentMaps();

    const RoleRecord* leadRole = gameData.role(0);
    const bool woman = leadRole && (*leadRole)[RoleField::Sex] != 0;
    const char* defeat = woman ? kLostPictureWoman : kLostPictureMan;
    std::unique_ptr<CGraphInterface> picture(loadImageSurface(kLostBackground));
    std::unique_ptr<CGraphInterface> defeatPicture(loadImageSurface(defeat));
    if (picture && defeatPicture) {
        defeatPicture->blitTo(picture.get(), 0, 0);
    } else {
        logWarning("%s cannot be loaded: the lost game shows a black picture.\n", picture ? defeat : kLostBackground);
        picture.reset(nearBlackPicture());
    }

    OwnedObject<CObjPicBox> box;
    box.reset(new CObjPicBox(nullptr));
    box->put_obj_to_layer(LAYER_SCREENS);
    box->set_position(0, 0);
    box->setPicture(picture.get());
    waitForKey(false, 0);
    return 1;
}

} // namespace

void deleteCurrentMaps()
{
    CObjSceneMap* scene = currentSceneMap;
    currentSceneMap = nullptr;
    delete scene;
    CObjBigMap* world = currentWorldMap;
    currentWorldMap = nullptr;
    delete world;
}

int32_t enterBigMap()
{
    return ScreenRoot ? ScreenRoot->send_message(MSG_GAME, GAME_ENTER_BIGMAP, nullptr) : 0;
}

void enterScene(int32_t scene)
{
    if (scene != -1) {
        const SceneRecord* record = sceneRecord(scene);
        if (!record)
            return;
        stateWord(StateWord::currentScene) = int16_t(scene);
        stateWord(StateWord::sceneX) = stateWord(StateWord::sceneViewX) = (*record)[SceneField::StartX];
        stateWord(StateWord::sceneY) = stateWord(StateWord::sceneViewY) = (*record)[SceneField::StartY];
        stateWord(StateWord::worldX) = (*record)[SceneField::Entrance1X];
        stateWord(StateWord::worldY) = (*record)[SceneField::Entrance1Y];
        stateWord(StateWord::sceneFacing) = stateWord(StateWord::worldFacing);
        stateWord(StateWord::worldFacing) = int16_t(3 - stateWord(StateWord::worldFacing));
    }
    if (ScreenRoot)
        ScreenRoot->send_message(MSG_GAME, GAME_ENTER_SCENE, nullptr);
}

int32_t handleModeMessage(int32_t type, int32_t code, void*)
{
    if (type != MSG_GAME)
        return 0;
    switch (code) {
    case GAME_ENTER_BIGMAP:
        return enterWorldMap();
    case GAME_ENTER_SCENE:
        return enterCurrentScene();
    case GAME_LOSE:
        return showGameLost();
    default:
        return 0;
    }
}
