// Text helpers for tests: the engine's literals are GBK, the expectations are
// often easier to state in UTF-8 (u8"..." literals are UTF-8 whatever the
// execution character set).
#pragma once

#include <sstream>
#include <string>
#include <vector>

inline std::string utf8(const char8_t* text)
{
    return std::string(reinterpret_cast<const char*>(text));
}

// The lines of a text, without their LF.
inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
