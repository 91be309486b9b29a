// The demo game's pictures of the in-game menus, drawn by program: an icon
// for every item (world-map picture 4131 + item), the boards, titles and tabs
// of the bag panel, the equipment screen and the skill-equip panel, and the
// backgrounds and mode buttons of the skills page, and the picture main
// menu's buttons, plates and pictures.  The same inputs give the same bytes.
#pragma once

#include <string>
#include <vector>

struct RecordTable;

// Puts an icon for every named item of the item table into the world-map
// pictures at 4131 + item, drawn after the item's kind, slot and number.
void addItemIcons(std::vector<std::string>& worldMapPictures, const RecordTable& items);

// Writes the menu pictures below the working folder (the output folder) and
// returns their paths.  `chineseFont` is the font file of the captions.
std::vector<std::string> writeMenuPictures(const std::string& chineseFont);

// The fonts the menus name: the name buttons' "resource/华文中宋.ttf" and the
// status page's "resource/name_font.TTF", both the demo's Chinese font.
extern const char* const kMenuFontCopies[2];
