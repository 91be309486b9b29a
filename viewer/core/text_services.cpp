/*
 * Chooses the character form in which texts are shown, wraps and splits them, and delivers
 * messages. LocalizeText picks by kind and the Language setting; the conversions it calls open the
 * converters first and then work through UTF-8. ShowMsg localises both text and title and hands
 * them to the installed sink, which is shared by the whole process.
 */
#include "text_services.h"

#include "game_tables.h"
#include "viewer_program.h"

#include "base/text_encoding.h"

#include <cstdio>

namespace {

MessageSink* currentSink = nullptr;

// The converters are opened on first use; without them texts keep their
// characters (the engine logs that once).
void openConverters()
{
    // The initialiser of a local static runs once, even when threads arrive together, so later
    // calls cost only a check.
    static const bool opened = [] {
        openChineseConverters();
        return true;
    }();
    (void)opened;
}

} // namespace

WideText WideToSimplified(const WideText& text)
{
    openConverters();
    return Utf8ToWide(big5PairToSimplifiedUtf8(WideToUtf8(text)));
}

WideText WideToTraditional(const WideText& text)
{
    openConverters();
    return Utf8ToWide(big5PairToTraditionalUtf8(WideToUtf8(text)));
}

WideText LocalizeText(const WideText& text, TextKind kind)
{
    if (kind == UiText && gameTables.Language == 2)
        return WideToTraditional(text);
    if (kind == GameText && gameTables.Language == 1)
        return WideToSimplified(text);
    return text;
}

WideText DecodeGameText(const char* bytes, size_t width)
{
    return LocalizeText(Big5ToWide(bytes, width), GameText);
}

WideText WrapText(const WideText& text, int width)
{
    if (text.size() <= size_t(width > 0 ? width : 0))
        return text;
    // With width 10 the limit is 180: a line closes after 16 narrow characters (172 > 169) or 10
    // wide ones (180).
    const long long limit = (long long)width * 18;
    WideText result;
    WideText line;
    long long narrow = 0, wide = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool wideOrPercent = c >= 128 || c == u'%';
        line += c;
        if (wideOrPercent)
            ++wide;
        else
            ++narrow;
        const long long weight = narrow * 108 / 10 + wide * 18;
        const bool last = i + 1 == text.size();
        // The weight already includes the current character, so the one that passes the limit
        // stays on this line.
        if (weight > limit - 11 || last || (weight > limit - 18 && wideOrPercent)) {
            result += line;
            result += kCrLf;
            line.clear();
            narrow = wide = 0;
        }
    }
    result.resize(result.size() - kCrLf.size()); // the last line always ends here
    return result;
}

bool LooksNumeric(const WideText& text)
{
    if (text == u"+" || text == u"-")
        return true;
    for (char16_t c : text)
        if (c >= u'0' && c <= u'9')
            return true;
    return false;
}

std::vector<WideText> SplitText(const WideText& text, const WideText& separator)
{
    std::vector<WideText> pieces;
    if (text.empty())
        return pieces;
    // An empty separator would be found at `start` again and again without moving on, so the loop
    // would never end.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == WideText::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        // Neighbouring separators give an empty piece: "a,,b" splits into "a", "" and "b".
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

// The sink stays the caller's: nothing here deletes it, and it must live until it is replaced.
MessageSink* setMessageSink(MessageSink* sink)
{
    MessageSink* previous = currentSink;
    currentSink = sink;
    return previous;
}

WideText ViewerTitle()
{
    return LocalizeText(kViewerTitle, UiText);
}

void ShowMsg(const WideText& text)
{
    const WideText shown = LocalizeText(text, UiText);
    if (currentSink) {
        currentSink->showMessage(ViewerTitle(), shown);
        return;
    }
    fprintf(stderr, "%s: %s\n", WideToUtf8(ViewerTitle()).c_str(), WideToUtf8(shown).c_str());
}
