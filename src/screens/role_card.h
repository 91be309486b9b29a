// CObjRoleCard: the companion-card browser.  A full-screen page of companion
// cards, four to a row, with a scroll bar and two rows of filter toggles (by
// playthrough and by difficulty).
//
// Browsing mode (the title menu): the companions met in finished playthroughs,
// filtered at will, each with a button that opens its status page.  Choosing
// mode (the new-game screen's "复制队友"): the chosen playthrough and difficulty
// are fixed filters and every card carries a copy button that returns that
// companion.
//
// Which companions appear comes from the companion list, the profile's
// per-difficulty sets of companions met, and the keys "RoleRound1".."RoleRound6"
// of "gamec.zml" (the companions that become available from that playthrough).
#pragma once

#include "graphics/graph_interface.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <vector>

class CObjButton;
class CObjScrollBar;
class CObjTimer;
class CObjToggleButton;

// Card geometry.
constexpr int32_t kCardWidth = 147;
constexpr int32_t kCardHeight = 203;
constexpr int32_t kCardAreaX = 13;
constexpr int32_t kCardAreaY = 73;
constexpr int32_t kCardAreaWidth = 588;
constexpr int32_t kCardAreaHeight = 406;
constexpr int32_t kCardsPerRow = 4;
constexpr int32_t kPlaythroughToggles = 6;
constexpr int32_t kDifficultyToggles = 3; // difficulties 2..4

class CObjRoleCard : public ZYR_Object {
public:
    // Kind 101 without parent, draw layer 2: reads the playthrough lists,
    // loads the pictures, makes the toggles, the scroll bar and the 500 ms
    // portrait timer.  No cards yet.
    CObjRoleCard();
    ~CObjRoleCard() override;

    // Browsing mode when both are 0, else choosing mode with these filters
    // (playthrough 1..6, difficulty 1..5).  Returns the chosen companion's role
    // number in choosing mode, else -1.
    int32_t run(int32_t playthrough, int32_t difficulty);

    // Adds the first playthrough's list to the profile's sets, then fills the
    // card slots for the filters and lays them out.
    void rebuild(int32_t playthroughFilter, int32_t difficultyFilter);
    void layoutCards();
    // The toggles show the filters; usable only in browsing mode.
    void refreshFilters();
    // Moves the selection to a card button; false when it is none of them.
    bool findCardButton(const void* button);
    // Whether a role may appear for these filters: never at difficulty 1 or 5;
    // otherwise unless a later playthrough's list names it.
    bool isAvailableInPlaythrough(int32_t role, int32_t playthroughFilter, int32_t difficultyFilter) const;

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    // Read-outs for callers and tests.
    const std::vector<int16_t>& getSlots() const { return slots; }
    const std::vector<int32_t>& getFrames() const { return frames; }
    // Per shown companion: met at difficulty 2, 3, 4.
    const std::vector<std::vector<uint8_t>>& getStars() const { return stars; }
    const std::vector<CObjButton*>& getCopyButtons() const { return copyButtons; }
    const std::vector<CObjButton*>& getStateButtons() const { return stateButtons; }
    const std::vector<int32_t>& playthroughList(int32_t n) const { return roundLists[n - 1]; }
    CObjToggleButton* getPlaythroughToggle(int32_t n) const { return playthroughToggles[n - 1]; }
    CObjToggleButton* getDifficultyToggle(int32_t d) const { return difficultyToggles[d - 2]; }
    CObjScrollBar* getScrollBar() const { return scrollBar; }
    CObjTimer* getTimer() const { return timer; }
    int32_t getPlaythroughFilter() const { return playthroughFilter; }
    int32_t getDifficultyFilter() const { return difficultyFilter; }
    bool isBrowsing() const { return browsing; }
    int32_t getSelectedColumn() const { return selectedColumn; }
    int32_t getSelectedRow() const { return selectedRow; }
    // 0 the copy buttons, 1 the status buttons.
    int32_t getSelectedList() const { return selectedList; }
    int32_t getRows() const { return rows; }
    int32_t getContentHeight() const { return contentHeight; }
    int32_t getScrollOffset() const { return scrollOffset; }
    int32_t getPortraitHalf() const { return portraitHalf; }

private:
    int32_t shownCount() const { return int32_t(copyButtons.size()); }
    int32_t selectedIndex() const { return selectedRow * kCardsPerRow + selectedColumn; }
    void select(int32_t index, int32_t list);
    void clearCards();
    void loadPortrait(int32_t role);
    void moveSelection(int32_t key);
    void scrollToSelection();
    void openStatusPage(int32_t role);
    void drawCard(int32_t index, const ZYR_RECT& clip);

    std::vector<int32_t> roundLists[6];
    std::vector<int16_t> slots;
    std::vector<CGraphInterface*> leftHalves;
    std::vector<CGraphInterface*> rightHalves;
    std::vector<int32_t> frames;
    std::vector<std::vector<uint8_t>> stars;
    std::vector<CObjButton*> copyButtons;
    std::vector<CObjButton*> stateButtons;
    int32_t playthroughFilter = 0;
    int32_t difficultyFilter = 0;
    bool browsing = true;
    int32_t selectedColumn = -1;
    int32_t selectedRow = -1;
    int32_t selectedList = 1;
    int32_t rows = 0;
    int32_t contentHeight = 0;
    int32_t scrollOffset = 0;
    int32_t portraitHalf = 0;
    CObjToggleButton* playthroughToggles[kPlaythroughToggles] = {};
    CObjToggleButton* difficultyToggles[kDifficultyToggles] = {};
    CGraphInterface* cardPictures[7] = {};
    CGraphInterface* cardBack = nullptr;
    CGraphInterface* starPictures[3] = {};
    CObjScrollBar* scrollBar = nullptr;
    CObjTimer* timer = nullptr;
};
