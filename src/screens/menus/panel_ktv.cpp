/*
 * Offers the numbered music files found on disk as a menu and plays the one chosen. run() lets
 * prepareScreen() draw the board and buildMenu() fill the menu, then enters the shared panel loop.
 * A choice comes back to handle_message() as a notice from the menu, which stays open. Entry 0
 * stands for the music of the current place, so file k sits at entry k + 1; buildMenu() and
 * handle_message() must agree on that shift.
 */
#include "screens/menus/panel_ktv.h"

#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "platform/audio.h"
#include "screens/menus/panel_board.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/records/game_data.h"
#include "world/records/text_building.h"

#include <cstdio>
#include <fstream>
#include <memory>

namespace {

constexpr int32_t kWorldMapMusic = 16;
constexpr size_t kTitleBytes = 198;
constexpr const char* kTitleFile = "music/音乐.txt";

std::string musicPath(int32_t number)
{
    std::string path;
    appendFormat(path, "music/%d.mp3", number);
    return path;
}

bool inScene()
{
    return gameData.GameStateWords[StateWord::currentPlace] == Place::Scene;
}

// Gives -1 when the current scene has no record.
int32_t sceneMusic()
{
    const SceneRecord* scene = gameData.scene(gameData.GameStateWords[StateWord::currentScene]);
    return scene ? (*scene)[SceneField::EntryMusic] : -1;
}

} // namespace

int32_t countMusicFiles()
{
    // The count ends at the first gap: with 0.mp3, 1.mp3 and 3.mp3 it is 2, and 3.mp3 is not
    // listed.
    int32_t count = 0;
    for (;; ++count) {
        FILE* file = std::fopen(musicPath(count).c_str(), "rb");
        if (!file)
            return count;
        std::fclose(file);
    }
}

std::vector<std::string> readMusicTitles(int32_t count)
{
    std::vector<std::string> titles(size_t(count > 0 ? count : 0));
    std::ifstream in(kTitleFile, std::ios::binary);
    std::string line;
    // The first line is read and dropped, so the title of file k stands on line k + 2, counting
    // from 1. Without a file or a first line, all titles stay empty.
    if (!in || !std::getline(in, line))
        return titles;
    for (std::string& title : titles) {
        if (!std::getline(in, line))
            break;
        // Binary mode can leave the '\r' of a CRLF line end in place, and it would otherwise
        // become part of the title.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        title = cutOnCharacters(line, kTitleBytes);
    }
    return titles;
}

CObjPanelKTV::CObjPanelKTV(ZYR_Object* parent) : CObjBoardPanel(parent)
{
}

CObjPanelKTV::~CObjPanelKTV()
{
    delete surface_;
    surface_ = nullptr;
    delete menu;
    menu = nullptr;
}

int32_t CObjPanelKTV::run()
{
    // Taken beforehand because the panel may be gone when prepareScreen() returns; after that no
    // member may be read until the id has been checked.
    const uint32_t id = getId();
    set_visible(true);
    set_enabled(true);
    prepareScreen();
    if (!is_object_alive(id))
        return -2;
    if (!menu)
        return result; // no music: already told
    return runPanelLoop(this, result);
}

void CObjPanelKTV::prepareScreen()
{
    placeInSideColumn(kPaleSideBoard, "标题贴图/logo-C23点歌.png");
    // Without a parent the board also holds the explanation's.
    if (surface_)
        if (std::unique_ptr<CGraphInterface> board{loadImageSurface(panelPicture("底图/解说栏底板3.png").c_str())})
            board->blitTo(surface_, (surface_->width - board->width) / 2, surface_->height - 5 - board->height);
    // Relative to the panel the box starts at (43, 437): 78 / 2 + 4 and 480 - 43.
    explanationBox[0] = getX() + (460 - 382) / 2 + 4;
    explanationBox[1] = getY() + 480 - 43;
    explanationBox[2] = 382;
    explanationBox[3] = 40;
    buildMenu();
}

void CObjPanelKTV::buildMenu()
{
    // Allows a rebuild, and the null pointer is what run() and handle_message() test when no music
    // was found.
    delete menu;
    menu = nullptr;
    const int32_t count = countMusicFiles();
    if (count == 0) {
        panelNotice("没有找到音乐文件");
        result = -1;
        return;
    }
    const std::vector<std::string> titles = readMusicTitles(count);
    menu = new CObjMenu(0);
    menu->background = false;
    menu->setStyle(1);
    menu->set_position(getX(), getY() + 70);
    menu->set_parent(this);
    menu->remove_from_layer();
    const ZYR_COLOR unset;
    std::string description;
    appendFormat(description, inScene() ? "播放本场景对应的音乐(%d.mp3)" : "播放大地图对应的音乐(%d.mp3)",
                 inScene() ? sceneMusic() : kWorldMapMusic);
    menu->addItem("场景音乐", description.c_str(), &unset, 1);
    for (int32_t k = 0; k < count; ++k) {
        std::string item;
        appendFormat(item, "音乐%d", k);
        menu->addItem(item.c_str(), titles[size_t(k)].c_str(), &unset, 1);
    }
    menu->columns = 3;
    menu->rowMajor = true;
    menu->set_size(getWidth() - 40, getHeight() - 120);
    menu->tooltipRect = ZYR_RECT{explanationBox[0], explanationBox[1], explanationBox[2], explanationBox[3]};
    menu->show(false, false, false);
    if (CObjMsgBox* box = menu->getTooltipBox())
        box->fontSize = 16;
    invalidate();
}

int32_t CObjPanelKTV::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t answer = 0;
    if (handledByBase(type, code, data, answer))
        return answer;
    // A negative answer means the message was not taken and goes on to the menu notice below.
    if (const int32_t keyAnswer = escapeOrChildren(type, code, data); keyAnswer >= 0)
        return keyAnswer;
    if (type != MSG_NOTICE || code != NOTICE_MENU_CHOSEN || !menu || data != menu)
        return 0;
    // Entry 3 is labelled 音乐2 and plays number 2. A negative index plays nothing but still counts
    // as handled.
    const int32_t item = menu->current;
    if (item > 0) {
        playMusic(item - 1);
    } else if (item == 0) {
        // The place is read anew at the choice, not remembered from buildMenu().
        const int16_t place = gameData.GameStateWords[StateWord::currentPlace];
        if (place == Place::WorldMap)
            playMusic(kWorldMapMusic);
        else if (place == Place::Scene)
            playMusic(sceneMusic());
    }
    return 1;
}
