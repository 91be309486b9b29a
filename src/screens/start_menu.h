// The title screen: the sequence every return to the title goes through, the
// one-line notice that a newer patch is out, and the title menu with its nine
// picture buttons (new game, load, replays, credits, quit, companion cards,
// and the martial-arts book, the equipment and the achievements, which the
// design leaves without a function: they say so in a box) and the set-up of a
// new game's lead.
#pragma once

#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <vector>

class CObjButton;

// The title menu: kind 123, draw layer 2, the picture "resource/open.png"
// under five or nine buttons.
class CObjStartMenu : public ZYR_Object {
public:
    static constexpr int kButtonCount = 9;

    explicit CObjStartMenu(ZYR_Object* parent);
    ~CObjStartMenu() override;

    // Builds the buttons and runs the menu until a new game has started or a
    // saved game was loaded.  A missing button picture ends the program
    // after a message, with a failure status.
    int run();
    // Loads the background and makes the buttons the profile offers (the
    // first steps of run).
    void build();
    // The new game's options screen and lead: true when a new game was set
    // up, false when the player cancelled the options screen.
    bool setUpNewGame();
    // Every button to its normal look, the selected one to its hover look.
    void refresh();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    int32_t selected = 0;
    const std::vector<CObjButton*>& getButtons() const { return buttons; }

    // The number of buttons the profile offers: 9 once a companion is
    // recorded for difficulty 2, 3 or 4, else 5.
    static int buttonCountFromProfile();
    // The name of button `index` (its pictures' stem: "newgame", "loadgame"
    // ...), or null past the last.
    static const char* buttonName(int index);

private:
    void deleteButtons();
    void runFunction(int index);

    std::vector<CObjButton*> buttons;
};

// The title menu while the title runs, else null.
extern CObjStartMenu* StartMenu;

// The title sequence: place 3, music 140, the opening animation, the patch
// notice, then a new title menu, run and deleted.  Returns once a game was
// started or loaded.  Runs from the program's top only (playGame,
// game/startup.h): the game in play goes back to the title through
// returnToTitle (screens/game_left.h), which first leaves everything running.
void runTitleScreen();

// Shows "发现新的补丁，按alt-v查看。" for 4 s once per run, when the updater's
// newest patch is newer than this version and the player has not asked to
// forget it.  Never writes "updatepatch.zml".
void checkPatchNotice();
// Forgets that the notice was shown (a new run, for the tests).
void resetPatchNotice();
