// Fuzz target of the talk texts: an index/data pair as "resource/td.zx" holds
// it, every entry inverted Big5 decoded to GBK within its entry, and the
// record tables' text fields converted both ways.
//
// Input: a 16-bit little-endian length and that many bytes of index; the rest
// is the text data.
#include "fuzz_support.h"

#include "base/zyr_exception.h"
#include "files/record_files.h"
#include "world/records/record_texts.h"
#include "world/records/resource_loader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::InputParts input(data, size);
    const std::string index = input.part();
    const std::string texts = input.rest();

    IdxGrpPair pair;
    try {
        splitIdxGrp(reinterpret_cast<const uint8_t*>(index.data()), uint32_t(index.size()),
                    reinterpret_cast<const uint8_t*>(texts.data()), uint32_t(texts.size()), pair, "talk.idx",
                    "talk.grp");
    } catch (const ZYR_Exception&) {
        return 0;
    }
    std::vector<uint32_t> sizes(pair.sizes, pair.sizes + pair.count);
    decodeTalkTexts(pair);
    for (int32_t n = 0; n < pair.count; ++n) {
        // Each text stays within its entry and ends there at the latest.
        if (pair.size(n) != sizes[size_t(n)] || (sizes[size_t(n)] > 0 && !memchr(pair.entry(n), 0, sizes[size_t(n)])))
            abort();
    }
    // One entry alone, and the text fields of the record tables (30 bytes at most).
    std::vector<uint8_t> one(texts.begin(), texts.end());
    decodeTalkText(one.data(), uint32_t(one.size()));
    for (size_t at = 0; at < texts.size() && at < 90; at += 30) {
        char field[30];
        const int width = int(std::min<size_t>(30, texts.size() - at));
        memcpy(field, texts.data() + at, size_t(width));
        convertTextField(field, width, TextDirection::Big5ToGbk);
        convertTextField(field, width, TextDirection::GbkToBig5);
    }
    freeIdxGrp(pair);
    return 0;
}
