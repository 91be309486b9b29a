// CObjNewGameUI: the new-game options screen.  The player answers six rows of
// one background picture in turn (playthrough, difficulty, battle mode, kind
// of lead, sex, talent); every option is printed in grey on the background
// from the start, the rows reached so far carry picture buttons and only the
// newest row is active.  A description box under the rows explains the
// highlighted difficulty, lead kind or talent.  "复制队友" opens the companion
// card browser in choosing mode instead of the last two rows.
//
// The title menu's new-game set-up makes one, calls run, reads the choices
// and deletes it.
#pragma once

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"
#include "ui/objects/owned_object.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/obj_msgbox.h"

#include <cstdint>
#include <string>
#include <vector>

class CObjButton;

// Pages of the screen, in answering order.
enum NewGamePage : int32_t {
    PAGE_PLAYTHROUGH = 0,
    PAGE_DIFFICULTY = 1,
    PAGE_BATTLE_MODE = 2,
    PAGE_LEAD_KIND = 3,
    PAGE_SEX = 4,
    PAGE_TALENT = 5,
};
constexpr int32_t kNewGamePageCount = 6;
constexpr int32_t kNewGameOptionsPerPage = 10;

// One option of a page: its caption and the top-left corner of its button.
struct NewGameOption {
    const char* caption;
    int32_t x;
    int32_t y;
};
// The options of each page (counts 6, 5, 2, 2, 2, 10).
extern const int32_t kNewGameOptionCounts[kNewGamePageCount];
const NewGameOption& newGameOption(int32_t page, int32_t index);

// The talents: the art stored as the lead's talent at a new game, and the art
// it grows into later; index = talent choice 0..9.
constexpr int32_t kTalentCount = 10;
extern const int32_t initialTalentArts[kTalentCount];
extern const int32_t advancedTalentArts[kTalentCount];

// The description texts of the box (GBK rich text).  The talent text names
// both arts and their passive-effect talk texts, cut at a character boundary
// to fit 400 bytes with its terminator.
const char* difficultyDescription(int32_t index);
const char* leadKindDescription(int32_t index);
std::string talentDescription(int32_t index);

// Picture files of the screen.
extern const char* const kNewGameBackground;  // "mirel/pic/newgame/newgame_bg.png"
extern const char* const kNewGameButtonNormal; // "mirel/pic/newgame/button_1.png"
extern const char* const kNewGameButtonHover;  // "mirel/pic/newgame/button_2.png"

class CObjNewGameUI : public ZYR_Object {
public:
    // Kind 101 without parent, draw layer 2, every choice 0; nothing loaded.
    CObjNewGameUI();
    ~CObjNewGameUI() override;

    // Builds the screen and runs it modally: 1 when the player left with
    // Escape on the first row (playthrough index -1), else 0.  The caller then
    // reads the choices below.
    int32_t run();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    // Every button of the page to normal, the selected one to hover, and the
    // description box for the page.  Clamps page and selection.
    void refresh();
    // Freezes the current row and activates the next one with the options
    // skipped..last as buttons (the ones before skipped are not offered).
    void openNextPage(int32_t skipped, int32_t last);
    // Drops the current row and reactivates the one before, with the option
    // chosen there selected.
    void goBack();
    // Runs the card browser in choosing mode with the chosen playthrough and
    // difficulty; a chosen companion ends the screen.
    void chooseCompanion();
    // Deletes the buttons, the pictures, the background and the description box.
    void releaseResources();

    // The choices: indexes into the option table.
    int32_t playthroughIndex = 0; // 0..5; -1 = cancelled
    int32_t difficultyIndex = 0;  // 0..4
    int32_t battleModeIndex = 0;  // 0 回合制, 1 半即时制
    int32_t leadKindIndex = 0;    // 0 通常, 1 复制队友
    int32_t sexIndex = 0;         // 0 男, 1 妖
    int32_t talentIndex = 0;      // 0..9
    // Role number chosen in the card browser; 0 = none.
    int32_t chosenCompanion = 0;

    int32_t getSelection() const { return selection; }
    int32_t getPage() const { return page; }
    // The buttons of a page (entries may be null: options not offered).
    const std::vector<CObjButton*>& pageButtons(int32_t p) const { return pages[p]; }
    CObjMsgBox* getDescriptionBox() const { return descriptionBox.get(); }
    const ZYR_RECT& getDescriptionRect() const { return descriptionRect; }

private:
    CObjButton* makeOptionButton(int32_t p, int32_t index);
    void printCaptions();
    // Index of a button on the current page; -1 when it is not there.
    int32_t indexOnPage(const void* button) const;
    void setPageEnabled(int32_t p, bool enabled);
    void deletePageButtons(int32_t p);
    void clickSelected(int32_t p);

    int32_t selection = 0;
    int32_t page = 0;
    std::vector<std::vector<CObjButton*>> pages;
    OwnedObject<CObjMsgBox> descriptionBox;
    // Below the talents, 8 pixels clear of them and of the screen's bottom;
    // its width wraps every description between words (性别 stays whole).
    ZYR_RECT descriptionRect{91, 394, 435, 78};
    ZYR_COLOR textColor;
    CGraphInterface* buttonNormal = nullptr;
    CGraphInterface* buttonHover = nullptr;
};
