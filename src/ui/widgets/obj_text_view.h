// CObjTextView: a long rich text in a fixed rectangle.  The text is laid out
// once at the wrap width; show (or run) takes a snapshot of that layout and
// the view then shows a window of it that the user scrolls with the keys, the
// wheel or a scroll bar.  autoScroll runs it as a roll that moves up by
// itself on a 50 ms timer and ends when the text has passed.
//
// The laid-out text is rendered in bands of bounded height as they come into
// view, and only a few bands are kept, so that a text of any length draws
// with bounded memory and no surface coordinate beyond 16 bits.
#pragma once

#include "base/zyr_color.h"
#include "graphics/graph_interface.h"
#include "graphics/rich_text.h"
#include "ui/objects/owned_object.h"
#include "ui/objects/zyr_object.h"

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CObjScrollBar;
class CObjTimer;

class CObjTextView : public ZYR_Object {
public:
    static constexpr int32_t kBandHeight = 256;
    static constexpr size_t kKeptBands = 4;
    static constexpr size_t kFormatBufferSize = 10485760;

    // No parent, draw layer 7, hidden until shown.
    explicit CObjTextView(const char* text, std::source_location madeAt = std::source_location::current());
    ~CObjTextView() override;

    void setText(const char* text);
    // Formats (at most 10 MiB) and appends to the text.
    void appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Packed 0: white.
    void setColor(const ZYR_COLOR& colour);
    void setFontSize(int32_t size);
    void layoutText();
    // Size, place, text area, scroll bar and the snapshot that is drawn.
    void arrange();
    void show();
    // show, then modal until Return, Escape, Space or keypad Enter.
    void run();
    // The self-scrolling roll from the start line at the speed (pixels per
    // second; 0 or less: font size / 2 + 1).
    void autoScroll(int32_t startLine, int32_t speed);
    void close();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    const std::string& getText() const { return text; }
    int32_t getLineCount() const { return lineCount; }
    int32_t getFontSize() const { return fontSize; }
    int32_t getTextHeight() const { return textHeight; }
    int32_t getOffset() const { return offset; }
    int32_t getStep() const { return step; }
    const ZYR_RECT& getTextArea() const { return textArea; }
    const ZYR_COLOR& getColor() const { return textColor; }
    bool isSelfScrolling() const { return selfScrolling; }
    CObjScrollBar* getScrollBar() const { return scrollBar.get(); }
    CObjTimer* getTimer() const { return timer.get(); }
    const std::vector<RichTextLine>& getLines() const { return lines; }
    // Bands rendered now (each at most kBandHeight high).
    size_t renderedBands() const { return bands.size(); }

    bool background = true;  // the round box (normal mode)
    ZYR_COLOR backgroundFill; // packed 0: no fill

private:
    struct Band {
        int32_t index;
        std::unique_ptr<CGraphInterface> surface;
    };
    // The snapshot drawn between arrange and close.
    struct Shown {
        std::string text;
        std::vector<RichTextLine> lines;
        std::vector<int32_t> tops; // top of each line
        ZYR_COLOR colour;
        int32_t fontSize = 20;
        int32_t width = 0;
        int32_t height = 0;
    };
    CGraphInterface* band(int32_t index);
    void scrollKey(int32_t delta);

    OwnedObject<CObjScrollBar> scrollBar;
    OwnedObject<CObjTimer> timer;
    std::string text;
    int32_t lineCount = 0;
    int32_t fontSize = 20;
    std::vector<RichTextLine> lines;
    ZYR_COLOR textColor;
    int32_t textHeight = 0;
    int32_t offset = 0;
    ZYR_RECT textArea;
    int32_t scrollSpeed = 0;
    int32_t step = 0;
    bool selfScrolling = false;
    std::unique_ptr<Shown> shown;
    std::vector<Band> bands; // most recently used last
};

// The layout the help and update dialogs share: a width of 20 or less
// becomes 480, a height of 25 or less 300, and an x or y of 0 or less centres
// the dialog on the 640 x 480 screen.
void settleDialogGeometry(int32_t& x, int32_t& y, uint32_t& width, uint32_t& height);
// The text view of such a dialog: a child the dialog draws (in no draw layer)
// at its corner, 27 narrower and 25 lower than it, without a background box,
// shown.
CObjTextView* makeDialogTextView(ZYR_Object* dialog, const char* text);
