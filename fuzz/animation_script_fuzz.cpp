// Fuzz target of the animation-script reader: the input is a script text.
// Reading must neither crash nor read outside the text; a script it accepts
// holds at most 1000 lines, each with a command of 1 to 199 bytes, in an
// order sorted by time that names every line once.
#include "world/media/animation_script.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that reading past the end is seen.
    std::vector<char> text(data, data + size);
    AnimationScript script;
    if (!parseAnimationScript(text.data(), text.size(), "fuzz.txt", script)) {
        if (!script.lines.empty() || !script.order.empty())
            abort();
        return 0;
    }
    if (script.lines.size() > kMaxScriptLines || script.order.size() != script.lines.size())
        abort();
    std::vector<bool> named(script.lines.size(), false);
    for (size_t i = 0; i < script.order.size(); ++i) {
        const uint32_t line = script.order[i];
        if (line >= script.lines.size() || named[line])
            abort();
        named[line] = true;
        const AnimationScriptLine& entry = script.lines[line];
        if (entry.command.empty() || entry.command.size() > kMaxScriptCommandBytes)
            abort();
        if (i > 0 && script.lines[script.order[i - 1]].time > entry.time)
            abort();
    }
    return 0;
}
