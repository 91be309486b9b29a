#include "graphics/text_fitting.h"

#include "graphics/rich_text.h"

#include <algorithm>
#include <vector>

namespace {

// Wider than any screen: a text laid out at it keeps its lines whole.
constexpr int32_t kNoWrap = 1 << 20;

bool isCharacter(RichCode code)
{
    return code == RichCode::Wide || code == RichCode::Narrow || code == RichCode::OpenBracket ||
           code == RichCode::CloseBracket;
}

} // namespace

int32_t richTextWidth(const std::string& text, int32_t size)
{
    const std::vector<RichTextLine> kept = richTextLines;
    const ZYR_RECT laid = layoutRichText(text.c_str(), size, kNoWrap);
    richTextLines = kept;
    return laid.w;
}

FittedText fitTextToWidth(const std::string& text, int32_t size, int32_t smallest, int32_t width)
{
    smallest = std::min(smallest, size);
    for (int32_t s = size; s >= smallest; --s)
        if (richTextWidth(text, s) <= width)
            return FittedText{text, s, false};
    // The longest run of whole characters that leaves room for the mark.
    FittedText fitted{kCutMark, smallest, true};
    const int32_t length = int32_t(text.size());
    for (int32_t pos = 0; pos < length;) {
        const RichToken t = nextRichToken(text.c_str(), pos, length);
        if (t.code == RichCode::End)
            break;
        pos += t.length;
        if (!isCharacter(t.code))
            continue;
        std::string cut = text.substr(0, size_t(pos)) + kCutMark;
        if (richTextWidth(cut, smallest) > width)
            break;
        fitted.text = std::move(cut);
    }
    return fitted;
}

std::string sizedRichText(const FittedText& fitted, int32_t base)
{
    if (fitted.size == base)
        return fitted.text;
    // Byte 28 and the size; size 1 goes back to the base size.
    return std::string{char(28), char(fitted.size)} + fitted.text + std::string{char(28), char(1)};
}

std::string richTextColumn(const std::string& text, int32_t base, int32_t smallest, int32_t room, int32_t width)
{
    const FittedText fitted = fitTextToWidth(text, base, smallest, room);
    std::string column = sizedRichText(fitted, base);
    int32_t left = width - richTextWidth(fitted.text, fitted.size);
    const int32_t blank = std::max(base / 2, 1);
    for (; left >= blank; left -= blank)
        column += ' ';
    // A blank at twice the width left advances by that width.
    if (left > 0)
        column += std::string{char(28), char(2 * left), ' ', char(28), char(1)};
    return column;
}
