/*
 * Converts the viewer's UTF-16 texts to and from Big5, GBK and UTF-8. Both code pages are decoded
 * by one iconv loop. Writing GBK and measuring its length read the same table, built on first use
 * and unchanged afterwards, so the two agree. UTF-8 is coded by hand in both directions. Malformed
 * input is not reported as an error but turns into a replacement character.
 */
#include "wide_text.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <mutex>

namespace {

// Decodes bytes of a code page to UTF-16LE units; an undecodable byte becomes
// '?' and the walk goes on at the next byte.
WideText decodeCodePage(const char* codePage, const char* bytes, size_t length)
{
    WideText result;
    if (length == 0)
        return result;
    // Naming the byte order keeps iconv from writing a byte order mark and fixes how the bytes are
    // joined below.
    iconv_t cd = iconv_open("UTF-16LE", codePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without a converter ASCII survives and each other byte becomes '?', so a two-byte
        // character shows as two of them.
        for (size_t i = 0; i < length; ++i)
            result += uint8_t(bytes[i]) < 0x80 ? char16_t(bytes[i]) : u'?';
        return result;
    }
    char* in = const_cast<char*>(bytes);
    size_t inLeft = length;
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
        const size_t produced = sizeof buffer - outLeft;
        // Units converted before a failure are kept first, so the '?' added below lands in its
        // right place. Joining the bytes by shifts works on hosts of either byte order.
        for (size_t i = 0; i + 1 < produced; i += 2)
            result += char16_t(uint8_t(buffer[i]) | uint8_t(buffer[i + 1]) << 8);
        // E2BIG only means that the buffer is full: iconv has moved `in` and `inLeft` on, and the
        // next round continues with an empty buffer.
        if (done == size_t(-1) && errno != E2BIG) {
            // EILSEQ or an incomplete character at the end: one byte becomes '?'.
            result += u'?';
            ++in;
            --inLeft;
            // Puts the converter back into its initial state before it goes on behind the skipped
            // byte.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return result;
}

// GBK bytes of every UTF-16 unit: the bytes in the low 16 bits, the length in
// the bits above.  Made once, on first use.
struct GbkTable {
    std::array<uint32_t, 0x10000> entries;

    GbkTable()
    {
        iconv_t cd = iconv_open("CP936", "UTF-16LE");
        for (uint32_t unit = 0; unit < 0x10000; ++unit) {
            if (unit < 0x80) {
                // 'A' is stored as 0x10041. A two-byte character keeps its first byte lowest: 中,
                // with the GBK bytes D6 D0, is 0x2D0D6.
                entries[unit] = 1u << 16 | unit;
                continue;
            }
            // Set beforehand, so each way of failing below leaves a valid one-byte entry.
            entries[unit] = 1u << 16 | '?';
            // Half of a surrogate pair cannot be converted alone; a character outside the basic
            // plane therefore becomes two '?'.
            if (cd == reinterpret_cast<iconv_t>(-1) || (unit >= 0xD800 && unit < 0xE000))
                continue;
            char source[2] = {char(unit & 0xFF), char(unit >> 8)};
            char target[4];
            char* in = source;
            size_t inLeft = 2;
            char* out = target;
            size_t outLeft = sizeof target;
            // Clears what a failed conversion of an earlier unit may have left in the shared
            // converter.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1) && inLeft == 0) {
                const size_t produced = sizeof target - outLeft;
                if (produced == 1)
                    entries[unit] = 1u << 16 | uint8_t(target[0]);
                else if (produced == 2)
                    entries[unit] = 2u << 16 | uint8_t(target[0]) | uint32_t(uint8_t(target[1])) << 8;
            }
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

const GbkTable& gbkTable()
{
    // The table takes 256 KiB on the heap and is built once, even if several threads ask for it
    // together.
    static const std::unique_ptr<GbkTable> table = std::make_unique<GbkTable>();
    return *table;
}

} // namespace

WideText Big5ToWide(const char* bytes, size_t length)
{
    if (!bytes)
        return {};
    size_t end = 0;
    // A field filled to its full width has no NUL, so the length must bound the search too.
    while (end < length && bytes[end] != 0)
        ++end;
    return decodeCodePage("CP950", bytes, end);
}

WideText GbkToWide(std::string_view bytes)
{
    return decodeCodePage("CP936", bytes.data(), bytes.size());
}

std::string WideToGbk(const WideText& text)
{
    const GbkTable& table = gbkTable();
    std::string result;
    result.reserve(text.size() * 2);
    for (char16_t unit : text) {
        const uint32_t entry = table.entries[unit];
        result += char(entry & 0xFF);
        if (entry >> 16 == 2)
            result += char((entry >> 8) & 0xFF);
    }
    return result;
}

int GbkUnitLength(char16_t unit)
{
    // ASCII is answered directly, which spares building the table for it.
    return unit < 0x80 ? 1 : int(gbkTable().entries[unit] >> 16);
}

size_t GbkLength(std::u16string_view text)
{
    const GbkTable& table = gbkTable();
    size_t length = 0;
    for (char16_t unit : text)
        length += unit < 0x80 ? 1 : table.entries[unit] >> 16;
    return length;
}

std::string WideToUtf8(std::u16string_view text)
{
    std::string result;
    // Three bytes per unit is the most that can be needed: a surrogate pair takes four bytes for
    // two units.
    result.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the second unit is then skipped.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD; // a lone surrogate
        }
        if (code < 0x80) {
            result += char(code);
        } else if (code < 0x800) {
            result += char(0xC0 | code >> 6);
            result += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            result += char(0xE0 | code >> 12);
            result += char(0x80 | ((code >> 6) & 0x3F));
            result += char(0x80 | (code & 0x3F));
        } else {
            result += char(0xF0 | code >> 18);
            result += char(0x80 | ((code >> 12) & 0x3F));
            result += char(0x80 | ((code >> 6) & 0x3F));
            result += char(0x80 | (code & 0x3F));
        }
    }
    return result;
}

WideText Utf8ToWide(std::string_view text)
{
    WideText result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // C0 and C1 could only begin overlong forms, and F5 upwards would pass 0x10FFFF, so
        // neither range counts as a lead byte.
        const uint8_t lead = uint8_t(text[i]);
        // Bytes that follow the lead byte; -1 for a byte that cannot lead.
        const int follow = lead < 0x80                  ? 0
                           : lead >= 0xC2 && lead < 0xE0 ? 1
                           : lead >= 0xE0 && lead < 0xF0 ? 2
                           : lead >= 0xF0 && lead < 0xF5 ? 3
                                                          : -1;
        uint32_t code = follow == 0 ? lead : follow == 1 ? lead & 0x1F : follow == 2 ? lead & 0x0F : lead & 0x07;
        // The whole sequence must fit into the text before the loop reads its bytes.
        bool valid = follow >= 0 && i + size_t(follow) < text.size();
        for (int k = 1; valid && k <= follow; ++k) {
            const uint8_t next = uint8_t(text[i + size_t(k)]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = code << 6 | (next & 0x3F);
        }
        // Well-formed bits can still be forbidden: E0 80 80 would be an overlong zero, and encoded
        // surrogates are refused as well.
        if (valid && ((follow == 2 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
                      (follow == 3 && (code < 0x10000 || code > 0x10FFFF))))
            valid = false;
        if (!valid) {
            result += u'\uFFFD';
            // Only one byte is skipped, so a valid character right after a broken sequence is
            // still read.
            ++i;
            continue;
        }
        i += size_t(follow) + 1;
        if (code >= 0x10000) {
            // The reverse of the pairing in WideToUtf8: 0x1F600 less 0x10000 is 0xF600, which
            // splits into D83D and DE00.
            code -= 0x10000;
            result += char16_t(0xD800 + (code >> 10));
            result += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            result += char16_t(code);
        }
    }
    return result;
}

WideText IntToWide(long long value)
{
    const std::string digits = std::to_string(value);
    // The digits and the sign are ASCII, so each byte can be widened to a unit as it is.
    return WideText(digits.begin(), digits.end());
}

WideText FirstChars(const WideText& text, size_t n)
{
    return text.substr(0, n);
}
