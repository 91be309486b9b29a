// The message vocabulary of the object tree: every handler and hook receives
// (type, code, data) and answers non-zero when it consumed the message.  Also
// the object kinds given by the constructors and the draw layers in use.
#pragma once

#include <cstdint>

// Message types.
enum MessageType : int32_t {
    MSG_QUIT = 10,   // window close request; answered by the quit question, never dispatched
    MSG_KEY = 11,    // data: KeyMessageData
    MSG_MOUSE = 14,  // data: MouseMessageData
    MSG_TIMER = 15,  // data: the CObjTimer
    MSG_NOTICE = 16, // notices between objects, data as listed below
    MSG_WINDOW = 17, // data: ZYR_RECT {0, 0, width, height} for WINDOW_RESIZE, else none
    MSG_GAME = 18,   // mode switches sent to the screen root, no data
};

// Codes of MSG_KEY.
enum KeyCode : int32_t {
    KEY_PRESS = 2000,
    KEY_RELEASE = 2001,
};

// Codes of MSG_MOUSE.  Enter and leave are made by the router, clicks by the loop.
enum MouseCode : int32_t {
    MOUSE_MOVE = 1000,
    MOUSE_ENTER = 1001,
    MOUSE_LEAVE = 1002,
    MOUSE_LDOWN = 1003,
    MOUSE_LUP = 1004,
    MOUSE_LCLICK = 1005,
    MOUSE_MDOWN = 1006,
    MOUSE_MUP = 1007,
    MOUSE_MCLICK = 1008,
    MOUSE_RDOWN = 1009,
    MOUSE_RUP = 1010,
    MOUSE_RCLICK = 1011,
    MOUSE_WHEELUP = 1012,
    MOUSE_WHEELDOWN = 1013,
};

// Code of MSG_TIMER.
enum TimerCode : int32_t {
    TIMER_TICK = 3000,
};

// Codes of MSG_WINDOW.
enum WindowCode : int32_t {
    WINDOW_QUIT = 5000,
    WINDOW_RESIZE = 5001,
};

// Codes of MSG_GAME.
enum GameCode : int32_t {
    GAME_ENTER_BIGMAP = 4000,
    GAME_ENTER_SCENE = 4001,
    GAME_LOSE = 4003,
};

// Codes of MSG_NOTICE.  Unless said otherwise the data is the sender.
enum NoticeCode : int32_t {
    NOTICE_CREATED = 100,        // constructor, to itself; no data
    NOTICE_DESTROYING = 101,     // destructor start, to itself; no data
    NOTICE_DESTROYED = 102,      // destructor end, to itself (only the hook sees it); the object
    NOTICE_BEFORE_DRAW = 103,    // frame drawing, before draw; the object
    NOTICE_AFTER_DRAW = 104,     // frame drawing, after draw; the object
    NOTICE_RESIZED = 105,        // set_size; the object
    NOTICE_MOVED = 106,          // set_position; the object
    NOTICE_FOCUS_LOST = 107,     // kill_focus with notify; non-zero refuses; no data
    NOTICE_FOCUS_GAINED = 108,   // set_focus with notify; non-zero refuses; no data
    NOTICE_SCROLL_DRAG = 109,
    NOTICE_SCROLL_CHANGED = 110,
    NOTICE_SCROLL_CANCEL = 111,
    NOTICE_CLICKED = 112,
    NOTICE_HOVER = 113,
    NOTICE_UNHOVER = 114,
    NOTICE_MENU_SELECT = 115,
    NOTICE_MENU_CHOSEN = 116,
    NOTICE_LIST_SELECT = 117,
    NOTICE_RADIO_SELECT = 118,
    NOTICE_RADIO_CHOSEN = 119,
    NOTICE_CHECK_TOGGLED = 120,
    NOTICE_PLAY = 121,
    NOTICE_PAUSE = 122,
    NOTICE_STOP = 123,
    NOTICE_SEEK = 124,
    NOTICE_TOGGLE_CHANGED = 125,
};

// Data of MSG_KEY: SDL 1.2 key symbol and modifier bits.
struct KeyMessageData {
    int32_t key;
    int32_t modifiers;
};

// Data of MSG_MOUSE: the pointer in logical 640 x 480 coordinates.
struct MouseMessageData {
    int32_t x;
    int32_t y;
};

// The kind every object receives at construction.
enum ObjectKind : uint32_t {
    KIND_SCREEN_ROOT = 100,  // takes the screen surface and the focus; never refused input
    KIND_HOLDER = 101,       // plain holders, wait objects, picture-path animations
    KIND_WINDOW_LISTENER = 102, // receives window messages
    KIND_TIMER = 103,        // CObjTimer; never routed input
    KIND_MSGBOX = 104,
    KIND_LEAD_FIGURE = 105,
    KIND_MENU = 106,
    KIND_LISTBOX = 107,
    KIND_PICBOX = 108,
    KIND_LABEL = 109,
    KIND_ROUNDBOX = 110,
    KIND_STATUS_PAGE = 111,
    KIND_SAVE_PANEL = 112,
    KIND_MAP = 113,          // maps and the battle field
    KIND_DIALOG = 114,       // dialogs and panels
    KIND_INPUTBOX = 115,
    KIND_SCROLLBAR = 116,
    KIND_BUTTON = 117,
    KIND_RADIO = 118,
    KIND_ANIMATION = 120,    // check boxes, most animations
    KIND_REPLAY_CONTROL = 121,
    KIND_START_MENU = 123,
};

// Number of draw layers, and the layers in use.
constexpr int32_t kDrawLayerCount = 20;
enum DrawLayerIndex : int32_t {
    LAYER_TIMERS = 1,          // every CObjTimer; the event loop ticks this layer
    LAYER_SCREENS = 2,         // maps, the battle field, full screens, the start menu
    LAYER_SKILL_EFFECTS = 3,
    LAYER_ANIMATIONS = 4,
    LAYER_ANIMATION_SCRIPTS = 5,
    LAYER_DIALOGUE = 6,        // story dialogue boxes, the settings screen
    LAYER_PANELS = 7,          // dialogs and panels
    LAYER_MENUS = 8,           // menus and overlays
    LAYER_MSGBOXES = 9,        // message boxes without parent, the status bar
    LAYER_INPUTBOX = 13,       // the number input box
};

// The per-object hook, called before the object's handler.
using MessageHook = int32_t (*)(int32_t type, int32_t code, void* data);
