// Playing animation scripts: the modal screen object, its 10 ms timer, the
// running animations and the canvas of the finished ones.
#include "world/media/animation_script.h"

#include "base/log.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "platform/audio.h"
#include "platform/sdl_platform.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_animation.h"
#include "ui/loop/obj_timer.h"
#include "ui/objects/zyr_object.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

// Plays a timed script of pictures, fades and music as a modal screen. playAnimationScript parses
// the file, sets up the one global player and blocks in the modal loop; the timer's messages reach
// onAnimationScriptMessage, which lets onTick start the next due line and clear away finished
// animations. A finished picture is copied to the canvas, which is laid on the screen before each
// draw, so it stays visible after its animation is deleted. An end line or Escape leaves the loop,
// and PlayerScope then frees everything and resets the player.
const char* const kOpeningAnimationScript = "mirel/ani_script/opening_ani.txt";
const char* const kEndingAnimationScript = "mirel/ani_script/ending_ani.txt";

CGraphInterface* AnimationScriptCanvas = nullptr;

namespace {

constexpr uint32_t kTickMs = 10;
constexpr int32_t kFrameMs = 50;
// The picture that "fade" blackens and fades in.
const char* const kFadePicture = "resource/ending/pics/01.png";

// Start offsets of the motions 1..8; every motion ends at (0, 0).
constexpr int32_t kMotionStart[9][2] = {
    {0, 0}, {-639, 0}, {639, 0}, {0, -479}, {0, 479}, {-639, 479}, {-639, -479}, {639, -479}, {639, 479},
};

// The state of the script that plays.
struct ScriptPlayer {
    AnimationScript script;
    size_t next = 0;
    uint32_t startTime = 0;
    std::array<CObjAnimation*, kMaxScriptAnimations> slots{};
    // Kept beside the pointers because an object may be deleted elsewhere: the id tells whether a
    // pointer is still good without touching the object.
    std::array<uint32_t, kMaxScriptAnimations> slotIds{};
    ZYR_Object* screen = nullptr;
    uint32_t screenId = 0;
    CObjTimer* timer = nullptr;
    uint32_t timerId = 0;
    bool playing = false;
};

ScriptPlayer player;

// Deletes an object of the player unless something else deleted it.
void deleteIfAlive(ZYR_Object* object, uint32_t id)
{
    // Compares the pointer without following it, so a dangling one does no harm. A second call for
    // the same object finds nothing under its id and does nothing.
    if (object && get_object_by_id(id) == object)
        delete object;
}

int freeSlot()
{
    for (int i = 0; i < kMaxScriptAnimations; ++i)
        if (!player.slots[size_t(i)])
            return i;
    return -1;
}

// A whole token as an int; false when it is not one.
bool readInt(const std::string& token, int32_t& value)
{
    if (token.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(token.c_str(), &end, 10);
    // The whole token must be digits: "500" passes, while "12a" stops at the a and is refused. On
    // failure value keeps what the caller put there.
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int32_t(v);
    return true;
}

// A random effect: motion, fade and turn drawn, never all three none.
int32_t randomEffect()
{
    int motion = 0, fade = 0, turn = 0;
    do {
        motion = std::rand() % 9;
        fade = std::rand() % 2;
        // Of the 36 combinations one is thrown away. A result of 0 would mean a plain picture, for
        // which runPicture reads no duration.
        turn = std::rand() % 2;
    } while (motion == 0 && fade == 0 && turn == 0);
    // The digits are those startAnimation takes apart: fade 1, turn 0 and motion 5 make 105.
    return fade * 100 + turn * 10 + motion;
}

// Starts the animation of `image` (taken; null: the picture at `path`) in
// slot `slot`.
CObjAnimation* startAnimation(int slot, CGraphInterface* image, const char* path, int32_t code, int32_t duration)
{
    // Slot and id are filled in at once, so that PlayerScope can free the animation however the
    // script ends.
    auto* animation = new CObjAnimation();
    player.slots[size_t(slot)] = animation;
    player.slotIds[size_t(slot)] = animation->getId();
    animation->put_obj_to_layer(LAYER_ANIMATION_SCRIPTS);
    animation->hideAtEnd = false;
    // A duration of 1000 gives 20 frames; anything below 100, zero included, gives a single frame
    // and thereby no motion, turn or fade.
    const int32_t frames = std::max(duration / kFrameMs, 1);
    // Code 113 reads as motion 3, which starts at (0, -479), plus a turn and a fade. Motion 9 has
    // no start offset and is treated as standing still.
    const int32_t motion = code % 10;
    // One frame: the picture lands where it ends at once.
    const bool moves = frames > 1 && motion >= 1 && motion <= 8;
    const int32_t transform = moves ? CObjAnimation::TRANSFORM_MOVE : CObjAnimation::TRANSFORM_PLAIN;
    const int32_t* from = kMotionStart[moves ? motion : 0];
    int32_t loaded = 0;
    if (image) {
        animation->setTransform(image, transform, frames, from[0], from[1], 0, 0);
        // The image belongs to this function once passed in; callers must not use it afterwards.
        delete image;
    } else {
        loaded = animation->setTransformFile(path, transform, frames, from[0], from[1], 0, 0);
    }
    // A failed load is only logged: the animation still plays and holds its slot until it is
    // cleared away as finished.
    if (loaded != 0)
        logError("cannot open %s to play\n", path);
    // The turn and the fade pass no picture of their own; they add to the animation whose picture
    // was set above, so they have to come after it.
    if (frames > 1 && (code / 10) % 10 != 0)
        animation->setTransform(nullptr, CObjAnimation::TRANSFORM_ROTATE, frames, 0, 360);
    if (frames > 1 && code / 100 != 0)
        animation->setTransform(nullptr, CObjAnimation::TRANSFORM_FADE, frames, 0, 100);
    animation->play(0, 0, false, kFrameMs);
    return animation;
}

// "fade DURATION": a black picture fades in over the whole screen.
void runFade(const AnimationScriptLine& line)
{
    const char* cursor = line.arguments.data();
    int32_t duration = 0;
    if (!readInt(nextScriptToken(cursor, cursor + line.arguments.size()), duration)) {
        logWarning("fade command error:%s\n", line.arguments.c_str());
        return;
    }
    // Checked before the picture is loaded, so that a full table leaves no surface behind to free.
    const int slot = freeSlot();
    if (slot < 0) {
        logWarning("Cannot run more than 20 animations at a time.\n");
        return;
    }
    CGraphInterface* picture = loadImageSurface(kFadePicture);
    if (!picture) {
        logWarning("%s cannot be loaded: the fade uses a black picture of %d x %d.\n", kFadePicture, kLogicalScreenWidth,
                 kLogicalScreenHeight);
        picture = createSurface(kLogicalScreenWidth, kLogicalScreenHeight, 0);
    }
    // Colour 0 is the transparent key: the darkest black that shows is 1.
    picture->fillRect(0, 0, picture->width, picture->height, 1, 1, 1, 255);
    startAnimation(slot, picture, kFadePicture, 100, duration);
}

// A picture line: "PATH CODE[,] DURATION".
void runPicture(const AnimationScriptLine& line)
{
    const char* cursor = line.arguments.data();
    const char* end = cursor + line.arguments.size();
    // The command itself is the picture's path, so the arguments begin with the code. A comma
    // standing as its own token is skipped here and before the duration.
    std::string codeToken = nextScriptToken(cursor, end);
    if (codeToken == ",")
        codeToken = nextScriptToken(cursor, end);
    if (codeToken.empty()) {
        logWarning("Script error:%s %s\n", line.command.c_str(), line.arguments.c_str());
        return;
    }
    int32_t code = 0;
    if (codeToken == "random") {
        code = randomEffect();
    } else if (!readInt(codeToken, code)) {
        // Shown plainly.
        logWarning("Script error:%s %s\n", line.command.c_str(), line.arguments.c_str());
        code = 0;
    }
    int32_t duration = 0;
    // A plain picture needs no duration and is shown in one frame. With any other code a missing
    // or unreadable duration drops the whole line, whereas an unreadable code still shows the
    // picture.
    if (code != 0) {
        std::string durationToken = nextScriptToken(cursor, end);
        if (durationToken == ",")
            durationToken = nextScriptToken(cursor, end);
        if (!readInt(durationToken, duration)) {
            logWarning("Script error:%s %s\n", line.command.c_str(), line.arguments.c_str());
            return;
        }
    }
    startScriptAnimation(line.command.c_str(), code, duration);
}

// Runs one line; false when it ends the script.
bool runLine(const AnimationScriptLine& line)
{
    if (line.command == "end")
        return false;
    if (line.command == "fade") {
        runFade(line);
    } else if (line.command == "playmusic") {
        const char* cursor = line.arguments.data();
        const std::string path = nextScriptToken(cursor, cursor + line.arguments.size());
        playMusicFile(path.c_str());
    } else if (line.command == "stopmusic") {
        stopMusic();
    } else {
        runPicture(line);
    }
    return true;
}

// Finished animations leave their picture on the canvas and free their slot.
void fileFinishedAnimations()
{
    for (int i = 0; i < kMaxScriptAnimations;) {
        CObjAnimation* animation = player.slots[size_t(i)];
        // This must come before isPlaying, which would otherwise be called on an object that is
        // gone.
        if (animation && get_object_by_id(player.slotIds[size_t(i)]) != animation)
            animation = player.slots[size_t(i)] = nullptr; // deleted elsewhere: an empty slot
        if (!animation || animation->isPlaying()) {
            ++i;
            continue;
        }
        // Copied to (0, 0), where every motion ends, so the picture does not jump. It has to
        // happen before the animation is deleted.
        if (CGraphInterface* picture = animation->getTransformImage(); picture && AnimationScriptCanvas)
            picture->blitTo(AnimationScriptCanvas, 0, 0);
        deleteIfAlive(animation, player.slotIds[size_t(i)]);
        // Closing the gap keeps the animations in their order. The index stays put, since the next
        // one has moved into it: when A of A, B, C finishes, B is in slot 0 and is looked at next.
        for (int j = i; j + 1 < kMaxScriptAnimations; ++j) {
            player.slots[size_t(j)] = player.slots[size_t(j + 1)];
            player.slotIds[size_t(j)] = player.slotIds[size_t(j + 1)];
        }
        player.slots[size_t(kMaxScriptAnimations - 1)] = nullptr;
        requestFullRedraw();
    }
}

void onTick()
{
    const AnimationScript& script = player.script;
    // At most one line starts per tick, so two lines with the same time begin a tick apart. A line
    // that is not yet due holds back those after it in the order.
    if (player.next < script.order.size()) {
        const AnimationScriptLine& line = script.lines[script.order[player.next]];
        if (getTicks() - player.startTime >= line.time) {
            ++player.next;
            if (!runLine(line)) {
                if (get_object_by_id(player.screenId) == player.screen)
                    player.screen->end_modal_loop();
                // Nothing more is cleared away after the end line; PlayerScope deletes the
                // animations still running once the loop returns.
                return;
            }
        }
    }
    fileFinishedAnimations();
}

// Everything a playing script holds, freed on every way out.
struct PlayerScope {
    PlayerScope() { player.playing = true; }
    ~PlayerScope()
    {
        // The layers are made visible whatever their state was before the script.
        for (int layer : {2, 3, 4})
            setLayerVisible(layer, true);
        for (int i = 0; i < kMaxScriptAnimations; ++i)
            deleteIfAlive(player.slots[size_t(i)], player.slotIds[size_t(i)]);
        // The timer goes before the screen it was created for. The player is reset last, because
        // the deletions above still need its pointers and ids.
        deleteIfAlive(player.timer, player.timerId);
        deleteIfAlive(player.screen, player.screenId);
        delete AnimationScriptCanvas;
        AnimationScriptCanvas = nullptr;
        player = ScriptPlayer();
    }
    // A copy would run the cleanup a second time.
    PlayerScope(const PlayerScope&) = delete;
    PlayerScope& operator=(const PlayerScope&) = delete;
};

} // namespace

// The player keeps the returned animation and deletes it on a tick after it has finished, so
// callers should not hold on to the pointer. Null means that no slot was free.
CObjAnimation* startScriptAnimation(const char* path, int32_t code, int32_t duration)
{
    const int slot = freeSlot();
    if (slot < 0) {
        logWarning("Cannot run more than 20 animations at a time.\n");
        return nullptr;
    }
    return startAnimation(slot, nullptr, path, code, duration);
}

int32_t onAnimationScriptMessage(int32_t type, int32_t code, void* data)
{
    if (!player.playing)
        return 0;
    if (type == MSG_KEY && code == KEY_PRESS && data && static_cast<KeyMessageData*>(data)->key == KEYSYM_ESCAPE) {
        if (get_object_by_id(player.screenId) == player.screen)
            player.screen->end_modal_loop();
        return 1;
    }
    // Comparing with the player's own timer keeps ticks of other timers from advancing the script.
    if (type == MSG_TIMER && code == TIMER_TICK && data == player.timer) {
        onTick();
        return 1;
    }
    // Only lays down the background and returns 0, unlike Escape and the tick, which return 1.
    if (type == MSG_NOTICE && code == NOTICE_BEFORE_DRAW && ScreenSurface && AnimationScriptCanvas)
        AnimationScriptCanvas->blitTo(ScreenSurface, 0, 0);
    return 0;
}

void playAnimationScript(const char* path)
{
    if (!path || !*path)
        return;
    // There is a single player, so a script asked for while the modal loop runs is refused rather
    // than queued.
    if (player.playing) {
        logWarning("Animation script %s is not played: another script is playing.\n", path);
        return;
    }
    char* text = nullptr;
    int32_t length = 0;
    if (readWholeFile(path, text, &length) != 0) {
        logError("File %s open error!\n", path);
        return;
    }
    AnimationScript script;
    // Parsing comes before the scope is opened: a file that cannot be read or parsed hides no
    // layer and creates no object. The text buffer is freed in either case.
    const bool parsed = parseAnimationScript(text, size_t(length), path, script);
    deleteBuffer(text);
    if (!parsed)
        return;

    PlayerScope scope;
    player.script = std::move(script);
    AnimationScriptCanvas = createSurface(kLogicalScreenWidth, kLogicalScreenHeight, 0);
    player.screen = new ZYR_Object(KIND_HOLDER, nullptr);
    player.screen->set_size(kLogicalScreenWidth, kLogicalScreenHeight);
    player.screen->put_obj_to_layer(LAYER_ANIMATION_SCRIPTS);
    player.screen->set_visible(true);
    player.screen->set_enabled(true);
    player.screen->set_message_hook(onAnimationScriptMessage);
    player.screenId = player.screen->getId();
    player.timer = new CObjTimer(kTickMs, player.screen);
    player.timerId = player.timer->getId();
    // Taken after the loading and setup, so that line times count from just before the loop
    // starts.
    player.startTime = getTicks();
    for (int layer : {2, 3, 4})
        setLayerVisible(layer, false);
    player.screen->set_focus(true);
    // Returns once end_modal_loop has been called; only then does the scope's destructor clean up,
    // so the hook can rely on the player throughout the loop.
    player.screen->run_modal_loop();
}
