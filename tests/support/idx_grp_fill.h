// Fills an index/data pair in memory from raw entries, entry n at n, as the
// game's record files hold them (an int32 end offset per entry).
#pragma once

#include "files/record_files.h"

#include <cstdint>
#include <string>
#include <vector>

inline void fillIdxGrp(IdxGrpPair& pair, const std::vector<std::string>& entries)
{
    std::string index, data;
    for (const std::string& e : entries) {
        data += e;
        const int32_t end = int32_t(data.size());
        index.append(reinterpret_cast<const char*>(&end), 4);
    }
    splitIdxGrp(reinterpret_cast<const uint8_t*>(index.data()), uint32_t(index.size()),
                reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), pair, "test.idx", "test.grp");
}
