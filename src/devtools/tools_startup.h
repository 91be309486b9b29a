// The start-up of the console tools: lighter than the game's, so that they
// also run in a folder that is still being built (no packs, no lists yet).
// No window, sound, first-run notice or log file; message boxes go to the
// console.  Each step that fails is logged and the tools go on without it.
#pragma once

// Random seed; the pack set when "pak/pak.txt" exists; the settings and the
// installed patch history (no updater); the Chinese converters; the script
// archive; the resource files when "resource/lists.z" exists.
void startToolServices();
// Undoes startToolServices: saves the settings and releases everything.
void stopToolServices();
