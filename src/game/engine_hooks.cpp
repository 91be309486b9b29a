// Every callout that a lower layer declares is filled here, and nowhere else.
//
// The layers of src/ link only the layers below them.  Where a low layer must
// reach something above it (a message box, the game data, the screen surface),
// it declares the slot in its one `...Callouts` struct (base/base_callouts.h,
// platform/platform_callouts.h, script/script_callouts.h, ui/ui_callouts.h,
// world/world_callouts.h, battle/screens/battle_callouts.h,
// screens/screens_callouts.h) and works without it (or with a plain default)
// until the program hands it the real thing at start-up.  What only tests and
// the runners set lives apart, in each layer's seams header.
// A function given to an object when it is made (the frame timer's drawing,
// a CObjTimer callback) is an argument, not a callout, and is not listed here.
#include "game/engine_hooks.h"

#include "base/base_callouts.h"
#include "base/message_box.h"
#include "base/zyr_exception.h"
#include "battle/action_frames.h"
#include "battle/bindings/battle_bindings.h"
#include "battle/loop/enter_battle.h"
#include "battle/presentation/action_animations.h"
#include "battle/screens/battle_callouts.h"
#include "battle/screens/playback_ctrl.h"
#include "game/game_settings.h"
#include "graphics/graph_interface.h"
#include "graphics/graph_sdl.h"
#include "graphics/image_cache.h"
#include "graphics/picture_id.h"
#include "platform/desktop.h"
#include "platform/platform_callouts.h"
#include "platform/sdl_platform.h"
#include "screens/menus/carriage.h"
#include "screens/game_left.h"
#include "screens/screens_callouts.h"
#include "screens/menus/equip_view.h"
#include "screens/menus/main_menu.h"
#include "screens/menus/panel_item.h"
#include "screens/menus/role_list.h"
#include "screens/settings_screen.h"
#include "screens/save_load_panel.h"
#include "screens/start_menu.h"
#include "screens/status/status_ui.h"
#include "script/script_callouts.h"
#include "script/velt_builtins.h"
#include "script/velt_parser.h"
#include "ui/loop/busy_guard.h"
#include "ui/loop/event_source.h"
#include "ui/loop/input_look.h"
#include "ui/objects/battle_view.h"
#include "ui/widgets/message_services.h"
#include "ui/objects/owned_object.h"
#include "ui/ui_callouts.h"
#include "world/media/cutscenes.h"
#include "world/events/event_callouts.h"
#include "world/records/game_data.h"
#include "world/maps/map_callouts.h"
#include "world/maps/mode_switching.h"
#include "world/media/role_portraits.h"
#include "world/saves/save_game.h"
#include "world/bindings/system_functions.h"
#include "world/world_callouts.h"
#include "ui/widgets/obj_msgbox.h"

namespace {

// battleCallouts.lookAtBag: the bag's panel of one kind, for looking.
void lookAtBag(int kind)
{
    OwnedObject<CObjPanelItem> panel;
    panel.reset(new CObjPanelItem(int16_t(kind), nullptr));
    panel->chooseItem(true);
}

// platformCallouts.screenSizes: the mouse is scaled with the screen surface's
// logical size and the size of the window it is shown in.
bool screenSurfaceSizes(int* logicalWidth, int* logicalHeight, int* windowWidth, int* windowHeight)
{
    if (ScreenSurface == nullptr)
        return false;
    *logicalWidth = ScreenSurface->width;
    *logicalHeight = ScreenSurface->height;
    *windowWidth = ScreenSurface->getWindowWidth();
    *windowHeight = ScreenSurface->getWindowHeight();
    return true;
}

// platformCallouts.closing: the picture caches and the font pool hold SDL
// surfaces and SDL_ttf fonts, so they go when the platform closes, before SDL.
void releaseGraphicsCaches()
{
    clearPictureCaches();
    releaseFontPool();
}

// platformCallouts.leaveFullScreen: the input dialog leaves full screen through the setter
// that also re-creates the screen surface.
void leaveFullScreen()
{
    setFullScreen(0);
}

// worldCallouts.events: the save panel of the save-point instruction.
void saveFromEvent()
{
    chooseAndSaveGame();
}

// worldCallouts.showTitleMenu: the title menu steps aside while a resumed event runs.
void showTitleMenu(bool visible)
{
    if (StartMenu)
        StartMenu->set_visible(visible);
}

// worldCallouts.maps: F1 on the maps.
void openHealPanelFromMap()
{
    openHealPanel();
}

// scriptCallouts.loopPass: see installEngineHooks.
void countScriptLoopPass()
{
    busyGuard.step();
}

// worldCallouts.events: the event instructions switch places through the
// screen root.
void requestBigMap()
{
    enterBigMap();
}

// worldCallouts.events: the summoning of instruction 68.
void summonFromEvent()
{
    summonCompanion();
}

// battleCallouts: a role's status screen on its battle
// page, until the player closes it.
void showBattleStatusScreen(int16_t role, int16_t battleIndex)
{
    OwnedObject<CObjStatusUI> screen;
    screen.reset(new CObjStatusUI(role, battleIndex));
    screen->showPlainPage(STATUS_BATTLE_ROLE, 1);
}

// battleCallouts: the role list of the battle's roles.
void showBattleRoleList()
{
    chooseRole(2, 1, -1);
}

// battleCallouts: the equipment of the battle's roles.
void showBattleEquipment()
{
    OwnedObject<CObjEquipView> view;
    view.reset(new CObjEquipView());
    view->runInBattle();
}

// battleCallouts: the bag panel picks an item of a category.
int32_t chooseBattleItem(int32_t category)
{
    OwnedObject<CObjPanelItem> panel;
    panel.reset(new CObjPanelItem(int16_t(category), nullptr));
    const int32_t chosen = panel->chooseItem(false);
    return chosen < 0 ? -1 : chosen;
}

} // namespace

void installBattleScripting()
{
    // The first parser reset sets up the scripts' bindings to the game, then
    // binds the battle's variables to their storage outside a battle.
    scriptCallouts.setUp = setUpGameScriptBindings;
    // The battle's system functions, the running battle's map for the tile
    // functions and its roles' member tables, before that reset copies the
    // codes into the scripts' function map.
    worldCallouts.battle = battleScriptCallouts();
}

void installEngineHooks()
{
    // ---- base: the file layer's errors (a save that cannot be written, a
    // compression that failed) go to the desktop's information box.
    baseCallouts.messageBox = showSystemMessage;
    // ---- base: the low layers' long work (a player's picture unpacking)
    // answers the window's close and the quit signal at its pause points.
    baseCallouts.pausePoint = quitRequestsAtPausePoint;

    // ---- graphics (graphics/picture_id.h): picture ids are looked up in the
    // game data's picture sets and the battle's action frame lists.
    pictureTables = PictureTables{&gameData.WorldMapPictures, &gameData.ScenePictures, &gameData.BattlePictures,
                                  &gameData.EffectPictures, ActionFrames};

    // ---- platform: the picture caches hold SDL surfaces, so they are emptied
    // when the platform closes, before SDL goes; the mouse is scaled with the
    // screen surface's sizes; the input dialog leaves full screen.
    platformCallouts.closing = releaseGraphicsCaches;
    platformCallouts.screenSizes = screenSurfaceSizes;
    platformCallouts.leaveFullScreen = leaveFullScreen;

    // ---- script: every pass of a script loop is a step of the busy guard,
    // which hands the quit requests on when a loop never waits.
    scriptCallouts.loopPass = countScriptLoopPass;

    // script/velt_builtins.h: the system-function rows are known from the
    // start, so that the console tools list them before any script ran.
    systemFunctionTable = systemFunctionRows;

    // ---- script and world: the scripts' set-up and the battle's functions,
    // tiles and role tables (see installBattleScripting).
    installBattleScripting();

    // ---- ui: dialogue portraits come from the role records; the frame
    // animations, the waits for a key and the pause key follow the running
    // battle field's view; until the start-up has made the screen's boxes,
    // closing the window ends the game (installQuitQuestion then hands the
    // requests to the quit question).
    uiCallouts.rolePortrait = loadRolePortrait;
    uiCallouts.battleView = runningBattleView;
    uiCallouts.quitRequest = throwGameQuit;

    // ---- world, events: the battles of instructions 6 and 86, the action
    // and effect animations of 50/44, the mode switches (50/42, 50/43), the
    // summoning (68), the role list (70), the save panel (71), the bag panel
    // of the shop (50/51), the sale (76) and the forging (74), the title
    // sequence (15, 62) and the ending (62).
    EventCallouts& events = worldCallouts.events;
    events.enterBattle = enterBattle;
    events.playActionAndEffect = playActionAndEffect;
    events.enterBigMap = requestBigMap;
    events.enterScene = enterScene;
    events.summonCompanion = summonFromEvent;
    events.chooseRole = chooseRole;
    events.chooseAndSaveGame = saveFromEvent;
    events.openShop = openShop;
    events.openSellPanel = openSellPanel;
    events.chooseItemFiltered = chooseItemWithCaption;
    events.runTitleScreen = returnToTitle;
    events.playEnding = playEnding;

    // ---- world, maps: Escape and F1 on either map open the main menu and
    // the healing panel; 'g' on the world map opens the carriage.
    worldCallouts.maps.openMainMenu = openMainMenu;
    worldCallouts.maps.openHealPanel = openHealPanelFromMap;
    worldCallouts.maps.openCarriage = openCarriage;

    // ---- world, saves: the patch notice after a load, the title menu around
    // a resumed event.
    worldCallouts.savedSlotLoaded = checkPatchNotice;
    worldCallouts.showTitleMenu = showTitleMenu;

    // ---- battle: the screens the battle's menus open (a role's status
    // screen, the role list, the equipment view, the bag panel), and the
    // bag's panels for looking from the playback bar's look-up menu.
    battleCallouts.showStatusScreen = showBattleStatusScreen;
    battleCallouts.showBattleRoleList = showBattleRoleList;
    battleCallouts.showBattleEquipment = showBattleEquipment;
    battleCallouts.chooseBagItem = chooseBattleItem;
    battleCallouts.lookAtBag = lookAtBag;

    // ---- screens: the full-screen toggle acts through the setter that
    // rebuilds the screen surface.
    screensCallouts.setFullScreen = setFullScreen;
}

void installQuitQuestion()
{
    uiCallouts.quitRequest = confirmQuit;
}

void installToolHooks()
{
    baseCallouts.messageBox = nullptr;
}
