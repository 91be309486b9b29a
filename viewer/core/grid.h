// Grid: the string grid behind every table of the data forms, and the grid
// routines the forms use to fill, tidy, sort and search their tables.
//
// Row 0 is the header row holding the column captions; data rows start at
// row 1.  Cells are addressed (column, row), both from 0.  A column keeps its
// cells and its width together, so a column moved or deleted takes both.
#pragma once

#include "wide_text.h"

#include <cstdint>
#include <functional>
#include <vector>

class Grid {
public:
    static constexpr int kDefaultColWidth = 64;
    static constexpr int kDefaultRowHeight = 24;

    // One column and one row, no fixed rows, nothing selected.
    Grid();

    int ColCount() const { return int(columns_.size()); }
    int RowCount() const { return rowCount_; }
    // Changing a count keeps the cells that stay; new cells are empty, new
    // columns and rows have the default size.  Counts below 0 count as 0.
    void SetColCount(int count);
    void SetRowCount(int count);

    int FixedRows = 0;
    // The selected cell (the current row and column).
    int Row = 0;
    int Col = 0;

    const WideText& Cell(int col, int row) const;
    void SetCell(int col, int row, WideText text);

    int ColWidth(int col) const;
    void SetColWidth(int col, int width);
    int RowHeight(int row) const;
    void SetRowHeight(int row, int height);

    // Removes the column with 0-based index `col` (cells and width).
    void RemoveColumn(int col);
    // Moves a column to another index, the others closing up.
    void MoveColumn(int from, int to);
    // Puts the data rows (from row 1) in the order of `order`, which lists
    // every data row once.
    void ReorderRows(const std::vector<int>& order);

private:
    struct Column {
        std::vector<WideText> cells;
        int width = kDefaultColWidth;
    };
    std::vector<Column> columns_;
    std::vector<int> rowHeights_;
    int rowCount_ = 0;
};

// Compares two texts as the user's locale orders them, case-insensitively:
// below 0, 0 or above 0.  The program passes the toolkit's collation.
using TextCompare = std::function<int(const WideText&, const WideText&)>;
// A comparison by code units without regard to ASCII case, for runs without
// the toolkit.
int compareTextPlain(const WideText& a, const WideText& b);

enum class SortMode { Text, Numeric };

// The integer a cell begins with (an optional sign, then digits; "50%" is 50),
// or false when it does not begin with one.  Out-of-range values are clamped.
bool LeadingInteger(const WideText& text, long long& value);

// Selects the next cell whose text contains `text`, searching the data rows
// after the current one, then from the first data row up to the current one;
// within a row, columns from left to right.  Shows "在当前表格中没有找到查找的内容！"
// and returns false when nothing matches (the selection stays).
bool FindInGrid(Grid& grid, const WideText& text);

// Sorts by a clicked header column (nothing for a column outside the grid):
// numerically when row 1 of the column looks numeric or is empty and every
// non-empty data cell begins with an integer; as text otherwise.
void GridHeaderClick(Grid& grid, int column, const TextCompare& compare);
// Sorts the data rows ascending by one column, keeping the order of equal
// keys, and selects the first data row.
void SortGrid(Grid& grid, int column, SortMode mode, const TextCompare& compare);
int CompareCells(const WideText& a, const WideText& b, SortMode mode, const TextCompare& compare);

// The longest text of a column from `firstRow` on, in GBK bytes; a text with
// CR LF counts by its longest line.
int MaxCellWidth(const Grid& grid, int column, int firstRow);
// Width = longest text x 6 + 3 pixels, one or every column.
void AutoSizeColumn(Grid& grid, int column);
void AutoSizeColumns(Grid& grid);
// Width = longest text x 7 + 3 pixels.
void AutoSizeColumnWide(Grid& grid, int column);
void AutoSizeColumnsWide(Grid& grid);

// Removes the k-th column (0-based index k - 1); nothing when k is not 1 to
// the column count.
void DeleteColumn(Grid& grid, int k);
// Removes the column with index `column` when every row from 2 on holds the
// text of row 1.
void DeleteColumnIfUniform(Grid& grid, int column);
// The above for every column, last first, on a grid of three rows or more.
void DeleteUniformColumns(Grid& grid);
// In columns 2 on and the data rows, a cell whose whole text is `oldText`
// gets `newText`; nothing on a grid of two columns or fewer.
void ReplaceCellText(Grid& grid, const WideText& oldText, const WideText& newText);

// How a cell is drawn: a cell holding a single blank keeps the grid's own
// drawing; data cells of a text column (its header contains "效果说明" or "对话")
// are left-aligned, every other cell centred; a text with CR LF is wrapped.
enum class CellAlign { Plain, Left, Centre };
struct CellStyle {
    CellAlign align;
    bool wrapped;
};
CellStyle DrawStyleOf(const Grid& grid, int column, int row);
// Whether a column is a text column.
bool IsTextColumn(const Grid& grid, int column);
