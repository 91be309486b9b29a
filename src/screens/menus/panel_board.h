// What the in-game menu panels share: their picture folders, the board with
// its title logo, and the run that tells whether the panel outlived its loop.
#pragma once

#include "graphics/graph_interface.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>

class CGraphInterface;

// A picture of the panels' folder: "底图/" boards, "标题贴图/" title logos,
// "按键贴图/" buttons.
std::string panelPicture(const char* relative);
// A new surface: the board with the logo centred on its top edge (the bare
// board without the logo); null without the board.
CGraphInterface* boardWithLogo(const char* board, const char* logo);
// Shows and enables the panel, takes the focus without a parent (with
// notices), runs its modal loop: -2 when the panel was deleted meanwhile,
// else `result`.
int32_t runPanelLoop(ZYR_Object* panel, const int32_t& result);
// Rich-text messages of the panels, in white.
void panelNotice(const char* text);
// The result of a panel's action (a treatment, a level-up), in white on a
// dense ground, shown over the panel's own column rather than the menu
// beside it, so that it cuts none of the menu's pictures: centred in
// `freeArea` (the part of the panel below its rows and above its foot's
// plate) where it fits there, else standing from `rowsTop` (where the
// panel's rows begin) over them whole; centred across the area's width (a
// result wider than the panel reaches past it on both sides), always
// within the screen's margins.
void panelNotice(const char* text, const ZYR_RECT& freeArea, int32_t rowsTop);
// Where panelNotice lays its box.
ZYR_RECT panelNoticePlace(const char* text, const ZYR_RECT& freeArea, int32_t rowsTop);

// The common shape of the panels: kind 114, in draw layer 7 without a
// parent (drawn by the parent with one), a composed board as its own
// surface drawn at its place under its children, and the result of its run.
class CObjBoardPanel : public ZYR_Object {
public:
    explicit CObjBoardPanel(ZYR_Object* parent);

    void draw() override;

    int32_t result = -1;

protected:
    // Escape: result -1 and the loop ends (1); any other key: the
    // children's answer; -1 for a message that is no key press.
    int32_t escapeOrChildren(int32_t type, int32_t code, void* data);
    // A place `width` x 480 at the parent's top left, or without a parent
    // centred on the screen on a board of its own: `board` with `logo`
    // (pictures of the panels' folder).
    void placeOnBoard(int32_t width, const char* board, const char* logo);
    // The place of the panels of the menu's side column (tasks, arena,
    // music): 460 wide, on `board`, one of the two below.
    void placeInSideColumn(const char* board, const char* logo);
};

// The side column's boards: the pale one of the music panel, which writes
// near-black, and the dark one of the task, arena and replay panels, which
// write white, light blue and yellow.
inline constexpr const char* kPaleSideBoard = "底图/队伍信息栏底板E.png";
inline constexpr const char* kDarkSideBoard = "底图/队伍信息栏底板E2.png";

// The dark board where the data folder has it, else the pale one (a folder
// made before the dark board existed still shows its panels on a board).
const char* darkSideBoard();
