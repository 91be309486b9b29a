// The picture menu's tables, its life, its groups, hit tests, hot keys, input
// and drawing.  The main panel and the sub-screen pictures are in
// q_menu_panel.cpp, the functions in q_menu_functions.cpp.
#include "screens/menus/q_menu.h"
#include "screens/menus/menu_functions.h"

#include "files/settings.h"
#include "graphics/surface_factory.h"
#include "platform/audio.h"
#include "platform/sdl_platform.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_timer.h"
#include "world/maps/big_map.h"
#include "world/maps/map_state.h"
#include "world/maps/scene_map.h"
#include "world/media/role_buttons.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

const char* const kMainMenuPictures = "mirel/pic/主菜单界面及其子界面/";

// The order of the rows is fixed by layoutGroups, which addresses them by number: 0 to 6 are the
// role buttons without a selected member, 7 to 9 those with one, 10 to 17 the side buttons and 18
// to 27 the right column. Rows 7 to 9 may reuse the places and the keys 1 to 3 of the first rows
// because the two sets are never laid out together.
const MenuButtonRow MenuButtonDef[kMenuButtonCount] = {
    {310, 206, '1', "主菜单按键A01医疗b.png", MenuFunction::Heal},
    {315, 260, '2', "主菜单按键A02解毒b.png", MenuFunction::Detox},
    {295, 314, '3', "主菜单按键A03装备b.png", MenuFunction::Equipment},
    {243, 351, '4', "主菜单按键A04运功b.png", MenuFunction::SkillEquip},
    {188, 364, '5', "主菜单按键A05吐纳b.png", MenuFunction::LevelUp},
    {134, 351, '6', "主菜单按键A06孤身b.png", MenuFunction::DismissAll},
    {82, 314, '7', "主菜单按键A07传书b.png", MenuFunction::Summon},
    {315, 260, '1', "主菜单按键A11详细b.png", MenuFunction::Status},
    {295, 314, '2', "主菜单按键A12练体b.png", MenuFunction::AssignPoints},
    {243, 351, '3', "主菜单按键A13休养b.png", MenuFunction::Rest},
    {546, 72, 'k', "主菜单按键C08设置b.png", MenuFunction::Settings},
    {470, 142, 'a', "主菜单按键C01马车b.png", MenuFunction::Carriage},
    {507, 182, 's', "主菜单按键C02任务b.png", MenuFunction::Tasks},
    {506, 256, 'd', "主菜单按键C03传奇b.png", MenuFunction::Legends},
    {542, 296, 'f', "主菜单按键C04绛霓b.png", MenuFunction::Companions},
    {506, 336, 'g', "主菜单按键C05点歌b.png", MenuFunction::Ktv},
    {470, 376, 'h', "主菜单按键C06对战b.png", MenuFunction::Arena},
    {506, 416, 'j', "主菜单按键C07录像b.png", MenuFunction::Replays},
    {595, 0, 'q', "主菜单按键B01存档b.png", MenuFunction::Save},
    {595, 40, 'w', "主菜单按键B02读档b.png", MenuFunction::Load},
    {595, 80, 'e', "主菜单按键B03初始b.png", MenuFunction::Title},
    {595, 120, 'r', "主菜单按键B04离开b.png", MenuFunction::Quit},
    {595, 160, 't', "主菜单按键B05帮助b.png", MenuFunction::Help},
    {600, 261, 'z', "主菜单按键D01重要b.png", MenuFunction::StoryItems},
    {600, 301, 'x', "主菜单按键D02兵甲b.png", MenuFunction::Weapons},
    {600, 341, 'c', "主菜单按键D03秘笈b.png", MenuFunction::Books},
    {600, 381, 'v', "主菜单按键D04丹药b.png", MenuFunction::Medicines},
    {600, 421, 'b', "主菜单按键D05暗器b.png", MenuFunction::HiddenWeapons},
};

namespace {

constexpr int32_t kFlush = 10000;

// No row for the equipment view; empty names have no picture.
const MenuFunctionRow kMenuFunctionDef[] = {
    {MenuFunction::None, 0, 0, "", ""},
    {MenuFunction::Heal, kFlush, 0, "队伍信息栏底板A", "logo-C11医疗"},
    {MenuFunction::Detox, kFlush, 0, "队伍信息栏底板A", "logo-C12解毒"},
    {MenuFunction::SkillEquip, kFlush, kFlush, "队伍信息栏底板B", "logo-C14运功"},
    {MenuFunction::LevelUp, kFlush, 0, "队伍信息栏底板A", "logo-C15吐纳"},
    {MenuFunction::DismissAll, 0, 0, "", ""},
    {MenuFunction::Summon, 0, 0, "", ""},
    {MenuFunction::Status, 0, 0, "", ""},
    {MenuFunction::AssignPoints, kFlush, kFlush, "队伍信息栏底板B2", "logo-C16练体"},
    {MenuFunction::Rest, 0, 0, "", ""},
    {MenuFunction::Settings, 0, 0, "", ""},
    {MenuFunction::Carriage, 0, 0, "", ""},
    {MenuFunction::Tasks, 0, 0, "队伍信息栏底板E2", "logo-C22任务"},
    {MenuFunction::Legends, 0, 0, "", ""},
    {MenuFunction::Companions, 0, 0, "", ""},
    {MenuFunction::Ktv, 0, 0, "队伍信息栏底板E", "logo-C23点歌"},
    {MenuFunction::Arena, 0, 0, "队伍信息栏底板E2", "logo-C24对战"},
    {MenuFunction::Replays, 0, 0, "队伍信息栏底板E2", "logo-C25录像"},
    {MenuFunction::Save, 0, 0, "队伍信息栏底板F", "logo-C31存档"},
    {MenuFunction::Load, 0, 0, "队伍信息栏底板F", "logo-C32读档"},
    {MenuFunction::Title, 0, 0, "", ""},
    {MenuFunction::Quit, 0, 0, "", ""},
    {MenuFunction::Help, 0, 0, "队伍信息栏底板F", "logo-C33帮助"},
    {MenuFunction::StoryItems, 0, 0, "队伍信息栏底板G", "logo-C41重要"},
    {MenuFunction::Weapons, 0, 0, "队伍信息栏底板G", "logo-C42兵甲"},
    {MenuFunction::Books, 0, 0, "队伍信息栏底板G", "logo-C43秘笈"},
    {MenuFunction::Medicines, 0, 0, "队伍信息栏底板G", "logo-C44丹药"},
    {MenuFunction::HiddenWeapons, 0, 0, "队伍信息栏底板G", "logo-C45暗器"},
};

constexpr int32_t kHeadSize = 36;
constexpr int32_t kPortraitX = 141, kPortraitY = 182;
// Only keys below this are compared with the hot keys, which are all plain ASCII characters.
constexpr int32_t kKeyboardLimit = 128;
constexpr int kSlipSounds = 7;

// Bounded by kHeadPlaces, so a slot below this count can index headPositions.
int32_t partySize()
{
    return std::clamp(gameData.teamMemberCount, 0, kHeadPlaces);
}

// A message without data gives 0, which matches no hot key.
int32_t pressedKey(void* data)
{
    return data ? static_cast<const KeyMessageData*>(data)->key : 0;
}

void playPressSound()
{
    if (EnableButtonSound)
        playSoundFile("mirel/sound/press0001.wav");
}

void playSlipSound()
{
    if (!EnableButtonSound)
        return;
    char path[40];
    // The remainder is 0 to 6, so the files are slip0001.wav to slip0007.wav. The format has room
    // for one varying digit only, so more than nine sounds would need another pattern.
    std::snprintf(path, sizeof path, "mirel/sound/slip000%d.wav", std::rand() % kSlipSounds + 1);
    playSoundFile(path);
}

} // namespace

const int16_t headPositions[kHeadPlaces][2] = {
    {16, 240},  {39, 164},  {3, 148},   {43, 128},  {92, 115},  {128, 94},  {95, 58},   {43, 68},
    {4, 72},    {0, 36},    {23, 0},    {60, 20},   {109, 14},  {155, 0},   {188, 36},  {224, 18},
    {265, 51},  {275, 55},  {291, 102}, {342, 87},  {378, 87},  {414, 51},
};

// Null means that the function has no row at all. A row with empty names is a different answer:
// the function is known but has no picture, as for MenuFunction::None.
const MenuFunctionRow* findMenuFunction(int32_t function)
{
    for (const MenuFunctionRow& row : kMenuFunctionDef)
        if (row.function == function)
            return &row;
    return nullptr;
}

// Needs both the place word and the map object: a scene place without a currentSceneMap gives null
// and does not fall back to the world map.
ZYR_Object* currentPlaceMap()
{
    const int16_t place = gameData.GameStateWords[StateWord::currentPlace];
    if (place == Place::Scene && currentSceneMap)
        return currentSceneMap;
    if (place == Place::WorldMap && currentWorldMap)
        return currentWorldMap;
    return nullptr;
}

void showCurrentMap()
{
    if (ZYR_Object* map = currentPlaceMap())
        map->set_visible(true);
}

void clearPictureList(std::vector<CGraphInterface*>& pictures)
{
    for (CGraphInterface* picture : pictures)
        delete picture;
    pictures.clear();
}

CompletionFigures completionFigures()
{
    // A negative companion count is taken as 0, as the conversion to unsigned would otherwise make
    // it huge.
    const uint32_t count = gameData.itemCount + uint32_t(std::max(gameData.companionCount, 0));
    if (count == 0)
        return {};
    // A profile kept from a larger data folder, or damaged, may hold numbers
    // past the item table and more companions than there are: those items are
    // not counted, and the figure stops at 100.
    const auto percent = [count](const std::set<int16_t>& items, const std::set<int16_t>& companions) {
        // The set is ordered, so the ids from 0 up to the table's end are one range between two
        // bounds. A table larger than 32767 has no end that fits int16_t, but then no id can lie
        // past it either. With 300 items and 20 companions in all, 45 items and 5 companions give
        // 50 * 100 / 320 = 15.
        const auto pastTable =
            gameData.itemCount > 32767 ? items.end() : items.lower_bound(int16_t(gameData.itemCount));
        const auto inTable = std::distance(items.lower_bound(0), pastTable);
        const uint64_t shown = (uint64_t(inTable) + companions.size()) * 100u / count;
        return uint32_t(std::min<uint64_t>(shown, 100));
    };
    return {percent(gameData.ItemsObtained.thisPlaythrough, gameData.CompanionsMet.thisPlaythrough),
            percent(gameData.ItemsObtained.allPlaythroughs, gameData.CompanionsMet.allPlaythroughs)};
}

// ---------------------------------------------------------------------------
// Life

CObjNewQMenu::CObjNewQMenu() : ZYR_Object(KIND_DIALOG, nullptr)
{
    put_obj_to_layer(LAYER_SCREENS);
    set_name("CObjNewQMenu");
    width_ = kLogicalScreenWidth;
    height_ = kLogicalScreenHeight;
    // Every button keeps its place even when its picture does not load, so an index into
    // buttonPictures is always a MenuButtonDef row; users of the list test for null.
    buttonPictures.resize(kMenuButtonCount, nullptr);
    for (int i = 0; i < kMenuButtonCount; ++i) {
        const std::string path = std::string(kMainMenuPictures) + "主干菜单按键/" + MenuButtonDef[i].picture;
        buttonPictures[size_t(i)] = loadImageSurface(path.c_str());
    }
}

CObjNewQMenu::~CObjNewQMenu()
{
    // The panel goes first, while the menu's own pictures still exist.
    delete subPanel;
    subPanel = nullptr;
    releaseResources();
    clearPictureList(buttonPictures);
    delete background;
    background = nullptr;
    delete surface_;
    surface_ = nullptr;
}

// Frees what rebuild makes anew. The button pictures, the map snapshot and surface_ are not
// touched, as they outlive a rebuild. Pointers are nulled and lists emptied, so it can run again
// at the next rebuild or in the destructor.
void CObjNewQMenu::releaseResources()
{
    delete timer;
    timer = nullptr;
    for (auto& list : heads)
        clearPictureList(list);
    for (CGraphInterface*& half : portrait) {
        delete half;
        half = nullptr;
    }
    delete mainPanel;
    mainPanel = nullptr;
}

void CObjNewQMenu::loadHeads()
{
    for (auto& list : heads)
        clearPictureList(list);
    for (int32_t slot = 0; slot < partySize(); ++slot) {
        CGraphInterface* strips[3] = {};
        loadRoleSmallHeads(gameData.TeamList[slot], strips);
        // One entry goes into each of the three lists for every slot, null or not, so that the
        // same slot number works in all of them.
        for (int k = 0; k < 3; ++k)
            heads[k].push_back(strips[k]);
    }
}

namespace {

// On every way out of the menu's run: the menu hidden and disabled, the
// place's map shown, enabled and focused.
struct AfterMenu {
    CObjNewQMenu* menu;
    uint32_t id;
    ~AfterMenu()
    {
        // The guard holds the id beside the pointer because the menu may have been deleted while
        // its loop ran; the pointer is used only when the id is still alive.
        if (is_object_alive(id)) {
            menu->set_visible(false);
            menu->set_enabled(false);
        }
        // The map is looked up again and not remembered from the start, since the current place
        // may have changed while the menu ran.
        if (ZYR_Object* map = currentPlaceMap()) {
            map->set_visible(true);
            map->set_enabled(true);
            map->set_focus(true);
        }
    }
};

} // namespace

// The order matters: the snapshot is taken while the map is still shown, the guard is set up
// before the map is hidden so that leaving always brings a map back, and rebuild comes after the
// snapshot exists. Without a map the background stays plain white.
void CObjNewQMenu::run()
{
    delete background;
    background = createSurface(kLogicalScreenWidth, kLogicalScreenHeight, 0);
    background->fillRect(0, 0, kLogicalScreenWidth, kLogicalScreenHeight, &colorWhite);
    const int16_t place = gameData.GameStateWords[StateWord::currentPlace];
    ZYR_Object* map = nullptr;
    if (place == Place::Scene && currentSceneMap) {
        currentSceneMap->drawView(background);
        map = currentSceneMap;
    } else if (place == Place::WorldMap && currentWorldMap) {
        // Without the places' names: the menu's buttons, pictures and
        // notices stand all over the map under its veil.
        currentWorldMap->drawView(background, false);
        map = currentWorldMap;
    }
    AfterMenu after{this, getId()};
    if (map) {
        map->set_visible(false);
        map->set_enabled(false);
    }
    rebuild();
    set_enabled(true);
    set_visible(true);
    set_focus(true);
    invalidate();
    menuEnded = false;
    run_modal_loop();
}

// The flag is set before the loop is told to stop and stays set until the next run clears it.
void CObjNewQMenu::endMenu()
{
    menuEnded = true;
    end_modal_loop();
}

// Makes everything that depends on the party again, keeping the open function. The selection is
// checked before layoutGroups, which chooses the role buttons by it: when a party of four shrinks
// to three, a selected slot 3 becomes -1. The main panel is built before the sub-screen is
// composed, and the sub-screen appears without its slide because the function was open already.
void CObjNewQMenu::rebuild()
{
    releaseResources();
    timer = new CObjTimer(kPortraitFlipMs, this);
    loadHeads();
    if (selectedMember >= partySize())
        selectedMember = -1;
    layoutGroups();
    buildMainPanel();
    composeSubscreen(openFunction, false);
    invalidate();
}

// Opens a function's sub-screen, or returns to the bare menu with MenuFunction::None; negative ids
// are ignored. Any running panel is deleted first. openFunction must be set before layoutGroups,
// which enables groups and places closeRect by it. The main panel is rebuilt only on the way back
// to the bare menu.
void CObjNewQMenu::selectFunction(int32_t function)
{
    if (function < 0)
        return;
    delete subPanel;
    subPanel = nullptr;
    pressed = Hit{};
    openFunction = function;
    layoutGroups();
    if (function == MenuFunction::None)
        buildMainPanel();
    composeSubscreen(function, true);
    invalidate();
}

void CObjNewQMenu::closeFunction()
{
    selectFunction(MenuFunction::None);
}

// ---------------------------------------------------------------------------
// Groups, hit tests and hot keys

void CObjNewQMenu::layoutGroups()
{
    // A selected member swaps group 1 from rows 0 to 6 to rows 7 to 9. The row numbers here must
    // follow any change to MenuButtonDef.
    const bool member = selectedMember >= 0;
    groups[0].count = partySize();
    groups[0].first = 0;
    groups[1].count = member ? 3 : 7;
    groups[1].first = member ? 7 : 0;
    groups[2].count = 8;
    groups[2].first = 10;
    groups[3].count = 10;
    groups[3].first = 18;

    groups[0].rects.clear();
    for (int32_t slot = 0; slot < groups[0].count; ++slot)
        groups[0].rects.push_back({headPositions[slot][0], headPositions[slot][1], kHeadSize, kHeadSize});
    for (int g = 1; g < 4; ++g) {
        groups[g].rects.clear();
        for (int32_t k = 0; k < groups[g].count; ++k) {
            const int index = groups[g].first + k;
            const CGraphInterface* picture = buttonPictures[size_t(index)];
            // A picture that did not load leaves nothing to hit.
            groups[g].rects.push_back({MenuButtonDef[index].x, MenuButtonDef[index].y, picture ? picture->width : 0,
                                       picture ? picture->height : 0});
        }
    }
    // The upper limit is count and not count - 1, so a cursor can end just past the last button:
    // when group 1 shrinks from 7 to 3, a cursor of 5 becomes 3. draw then lights no button in
    // that group.
    for (Group& group : groups)
        group.cursor = std::clamp(group.cursor, 0, group.count);

    // The state without an open function, which the switch below narrows. closeRect is the area
    // where a click goes one step back; a width of 0 means there is none.
    groups[0].enabled = groups[1].enabled = true;
    groups[2].enabled = groups[3].enabled = !member;
    closeRect = member ? ZYR_RECT{0, 0, 460, 480} : ZYR_RECT{0, 0, 0, 0};
    // An open function disables groups and moves closeRect to a part of the screen beside its
    // panel. For the level-up panel that is everything left of x = 459, where the panel begins.
    // Functions not named here keep the state set above.
    switch (openFunction) {
    case MenuFunction::Heal:
    case MenuFunction::Detox:
    case MenuFunction::LevelUp:
        groups[2].enabled = groups[3].enabled = false;
        closeRect = {0, 0, 459, 480};
        break;
    case MenuFunction::SkillEquip:
    case MenuFunction::AssignPoints:
        groups[2].enabled = groups[3].enabled = false;
        closeRect = {0, 0, 332, 480};
        break;
    case MenuFunction::Tasks:
    case MenuFunction::Ktv:
    case MenuFunction::Arena:
    case MenuFunction::Replays:
        groups[0].enabled = groups[1].enabled = false;
        closeRect = {180, 0, 180, 480};
        break;
    case MenuFunction::Save:
    case MenuFunction::Load:
    case MenuFunction::Help:
    case MenuFunction::StoryItems:
    case MenuFunction::Weapons:
    case MenuFunction::Books:
    case MenuFunction::Medicines:
    case MenuFunction::HiddenWeapons:
        groups[0].enabled = groups[1].enabled = groups[2].enabled = false;
        // This strip lies over the right column, whose group stays enabled. A click on one of its
        // buttons still chooses that button, because handleMouse tests the buttons before
        // closeRect.
        closeRect = {595, 0, 45, 480};
        break;
    default: break;
    }
}

// The first rectangle holding the point decides, in the order of groups and slots. The heads of
// slots 16 and 17 overlap, so the point (280, 60) belongs to 16 when both are present. If the
// deciding group is disabled, the answer is no hit and later groups are not tried.
CObjNewQMenu::Hit CObjNewQMenu::hitTest(int32_t x, int32_t y) const
{
    const int point[2] = {x, y};
    for (int32_t g = 0; g < 4; ++g)
        for (size_t k = 0; k < groups[g].rects.size(); ++k)
            if (pointInRect(point, &groups[g].rects[k]))
                return groups[g].enabled ? Hit{g, int32_t(k)} : Hit{};
    return {};
}

CObjNewQMenu::Hit CObjNewQMenu::findHotKey(int32_t key) const
{
    // The key 0 means the first head, wherever the cursor stands; the other heads have no hot key.
    if (key == '0')
        return groups[0].enabled && groups[0].count > 0 ? Hit{0, 0} : Hit{};
    // Searches only the enabled groups as they are laid out now, so 1 finds the healing button
    // without a selected member and the status button with one.
    for (int32_t g = 1; g < 4; ++g) {
        if (!groups[g].enabled)
            continue;
        for (int32_t k = 0; k < groups[g].count; ++k)
            if (key == int32_t(uint8_t(MenuButtonDef[groups[g].first + k].hotKey)))
                return {g, k};
    }
    return {};
}

// Needs a real hit: the group is used as an index, so callers test it for -1 first.
void CObjNewQMenu::focusHit(const Hit& hit)
{
    focusedGroup = hit.group;
    groups[hit.group].cursor = hit.index;
}

// ---------------------------------------------------------------------------
// Input

int32_t CObjNewQMenu::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    // While busy, keys and mouse messages are swallowed with an answer of 1, but timer ticks still
    // get through and the portrait goes on flipping.
    if (busy && (type == MSG_KEY || type == MSG_MOUSE))
        return 1;
    if (type == MSG_KEY && code == KEY_PRESS)
        return handleKey(pressedKey(data));
    if (type == MSG_MOUSE && data)
        return handleMouse(code, *static_cast<const MouseMessageData*>(data));
    // The pointer is compared so that only the menu's own timer counts. The frame switches between
    // 0 and 1, and nothing is redrawn without a selected member.
    if (type == MSG_TIMER && code == TIMER_TICK && data == timer) {
        if (selectedMember >= 0) {
            portraitFrame ^= 1;
            invalidate();
        }
        return 1;
    }
    return 0;
}

int32_t CObjNewQMenu::handleKey(int32_t key)
{
    // Any key press cancels a drag, whatever the key does afterwards.
    dragPending = false;
    dragging = false;
    const bool functionOpen = openFunction != MenuFunction::None;
    const auto toChildren = [this, key] {
        KeyMessageData message = {key, 0};
        send_message_to_children(MSG_KEY, KEY_PRESS, &message);
        return 1;
    };
    switch (key) {
    // Escape goes back one step at a time: an open function's panel gets the key, then the
    // selected member is dropped, and only then does the menu end. Selecting MenuFunction::None
    // rebuilds the main panel without the member.
    case KEYSYM_ESCAPE:
        if (functionOpen)
            return toChildren();
        if (selectedMember >= 0) {
            selectedMember = -1;
            selectFunction(MenuFunction::None);
        } else {
            endMenu();
        }
        return 1;
    case KEYSYM_RETURN:
    case KEYSYM_SPACE:
    case KEYSYM_KP_ENTER:
        if (functionOpen)
            return toChildren();
        activate();
        return 1;
    case KEYSYM_UP:
    case KEYSYM_DOWN: {
        if (functionOpen)
            return toChildren();
        // Without a usable focus, as at the start or when the focused group has been disabled, the
        // first press only puts the cursor on the first head.
        if (focusedGroup < 0 || focusedGroup > 3 || !groups[focusedGroup].enabled) {
            focusedGroup = 0;
            groups[0].cursor = 0;
        } else {
            Group& group = groups[focusedGroup];
            // Among the heads Up leads to the higher slot, because the ring climbs from slot 0 at
            // y = 240 to slot 1 at y = 164. In the button groups Down leads to the next row. The
            // cursor stops at both ends and does not wrap.
            const bool next = focusedGroup == 0 ? key == KEYSYM_UP : key == KEYSYM_DOWN;
            group.cursor = std::clamp(group.cursor + (next ? 1 : -1), 0, std::max(group.count - 1, 0));
        }
        invalidate();
        return 1;
    }
    case KEYSYM_RIGHT:
    case KEYSYM_LEFT: {
        // Only the neighbouring group is tried: if it is disabled, the focus does not jump over it
        // and the key goes to the children. From the starting value -1, Right reaches the heads
        // and Left finds nothing.
        const int32_t target = focusedGroup + (key == KEYSYM_RIGHT ? 1 : -1);
        if (!functionOpen && target >= 0 && target <= 3 && groups[target].enabled) {
            focusedGroup = target;
            invalidate();
            return 1;
        }
        return toChildren();
    }
    default: break;
    }
    // Hot keys are tried even while a function is open, so a character that belongs to an enabled
    // button never reaches the running panel; other keys are passed on to it below.
    if (key > 0 && key < kKeyboardLimit) {
        const Hit hit = findHotKey(key);
        if (hit.group >= 0) {
            focusHit(hit);
            activate();
            return 1;
        }
    }
    return functionOpen ? toChildren() : 0;
}

int32_t CObjNewQMenu::handleMouse(int32_t code, const MouseMessageData& at)
{
    // Kept for every mouse message, since draw places the dragged head by the last pointer
    // position.
    pointerX = at.x;
    pointerY = at.y;
    switch (code) {
    case MOUSE_LDOWN: {
        const Hit hit = hitTest(at.x, at.y);
        // Slot 0 is left out, so the first member can be neither dragged nor, in the drop below,
        // replaced. The press only prepares a drag; a move decides whether it becomes one.
        if (hit.group == 0 && hit.index >= 1) {
            dragPending = true;
            dragging = false;
            dragSlot = hit.index;
            dragStart = getTicks();
            grabX = at.x;
            grabY = at.y;
        }
        if (hit.group >= 0)
            playPressSound();
        return hit.group >= 0 ? 1 : 0;
    }
    case MOUSE_MOVE: {
        if (dragPending && !dragging) {
            // The distance is the sum of both axes: 6 across and 5 down make 11 and start the
            // drag, 5 and 5 do not. A smaller move starts it too once the button has been held for
            // more than 500 ms, but time alone does nothing until the pointer moves.
            if (std::abs(at.x - grabX) + std::abs(at.y - grabY) >= kDragDistance ||
                getTicks() - dragStart > kDragDelayMs)
                dragging = true;
        }
        if (dragging) {
            invalidate();
            return 1;
        }
        const Hit hit = hitTest(at.x, at.y);
        // Reacts only when the focus changes; otherwise every small movement over one button would
        // play the sound and redraw.
        if (hit.group >= 0 && (hit.group != focusedGroup || hit.index != groups[hit.group].cursor)) {
            focusHit(hit);
            playSlipSound();
            invalidate();
        }
        return hit.group >= 0 ? 1 : 0;
    }
    case MOUSE_LUP: {
        // The drag's state is copied and cleared before the drop is handled, so no way out leaves
        // a drag running. A release without a drag answers 0, as the choice itself is made on
        // MOUSE_LCLICK.
        const bool dropped = dragging;
        const int32_t from = dragSlot;
        dragPending = dragging = false;
        dragSlot = 0;
        if (!dropped)
            return 0;
        const Hit hit = hitTest(at.x, at.y);
        // The source slot is checked against the present party size, because the party may have
        // become smaller since the press.
        if (hit.group == 0 && hit.index >= 1 && hit.index != from && from >= 1 && from < partySize()) {
            std::swap(gameData.TeamList[from], gameData.TeamList[hit.index]);
            // The selection follows the member and not the slot: with slot 2 selected, dropping it
            // on slot 4 selects slot 4.
            if (selectedMember == from)
                selectedMember = hit.index;
            else if (selectedMember == hit.index)
                selectedMember = from;
            rebuild();
        }
        invalidate();
        return 1;
    }
    case MOUSE_LCLICK: {
        // A click that arrives while a drag is on must not also activate the head under the
        // pointer.
        if (dragging)
            return 1;
        const Hit hit = hitTest(at.x, at.y);
        if (hit.group >= 0) {
            focusHit(hit);
            activate();
            return 1;
        }
        const int point[2] = {at.x, at.y};
        if (closeRect.w > 0 && pointInRect(point, &closeRect)) {
            // One click closes one level: an open function first, and a selected member only when
            // no function is open.
            if (openFunction != MenuFunction::None) {
                closeFunction();
            } else if (selectedMember >= 0) {
                selectedMember = -1;
                selectFunction(MenuFunction::None);
            }
            return 1;
        }
        return 0;
    }
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Drawing

void CObjNewQMenu::draw()
{
    if (!ScreenSurface)
        return;
    // Later pictures cover earlier ones: the composed panel, the selected head, the highlight
    // under the cursor, the portrait, the pressed button and last the dragged head.
    if (CGraphInterface* shown = shownPicture())
        shown->blitTo(ScreenSurface, 0, 0);
    // Draws nothing for slot -1, for a slot past the list or for a head that did not load, so
    // callers pass their values unchecked.
    const auto head = [this](int list, int32_t slot) {
        if (slot >= 0 && size_t(slot) < heads[list].size() && heads[list][size_t(slot)])
            heads[list][size_t(slot)]->blitTo(ScreenSurface, headPositions[slot][0], headPositions[slot][1]);
    };
    head(2, selectedMember);
    if (focusedGroup == 0 && groups[0].enabled) {
        head(1, groups[0].cursor);
    } else if (focusedGroup >= 1 && focusedGroup <= 3 && groups[focusedGroup].enabled) {
        const Group& group = groups[focusedGroup];
        if (group.cursor >= 0 && group.cursor < group.count) {
            const ZYR_RECT& r = group.rects[size_t(group.cursor)];
            if (CGraphInterface* lit = buttonPictures[size_t(group.first + group.cursor)])
                lit->blitTo(ScreenSurface, r.x, r.y);
        }
    }
    if (selectedMember >= 0 && groups[1].enabled && portrait[portraitFrame & 1])
        portrait[portraitFrame & 1]->blitTo(ScreenSurface, kPortraitX, kPortraitY);
    // The index is tested against the count because pressed may refer to a layout that has since
    // become shorter. Heads, group 0, are not shown as pressed.
    if (pressed.group >= 1 && pressed.group <= 3 && pressed.index >= 0 && pressed.index < groups[pressed.group].count) {
        const int index = groups[pressed.group].first + pressed.index;
        if (CGraphInterface* lit = buttonPictures[size_t(index)])
            lit->blitTo(ScreenSurface, MenuButtonDef[index].x, MenuButtonDef[index].y);
    }
    if (dragging && dragSlot >= 1 && size_t(dragSlot) < heads[0].size() && heads[0][size_t(dragSlot)]) {
        // Works on a clone, as the fading would otherwise stay in the head's own picture. The
        // offset keeps the grabbed point under the pointer: slot 1 stands at (39, 164), so grabbed
        // at (50, 170) and moved to (150, 200) it is drawn at (139, 194).
        std::unique_ptr<CGraphInterface> ghost(heads[0][size_t(dragSlot)]->clone());
        ghost->applyAlpha(127);
        ghost->blitTo(ScreenSurface, pointerX - grabX + headPositions[dragSlot][0],
                      pointerY - grabY + headPositions[dragSlot][1]);
    }
    ZYR_Object::draw();
}

int openQMenu()
{
    CObjNewQMenu menu;
    menu.run();
    return 0;
}
