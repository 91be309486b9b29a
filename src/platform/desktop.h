// Services that reach outside SDL: the desktop's opener for web pages and
// folders, the external updater started in the background, and two modal
// system dialogs (a text input window and an information box).  The opener and
// the dialogs block the game thread while they run; the updater is a separate
// process that shares only the file "updatepatch.zml" with the game.
//
// External programs start with an argument vector, never through a shell.
#pragma once

#include "base/child_process.h" // runInBackground

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Program arguments, kept for the GTK initialisation of the dialogs (set by
// the program's entry).
extern int programArgc;
extern char** programArgv;

// Address of the published patch description the updater fetches: https,
// since the fetched file is parsed and the release page it names is opened.
extern const char* const kPatchDescriptionAddress;

// Opens an existing folder or an "http://" / "https://" address with the
// desktop's opener ("xdg-open", looked up on PATH) and waits for it.  Anything
// else (a file, another scheme, an argument starting with '-') is refused and
// logged.  Returns whether the opener was run.
bool openExternal(const char* pathOrAddress);


// When `AutoUpdate` is on, starts "./mirel_updater" in the working folder with
// "-q", the patch-description address, "-O", "updatepatch.zml" and
// "--timeout=30".
void startUpdater();

// A modal text input window: the prompt (GBK, may be null) and an editable
// initial text (GBK, may be null).  In full screen it first leaves full screen
// through `platformCallouts.leaveFullScreen` (not restored afterwards).  Returns the entered text in GBK (at most
// 999 bytes) in a buffer valid until the next call, or null when the dialog
// was cancelled or closed, or when no display is available.  Null as well for
// a text with a character that has no GBK form; `notGbk`, when given, is set
// then (false in every other case).
const char* inputTextDialog(const char* prompt, const char* initial, bool* notGbk = nullptr);

// A modal information box with an OK button; the text (GBK) is shown exactly,
// a byte that is not GBK as "\xFF" (the rest of the text still shown).
// A null title shows the product name.  Without a display the text goes to
// standard error as "title: text".
//
// Both dialogs fall back to the console as without a display in a headless run
// (SDL_VIDEODRIVER=dummy) and when the environment variable
// MIREL_CONSOLE_DIALOGS is set to anything but "0".
//
// SIGTERM and SIGINT (`quitSignalReceived`, platform/quit_signal.h) end the
// game in a dialog too: an open dialog closes (it looks every 50 ms), and
// none opens once the signal has come; both then throw the game-quit
// exception (throwGameQuit) as the event loops do.  The information box's text
// goes to standard error then as "title: text", as without a display.
void showSystemMessage(const char* text, const char* title);

