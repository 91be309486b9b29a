// The worst file of each kind that the game reads from its folder and that
// every bound of its reader still lets through: all its counts at their
// bounds at once.  Each is built from a seed (the noise of its pixels, the
// letters of its values), so that the tests, the benchmarks and the fuzz
// seeds hold the same bytes for the same seed.
#pragma once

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

// A slot's picture at every bound of kSlotPictureBounds: 1280 x 960, 16-bit
// RGBA, interlaced, noise stored uncompressed, padded to the file's bound.
std::string worstSlotPicture(uint32_t seed);

// Writes the five into the data folder at `root`: "config.xml" with the keys
// given, "gamec.zml", "gamepatch.zml" (its newest patch the running version),
// "updatepatch.zml" (newest V9.99, so that the title tells of it), each
// document compressed and scrambled as the game writes them, and
// "save/save1.png".
void writeWorstFiles(const std::string& root, const SettingKeys& userKeys, uint32_t seed);
