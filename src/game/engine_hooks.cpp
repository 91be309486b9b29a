// Every hook that a lower layer declares is filled here, and nowhere else.
//
// The layers of src/ link only the layers below them.  Where a low layer must
// reach something above it (a message box, the game data, the screen surface),
// it declares a small hook in its own header and works without it (or with a
// plain default) until the program hands it the real thing at start-up.
// A function given to an object when it is made (the frame timer's drawing,
// a CObjTimer callback) is an argument, not a hook, and is not listed here.
#include "game/engine_hooks.h"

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
#include "platform/sdl_platform.h"
#include "screens/menus/carriage.h"
#include "screens/menus/equip_view.h"
#include "screens/menus/main_menu.h"
#include "screens/menus/panel_item.h"
#include "screens/menus/role_list.h"
#include "screens/settings_screen.h"
#include "screens/save_load_panel.h"
#include "screens/start_menu.h"
#include "screens/status/status_ui.h"
#include "script/velt_builtins.h"
#include "script/velt_parser.h"
#include "ui/loop/busy_guard.h"
#include "ui/loop/event_source.h"
#include "ui/objects/battle_view.h"
#include "ui/objects/owned_object.h"
#include "world/media/cutscenes.h"
#include "world/events/event_callouts.h"
#include "world/records/game_data.h"
#include "world/maps/map_callouts.h"
#include "world/maps/mode_switching.h"
#include "world/media/role_portraits.h"
#include "world/saves/save_game.h"
#include "world/bindings/system_functions.h"
#include "ui/objects/owned_object.h"
#include "ui/widgets/obj_msgbox.h"

namespace {

// battle/screens/playback_ctrl.h: the bag's panel of one kind, for looking.
void lookAtBag(int kind)
{
    OwnedObject<CObjPanelItem> panel;
    panel.reset(new CObjPanelItem(int16_t(kind), nullptr));
    panel->chooseItem(true);
}

// platform/sdl_platform.h: the mouse is scaled with the screen surface's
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

// platform/sdl_platform.h: the picture caches and the font pool hold SDL
// surfaces and SDL_ttf fonts, so they go when the platform closes, before SDL.
void releaseGraphicsCaches()
{
    clearPictureCaches();
    releaseFontPool();
}

// platform/desktop.h: the input dialog leaves full screen through the setter
// that also re-creates the screen surface.
void leaveFullScreen()
{
    setFullScreen(0);
}

// world/event_callouts.h: the save panel of the save-point instruction.
void saveFromEvent()
{
    chooseAndSaveGame();
}

// world/save_game.h: the title menu steps aside while a resumed event runs.
void showTitleMenu(bool visible)
{
    if (StartMenu)
        StartMenu->set_visible(visible);
}

// world/maps/map_callouts.h: F1 on the maps.
void openHealPanelFromMap()
{
    openHealPanel();
}

// script/velt_parser.h: see installEngineHooks.
void countScriptLoopPass()
{
    busyGuard.step();
}

// world/event_callouts.h: the event instructions switch places through the
// screen root.
void requestBigMap()
{
    enterBigMap();
}

// world/event_callouts.h: the summoning of instruction 68.
void summonFromEvent()
{
    summonCompanion();
}

// battle/screens/battle_callouts.h: a role's status screen on its battle
// page, until the player closes it.
void showBattleStatusScreen(int16_t role, int16_t battleIndex)
{
    OwnedObject<CObjStatusUI> screen;
    screen.reset(new CObjStatusUI(role, battleIndex));
    screen->showPlainPage(STATUS_BATTLE_ROLE, 1);
}

// battle/screens/battle_callouts.h: the role list of the battle's roles.
void showBattleRoleList()
{
    chooseRole(2, 1, -1);
}

// battle/screens/battle_callouts.h: the equipment of the battle's roles.
void showBattleEquipment()
{
    OwnedObject<CObjEquipView> view;
    view.reset(new CObjEquipView());
    view->runInBattle();
}

// battle/screens/battle_callouts.h: the bag panel picks an item of a category.
int32_t chooseBattleItem(int32_t category)
{
    OwnedObject<CObjPanelItem> panel;
    panel.reset(new CObjPanelItem(int16_t(category), nullptr));
    const int32_t chosen = panel->chooseItem(false);
    return chosen < 0 ? -1 : chosen;
}

} // namespace

void installEngineHooks()
{
    // base/message_box.h: the file layer's errors (a save that cannot be
    // written, a compression that failed) go to the desktop's information box.
    messageBoxHook = showSystemMessage;

    // graphics/picture_id.h: picture ids are looked up in the game data's
    // picture sets and the battle's action frame lists.
    pictureTables = PictureTables{&gameData.WorldMapPictures, &gameData.ScenePictures, &gameData.BattlePictures,
                                  &gameData.EffectPictures, ActionFrames};

    // platform/sdl_platform.h: the picture caches hold SDL surfaces, so they
    // are emptied when the platform closes, before SDL goes.
    platformClosingHook = releaseGraphicsCaches;
    screenSizeHook = screenSurfaceSizes;

    // ui/widgets/obj_msgbox.h: dialogue portraits come from the role records.
    rolePortraitLoader = loadRolePortrait;

    // platform/desktop.h: see leaveFullScreen.
    leaveFullScreenHook = leaveFullScreen;

    // ui/loop/event_source.h: until the start-up has made the screen's boxes,
    // closing the window ends the game; the start-up then hands the requests
    // to the quit question (confirmQuit, game/startup.cpp).
    quitRequestHandler = throwGameQuit;

    // script/velt_parser.h: every pass of a script loop is a step of the busy
    // guard, which hands the quit requests on when a loop never waits.
    scriptLoopPassHook = countScriptLoopPass;

    // script/velt_builtins.h: the system-function rows are known from the
    // start, so that the console tools list them before any script ran.
    systemFunctionTable = systemFunctionRows;

    // script/velt_builtins.h, world/bindings/system_functions.h,
    // world/bindings/record_structs.h: the first parser reset sets up the
    // scripts' bindings to the game, then binds the battle's variables to
    // their storage outside a battle; the battle's script functions, the
    // running battle's map for the tile functions, and its roles' member
    // tables are registered before that reset copies the codes into the
    // scripts' function map (battle/bindings/battle_bindings.h).
    installBattleScripting();

    // ui/objects/battle_view.h: the frame animations, the waits for a key and the
    // pause key follow the running battle field's view.
    battleViewHook = runningBattleView;

    // battle/screens/playback_ctrl.h: the playback bar's look-up menu opens
    // the bag's panels for looking.
    playbackLookUpHook = lookAtBag;

    // world/event_callouts.h: the save panel and the title sequence.
    eventCallouts.chooseAndSaveGame = saveFromEvent;
    eventCallouts.runTitleScreen = runTitleScreen;

    // world/save_game.h: the patch notice after a load, the title menu
    // around a resumed event.
    savedSlotLoadedHook = checkPatchNotice;
    titleMenuVisibilityHook = showTitleMenu;

    // world/event_callouts.h: the battles of instructions 6 and 86, and the
    // action and effect animations of 50/44.
    eventCallouts.enterBattle = enterBattle;
    eventCallouts.playActionAndEffect = playActionAndEffect;

    // world/event_callouts.h: the mode switches.
    eventCallouts.enterBigMap = requestBigMap;
    eventCallouts.enterScene = enterScene;

    // world/event_callouts.h: the end of a playthrough (62) plays its ending.
    eventCallouts.playEnding = playEnding;

    // world/event_callouts.h: the bag panel of the shop (50/51), the sale (76)
    // and the forging (74).
    eventCallouts.openShop = openShop;
    eventCallouts.openSellPanel = openSellPanel;
    eventCallouts.chooseItemFiltered = chooseItemWithCaption;

    // world/maps/map_callouts.h: Escape and F1 on either map open the main
    // menu and the healing panel.
    mapCallouts.openMainMenu = openMainMenu;
    mapCallouts.openHealPanel = openHealPanelFromMap;

    // world/event_callouts.h: the summoning (68) and the role list (70).
    eventCallouts.summonCompanion = summonFromEvent;
    eventCallouts.chooseRole = chooseRole;

    // world/maps/map_callouts.h: 'g' on the world map opens the carriage.
    mapCallouts.openCarriage = openCarriage;

    // battle/screens/battle_callouts.h: the screens the battle's menus open: a
    // role's status screen, the role list, the equipment view, the bag panel.
    battleCallouts.showStatusScreen = showBattleStatusScreen;
    battleCallouts.showBattleRoleList = showBattleRoleList;
    battleCallouts.showBattleEquipment = showBattleEquipment;
    battleCallouts.chooseBagItem = chooseBattleItem;

    // screens/settings_screen.h: the full-screen toggle acts through the
    // setter that rebuilds the screen surface.
    settingsFullScreenSetter = setFullScreen;
}
