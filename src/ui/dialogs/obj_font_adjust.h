// CObjFontAdjust: lets the player lift the Chinese glyphs by 0 to 20 pixels
// with a scroll bar until a sample text sits in the middle of its box.  Each
// move of the bar applies the offset and stores "FontOffset" at once.
#pragma once

#include "ui/objects/owned_object.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>

class CObjLabel;
class CObjMsgBox;
class CObjScrollBar;

class CObjFontAdjust : public ZYR_Object {
public:
    static constexpr int32_t kMaxOffset = 20;

    // Draw layer 7; the caller places it before run.
    CObjFontAdjust();
    ~CObjFontAdjust() override;

    void run();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    CObjScrollBar* getOffsetBar() const { return offsetBar.get(); }
    CObjMsgBox* getSampleBox() const { return sampleBox.get(); }
    CObjLabel* getValueLabel() const { return valueLabel.get(); }

private:
    void showValue(int32_t value);

    OwnedObject<CObjScrollBar> offsetBar;
    OwnedObject<CObjMsgBox> sampleBox;
    OwnedObject<CObjLabel> valueLabel;
};
