// The global hot keys, offered every key press before the focused object:
// speeds and volumes, display toggles, full screen, the frame-rate counter,
// the update dialog, giving up a long battle, pausing timed messages and
// screenshots.  Their messages go to the status bar for 2000 ms.
#pragma once

#include <cstdint>
#include <string>

// Key symbols of the hot keys (SDL 1.2 codes).
namespace HotKey {
enum : int32_t {
    Tab = 9,
    Return = 13,
    Apostrophe = 39,
    Comma = 44,
    Minus = 45,
    Period = 46,
    Semicolon = 59,
    Equals = 61,
    LeftBracket = 91,
    RightBracket = 93,
    D = 100,
    P = 112,
    S = 115,
    V = 118,
    KeypadMinus = 269,
    KeypadPlus = 270,
    KeypadEnter = 271,
    F2 = 283,
    F3 = 284,
    F4 = 285,
    F5 = 286,
    F6 = 287,
    PrintScreen = 316,
};
}

// Handles one key press; `alt` is set while either Alt key is held.  Returns
// non-zero when the key was consumed.
int32_t handleHotKey(int32_t key, bool alt);

// Saves the screen as the first free "screenshot/mirel_%04d.png" (the folder
// made when missing) and tells the player; the name, or "" when none was free
// or the picture could not be written.
std::string takeScreenshot();
