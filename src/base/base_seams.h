// What tests and the runners set in the lowest layer, and nothing else: the
// game's log goes to the console or its file alone.  What the layer reaches
// above itself is in base/base_callouts.h, filled by the program.
#pragma once

#include "base/log.h"

#include <functional>
#include <string>

// Receives each whole line of the log as it is written, in GBK without its
// end of line, at the highest level of the pieces that made it.  A sink sees
// the lines whatever the log's mode, beside the console or the file; it must
// not write to the log itself.
using LogSink = std::function<void(LogLevel level, const std::string& line)>;

// Installs `sink` (an empty one for none) and returns the one it replaces.
// A line still waiting for its end goes to the old sink first, as it stands.
LogSink setLogSink(LogSink sink);

// Hands a line still waiting for its end to the sink as it stands.
void flushLogLine();
