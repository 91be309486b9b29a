// CObjListBox: a single-column list of text rows, 22 pixels each, inside a
// parent screen.  It keeps a current row, shows the current row's tooltip in a
// child message box, skips rows that are disabled, and owns a scroll bar
// while the rows do not fit.  Every select tells the parent (notice 117),
// also when the current row stays.  Disabled rows are drawn in the third
// pair of colours.
#pragma once

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"
#include "ui/objects/owned_object.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>
#include <vector>

class CObjMsgBox;
class CObjScrollBar;

class CObjListBox : public ZYR_Object {
public:
    static constexpr int32_t kRowHeight = 22;

    // A child of the parent, 100 x 50, visible and enabled.
    explicit CObjListBox(ZYR_Object* parent, std::source_location madeAt = std::source_location::current());
    ~CObjListBox() override;

    int32_t addItem(const char* text, const char* tooltip, int32_t enabled);
    // Before the row at index (at or past the end: appended); the current row
    // stays current.
    int32_t insertItem(int32_t index, const char* text, const char* tooltip, int32_t enabled);
    // Null keeps text or tooltip; an enabled value with bit 7 set keeps the flag.
    void setItem(int32_t index, const char* text, const char* tooltip, int32_t enabled);
    int32_t removeItem(int32_t index);
    int32_t findItem(const char* text) const;
    // Makes the row current (a negative index: none) and tells the parent.
    void select(int32_t index);
    // Normal, current and disabled; packed 0 takes the default of its place.
    void setTextColors(const ZYR_COLOR& normal, const ZYR_COLOR& current, const ZYR_COLOR& third);
    void setBackColors(const ZYR_COLOR& normal, const ZYR_COLOR& current, const ZYR_COLOR& third);
    void layout();
    int32_t itemAt(int32_t px, int32_t py) const;
    // The row's top-left corner, or (-1, -1) outside the visible window.
    void rowPosition(int32_t index, int32_t* px, int32_t* py) const;
    // A row's text as drawn in a text area `limit` bytes wide.
    static std::string shortenedText(const std::string& text, int32_t limit);

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    int32_t getItemCount() const { return int32_t(texts.size()); }
    const std::string& getItemText(int32_t i) const { return texts.at(size_t(i)); }
    const std::string& getItemTooltip(int32_t i) const { return tooltips.at(size_t(i)); }
    bool isItemEnabled(int32_t i) const { return i >= 0 && i < getItemCount() && enabled[size_t(i)] != 0; }
    int32_t getVisibleRows() const { return visibleRows; }
    int32_t getFirstVisible() const { return firstVisible; }
    const ZYR_RECT& getTextArea() const { return textArea; }
    CObjScrollBar* getScrollBar() const { return scrollBar.get(); }
    CObjMsgBox* getTooltipBox() const { return tooltipBox.get(); }
    const ZYR_COLOR& getTextColor(int32_t i) const { return textColors[i]; }
    const ZYR_COLOR& getBackColor(int32_t i) const { return backColors[i]; }

    int32_t current = -1;
    ZYR_RECT tooltipRect{70, 418, 500, 54};

private:
    // The nearest enabled row from `from` in steps of `step`, or -1.
    int32_t enabledRowFrom(int32_t from, int32_t step) const;
    // select, first visible follows, the bar takes it.
    void moveTo(int32_t row);
    int32_t handleKey(int32_t key);

    OwnedObject<CObjScrollBar> scrollBar;
    OwnedObject<CObjMsgBox> tooltipBox;
    int32_t visibleRows = 0;
    int32_t firstVisible = 0;
    std::vector<std::string> texts;
    std::vector<std::string> tooltips;
    std::vector<uint8_t> enabled;
    ZYR_COLOR textColors[3];
    ZYR_COLOR backColors[3];
    ZYR_RECT textArea;
};
