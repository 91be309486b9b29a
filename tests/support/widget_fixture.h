// The widget tests' world: the UI harness (fake clock and input, clean object
// tree), a 640 x 480 window surface, the two fonts and the widget pictures in
// a temporary data folder entered as the working folder, a known palette,
// and the program-wide state of the services put back before and after.
//
// The widget pictures are solid colours of known sizes (see the constants),
// so that pixel checks can tell them apart.  Scheduled actions let input
// arrive while a modal loop runs: at(ms, action) runs the action at that fake
// time (relative to the start of the test), from a timer of the loop.
#pragma once

#include "support/temp_dir.h"
#include "support/ui_harness.h"

#include "graphics/graph_interface.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CObjMsgBox;

class CObjTimer;

// Colours and sizes of the test pictures.
struct TestPicture {
    const char* path;
    int w, h;
    uint8_t r, g, b;
};
extern const TestPicture kChoiceBoxTestPicture;      // 300 x 100
extern const TestPicture kButtonNormalTestPicture;   // 80 x 28, every 'a' picture
extern const TestPicture kButtonLitTestPicture;      // 80 x 28, every 'b' picture
extern const TestPicture kTipBarTestPicture;         // tip kind 3 only, 380 x 32
extern const TestPicture kDialogueFrameTestPicture;  // 640 x 170
extern const TestPicture kNarrationFrameTestPicture; // 640 x 170
extern const TestPicture kSkipNormalTestPicture;     // 60 x 24
extern const TestPicture kSkipLitTestPicture;        // 60 x 24

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    UiHarness& ui() { return *ui_; }
    FakeObject* root() { return root_; }
    TempDir& folder() { return dir_; }

    // Runs `action` at fake time start + ms (from a 1 ms timer of whatever loop runs).
    void at(uint32_t ms, std::function<void()> action);
    // The same, ms from now.
    void after(uint32_t ms, std::function<void()> action) { at(elapsed() + ms, std::move(action)); }
    // Runs an outermost loop for `ms` fake milliseconds.
    void runFor(uint32_t ms);
    // Fake milliseconds since the test started.
    uint32_t elapsed() { return ui().clock().ticks() - start_; }

    // The services' globals, made as start-up makes them.
    void makeStatusBar();
    void makeSkipButton();
    void startFrameTimer(uint32_t interval = 16);

    std::array<int, 3> pixel(int x, int y) const;
    // The texts of the message boxes shown now (draw layer 9, the status bar
    // left out) with their tip kinds, oldest first.
    static std::vector<std::pair<std::string, int>> notices();
    // Those message boxes themselves, in the same order.
    static std::vector<CObjMsgBox*> noticeBoxes();
    // Writes a picture file of one colour below the data folder.
    void writePicture(const TestPicture& picture) const;
    // Writes a w x h PNG with transparency: opaque (r, g, b) inside `inside`, clear elsewhere.
    void writeMaskedPicture(const std::string& path, int w, int h, const ZYR_RECT& inside, uint8_t r, uint8_t g,
                            uint8_t b) const;

private:
    struct Scheduled {
        uint32_t time;
        std::function<void()> action;
    };
    void runDue();

    TempDir dir_;
    std::unique_ptr<ScopedChdir> enter_;
    std::unique_ptr<UiHarness> ui_;
    FakeObject* root_ = nullptr;
    uint32_t start_ = 0;
    std::vector<Scheduled> schedule_;
    uint32_t schedulerId_ = 0;
};

