// The arena (对战): a duel between two roles picked from the legend list.
// Both fighters are restored in full, the duel runs as an ordinary battle
// led by the computer on both sides, the result is announced, and both
// records are put back as they were: the duel leaves no trace in the game
// data.  A check box bound to SaveOneOnOneReplay decides whether the duel's
// replay is saved.
#pragma once

#include "graphics/graph_interface.h"
#include "screens/menus/panel_board.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>

class CObjButton;
class CObjCheckBox;
class CObjMiniStatusPage;

// The battle the duel is fought in; its first ally slot and first enemy
// slot take the two sides.
constexpr int32_t kArenaBattle = 803;

class CObjPanelArena : public CObjBoardPanel {
public:
    // Kind 114; without a parent in draw layer 7.
    explicit CObjPanelArena(ZYR_Object* parent);
    ~CObjPanelArena() override;

    // -1 after Escape, -2 when the panel was deleted while it ran.
    int32_t run();
    void layout();
    void buildContents();
    // Side 0 (A) or 1 (B): the legend list, a role replaces the side.
    void chooseSide(int32_t side);
    // Sets a side's role and its mini page (a negative role changes nothing).
    void setSide(int32_t side, int16_t role);
    // The duel, or the refusal of missing or identical sides.
    void startDuel();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    int16_t sideA = -1, sideB = -1;
    CObjMiniStatusPage* pageA = nullptr;
    CObjMiniStatusPage* pageB = nullptr;
    CObjButton* chooseAButton = nullptr;
    CObjButton* chooseBButton = nullptr;
    CObjButton* startButton = nullptr;
    CObjCheckBox* saveReplayBox = nullptr;
    ZYR_RECT slotRectA{}, slotRectB{};

private:
    void freeWidgets();
};
