// The demo game's pictures, drawn by program: the palette and the run-length
// pictures of the world map, the scenes, the battle field and the art
// effects.  Everything is a pure function of its number, so every build gives
// the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 256 entries of red, green, blue in 6-bit values (768 bytes, "Mmap.col").
std::string demoPalette();

// Picture entries by number (entry 0 and numbers nothing is drawn for are
// empty).  The numbers the game fixes:
//   world map: 2501-2528 the lead walking (7 frames per facing), 2561-2588 the
//              lead as a woman, 3715-3730 the lead in a boat (4 per facing);
//   scenes:    2500-2528 the lead (facing 0 at 2500, facing f at 2501 + 7f),
//              5696-5724 the lead as a woman.
// The tiles of the demo's maps are described in data/demo/README.md.
std::vector<std::string> worldMapPictures();
std::vector<std::string> scenePictures();
std::vector<std::string> battlePictures();
// The window icon: 32 x 32 pixels of red, green, blue and alpha bytes, row by
// row (the lead's head on a round badge).
std::vector<uint8_t> iconPixels();
constexpr int kIconSize = 32;

// The effects drawn, three frames each, after the empty picture 0, in this
// order (list/effect.bin gives each its three frames and every other effect
// none): the arts' effects 1 to 4, poison 30 and detox 36.
constexpr int kDrawnEffects[] = {1, 2, 3, 4, 30, 36};
constexpr int kEffectFrames = 3;
std::vector<std::string> effectPictures();

// The strike frames of a battle figure ("fight/fmp%03d"): for each action
// kind 0-4 with frames (counts, the role's fields 35-39), the four facings
// of that many frames, kind after kind.
std::vector<std::string> actionFramePictures(int figure, const int16_t counts[5]);

// The large effect 200 ("resource/eft/200-N.png"): its frames as red, green,
// blue and alpha bytes of width x height, row by row.
constexpr int kLargeEffectFrames = 8;
std::vector<std::string> largeEffectFrames(int& width, int& height);
