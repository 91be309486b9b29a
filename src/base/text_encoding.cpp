#include "base/text_encoding.h"

#include "base/log.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <opencc/opencc.h>
#include <string>
#include <vector>

int Language;

namespace {

const opencc_t kNoConverter = reinterpret_cast<opencc_t>(-1);

// "zht2zhs.ini": traditional to simplified; "zhs2zht.ini": simplified to traditional.
opencc_t toSimplified = kNoConverter;
opencc_t toTraditional = kNoConverter;
// The Big5 pair (save-game text fields, talk texts) converts with the Taiwan
// standard forms, the ones Big5 holds: the general traditional forms include
// characters Big5 lacks (为 would become 爲), and a field converted to Big5
// would be cut at the first of them.
opencc_t big5ToSimplified = kNoConverter;
opencc_t simplifiedToBig5 = kNoConverter;
constexpr const char* kBig5ToSimplifiedConfig = "tw2s.json";
constexpr const char* kSimplifiedToBig5Config = "s2tw.json";

// Warned about converters that cannot be opened (once per run).
bool warnedMissingConverter = false;

opencc_t openConverter(const char* name)
{
    opencc_t converter = opencc_open(chineseConverterConfig(name));
    if (converter == kNoConverter && !warnedMissingConverter) {
        warnedMissingConverter = true;
        writeLog("Warning: cannot open the Chinese converter %s (%s); texts keep their characters.\n",
                 chineseConverterConfig(name), opencc_error());
    }
    return converter;
}

// Source encoding -> UTF-8 -> characters converted -> target encoding.  When
// the character conversion is unavailable or fails, the UTF-8 text goes on
// unchanged, so the result keeps the source's characters instead of being empty.
void convertChinese(const char* from, opencc_t converter, const char* to, const char* source,
                    char* destination, size_t capacity)
{
    if (!destination || capacity == 0)
        return;
    memset(destination, 0, capacity);
    if (!source)
        return;
    size_t length = strlen(source);
    std::vector<char> scratch(4 * length + 1);
    convertEncoding(from, "utf8", source, length, scratch.data(), scratch.size());
    const char* text = scratch.data();
    char* converted = nullptr;
    if (converter != kNoConverter)
        converted = opencc_convert_utf8(converter, text, strlen(text));
    if (converted)
        text = converted;
    convertEncoding("utf8", to, text, strlen(text), destination, capacity);
    if (converted)
        opencc_convert_utf8_free(converted);
}

// The iconv converters, opened on first use and kept (per thread): opening one
// loads the character-set modules, and a glyph drawn converts one character.
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

class IconvCache {
public:
    ~IconvCache()
    {
        for (const Entry& entry : entries_)
            if (entry.cd != kNoIconv)
                iconv_close(entry.cd);
    }
    iconv_t get(const char* from, const char* to)
    {
        for (const Entry& entry : entries_)
            if (entry.from == from && entry.to == to)
                return entry.cd;
        entries_.push_back(Entry{from, to, iconv_open(to, from)});
        return entries_.back().cd;
    }

private:
    struct Entry {
        std::string from;
        std::string to;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

iconv_t converterFor(const char* from, const char* to)
{
    thread_local IconvCache cache;
    return cache.get(from, to);
}

} // namespace

const char* chineseConverterConfig(const char* name)
{
    if (name && strcmp(name, "zht2zhs.ini") == 0)
        return OPENCC_DEFAULT_CONFIG_TRAD_TO_SIMP;
    if (name && strcmp(name, "zhs2zht.ini") == 0)
        return OPENCC_DEFAULT_CONFIG_SIMP_TO_TRAD;
    return name;
}

bool openChineseConverters()
{
    if (toSimplified == kNoConverter)
        toSimplified = openConverter("zht2zhs.ini");
    if (toTraditional == kNoConverter)
        toTraditional = openConverter("zhs2zht.ini");
    if (big5ToSimplified == kNoConverter)
        big5ToSimplified = openConverter(kBig5ToSimplifiedConfig);
    if (simplifiedToBig5 == kNoConverter)
        simplifiedToBig5 = openConverter(kSimplifiedToBig5Config);
    return toSimplified != kNoConverter && toTraditional != kNoConverter && big5ToSimplified != kNoConverter &&
           simplifiedToBig5 != kNoConverter;
}

void closeChineseConverters()
{
    if (toSimplified != kNoConverter)
        opencc_close(toSimplified);
    if (toTraditional != kNoConverter)
        opencc_close(toTraditional);
    if (big5ToSimplified != kNoConverter)
        opencc_close(big5ToSimplified);
    if (simplifiedToBig5 != kNoConverter)
        opencc_close(simplifiedToBig5);
    toSimplified = kNoConverter;
    toTraditional = kNoConverter;
    big5ToSimplified = kNoConverter;
    simplifiedToBig5 = kNoConverter;
}

size_t convertEncoding(const char* from, const char* to, const char* source, size_t length,
                       char* destination, size_t capacity)
{
    if (!destination || capacity == 0)
        return 0;
    memset(destination, 0, capacity);
    if (!source)
        return 0;
    const iconv_t cd = converterFor(from, to);
    if (cd == kNoIconv)
        return 0;
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
    char* in = const_cast<char*>(source);
    size_t inLeft = length;
    char* out = destination;
    size_t outLeft = capacity - 1;
    // Stops at an unconvertible sequence or a full destination; iconv writes
    // whole characters only.
    iconv(cd, &in, &inLeft, &out, &outLeft);
    return length - inLeft;
}

size_t gbkToUtf8(const char* source, char* destination, size_t capacity)
{
    return convertEncoding("gbk", "utf8", source, source ? strlen(source) + 1 : 0, destination,
                           capacity);
}

size_t utf8ToGbk(const char* source, char* destination, size_t capacity)
{
    return convertEncoding("utf8", "gbk", source, source ? strlen(source) + 1 : 0, destination,
                           capacity);
}

std::string gbkToUtf8Escaped(const char* source)
{
    std::string out;
    if (!source)
        return out;
    auto escape = [&out](uint8_t byte) {
        static const char kHex[] = "0123456789ABCDEF";
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    size_t left = strlen(source);
    iconv_t cd = iconv_open("utf8", "gbk");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter: ASCII as it is, every other byte escaped.
        for (; *source; ++source) {
            if (uint8_t(*source) < 0x80)
                out += *source;
            else
                escape(uint8_t(*source));
        }
        return out;
    }
    char* in = const_cast<char*>(source);
    char chunk[16384];
    while (left > 0) {
        char* to = chunk;
        size_t room = sizeof chunk;
        size_t result = iconv(cd, &in, &left, &to, &room);
        out.append(chunk, size_t(to - chunk));
        if (result != size_t(-1) || errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a lead byte at the very end): show the byte, go on.
        escape(uint8_t(*in));
        ++in;
        --left;
    }
    iconv_close(cd);
    return out;
}

std::string toTraditionalUtf8(const std::string& utf8)
{
    if (toTraditional == kNoConverter)
        return utf8;
    char* converted = opencc_convert_utf8(toTraditional, utf8.c_str(), utf8.size());
    if (!converted)
        return utf8;
    std::string out = converted;
    opencc_convert_utf8_free(converted);
    return out;
}

void toSimplifiedGbk(const char* source, char* destination, size_t capacity)
{
    convertChinese("gbk", toSimplified, "gbk", source, destination, capacity);
}

void toTraditionalGbk(const char* source, char* destination, size_t capacity)
{
    convertChinese("gbk", toTraditional, "gbk", source, destination, capacity);
}

void gbkToTraditionalBig5(const char* source, char* destination, size_t capacity)
{
    convertChinese("gbk", simplifiedToBig5, "big5", source, destination, capacity);
}

void big5ToSimplifiedGbk(const char* source, char* destination, size_t capacity)
{
    convertChinese("big5", big5ToSimplified, "gbk", source, destination, capacity);
}

namespace {

std::string convertUtf8(opencc_t converter, const std::string& utf8)
{
    if (converter == kNoConverter || utf8.empty())
        return utf8;
    char* converted = opencc_convert_utf8(converter, utf8.data(), utf8.size());
    if (!converted)
        return utf8;
    std::string result = converted;
    opencc_convert_utf8_free(converted);
    return result;
}

} // namespace

std::string big5PairToSimplifiedUtf8(const std::string& utf8)
{
    return convertUtf8(big5ToSimplified, utf8);
}

std::string big5PairToTraditionalUtf8(const std::string& utf8)
{
    return convertUtf8(simplifiedToBig5, utf8);
}

void toUnicodeText(const char* source, uint16_t* destination, size_t capacityBytes)
{
    // Whole units only, so that a zero unit always ends the result.
    capacityBytes &= ~size_t(1);
    if (!destination || capacityBytes < 2)
        return;
    memset(destination, 0, capacityBytes);
    if (!source)
        return;
    char* bytes = reinterpret_cast<char*>(destination);
    size_t length = strlen(source);
    if (length == 1) {
        if (capacityBytes >= 4)
            destination[0] = uint8_t(source[0]);
        return;
    }
    if (Language != 0) {
        // One character: a 4-byte scratch holds exactly one 3-byte UTF-8 character.
        char scratch[4];
        convertEncoding("gbk", "utf8", source, length, scratch, sizeof scratch);
        char* converted = nullptr;
        if (toTraditional != kNoConverter)
            converted = opencc_convert_utf8(toTraditional, scratch, strlen(scratch));
        const char* text = converted ? converted : scratch;
        convertEncoding("utf8", "unicode", text, strlen(text), bytes, capacityBytes - 1);
        if (converted)
            opencc_convert_utf8_free(converted);
        return;
    }
    convertEncoding("gbk", "unicode", source, length, bytes, capacityBytes - 1);
}
