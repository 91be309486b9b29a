// The message, question and wait services: one call each for a modal
// message, a question, a timed message that waits for a key, a floating
// notice, the one-line status bar and the key wait of story dialogue.  They
// also carry the rule of dialogue skipping: while the player holds Ctrl or the
// middle mouse button, or presses the skip-dialogue button, waiting texts are
// skipped or shown as short floating notices.
//
// Waits nest: every waitForKey owns its event source, deadline, skip flag,
// result, wait object and timer.  An inner wait never touches an outer one;
// an outer wait keeps ticking under an inner one, and its time-out or skip
// check takes effect when control returns to it.
#pragma once

#include "base/zyr_color.h"

#include <cstdint>
#include <string>

class CObjButton;
class CObjMsgBox;
struct ZYR_RECT;

// Made at start-up, deleted at shutdown.
extern CObjMsgBox* StatusMessageBar;   // the status line (draw layer 9)
extern CObjButton* SkipDialogueButton; // child of the screen root, shown during waits

// Results of waitForKey besides a key symbol.
constexpr int32_t kWaitClicked = 13;
constexpr int32_t kWaitTimedOut = -1;
constexpr int32_t kWaitSkipped = 306;

// Modal box with a confirm button (position {x, y} or null: centred).
// Nothing while a replay seeks or in the headless mode.
void showMessageBox(const char* text, const ZYR_COLOR* colour, const int32_t* position);
// Modal two-button question in (1, 0, 0, 255): 0 first button, 1 second, the
// default on Escape.
int32_t askYesNo(const char* text, int32_t questionKind, int32_t defaultButton);
// The ground of a plain box (style 0): the common translucent shade, which
// lets the map show through, or a dense one for a notice over a menu or a
// panel, whose texts would otherwise read through the notice's own.  A
// notice over a menu or a panel is no talk: it does not bring up the skip
// button, which would stand over the panel.
enum class MessageGround { Shade, Dense };
// A box of the style (0 plain, 1..5 tip bars) that waits for a key, a click or
// the time-out (0 = none).  Nothing while a replay seeks or skipping is
// requested; in the headless mode nothing but the time-out booked as nominal
// time.  With `across` (> 0) the box is centred across the screen's left
// part that wide instead of the whole screen (left of a side panel).  With
// `place` the box takes that rectangle and centres its text in it.
void showTimedMessage(const char* text, const ZYR_COLOR* colour, int32_t ms, int32_t style, int32_t across = 0,
                      MessageGround ground = MessageGround::Shade, const ZYR_RECT* place = nullptr);
// As showTimedMessage, but while skipping is requested a 2-second floating
// notice instead, stacked below the notices of the last 3 seconds.
void showNoticeMessage(const char* text, const ZYR_COLOR* colour, int32_t ms, int32_t style, int32_t across = 0,
                       MessageGround ground = MessageGround::Shade, const ZYR_RECT* place = nullptr);
// A self-deleting floating box, not modal; `across` as for showTimedMessage,
// for a rectangle without an x.
void showFloatingMessage(const char* text, const ZYR_COLOR* colour, int32_t ms, const ZYR_RECT* rect,
                         int32_t style, int32_t across = 0, MessageGround ground = MessageGround::Shade);
// printf-style text on the status bar in yellow for ms milliseconds (negative:
// until replaced); returns the length of the text (at most 1999 bytes).
int32_t showStatusMessage(int32_t ms, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The last text given to showStatusMessage.
const char* statusMessageText();
// Closes the status bar.
void clearStatusMessage();
// Each piece of the text that ends with '*' as its own showTimedMessage in
// white, without time-out, one after another, without the line breaks at its
// start and end (those after a '*' part the pieces in a file); text after the
// last '*' is not shown.  With `shownAs` each piece is shown as it returns
// it (a story text with the lead's name put in), once it is cut from the
// rest, so that what it puts in never parts the pieces.
void showMessageList(const char* text, std::string (*shownAs)(const char* piece) = nullptr);
// Ctrl or the middle mouse button held, or the skip button pressed.
bool isSkipRequested();
// Waits for a key other than an arrow (its symbol), a left click (13), the
// time-out (-1; 0 = none) or, with allowSkip, skipping (306).  Returns -1 at
// once while a replay seeks or in the headless mode (which books the time-out
// as nominal time).  With allowSkip (and `EnableSkipButton`) the skip button
// shows while it waits; when the last such wait ends the button hides at
// once, or 2 seconds later while skipping is still requested.
int32_t waitForKey(bool allowSkip, int32_t timeout);
// The quit question: "yes" ends the game (the game-quit exception); asked once
// at a time.
void confirmQuit();
// True while the quit question is open.
bool isQuitQuestionOpen();

// Puts the services' own state back to its program-start values (the status
// bar and the skip button are not touched).
void resetMessageServices();
