#include "support/hostile_fonts.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace {

// Big-endian words, as TrueType stores them.
void put16(std::string& out, uint32_t value)
{
    out += char(value >> 8);
    out += char(value);
}

void put32(std::string& out, uint32_t value)
{
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

constexpr int kUnitsPerEm = 1000;
// The points of the long outline: as many as two of them pass the 32,767
// points an outline of the font library holds.
constexpr uint32_t kManyPoints = 20000;
// The control values of the slow font, and the loops of its glyph's program.
constexpr uint32_t kSlowControlValues = 32000;
constexpr uint32_t kSlowLoops = 3000;

// Simple-glyph point flags.
constexpr uint8_t kOnCurve = 0x01;
constexpr uint8_t kRepeat = 0x08;
constexpr uint8_t kXSame = 0x10;
constexpr uint8_t kYSame = 0x20;

// A simple glyph: the box (100, 0) - (900, 700) and, when `extra` is not 0,
// a second contour of `extra` points all at the box's middle; then its
// instructions.
std::string simpleGlyph(uint32_t extra, const std::string& instructions)
{
    std::string g;
    put16(g, extra != 0 ? 2 : 1);
    put16(g, 100), put16(g, 0), put16(g, 900), put16(g, 700);
    put16(g, 3);
    if (extra != 0)
        put16(g, 3 + extra);
    put16(g, uint32_t(instructions.size()));
    g += instructions;
    // The box's four points with word deltas, clockwise.
    const int16_t boxX[4] = {100, 0, 800, 0}, boxY[4] = {0, 700, 0, -700};
    std::string flags(4, char(kOnCurve)), xs, ys;
    for (int i = 0; i < 4; ++i) {
        put16(xs, uint16_t(boxX[i]));
        put16(ys, uint16_t(boxY[i]));
    }
    if (extra != 0) {
        // The first extra point moves to the middle; the others stay there,
        // their flags repeated 256 at a time.
        flags += char(kOnCurve);
        put16(xs, uint16_t(int16_t(500 - 900)));
        put16(ys, uint16_t(int16_t(350 - 0)));
        for (uint32_t left = extra - 1; left > 0;) {
            const uint32_t run = left < 256 ? left : 256;
            flags += char(kOnCurve | kXSame | kYSame | kRepeat);
            flags += char(run - 1);
            left -= run;
        }
    }
    g += flags + xs + ys;
    if (g.size() % 2 != 0)
        g += '\0';
    return g;
}

// A composite glyph of `glyph` twice, both in place.
std::string compositeOfTwo(uint16_t glyph)
{
    constexpr uint16_t kXYValues = 0x0002, kMoreComponents = 0x0020;
    std::string g;
    put16(g, 0xFFFF); // -1: a composite
    put16(g, 100), put16(g, 0), put16(g, 900), put16(g, 700);
    put16(g, kXYValues | kMoreComponents), put16(g, glyph), g += '\0', g += '\0';
    put16(g, kXYValues), put16(g, glyph), g += '\0', g += '\0';
    return g;
}

// A character map (format 4 under Windows Unicode) of each character to its
// glyph; every other character is glyph 0.
std::string characterMap(const std::map<char16_t, uint16_t>& glyphs)
{
    std::vector<std::pair<uint16_t, uint16_t>> segments; // character, glyph
    for (const auto& [character, glyph] : glyphs)
        if (character != 0xFFFF)
            segments.emplace_back(uint16_t(character), glyph);
    segments.emplace_back(0xFFFF, 0);
    const uint32_t count = uint32_t(segments.size());
    uint32_t searchRange = 2, entrySelector = 0;
    while (searchRange * 2 <= count * 2)
        searchRange *= 2, ++entrySelector;
    std::string sub;
    put16(sub, 4);
    put16(sub, 16 + 8 * count);
    put16(sub, 0);
    put16(sub, 2 * count), put16(sub, searchRange), put16(sub, entrySelector), put16(sub, 2 * count - searchRange);
    for (const auto& s : segments)
        put16(sub, s.first);
    put16(sub, 0);
    for (const auto& s : segments)
        put16(sub, s.first);
    for (const auto& s : segments)
        put16(sub, s.first == 0xFFFF ? 1 : uint16_t(s.second - s.first));
    for (size_t i = 0; i < segments.size(); ++i)
        put16(sub, 0);
    std::string table;
    put16(table, 0), put16(table, 1);
    put16(table, 3), put16(table, 1), put32(table, 12);
    return table + sub;
}

struct FontParts {
    std::vector<std::string> glyphs; // glyph 0 first
    std::map<char16_t, uint16_t> characters;
    std::string fontProgram;
    uint32_t controlValues = 0;
    uint32_t twilightPoints = 0;
    uint32_t mostPoints = 4;
    uint32_t mostInstructions = 0;
};

// The font: its tables in the order of their tags, each on four bytes.
std::string assemble(const FontParts& parts)
{
    const uint32_t glyphCount = uint32_t(parts.glyphs.size());
    std::string glyf, loca;
    for (const std::string& g : parts.glyphs) {
        put32(loca, uint32_t(glyf.size()));
        glyf += g;
    }
    put32(loca, uint32_t(glyf.size()));

    std::string head;
    put16(head, 1), put16(head, 0), put32(head, 0x00010000), put32(head, 0), put32(head, 0x5F0F3CF5);
    put16(head, 3), put16(head, kUnitsPerEm);
    head += std::string(16, '\0'); // created, modified
    put16(head, 0), put16(head, 0), put16(head, 1000), put16(head, 800);
    put16(head, 0), put16(head, 8), put16(head, 2), put16(head, 1), put16(head, 0);

    std::string hhea;
    put16(hhea, 1), put16(hhea, 0), put16(hhea, 800), put16(hhea, uint16_t(int16_t(-200))), put16(hhea, 0);
    put16(hhea, 1000), put16(hhea, 0), put16(hhea, 0), put16(hhea, 1000);
    put16(hhea, 1), put16(hhea, 0), put16(hhea, 0);
    hhea += std::string(8, '\0');
    put16(hhea, 0), put16(hhea, 1);

    std::string hmtx;
    put16(hmtx, 1000), put16(hmtx, 0);
    hmtx += std::string(2 * (glyphCount - 1), '\0');

    std::string maxp;
    put32(maxp, 0x00010000);
    put16(maxp, glyphCount);
    put16(maxp, parts.mostPoints), put16(maxp, 2); // points, contours
    put16(maxp, parts.mostPoints), put16(maxp, 4); // composite points, contours
    put16(maxp, 2), put16(maxp, parts.twilightPoints), put16(maxp, 0); // zones, twilight points, storage
    put16(maxp, 1), put16(maxp, 0), put16(maxp, 16); // function and instruction definitions, stack
    put16(maxp, parts.mostInstructions), put16(maxp, 2), put16(maxp, 1);

    std::map<std::string, std::string> tables = {
        {"cmap", characterMap(parts.characters)}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
        {"hmtx", hmtx},                           {"loca", loca}, {"maxp", maxp},
    };
    if (!parts.fontProgram.empty())
        tables["fpgm"] = parts.fontProgram;
    if (parts.controlValues != 0)
        tables["cvt "] = std::string(2 * size_t(parts.controlValues), '\0');

    const uint32_t count = uint32_t(tables.size());
    uint32_t searchRange = 16, entrySelector = 0;
    while (searchRange * 2 <= count * 16)
        searchRange *= 2, ++entrySelector;
    std::string font;
    put32(font, 0x00010000);
    put16(font, count), put16(font, searchRange), put16(font, entrySelector), put16(font, count * 16 - searchRange);
    std::string data;
    uint32_t offset = 12 + 16 * count;
    for (const auto& [tag, bytes] : tables) {
        font += tag;
        put32(font, 0); // the checksum, which the font library does not check
        put32(font, offset + uint32_t(data.size()));
        put32(font, uint32_t(bytes.size()));
        data += bytes;
        data += std::string((4 - data.size() % 4) % 4, '\0');
    }
    return font + data;
}

} // namespace

std::string refusingFont(const std::u16string& drawn)
{
    FontParts parts;
    parts.glyphs = {compositeOfTwo(2), simpleGlyph(0, ""), simpleGlyph(kManyPoints, "")};
    for (char16_t c : drawn)
        parts.characters[c] = 1;
    parts.mostPoints = kManyPoints + 4;
    return assemble(parts);
}

std::string slowFont()
{
    // The glyph's program: PUSHB 0, SZP2 (the twilight zone), PUSHW 3000,
    // PUSHB 0, LOOPCALL.  The font program defines function 0 as two
    // PUSHB 0, SHZ[0]: each shifts every point of the twilight zone, which
    // the font library makes as large as twice the control values (64,000
    // points here).  It stops a glyph's loops at ten for each of its points
    // and one for each tenth control value, and a hundred for each glyph of
    // the font: 3,280 for the box, with 31 glyphs in the font.
    const std::string program = {char(0xB0), char(0x00), char(0x15), char(0xB8), char(kSlowLoops >> 8),
                                 char(kSlowLoops & 0xFF), char(0xB0), char(0x00), char(0x2A)};
    FontParts parts;
    parts.glyphs.assign(31, std::string());
    parts.glyphs[0] = simpleGlyph(0, program);
    parts.fontProgram = {char(0xB0), char(0x00), char(0x2C)};
    for (int k = 0; k < 2; ++k)
        parts.fontProgram += {char(0xB0), char(0x00), char(0x36)};
    parts.fontProgram += char(0x2D);
    parts.controlValues = kSlowControlValues;
    parts.twilightPoints = 2 * kSlowControlValues;
    parts.mostInstructions = uint32_t(program.size());
    return assemble(parts);
}

std::string boxFont()
{
    FontParts parts;
    parts.glyphs = {simpleGlyph(0, "")};
    return assemble(parts);
}
