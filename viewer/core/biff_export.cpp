/*
 * Builds the worksheet in memory as one string and then writes it out in a single step.
 * BiffWorksheet walks the cells, cellBytes converts and cuts each text, and WriteXlsLabel frames
 * it as a record, checking the length again because it can also be called on its own.
 */
#include "biff_export.h"

#include "files/atomic_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

void word(std::string& out, uint16_t value)
{
    out += char(value & 0xFF);
    out += char(value >> 8);
}

// The GBK bytes of a cell, cut to the record's limit between characters.
std::string cellBytes(const WideText& text)
{
    size_t bytes = 0, units = 0;
    for (; units < text.size(); ++units) {
        const size_t length = size_t(GbkUnitLength(text[units]));
        if (bytes + length > kBiffTextLimit)
            break;
        bytes += length;
    }
    return WideToGbk(units == text.size() ? text : text.substr(0, units));
}

} // namespace

void WriteXlsLabel(std::string& out, uint16_t row, uint16_t column, const std::string& gbkText)
{
    const std::string& text = gbkText;
    size_t length = std::min(text.size(), kBiffTextLimit);
    // Never end inside a two-byte character: walk the text's characters.
    size_t at = 0;
    while (at < length) {
        // A byte from 0x81 up leads a two-byte character. One starting at offset 65526 would end
        // at 65528, past the limit, so the text stops before it.
        const size_t step = uint8_t(text[at]) >= 0x81 && at + 1 < text.size() ? 2 : 1;
        if (at + step > length)
            break;
        at += step;
    }
    length = at;
    word(out, 0x0204);
    // At most 65527 + 8 = 65535, the largest value a word holds.
    word(out, uint16_t(length + 8));
    word(out, row);
    word(out, column);
    word(out, 0);
    word(out, uint16_t(length));
    out.append(text, 0, length);
}

std::string BiffWorksheet(const Grid& grid)
{
    std::string out;
    for (uint16_t value : {0x0809, 8, 0, 0x0010, 0, 0})
        word(out, value);
    // Indexes end at 65535, so the casts to uint16_t below keep them whole.
    const int columns = std::min(grid.ColCount(), 65536);
    const int rows = std::min(grid.RowCount(), 65536);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            WriteXlsLabel(out, uint16_t(r), uint16_t(c), cellBytes(grid.Cell(c, r)));
    word(out, 0x000A);
    word(out, 0);
    return out;
}

bool SaveGridAsXls(const Grid& grid, const std::string& fileName, std::string* error)
{
    const std::string bytes = BiffWorksheet(grid);
    // Cleared so that a reason left by an earlier call is not reported.
    errno = 0;
    if (writeFileAtomically(fileName, bytes.data(), bytes.size()))
        return true;
    if (error)
        *error = errno ? strerror(errno) : "the file cannot be written";
    return false;
}
