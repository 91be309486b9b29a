/*
 * Turns UTF-8 source text into numbered GBK lines of words and reads numbers from them. The
 * SourceFile constructor does all the reading and keeps only lines with content; the number
 * readers later work on single words of those lines. Errors about a line go through fail, which
 * adds path and line number and converts the message, so text stays GBK until then.
 */
#include "source_reader.h"

#include "base/text_encoding.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string utf8ToGbkText(const std::string& utf8)
{
    std::vector<char> gbk(utf8.size() + 1);
    const size_t converted = utf8ToGbk(utf8.c_str(), gbk.data(), gbk.size());
    // The count is of UTF-8 bytes taken, not GBK bytes written: a three-byte character counts 3
    // though it leaves 2.
    if (converted < utf8.size())
        throw BuildError("text that has no GBK form: " + utf8);
    return gbk.data();
}

std::string gbkToUtf8Text(const std::string& gbk)
{
    std::vector<char> utf8(gbk.size() * 3 + 1);
    gbkToUtf8(gbk.c_str(), utf8.data(), utf8.size());
    return utf8.data();
}

std::string readSourceBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw BuildError("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> splitWords(const std::string& text)
{
    // GBK trail bytes are 0x40 and above, so blanks never sit inside a character.
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

namespace {

std::string trim(const std::string& text)
{
    // Files are read in binary, so lines of a CRLF file still end in '\r'.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

SourceFile::SourceFile(const std::string& path, bool keepComments) : path_(path)
{
    std::istringstream in(readSourceBytes(path));
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        std::string gbk;
        try {
            // Conversion comes before the comment test, so comments too must have a GBK form. The
            // error is thrown again because the line number is known only here.
            gbk = utf8ToGbkText(raw);
        } catch (const BuildError&) {
            throw BuildError(path + ":" + std::to_string(number) + ": the line has characters without a GBK form");
        }
        // A comment line is one whose first non-blank character is ';', in every file.
        std::string text = trim(gbk);
        if (text.empty() || text[0] == ';')
            continue;
        if (!keepComments) {
            const size_t comment = text.find(';');
            // The text does not start with ';' here, so the cut never empties it and each stored
            // line has at least one word.
            if (comment != std::string::npos)
                text = trim(text.substr(0, comment));
        }
        SourceLine line;
        line.number = number;
        line.text = text;
        line.words = splitWords(text);
        lines_.push_back(std::move(line));
    }
}

void SourceFile::fail(const SourceLine& line, const std::string& gbkMessage) const
{
    throw BuildError(path_ + ":" + std::to_string(line.number) + ": " + gbkToUtf8Text(gbkMessage));
}

void SourceFile::fail(const std::string& gbkMessage) const
{
    throw BuildError(path_ + ": " + gbkToUtf8Text(gbkMessage));
}

long SourceFile::number(const SourceLine& line, const std::string& word, long low, long high) const
{
    // strtol leaves errno alone on success, so an old value would pass for an overflow.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    // An empty word leaves end at the NUL just as a good number does, hence its own test; "12a"
    // stops at 'a' and fails.
    if (word.empty() || *end != '\0' || errno != 0)
        fail(line, "\"" + word + "\" is not a number");
    if (value < low || value > high)
        fail(line, word + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    return value;
}

std::vector<int16_t> SourceFile::numberList(const SourceLine& line, const std::string& word) const
{
    std::vector<int16_t> values;
    size_t at = 0;
    while (true) {
        const size_t comma = word.find(',', at);
        // The default bounds of number are those of int16_t, so the cast loses nothing. Without a
        // further comma the length is huge and substr stops at the word's end. "3,-1" gives 3 and
        // -1; "3," fails on its empty last piece.
        values.push_back(int16_t(number(line, word.substr(at, comma - at))));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return values;
}
