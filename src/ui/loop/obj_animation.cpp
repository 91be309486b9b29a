/*
 * Plays timed animations on the animation layer: sprite sequences and fades, loaded picture files,
 * one image that is moved, faded or rotated, and text. The setters choose the kind and the frame
 * count, and start creates the timer. Each tick arrives in handle_message, which advances
 * currentFrame and asks for a redraw; draw then works out the picture from currentFrame alone, so
 * skipped drawings do not slow the playing. A caller can wait in a modal loop, which the last tick
 * ends.
 */
#include "ui/loop/obj_animation.h"

#include "base/replay_flags.h"
#include "base/zyr_color.h"
#include "files/settings.h"
#include "graphics/surface_factory.h"
#include "base/zyr_exception.h"
#include "ui/loop/obj_timer.h"
#include "ui/loop/tile_geometry.h"
#include "ui/objects/battle_view.h"

#include <algorithm>
#include <memory>

namespace {

// Fades and texts get their frame count as duration / 100, so these intervals must stay at 100 ms
// for the duration to come out right.
constexpr int32_t kFadeInterval = 100;
constexpr int32_t kTextInterval = 100;
constexpr int32_t kLastRedrawnTextFrame = 7;

// start + (end - start) * f / n with f = min(frame, frames - 1), n = frames - 1;
// the start value when n is 0 or less.
int32_t interpolate(int32_t start, int32_t end, int32_t frame, int32_t frames)
{
    const int32_t n = frames - 1;
    if (n <= 0)
        return start;
    // Frames past the end hold the end value: from 100 to 200 over 5 frames, frame 3 gives 100 +
    // 100 * 3 / 4 = 175, and frame 4 and later give 200.
    const int32_t f = std::min(frame, n);
    return int32_t(start + int64_t(end - start) * f / n);
}

// Milliseconds per frame when none is given: 81 - 10 x speed.
int32_t intervalBySpeed(bool inBattle)
{
    // Speed 1 gives 71 ms and speed 5 gives 31 ms; the result is above zero only for speeds up to
    // 8.
    return 81 - 10 * (inBattle ? BattleSpeed : WalkSpeed);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

CObjAnimation::CObjAnimation() : ZYR_Object(KIND_ANIMATION, nullptr)
{
    initFields();
}

CObjAnimation::CObjAnimation(int32_t pictureId, int32_t x, int32_t y, int32_t durationMs, bool fading)
    : ZYR_Object(KIND_ANIMATION, nullptr)
{
    initFields();
    animKind = KIND_SPRITES;
    subKind = SUB_FADE;
    fadeSpriteId = pictureId;
    fadeOut = fading;
    // Part frames are dropped: 1050 ms makes 10 frames, and 99 ms makes none, so start does
    // nothing.
    frameCount = std::max(durationMs / 100, 0);
    interval = kFadeInterval;
    loop = false;
    x_ = x;
    y_ = y;
}

CObjAnimation::CObjAnimation(const char* words, const ZYR_RECT& rect, int32_t durationMs)
    : ZYR_Object(KIND_ANIMATION, nullptr)
{
    initFields();
    setText(words, rect, durationMs);
}

CObjAnimation::CObjAnimation(int32_t count, const char* const* paths) : ZYR_Object(KIND_HOLDER, nullptr)
{
    // The interval stays 0 here, which lets start choose it from the game speed. The array must
    // hold `count` paths.
    initFields();
    setPictureFrameCount(count);
    for (int32_t i = 0; i < count; ++i)
        setPictureFrame(i, paths[i], 0, 0);
}

CObjAnimation::CObjAnimation(int32_t count, const int32_t* pictureIds) : ZYR_Object(KIND_ANIMATION, nullptr)
{
    initFields();
    setSpriteFrameCount(count);
    for (int32_t i = 0; i < count; ++i)
        setSpriteFrame(i, pictureIds[i], 0, 0);
}

CObjAnimation::~CObjAnimation()
{
    // The object owns this image and the frame surfaces, both held as raw pointers.
    delete transformImage;
    transformImage = nullptr;
    timer.reset();
    freeFrameSurfaces();
}

void CObjAnimation::initFields()
{
    put_obj_to_layer(LAYER_ANIMATIONS);
    animKind = KIND_SPRITES;
    subKind = SUB_SEQUENCE;
    moveParams = MoveParams();
    fadeParams = FadeParams();
    rotateParams = RotateParams();
    frameCount = 0;
    currentFrame = 0;
    interval = 0;
    loop = false;
    hideAtEnd = true;
    playing = false;
}

void CObjAnimation::freeFrameSurfaces()
{
    for (CGraphInterface* surface : frameSurfaces)
        delete surface;
    frameSurfaces.clear();
}

// ---------------------------------------------------------------------------
// Setting up

void CObjAnimation::setSpriteFrameCount(int32_t count)
{
    animKind = KIND_SPRITES;
    frameCount = std::max(count, 0);
    // Earlier frames are dropped. Id 0 marks a frame not yet set, which draw leaves blank.
    spriteIds.assign(size_t(frameCount), 0);
    frameDx.assign(size_t(frameCount), 0);
    frameDy.assign(size_t(frameCount), 0);
}

void CObjAnimation::checkFrame(int32_t index, int32_t kind) const
{
    // The count setter of the same kind must run first: it sets the kind and the range that are
    // checked here.
    if (animKind != kind)
        throw ZYR_Exception(ERR_INTERNAL, "内部错误：RLE8格式和PNG动画混用");
    if (index < 0 || index >= frameCount || size_t(index) >= frameDx.size())
        throw ZYR_Exception(ERR_INDEX, "内部错误：动画设置帧数超过设定值");
}

void CObjAnimation::setSpriteFrame(int32_t index, int32_t pictureId, int32_t dx, int32_t dy)
{
    checkFrame(index, KIND_SPRITES);
    if (size_t(index) >= spriteIds.size())
        throw ZYR_Exception(ERR_INDEX, "内部错误：动画设置帧数超过设定值");
    spriteIds[size_t(index)] = pictureId;
    frameDx[size_t(index)] = dx;
    frameDy[size_t(index)] = dy;
}

void CObjAnimation::setPictureFrameCount(int32_t count)
{
    animKind = KIND_PICTURE_FILES;
    frameCount = std::max(count, 0);
    // The list holds raw pointers, so the old surfaces must be deleted before assign overwrites
    // them.
    freeFrameSurfaces();
    frameSurfaces.assign(size_t(frameCount), nullptr);
    frameDx.assign(size_t(frameCount), 0);
    frameDy.assign(size_t(frameCount), 0);
}

void CObjAnimation::setPictureFrame(int32_t index, const char* path, int32_t dx, int32_t dy)
{
    checkFrame(index, KIND_PICTURE_FILES);
    if (size_t(index) >= frameSurfaces.size())
        throw ZYR_Exception(ERR_INDEX, "内部错误：动画设置帧数超过设定值");
    CGraphInterface*& frame = frameSurfaces[size_t(index)];
    delete frame;
    frame = path ? loadImageSurface(path) : nullptr;
    frameDx[size_t(index)] = dx;
    frameDy[size_t(index)] = dy;
}

int32_t CObjAnimation::setTransform(CGraphInterface* image, int32_t transform, int32_t p1, int32_t p2,
                                    int32_t p3, int32_t p4, int32_t p5)
{
    if (image) {
        // Cloned before the old image goes, so passing the object's own image works too. The
        // caller keeps `image`; a null one keeps the present image and just adds a transform.
        CGraphInterface* copy = image->clone();
        delete transformImage;
        transformImage = copy;
    }
    animKind = KIND_TRANSFORM;
    switch (transform) {
    case TRANSFORM_PLAIN:
        // Sets the count outright, so a plain call after a move would cut the playing to one
        // frame; the transforms below only raise it.
        frameCount = 1;
        break;
    case TRANSFORM_MOVE:
        subKind |= MOVE_BIT;
        moveParams = MoveParams{p1, p2, p3, p4, p5};
        // Transforms add up and the longest sets the length: with a move of 10 frames and a fade
        // of 20, the move rests at its end from frame 9 on.
        frameCount = std::max(frameCount, p1);
        break;
    case TRANSFORM_FADE:
        subKind |= FADE_BIT;
        fadeParams = FadeParams{p1, p2, p3};
        frameCount = std::max(frameCount, p1);
        break;
    case TRANSFORM_ROTATE:
        subKind |= ROTATE_BIT;
        rotateParams = RotateParams{p1, p2, p3};
        frameCount = std::max(frameCount, p1);
        break;
    default:
        break;
    }
    return 0;
}

int32_t CObjAnimation::adoptTransform(CGraphInterface* image, int32_t transform, int32_t p1, int32_t p2,
                                      int32_t p3, int32_t p4, int32_t p5)
{
    // Takes ownership of `image` without a copy. The second test keeps the present image from
    // being deleted when it is handed in again.
    if (image && image != transformImage) {
        delete transformImage;
        transformImage = image;
    }
    return setTransform(nullptr, transform, p1, p2, p3, p4, p5);
}

int32_t CObjAnimation::setTransformFile(const char* path, int32_t transform, int32_t p1, int32_t p2,
                                        int32_t p3, int32_t p4, int32_t p5)
{
    if (path) {
        CGraphInterface* loaded = loadImageSurface(path);
        delete transformImage;
        transformImage = loaded;
    }
    // Reached with a null path and no earlier image, or when the load gave null; 4 reports that
    // there is nothing to transform.
    if (!transformImage)
        return 4;
    setTransform(nullptr, transform, p1, p2, p3, p4, p5);
    return 0;
}

void CObjAnimation::setText(const char* words, const ZYR_RECT& rect, int32_t durationMs)
{
    animKind = KIND_TEXT;
    text = words ? words : "";
    textRect = rect;
    textDuration = durationMs;
    loop = false;
    interval = kTextInterval;
    frameCount = std::max(durationMs / 100, 0);
    x_ = rect.x;
    y_ = rect.y;
    width_ = uint32_t(std::max(rect.w, 0));
    height_ = uint32_t(std::max(rect.h, 0));
}

// ---------------------------------------------------------------------------
// Running

void CObjAnimation::start()
{
    // Without frames there is nothing to play (a fade shorter than 100 ms).
    if (frameCount <= 0)
        return;
    // followBattleView recomputes the position from this base at each draw, so shifts do not pile
    // up.
    baseX = x_;
    baseY = y_;
    BattleView battle;
    startedInBattle = currentBattleView(&battle);
    if (startedInBattle) {
        startCentreX = battle.centreX;
        startCentreY = battle.centreY;
    }
    // A timer of 0 ms never ticks: the speed decides as in play.
    if (interval <= 0)
        interval = intervalBySpeed(startedInBattle);
    playing = true;
    // Replaces a timer still running, so a second start plays again from frame 0.
    timer.reset(new CObjTimer(uint32_t(interval), this));
    currentFrame = 0;
    set_visible(true);
    invalidate();
}

void CObjAnimation::play(int32_t x, int32_t y, bool looping, int32_t ms)
{
    if (frameCount <= 0)
        return;
    loop = looping;
    // Overrides the interval of a fade or text as well: a text of 12 frames played at 50 ms lasts
    // 600 ms, not 1200.
    interval = ms;
    x_ = x;
    y_ = y;
    if (interval == 0) {
        BattleView battle;
        interval = intervalBySpeed(currentBattleView(&battle));
    }
    start();
}

void CObjAnimation::waitUntilDone()
{
    // Only the last tick ends the modal loop, so waiting with nothing playing, as after a start
    // without frames, would not return.
    if (!playing)
        return;
    // A looping animation has no last tick; it now finishes its current round and stops.
    loop = false;
    run_modal_loop();
}

void CObjAnimation::playAndWait(int32_t x, int32_t y, int32_t ms)
{
    play(x, y, false, ms);
    waitUntilDone();
}

void CObjAnimation::startAndWait()
{
    start();
    waitUntilDone();
}

int32_t CObjAnimation::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    // Comparing with the current timer ignores ticks of any other, including one that a new start
    // has replaced.
    if (type != MSG_TIMER || code != TIMER_TICK || !timer || data != timer.get())
        return 0;
    // The tick is consumed without advancing, so a pause lengthens the playing time.
    if (animationPause)
        return 1;
    // A replay seeking ends what it waits for at the next tick.
    if (replaySeeking && !loop)
        currentFrame = std::max(currentFrame, frameCount - 1);
    ++currentFrame;
    // Text looks different only in its first frames, so later ticks just count time and ask for no
    // redraw.
    if (animKind != KIND_TEXT || currentFrame <= kLastRedrawnTextFrame)
        invalidate();
    if (currentFrame < frameCount)
        return 1;
    if (loop) {
        currentFrame = 0;
        return 1;
    }
    // Back in range, so an animation that stays visible keeps showing its last frame.
    currentFrame = frameCount - 1;
    if (hideAtEnd)
        set_visible(false);
    playing = false;
    timer.reset(); // the timer is in its own tick: nothing of it is used after this
    end_modal_loop();
    return 1;
}

// ---------------------------------------------------------------------------
// Drawing

void CObjAnimation::followBattleView()
{
    BattleView battle;
    if (!startedInBattle || !currentBattleView(&battle))
        return;
    if (battle.centreX == startCentreX && battle.centreY == startCentreY) {
        x_ = baseX;
        y_ = baseY;
        return;
    }
    const GridPoint delta = tile_delta_to_screen(startCentreX, startCentreY, battle.centreX, battle.centreY);
    // Subtracting keeps the picture on its place in the battlefield: when the centre has moved by
    // 40 pixels to the right on screen, a base x of 300 becomes 260.
    x_ = baseX - delta.x;
    y_ = baseY - delta.y;
}

void CObjAnimation::draw()
{
    ZYR_Object::draw();
    CGraphInterface* screen = ScreenSurface;
    if (!screen || frameCount <= 0)
        return;
    followBattleView();
    // A setter may have lowered the frame count since the last tick.
    const int32_t frame = std::clamp(currentFrame, 0, frameCount - 1);
    const size_t at = size_t(frame);

    switch (animKind) {
    case KIND_SPRITES:
        if (subKind == SUB_SEQUENCE) {
            if (at < spriteIds.size() && spriteIds[at] != 0)
                screen->drawPic(x_ + frameDx[at], y_ + frameDy[at], spriteIds[at], 255, DRAW_NORMAL);
        } else if (subKind == SUB_FADE) {
            // With 10 frames, fading out runs from alpha 255 down to 25 and fading in from 0 up to
            // 229; neither reaches the far end.
            const int64_t shown = fadeOut ? frameCount - frame : frame;
            const uint8_t alpha = uint8_t(shown * 255 / frameCount);
            screen->drawPic(x_, y_, fadeSpriteId, alpha, DRAW_NORMAL);
        }
        break;
    case KIND_PICTURE_FILES:
        if (at < frameSurfaces.size() && frameSurfaces[at])
            frameSurfaces[at]->blitTo(screen, x_ + frameDx[at], y_ + frameDy[at]);
        break;
    case KIND_TRANSFORM:
        drawTransform(screen);
        break;
    case KIND_TEXT:
        drawText(screen);
        break;
    default:
        break;
    }
}

void CObjAnimation::drawTransform(CGraphInterface* screen)
{
    if (!transformImage)
        return;
    // Alpha and rotation change the surface itself, so each draw works on a fresh copy; on the
    // original the effects would build up from frame to frame.
    std::unique_ptr<CGraphInterface> picture(transformImage->clone());
    if (!picture)
        return;
    int32_t px = x_, py = y_;
    if (subKind & MOVE_BIT) {
        // The move's own coordinates replace x_ and y_, so neither the play position nor the
        // battle view shifts a moving picture.
        px = interpolate(moveParams.startX, moveParams.endX, currentFrame, moveParams.frames);
        py = interpolate(moveParams.startY, moveParams.endY, currentFrame, moveParams.frames);
    }
    if (subKind & FADE_BIT) {
        const int32_t p = interpolate(fadeParams.startPercent, fadeParams.endPercent, currentFrame, fadeParams.frames);
        // Percent to alpha, with values outside 0 to 100 held at the ends: 50 gives 127.
        const uint8_t alpha = p < 0 ? 0 : p > 100 ? 255 : uint8_t(p * 255 / 100);
        picture->applyAlpha(alpha);
    }
    if (subKind & ROTATE_BIT) {
        const int32_t angle =
            interpolate(rotateParams.startAngle, rotateParams.endAngle, currentFrame, rotateParams.frames) % 360;
        const int32_t w = picture->width, h = picture->height;
        picture->rotate(angle);
        // Rotating can change the size, so half the growth is taken off to keep the centre in
        // place: from 100 to 140 wide moves the left edge 20 to the left.
        px -= (picture->width - w) / 2;
        py -= (picture->height - h) / 2;
    }
    picture->blitTo(screen, px, py);
}

void CObjAnimation::drawText(CGraphInterface* screen)
{
    // Uses the current position, so text follows play's coordinates and the battle view, with the
    // size from setText.
    const ZYR_RECT box{x_, y_, textRect.w, textRect.h};
    // The text starts small and without shadow; frame 1 shows the normal size.
    if (currentFrame == 0) {
        screen->setChineseFont(nullptr, 10);
        screen->setEnglishFont(nullptr, 11);
        screen->drawTextInRect(&box, text.c_str(), &colorWhite, true);
        screen->setDefaultFonts();
        return;
    }
    // The large text is drawn for this one frame and lies beneath the normal text that follows.
    if (currentFrame == 2) {
        screen->setChineseFont(nullptr, 30);
        screen->setEnglishFont(nullptr, 33);
        screen->drawTextInRect(&box, text.c_str(), &colorWhite, true);
        // The fonts belong to the shared screen surface, so they must be put back before anything
        // else draws text.
        screen->setDefaultFonts();
    }
    screen->drawShadowTextInRect(&box, text.c_str(), &colorWhite);
}
