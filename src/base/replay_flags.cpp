#include "base/replay_flags.h"

bool replaySeeking = false;
bool replayPaused = false;
