// The hooks of the lower layers, filled in one place.
#pragma once

// Hands every lower layer the services it reaches through a hook: the message
// box, the picture tables, the screen's sizes, the cache clearing at platform
// close, the full-screen exit of the input dialog, the quit question and the
// busy guard that script loops count their passes with.
// gameMain calls it first; tests that run the program's pieces call it too.
void installEngineHooks();
