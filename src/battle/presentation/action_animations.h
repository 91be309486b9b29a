// The two animations of a battle action, also played by scene events outside
// battle: the actor's own strike (CObjRoleActionAni, the role's "fight/"
// frames from ActionFrames) and the effect on the cells it reaches
// (CObjSkillAni, the effect pictures).  Both place a cell on the screen
// through whichever map is current.
#pragma once

#include "ui/loop/obj_animation.h"
#include "ui/loop/tile_geometry.h"
#include "ui/objects/zyr_object.h"
#include "world/records/strike_frames.h" // kActionKinds, kActionDirections

#include <cstdint>

// Effects 200 and above are drawn once over the whole screen.
constexpr int32_t kLargeEffectFirst = 200;
constexpr int32_t kLargeEffectCount = 304;
constexpr int32_t kSmallEffectCount = 200;

// The screen point of a cell on the current place (world map, scene or
// battle); (0, 0) anywhere else.  The world map converts by the view's
// words (useWorldMapObject false) or by its own object.
GridPoint cellOnScreen(int32_t x, int32_t y, bool useWorldMapObject);

class CObjRoleActionAni : public ZYR_Object {
public:
    // The role's frames (its action set loaded on first use).  A role outside
    // the role table, or whose counts are all 0 or less, has no frames, and
    // its set is not read.  A set outside 0..999 or one that cannot be read
    // leaves the role without frames; a set shorter than the counts ask for
    // ends each direction's frames with its last picture.  Each of these is
    // logged once per role and set.
    explicit CObjRoleActionAni(int32_t roleNumber);
    ~CObjRoleActionAni() override;

    // Plays the kind (outside 0..4: 0; missing: the first present) in the
    // direction on the cell, once.
    void play(int32_t x, int32_t y, int32_t direction, int32_t kind);
    void waitForEnd();
    void playAndWait(int32_t x, int32_t y, int32_t direction, int32_t kind);

    // The animation of a kind and direction, null when absent.
    CObjAnimation* animation(int32_t kind, int32_t direction) const;
    CObjAnimation* current() const { return current_; }
    int32_t actionNumber() const { return action_; }

private:
    void buildAnimations();
    void freeRoleActionAnimations();

    int32_t roleNumber_;
    int16_t frameCounts_[kActionKinds] = {};
    int32_t action_ = 0;
    CObjAnimation* groups_[kActionKinds][kActionDirections] = {};
    bool present_[kActionKinds] = {};
    CObjAnimation* current_ = nullptr;
};

class CObjSkillAni : public CObjAnimation {
public:
    // The effect's frames, as many as its table gives and the pictures (the
    // offsets and files of a large effect) hold; an effect outside the
    // tables has none.  Each effect says once in the log why it shows fewer
    // frames than its table gives, or none.
    explicit CObjSkillAni(int32_t effect);

    // Starts it on the cell (the screen's middle for effects 200 and above).
    void placeAtCell(int32_t x, int32_t y);
    void playAtCell(int32_t x, int32_t y);

    int32_t effect() const { return effect_; }

private:
    void loadFrames();

    int32_t effect_;
};

// A role's action kind and then an effect, both at the lead's cell on the
// scene (or wherever the current place puts it), each waited for and
// destroyed: the scene event's action and effect animation.
void playActionAndEffect(int role, int action, int effect);
