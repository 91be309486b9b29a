/*
 * Shows the world picture with a button for the scenes that have an entrance on the world map, and
 * takes the lead to the one chosen. openCarriage builds everything into the global carriageView,
 * runs the holder's modal loop and acts on the result once the loop ends; teardown releases it all
 * on the way out. While the loop runs, onCarriageMessage draws the picture, scrolls the view and
 * records a choice in `chosen`, which the list can also set. Scene positions are kept in picture
 * pixels; placeSceneIcons subtracts the view from them, so the buttons follow a scroll only once
 * it has run.
 */
#include "screens/menus/carriage.h"

#include "base/log.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"
#include "graphics/surface_factory.h"
#include "platform/sdl_platform.h"
#include "screens/menus/panel_board.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_animation.h"
#include "ui/loop/obj_timer.h"
#include "ui/loop/tile_geometry.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_radio_button.h"
#include "world/records/description_texts.h"
#include "world/maps/lead_role.h"
#include "world/maps/map_state.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/saves/save_game.h"

#include <algorithm>
#include <memory>
#include <string>

CarriageView carriageView;

namespace {

constexpr const char* kWorldPicture = "resource/world map.png";
// Half the projected map's extent: carriagePlace maps an x offset of -8640..8640 onto the
// picture's width and a y offset of 0..8640 onto its height.
constexpr int32_t kHalfWidth = 8640;
constexpr int32_t kHalfHeight = 4320;
constexpr int32_t kTimerMs = 100;
constexpr int32_t kEdge = 20;
constexpr int32_t kEdgeStep = 50;
constexpr int32_t kKeyStep = 100;
constexpr int32_t kAutoSlot = 11;
constexpr int32_t kSmallestListSize = 14;
const ZYR_RECT kTipPlace{264, 444, 370, 35};
constexpr const char* kDragHint = "提示：鼠标拖拽可以滚屏";

// The scene's name as rich text to draw (shownSceneName).
std::string sceneName(int32_t scene)
{
    return shownSceneName(scene);
}

// False for a number without a record as well as for a scene whose entry condition is not 0, so
// callers may pass an unchecked number.
bool enterable(int32_t scene)
{
    const SceneRecord* record = gameData.scene(scene);
    return record && (*record)[SceneField::EntryCondition] == 0;
}

// An entrance of (0, 0) stands for none; one zero coordinate, as in (0, 37), still counts as an
// entrance.
bool positioned(const SceneRecord& record)
{
    return record[SceneField::Entrance1X] != 0 || record[SceneField::Entrance1Y] != 0;
}

// An entrance cell on the world map: the carriage leaves the lead there, and
// the game can be saved only from a cell of the map.
bool entranceOnWorldMap(const SceneRecord& record)
{
    const int32_t x = record[SceneField::Entrance1X], y = record[SceneField::Entrance1Y];
    return x >= 0 && x < kWorldMapSize && y >= 0 && y < kWorldMapSize;
}

void showTip(const char* text)
{
    CarriageView& v = carriageView;
    if (!v.tipBox)
        return;
    const ZYR_COLOR white(255, 255, 255, 255);
    v.tipBox->showText(text, &white, &kTipPlace);
}

// Puts a picture point in the middle of the 640 x 480 window. The result is not clamped, so near
// the picture's edge the view may reach past it.
void centreOn(int32_t x, int32_t y)
{
    CarriageView& v = carriageView;
    v.viewX = x - 320;
    v.viewY = y - 240;
}

// Runs the name list inside the click message that opened it. A choice is only recorded here;
// openCarriage enters the scene after the modal loop has ended.
void chooseFromList()
{
    CarriageView& v = carriageView;
    v.listButton->set_visible(false);
    // The draw notice paints this surface for as long as the pointer is set, so the pointer goes
    // back to null as soon as the surface is deleted.
    v.listBackground = loadImageSurface(panelPicture("底图/队伍信息栏底板Db.png").c_str());
    CObjMenu menu(0);
    menu.setStyle(2);
    menu.set_position(2, 40);
    menu.set_size(100, 430);
    // The board's 100 pixels hold names of eight bytes; a five-character
    // name takes a smaller size rather than lie past the screen's left edge.
    menu.smallestFontSize = kSmallestListSize;
    menu.tooltipRect = kTipPlace;
    const ZYR_COLOR unset;
    for (int32_t scene : v.positioned) {
        const bool open = enterable(scene);
        // Closed scenes are listed too, disabled and with a reason, which keeps a menu index equal
        // to the index in `positioned`.
        menu.addItem(sceneName(scene).c_str(), open ? nullptr : "暂不能进入该场景", &unset, open ? 1 : 0);
    }
    // The list's tooltips take the tip bar while it is open: the drag hint
    // steps aside and comes back with the map.
    if (v.tipBox)
        v.tipBox->close();
    const int32_t chosen = menu.show(true, false, true);
    showTip(kDragHint);
    delete v.listBackground;
    v.listBackground = nullptr;
    if (chosen >= 0 && chosen < int32_t(v.positioned.size()) && enterable(v.positioned[size_t(chosen)])) {
        const int32_t scene = v.positioned[size_t(chosen)];
        if (v.group)
            v.group->set_visible(false);
        // The view moves to the scene first, so that the figure, played at the window's centre
        // (320, 240), walks at the scene's place on the picture.
        centreOn(v.sceneX[size_t(scene)], v.sceneY[size_t(scene)]);
        int32_t frames[7];
        for (int32_t f = 0; f < 7; ++f)
            frames[f] = worldFigureBase + f;
        CObjAnimation walk(7, frames);
        walk.put_obj_to_layer(LAYER_MENUS);
        walk.playAndWait(320, 240, 200);
        v.chosen = scene;
        if (v.holder)
            v.holder->end_modal_loop();
    }
    if (v.listButton)
        v.listButton->set_visible(true);
}

// Runs through the guard in openCarriage, on a return as well as on an exception. The objects made
// with the holder as parent go before the holder itself. Resetting the struct clears the deleted
// pointers, and the null holder makes onCarriageMessage ignore later messages.
void teardown()
{
    CarriageView& v = carriageView;
    delete v.timer;
    delete v.group;
    for (CObjButton* button : v.buttons)
        delete button;
    delete v.listButton;
    delete v.tipBox;
    delete v.holder;
    delete v.world;
    delete v.title;
    delete v.listBackground;
    v = CarriageView{};
    for (int32_t layer = LAYER_SCREENS; layer <= LAYER_ANIMATION_SCRIPTS; ++layer)
        setLayerVisible(layer, true);
}

} // namespace

void carriagePlace(int32_t x, int32_t y, int32_t w, int32_t h, int32_t bw, int32_t bh, int32_t* px, int32_t* py)
{
    // The offset is measured from cell (0, 0), whose x lies at the middle of the picture's width.
    // On a 1728 x 864 picture an offset of (0, 4320) gives 8640 * 1728 / 17280 = 864 and 4320 *
    // 864 / 8640 = 432, before half the button's size is taken off. The 64-bit products leave room
    // for large pictures.
    const GridPoint offset = tile_delta_to_screen(0, 0, x, y);
    *px = int32_t((int64_t(kHalfWidth) + offset.x) * w / (2 * kHalfWidth)) - bw / 2;
    *py = int32_t(int64_t(offset.y) * h / (2 * kHalfHeight)) - bh / 2;
}

// Compares the bytes of the shown names, not the scene numbers; scenes with equal names may come
// out in either order.
bool compareSceneNames(int32_t a, int32_t b)
{
    return sceneName(a) < sceneName(b);
}

void clampCarriageView()
{
    CarriageView& v = carriageView;
    if (!v.world)
        return;
    // A picture 1000 pixels wide allows viewX from 0 to 360; the inner max keeps the upper limit
    // from dropping below 0 on a picture smaller than the window.
    v.viewX = std::clamp(v.viewX, 0, std::max(0, v.world->width - 640));
    v.viewY = std::clamp(v.viewY, 0, std::max(0, v.world->height - 480));
}

namespace {

// A scene's name never stands on the lead's figure: one that does moves to
// the first place beside him (below his feet, above his head, right, left)
// clear of him and of the other names; it stays where the places run out.
void keepNamesOffTheLead(const std::vector<int32_t>& placed, const ZYR_RECT& figure)
{
    CarriageView& v = carriageView;
    for (int32_t scene : placed) {
        CObjButton* button = v.buttons[size_t(scene)];
        const ZYR_RECT at = button->get_rect();
        if (!rectsMeet(at, figure))
            continue;
        // The one-pixel gap keeps the moved name off the figure. With the figure at y 100 and 50
        // high, a name 20 high goes to y 151 below or y 79 above.
        const ZYR_RECT places[] = {{at.x, figure.y + figure.h + 1, at.w, at.h},
                                   {at.x, figure.y - at.h - 1, at.w, at.h},
                                   {figure.x + figure.w + 1, at.y, at.w, at.h},
                                   {figure.x - at.w - 1, at.y, at.w, at.h}};
        for (const ZYR_RECT& place : places) {
            bool clear = true;
            // The others are tested where they stand now, so names moved earlier in the loop count
            // at their new places.
            for (int32_t other : placed)
                if (other != scene && rectsMeet(place, v.buttons[size_t(other)]->get_rect()))
                    clear = false;
            if (clear) {
                button->set_position(place.x, place.y);
                break;
            }
        }
    }
}

} // namespace

void placeSceneIcons()
{
    CarriageView& v = carriageView;
    // A scene at picture x 1000 under a view at 680 lands at screen x 320. Only scenes in
    // `positioned` are moved, so that list must be filled before the first call.
    for (int32_t scene : v.positioned)
        v.buttons[size_t(scene)]->set_position(v.sceneX[size_t(scene)] - v.viewX, v.sceneY[size_t(scene)] - v.viewY);
    if (v.group)
        v.group->spreadButtons();
    requestFullRedraw();
}

int32_t openCarriage()
{
    if (gameData.GameStateWords[StateWord::currentPlace] != Place::WorldMap) {
        panelNotice("只有在大地图下才可以使用马车功能");
        return 0;
    }
    CarriageView& v = carriageView;
    v = CarriageView{};
    v.world = loadImageSurface(kWorldPicture);
    if (!v.world) {
        panelNotice("大地图图片未找到，请检查游戏是否完整。");
        return 0;
    }
    // Declared only once the picture is loaded: the refusals above have nothing to release. From
    // here on, every way out runs teardown.
    struct Teardown {
        ~Teardown() { teardown(); }
    } guard;
    v.title = loadImageSurface(panelPicture("标题贴图/logo-C21马车.png").c_str());
    v.chosen = -1;

    v.holder = new ZYR_Object(KIND_HOLDER, nullptr);
    v.holder->set_name("worldmap");
    v.holder->put_obj_to_layer(LAYER_PANELS);
    v.holder->set_size(640, 480);
    v.holder->set_enabled(true);
    v.holder->set_visible(true);
    v.holder->set_message_hook(onCarriageMessage);
    v.tipBox = new CObjMsgBox(v.holder);
    v.timer = new CObjTimer(kTimerMs, v.holder);

    const int32_t sceneCount = int32_t(gameData.sceneCount);
    v.sceneX.assign(size_t(sceneCount), 0);
    v.sceneY.assign(size_t(sceneCount), 0);
    // These three are indexed by scene number, while the radio group and `positioned` hold only
    // the scenes that are shown; an index into one is no index into the other.
    v.buttons.assign(size_t(sceneCount), nullptr);
    v.listButton = new CObjButton();
    v.listButton->setPictureFiles(panelPicture("按键贴图/按键21-马车-1显示列表a.png").c_str(),
                                  panelPicture("按键贴图/按键21-马车-1显示列表b.png").c_str(),
                                  panelPicture("按键贴图/按键21-马车-1显示列表b.png").c_str());
    v.listButton->set_parent(v.holder);
    v.listButton->set_position(540, 10);
    v.listButton->setHotKey('1');
    v.listButton->set_visible(true);
    v.listButton->set_enabled(true);

    const ZYR_COLOR unset, dim(1, 1, 1, 95), white(255, 255, 255, 255);
    // A scene not yet open: its name in a plain grey, readable on the map.
    const ZYR_COLOR closed = paletteColor(254, 255);
    // The lead's figure on the picture, where no name may stand.
    int32_t leadX = 0, leadY = 0;
    // A button size of 0 x 0 gives the lead's point itself, with no centring shift.
    carriagePlace(gameData.GameStateWords[StateWord::worldX], gameData.GameStateWords[StateWord::worldY],
                  v.world->width, v.world->height, 0, 0, &leadX, &leadY);
    ZYR_RECT figure = pictureRect(findPicture(worldFigureBase));
    figure.x += leadX;
    figure.y += leadY;
    std::vector<int32_t> placed;
    for (int32_t scene = 0; scene < sceneCount; ++scene) {
        const SceneRecord& record = gameData.SceneTable[scene];
        auto* button = new CObjButton();
        // Stored before anything else is done with it, so that teardown deletes it. Scenes left
        // out keep a hidden, disabled button, which leaves no null entry in the vector.
        v.buttons[size_t(scene)] = button;
        if (!positioned(record)) {
            button->set_enabled(false);
            button->set_visible(false);
            continue;
        }
        if (!entranceOnWorldMap(record)) {
            logWarning("The carriage leaves out scene %d (%s): its entrance (%d, %d) is not on the world map.\n",
                       int(scene), sceneName(scene).c_str(), int(record[SceneField::Entrance1X]),
                       int(record[SceneField::Entrance1Y]));
            button->set_enabled(false);
            button->set_visible(false);
            continue;
        }
        button->setCaption(sceneName(scene).c_str());
        button->setFont(nullptr, 16);
        button->fitToCaption();
        button->setFillColors(unset, dim, dim);
        button->setBorderColors(unset, white, white);
        // Only the colour differs: a closed scene's button stays enabled, so selecting it can
        // still show the tip that it cannot be entered.
        if (record[SceneField::EntryCondition] != 0)
            button->setTextColors(closed, closed, closed);
        carriagePlace(record[SceneField::Entrance1X], record[SceneField::Entrance1Y], v.world->width,
                      v.world->height, int32_t(button->getWidth()), int32_t(button->getHeight()),
                      &v.sceneX[size_t(scene)], &v.sceneY[size_t(scene)]);
        // Until the loop below has stored the final places, the buttons stand at picture
        // coordinates, the same ones `figure` uses. That is what lets keepNamesOffTheLead compare
        // the two.
        button->set_position(v.sceneX[size_t(scene)], v.sceneY[size_t(scene)]);
        button->set_enabled(true);
        button->set_visible(false);
        placed.push_back(scene);
    }
    std::vector<CObjButton*> groupButtons;
    for (int32_t scene : placed)
        groupButtons.push_back(v.buttons[size_t(scene)]);
    v.group = new CObjRadioButton(v.holder, groupButtons);
    v.group->set_visible(true);
    v.group->set_enabled(true);
    v.group->spreadButtons();
    keepNamesOffTheLead(placed, figure);
    for (int32_t scene : placed) {
        // Spreading and clearing the figure may have moved the buttons, so their places are read
        // back; placeSceneIcons would otherwise return them to the computed ones.
        v.sceneX[size_t(scene)] = v.buttons[size_t(scene)]->getX();
        v.sceneY[size_t(scene)] = v.buttons[size_t(scene)]->getY();
        v.buttons[size_t(scene)]->set_visible(true);
    }
    // Each name is its button's caption alone: written on the picture as
    // well, a pixel off the caption and in gold under a closed scene's grey,
    // it would show twice, smeared.

    v.positioned = placed;
    std::sort(v.positioned.begin(), v.positioned.end(), compareSceneNames);

    // Must stay unclamped until the figure is drawn: its surface is laid at the view's corner with
    // the figure at (320, 240). For leadX 1000 the view starts at 680, and 680 + 320 is the lead's
    // place again.
    centreOn(leadX, leadY);
    if (std::unique_ptr<CGraphInterface> lead{createSurface(640, 480, 1)}) {
        lead->drawPic(320, 240, worldFigureBase, 255, 0);
        lead->blitTo(v.world, v.viewX, v.viewY);
    }

    for (int32_t layer = LAYER_SCREENS; layer <= LAYER_ANIMATION_SCRIPTS; ++layer)
        setLayerVisible(layer, false);
    placeSceneIcons();
    showTip(kDragHint);
    v.holder->set_focus(true);
    // Returns after a choice or Escape has ended the loop; `chosen` is still -1 if no scene was
    // picked.
    v.holder->run_modal_loop();

    const int32_t scene = v.chosen;
    if (scene < 0 || !enterable(scene) || !entranceOnWorldMap(gameData.SceneTable[scene]))
        return 1;
    const SceneRecord& record = gameData.SceneTable[scene];
    // Shown again here because teardown does so only when this function is left, which is after
    // enterScene.
    for (int32_t layer = LAYER_SCREENS; layer <= LAYER_ANIMATION_SCRIPTS; ++layer)
        setLayerVisible(layer, true);
    // The order matters: the lead is moved to the entrance first, so that the automatic save holds
    // him there, and the save is made before the scene is entered.
    gameData.GameStateWords[StateWord::worldX] = record[SceneField::Entrance1X];
    gameData.GameStateWords[StateWord::worldY] = record[SceneField::Entrance1Y];
    saveGame(kAutoSlot);
    enterScene(scene);
    return 1;
}

int32_t onCarriageMessage(int32_t type, int32_t code, void* data)
{
    CarriageView& v = carriageView;
    if (!v.holder)
        return 0;
    if (type == MSG_NOTICE && code == NOTICE_BEFORE_DRAW) {
        if (ScreenSurface && v.world) {
            const ZYR_RECT window{v.viewX, v.viewY, 640, 480};
            const ZYR_RECT at{0, 0, 640, 480};
            const ZYR_COLOR beyond(1, 0, 0, 255); // shown past the picture's edge while dragging
            // Painted from back to front: the fill, the picture's visible part, the title at the
            // top right, then the list's background while the list is open.
            ScreenSurface->fillRect(&at, &beyond);
            v.world->blitTo(ScreenSurface, &window, &at);
            if (v.title)
                v.title->blitTo(ScreenSurface, 640 - v.title->width, 0);
            if (v.listBackground)
                v.listBackground->blitTo(ScreenSurface, 0, 0);
        }
        return 0;
    }
    if (type == MSG_NOTICE && code == NOTICE_CLICKED && data == v.listButton) {
        chooseFromList();
        return 1;
    }
    if (type == MSG_NOTICE && code == NOTICE_RADIO_SELECT && data == v.group) {
        const int32_t index = v.group->current;
        if (index >= 0 && size_t(index) < v.buttons.size()) {
            // The group's index counts only its own buttons, so the scene is found through the
            // button. With scenes 0, 2 and 5 shown, index 1 is the button of scene 2.
            const auto it = std::find(v.buttons.begin(), v.buttons.end(), v.group->getButton(index));
            const int32_t scene = int32_t(it - v.buttons.begin());
            showTip(enterable(scene) ? "" : "暂时不能进入该场景");
        }
        return 1;
    }
    if (type == MSG_NOTICE && code == NOTICE_RADIO_CHOSEN && data == v.group) {
        CObjButton* button = v.group->getButton(v.group->chosen);
        const auto it = std::find(v.buttons.begin(), v.buttons.end(), button);
        if (!button || it == v.buttons.end())
            return 1;
        const int32_t scene = int32_t(it - v.buttons.begin());
        if (!enterable(scene)) {
            // A closed scene's choice is taken back in the group and the loop goes on.
            v.group->current = -1;
            v.group->chosen = -1;
            v.group->refreshLooks();
            return 1;
        }
        v.chosen = scene;
        v.holder->end_modal_loop();
        return 1;
    }
    if (type == MSG_TIMER) {
        int x = 0, y = 0;
        getMouseState(&x, &y);
        // The outermost pixels do not scroll. With the edge zones below, that leaves x 1..20 and
        // 620..638, and y 1..20 and 460..478.
        if (x < 1 || x > 638 || y < 1 || y > 478)
            return 1;
        int32_t nx = v.viewX, ny = v.viewY;
        if (x <= kEdge)
            nx -= kEdgeStep;
        else if (x > 639 - kEdge)
            nx += kEdgeStep;
        if (y <= kEdge)
            ny -= kEdgeStep;
        else if (y > 479 - kEdge)
            ny += kEdgeStep;
        if (!carriageMouseScroll || (nx == v.viewX && ny == v.viewY))
            return 1;
        const int32_t oldX = v.viewX, oldY = v.viewY;
        v.viewX = nx;
        v.viewY = ny;
        clampCarriageView();
        // At the picture's edge clamping undoes the step, and the icons are then not placed and
        // redrawn on every tick.
        if (v.viewX != oldX || v.viewY != oldY)
            placeSceneIcons();
        return 1;
    }
    const int32_t key = pressedKey(type, code, data);
    if (key == KEYSYM_ESCAPE) {
        v.holder->end_modal_loop();
        return 1;
    }
    if (key == KEYSYM_UP || key == KEYSYM_DOWN || key == KEYSYM_LEFT || key == KEYSYM_RIGHT) {
        v.viewY += key == KEYSYM_UP ? -kKeyStep : key == KEYSYM_DOWN ? kKeyStep : 0;
        v.viewX += key == KEYSYM_LEFT ? -kKeyStep : key == KEYSYM_RIGHT ? kKeyStep : 0;
        clampCarriageView();
        placeSceneIcons();
        return 1;
    }
    // Other keys go on to the holder's children, which is how the list button's hot key '1' can
    // reach it.
    if (key >= 0)
        return v.holder->send_message_to_children(type, code, data);
    if (type == MSG_MOUSE && data) {
        const auto* at = static_cast<const MouseMessageData*>(data);
        if (code == MOUSE_LDOWN) {
            v.dragging = true;
            v.grabX = at->x;
            v.grabY = at->y;
            v.grabViewX = v.viewX;
            v.grabViewY = v.viewY;
        } else if (code == MOUSE_MOVE && v.dragging) {
            // The view moves against the pointer, measured from where the drag began: grabbed at x
            // 300 with the view at 1000, a pointer at 250 gives 1050. Dragging may pass the
            // picture's edge; the release clamps the view.
            v.viewX = v.grabViewX + v.grabX - at->x;
            v.viewY = v.grabViewY + v.grabY - at->y;
            placeSceneIcons();
        } else if (code == MOUSE_LUP && v.dragging) {
            v.dragging = false;
            clampCarriageView();
            placeSceneIcons();
        }
    }
    return 0;
}
