// The BIFF worksheet of a grid, byte by byte.
#include "support/viewer_fixture.h"

#include "biff_export.h"

#include <gtest/gtest.h>

namespace {

// Compares worksheets as raw bytes. A sheet is a chain of records, each a type word, a length word
// and a body, with a 12-byte opening record, one LABEL for each cell and a closing record of
// length 0. words() builds expected bytes, while wordAt() and labelsOf() take a finished sheet
// apart again; both directions put the low byte first. Bytes are cast to unsigned before joining,
// or values from 0x80 up would spread their sign into the high byte.
uint16_t wordAt(const std::string& bytes, size_t at)
{
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

std::string words(std::initializer_list<uint16_t> values)
{
    std::string out;
    for (uint16_t value : values) {
        out += char(value & 0xFF);
        out += char(value >> 8);
    }
    return out;
}

// The LABEL records of a worksheet: (row, column, text).
struct Label {
    uint16_t row, column;
    std::string text;
};
std::vector<Label> labelsOf(const std::string& sheet)
{
    std::vector<Label> labels;
    // Skips the opening record: 4 bytes of header and 8 of body.
    size_t at = 12;
    while (at + 4 <= sheet.size() && wordAt(sheet, at) == 0x0204) {
        const uint16_t length = wordAt(sheet, at + 2);
        const uint16_t n = wordAt(sheet, at + 10);
        // The body is 8 bytes of row, column, format and text length, then the text.
        EXPECT_EQ(length, n + 8);
        labels.push_back({wordAt(sheet, at + 4), wordAt(sheet, at + 6), sheet.substr(at + 12, n)});
        at += 4 + length;
    }
    // What is left must be exactly the closing record, so a loop that stopped early at a bad
    // record is noticed here.
    EXPECT_EQ(sheet.substr(at), words({0x000A, 0}));
    return labels;
}

} // namespace

TEST(BiffWorksheet, ColumnByColumnWithTheHeaderAndUntrimmedTexts)
{
    Grid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetCell(0, 0, u"名称");
    grid.SetCell(1, 0, u"a");
    grid.SetCell(0, 1, u" 剑 ");
    // SetCell takes column then row, but a record stores row then column. Both rows of column 0
    // come first, then column 1. Each of these Chinese characters is 2 bytes in GBK, so the first
    // text has 4 bytes and its record length is 8 + 4 = 12. The empty cell still gets a record, of
    // length 8.
    const std::string expected = words({0x0809, 8, 0, 0x0010, 0, 0}) +
                                 words({0x0204, 12, 0, 0, 0, 4}) + "\xC3\xFB\xB3\xC6" +
                                 words({0x0204, 12, 1, 0, 0, 4}) + " \xBD\xA3 " +
                                 words({0x0204, 9, 0, 1, 0, 1}) + "a" +
                                 words({0x0204, 8, 1, 1, 0, 0}) +
                                 words({0x000A, 0});
    EXPECT_EQ(BiffWorksheet(grid), expected);
}

TEST(BiffWorksheet, LongTextsAreCutAtACharacter)
{
    Grid grid;
    grid.SetRowCount(4);
    grid.SetCell(0, 0, WideText(300, u'x'));
    grid.SetCell(0, 1, WideText(35000, u'剑'));        // 70,000 bytes
    grid.SetCell(0, 2, u"a" + WideText(35000, u'剑')); // 65,527 bytes fit exactly
    grid.SetCell(0, 3, u"ab" + WideText(35000, u'剑'));
    const std::string sheet = BiffWorksheet(grid);
    EXPECT_EQ(wordAt(sheet, 12 + 2), 308);
    EXPECT_EQ(wordAt(sheet, 12 + 10), 300);
    const std::vector<Label> labels = labelsOf(sheet);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].text.size(), 300u);
    // The length word holds at most 65535, less 8 leaves 65527 for text. Two-byte characters alone
    // stop at 65526, since one more byte would be half a character. A leading "a" makes 1 + 2 *
    // 32763 = 65527, and "ab" makes 2 + 2 * 32762 = 65526.
    EXPECT_EQ(labels[1].text.size(), 65526u);
    EXPECT_EQ(labels[2].text.size(), 65527u);
    EXPECT_EQ(labels[3].text.size(), 65526u);
    EXPECT_EQ(labels[3].text.substr(0, 4), "ab\xBD\xA3");

    // A record given GBK bytes directly is cut between characters too.
    std::string out;
    WriteXlsLabel(out, 1, 2, std::string(65530, '\xBD'));
    // This record stands alone with no opening record before it, so its text length is at 10 and
    // not at 12 + 10.
    EXPECT_EQ(wordAt(out, 10), 65526);
}

TEST(BiffWorksheet, RowsPastTheWordAreNotWritten)
{
    Grid grid;
    grid.SetRowCount(65538);
    grid.SetCell(0, 65535, u"last");
    grid.SetCell(0, 65536, u"past");
    const std::vector<Label> labels = labelsOf(BiffWorksheet(grid));
    // Rows 0 to 65535 fit the row word. Row 65536 would wrap to 0 and collide with the first row.
    ASSERT_EQ(labels.size(), 65536u);
    EXPECT_EQ(labels.back().row, 65535);
    EXPECT_EQ(labels.back().text, "last");
}

TEST(BiffWorksheet, SavingReportsWhyAFileCannotBeWritten)
{
    TempDir folder;
    Grid grid;
    grid.SetCell(0, 0, u"x");
    folder.write("old.xls", "old");
    ASSERT_TRUE(SaveGridAsXls(grid, folder.file("old.xls")));
    // The old contents are replaced as a whole, with nothing left over.
    EXPECT_EQ(folder.read("old.xls"), BiffWorksheet(grid));
    folder.write("blocker", "a file");
    std::string error;
    // A plain file stands where the path needs a folder, so the file cannot be created.
    EXPECT_FALSE(SaveGridAsXls(grid, folder.file("blocker/out.xls"), &error));
    EXPECT_FALSE(error.empty());
}
