// The replay panel: the battle replays under "replay/" (sub-folders too) in a
// list, the highlighted one described from its header below the list and its
// screenshot behind the panel, and three buttons: play it back, keep a lasting
// copy "replay/rep<n>.zyrrep" (which the automatic clean-up leaves alone), and
// delete it (one that cannot be deleted stays listed, and the player is told
// why).  A replay is listed as playable only when it loads and fits the
// running game (a large one by its header alone: its whole record is read
// and checked when it is played); a newer game's replay and anything else are
// marked "? " and say why.  The title runs the panel full screen; the picture main menu runs
// it as its child, the text menu without a parent.
#pragma once

#include "graphics/graph_interface.h"
#include "screens/menus/panel_board.h"

#include <cstdint>
#include <string>
#include <vector>

class CGraphInterface;
class CObjButton;
class CObjListBox;
class CReplayInfo;

class CObjPanelReplay : public CObjBoardPanel {
public:
    static constexpr int kWidth = 460, kHeight = 480;

    // Kind 114; without a parent in draw layer 7 with its own board.
    explicit CObjPanelReplay(ZYR_Object* parent);
    ~CObjPanelReplay() override;

    // Builds the panel, runs it: -1, or -2 when it was deleted while it ran.
    int32_t run();

    // The actions of the three buttons, on the current item.
    void playReplay();
    void keepReplay();
    void deleteReplay();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    CObjListBox* getListBox() const { return listBox; }
    CObjButton* getPlayButton() const { return playButton; }
    CObjButton* getKeepButton() const { return keepButton; }
    CObjButton* getDeleteButton() const { return deleteButton; }
    const std::vector<std::string>& getPaths() const { return paths; }
    bool isPlayable(int32_t index) const
    {
        return index >= 0 && size_t(index) < playable.size() && playable[size_t(index)] != 0;
    }
    int32_t getCurrent() const { return current; }
    const ZYR_RECT& getDescriptionRect() const { return descriptionRect; }
    CGraphInterface* getScreenshot() const { return screenshot; }

    // The playback of a loaded replay that fits the game: the battle field
    // built from it, run and deleted.  The panel starts it through
    // replayPlaybackRunner (screens/screens_seams.h).
    static void runPlayback(CReplayInfo& replay);

private:
    void build();
    void composeBoard();
    // The commentary plate at the panel's bottom, where the description stands.
    void drawPlate() const;
    ZYR_RECT plateRect() const;
    // A notice of the panel, on the commentary plate.
    void plateNotice(const char* text) const;
    void scan();
    // Reads the file and adds or (index inside the list) replaces its item.
    void listReplay(int32_t index, const std::string& path);
    // The current item from the list box, the buttons after it.
    void readCurrent();
    void sayWhenEmpty();
    bool currentInList() const { return current >= 0 && size_t(current) < paths.size(); }
    void markUnplayable(int32_t index);

    CObjListBox* listBox = nullptr;
    CObjButton* playButton = nullptr;
    CObjButton* keepButton = nullptr;
    CObjButton* deleteButton = nullptr;
    std::vector<std::string> paths;
    std::vector<uint8_t> playable;
    int32_t current = -1;
    int16_t placeAtStart = 0;
    ZYR_RECT descriptionRect{0, 0, 382, 75};
    // The current item's screenshot, read once per item.
    CGraphInterface* screenshot = nullptr;
    std::string screenshotPath;
    CGraphInterface* plate = nullptr;
};

// The name an item shows: the path without "replay/" and ".zyrrep", as rich
// text that shows it as it is (readableGbkText, richTextLiteral): a name
// holding '#', '|' or '`' is drawn with them, one that is not GBK readably.
std::string replayItemName(const std::string& path);
// The description of a replay read into `replay` (loaded, or refused for a
// newer version), and whether it may be played.
std::string replayDescription(const std::string& name, const CReplayInfo& replay, bool playable);
