/*
 * Judges whether a role's strike frames can be drawn, first from the numbers in its record and
 * then from the files present. strikeFramesFault looks at the record alone, while
 * missingActionSetFault asks for the two files and stays silent on a set out of range, so a full
 * check needs both. An empty string means no fault, and a role without frames passes before its
 * set is looked at.
 */
#include "world/records/strike_frames.h"

#include "files/file_services.h"
#include "graphics/picture_id.h"

#include <cstdio>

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
    // The remainder keeps the figure's sign: 10016 gives 16, but -5 gives -5, hence the tests for
    // set < 0.
    return role[RoleField::Figure] % kFigureSets;
}

int32_t strikePicturesWanted(const RoleRecord& role)
{
    int32_t pictures = 0;
    // Negative counts are skipped so they cannot offset others: 3, -1, 2, 0, 0 gives 4 * 3 + 4 * 2
    // = 20.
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

std::string actionSetDataFile(int32_t set)
{
    char name[32];
    std::snprintf(name, sizeof name, "fight/fmp%03d", int(set));
    return name;
}

std::string actionSetIndexFile(int32_t set)
{
    char name[32];
    std::snprintf(name, sizeof name, "fight/fdx%03d", int(set));
    return name;
}

std::string missingActionSetFault(const RoleRecord& role)
{
    if (!hasStrikeFrames(role))
        return {};
    const int32_t set = actionSetOf(role);
    if (set < 0 || set >= kActionCount)
        return {};
    for (const std::string& file : {actionSetIndexFile(set), actionSetDataFile(set)})
        if (!fileExists(file.c_str()))
            return "strikes with action set " + std::to_string(set) + ", which the data folder does not have (" +
                   file + ")";
    return {};
}
