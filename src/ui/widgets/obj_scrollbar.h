// CObjScrollBar: the vertical scroll bar a widget keeps as its child.  It
// holds an integer range and a position, draws a track with a thumb, and lets
// the pointer drag the thumb, click the track or turn the wheel.  Every change
// made by the user is told to the parent: notice 109 while the thumb is
// dragged, 110 when the position changed, 111 when a drag was cancelled with
// the right button.  It takes no keys; the parent moves it with setPosition
// (no notice) or scrollBy (notice 110).
#pragma once

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>

class CObjScrollBar : public ZYR_Object {
public:
    // Placement by init: x < 0 is 5 pixels right of the parent, y < 0 the
    // parent's y, w 0 is 20 and h 0 the parent's height.
    CObjScrollBar(ZYR_Object* parent, int32_t x, int32_t y, int32_t w, int32_t h);
    CObjScrollBar(ZYR_Object* parent, const ZYR_RECT& rect);
    ~CObjScrollBar() override;

    void init(int32_t x, int32_t y, int32_t w, int32_t h);
    void setRange(int32_t minimumValue, int32_t maximumValue, int32_t pageSize);
    // total < visible: range 0..0 with a page of 1; else 0..total - visible.
    void setContent(int32_t total, int32_t visible);
    // Stores the position, clamped into the range; no notice.
    void setPosition(int32_t newPosition);
    // Moves by delta within the range and tells the parent (110).
    void scrollBy(int32_t delta);
    // 0 default, 1 dark, 2 light; another number is stored only.
    void setStyle(int32_t newStyle);
    void updateThumb();
    // Hidden, disabled, no drag.
    void reset();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    int32_t getPosition() const { return position; }
    int32_t getMinimum() const { return minimum; }
    int32_t getMaximum() const { return maximum; }
    int32_t getPage() const { return page; }
    int32_t getThumbLength() const { return thumbLength; }
    const ZYR_RECT& getThumbRect() const { return thumbRect; }
    int32_t getStyle() const { return style; }
    bool isDragging() const { return dragging; }
    bool isThumbHovered() const { return hovered; }
    const ZYR_COLOR& getBorderColor() const { return borderColor; }
    const ZYR_COLOR& getTrackColor() const { return trackColor; }
    const ZYR_COLOR& getThumbColor() const { return thumbColor; }
    const ZYR_COLOR& getHoveredThumbColor() const { return hoveredThumbColor; }

    bool hideWhenEmpty = true; // a bar without range draws nothing
    int32_t wheelStep = 1;     // positions per wheel notch

private:
    void tellParent(int32_t code);
    // Stores a new position from the pointer, clamped; true when it changed.
    bool moveTo(int32_t newPosition);
    int32_t freeTrack() const { return int32_t(height_) - 4 - thumbLength; }

    int32_t maximum = 0;
    int32_t minimum = 0;
    int32_t position = 0;
    bool dragging = false;
    int32_t page = 1;
    int32_t thumbLength = 10;
    int32_t dragStartX = 0;
    int32_t dragStartY = 0;
    int32_t dragStartPosition = 0;
    int32_t style = 0;
    bool hovered = false;
    ZYR_RECT thumbRect;
    ZYR_COLOR borderColor;
    ZYR_COLOR trackColor;
    ZYR_COLOR thumbColor;
    ZYR_COLOR hoveredThumbColor;
};
