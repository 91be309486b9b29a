#include "screens/menus/menu_screens.h"

#include "base/zyr_exception.h"
#include "screens/credits.h"
#include "screens/menus/equip_view.h"
#include "screens/menus/panel_equip_skill.h"
#include "screens/menus/panel_item.h"
#include "screens/save_load_panel.h"
#include "screens/start_menu.h"

MenuScreens menuScreens;

namespace {

[[noreturn]] void menuNotBuilt(const char* screen)
{
    throw ZYR_Exception(ERR_INTERNAL, "未实现的界面 %s\n", screen);
}

MenuPanel menuSkillEquipPanel(ZYR_Object* parent)
{
    auto* panel = new CObjPanelEquipSkill(parent);
    return {panel, [panel] { return panel->run(); }};
}

MenuPanel menuSaveLoadPanel(ZYR_Object* parent, int loadMode)
{
    auto* panel = new CObjPanelSaveLoad(parent);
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

// The screens of the role list, the carriage, the settings and the small
// panels, until they are connected here.
MenuPanel menuHealPanel(ZYR_Object*) { menuNotBuilt("CObjPanelHeal"); }
MenuPanel menuDetoxPanel(ZYR_Object*) { menuNotBuilt("CObjPanelHealPoison"); }
MenuPanel menuLevelUpPanel(ZYR_Object*) { menuNotBuilt("CObjPanelLevelUp"); }
MenuPanel menuAssignPointPanel(ZYR_Object*, int) { menuNotBuilt("CObjPanelAssignPoint"); }
MenuPanel menuTaskPanel(ZYR_Object*) { menuNotBuilt("CObjPanelTask"); }
MenuPanel menuMusicPanel(ZYR_Object*) { menuNotBuilt("CObjPanelKTV"); }
MenuPanel menuArenaPanel(ZYR_Object*) { menuNotBuilt("CObjPanelArena"); }
MenuPanel menuHelpPanel(ZYR_Object*) { menuNotBuilt("CObjPanelHelp"); }
int32_t menuChooseRoleScreen(int, int, int) { menuNotBuilt("chooseRole"); }
int32_t menuSummonScreen() { menuNotBuilt("summonCompanion"); }
int32_t menuDismissChosenScreen() { menuNotBuilt("dismissChosenMembers"); }
int32_t menuDismissAllScreen() { menuNotBuilt("dismissAllMembers"); }
int32_t menuMemberOrderScreen() { menuNotBuilt("runMemberOrder"); }
int32_t menuCarriageScreen() { menuNotBuilt("openCarriage"); }
int32_t menuSettingsScreen() { menuNotBuilt("openSettings"); }

} // namespace

void resetMenuScreens()
{
    MenuScreens connected;
    connected.heal = menuHealPanel;
    connected.detox = menuDetoxPanel;
    connected.skillEquip = menuSkillEquipPanel;
    connected.levelUp = menuLevelUpPanel;
    connected.assignPoints = menuAssignPointPanel;
    connected.tasks = menuTaskPanel;
    connected.music = menuMusicPanel;
    connected.arena = menuArenaPanel;
    connected.replay = nullptr;
    connected.help = menuHelpPanel;
    connected.saveLoad = menuSaveLoadPanel;
    connected.items = menuItemPanel;
    connected.equipment = menuEquipmentOverParty;
    connected.chooseRole = menuChooseRoleScreen;
    connected.summonCompanion = menuSummonScreen;
    connected.dismissChosenMembers = menuDismissChosenScreen;
    connected.dismissAllMembers = menuDismissAllScreen;
    connected.runMemberOrder = menuMemberOrderScreen;
    connected.openCarriage = menuCarriageScreen;
    connected.openSettings = menuSettingsScreen;
    connected.showCredits = showCredits;
    connected.chooseAndLoadGame = chooseAndLoadGame;
    connected.chooseAndSaveGame = chooseAndSaveGame;
    connected.runTitleScreen = runTitleScreen;
    connected.toggleFullScreen = menuScreens.toggleFullScreen;
    menuScreens = connected;
}

namespace {
// The table is connected before main runs.
const bool menuConnectedAtStart = (resetMenuScreens(), true);
} // namespace
