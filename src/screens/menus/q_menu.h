// CObjNewQMenu: the picture main menu.  One full-screen object over a frozen,
// darkened snapshot of the map: the party's small heads in a ring on the left,
// a lit picture for every function over the base plate's unlit buttons, an
// information area (the playthrough's figures, or the selected member's
// values) and a sub-screen area into which the chosen function's panel slides.
//
// The buttons form four groups the keys move through: 0 the heads, 1 the
// role buttons (医疗 .. 传书, or 详细 练体 休养 once a member is selected),
// 2 the side buttons (设置 .. 录像), 3 the column on the right (存档 .. 暗器).
// A function runs its panel inside the menu with the menu as parent, or a
// full-screen screen while the menu hides, or acts on the party at once.
//
// Hot keys work while a function's panel runs: the running panel is deleted
// (its run answers -2 and unwinds) and the new function runs from the
// activation that was going on, so only one panel loop is ever on the stack.
#pragma once

#include "graphics/graph_interface.h"
#include "ui/objects/zyr_object.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CObjTimer;

// One function button: the top-left corner on the screen, its hot key, its
// lit picture and its function id (index + 1).
struct MenuButtonRow {
    int32_t x;
    int32_t y;
    char hotKey;
    const char* picture;
    int32_t function;
};
constexpr int kMenuButtonCount = 28;
extern const MenuButtonRow MenuButtonDef[kMenuButtonCount];

// The sub-screen picture of a function: the place (10000 flush with the right
// or bottom edge), the board and the title.
struct MenuFunctionRow {
    int32_t function;
    int32_t x;
    int32_t y;
    const char* background;
    const char* title;
};
// The row of a function id, or null (no picture).
const MenuFunctionRow* findMenuFunction(int32_t function);

// The places of the heads, by team slot.
constexpr int kHeadPlaces = 22;
extern const int16_t headPositions[kHeadPlaces][2];

// The menu's picture folder.
extern const char* const kMainMenuPictures; // "mirel/pic/主菜单界面及其子界面/"

// The map of the place (the scene map in a scene, the world map on the world
// map, by currentPlace), or null when there is none.
ZYR_Object* currentPlaceMap();
// Shows the place's map when it exists.
void showCurrentMap();
// Deletes every surface of the list and empties it.
void clearPictureList(std::vector<CGraphInterface*>& pictures);

// The two completion figures, in percent, of this playthrough and of all:
// (items obtained + companions met) x 100 / (item count + companion-list
// count), unsigned and truncated; 0 when the count is 0.
struct CompletionFigures {
    uint32_t thisPlaythrough = 0;
    uint32_t allPlaythroughs = 0;
};
CompletionFigures completionFigures();

class CObjNewQMenu : public ZYR_Object {
public:
    struct Group {
        int32_t count = 0;
        int32_t first = 0; // first MenuButtonDef row (groups 1 to 3)
        std::vector<ZYR_RECT> rects;
        int32_t cursor = 0;
        bool enabled = false;
    };
    struct Hit {
        int32_t group = -1;
        int32_t index = -1;
        bool operator==(const Hit&) const = default;
    };

    static constexpr int32_t kDragDistance = 11;
    static constexpr uint32_t kDragDelayMs = 500;
    static constexpr uint32_t kPortraitFlipMs = 500;

    // Kind 114, draw layer 2, no parent; loads the 28 button pictures.
    CObjNewQMenu();
    ~CObjNewQMenu() override;

    // Takes the map's picture, hides the map, runs until the menu ends, then
    // shows, enables and focuses the place's map.
    void run();

    void rebuild();
    void selectFunction(int32_t function);
    void activate();
    Hit hitTest(int32_t x, int32_t y) const;
    Hit findHotKey(int32_t key) const;
    void layoutGroups();
    void buildMainPanel();
    void drawDefaultInfo(CGraphInterface* surface);
    void drawMemberInfo(CGraphInterface* surface);
    // The member information's rich text (before drawing).
    static std::string memberInfoText(int role);
    void composeSubscreen(int32_t function, bool animate);

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    // State, public for the screens' tests and the runner's report.
    const Group& group(int32_t g) const { return groups[g]; }
    int32_t focusedGroup = -1;
    int32_t selectedMember = -1;
    int32_t openFunction = 0;
    Hit pressed;
    ZYR_RECT closeRect{0, 0, 0, 0};
    bool busy = false;
    bool dragging = false;
    int32_t dragSlot = 0;
    int32_t portraitFrame = 0;
    int32_t illustration = 0; // the picture number drawn, 0 none
    ZYR_Object* subPanel = nullptr;
    int32_t panelDepth = 0; // panel loops running inside the menu
    CGraphInterface* getMainPanel() const { return mainPanel; }
    // What the menu shows under its highlights: the main panel with the open
    // function's sub-screen picture, or the main panel alone.
    CGraphInterface* shownPicture() const { return surface_ ? surface_ : mainPanel; }
    CGraphInterface* getBackground() const { return background; }
    CGraphInterface* buttonPicture(int index) const { return buttonPictures[std::size_t(index)]; }

private:
    void releaseResources();
    void loadHeads();
    void closeFunction();
    void focusHit(const Hit& hit);
    int32_t handleKey(int32_t key);
    int32_t handleMouse(int32_t code, const MouseMessageData& at);
    void endMenu();
    // The dispatcher's parts (q_menu_functions.cpp).
    void runFunction(int32_t function);
    int32_t runSubPanel(struct MenuPanel made);
    void runFullScreen(int32_t function);
    void dismissAll();
    void restMember();
    void saveFromMenu();
    void loadFromMenu();
    void backToTitle();
    bool onWorldMap() const;

    std::vector<CGraphInterface*> buttonPictures; // kMenuButtonCount, null when missing
    std::vector<CGraphInterface*> heads[3];       // normal, hover, selected
    CGraphInterface* portrait[2] = {};
    CObjTimer* timer = nullptr;
    CGraphInterface* background = nullptr;
    CGraphInterface* mainPanel = nullptr;
    Group groups[4];
    // A hot key while a panel runs: the activation to run once it unwound.
    Hit pendingActivation;
    bool replacing = false;
    bool menuEnded = false;
    uint32_t dragStart = 0;
    int32_t grabX = 0, grabY = 0;
    int32_t pointerX = 0, pointerY = 0;
    bool dragPending = false;
};

// Builds the picture menu, runs it and deletes it: 0.
int openQMenu();
