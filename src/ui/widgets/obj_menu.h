// CObjMenu: the list-of-choices widget.  A box holding a grid of buttons, one
// per visible item, a vertical scroll bar beside it and a message box that
// shows the tooltip of the current item.  It runs modally (the chosen index,
// or a bit mask in multiple-choice mode) or embedded in a screen that forwards
// its mouse messages through handleMouse and listens to the notices 115
// (current item moved) and 116 (item chosen).
//
// Items live in five parallel lists (text, tooltip, colour, enabled, chosen).
// The layout (size, place, rows, tooltip rectangle) is computed by the first
// show from the public fields that callers set after construction; the
// buttons, the scroll bar and the tooltip box live until close.
#pragma once

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"
#include "ui/objects/owned_object.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>
#include <vector>

class CObjButton;
class CObjMsgBox;
class CObjScrollBar;

class CObjMenu : public ZYR_Object {
public:
    // Indexes of the style colours.
    enum StyleColour : int32_t {
        COLOUR_BORDER = 0,
        COLOUR_FILL,
        COLOUR_HIGHLIGHT,
        COLOUR_ITEM_TEXT,
        COLOUR_DISABLED_TEXT,
        COLOUR_TOOLTIP_TEXT,
        kStyleColourCount
    };

    // count items from the arrays (each may be null: empty texts and
    // tooltips, the style's item colour, every item enabled).  Draw layer 8,
    // 0 x 0 at (-1, -1), style 0.
    CObjMenu(int32_t count, const char* const* texts, const char* const* tooltips, const ZYR_COLOR* colours,
             const uint8_t* enabledFlags, std::source_location madeAt = std::source_location::current());
    explicit CObjMenu(int32_t count, std::source_location madeAt = std::source_location::current());
    ~CObjMenu() override;

    // Appends an item (colour packed 0: the style's item colour); returns the count.
    int32_t addItem(const char* text, const char* tooltip, const ZYR_COLOR* colour, int32_t enabled);
    // Replaces the parts given: null keeps text, tooltip or colour, 255 keeps
    // the enabled flag.  A colour is stored as given (packed 0: the button's
    // own default).
    void setItem(int32_t index, const char* text, const char* tooltip, const ZYR_COLOR* colour, int32_t enabled);
    // Removes one item; returns the count.  current stays as it was.
    int32_t removeItem(int32_t index);
    void setStyle(int32_t newStyle);
    void setFontSize(int32_t size);
    // Modal: the chosen index (-1 on Escape or for an empty menu, or whatever
    // a hook left in current), or the mask of the ticked items in
    // multiple-choice mode.  Not modal: 0, the menu stays on screen.
    int32_t show(bool canEscape, bool multiple, bool modal);
    void refresh();
    CObjButton* getItemButton(int32_t item) const;
    int32_t itemIndexOfButton(const CObjButton* button) const;
    // For owners that embed the menu: hover, leave and the message itself for
    // the item buttons, then the scroll bar.
    int32_t handleMouse(int32_t type, int32_t code, void* data);
    void ensureCurrentVisible();
    // Deletes buttons, scroll bar and tooltip box; hidden and disabled.
    void close();
    // The item shown by the button in visible row i, column j.
    int32_t cellItemIndex(int32_t row, int32_t column) const;

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;
    bool takesRoutedMouse() const override { return !embedded; }

    int32_t getItemCount() const { return int32_t(texts.size()); }
    const std::string& getItemText(int32_t i) const { return texts.at(size_t(i)); }
    const std::string& getItemTooltip(int32_t i) const { return tooltips.at(size_t(i)); }
    const ZYR_COLOR& getItemColor(int32_t i) const { return colours.at(size_t(i)); }
    bool isItemEnabled(int32_t i) const { return i >= 0 && i < getItemCount() && enabled[size_t(i)] != 0; }
    void setItemEnabled(int32_t i, bool on);
    bool isItemChosen(int32_t i) const { return i >= 0 && i < getItemCount() && chosen[size_t(i)] != 0; }
    void setItemChosen(int32_t i, bool on);
    int32_t getTotalRows() const { return totalRows; }
    int32_t getWidestText() const { return widestText; }
    int32_t getStyle() const { return style; }
    int32_t getFontSize() const { return fontSize; }
    const ZYR_COLOR& getStyleColor(int32_t i) const { return styleColours[i]; }
    // Replaces one colour of the style (after setStyle, which sets them all).
    void setStyleColor(int32_t i, const ZYR_COLOR& colour)
    {
        if (i >= 0 && i < kStyleColourCount)
            styleColours[i] = colour;
    }
    CObjMsgBox* getTooltipBox() const { return tooltipBox.get(); }
    CObjScrollBar* getScrollBar() const { return scrollBar.get(); }
    // The grid: one row of buttons per visible row.
    const std::vector<std::vector<CObjButton*>>& getButtonGrid() const { return buttonGrid; }

    // Set by callers (before show unless said otherwise).
    int32_t current = 0;       // highlighted item; -1 after Escape
    int32_t visibleRows = -1;  // negative: from the height
    int32_t columns = 1;
    bool tooltipsOn = true;
    bool closeAfterRun = true; // a modal run ends with close
    bool wrap = true;          // moves past either end wrap around
    bool hideTooltipOnLeave = false;
    bool background = true;    // the menu's round box
    bool rowMajor = false;     // items run along the rows
    bool browseOnly = false;   // Return chooses nothing, Escape always leaves
    bool embedded = false;     // the owner forwards mouse messages (routing skips the menu)
    // Room kept left of each column's buttons for their hot-key letters,
    // which are drawn in it rather than over the buttons' corners (where the
    // highlight's frame runs through them); a computed width grows by it.
    // 0: the letters stand at the corners.
    int32_t keyColumn = 0;
    // Where the width set leaves a column too narrow for the widest item
    // (with its key column and a 4-pixel gap to the next column), the items
    // take a smaller size, down to this one, rather than lie on each other or
    // past the menu's edge.  0: never.
    int32_t smallestFontSize = 0;
    // Pixels each button and row is taller than the items' size asks, for
    // items whose marks reach below it (the larger single-byte font's
    // parentheses), which the highlight's frame would run through.  0: none.
    int32_t extraButtonHeight = 0;
    ZYR_RECT tooltipRect{-1, -1, 0, 0};
    int32_t scrollOffset = 0;  // first visible row; set by callers after the first show

    // Set by show.
    int32_t escapable = 1;
    bool multipleChoice = false;

private:
    void initMenu(int32_t count);
    void buildButtons();
    // The items' size: `asked`, or within a set width too narrow for it the
    // largest down to smallestFontSize at which the widest item's button and
    // its key column (`room`) fit a column.
    int32_t fittedFontSize(int32_t asked, int32_t room) const;
    void clearButtonGrid();
    void makeTooltipBox();
    // Rows per column for column moves (at least 1).
    int32_t rowsPerColumn() const;
    int32_t totalRowsFor(int32_t count) const;
    int32_t movedCurrent(int32_t key) const;
    int32_t handleKey(int32_t key);
    int32_t confirm();
    int32_t handleNotice(int32_t code, void* data);
    void selectNotice();
    int32_t tellParent(int32_t code);
    int32_t cols() const { return columns > 0 ? columns : 1; }
    int32_t rows() const { return visibleRows > 0 ? visibleRows : 1; }

    std::vector<std::vector<CObjButton*>> buttonGrid;
    OwnedObject<CObjMsgBox> tooltipBox;
    OwnedObject<CObjScrollBar> scrollBar;
    std::vector<std::string> texts;
    std::vector<std::string> tooltips;
    std::vector<ZYR_COLOR> colours;
    std::vector<uint8_t> enabled;
    std::vector<uint8_t> chosen;
    int32_t totalRows = 1;
    int32_t style = 0;
    int32_t fontSize = 0;
    int32_t widestText = 0;
    bool choiceItemsAdded = false;
    ZYR_COLOR styleColours[kStyleColourCount];
};

// The two items a multiple-choice menu appends.
extern const char* const kStartBattleItem;        // "开始战斗"
extern const char* const kStartBattleTooltip;     // "使用选定的角色参加战斗"
extern const char* const kEveryoneFightsItem;     // "全员出战"
extern const char* const kEveryoneFightsTooltip;  // "所有在队队友都参加战斗"
