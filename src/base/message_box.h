// A message box for the layers below the desktop services: a save file that
// cannot be written, a compression that failed.  They call showMessageBox; the
// game hands in the desktop's information box (showSystemMessage,
// platform/desktop.h) at start-up (baseCallouts.messageBox,
// base/base_callouts.h).  Without it (the tools, the tests of the low
// layers) the text goes to standard error as "title: text" in UTF-8 (bytes
// that do not convert shown escaped), as the desktop's box does without a
// display.
#pragma once

// The text and the title, both GBK.
void showMessageBox(const char* text, const char* title);
