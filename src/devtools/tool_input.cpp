/*
 * Turns raw stdin bytes into words, whole numbers and GBK text. The readers stack: number parses
 * what word collects, and word skips leading space through nextNonSpace and next. They share
 * ended_, which stays set after the first EOF, so next then answers EOF without asking the stream
 * again.
 */
#include "devtools/tool_input.h"

#include "base/text_encoding.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

int ToolInput::next()
{
    if (ended_)
        return EOF;
    int c = fgetc(stream_);
    if (c == EOF)
        ended_ = true;
    return c;
}

int ToolInput::nextNonSpace()
{
    int c;
    while (isSpace(c = next())) {}
    return c;
}

bool ToolInput::word(std::string& text)
{
    text.clear();
    int c = nextNonSpace();
    while (c != EOF && !isSpace(c)) {
        text += char(c);
        c = fgetc(stream_);
        if (c == EOF)
            ended_ = true;
    }
    // The space stays for the next read, so a following next still sees the line end.
    if (c != EOF)
        ungetc(c, stream_);
    return !text.empty();
}

bool ToolInput::number(int& value)
{
    std::string text;
    if (!word(text))
        return false;
    errno = 0;
    char* end = nullptr;
    long parsed = strtol(text.c_str(), &end, 10);
    // "12a" stops at the a, and 3000000000 exceeds INT_MAX; value keeps its old content then.
    if (*end != '\0' || errno != 0 || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = int(parsed);
    return true;
}

bool consoleTextToGbk(const std::string& utf8, std::string& gbk)
{
    if (utf8.find('\0') != std::string::npos)
        return false;
    // GBK is never longer than UTF-8; the converter keeps one byte free.
    std::vector<char> buffer(utf8.size() + 2);
    // Everything converted: the terminating NUL is counted too.
    if (utf8ToGbk(utf8.c_str(), buffer.data(), buffer.size()) != utf8.size() + 1)
        return false;
    gbk = buffer.data();
    return true;
}
