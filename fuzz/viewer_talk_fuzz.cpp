// Fuzz target of the viewer's talk texts: the pair resource/talk.idx and
// resource/talk.grp from the input, every entry read, decoded, localised and
// wrapped.  Nothing may crash or read outside the two files' bytes.
//
// Input: a 16-bit little-endian length and that many bytes of talk.idx (fewer
// when the input ends), one byte of wrap width, the rest talk.grp.
#include "game_tables.h"
#include "talk_texts.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t indexLength = size >= 2 ? size_t(data[0]) | size_t(data[1]) << 8 : 0;
    size_t at = size >= 2 ? 2 : size;
    if (indexLength > size - at)
        indexLength = size - at;
    std::string index(reinterpret_cast<const char*>(data + at), indexLength);
    at += indexLength;
    const int width = at < size ? int(data[at++]) - 8 : 25;
    std::string text(reinterpret_cast<const char*>(data + at), size - at);

    gameTables.Talk.assign(index, text);
    gameTables.Language = width % 3 == 0 ? 2 : 1;
    size_t total = 0;
    const int32_t count = TalkCount();
    // Every entry, and those beside the range; at most a few thousand per input.
    for (int32_t n = -1; n <= count + 1 && n < 4096; ++n)
        total += GetTalkText(n, width).size() + ReadTalk(n).size();
    volatile size_t keep = total;
    (void)keep;
    gameTables.reset();
    return 0;
}
