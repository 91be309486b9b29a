// What tests set in the screens, and nothing else.
//
// The screens the two main menus open, in one table: the panels (made with
// the picture menu as parent, or without one for the text menu), the
// full-screen screens and the party actions.  Every entry starts connected to
// its screen (screens/menus/menu_screens.cpp) and the game never changes it;
// one left empty makes its menu entry close at once.  Tests swap entries for
// stubs and call resetMenuScreens afterwards.
#pragma once

#include <cstdint>
#include <functional>

class CReplayInfo;
class ZYR_Object;

// The replay panel's playback of a loaded replay that fits the game: the
// battle field built from it, run and deleted (CObjPanelReplay::runPlayback,
// screens/replay_panel.h, where it starts and the game never changes it).
// Tests put a stand-in here and the real one back afterwards.
extern std::function<void(CReplayInfo& replay)> replayPlaybackRunner;

// A panel made for a menu: the object, which its maker deletes, and its modal
// run: the panel's result, -2 when the panel was deleted while it ran.
struct MenuPanel {
    ZYR_Object* object = nullptr;
    std::function<int32_t()> run;
};

struct MenuScreens {
    using PanelMaker = MenuPanel (*)(ZYR_Object* parent);

    // Panels.
    PanelMaker heal = nullptr;
    PanelMaker detox = nullptr;
    PanelMaker skillEquip = nullptr;
    PanelMaker levelUp = nullptr; // the team slot of the member raised, else negative
    MenuPanel (*assignPoints)(ZYR_Object* parent, int role) = nullptr;
    PanelMaker tasks = nullptr;
    PanelMaker ktv = nullptr; // 点歌
    PanelMaker arena = nullptr;
    PanelMaker replay = nullptr;
    PanelMaker help = nullptr;
    // The save panel (loadMode 0) or the load panel (1): the slot index chosen.
    MenuPanel (*saveLoad)(ZYR_Object* parent, int loadMode) = nullptr;
    // The bag browsing one item kind: the story item used, else -1.
    MenuPanel (*items)(ZYR_Object* parent, int kind) = nullptr;

    // Full-screen screens and party actions.
    void (*equipment)() = nullptr; // over the party and the companions at home
    int32_t (*chooseRole)(int kind, int flag, int preselected) = nullptr;
    int32_t (*summonCompanion)() = nullptr;
    int32_t (*dismissChosenMembers)() = nullptr;
    int32_t (*dismissAllMembers)() = nullptr;
    int32_t (*runMemberOrder)() = nullptr;
    int32_t (*openCarriage)() = nullptr; // 0 refused, 1 once its screen has run
    int32_t (*openSettings)() = nullptr;
    int (*showCredits)() = nullptr;
    // The load leaves the game in play for the loaded one, and going back to
    // the title leaves it for the title (screens/game_left.h): connected,
    // neither returns but when the load failed.
    int (*chooseAndLoadGame)() = nullptr;
    int (*chooseAndSaveGame)() = nullptr;
    void (*runTitleScreen)() = nullptr;
};

extern MenuScreens menuScreens;

// Connects every entry to its screen again.
void resetMenuScreens();
