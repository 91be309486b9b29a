// The grid routines of the data forms and the fill pattern.
#include "support/viewer_fixture.h"

#include "grid.h"
#include "grid_fill.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A grid of rows of cells, row 0 the header.
Grid gridOf(const std::vector<std::vector<WideText>>& rows)
{
    Grid grid;
    grid.SetRowCount(int(rows.size()));
    grid.SetColCount(rows.empty() ? 0 : int(rows[0].size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            grid.SetCell(int(c), int(r), rows[r][c]);
    grid.FixedRows = rows.size() > 1 ? 1 : 0;
    return grid;
}

std::vector<WideText> column(const Grid& grid, int c)
{
    std::vector<WideText> cells;
    for (int r = 1; r < grid.RowCount(); ++r)
        cells.push_back(grid.Cell(c, r));
    return cells;
}

std::vector<WideText> header(const Grid& grid)
{
    std::vector<WideText> cells;
    for (int c = 0; c < grid.ColCount(); ++c)
        cells.push_back(grid.Cell(c, 0));
    return cells;
}

class GridTest : public ViewerTest {};

} // namespace

TEST_F(GridTest, FindStepsFromMatchingRowToMatchingRow)
{
    Grid grid = gridOf({{u"序号", u"名称", u"说明"},
                        {u"0", u"长剑", u"剑"},
                        {u"1", u"短刀", u"刀"},
                        {u"2", u"剑谱", u"剑谱剑"},
                        {u"3", u"木剑", u""}});
    struct Step {
        WideText text;
        bool found;
        int row, col;
    };
    const Step steps[] = {
        {u"剑", true, 1, 1},   // from the header: the first data row
        {u"剑", true, 3, 1},   // the next matching row, not the second match in row 1
        {u"剑", true, 4, 1},
        {u"剑", true, 1, 1},   // wraps to the first data row
        {u"刀", true, 2, 1},
        {u"名称", false, 2, 1}, // only in the header: not found, the selection stays
        {u"短", true, 2, 1},    // the only match is the current row: it stays selected
        {u"没有", false, 2, 1},
    };
    for (const Step& step : steps) {
        recorder.messages.clear();
        EXPECT_EQ(FindInGrid(grid, step.text), step.found) << u8(step.text);
        EXPECT_EQ(grid.Row, step.row) << u8(step.text);
        EXPECT_EQ(grid.Col, step.col) << u8(step.text);
        EXPECT_EQ(recorder.texts(), step.found ? std::vector<std::string>{}
                                               : std::vector<std::string>{"在当前表格中没有找到查找的内容！"});
    }
    // Characters, not GBK bytes: the bytes of "谱剑" (C6 D7 BD A3) hold those of
    // "捉" (D7 BD) across its two characters.
    Grid bytes = gridOf({{u"a"}, {u"谱剑"}});
    EXPECT_FALSE(FindInGrid(bytes, u"捉"));
    Grid empty = gridOf({{u"a"}});
    EXPECT_FALSE(FindInGrid(empty, u"a"));
}

TEST_F(GridTest, HeaderClicksSortByTheRightKind)
{
    struct Case {
        const char* name;
        std::vector<WideText> cells; // the column's data cells
        std::vector<WideText> sorted;
    };
    const Case cases[] = {
        {"numbers", {u"12", u"9", u"10", u"-3"}, {u"-3", u"9", u"10", u"12"}},
        {"percentages", {u"50%", u"5%", u"100%"}, {u"5%", u"50%", u"100%"}},
        {"an empty first row", {u"", u"7", u"", u"2"}, {u"", u"", u"2", u"7"}},
        {"names under an empty first row", {u"", u"b", u"A"}, {u"", u"A", u"b"}},
        {"names", {u"b", u"C", u"a"}, {u"a", u"b", u"C"}},
        {"a name among numbers", {u"12", u"x", u"3"}, {u"12", u"3", u"x"}},
        {"a lone minus among numbers", {u"+5", u"-", u"3"}, {u"+5", u"-", u"3"}},
        {"signed numbers", {u"+5", u"-7", u"3"}, {u"-7", u"3", u"+5"}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<WideText>> rows = {{u"key", u"order"}};
        for (size_t i = 0; i < c.cells.size(); ++i)
            rows.push_back({c.cells[i], IntToWide(long(i))});
        Grid grid = gridOf(rows);
        GridHeaderClick(grid, 0, compareTextPlain);
        EXPECT_EQ(column(grid, 0), c.sorted) << c.name;
        EXPECT_EQ(grid.Row, 1) << c.name;
    }
}

TEST_F(GridTest, SortsKeepTheOrderOfEqualKeysAndMoveWholeRows)
{
    Grid grid = gridOf({{u"k", u"v"}, {u"2", u"a"}, {u"1", u"b"}, {u"2", u"c"}, {u"1", u"d"}});
    SortGrid(grid, 0, SortMode::Numeric, compareTextPlain);
    EXPECT_EQ(column(grid, 1), (std::vector<WideText>{u"b", u"d", u"a", u"c"}));
    // A second click sorts ascending again: nothing moves.
    GridHeaderClick(grid, 0, compareTextPlain);
    EXPECT_EQ(column(grid, 1), (std::vector<WideText>{u"b", u"d", u"a", u"c"}));
    // Beside the columns: nothing happens.
    GridHeaderClick(grid, 2, compareTextPlain);
    GridHeaderClick(grid, -1, compareTextPlain);
    EXPECT_EQ(column(grid, 1), (std::vector<WideText>{u"b", u"d", u"a", u"c"}));
    // The injected order decides text sorts.
    SortGrid(grid, 1, SortMode::Text, [](const WideText& a, const WideText& b) { return b.compare(a); });
    EXPECT_EQ(column(grid, 1), (std::vector<WideText>{u"d", u"c", u"b", u"a"}));
    EXPECT_EQ(CompareCells(u"9", u"10", SortMode::Numeric, nullptr), -1);
    EXPECT_EQ(CompareCells(u"x", u"0", SortMode::Numeric, nullptr), 0);
}

TEST_F(GridTest, UniformColumnsAndZeroCells)
{
    // With one data row nothing is removed.
    Grid one = gridOf({{u"a", u"b"}, {u"1", u"1"}});
    DeleteUniformColumns(one);
    EXPECT_EQ(one.ColCount(), 2);
    // A column holding one value in every data row goes, whatever its header.
    Grid grid = gridOf({{u"序号", u"名称", u"全同", u"不同", u"空"},
                        {u"0", u"甲", u"5", u"1", u""},
                        {u"1", u"乙", u"5", u"2", u""},
                        {u"2", u"丙", u"5", u"3", u""}});
    DeleteUniformColumns(grid);
    EXPECT_EQ(header(grid), (std::vector<WideText>{u"序号", u"名称", u"不同"}));

    // "0" is emptied in columns 2 on only.
    Grid zeros = gridOf({{u"a", u"b", u"c", u"d"}, {u"0", u"0", u"0", u"10"}, {u"1", u"0", u"0", u"0 "}});
    ReplaceCellText(zeros, u"0", u"");
    EXPECT_EQ(column(zeros, 0), (std::vector<WideText>{u"0", u"1"}));
    EXPECT_EQ(column(zeros, 1), (std::vector<WideText>{u"0", u"0"}));
    EXPECT_EQ(column(zeros, 2), (std::vector<WideText>{u"", u""}));
    EXPECT_EQ(column(zeros, 3), (std::vector<WideText>{u"10", u"0 "}));
    Grid narrow = gridOf({{u"a", u"b"}, {u"0", u"0"}});
    ReplaceCellText(narrow, u"0", u"");
    EXPECT_EQ(column(narrow, 1), (std::vector<WideText>{u"0"}));

    // DeleteColumn counts from 1.
    Grid three = gridOf({{u"a", u"b", u"c"}});
    DeleteColumn(three, 2);
    EXPECT_EQ(header(three), (std::vector<WideText>{u"a", u"c"}));
    DeleteColumn(three, 3);
    DeleteColumn(three, 0);
    EXPECT_EQ(header(three), (std::vector<WideText>{u"a", u"c"}));
}

TEST_F(GridTest, WidthsCountGbkBytesOfTheLongestLine)
{
    Grid grid = gridOf({{u"名称", u"ab", u"x"},
                        {u"长剑", u"第一行\r\n第二行较长", u""},
                        {u"a", u"b", u""}});
    EXPECT_EQ(MaxCellWidth(grid, 0, 0), 4);
    EXPECT_EQ(MaxCellWidth(grid, 1, 0), 10);
    EXPECT_EQ(MaxCellWidth(grid, 1, 2), 1);
    AutoSizeColumns(grid);
    EXPECT_EQ(grid.ColWidth(0), 27);
    EXPECT_EQ(grid.ColWidth(1), 63);
    EXPECT_EQ(grid.ColWidth(2), 9);
    AutoSizeColumnsWide(grid);
    EXPECT_EQ(grid.ColWidth(1), 73);
}

TEST_F(GridTest, CellsAreDrawnByTheirColumn)
{
    Grid grid = gridOf({{u"名称", u"效果说明", u"剧情对话"},
                        {u"a\r\nb", u"长文\r\n两行", u" "},
                        {u" ", u"短", u"x"}});
    EXPECT_EQ(DrawStyleOf(grid, 0, 1).align, CellAlign::Centre);
    EXPECT_TRUE(DrawStyleOf(grid, 0, 1).wrapped);
    EXPECT_EQ(DrawStyleOf(grid, 0, 2).align, CellAlign::Plain);
    EXPECT_EQ(DrawStyleOf(grid, 1, 0).align, CellAlign::Centre); // the header of a text column
    EXPECT_EQ(DrawStyleOf(grid, 1, 1).align, CellAlign::Left);
    EXPECT_TRUE(DrawStyleOf(grid, 1, 1).wrapped);
    EXPECT_FALSE(DrawStyleOf(grid, 1, 2).wrapped);
    EXPECT_EQ(DrawStyleOf(grid, 2, 1).align, CellAlign::Left);
    // The headers are compared as shown.
    gameTables.Language = 2;
    Grid traditional = gridOf({{u"被動效果說明"}, {u"x"}});
    EXPECT_EQ(DrawStyleOf(traditional, 0, 1).align, CellAlign::Left);
}

TEST_F(GridTest, TheFillPatternEndsWithItsCleanUp)
{
    Grid grid;
    StartGridFill(grid, {u"秘籍种类", u"物品序号", u"物品名称", u"加攻击", u"需性别"});
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(u8(TabCaption(u"拳掌", grid)), "拳掌(0)");
    FinishGridFill(grid);
    EXPECT_EQ(grid.FixedRows, 0); // no data rows: no fixed row
    AppendGridRow(grid, {u"拳掌", u"0", u"拳经", u"0", u"男"});
    AppendGridRow(grid, {u"剑法", u"7", u"剑谱", u"5", u"男"});
    FinishGridFill(grid);
    EXPECT_EQ(grid.FixedRows, 1);
    EXPECT_EQ(header(grid), (std::vector<WideText>{u"秘籍种类", u"物品序号", u"物品名称", u"加攻击"}));
    EXPECT_EQ(column(grid, 1), (std::vector<WideText>{u"0", u"7"}));
    EXPECT_EQ(column(grid, 3), (std::vector<WideText>{u"", u"5"}));
    EXPECT_EQ(grid.ColWidth(0), 8 * 6 + 3);
    EXPECT_EQ(u8(TabCaption(u"拳掌", grid)), "拳掌(2)");

    Grid kept;
    StartGridFill(kept, {u"a", u"b", u"c"});
    for (int i = 0; i < 3; ++i)
        AppendGridRow(kept, {u"0", u"0", u"0"});
    FinishGridFill(kept, {false, false, WidthRule::Wide});
    EXPECT_EQ(kept.ColCount(), 3);
    EXPECT_EQ(column(kept, 2), (std::vector<WideText>{u"0", u"0", u"0"}));
    EXPECT_EQ(kept.ColWidth(0), 10);
    gameTables.Language = 2;
    EXPECT_EQ(u8(TabCaption(u"剑术", kept)), "劍術(3)");
}

TEST_F(GridTest, MovedColumnsTakeTheirCellsAndWidths)
{
    Grid grid = gridOf({{u"a", u"b", u"c"}, {u"1", u"2", u"3"}});
    grid.SetColWidth(0, 11);
    grid.MoveColumn(0, 2);
    EXPECT_EQ(header(grid), (std::vector<WideText>{u"b", u"c", u"a"}));
    EXPECT_EQ(column(grid, 2), (std::vector<WideText>{u"1"}));
    EXPECT_EQ(grid.ColWidth(2), 11);
}

TEST_F(GridTest, TsvEscapesWhatWouldBreakALine)
{
    Grid grid = gridOf({{u"a\tb", u"c\\d"}, {u"两行\r\n文字", u"\n"}});
    std::ostringstream out;
    WriteGridTsv(grid, out);
    EXPECT_EQ(out.str(), "a\\tb\tc\\\\d\n两行\\n文字\t\\n\n");
}
