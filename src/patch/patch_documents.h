// The console tool that turns the plain sources a modder edits,
// "mirel/gamepatch.xml" (the installed patch history) and "mirel/gamec.xml"
// (the game-wide settings), into the scrambled compressed documents the game
// reads, "gamepatch.zml" and "gamec.zml".  The demo-data builder writes its
// two documents with it too.
#pragma once

// Checks both sources first: a source that is not well-formed XML or lacks
// its root element is reported with the parse error, and nothing is written.
// A patch history without any patch (missing, empty, no patch element) is
// reported and nothing is converted; a missing history is then written as the
// empty template for the modder to fill.  Otherwise prints the newest
// version and converts each source that can be read, byte for byte.  After
// "gamepatch.zml" is written, a loaded `InstalledPatches` is read again from
// it, so that no later save of the old store can replace it.  True when both
// documents were written.
bool buildPatchDocuments();
