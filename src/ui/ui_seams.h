// What tests set in the user interface, and nothing else: the game leaves
// these empty.  What the interface reaches above itself is in
// ui/ui_callouts.h, filled by the program.
#pragma once

class CZYREvent;

// Makes the event source of every new loop (the outermost one and the modal
// ones), so that a test drives the loops through its own sources; null: an
// SDL event source.
using EventSourceFactory = CZYREvent* (*)();
extern EventSourceFactory eventSourceFactory;
