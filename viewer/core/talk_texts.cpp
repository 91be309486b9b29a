/*
 * Keeps the talk index and the scrambled text in memory and cuts out and decodes one entry at each
 * request. The free functions read from gameTables.Talk, so they follow whatever that object last
 * loaded.
 */
#include "talk_texts.h"

#include "game_path.h"
#include "game_tables.h"
#include "text_services.h"

#include "files/file_scrambler.h"

#include <algorithm>

namespace {

constexpr uint64_t kTalkFileLimit = 256u << 20;

} // namespace

void TalkTexts::load(const std::string& gameFolder)
{
    // Clearing first means a failed load leaves no talks from an earlier folder.
    clear();
    std::string index, text;
    if (!readGameFile(gameFolder, "resource/talk.idx", index, kTalkFileLimit) ||
        !readGameFile(gameFolder, "resource/talk.grp", text, kTalkFileLimit))
        return;
    assign(std::move(index), std::move(text));
}

void TalkTexts::assign(std::string indexBytes, std::string textBytes)
{
    // One to three bytes left over at the end of the index are ignored.
    ends_.resize(indexBytes.size() / 4);
    for (size_t i = 0; i < ends_.size(); ++i) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(indexBytes.data()) + 4 * i;
        ends_[i] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    }
    text_ = std::move(textBytes);
}

void TalkTexts::clear()
{
    ends_.clear();
    text_.clear();
}

WideText TalkTexts::ReadTalk(int32_t index) const
{
    const int32_t n = count();
    if (index < 0 || index > n)
        return {};
    const int64_t size = int64_t(text_.size());
    auto clamp = [size](int64_t offset) { return std::clamp<int64_t>(offset, 0, size); };
    // With ends 10 and 25, entry 1 spans 10 to 25 and entry 2 runs from 25 to the end. The special
    // cases for 0 and n avoid reading outside ends_.
    const int64_t start = index == 0 ? 0 : clamp(ends_[size_t(index - 1)]);
    const int64_t end = index == n ? size : clamp(ends_[size_t(index)]);
    if (end - start <= 1)
        return {};
    // Decoding changes the bytes in place, so it works on a copy and text_ stays scrambled for the
    // next call.
    std::string bytes = text_.substr(size_t(start), size_t(end - start));
    decodeTalkText(bytes.data(), bytes.size());
    return Big5ToWide(bytes.data(), bytes.size());
}

WideText ReadTalk(int32_t index)
{
    return gameTables.Talk.ReadTalk(index);
}

WideText GetTalkText(int32_t index, int width)
{
    return WrapText(LocalizeText(ReadTalk(index), GameText), width);
}

int32_t TalkCount()
{
    return gameTables.Talk.count();
}
