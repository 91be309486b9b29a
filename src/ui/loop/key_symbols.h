// The key symbols the widgets answer to (SDL 1.2 numbering), and the helper
// that reads the key of a key message.
#pragma once

#include "ui/objects/ui_messages.h"

#include <cstdint>

enum WidgetKey : int32_t {
    KEYSYM_BACKSPACE = 8,
    KEYSYM_RETURN = 13,
    KEYSYM_ESCAPE = 27,
    KEYSYM_SPACE = 32,
    KEYSYM_KP0 = 256,
    KEYSYM_KP9 = 265,
    KEYSYM_KP_ENTER = 271,
    KEYSYM_UP = 273,
    KEYSYM_DOWN = 274,
    KEYSYM_RIGHT = 275,
    KEYSYM_LEFT = 276,
    KEYSYM_PAGEUP = 280,
    KEYSYM_PAGEDOWN = 281,
    KEYSYM_F1 = 282,
    KEYSYM_F4 = 285,
    KEYSYM_RSHIFT = 303,
    KEYSYM_LSHIFT = 304,
    KEYSYM_RCTRL = 305,
    KEYSYM_LCTRL = 306,
};

// Modifier bits of the left and right Ctrl keys, and of the left and right
// Alt keys.
constexpr int32_t kCtrlModifiers = 0x40 | 0x80;
constexpr int32_t kAltModifiers = 0x100 | 0x200;

// The key of a KEY_PRESS message, or -1 for any other message.
inline int32_t pressedKey(int32_t type, int32_t code, const void* data)
{
    if (type != MSG_KEY || code != KEY_PRESS || !data)
        return -1;
    return static_cast<const KeyMessageData*>(data)->key;
}

// A KEY_PRESS message with a Ctrl key held.
inline bool pressedWithCtrl(int32_t type, int32_t code, const void* data)
{
    return pressedKey(type, code, data) >= 0 && (static_cast<const KeyMessageData*>(data)->modifiers & kCtrlModifiers);
}

// Return, Space or keypad Enter: the keys that confirm.
inline bool isConfirmKey(int32_t key)
{
    return key == KEYSYM_RETURN || key == KEYSYM_SPACE || key == KEYSYM_KP_ENTER;
}
