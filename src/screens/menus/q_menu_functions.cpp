// The picture menu's dispatcher: what each function button does.
#include "screens/menus/menu_functions.h"
#include "screens/screens_seams.h"
#include "screens/menus/q_menu.h"
#include "screens/game_left.h"

#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/maps/big_map.h"
#include "world/maps/map_state.h"
#include "world/maps/scene_map.h"
#include "world/records/game_data.h"
#include "world/rules/companions.h"
#include "world/saves/save_game.h"

#include <algorithm>

namespace {

// The left edge of the member's status panel on the right of the menu's
// board: the menu's notices stand centred over the part left of it, at the
// usual height, so that they never cover the panel's figures.
constexpr int32_t kStatusPanelLeft = 463;

void menuNotice(const char* text)
{
    showNoticeMessage(text, &colorWhite, 0, TIP_PLAIN, kStatusPanelLeft, MessageGround::Dense);
}

} // namespace

// The test reads a shared state word. The role list writes Place::Browsing into that word while it
// is open, so this answers false until the list has put the old place back.
bool CObjNewQMenu::onWorldMap() const
{
    return gameData.GameStateWords[StateWord::currentPlace] == Place::WorldMap;
}

// Runs the focused button, then any button that was activated while its panel was open. A nested
// call never starts a function on top of a running panel: it stores the request, deletes the panel
// and returns, and the outer call picks the request up in its next pass. Group 0 holds the heads,
// groups 1 to 3 the function buttons.
void CObjNewQMenu::activate()
{
    // Taken first because the menu may be deleted during the calls below. After that only this
    // local copy can be used to ask whether it still exists.
    const uint32_t id = getId();
    for (;;) {
        const int32_t g = focusedGroup;
        if (g < 0 || g > 3)
            return;
        const int32_t c = groups[g].cursor;
        // The button already pressed is ignored, so activating an open function again does not
        // restart it.
        if (c < 0 || c >= groups[g].count || pressed == Hit{g, c})
            return;
        if (g == 0) {
            // Choosing the current member again has an effect only while a function is open: it
            // then goes back to None.
            if (openFunction == MenuFunction::None && c == selectedMember)
                return;
            selectedMember = c;
            selectFunction(MenuFunction::None);
            return;
        }
        if (panelDepth > 0) {
            // Another function's panel runs below this call: it goes (its
            // run answers -2) and the function starts once it has unwound.
            pendingActivation = {g, c};
            // The panel's run is still on the stack further out. Clearing subPanel here makes the
            // comparison in Running's destructor fail, so the panel is not deleted twice.
            delete subPanel;
            subPanel = nullptr;
            return;
        }
        const int32_t function = MenuButtonDef[groups[g].first + c].function;
        selectFunction(function);
        if (!is_object_alive(id))
            return;
        pressed = {g, c};
        invalidate();
        runFunction(function);
        if (!is_object_alive(id))
            return;
        // Taken and cleared in one go, so that a request is served once. A negative group means
        // there was none, and a menu that has ended drops it.
        const Hit next = pendingActivation;
        pendingActivation = Hit{};
        if (next.group < 0 || menuEnded)
            return;
        // The loop's head reads the focused group and its cursor afresh, so the request has to be
        // made the focus before the next pass.
        focusHit(next);
    }
}

// Runs a panel to its end and hands back its answer. An older sub-panel is deleted first, and
// panelDepth counts the runs on the stack, which is how activate knows that one is open. Cleanup
// sits in a destructor so that it also happens when run throws.
int32_t CObjNewQMenu::runSubPanel(MenuPanel made)
{
    // The panel goes on every way out but one: deleted meanwhile (-2), it is
    // someone else's business.
    struct Running {
        CObjNewQMenu* menu;
        ZYR_Object* panel;
        // Ids stand beside the pointers because a pointer cannot tell whether its object still
        // exists.
        uint32_t panelId;
        uint32_t menuId;
        // The menu is tested first: once it is gone, neither its depth nor its subPanel may be
        // touched. A subPanel that has changed belongs to another call and is left alone. If it is
        // unchanged, the panel is deleted only if still alive, and the pointer is cleared in both
        // cases.
        ~Running()
        {
            if (!is_object_alive(menuId))
                return;
            --menu->panelDepth;
            if (menu->subPanel == panel) {
                if (is_object_alive(panelId))
                    delete panel;
                menu->subPanel = nullptr;
            }
        }
    };
    delete subPanel;
    subPanel = made.object;
    ++panelDepth;
    // The panel's id has to be read before run, which the object may not outlive. A missing object
    // gets id 0.
    Running running{this, made.object, made.object ? made.object->getId() : 0, getId()};
    return made.run();
}

// Runs one function and settles what follows. Saving, loading, the title and a used bag panel end
// the whole menu and return early, runFullScreen does its own closing, and the rest reach
// closeFunction at the bottom.
void CObjNewQMenu::runFunction(int32_t function)
{
    const uint32_t id = getId();
    // Functions that have no panel answer, such as Rest or Quit, keep this -1 and so are closed
    // normally.
    int32_t result = -1;
    switch (function) {
    case MenuFunction::Heal: result = runSubPanel(menuScreens.heal(this)); break;
    case MenuFunction::Detox: result = runSubPanel(menuScreens.detox(this)); break;
    case MenuFunction::SkillEquip: result = runSubPanel(menuScreens.skillEquip(this)); break;
    case MenuFunction::LevelUp:
        result = runSubPanel(menuScreens.levelUp(this));
        // The answer is a party slot counted from 0. It is checked against the party as it stands
        // after the panel, since it indexes TeamList next: with two members only 0 and 1 go on.
        if (result >= 0 && result < std::clamp(gameData.teamMemberCount, 0, kHeadPlaces) && is_object_alive(id)) {
            // On to 练体 for the member raised.
            selectedMember = result;
            selectFunction(MenuFunction::AssignPoints);
            if (!is_object_alive(id))
                return;
            // This switch does not pass through activate, which otherwise records the pressed
            // button, so group 1, index 1 is set by hand.
            pressed = {1, 1};
            result = runSubPanel(menuScreens.assignPoints(this, gameData.TeamList[selectedMember]));
        }
        break;
    case MenuFunction::DismissAll: dismissAll(); break;
    case MenuFunction::AssignPoints:
        if (selectedMember >= 0)
            result = runSubPanel(menuScreens.assignPoints(this, gameData.TeamList[selectedMember]));
        break;
    case MenuFunction::Rest: restMember(); break;
    case MenuFunction::Tasks: result = runSubPanel(menuScreens.tasks(this)); break;
    case MenuFunction::Ktv: result = runSubPanel(menuScreens.ktv(this)); break;
    case MenuFunction::Arena: result = runSubPanel(menuScreens.arena(this)); break;
    case MenuFunction::Replays:
        // The replay screen may be unset; the function then just closes.
        if (menuScreens.replay)
            result = runSubPanel(menuScreens.replay(this));
        break;
    case MenuFunction::Save:
        result = runSubPanel(menuScreens.saveLoad(this, 0));
        if (result >= 0 && is_object_alive(id)) {
            // The map shows and the menu hides first: the save's picture is the map's.
            showCurrentMap();
            set_visible(false);
            set_enabled(false);
            // The panel counts from 0 and saveGame from 1: answer 0 saves to 1.
            saveGame(result + 1);
            endMenu();
            return;
        }
        break;
    case MenuFunction::Load:
        result = runSubPanel(menuScreens.saveLoad(this, 1));
        if (result >= 0 && is_object_alive(id)) {
            set_visible(false);
            set_enabled(false);
            // Loaded, the game left unwinds this menu (GameLeft); it comes
            // back only when the slot could not be loaded.
            loadGameInPlay(result + 1);
            if (is_object_alive(id))
                endMenu();
            return;
        }
        break;
    case MenuFunction::Title:
        if (askYesNo("确定要回到游戏标题么？", 8, 1) == 0 && is_object_alive(id)) {
            set_visible(false);
            set_enabled(false);
            menuScreens.runTitleScreen();
            if (is_object_alive(id))
                endMenu();
            return;
        }
        break;
    case MenuFunction::Quit: confirmQuit(); break;
    case MenuFunction::Help: result = runSubPanel(menuScreens.help(this)); break;
    case MenuFunction::StoryItems:
    case MenuFunction::Weapons:
    case MenuFunction::Books:
    case MenuFunction::Medicines:
    case MenuFunction::HiddenWeapons:
        result = runSubPanel(menuScreens.items(this, bagCategoryOf(function)));
        if (result >= 0 && is_object_alive(id)) {
            endMenu();
            return;
        }
        break;
    default:
        runFullScreen(function);
        return;
    }
    // After -2 the panel was deleted from a nested activate, whose stored request the outer
    // activate takes up next, so nothing is closed here.
    if (result == -2 || !is_object_alive(id))
        return;
    closeFunction();
}

// Runs a function that takes the whole screen. The inner block matters: Around's destructor has
// put the map and the menu back before the menu is ended or the function closed, and it does the
// same when a screen is left by an exception.
void CObjNewQMenu::runFullScreen(int32_t function)
{
    const uint32_t id = getId();
    // Around the screen: the place's map hidden and its visibility put back,
    // the menu hidden and disabled, then shown, enabled and focused again.
    struct Around {
        CObjNewQMenu* menu;
        uint32_t menuId;
        // The map is looked up again by id afterwards, as it may not survive the screen; 0 means
        // there was no map to hide.
        uint32_t mapId = 0;
        bool mapVisible = false;
        ~Around()
        {
            if (ZYR_Object* map = mapId ? get_object_by_id(mapId) : nullptr)
                map->set_visible(mapVisible);
            if (!is_object_alive(menuId))
                return;
            menu->set_visible(true);
            menu->set_enabled(true);
            menu->set_focus(true);
            menu->invalidate();
        }
    };
    bool carriageRan = false;
    {
        Around around{this, id};
        if (ZYR_Object* map = currentPlaceMap()) {
            around.mapId = map->getId();
            around.mapVisible = map->isVisible();
            map->set_visible(false);
        }
        set_visible(false);
        set_enabled(false);
        // Brings back the menu alone, for notices and for Summon. The map stays hidden until
        // Around puts it back.
        const auto showAgain = [this] {
            set_visible(true);
            set_enabled(true);
        };
        switch (function) {
        case MenuFunction::Equipment: menuScreens.equipment(); break;
        case MenuFunction::Summon:
            showAgain();
            if (!onWorldMap()) {
                menuNotice("只能在大地图上才能使用传书功能。");
                break;
            }
            menuScreens.summonCompanion();
            // The party may have changed, so the menu is rebuilt from it.
            if (is_object_alive(id))
                rebuild();
            break;
        case MenuFunction::Status:
            if (selectedMember >= 0)
                menuScreens.chooseRole(0, 1, gameData.TeamList[selectedMember]);
            break;
        case MenuFunction::Settings: menuScreens.openSettings(); break;
        case MenuFunction::Carriage:
            if (!onWorldMap()) {
                showAgain();
                menuNotice("只有在大地图下才可以使用马车功能");
                break;
            }
            carriageRan = menuScreens.openCarriage() != 0;
            break;
        case MenuFunction::Legends: menuScreens.chooseRole(3, 1, -1); break;
        case MenuFunction::Companions: menuScreens.chooseRole(4, 1, -1); break;
        default: break;
        }
    }
    if (!is_object_alive(id))
        return;
    if (carriageRan)
        endMenu();
    else
        closeFunction();
}

// Sends home whoever stands in slot 1 until one member is left; slot 0 is never sent. With three
// members, two passes do it, as the last one moves up into slot 1.
void CObjNewQMenu::dismissAll()
{
    if (!onWorldMap()) {
        menuNotice("只能在大地图上才能使用离队功能。");
        return;
    }
    const uint32_t id = getId();
    if (askYesNo("确定让所有队友离队么？", 8, 1) != 0 || !is_object_alive(id))
        return;
    while (gameData.teamMemberCount > 1) {
        const int32_t before = gameData.teamMemberCount;
        sendCompanionHome(gameData.TeamList[1]);
        // Nobody left (a member who is no companion): the pass ends it.
        if (gameData.teamMemberCount >= before)
            break;
    }
    if (!is_object_alive(id))
        return;
    // The old slot may now be empty or hold someone else, so the selection is dropped before the
    // rebuild.
    selectedMember = -1;
    rebuild();
}

// Sends the selected member home. Slot 0 is refused with a notice, and no selection (-1) does
// nothing, which also keeps a negative index away from TeamList.
void CObjNewQMenu::restMember()
{
    if (!onWorldMap()) {
        menuNotice("只能在大地图上才能使用离队功能。");
        return;
    }
    if (selectedMember == 0) {
        menuNotice("主角不可离队");
        return;
    }
    if (selectedMember < 0)
        return;
    const uint32_t id = getId();
    sendCompanionHome(gameData.TeamList[selectedMember]);
    if (!is_object_alive(id))
        return;
    selectedMember = -1;
    rebuild();
}
