// Reading animation scripts: lines, tokens and times.  No game state here, so
// the reader can be driven on its own (tests, the fuzz target).
#include "world/media/animation_script.h"

#include "base/log.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Each byte listed here is also a separator, so a blank that ends one token is skipped before the
// next and never becomes a token. Carriage return, NUL, brackets and comma are separators but are
// not skipped.
bool isSkipped(unsigned char c)
{
    return c == 7 || c == 9 || c == 10 || c == 32;
}

bool isSeparator(unsigned char c)
{
    return c == '[' || c == ']' || c == ',' || c == ' ' || c == '\n' || c == 7 || c == '\t' || c == '\r' ||
           c == '\0';
}

// The second byte of a GBK character can equal '[' (0x5B) or ']' (0x5D), so scanners must
// recognise the first byte and step over both.
bool isGbkLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

// One "%d" of a time: optional sign and digits.  False when no digit stands
// there; `value` saturates far beyond any valid time.
bool readTimePart(const char*& p, const char* end, int64_t& value)
{
    // Work on a copy, so that a lone sign or a missing digit leaves `p` where it was.
    const char* q = p;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-'))
        negative = *q++ == '-';
    if (q >= end || *q < '0' || *q > '9')
        return false;
    int64_t v = 0;
    // Clamping at each step keeps v * 10 + 9 inside 64 bits however many digits follow, and 2^40
    // minutes times 60000 still fits in readTime's sum.
    for (; q < end && *q >= '0' && *q <= '9'; ++q)
        v = std::min<int64_t>(v * 10 + (*q - '0'), int64_t(1) << 40);
    value = negative ? -v : v;
    p = q;
    return true;
}

// The time token read as "%d:%d.%d": the parts present replace those of the
// previous line.  False when the time does not fit the milliseconds of a line.
bool readTime(const std::string& token, int64_t parts[3], uint32_t& time)
{
    const char* p = token.data();
    const char* end = p + token.size();
    static const char kAfter[2] = {':', '.'};
    // Reading stops at the first mismatch, and the rest of the token is not looked at. "5.00"
    // after a line at 0:03.00 stores 5 as minutes, meets '.' where ':' is due, keeps 3 seconds and
    // gives 303000 ms.
    for (int i = 0; i < 3; ++i) {
        if (!readTimePart(p, end, parts[i]))
            break;
        if (i == 2 || p >= end || *p != kAfter[i])
            break;
        ++p;
    }
    // Only the sum is checked, so a negative part is accepted when the others outweigh it: "1:-5"
    // with no hundredths carried over gives 55000 ms.
    const int64_t ms = parts[0] * 60000 + parts[1] * 1000 + parts[2] * 10;
    if (ms < 0 || ms > int64_t(std::numeric_limits<uint32_t>::max()))
        return false;
    time = uint32_t(ms);
    return true;
}

// The line for a log message, cut short (between two characters) when it is very long.
std::string shown(const char* line, size_t length)
{
    constexpr size_t kShownBytes = 300;
    if (length <= kShownBytes)
        return std::string(line, length);
    size_t cut = 0;
    for (;;) {
        // A two-byte character starting at byte 299 would end at 301, so the cut stays at 299
        // instead of halving it.
        const size_t step = isGbkLead(static_cast<unsigned char>(line[cut])) ? 2 : 1;
        if (cut + step > kShownBytes)
            break;
        cut += step;
    }
    return std::string(line, cut) + "...";
}

enum class LineResult { Ignored, Timed, Malformed };

// line := "[" time "]" command arguments | ";" comment | blank
LineResult parseLine(const char* line, size_t length, int64_t parts[3], AnimationScriptLine& out)
{
    const std::string text = shown(line, length);
    if (length > kMaxScriptLineBytes) {
        logError("脚本有错误，退出执行:%s\n", text.c_str());
        return LineResult::Malformed;
    }
    const char* cursor = line;
    const char* end = line + length;
    const std::string first = nextScriptToken(cursor, end);
    // Only a first token that begins with ';' makes a comment; further along, ';' is an ordinary
    // character.
    if (first.empty() || first[0] == ';')
        return LineResult::Ignored;
    bool framed = first == "[";
    if (framed) {
        std::string token = nextScriptToken(cursor, end);
        // "[]" reads an empty time, which changes no part and so repeats the previous line's time,
        // or 0 on the first line. Otherwise exactly one token may stand between the brackets:
        // "[0:02 .50]" is malformed.
        if (token != "]") {
            framed = readTime(token, parts, out.time) && nextScriptToken(cursor, end) == "]";
        } else {
            framed = readTime(std::string(), parts, out.time);
        }
    }
    if (!framed) {
        logError("no time data found in script: %s\n", text.c_str());
        logError("脚本有错误，退出执行:%s\n", text.c_str());
        return LineResult::Malformed;
    }
    out.command = nextScriptToken(cursor, end);
    // A time with nothing after it leaves the command empty, which is an error and not a blank
    // line.
    if (out.command.empty() || out.command.size() > kMaxScriptCommandBytes) {
        logError("脚本有错误，退出执行:%s\n", text.c_str());
        return LineResult::Malformed;
    }
    while (cursor < end && isSkipped(static_cast<unsigned char>(*cursor)))
        ++cursor;
    // Separators and trailing blanks stay in the arguments, to be split by whoever runs the
    // command.
    out.arguments.assign(cursor, end);
    return LineResult::Timed;
}

} // namespace

std::string nextScriptToken(const char*& cursor, const char* end)
{
    while (cursor < end && isSkipped(static_cast<unsigned char>(*cursor)))
        ++cursor;
    if (cursor >= end)
        return std::string();
    const char* start = cursor;
    // A lone separator is returned as one byte, even NUL, so an empty string can only mean the end
    // of the line.
    if (isSeparator(static_cast<unsigned char>(*cursor)))
        return std::string(1, *cursor++);
    while (cursor < end && !isSeparator(static_cast<unsigned char>(*cursor))) {
        // A lead byte that is last on the line counts as a single byte, which keeps the cursor
        // from passing `end`.
        if (isGbkLead(static_cast<unsigned char>(*cursor)) && cursor + 1 < end)
            ++cursor;
        ++cursor;
    }
    return std::string(start, cursor);
}

bool compareScriptLines(const AnimationScript& script, uint32_t a, uint32_t b)
{
    // The comparison must stay strict: equal times answer false both ways, and the stable sort
    // then keeps file order.
    return script.lines[a].time < script.lines[b].time;
}

bool parseAnimationScript(const char* text, size_t length, const char* name, AnimationScript& script)
{
    script = AnimationScript();
    // The text ends at its first NUL.
    length = text ? strnlen(text, length) : 0;
    const char* end = text + length;
    int64_t parts[3] = {0, 0, 0};
    for (const char* line = text; line < end;) {
        const char* stop = line;
        // A plain byte search is enough here, since CR and LF are never the second byte of a GBK
        // character.
        while (stop < end && *stop != '\r' && *stop != '\n')
            ++stop;
        AnimationScriptLine parsed;
        switch (parseLine(line, size_t(stop - line), parts, parsed)) {
        case LineResult::Malformed:
            script = AnimationScript();
            return false;
        case LineResult::Timed:
            if (script.lines.size() == kMaxScriptLines) {
                logWarning("Animation script %s holds more than %zu timed lines; the rest is not played.\n", name,
                         kMaxScriptLines);
                // The `break` leaves only the switch; moving `stop` to the end is what finishes
                // the loop. Later lines are not even checked, but the line that exceeds the limit
                // has already been parsed and can still reject the script.
                stop = end;
                break;
            }
            script.lines.push_back(std::move(parsed));
            break;
        case LineResult::Ignored:
            break;
        }
        // CR LF ends one line.
        line = stop;
        if (line < end && *line == '\r')
            ++line;
        if (line < end && *line == '\n')
            ++line;
    }
    script.order.resize(script.lines.size());
    for (uint32_t i = 0; i < script.order.size(); ++i)
        script.order[i] = i;
    // Only the indexes are sorted, so `lines` keeps its file order.
    std::stable_sort(script.order.begin(), script.order.end(),
                     [&script](uint32_t a, uint32_t b) { return compareScriptLines(script, a, b); });
    return true;
}
