// CObjRadioButton: turns a set of buttons into a one-of-N choice.  The
// current item follows the pointer and the arrow keys and shows the hover
// look; the chosen item, fixed by a click, Return, Space or keypad Enter,
// shows the pressed look.  Notice 118 when the current item moves, 119 when
// an item is chosen.  The buttons stay their maker's; slots may be empty.
#pragma once

#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <vector>

class CObjButton;

class CObjRadioButton : public ZYR_Object {
public:
    CObjRadioButton(ZYR_Object* parent, int32_t n, CObjButton* const* pointers);
    // The first n buttons of an array of buttons.
    CObjRadioButton(ZYR_Object* parent, int32_t n, CObjButton* first);
    CObjRadioButton(ZYR_Object* parent, const std::vector<CObjButton*>& pointers);
    ~CObjRadioButton() override;

    void initGroup(int32_t n);
    // The button joins the group as its child (an older one in the slot leaves).
    void setButton(int32_t index, CObjButton* button);
    void setButtons(int32_t n, CObjButton* const* pointers);
    void setButtonsContiguous(int32_t n, CObjButton* first);
    void setButtonsFromVector(const std::vector<CObjButton*>& pointers);
    // Notice 118 when it changes.
    void setCurrent(int32_t index);
    // No notice.
    void setChosen(int32_t index);
    // Notice 119 when there is a parent and a chosen item.
    void notifyChosen();
    void refreshLooks();
    // Moves buttons that overlap an earlier one by more than a quarter of
    // either area onto a growing grid of cells around it.
    void spreadButtons();

    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    int32_t getCount() const { return count; }
    CObjButton* getButton(int32_t index) const;

    int32_t chosen = -1;
    int32_t current = -1;
    bool showOnlyMarked = false;
    bool keyboardEnabled = false;
    bool wrap = false;
    bool currentIsChosen = false; // entering a button does not make it current; no hover look

private:
    int32_t indexOf(const void* button) const;
    // The first slot holding a button from `start` in steps of `step`, or -1.
    int32_t buttonFrom(int32_t start, int32_t step) const;
    void freeSlots();

    CObjButton** buttons = nullptr;
    int32_t count = 0;
};
