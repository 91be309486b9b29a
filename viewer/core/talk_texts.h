// The game's talk texts, read from the loose pair "resource/talk.idx" (int32
// end offsets) and "resource/talk.grp" (the text bytes, scrambled byte by
// byte) of the game folder.  With n offsets there are n + 1 entries: entry 0
// spans bytes 0 to idx[0], entry k spans idx[k - 1] to idx[k], and entry n
// runs from idx[n - 1] to the end of talk.grp.  Either file missing: no
// entries, count 0.
#pragma once

#include "wide_text.h"

#include <cstdint>
#include <string>
#include <vector>

class TalkTexts {
public:
    // Reads both files whole (a file over 256 MiB counts as missing).
    void load(const std::string& gameFolder);
    // Takes the two files' bytes as they are.
    void assign(std::string indexBytes, std::string textBytes);
    void clear();

    // n, the size of talk.idx / 4; 0 when either file is missing.
    int32_t count() const { return int32_t(ends_.size()); }
    // Entry `index`, unscrambled and decoded from Big5 up to its first NUL;
    // empty outside 0 to n and for an entry of one byte or less.  Offsets are
    // clamped to talk.grp; an entry whose end lies before its start is empty.
    WideText ReadTalk(int32_t index) const;

private:
    std::vector<int32_t> ends_;
    std::string text_;
};

// ReadTalk of the loaded game's talk texts.
WideText ReadTalk(int32_t index);
// ReadTalk, shown as a GameText, wrapped at `width` (WrapText).
WideText GetTalkText(int32_t index, int width);
// The loaded game's talk count.
int32_t TalkCount();
