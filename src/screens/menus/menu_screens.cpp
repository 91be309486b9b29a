/*
 * Connects the main menu's table of screens to the concrete panels and functions. Most panel
 * entries are factories: given a parent, they create the panel and return it with a closure that
 * runs it, so the caller holds the panel before its loop starts. Equipment instead builds, runs
 * and destroys its view in one call, and the rest are plain functions stored directly. The table
 * is filled once during static initialisation, and resetMenuScreens can restore it later.
 */
#include "screens/screens_seams.h"

#include "screens/credits.h"
#include "screens/game_left.h"
#include "screens/menus/carriage.h"
#include "screens/menus/equip_view.h"
#include "screens/menus/panel_arena.h"
#include "screens/menus/panel_assign_point.h"
#include "screens/menus/panel_equip_skill.h"
#include "screens/menus/panel_heal.h"
#include "screens/menus/panel_help.h"
#include "screens/menus/panel_item.h"
#include "screens/menus/panel_ktv.h"
#include "screens/menus/panel_level_up.h"
#include "screens/menus/panel_task.h"
#include "screens/menus/role_list.h"
#include "screens/replay_panel.h"
#include "screens/save_load_panel.h"
#include "screens/settings_screen.h"

// Must stay above menuConnectedAtStart: objects in one source file are initialised in order, and a
// later initialisation of the table could wipe the connections.
MenuScreens menuScreens;

namespace {

// A panel made with the parent and run by its own run.
template <class Panel>
MenuPanel menuPanelOf(ZYR_Object* parent)
{
    // The closure captures the bare pointer, so it may be called only while the panel exists.
    auto* panel = new Panel(parent);
    return {panel, [panel] { return panel->run(); }};
}

MenuPanel menuAssignPointPanel(ZYR_Object* parent, int role)
{
    auto* panel = new CObjPanelAssignPoint(role, parent);
    return {panel, [panel] { return panel->run(); }};
}

MenuPanel menuSkillEquipPanel(ZYR_Object* parent)
{
    auto* panel = new CObjPanelEquipSkill(parent);
    return {panel, [panel] { return panel->run(); }};
}

MenuPanel menuSaveLoadPanel(ZYR_Object* parent, int loadMode)
{
    auto* panel = new CObjPanelSaveLoad(parent);
    // The mode is captured by value because the closure runs after this function has returned.
    return {panel, [panel, loadMode] { return int32_t(panel->run(loadMode, 1)); }};
}

MenuPanel menuItemPanel(ZYR_Object* parent, int kind)
{
    auto* panel = new CObjPanelItem(int16_t(kind), parent);
    return {panel, [panel] { return panel->browse(); }};
}

void menuEquipmentOverParty()
{
    CObjEquipView view;
    view.run();
}

} // namespace

void resetMenuScreens()
{
    // Filling a fresh table and assigning it whole also resets entries replaced since the start; a
    // field not set here returns to its default.
    MenuScreens connected;
    connected.heal = menuPanelOf<CObjPanelHeal>;
    connected.detox = menuPanelOf<CObjPanelHealPoison>;
    connected.skillEquip = menuSkillEquipPanel;
    connected.levelUp = menuPanelOf<CObjPanelLevelUp>;
    connected.assignPoints = menuAssignPointPanel;
    connected.tasks = menuPanelOf<CObjPanelTask>;
    connected.ktv = menuPanelOf<CObjPanelKTV>;
    connected.arena = menuPanelOf<CObjPanelArena>;
    connected.replay = menuPanelOf<CObjPanelReplay>;
    connected.help = menuPanelOf<CObjPanelHelp>;
    connected.saveLoad = menuSaveLoadPanel;
    connected.items = menuItemPanel;
    connected.equipment = menuEquipmentOverParty;
    connected.chooseRole = chooseRole;
    connected.summonCompanion = summonCompanion;
    connected.dismissChosenMembers = dismissChosenMembers;
    connected.dismissAllMembers = dismissAllMembers;
    connected.runMemberOrder = runMemberOrder;
    connected.openCarriage = openCarriage;
    connected.openSettings = openSettings;
    connected.showCredits = showCredits;
    connected.chooseAndLoadGame = chooseAndLoadGameInPlay;
    connected.chooseAndSaveGame = chooseAndSaveGame;
    connected.runTitleScreen = returnToTitle;
    menuScreens = connected;
}

namespace {
// The table is connected before main runs.
const bool menuConnectedAtStart = (resetMenuScreens(), true);
} // namespace
