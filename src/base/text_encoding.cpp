#include "base/text_encoding.h"

#include "base/log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <opencc/Config.hpp>
#include <opencc/Converter.hpp>
#include <opencc/Exception.hpp>
#include <opencc/opencc.h>
#include <string>
#include <vector>

int Language;

namespace {

// An open OpenCC converter, or null.
using Converter = opencc::ConverterPtr;

// "zht2zhs.ini": traditional to simplified; "zhs2zht.ini": simplified to traditional.
Converter toSimplified;
Converter toTraditional;
// The Big5 pair (save-game text fields, talk texts) converts with the Taiwan
// standard forms, the ones Big5 holds: the general traditional forms include
// characters Big5 lacks (为 would become 爲), and a field converted to Big5
// would be cut at the first of them.
Converter big5ToSimplified;
Converter simplifiedToBig5;
constexpr const char* kBig5ToSimplifiedConfig = "tw2s.json";
constexpr const char* kSimplifiedToBig5Config = "s2tw.json";

// Warned about converters that cannot be opened (once per run).
bool warnedMissingConverter = false;

// The four converters in their opening order, and why the first that could
// not be opened failed.
struct ConverterSet {
    Converter toSimplified, toTraditional, big5ToSimplified, simplifiedToBig5;
    std::string failedName;
    std::string failure;
};

// Opens the converters that `open` does not hold yet.  One configuration
// object opens them all, so that a dictionary two of them use (the
// simplified-to-traditional phrases are the largest) is read once.
ConverterSet openConverters(const ConverterSet& open)
{
    ConverterSet set;
    opencc::Config config;
    auto openOne = [&](const Converter& have, const char* name) -> Converter {
        if (have)
            return have;
        const char* file = chineseConverterConfig(name);
        try {
            return config.NewFromFile(file);
        } catch (opencc::Exception& e) {
            if (set.failedName.empty())
                set.failedName = file, set.failure = e.what();
        } catch (std::exception& e) {
            if (set.failedName.empty())
                set.failedName = file, set.failure = e.what();
        }
        return nullptr;
    };
    set.toSimplified = openOne(open.toSimplified, "zht2zhs.ini");
    set.toTraditional = openOne(open.toTraditional, "zhs2zht.ini");
    set.big5ToSimplified = openOne(open.big5ToSimplified, kBig5ToSimplifiedConfig);
    set.simplifiedToBig5 = openOne(open.simplifiedToBig5, kSimplifiedToBig5Config);
    return set;
}

// Runs OpenCC over UTF-8 text as its C interface does: the text up to its
// first NUL within `length`, the result up to its first NUL.  False when the
// converter is not open or the conversion fails.
bool runConverter(const Converter& converter, const char* text, size_t length, std::string& result)
{
    if (!converter)
        return false;
    try {
        std::string input(length, '\0');
        strncpy(input.data(), text, length);
        result = converter->Convert(input);
    } catch (opencc::Exception&) {
        return false;
    } catch (std::exception&) {
        return false;
    }
    result.resize(strlen(result.c_str()));
    return true;
}

// Source encoding -> UTF-8 -> characters converted -> target encoding.  When
// the character conversion is unavailable or fails, the UTF-8 text goes on
// unchanged, so the result keeps the source's characters instead of being empty.
void convertChinese(const char* from, const Converter& converter, const char* to, const char* source,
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
    std::string converted;
    if (runConverter(converter, text, strlen(text), converted))
        text = converted.c_str();
    convertEncoding("utf8", to, text, strlen(text), destination, capacity);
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

// Converts `length` source bytes with `cd` piece by piece: `converted(out,
// outLength, in, inLength)` gets each run that converted, with the source
// bytes it came from; `refused(at, left)` each place where what follows does
// not convert (or is cut off at the end), and answers how many bytes to pass
// over there (at least 1).  Time linear in the length.
template <class Converted, class Refused>
void convertInPieces(iconv_t cd, const char* source, size_t length, Converted converted, Refused refused)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
    char* in = const_cast<char*>(source);
    size_t left = length;
    char chunk[16384];
    while (left > 0) {
        const char* start = in;
        char* to = chunk;
        size_t room = sizeof chunk;
        const size_t result = iconv(cd, &in, &left, &to, &room);
        converted(chunk, size_t(to - chunk), start, size_t(in - start));
        if (result != size_t(-1) || errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL: a sequence cut off at the very end.
        const size_t skipped = std::min(std::max<size_t>(refused(in, left), 1), left);
        in += skipped;
        left -= skipped;
    }
}

// Bytes of the UTF-8 sequence at `text` (within `left`), 0 when none starts there.
size_t utf8SequenceBytes(const unsigned char* text, size_t left)
{
    const unsigned char lead = text[0];
    const size_t bytes = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                         : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (bytes == 0 || bytes > left)
        return 0;
    for (size_t k = 1; k < bytes; ++k)
        if ((text[k] & 0xC0) != 0x80)
            return 0;
    // No overlong forms, surrogates or code points past U+10FFFF.
    if ((lead == 0xE0 && text[1] < 0xA0) || (lead == 0xED && text[1] >= 0xA0) || (lead == 0xF0 && text[1] < 0x90) ||
        (lead == 0xF4 && text[1] >= 0x90))
        return 0;
    return bytes;
}

bool isUtf8(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        const size_t step = utf8SequenceBytes(bytes + at, text.size() - at);
        if (step == 0)
            return false;
        at += step;
    }
    return true;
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
    const ConverterSet set = openConverters({toSimplified, toTraditional, big5ToSimplified, simplifiedToBig5, {}, {}});
    toSimplified = set.toSimplified;
    toTraditional = set.toTraditional;
    big5ToSimplified = set.big5ToSimplified;
    simplifiedToBig5 = set.simplifiedToBig5;
    if (!set.failedName.empty() && !warnedMissingConverter) {
        warnedMissingConverter = true;
        logWarning("Warning: cannot open the Chinese converter %s (%s); texts keep their characters.\n",
                 set.failedName.c_str(), set.failure.c_str());
    }
    return toSimplified && toTraditional && big5ToSimplified && simplifiedToBig5;
}

void closeChineseConverters()
{
    toSimplified = nullptr;
    toTraditional = nullptr;
    big5ToSimplified = nullptr;
    simplifiedToBig5 = nullptr;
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
    const iconv_t cd = converterFor("gbk", "utf8");
    if (cd == kNoIconv) {
        // No converter: ASCII as it is, every other byte escaped.
        for (; *source; ++source) {
            if (uint8_t(*source) < 0x80)
                out += *source;
            else
                escape(uint8_t(*source));
        }
        return out;
    }
    convertInPieces(
        cd, source, strlen(source), [&out](const char* converted, size_t bytes, const char*, size_t) {
            out.append(converted, bytes);
        },
        [&escape](const char* at, size_t) {
            escape(uint8_t(*at)); // show the byte, go on
            return size_t(1);
        });
    return out;
}

std::string readableGbkText(const std::string& text)
{
    const iconv_t fromGbk = converterFor("gbk", "utf8");
    if (fromGbk == kNoIconv)
        return text;
    // GBK as it is, each byte outside a GBK character as '?'.
    std::string gbk;
    bool whole = true;
    convertInPieces(
        fromGbk, text.data(), text.size(),
        [&gbk](const char*, size_t, const char* source, size_t bytes) { gbk.append(source, bytes); },
        [&gbk, &whole](const char*, size_t) {
            gbk += '?';
            whole = false;
            return size_t(1);
        });
    const iconv_t toGbk = converterFor("utf8", "gbk");
    if (whole || !isUtf8(text) || toGbk == kNoIconv)
        return gbk;
    // UTF-8, each character GBK lacks as '?'.
    std::string converted;
    convertInPieces(
        toGbk, text.data(), text.size(),
        [&converted](const char* out, size_t bytes, const char*, size_t) { converted.append(out, bytes); },
        [&converted](const char* at, size_t left) {
            converted += '?';
            return utf8SequenceBytes(reinterpret_cast<const unsigned char*>(at), left);
        });
    return converted;
}

std::string toTraditionalUtf8(const std::string& utf8)
{
    std::string out;
    return runConverter(toTraditional, utf8.c_str(), utf8.size(), out) ? out : utf8;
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

std::string convertUtf8(const Converter& converter, const std::string& utf8)
{
    std::string result;
    if (utf8.empty() || !runConverter(converter, utf8.data(), utf8.size(), result))
        return utf8;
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
        std::string converted;
        const char* text = runConverter(toTraditional, scratch, strlen(scratch), converted) ? converted.c_str() : scratch;
        convertEncoding("utf8", "unicode", text, strlen(text), bytes, capacityBytes - 1);
        return;
    }
    convertEncoding("gbk", "unicode", source, length, bytes, capacityBytes - 1);
}
