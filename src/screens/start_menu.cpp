/*
 * Takes the player from the title's music and opening animation to a started or loaded game.
 * runTitleScreen owns the one menu object and runs it as a modal loop; keys move the selection or
 * click the selected button, and the button's notice is what starts a function. A new or loaded
 * game can run inside that call, so the menu may be gone when it returns; those paths keep the
 * object's id beforehand and test it before touching the menu again. A button's place in the list,
 * its row in the table and its function number are the same index.
 */
#include "screens/start_menu.h"

#include "base/log.h"
#include "base/zyr_color.h"
#include "base/zyr_exception.h"
#include "files/file_services.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "patch/patch_config.h"
#include "platform/audio.h"
#include "platform/desktop.h"
#include "base/product.h"
#include "screens/credits.h"
#include "screens/new_game_setup.h"
#include "screens/new_game_ui.h"
#include "screens/replay_panel.h"
#include "screens/role_card.h"
#include "screens/save_load_panel.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "world/media/animation_script.h"
#include "world/media/cutscenes.h"
#include "world/saves/cycle_profile.h"
#include "world/events/event_interpreter.h"
#include "world/records/game_data.h"
#include "world/maps/lead_role.h"
#include "world/maps/mode_switching.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

CObjStartMenu* StartMenu = nullptr;

namespace {

constexpr const char* kBackground = "resource/open.png";
constexpr const char* kPictureFolder = "resource/start_ui/";
constexpr const char* kMissingPictures = "开始菜单图片缺失";
constexpr const char* kNoFunction = "该功能暂没实现，敬请关注。";
constexpr const char* kPatchNotice = "发现新的补丁，按alt-v查看。";
constexpr int kTitleMusic = 140;
constexpr int kOpeningEvent = 691;
constexpr int kOpeningScene = 70;

struct MenuButton {
    const char* key;
    int x, y;
};
// Index = function number.
constexpr MenuButton kMenuButtons[CObjStartMenu::kButtonCount] = {
    {"newgame", 84, 272},     {"loadgame", 179, 272}, {"playreplay", 274, 272},
    {"authors", 369, 272},    {"quitgame", 464, 272}, {"teammember", 133, 342},
    {"kongfubook", 228, 342}, {"equipment", 323, 342}, {"achievement", 418, 342},
};

// The values must follow the rows of kMenuButtons, because the position of the clicked button is
// passed straight to runFunction. Rows 6 to 8 have no name here and end in its default case.
enum MenuFunction {
    FN_NEW_GAME = 0,
    FN_LOAD_GAME = 1,
    FN_REPLAYS = 2,
    FN_CREDITS = 3,
    FN_QUIT = 4,
    FN_COMPANION_CARDS = 5,
};

// Set only once the notice has been shown, so a check that finds nothing to tell is repeated at
// the next return to the title.
bool patchNoticeShown = false;

} // namespace

void resetPatchNotice()
{
    patchNoticeShown = false;
}

void checkPatchNotice()
{
    if (!AutoUpdate || patchNoticeShown)
        return;
    // The updater is opened afresh for each check that gets this far, so a pointer taken from
    // UpdatePatches earlier is dead after this.
    delete UpdatePatches;
    UpdatePatches = nullptr;
    UpdatePatches = openUpdatePatches();
    const PatchInfo newest = UpdatePatches->firstPatch();
    const std::string forgotten = UserConfig ? UserConfig->getString("NotRemindVersion", "", "") : std::string();
    if (newest.version > GameVersion && (forgotten.empty() || forgotten < newest.version)) {
        showStatusMessage(4000, "%s", kPatchNotice);
        patchNoticeShown = true;
    }
}

void runTitleScreen()
{
    gameData.GameStateWords[StateWord::currentPlace] = Place::Title;
    playMusic(kTitleMusic);
    playAnimationScript(kOpeningAnimationScript);
    checkPatchNotice();

    delete StartMenu;
    StartMenu = nullptr;
    // Deleted however the menu ends: a game quit leaves through it.
    struct MenuOwner {
        ~MenuOwner()
        {
            delete StartMenu;
            StartMenu = nullptr;
        }
    } owner;
    StartMenu = new CObjStartMenu(nullptr);
    StartMenu->run();
}

CObjStartMenu::CObjStartMenu(ZYR_Object* parent) : ZYR_Object(KIND_START_MENU, parent)
{
    put_obj_to_layer(2);
}

CObjStartMenu::~CObjStartMenu()
{
    deleteButtons();
    delete surface_;
    surface_ = nullptr;
}

void CObjStartMenu::deleteButtons()
{
    // The list is emptied before the first delete, so whatever reads it while the buttons go finds
    // no dead pointers.
    std::vector<CObjButton*> old;
    old.swap(buttons);
    for (CObjButton* button : old)
        delete button;
}

int CObjStartMenu::buttonCountFromProfile()
{
    // Index 0, difficulty 1, does not count: indexes 1 to 3 stand for difficulties 2 to 4. The
    // size test ends the search early when the table is shorter.
    const auto& sets = gameData.DifficultyMetRoles;
    for (size_t d = 1; d <= 3 && d < sets.size(); ++d)
        if (!sets[d].empty())
            return kButtonCount;
    return 5;
}

const char* CObjStartMenu::buttonName(int index)
{
    return index >= 0 && index < kButtonCount ? kMenuButtons[index].key : nullptr;
}

int CObjStartMenu::run()
{
    build();
    // The load button is lit first, so a confirm key pressed at once opens loading. Lighting it
    // needs the buttons build has just made.
    selected = 1;
    refresh();
    set_visible(true);
    set_enabled(true);
    set_focus(true);
    run_modal_loop();
    return 0;
}

void CObjStartMenu::build()
{
    delete surface_;
    surface_ = loadImageSurface(kBackground);

    const int count = buttonCountFromProfile();
    deleteButtons();
    for (int i = 0; i < count; ++i) {
        const std::string normal = std::string(kPictureFolder) + kMenuButtons[i].key + "_a.png";
        const std::string lit = std::string(kPictureFolder) + kMenuButtons[i].key + "_b.png";
        if (!fileExists(normal.c_str())) {
            // A failure: the program ends with a failing status.
            logWarning("The title menu's picture %s is missing.\n", normal.c_str());
            showSystemMessage(kMissingPictures, "错误");
            closeLogFile();
            exit(1);
        }
        auto* button = new CObjButton(this, nullptr);
        button->setPictureFiles(normal.c_str(), lit.c_str(), lit.c_str());
        button->set_position(kMenuButtons[i].x, kMenuButtons[i].y);
        // The lit look marks the selection, so refresh has to be what takes it away, not the
        // pointer leaving the button.
        button->resetOnLeave = false;
        buttons.push_back(button);
    }
}

void CObjStartMenu::refresh()
{
    for (CObjButton* button : buttons)
        button->setState(CObjButton::STATE_NORMAL);
    if (selected >= 0 && size_t(selected) < buttons.size())
        buttons[size_t(selected)]->setState(CObjButton::STATE_HOVER);
    invalidate();
}

void CObjStartMenu::draw()
{
    if (surface_ && ScreenSurface)
        surface_->blitTo(ScreenSurface, 0, 0);
    ZYR_Object::draw();
}

// Offers the message to the base class first, then takes key presses and the buttons' notices. A
// confirm key does not call the function itself: it clicks the selected button, and the function
// runs from the notice branch below, the same way as for the mouse.
int32_t CObjStartMenu::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    if (type == MSG_KEY && code == KEY_PRESS && data) {
        const int32_t key = static_cast<const KeyMessageData*>(data)->key;
        if (isConfirmKey(key)) {
            if (selected >= 0 && size_t(selected) < buttons.size())
                buttons[size_t(selected)]->click();
            return 1;
        }
        int step = 0;
        switch (key) {
        case KEYSYM_UP: step = -4; break;
        case KEYSYM_DOWN: step = 4; break;
        case KEYSYM_RIGHT: step = 1; break;
        case KEYSYM_LEFT: step = -1; break;
        default: return 1; // every other key stops here
        }
        // No wrapping: with nine buttons, down from 7 gives 11 and stops at 8, up from 2 gives -2
        // and stops at 0. The inner max keeps the upper bound at 0 for an empty list, as clamp
        // needs its bounds in order.
        selected = std::clamp(selected + step, 0, std::max(int(buttons.size()) - 1, 0));
        refresh();
        return 1;
    }
    if (type != MSG_NOTICE || (code != NOTICE_HOVER && code != NOTICE_CLICKED))
        return 0;
    // Only the pointer is compared, so a notice from something that is not a menu button is turned
    // down without being read.
    const auto found = std::find(buttons.begin(), buttons.end(), static_cast<CObjButton*>(data));
    if (found == buttons.end())
        return 0;
    selected = int32_t(found - buttons.begin());
    refresh();
    if (code == NOTICE_HOVER)
        return 1;

    // Taken now because getId cannot be called on a deleted menu; after runFunction this local
    // copy is still valid.
    const uint32_t id = getId();
    for (CObjButton* button : buttons)
        button->set_visible(false);
    runFunction(selected);
    if (is_object_alive(id)) {
        for (CObjButton* button : buttons)
            button->set_visible(true);
        set_focus(true);
    }
    return 1;
}

void CObjStartMenu::runFunction(int index)
{
    // The opening and a loaded game's saved event run while this menu waits
    // under them; leaving that game (GameLeft) passes through here and the
    // title sequence deletes the menu.  Nothing here touches the menu once
    // anything else may have deleted it.
    const uint32_t id = getId();
    switch (index) {
    case FN_NEW_GAME:
        set_visible(false);
        // On false setUpNewGame has already shown and enabled the menu again; on true it leaves it
        // hidden and disabled.
        if (setUpNewGame()) {
            playOpeningIntro();
            int16_t* words = gameData.GameStateWords;
            words[StateWord::currentScene] = kOpeningScene;
            words[StateWord::sceneX] = words[StateWord::sceneViewX] = 13;
            words[StateWord::sceneY] = words[StateWord::sceneViewY] = 25;
            enterScene(-1);
            runEvent(kOpeningEvent, 0);
            if (is_object_alive(id))
                end_modal_loop();
        } else {
            set_visible(true);
            set_focus(true);
        }
        break;
    case FN_LOAD_GAME:
        set_visible(false);
        if (chooseAndLoadGame() >= 0) {
            if (is_object_alive(id))
                end_modal_loop();
        } else if (is_object_alive(id)) {
            set_visible(true);
            set_focus(true);
        }
        break;
    case FN_REPLAYS: {
        set_visible(false);
        set_enabled(false);
        std::unique_ptr<CObjPanelReplay> panel(new CObjPanelReplay(nullptr));
        // After -2 the panel no longer exists, and without release the unique_ptr would delete it
        // a second time.
        if (panel->run() == -2)
            panel.release(); // deleted while it ran
        set_visible(true);
        set_enabled(true);
        set_focus(true);
        break;
    }
    case FN_CREDITS:
        set_visible(false);
        set_enabled(false);
        showCredits();
        set_visible(true);
        set_enabled(true);
        set_focus(true);
        break;
    case FN_QUIT:
        // Leaves by an exception, so no break follows; the owner in runTitleScreen deletes the
        // menu on the way out.
        throwGameQuit();
    case FN_COMPANION_CARDS: {
        set_visible(false);
        set_enabled(false);
        std::unique_ptr<CObjRoleCard> cards(new CObjRoleCard());
        cards->run(0, 0);
        set_visible(true);
        set_enabled(true);
        set_focus(true);
        break;
    }
    default: {
        showMessageBox(kNoFunction, &colorBlack, nullptr);
        break;
    }
    }
}

bool CObjStartMenu::setUpNewGame()
{
    gameData.GameStateWords[StateWord::currentPlace] = Place::Title;
    readCycleProfile();
    set_visible(false);
    set_enabled(false);
    std::unique_ptr<CObjNewGameUI> options(new CObjNewGameUI());
    if (options->run() != 0) {
        set_visible(true);
        set_enabled(true);
        set_focus(true);
        return false;
    }
    NewGameChoices choices;
    choices.playthroughIndex = options->playthroughIndex;
    choices.difficultyIndex = options->difficultyIndex;
    choices.battleModeIndex = options->battleModeIndex;
    choices.sexIndex = options->sexIndex;
    // Clamped before it is used as an index into initialTalentArts on the next line: -1 becomes 0,
    // and kTalentCount becomes kTalentCount - 1.
    choices.talentIndex = std::clamp(options->talentIndex, 0, kTalentCount - 1);
    choices.talentArt = initialTalentArts[choices.talentIndex];
    choices.chosenCompanion = options->chosenCompanion;
    setUpNewGameFrom(choices);
    return true;
}
