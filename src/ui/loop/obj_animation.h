// CObjAnimation: the timed on-screen animation.  A parentless object in draw
// layer 4 that owns a timer advancing its frame and draws the current frame
// onto the ScreenSurface.  Four kinds:
//   0  run-length sprite frames by PictureId (sub-kind 2: one sprite faded in
//      or out),
//   1  pictures loaded from files,
//   2  a transform of one image (move, fade and rotate, combinable),
//   3  a short text that pops up.
// An animation runs beside the game or is waited for in a nested loop.  In
// battle it stays fixed to the battle map while the view scrolls.
#pragma once

#include "graphics/graph_interface.h"
#include "ui/loop/obj_timer.h"
#include "ui/objects/owned_object.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>
#include <vector>


class CObjAnimation : public ZYR_Object {
public:
    enum Kind : int32_t { KIND_SPRITES = 0, KIND_PICTURE_FILES = 1, KIND_TRANSFORM = 2, KIND_TEXT = 3 };
    enum SubKind : int32_t { SUB_SEQUENCE = 0, SUB_FADE = 2 };
    enum TransformBit : int32_t { MOVE_BIT = 1, FADE_BIT = 2, ROTATE_BIT = 4 };
    enum Transform : int32_t { TRANSFORM_PLAIN = 0, TRANSFORM_MOVE = 1, TRANSFORM_FADE = 2, TRANSFORM_ROTATE = 3 };

    struct MoveParams {
        int32_t frames = 0, startX = 0, startY = 0, endX = 0, endY = 0;
    };
    struct FadeParams {
        int32_t frames = 0, startPercent = 0, endPercent = 0;
    };
    struct RotateParams {
        int32_t frames = 0, startAngle = 0, endAngle = 0;
    };

    // Frames are set afterwards.
    CObjAnimation();
    // One sprite faded in (or out) at (x, y) over duration / 100 frames of 100 ms.
    CObjAnimation(int32_t pictureId, int32_t x, int32_t y, int32_t durationMs, bool fadeOut);
    // A text popping up in the rectangle for duration / 100 frames of 100 ms.
    CObjAnimation(const char* text, const ZYR_RECT& rect, int32_t durationMs);
    // Picture files, one per frame (object kind 101).
    CObjAnimation(int32_t count, const char* const* paths);
    // Sprites, one per frame.
    CObjAnimation(int32_t count, const int32_t* pictureIds);
    ~CObjAnimation() override;

    void setSpriteFrameCount(int32_t count);
    // Error 19 on an animation of another kind, 18 for an index outside the frames.
    void setSpriteFrame(int32_t index, int32_t pictureId, int32_t dx, int32_t dy);
    void setPictureFrameCount(int32_t count);
    // Loads the picture (a file that cannot be loaded draws nothing); errors as setSpriteFrame.
    void setPictureFrame(int32_t index, const char* path, int32_t dx, int32_t dy);
    // A copy of the image (null keeps the held one) and one transform with its
    // parameters: move (frames, start x, start y, end x, end y), fade (frames,
    // start %, end %), rotate (frames, start angle, end angle).  Called once
    // per transform they combine; the longest sets the length.  Returns 0.
    int32_t setTransform(CGraphInterface* image, int32_t transform, int32_t p1 = 0, int32_t p2 = 0,
                         int32_t p3 = 0, int32_t p4 = 0, int32_t p5 = 0);
    // As setTransform, keeping the image itself (no copy; the animation
    // deletes it).
    int32_t adoptTransform(CGraphInterface* image, int32_t transform, int32_t p1 = 0, int32_t p2 = 0,
                           int32_t p3 = 0, int32_t p4 = 0, int32_t p5 = 0);
    // The image from a file (null keeps the held one); 4 when no image is held.
    int32_t setTransformFile(const char* path, int32_t transform, int32_t p1 = 0, int32_t p2 = 0,
                             int32_t p3 = 0, int32_t p4 = 0, int32_t p5 = 0);
    void setText(const char* text, const ZYR_RECT& rect, int32_t durationMs);

    // Starts from frame 0 at the current position with a new timer.  An
    // animation without frames does not start.
    void start();
    // At (x, y), looping or not, interval ms per frame (0: by the walking or
    // battle speed); nothing without frames.
    void play(int32_t x, int32_t y, bool loop, int32_t interval);
    // Runs a nested loop until the animation ends (looping is switched off first).
    void waitUntilDone();
    void playAndWait(int32_t x, int32_t y, int32_t interval);
    void startAndWait();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    int32_t getAnimKind() const { return animKind; }
    int32_t getSubKind() const { return subKind; }
    int32_t getFrameCount() const { return frameCount; }
    int32_t getCurrentFrame() const { return currentFrame; }
    int32_t getInterval() const { return interval; }
    bool isPlaying() const { return playing; }
    bool isLooping() const { return loop; }
    CObjTimer* getTimer() const { return timer.get(); }
    const MoveParams& getMoveParams() const { return moveParams; }
    const FadeParams& getFadeParams() const { return fadeParams; }
    const RotateParams& getRotateParams() const { return rotateParams; }
    CGraphInterface* getTransformImage() const { return transformImage; }
    const std::string& getText() const { return text; }
    // The PictureId of sprite frame i and the offsets of frame i (0 outside the frames).
    int32_t getSpriteFrameId(int32_t i) const { return i >= 0 && size_t(i) < spriteIds.size() ? spriteIds[size_t(i)] : 0; }
    int32_t getFrameDx(int32_t i) const { return i >= 0 && size_t(i) < frameDx.size() ? frameDx[size_t(i)] : 0; }
    int32_t getFrameDy(int32_t i) const { return i >= 0 && size_t(i) < frameDy.size() ? frameDy[size_t(i)] : 0; }

    bool hideAtEnd = true; // hide the object when it ends

private:
    void initFields();
    void freeFrameSurfaces();
    // In battle: the position that keeps the animation over the same map cell.
    void followBattleView();
    void drawTransform(CGraphInterface* screen);
    void drawText(CGraphInterface* screen);
    void checkFrame(int32_t index, int32_t kind) const;

    int32_t animKind = KIND_SPRITES;
    int32_t subKind = SUB_SEQUENCE;
    MoveParams moveParams;
    FadeParams fadeParams;
    RotateParams rotateParams;
    CGraphInterface* transformImage = nullptr;
    int32_t frameCount = 0;
    int32_t currentFrame = 0;
    int32_t interval = 0;
    bool loop = false;
    std::vector<int32_t> spriteIds;
    int32_t fadeSpriteId = 0;
    bool fadeOut = false;
    bool playing = false;
    std::vector<CGraphInterface*> frameSurfaces;
    std::vector<int32_t> frameDx;
    std::vector<int32_t> frameDy;
    std::string text;
    ZYR_RECT textRect;
    int32_t textDuration = 0;
    bool startedInBattle = false;
    int32_t startCentreX = 0;
    int32_t startCentreY = 0;
    int32_t baseX = 0;
    int32_t baseY = 0;
    OwnedObject<CObjTimer> timer;
};
