// What the script language reaches above itself, filled by the program at
// start-up (game/engine_hooks.cpp) and nowhere else.  Each slot left empty
// has a plain default, written beside it.
#pragma once

struct ScriptCallouts {
    // Called at every pass of a loop (每当, 对每一个) of a run, never by the
    // grammar check: the program's busy guard, so that a loop that never
    // ends still lets the window be closed.  Empty: nothing is called.
    void (*loopPass)() = nullptr;

    // The one-time set-up of the script machinery (constants, aliases,
    // system functions and variables), which lives with the game's bindings
    // above the language.  The first parser reset calls it, once per program
    // run.  Empty: the reset only reads the alias file.
    void (*setUp)() = nullptr;

    // Every slot empty again.
    void reset() { *this = ScriptCallouts(); }
};

extern ScriptCallouts scriptCallouts;
