// CObjPlaybackCtrl: the bar a battle field shows while a replay plays back:
// play / pause and stop picture buttons, the battle speed's "+" and "-", a
// progress bar of the recorded actions that jumps where it is clicked, and a
// look-up button ("查看背包&Q") whose menu opens the bag's item panels for
// looking.  It plays nothing itself: it tells its parent, the field, what the
// player asked for (notices 121 play, 122 pause, 123 stop, 124 seek to
// `position`), and the field tells it the action being shown.
//
// A picture that cannot be loaded is logged once as the bar is made; its
// button then draws nothing but still takes its keys and clicks.
#pragma once

#include "graphics/graph_interface.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>

class CObjButton;


class CObjPlaybackCtrl;

// A new bar for a playback of that many actions, at (5, 399) as the field's
// child.
CObjPlaybackCtrl* makePlaybackBar(ZYR_Object& field, int32_t actions);

class CObjPlaybackCtrl : public ZYR_Object {
public:
    static constexpr int kWidth = 250, kHeight = 80;
    static constexpr int kButtonSize = 48;
    // The progress bar's inner width, and its offset inside the bar.
    static constexpr int kInnerBarWidth = 236, kInnerBarOffset = 7;

    CObjPlaybackCtrl(ZYR_Object* parent, int32_t actionCount);
    ~CObjPlaybackCtrl() override;

    int32_t set_position(int32_t newX, int32_t newY) override;
    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    // The shown action: p within 0 .. actionCount - 1 (0 without actions).
    void showPosition(int32_t p);
    // showPosition, then notice 124 to the parent.
    void seekTo(int32_t p);
    void play();
    void pause();
    void stop();
    // The action a click at screen x on the progress bar chooses.
    int32_t positionAtClick(int32_t clickX) const;
    // The width of the progress fill.
    uint32_t fillWidth() const;

    int32_t getActionCount() const { return actionCount; }
    int32_t getPosition() const { return position; }
    bool isPlaying() const { return playing; }
    const ZYR_RECT& getProgressRect() const { return progressRect; }
    CObjButton* getPlayButton() const { return playButton; }
    CObjButton* getPauseButton() const { return pauseButton; }
    CObjButton* getStopButton() const { return stopButton; }
    CObjButton* getFasterButton() const { return fasterButton; }
    CObjButton* getSlowerButton() const { return slowerButton; }
    CObjButton* getLookButton() const { return lookButton; }

private:
    CObjButton* pictureButton(const char* stem);
    void tellParent(int32_t notice);
    void showLookUpMenu();

    int32_t actionCount = 0;
    int32_t position = 0;
    bool playing = false;
    CObjButton* playButton = nullptr;
    CObjButton* pauseButton = nullptr;
    CObjButton* stopButton = nullptr;
    CObjButton* fasterButton = nullptr;
    CObjButton* slowerButton = nullptr;
    CObjButton* lookButton = nullptr;
    CGraphInterface* background = nullptr;
    ZYR_RECT progressRect{5, 5, 240, 10};
};
