// The demo game's pictures of the panels between fights: the role list's
// sort buttons, the carriage's world picture, title and list button, the
// settings screen's background, the boards and titles of the heal, detox,
// level-up, attribute-point, task, music, arena, replay and help panels, the
// help topics, arena and replay buttons, the replay playback bar, and the
// status pages' backgrounds, corners and mode buttons.  The same inputs give the same bytes.
#pragma once

#include <string>
#include <vector>

struct WorldLayers;

// Writes the pictures below the working folder (the output folder) and
// returns their paths.  `chineseFont` is the font file of the captions.
std::vector<std::string> writePanelPictures(const std::string& chineseFont, const WorldLayers& world);
