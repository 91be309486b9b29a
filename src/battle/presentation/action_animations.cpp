/*
 * Turns entries of the game's frame tables into playable animations and places them at a map cell
 * on the screen. A role's strike is built in the constructor: its frame counts and action set are
 * read, the set's pictures are loaded if needed, and they are dealt out to one animation for each
 * present kind and direction. An effect takes its frames either from the shared run of effect
 * pictures or, for the large ones, from separate files with an offset table. Too short or
 * unreadable data shortens or empties an animation and is logged, so the action can go on without
 * it. Playing only starts an animation; the waiting variants hold the caller until it ends.
 */
#include "battle/presentation/action_animations.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "files/file_services.h"
#include "files/record_files.h"
#include "platform/sdl_platform.h"
#include "battle/action_frames.h"
#include "battle/field/obj_battle.h"
#include "ui/objects/ui_messages.h"
#include "world/maps/big_map.h"
#include "world/maps/map_state.h"
#include "world/maps/mode_switching.h"
#include "world/maps/scene_map.h"
#include "world/records/game_data.h"
#include "world/records/strike_frames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The index counts 16-bit words, not bytes, so word 3 is read from bytes 6 and 7. Copying the
// bytes avoids reading an int16_t through a pointer that may not be aligned for one.
int16_t tableWord(const uint8_t* bytes, int32_t index)
{
    int16_t value;
    std::memcpy(&value, bytes + 2 * index, sizeof value);
    return value;
}

// A count read from an effect table; a negative count is none.
int32_t effectFrames(const uint8_t* table, int32_t index)
{
    const int16_t count = tableWord(table, index);
    return count > 0 ? count : 0;
}

// The frames of the table's effects before `index`: where its frames start.
int32_t framesBefore(const uint8_t* table, int32_t index)
{
    int32_t first = 0;
    for (int32_t k = 0; k < index; ++k)
        first += effectFrames(table, k);
    return first;
}

// Says once per effect why it shows fewer frames than its table gives, or
// none at all.
void noteEffectOnce(int32_t effect, const std::string& what)
{
    // The set lives as long as the program. A battle creates one effect object per cell of the
    // area, so without it one bad effect would log a line for each cell.
    static std::set<int32_t> told;
    if (told.insert(effect).second)
        logWarning("Effect %d %s.\n", int(effect), what.c_str());
}

// Says once per role and action set why the role's strikes show fewer
// frames than its record asks for, or none.
void noteStrikeOnce(int32_t role, int32_t set, const std::string& what)
{
    // Keyed by the pair, so a role that changes its action set can be reported again. For one
    // pair, only the first reason met is logged.
    static std::set<std::pair<int32_t, int32_t>> told;
    if (told.insert({role, set}).second)
        logWarning("Role %d %s.\n", int(role), what.c_str());
}

} // namespace

// The scene and the battle need their map object and give (0, 0) without it. The world map can do
// without one: the free tile_to_screen converts with the same two state words.
GridPoint cellOnScreen(int32_t x, int32_t y, bool useWorldMapObject)
{
    switch (gameData.GameStateWords[StateWord::currentPlace]) {
    case Place::WorldMap: {
        const int32_t cx = gameData.GameStateWords[StateWord::worldX];
        const int32_t cy = gameData.GameStateWords[StateWord::worldY];
        if (useWorldMapObject && currentWorldMap)
            return currentWorldMap->tileToScreen(x, y, cx, cy);
        return tile_to_screen(x, y, cx, cy);
    }
    case Place::Scene:
        if (currentSceneMap)
            return currentSceneMap->tileToScreen(x, y, currentSceneMap->viewX, currentSceneMap->viewY);
        return {0, 0};
    case Place::Battle:
        if (currentBattle)
            return currentBattle->tileToScreen(x, y, currentBattle->viewX, currentBattle->viewY);
        return {0, 0};
    default:
        return {0, 0};
    }
}

// ---------------------------------------------------------------------------
// CObjRoleActionAni

CObjRoleActionAni::CObjRoleActionAni(int32_t roleNumber) : ZYR_Object(KIND_ANIMATION, nullptr), roleNumber_(roleNumber)
{
    put_obj_to_layer(LAYER_ANIMATIONS);
    const RoleRecord* record = gameData.role(roleNumber);
    if (!record)
        return;
    for (int32_t k = 0; k < kActionKinds; ++k)
        frameCounts_[k] = (*record)[RoleField::ActionFramesFirst + k];
    action_ = actionSetOf(*record);
    if (!hasStrikeFrames(*record))
        return;
    // Must come before the set number is used as an index into ActionFrames. Returning here leaves
    // every kind absent, which play accepts by doing nothing.
    if (action_ < 0 || action_ >= kActionCount) {
        noteStrikeOnce(roleNumber_, action_,
                       "strikes with action set " + std::to_string(action_) + ", outside 0-" +
                           std::to_string(kActionCount - 1) + "; it strikes without frames");
        return;
    }
    // ActionFrames is shared by all roles, so a set already loaded is not read again.
    if (!actionFramesLoaded(action_)) {
        try {
            readIdxGrp(actionSetDataFile(action_).c_str(), actionSetIndexFile(action_).c_str(),
                       ActionFrames[action_]);
        } catch (const ZYR_Exception& e) {
            noteStrikeOnce(roleNumber_, action_,
                           "strikes with action set " + std::to_string(action_) + ", whose frames cannot be read (" +
                               e.message() + "); it strikes without frames");
            return;
        }
    }
    buildAnimations();
}

CObjRoleActionAni::~CObjRoleActionAni()
{
    freeRoleActionAnimations();
}

// Serves both the destructor and a rebuild. Pointers are nulled after deletion, so a repeated call
// is harmless, and current_ is dropped because it points at one of the deleted animations.
void CObjRoleActionAni::freeRoleActionAnimations()
{
    for (auto& group : groups_)
        for (CObjAnimation*& animation : group) {
            delete animation;
            animation = nullptr;
        }
    for (bool& present : present_)
        present = false;
    current_ = nullptr;
}

void CObjRoleActionAni::buildAnimations()
{
    freeRoleActionAnimations();
    // The set's pictures in order; a direction's frames end with the last.
    const int32_t pictures = std::min(ActionFrames[action_].count, kFramesPerAction);
    // The next picture to hand out. It runs on through all kinds and directions, so their order
    // fixes which pictures each one gets; a kind without frames uses up none.
    int32_t k = 0;
    bool cut = false;
    for (int32_t kind = 0; kind < kActionKinds; ++kind) {
        const int32_t frames = frameCounts_[kind];
        if (frames <= 0)
            continue;
        present_[kind] = true;
        for (int32_t direction = 0; direction < kActionDirections; ++direction) {
            // With 10 pictures and a count of 4, successive directions get 4, 4, 2 and then 0
            // frames.
            const int32_t shown = std::min(frames, pictures - k);
            cut = cut || shown < frames;
            CObjAnimation* animation = new CObjAnimation();
            animation->setSpriteFrameCount(shown);
            for (int32_t j = 0; j < shown; ++j, ++k)
                animation->setSpriteFrame(j, actionFrameId(action_, k), 0, 0);
            // Stored even when it has no frames: play relies on every direction of a present kind
            // having an animation and does not test for null.
            groups_[kind][direction] = animation;
        }
    }
    if (cut)
        noteStrikeOnce(roleNumber_, action_,
                       "asks for more frames (fields 35-39) than the " + std::to_string(pictures) +
                           " pictures of action set " + std::to_string(action_) +
                           "; its strikes end where the pictures end");
}

// The animation stays owned by this object, so the pointer must not be deleted or kept beyond it.
CObjAnimation* CObjRoleActionAni::animation(int32_t kind, int32_t direction) const
{
    if (kind < 0 || kind >= kActionKinds || direction < 0 || direction >= kActionDirections)
        return nullptr;
    return groups_[kind][direction];
}

void CObjRoleActionAni::play(int32_t x, int32_t y, int32_t direction, int32_t kind)
{
    if (kind < 0 || kind >= kActionKinds)
        kind = 0;
    // If kind 0 is asked for and only kinds 1 and 3 have frames, kind 1 plays. With none present,
    // nothing starts and current_ is left as it was.
    if (!present_[kind]) {
        kind = -1;
        for (int32_t k = 0; k < kActionKinds && kind < 0; ++k)
            if (present_[k])
                kind = k;
        if (kind < 0)
            return;
    }
    const GridPoint point = cellOnScreen(x, y, false);
    current_ = groups_[kind][direction >= 0 && direction < kActionDirections ? direction : 0];
    current_->play(point.x, point.y, false, 0);
}

// Does nothing when play found no frames, since current_ is then still null. Clearing it
// afterwards makes a second call return at once.
void CObjRoleActionAni::waitForEnd()
{
    if (current_ && current_->isPlaying())
        current_->waitUntilDone();
    current_ = nullptr;
}

void CObjRoleActionAni::playAndWait(int32_t x, int32_t y, int32_t direction, int32_t kind)
{
    play(x, y, direction, kind);
    waitForEnd();
}

// ---------------------------------------------------------------------------
// CObjSkillAni

CObjSkillAni::CObjSkillAni(int32_t effect) : effect_(effect)
{
    put_obj_to_layer(LAYER_SKILL_EFFECTS);
    loadFrames();
}

void CObjSkillAni::loadFrames()
{
    const int32_t e = effect_;
    if (e < 0 || e >= kLargeEffectFirst + kLargeEffectCount) {
        noteEffectOnce(e, "is outside the effect tables (0-" + std::to_string(kLargeEffectFirst + kLargeEffectCount - 1) +
                              "); it shows nothing");
        return;
    }
    if (e < kLargeEffectFirst) {
        const int32_t frames = effectFrames(gameData.EffectList, e);
        if (frames <= 0)
            return;
        const int32_t first = framesBefore(gameData.EffectList, e);
        // The start may lie past the last picture, hence the lower bound: with 100 pictures and 5
        // frames, a start of 98 shows 2, and a start of 103 gives -3, raised to 0.
        const int32_t shown = std::clamp(gameData.EffectPictures.count - first, 0, frames);
        if (shown < frames)
            noteEffectOnce(e, "has frames beyond the effect pictures; the animation stops there");
        setSpriteFrameCount(shown);
        for (int32_t j = 0; j < shown; ++j)
            setSpriteFrame(j, kEffectPictureBase + first + j, 0, 0);
        return;
    }
    const int32_t k = e - kLargeEffectFirst;
    const int32_t frames = effectFrames(gameData.NewEffectIndex, k);
    if (frames <= 0)
        return;
    const int32_t start = framesBefore(gameData.NewEffectIndex, k);
    // Each frame of a large effect has two 16-bit offsets, so 4 bytes make one pair.
    constexpr int32_t kPairs = kNewEffectDataBytes / 4;
    int32_t shown = std::clamp(kPairs - start, 0, frames);
    if (shown < frames)
        noteEffectOnce(e, "has frames beyond the large effects' offsets; the animation stops there");
    // The frames are files of their own: the first one missing ends them.
    std::vector<std::string> paths;
    // Files are numbered from 1 within each effect: frame 0 of effect 200 is
    // resource/eft/200-1.png. Paths are gathered before the frame count is set, because a missing
    // file lowers it; if the third is absent, two frames remain.
    for (int32_t j = 0; j < shown; ++j) {
        char path[64];
        std::snprintf(path, sizeof path, "resource/eft/%d-%d.png", int(e), int(j + 1));
        if (!fileExists(path)) {
            noteEffectOnce(e, std::string("has no picture ") + path + "; the animation stops there");
            shown = j;
            break;
        }
        paths.emplace_back(path);
    }
    setPictureFrameCount(shown);
    for (int32_t j = 0; j < shown; ++j) {
        // Offsets lie in pairs in the same running order as the frames: for start 3 and j 1 they
        // are words 8 and 9. Both are negated when passed on.
        const int16_t dx = tableWord(gameData.NewEffectData, 2 * (start + j));
        const int16_t dy = tableWord(gameData.NewEffectData, 2 * (start + j) + 1);
        setPictureFrame(j, paths[size_t(j)].c_str(), -dx, -dy);
    }
}

// Returns once the animation has started, so a caller can place effects on many cells and then
// wait. For a large effect the cell has no influence on the position.
void CObjSkillAni::placeAtCell(int32_t x, int32_t y)
{
    GridPoint point = cellOnScreen(x, y, true);
    if (effect_ >= kLargeEffectFirst)
        point = {kLogicalScreenWidth / 2, kLogicalScreenHeight / 2};
    play(point.x, point.y, false, 0);
}

void CObjSkillAni::playAtCell(int32_t x, int32_t y)
{
    placeAtCell(x, y);
    waitUntilDone();
}

void playActionAndEffect(int role, int action, int effect)
{
    const int32_t x = gameData.GameStateWords[StateWord::sceneX];
    const int32_t y = gameData.GameStateWords[StateWord::sceneY];
    {
        // The inner block destroys the strike and its animations before the effect is created. The
        // cell was read beforehand, so both play at the same one.
        CObjRoleActionAni strike(role);
        strike.playAndWait(x, y, 0, action);
    }
    CObjSkillAni shown(effect);
    shown.playAtCell(x, y);
}
