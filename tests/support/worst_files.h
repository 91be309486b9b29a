// The worst file of each kind that the game reads from its folder and that
// every bound of its reader still lets through: all its counts at their
// bounds at once.  Each is built from a seed (the noise of its pixels, the
// letters of its values), so that the tests, the benchmarks and the fuzz
// seeds hold the same bytes for the same seed.
#pragma once

#include "graphics/bounded_picture.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The seed the tests and benchmarks keep.
inline constexpr uint32_t kWorstFileSeed = 78001;

using SettingKeys = std::vector<std::pair<std::string, std::string>>; // key, value

// The keys of a settings store's text and their values, in file order.
SettingKeys settingKeysOf(const std::string& storeText);

// A settings store ("config.xml", "gamec.zml") at every bound of
// kSettingsStoreLimits: the given keys (value and comment), a key nested to
// the deepest level, and keys of many attributes filling the elements, the
// attributes and the bytes, one value as long as a value may be.
std::string worstSettingsStore(const SettingKeys& keys, uint32_t seed);

// A patch description at every bound of kPatchDescriptionLimits: a history
// of whole patches, the newest of version `newest`, each older one marked
// compatible with the next (the compatibility walk runs down all of them),
// then patches of no element at all up to the bound of nodes, one patch
// nested to the deepest level, the root holding the attributes left, one
// value as long as a value may be, and the descriptions filling the bytes.
std::string worstPatchDescription(const std::string& newest, uint32_t seed);

// A picture at every bound of `bounds` at once, each chunk kind the gate
// lets through among them: the largest sides, RGBA interlaced noise stored
// uncompressed (16-bit where the file's bound holds it, else 8-bit) after
// empty blocks that fill the image data to what the rows pack into, in image
// data chunks of 8 KiB, a palette of 256 and a transparency chunk, then
// ancillary chunks the gate skips (compressed text that would unpack to
// megabytes, international text, text, a colour profile, a private chunk)
// up to the bound of chunks, filling the file to its bound.
std::string worstPicture(const PictureBounds& bounds, uint32_t seed);
// The same for a slot's picture (kSlotPictureBounds: 1280 x 960, 16 MiB) and
// a replay's (kReplayPictureBounds: 1280 x 960, 8 MiB).
std::string worstSlotPicture(uint32_t seed);
std::string worstReplayPicture(uint32_t seed);

// The slow picture of a handed folder: the picture the game writes (640 x
// 480, black) whose image data begin with empty compressed blocks up to the
// file's bound.  Within every other bound, it unpacked for seconds to give
// nothing; its image data pass what its rows pack into, and it is refused
// before a byte is unpacked.
std::string slowPicture(const PictureBounds& bounds);

// The picture whose image data cost the most to unpack that every bound
// lets through: the largest sides in 16-bit RGBA, interlaced, black, its
// image data empty blocks before the rows up to what the rows pack into or
// to the file's bound, whichever comes first.
std::string slowestPicture(const PictureBounds& bounds);

// A file one past each bound of `bounds`, named by what it passes: the file
// by a byte (the worst picture and one byte after its end), a side, the
// pixels, the chunks, the ancillary bytes, image data that unpack to a byte
// more than the rows need, and image data (empty blocks first) a byte past
// what the rows pack into; and a picture in another format.  Each with the
// words of its refusal in the log, after the file's path.
struct PictureOnePast {
    std::string what;
    std::string bytes;
    std::string refusal;
};
std::vector<PictureOnePast> picturesOnePast(const PictureBounds& bounds, uint32_t seed);

// Writes the five into the data folder at `root`: "config.xml" with the keys
// given, "gamec.zml", "gamepatch.zml" (its newest patch the running version),
// "updatepatch.zml" (newest V9.99, so that the title tells of it), each
// document compressed and scrambled as the game writes them,
// "save/save1.png" and "replay/worst.png".
void writeWorstFiles(const std::string& root, const SettingKeys& userKeys, uint32_t seed);
