// The lines a runner prints at its script's print: steps.
#pragma once

#include <string>

// What follows "LABEL: " on the first line the runner printed for LABEL; empty
// when it printed none.
inline std::string lineOf(const std::string& output, const std::string& label)
{
    const std::string start = "\n" + label + ": ";
    const size_t at = output.find(start);
    if (at == std::string::npos)
        return "";
    const size_t from = at + start.size();
    return output.substr(from, output.find('\n', from) - from);
}
