// What the lowest layer reaches above itself, filled by the program at
// start-up (game/engine_hooks.cpp) and nowhere else.  Each slot left empty
// has a plain default, written beside it.
#pragma once

struct BaseCallouts {
    // The desktop's information box for the low layers' messages
    // (base/message_box.h): text and title, both GBK.  Empty (the tools, the
    // tests of the low layers): the text goes to standard error.
    void (*messageBox)(const char* text, const char* title) = nullptr;

    // A pause point of work in the low layers that can run long on the
    // game's thread (a player's picture unpacking): the game looks at its
    // input there now and then (ui/loop/input_look.h), so that the window's
    // close and the quit signal are answered while it works.  May throw the
    // game's quit.  Empty (the tools, the tests of the low layers): nothing.
    void (*pausePoint)() = nullptr;

    // Every slot empty again.
    void reset() { *this = BaseCallouts(); }
};

extern BaseCallouts baseCallouts;
