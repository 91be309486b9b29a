// The replay panel: the battle replays under "replay/" (sub-folders too) in a
// list, the highlighted one described from its header below the list and its
// screenshot behind the panel, and three buttons: play it back, keep a lasting
// copy "replay/rep<n>.zyrrep" (which the automatic clean-up leaves alone), and
// delete it (one that cannot be deleted stays listed, and the player is told
// why).  A replay is listed by its header alone (what the list shows and
// whether its battle fits the running game), so that the list costs little
// whatever the files hold: its whole record is read and checked when it is
// played or kept, a read that looks at the input as it goes (Escape stops it,
// the window's close asks the quit question).  A newer game's replay and
// anything else are marked "? " and say why; only what the reader accepts may
// be kept (the copy is the document the whole read took, nothing more), its
// picture with it when the panel would show it.  The folder is walked and
// then listed a slice at a time between passes of the panel's loop, so that
// the list grows as it is read and the panel answers its keys meanwhile; it
// lists no more than kReplayListMostFiles replays (the first in byte order)
// and says so above the list when the folder holds more.  The title runs the
// panel full screen; the picture main menu runs it as its child, the text
// menu without a parent.
#pragma once

#include "graphics/bounded_picture.h"
#include "graphics/graph_interface.h"
#include "screens/menus/panel_board.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGraphInterface;
class FolderSliceWalk;
class CObjButton;
class CObjListBox;
class CObjTimer;
class CReplayInfo;

// The listing's slice between two passes of the panel's loop: files are read
// until this many milliseconds have passed, or this many files are listed.
constexpr uint32_t kReplayListSliceMs = 20;
constexpr size_t kReplayListSliceFiles = 32;
// The walk of the folder before it: entries of the folder are read until the
// slice's milliseconds have passed, or this many are read.
constexpr size_t kReplayWalkSliceEntries = 4096;
// The most replays the panel lists.
constexpr size_t kReplayListMostFiles = 2000;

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
    // The reader accepted the item's file (a header that loads, whether or
    // not it fits the running game): it may be kept.
    bool isAccepted(int32_t index) const
    {
        return index >= 0 && size_t(index) < accepted.size() && accepted[size_t(index)] != 0;
    }
    // Files of the folder still to be listed (the walk over).
    size_t unlisted() const { return pending.size() - listedSoFar; }
    // The folder is still being walked.
    bool walking() const { return walk != nullptr; }
    // Replays of the folder left out of the list (past kReplayListMostFiles).
    size_t leftOut() const { return replaysLeftOut; }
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
    // Starts the walk of the folder, walks and lists the first slice of it;
    // the listing timer walks and lists the rest.
    void scan();
    // Walks the next slice of the folder; at the walk's end the replays
    // found are the files to list.
    void walkSlice();
    // Lists the next slice of the files found; the end of the listing.
    void listSlice();
    // The line above the list that says how many replays were left out.
    void drawLeftOut() const;
    // Reads the file's header and adds or (index inside the list) replaces its item.
    void listReplay(int32_t index, const std::string& path);
    // Reads the whole record of the current item's file, looking at the
    // input as it goes: the record, or null when it was refused (the item is
    // marked, the player told) or Escape stopped the read.  `mustFit`: the
    // record must also fit the running game.  `took`, when set, receives the
    // file's bytes as the read takes them (CReplayInfo::loadFromFile).
    std::unique_ptr<CReplayInfo> readCurrentWhole(bool mustFit,
                                                  const std::function<void(const char*, size_t)>& took = {});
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
    std::vector<uint8_t> accepted;
    // The walk while it runs, the replays it has found so far (a heap of the
    // first kReplayListMostFiles in byte order) and those it left out.
    std::unique_ptr<FolderSliceWalk> walk;
    std::vector<std::string> found;
    size_t replaysLeftOut = 0;
    // The files found by the walk, in byte order, and how many of them are
    // listed; the timer that walks and lists the rest, a slice at each pass
    // of the loop.
    std::vector<std::string> pending;
    size_t listedSoFar = 0;
    std::unique_ptr<CObjTimer> listTimer;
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
