// CObjPanelKTV, the 点歌 panel (music requests): one entry for the music of
// the current place and one for every numbered music file "music/%d.mp3"
// from 0 on, with its title from "music/音乐.txt"; a choice plays at once and
// the panel stays.
#pragma once

#include "screens/menus/panel_board.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>
#include <vector>

class CObjMenu;

// The consecutive music files from 0 on that exist on disk.
int32_t countMusicFiles();
// The titles of the first `count` music files (missing ones empty), each
// cut to 198 bytes at a character boundary.
std::vector<std::string> readMusicTitles(int32_t count);

class CObjPanelKTV : public CObjBoardPanel {
public:
    // Kind 114; without a parent in draw layer 7.
    explicit CObjPanelKTV(ZYR_Object* parent);
    ~CObjPanelKTV() override;

    // -1, or -2 when the panel was deleted while it ran.
    int32_t run();
    void prepareScreen();
    void buildMenu();

    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    CObjMenu* getMenu() const { return menu; }

    CObjMenu* menu = nullptr;
    int32_t explanationBox[4] = {};
};
