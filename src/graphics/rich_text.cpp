// Rich text: the code scanner shared by layout and drawing, the layout pass
// and the drawing pass.
#include "graphics/rich_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "graphics/graph_sdl.h"
#include "graphics/graphics_seams.h"
#include "graphics/image_cache.h"
#include "files/settings.h"

std::vector<RichTextLine> richTextLines;

namespace {

constexpr int kDefaultSize = 20;
constexpr int kMaxPicturePath = 499;

// Palette entries of the '|' colour letters.
int letterPaletteEntry(char letter)
{
    switch (letter) {
    case 'b': return 70;
    case 'e': return 105;
    case 'g': return 48;
    case 'i': return 207;
    case 'k': return 254;
    case 'o': return 33;
    case 'p': return 80;
    case 'r': return 20;
    case 'w': return 240;
    case 'y': return 6;
    default: return -1;
    }
}

// Bracket number 0 .. 3 of the second byte after 0xA1, or -1.
int openBracket(uint8_t second)
{
    switch (second) {
    case 0xB4: return 0; // 〈
    case 0xB8: return 1; // 「
    case 0xBA: return 2; // 『
    case 0xBE: return 3; // 【
    default: return -1;
    }
}

int closeBracket(uint8_t second)
{
    switch (second) {
    case 0xB5: return 0; // 〉
    case 0xB9: return 1; // 」
    case 0xBB: return 2; // 』
    case 0xBF: return 3; // 】
    default: return -1;
    }
}

RichToken token(RichCode code, int32_t length, int32_t value = 0)
{
    RichToken t;
    t.code = code;
    t.length = length;
    t.value = value;
    return t;
}

RichToken barToken(const char* text, int32_t pos, int32_t end)
{
    if (pos + 1 >= end)
        return token(RichCode::Narrow, 1, pos);
    const char c = text[pos + 1];
    if (c >= '1' && c <= '9')
        return token(RichCode::Size, 2, 4 * (c - '0'));
    switch (c) {
    case '#':
    case '|': return token(RichCode::Narrow, 2, pos + 1);
    case 'A': return token(RichCode::Alpha, 2, 255);
    case 'a': return token(RichCode::Alpha, 2, 95);
    case 'B': return token(RichCode::Style, 2, 1);
    case 'N': return token(RichCode::Style, 2, 0);
    case 'S': return token(RichCode::Style, 2, 2);
    case 'n': return token(RichCode::BaseColour, 2);
    default: break;
    }
    const int entry = letterPaletteEntry(c);
    if (entry >= 0)
        return token(RichCode::PaletteLetter, 2, entry);
    return token(RichCode::Narrow, 1, pos);
}

// The colour's red, green and blue with another alpha.
ZYR_COLOR withAlpha(const ZYR_COLOR& colour, unsigned alpha)
{
    return ZYR_COLOR(colour.red, colour.green, colour.blue, alpha);
}

// The text state that the codes change during layout.
struct LayoutState {
    int32_t size = kDefaultSize;
    ZYR_COLOR colour; // unset: the base colour
    uint8_t alpha = 255;
    uint8_t style = 0;
    int depth = 0;
    ZYR_COLOR savedColour;
};

// A place where a line may end, the state there, and the line's width and
// height up to it.
struct BreakPlace {
    int32_t offset = -1;
    LayoutState state;
    int32_t width = 0;
    int32_t height = 0;
};

// True when the double-byte character at `pos` is one of the marks.
template <size_t N>
bool wideMarkAt(const char* text, int32_t pos, const char* const (&marks)[N])
{
    for (const char* mark : marks)
        if (text[pos] == mark[0] && text[pos + 1] == mark[1])
            return true;
    return false;
}

// True when a line may end after the token: a blank, or a double-byte
// punctuation mark that closes a phrase.
bool endsPhrase(const char* text, int32_t pos, const RichToken& t)
{
    if (t.code == RichCode::CloseBracket)
        return true;
    if (t.code == RichCode::Narrow)
        return text[t.value] == ' ';
    if (t.code != RichCode::Wide)
        return false;
    static const char* const marks[] = {"，", "。", "、", "；", "：", "！", "？", "）", "…", "”", "’", "—"};
    return wideMarkAt(text, pos, marks);
}

// True when the token is a closing punctuation mark, which never begins a
// line: it stays with the character before it.
bool closesPhrase(const char* text, int32_t pos, const RichToken& t)
{
    if (t.code == RichCode::CloseBracket)
        return true;
    if (t.code == RichCode::Narrow)
        return std::strchr(",.;:!?)]}", text[t.value]) != nullptr;
    if (t.code != RichCode::Wide)
        return false;
    static const char* const marks[] = {"，", "。", "、", "；", "：", "！", "？", "）", "》", "”", "’",
                                        "］", "｝", "〕", "．", "〗"};
    return wideMarkAt(text, pos, marks);
}

// What the layout keeps of a line besides its entry in the table: whether a
// full line before it made it (a wrap, not a break in the text), its width,
// the characters and pictures on it that may begin a line (all but the
// blanks and the closing marks) and whether the last of these is a
// double-byte character, and the last place on it after its first item
// where the line could begin anew instead (-1: none) with the width before
// that place.
struct LineFacts {
    bool wrapped = false;
    int32_t width = 0;
    int32_t starts = 0;
    bool lastStartWide = false;
    int32_t lastStart = -1;
    int32_t widthBeforeLastStart = 0;
};

void beginLine(const LayoutState& state, int32_t offset)
{
    RichTextLine line;
    line.startSize = state.size;
    line.startOffset = offset;
    line.startColour = state.colour;
    line.startStyle = state.style;
    line.startAlpha = state.alpha;
    richTextLines.push_back(line);
}

// The inline picture of a token, loaded through the picture-file cache; null
// when it cannot be loaded.
std::unique_ptr<CGraphSDL> loadInlinePicture(const char* text, const RichToken& t)
{
    char path[kMaxPicturePath + 1];
    const int32_t length = std::min<int32_t>(t.pathLength, kMaxPicturePath);
    std::memcpy(path, text + t.value, size_t(length));
    path[length] = '\0';
    auto picture = std::make_unique<CGraphSDL>();
    loadPictureFile(picture.get(), path);
    if (picture->sdlSurface == nullptr)
        return nullptr;
    return picture;
}

// Width and height of the inline picture; false when it cannot be loaded.
bool pictureSize(const char* text, const RichToken& t, int* w, int* h)
{
    const std::unique_ptr<CGraphSDL> picture = loadInlinePicture(text, t);
    if (picture == nullptr)
        return false;
    *w = picture->width;
    *h = picture->height;
    return true;
}

} // namespace

RichToken nextRichToken(const char* text, int32_t pos, int32_t end)
{
    const uint8_t byte = uint8_t(text[pos]);
    const bool more = pos + 1 < end;
    const uint8_t next = more ? uint8_t(text[pos + 1]) : 0;
    switch (byte) {
    case 10:
    case 13:
        return token(RichCode::LineBreak, more && next == (byte == 10 ? 13 : 10) ? 2 : 1);
    case '#':
        return token(RichCode::LineBreak, 1);
    case 26:
    case 27:
    case 28:
        if (!more) // a code without its argument at the very end does nothing
            return token(RichCode::Nothing, 1);
        return token(byte == 26 ? RichCode::Alpha : byte == 27 ? RichCode::Palette : RichCode::Size,
                     2, next);
    case 29:
    case 30:
    case 31:
        return token(RichCode::Style, 1, byte - 29);
    case '`': {
        const char* start = text + pos + 1;
        const char* close = static_cast<const char*>(std::memchr(start, '`', size_t(end - pos - 1)));
        RichToken t = token(RichCode::Picture, 0, pos + 1);
        t.pathLength = close != nullptr ? int32_t(close - start) : end - pos - 1;
        t.length = t.pathLength + (close != nullptr ? 2 : 1);
        return t;
    }
    case '|':
        return barToken(text, pos, end);
    default:
        break;
    }
    if (byte & 0x80) {
        if (!more)
            return token(RichCode::End, 1);
        if (byte == 0xA1) {
            const int open = openBracket(next);
            if (open >= 0)
                return token(RichCode::OpenBracket, 2, open);
            const int close = closeBracket(next);
            if (close >= 0)
                return token(RichCode::CloseBracket, 2, close);
        }
        return token(RichCode::Wide, 2);
    }
    return token(RichCode::Narrow, 1, pos);
}

std::string richTextLiteral(const char* text)
{
    std::string literal;
    for (const char* p = text ? text : ""; *p; ++p) {
        const uint8_t byte = uint8_t(*p);
        if (byte & 0x80) {
            // A double-byte character: its second byte may be '|' or '`'.
            literal += *p;
            if (p[1])
                literal += *++p;
        } else if (byte == '#' || byte == '|') {
            literal += '|';
            literal += *p;
        } else if (byte == '`') {
            literal += '\'';
        } else if (byte < 26 || byte > 31) {
            literal += *p;
        }
    }
    return literal;
}

std::string cutRichText(const std::string& text, size_t bytes)
{
    const int32_t end = int32_t(std::min(text.size(), size_t(INT32_MAX)));
    int32_t at = 0;
    while (at < end) {
        const RichToken t = nextRichToken(text.c_str(), at, end);
        if (t.code == RichCode::End || t.length <= 0 || size_t(at) + size_t(t.length) > bytes)
            break;
        at += t.length;
    }
    return text.substr(0, size_t(at));
}

namespace {

// One layout of the text at the size within the wrap width (see
// layoutRichText), which also ends a line before each of the `forced`
// offsets (ascending) where the line holds something.  Fills richTextLines
// and `facts`, an entry for each line; returns the rectangle.
ZYR_RECT layoutPass(const char* text, int32_t length, int32_t size, int32_t wrap, const std::vector<int32_t>& forced,
                    std::vector<LineFacts>& facts)
{
    richTextLines.clear();
    facts.clear();
    LayoutState state;
    state.size = size;
    int32_t lineWidth = 0;
    int32_t lineHeight = size;
    LineFacts line;
    beginLine(state, 0);

    // On the line: the place after its last phrase end, and the place before
    // its last item that may begin a line; for each the tallest item and the
    // items after it.  The phrase end keeps the line's last place to begin
    // anew before it, the last item the place before the item before it
    // (where the line ends when a closing mark takes that item down).
    BreakPlace lastBreak, lastStart, startBeforeStart, startBeforeBreak;
    int32_t heightSinceBreak = 0, heightSinceStart = 0;
    int32_t itemsSinceBreak = 0, startsSinceBreak = 0;
    auto keepFacts = [&](int32_t width, const BreakPlace& start) {
        line.width = width;
        line.lastStart = start.offset >= 0 && start.width > 0 ? start.offset : -1;
        line.widthBeforeLastStart = start.width;
        facts.push_back(line);
    };
    // Ends the line here; the next begins at `nextOffset` in the state here.
    auto closeLine = [&](int32_t nextOffset, bool wrapped) {
        richTextLines.back().height = lineHeight;
        keepFacts(lineWidth, lastStart);
        beginLine(state, nextOffset);
        line = LineFacts();
        line.wrapped = wrapped;
        lineHeight = state.size;
        lineWidth = 0;
        lastBreak = lastStart = startBeforeStart = BreakPlace();
    };
    // Ends the line at an earlier place of it: what follows moves down.
    auto moveBack = [&](const BreakPlace back, int32_t heightAfter, int32_t startsAfter, const BreakPlace startBefore) {
        richTextLines.back().height = back.height;
        line.starts -= startsAfter;
        keepFacts(back.width, startBefore);
        beginLine(back.state, back.offset);
        line = LineFacts{true, 0, startsAfter, startsAfter > 0 && line.lastStartWide};
        lineWidth -= back.width;
        lineHeight = heightAfter;
        lastBreak = lastStart = startBeforeStart = BreakPlace();
    };
    auto raiseHeight = [&](int32_t height) {
        lineHeight = std::max(lineHeight, height);
        heightSinceBreak = std::max(heightSinceBreak, height);
        heightSinceStart = std::max(heightSinceStart, height);
    };
    // Places an item of the advance on the line, moving it to a new line when
    // it passes the wrap width (unless the line is empty).  The line ends at
    // its last punctuation mark or blank instead when what follows the mark
    // is short, at most half the wrap width and six characters: it moves down
    // with the item.  (Measured from the mark, not from the wrap width, a
    // text laid out again at the width of its widest line breaks where it
    // did, as a box sized by its text needs.)  A closing mark never begins a
    // line: the character before it moves down with it.
    const int32_t carried = std::min(wrap / 2, 6 * size);
    auto place = [&](int32_t advance, int32_t at, bool closing) {
        if (lineWidth + advance > wrap && lineWidth != 0) {
            if (lastBreak.offset >= 0 && lineWidth - lastBreak.width <= carried && !(closing && itemsSinceBreak == 0))
                moveBack(lastBreak, heightSinceBreak, startsSinceBreak, startBeforeBreak);
            else if (closing && lastStart.offset >= 0 && lastStart.width > 0)
                moveBack(lastStart, heightSinceStart, 1, startBeforeStart);
            if (lineWidth + advance > wrap && lineWidth != 0)
                closeLine(at, true);
        }
        lineWidth += advance;
    };
    // Keeps what an item just placed at `at` (in the state `before`) tells.
    auto count = [&](int32_t advance, int32_t at, const LayoutState& before, bool begins, bool wide) {
        if (begins) {
            startBeforeStart = lastStart;
            lastStart = BreakPlace{at, before, lineWidth - advance, lineHeight};
            heightSinceStart = state.size;
            ++line.starts;
            ++startsSinceBreak;
            line.lastStartWide = wide;
        }
        ++itemsSinceBreak;
    };

    size_t nextForced = 0;
    int32_t pos = 0;
    while (pos < length) {
        const RichToken t = nextRichToken(text, pos, length);
        if (t.code == RichCode::End)
            break;
        while (nextForced < forced.size() && forced[nextForced] < pos)
            ++nextForced;
        if (nextForced < forced.size() && forced[nextForced] == pos && lineWidth != 0)
            closeLine(pos, true);
        const LayoutState before = state;
        const bool closing = closesPhrase(text, pos, t);
        switch (t.code) {
        case RichCode::LineBreak:
            closeLine(pos + t.length, false);
            break;
        case RichCode::Size:
            state.size = t.value == 1 ? size : t.value;
            raiseHeight(state.size);
            break;
        case RichCode::Alpha:
            state.alpha = uint8_t(t.value);
            break;
        case RichCode::Style:
            state.style = uint8_t(t.value);
            break;
        case RichCode::Palette:
            state.colour = t.value == 1 ? ZYR_COLOR() : paletteColor(t.value, state.colour.alpha);
            break;
        case RichCode::PaletteLetter:
            state.colour = paletteColor(t.value, state.colour.alpha);
            break;
        case RichCode::BaseColour:
            state.colour = ZYR_COLOR();
            break;
        case RichCode::OpenBracket:
            state.colour = bracketColors[t.value];
            if (++state.depth == 2)
                state.savedColour = before.colour;
            place(state.size, pos, false);
            count(state.size, pos, before, true, true);
            break;
        case RichCode::CloseBracket:
            place(state.size, pos, true);
            count(state.size, pos, before, false, true);
            if (state.depth > 0)
                --state.depth;
            state.colour = state.depth == 1 ? state.savedColour : ZYR_COLOR();
            break;
        case RichCode::Wide:
            place(state.size, pos, closing);
            count(state.size, pos, before, !closing, true);
            break;
        case RichCode::Narrow:
            place(state.size / 2, pos, closing);
            if (text[t.value] != ' ')
                count(state.size / 2, pos, before, !closing, false);
            break;
        case RichCode::Picture: {
            int w = 0, h = 0;
            if (pictureSize(text, t, &w, &h)) {
                place(std::min(w, wrap), pos, false);
                count(std::min(w, wrap), pos, before, true, false);
                raiseHeight(h);
            }
            break;
        }
        case RichCode::End:
        case RichCode::Nothing:
            break;
        }
        pos += t.length;
        if (endsPhrase(text, pos - t.length, t)) {
            lastBreak = BreakPlace{pos, state, lineWidth, lineHeight};
            startBeforeBreak = lastStart;
            heightSinceBreak = state.size;
            itemsSinceBreak = 0;
            startsSinceBreak = 0;
        }
    }

    richTextLines.back().height = lineHeight;
    keepFacts(lineWidth, lastStart);
    if (richTextLines.size() > 1 && richTextLines.back().startOffset >= length) {
        richTextLines.pop_back();
        facts.pop_back();
    }
    int32_t widest = 0, total = 0;
    for (size_t i = 0; i < richTextLines.size(); ++i) {
        widest = std::max(widest, facts[i].width);
        total += richTextLines[i].height + 2;
    }
    return ZYR_RECT{0, 0, widest, total};
}

} // namespace

ZYR_RECT layoutRichText(const char* text, int32_t size, int32_t wrap)
{
    if (text == nullptr)
        return ZYR_RECT{};
    if (size < 0)
        size = kDefaultSize;
    const int32_t length = int32_t(std::strlen(text));
    if (length == 0 || wrap < size / 2)
        return ZYR_RECT{};

    std::vector<LineFacts> facts;
    ZYR_RECT laid = layoutPass(text, length, size, wrap, {}, facts);
    // A paragraph's last line that a full line left with one double-byte
    // character alone, or with the closing marks after it, takes the
    // character before it along (the last one of the line before that may
    // begin a line), where they fit and the line before keeps two.
    std::vector<int32_t> forced;
    for (size_t i = 1; i < facts.size(); ++i) {
        const LineFacts& last = facts[i];
        const LineFacts& before = facts[i - 1];
        const bool endsParagraph = i + 1 == facts.size() || !facts[i + 1].wrapped;
        if (endsParagraph && last.wrapped && last.starts == 1 && last.lastStartWide && before.starts > 2 &&
            before.lastStart >= 0 &&
            before.width - before.widthBeforeLastStart + last.width <= wrap)
            forced.push_back(before.lastStart);
    }
    if (!forced.empty())
        laid = layoutPass(text, length, size, wrap, forced, facts);
    return laid;
}

namespace {

// The drawing state of one rich text on one surface.
struct Painter {
    CGraphInterface* surface;
    const ZYR_RECT* clip;
    ZYR_COLOR base;
    bool colourCodes;
    int32_t baseSize;
    int depth = 0;
    ZYR_COLOR savedColour;

    // Brings the surface's fonts to the size.
    void useSize(int32_t size)
    {
        if (size != surface->chineseFontSize) {
            surface->setChineseFont(nullptr, size);
            surface->setEnglishFont(nullptr, size + 2);
        }
    }

    void glyph(bool wide, int x, int y, const char* bytes, uint8_t style, const ZYR_COLOR& colour)
    {
        char one[3] = {bytes[0], wide ? bytes[1] : '\0', '\0'};
        if (wide) {
            if (style == 1)
                surface->drawBoldGlyphCN(x, y, one, clip, &colour);
            else if (style == 2)
                surface->drawShadowGlyphCN(x, y, one, clip, &colour);
            else
                surface->drawGlyphCN(x, y, one, clip, &colour);
        } else {
            if (style == 1)
                surface->drawBoldGlyphEN(x, y, one, clip, &colour);
            else if (style == 2)
                surface->drawShadowGlyphEN(x, y, one, clip, &colour);
            else
                surface->drawGlyphEN(x, y, one, clip, &colour);
        }
    }

    // Draws one line's bytes [from, to) with its top-left at (x, y).
    void drawLine(const char* text, const RichTextLine& line, int32_t to, int x, int y,
                  int areaWidth)
    {
        int32_t size = line.startSize;
        uint8_t style = line.startStyle;
        ZYR_COLOR colour = base;
        if (!line.startColour.isUnset() && colourCodes)
            colour = withAlpha(line.startColour, line.startAlpha);
        int advance = 0;

        for (int32_t pos = line.startOffset; pos < to;) {
            const RichToken t = nextRichToken(text, pos, to);
            if (t.code == RichCode::End)
                break;
            switch (t.code) {
            case RichCode::Alpha:
                colour = withAlpha(colour, uint8_t(t.value));
                break;
            case RichCode::Palette:
                colour = t.value != 1 && colourCodes ? paletteColor(t.value, colour.alpha)
                                                     : withAlpha(base, colour.alpha);
                break;
            case RichCode::PaletteLetter:
                colour = paletteColor(t.value, colour.alpha);
                break;
            case RichCode::BaseColour:
                colour = withAlpha(base, colour.alpha);
                break;
            case RichCode::Size:
                size = t.value == 1 ? baseSize : t.value;
                break;
            case RichCode::Style:
                style = uint8_t(t.value);
                break;
            case RichCode::OpenBracket: {
                const ZYR_COLOR before = colour;
                colour = colourCodes ? withAlpha(bracketColors[t.value], colour.alpha) : base;
                if (++depth == 2)
                    savedColour = before;
                useSize(size);
                glyph(true, x + advance, y + line.height - size, text + pos, style, colour);
                advance += size;
                break;
            }
            case RichCode::CloseBracket:
                useSize(size);
                glyph(true, x + advance, y + line.height - size, text + pos, style, colour);
                advance += size;
                if (depth > 0)
                    --depth;
                if (!colourCodes)
                    colour = base;
                else
                    colour = withAlpha(depth == 1 ? savedColour : base, colour.alpha);
                break;
            case RichCode::Wide:
            case RichCode::Narrow: {
                const bool wide = t.code == RichCode::Wide;
                useSize(size);
                glyph(wide, x + advance, y + line.height - size, wide ? text + pos : text + t.value,
                      style, colour);
                advance += wide ? size : size / 2;
                break;
            }
            case RichCode::Picture:
                advance += drawPicture(text, t, x + advance, y + line.height, areaWidth);
                break;
            case RichCode::LineBreak:
            case RichCode::End:
            case RichCode::Nothing:
                break;
            }
            pos += t.length;
        }
    }

    // Draws an inline picture standing on `bottom`; returns its width (0 when
    // it cannot be loaded).
    int drawPicture(const char* text, const RichToken& t, int x, int bottom, int areaWidth)
    {
        const std::unique_ptr<CGraphSDL> picture = loadInlinePicture(text, t);
        if (picture == nullptr)
            return 0;
        if (picture->width > areaWidth && picture->width > 0)
            picture->zoomTo(areaWidth, int(int64_t(picture->height) * areaWidth / picture->width),
                            1);
        picture->blitTo(surface, x, bottom - picture->height);
        return picture->width;
    }
};

} // namespace

namespace {

// drawRichText, and for a text that is not paged (`paged` off) a cut told
// to the listener when lines of it are left out.
int drawRichTextIn(CGraphInterface* surface, const ZYR_RECT* box, const char* text, const ZYR_RECT* clip,
                   const ZYR_COLOR* baseColour, bool colourCodes, bool paged)
{
    if (text == nullptr)
        return 0;
    // The fonts of a surface open when it first draws text.
    if (surface->chineseFontSize == 0)
        surface->setDefaultFonts();
    const int32_t s0 = surface->chineseFontSize;
    const ZYR_RECT laid = layoutRichText(text, s0, box->w);
    if (laid.w == 0 || laid.h == 0)
        return 0;
    const ZYR_RECT measured{box->x, box->y, laid.w, laid.h};
    const ZYR_RECT area = intersectRect(box, &measured);
    const int32_t length = int32_t(std::strlen(text));

    Painter painter{surface, clip, *baseColour, colourCodes, s0};
    int32_t result = length;
    int yOffset = 0;
    const size_t lineCount = richTextLines.size();
    for (size_t i = 0; i < lineCount; ++i) {
        const RichTextLine& line = richTextLines[i];
        if (area.h < line.height + yOffset) {
            result = line.startOffset;
            break;
        }
        const int32_t to = i + 1 < lineCount ? richTextLines[i + 1].startOffset : length;
        painter.drawLine(text, line, to, area.x, area.y + yOffset, area.w);
        yOffset += line.height + 2;
    }
    painter.useSize(s0);
    if (result < length && !paged && textDrawListener != nullptr)
        textDrawListener->textCut(surface, *box, text, result);
    return result;
}

} // namespace

int drawRichText(CGraphInterface* surface, const ZYR_RECT* box, const char* text,
                 const ZYR_RECT* clip, const ZYR_COLOR* baseColour, bool colourCodes)
{
    return drawRichTextIn(surface, box, text, clip, baseColour, colourCodes, false);
}

int drawRichTextPage(CGraphInterface* surface, const ZYR_RECT* box, const char* text, const ZYR_COLOR* baseColour)
{
    return drawRichTextIn(surface, box, text, nullptr, baseColour, true, true);
}

int drawTextAt(CGraphInterface* surface, int x, int y, const char* text, const ZYR_COLOR* colour)
{
    const ZYR_RECT box{x, y, 640, 480};
    return drawRichText(surface, &box, text, nullptr, colour, true);
}

void drawRichTextLines(CGraphInterface* surface, int x, int y, int width, const char* text, int32_t length,
                       const std::vector<RichTextLine>& lines, size_t first, size_t last, int32_t baseSize,
                       const ZYR_COLOR* baseColour, bool colourCodes)
{
    if (text == nullptr || surface == nullptr)
        return;
    if (surface->chineseFontSize == 0)
        surface->setDefaultFonts();
    const int32_t s0 = surface->chineseFontSize;
    Painter painter{surface, nullptr, *baseColour, colourCodes, baseSize};
    last = std::min(last, lines.size());
    int yOffset = 0;
    for (size_t i = first; i < last; ++i) {
        const RichTextLine& line = lines[i];
        const int32_t to = i + 1 < lines.size() ? lines[i + 1].startOffset : length;
        painter.drawLine(text, line, to, x, y + yOffset, width);
        yOffset += line.height + 2;
    }
    painter.useSize(s0);
}
