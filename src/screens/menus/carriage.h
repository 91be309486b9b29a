// The carriage (马车): the whole world as one large picture with a labelled
// button on every scene that has a world-map entrance (one whose entrance
// lies off the world map is left out, logged); choosing an
// enterable scene (by its button or from the list in name order) saves to
// the automatic slot and enters it.  Scrolled by dragging, the arrow keys
// and, with the carriage's mouse-scroll flag, the screen edges.
#pragma once

#include <cstdint>
#include <vector>

class CGraphInterface;
class CObjAnimation;
class CObjButton;
class CObjMenu;
class CObjMsgBox;
class CObjRadioButton;
class CObjTimer;
class ZYR_Object;

struct CarriageView {
    CGraphInterface* world = nullptr;
    CGraphInterface* title = nullptr;
    CGraphInterface* listBackground = nullptr;
    int32_t viewX = 0, viewY = 0;
    // Per scene (by number): its place on the world picture and its button.
    std::vector<int32_t> sceneX, sceneY;
    std::vector<CObjButton*> buttons;
    std::vector<int32_t> positioned; // in name order
    int32_t chosen = -1;
    bool dragging = false;
    int32_t grabX = 0, grabY = 0, grabViewX = 0, grabViewY = 0;
    ZYR_Object* holder = nullptr;
    CObjMsgBox* tipBox = nullptr;
    CObjTimer* timer = nullptr;
    CObjButton* listButton = nullptr;
    CObjRadioButton* group = nullptr;
};
extern CarriageView carriageView;

// The place of a world-map cell on a world picture of w x h (the top-left
// of a button of bw x bh centred there).
void carriagePlace(int32_t x, int32_t y, int32_t w, int32_t h, int32_t bw, int32_t bh, int32_t* px, int32_t* py);

// 0 refused (off the world map, or no world picture); 1 once it ran.
int32_t openCarriage();
void placeSceneIcons();
int32_t onCarriageMessage(int32_t type, int32_t code, void* data);
bool compareSceneNames(int32_t a, int32_t b);
// The view kept inside the picture (0 when the picture is smaller).
void clampCarriageView();
