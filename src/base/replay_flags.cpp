/*
 * Holds the playback flags, all clear until other code raises them.
 */
#include "base/replay_flags.h"

bool replaySeeking = false;
bool animationPause = false;
bool messagePause = false;
