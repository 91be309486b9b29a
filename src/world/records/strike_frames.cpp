#include "world/records/strike_frames.h"

#include "graphics/picture_id.h"

namespace {

constexpr int32_t kFigureSets = 10000;

} // namespace

bool hasStrikeFrames(const RoleRecord& role)
{
    for (int32_t kind = 0; kind < kActionKinds; ++kind)
        if (role[RoleField::ActionFramesFirst + kind] > 0)
            return true;
    return false;
}

int32_t actionSetOf(const RoleRecord& role)
{
    return role[RoleField::Figure] % kFigureSets;
}

int32_t strikePicturesWanted(const RoleRecord& role)
{
    int32_t pictures = 0;
    for (int32_t kind = 0; kind < kActionKinds; ++kind)
        if (const int16_t frames = role[RoleField::ActionFramesFirst + kind]; frames > 0)
            pictures += kActionDirections * frames;
    return pictures;
}

std::string strikeFramesFault(const RoleRecord& role)
{
    if (!hasStrikeFrames(role))
        return {};
    const int32_t set = actionSetOf(role);
    if (set < 0 || set >= kActionCount)
        return "strikes with action set " + std::to_string(set) + ", outside 0-" + std::to_string(kActionCount - 1);
    const int32_t pictures = strikePicturesWanted(role);
    if (pictures > kFramesPerAction)
        return "strikes with " + std::to_string(pictures) + " frames, more than the " +
               std::to_string(kFramesPerAction) + " an action set can hold";
    return {};
}
