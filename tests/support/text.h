// Text helpers for tests: the engine's literals are GBK, the expectations are
// often easier to state in UTF-8 (u8"..." literals are UTF-8 whatever the
// execution character set).
#pragma once

#include <string>

inline std::string utf8(const char8_t* text)
{
    return std::string(reinterpret_cast<const char*>(text));
}
