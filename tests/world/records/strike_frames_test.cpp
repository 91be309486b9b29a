// A role's strike frames held against what an action set can hold: one row
// per record, the fault a slot or a replay is refused with, or none.
#include "world/records/strike_frames.h"
#include "files/file_services.h"
#include "files/record_layouts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Builds a role that is zero apart from its figure and its five frame counts, which lie in
// consecutive fields.
RoleRecord roleWith(int16_t figure, std::array<int16_t, 5> counts)
{
    RoleRecord role{};
    role[RoleField::Figure] = figure;
    for (int kind = 0; kind < 5; ++kind)
        role[RoleField::ActionFramesFirst + kind] = counts[size_t(kind)];
    return role;
}

TEST(StrikeFrames, FramesNoActionSetCanHoldAreFaultsOfTheRecord)
{
    struct Case {
        const char* name;
        int16_t figure;
        std::array<int16_t, 5> counts;
        int32_t set;
        int32_t pictures;
        const char* fault;
    };
    // The wanted pictures are four times the sum of the positive counts: 4 + 4 + 4 gives 48, and
    // 2500 + 1 gives 10004, just over the limit. Negative counts add nothing and do not offset
    // others. Five counts of 32767 give 655340, which needs more than 16 bits. Figure 10016 maps
    // to set 16, whereas 1016 stays 1016 and is out of range. The range matters just when there
    // are frames to show.
    const Case cases[] = {
        {"the demo's lead", 0, {0, 4, 4, 4, 0}, 0, 48, ""},
        {"a set the data folder may lack", 16, {0, 4, 4, 4, 0}, 16, 48, ""},
        {"a second portrait set: the same frames", 10016, {4, 0, 0, 0, 0}, 16, 16, ""},
        {"the last set, all its pictures", 999, {2500, 0, 0, 0, 0}, 999, 10000, ""},
        {"no frames: any figure", 1016, {0, 0, -5, 0, 0}, 1016, 0, ""},
        {"no frames, a negative figure", -3, {0, 0, 0, 0, 0}, -3, 0, ""},
        {"a set past 999", 1016, {0, 4, 4, 4, 0}, 1016, 48, "strikes with action set 1016, outside 0-999"},
        {"a negative figure", -3, {4, 0, 0, 0, 0}, -3, 16, "strikes with action set -3, outside 0-999"},
        {"one picture too many", 7, {2500, 0, 0, 0, 1}, 7, 10004,
         "strikes with 10004 frames, more than the 10000 an action set can hold"},
        {"a damaged count", 0, {0, 32767, 4, 4, 0}, 0, 131100,
         "strikes with 131100 frames, more than the 10000 an action set can hold"},
        {"every count damaged", 0, {32767, 32767, 32767, 32767, 32767}, 0, 655340,
         "strikes with 655340 frames, more than the 10000 an action set can hold"},
        {"negative counts take nothing", 5, {-32768, 0, 0, 4, 0}, 5, 16, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RoleRecord role = roleWith(c.figure, c.counts);
        EXPECT_EQ(actionSetOf(role), c.set);
        EXPECT_EQ(strikePicturesWanted(role), c.pictures);
        EXPECT_EQ(hasStrikeFrames(role), c.pictures > 0);
        EXPECT_EQ(strikeFramesFault(role), c.fault);
    }
}

} // namespace

namespace {

TEST(StrikeFrames, ASetThisFolderLacksIsAFaultOfASlotOrAReplay)
{
    TempDir folder;
    ScopedChdir inFolder(folder.path());
    // Set 3 is complete and set 4 lacks its fmp file. Empty files are enough, because the check
    // asks whether they exist and not what they hold.
    for (const char* file : {"fight/fdx003", "fight/fmp003", "fight/fdx004"})
        folder.write(file, "");
    clearFileExistsCache();
    // When both files are absent, as for set 16, the fault names the fdx file. Set 1016 gives no
    // fault here because its number is already refused by strikeFramesFault, and a role without
    // frames needs no files.
    const struct {
        const char* name;
        int16_t figure;
        std::array<int16_t, 5> counts;
        const char* fault;
    } cases[] = {
        {"a set the folder holds", 3, {0, 4, 4, 4, 0}, ""},
        {"the same set by a second portrait", 10003, {4, 0, 0, 0, 0}, ""},
        {"a set without its pictures", 4, {4, 0, 0, 0, 0},
         "strikes with action set 4, which the data folder does not have (fight/fmp004)"},
        {"a set the folder lacks", 16, {0, 4, 4, 4, 0},
         "strikes with action set 16, which the data folder does not have (fight/fdx016)"},
        {"no frames: no set needed", 16, {0, 0, 0, 0, 0}, ""},
        {"a set no folder holds is another fault", 1016, {0, 4, 4, 4, 0}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(missingActionSetFault(roleWith(c.figure, c.counts)), c.fault) << c.name;
    // Later tests work in other folders and must not get the answers remembered for this one.
    clearFileExistsCache();
}

} // namespace
