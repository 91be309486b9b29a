/*
 * Stores a string table column by column and gives the data forms their routines to fit, tidy,
 * search and sort it. Grid's cell and size methods check their indexes: outside the table a read
 * gives an empty text or 0 and a write does nothing. Every column holds one cell per row, and the
 * row heights match that count. A header click chooses a sort mode, SortGrid builds a list of row
 * numbers, and ReorderRows applies it to cells and heights.
 */
#include "grid.h"

#include "text_services.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace {

const WideText kEmpty;

} // namespace

Grid::Grid()
{
    SetColCount(1);
    SetRowCount(1);
}

void Grid::SetColCount(int count)
{
    count = std::max(count, 0);
    const size_t old = columns_.size();
    columns_.resize(size_t(count));
    // New columns need their cells at once, because Cell checks the row against rowCount_, not
    // against the column's own vector.
    for (size_t c = old; c < columns_.size(); ++c)
        columns_[c].cells.assign(size_t(rowCount_), WideText());
}

// Row, Col and FixedRows are not adjusted here, so a caller that shrinks the grid must set them,
// as StartGridFill does.
void Grid::SetRowCount(int count)
{
    rowCount_ = std::max(count, 0);
    for (Column& column : columns_)
        column.cells.resize(size_t(rowCount_));
    rowHeights_.resize(size_t(rowCount_), kDefaultRowHeight);
}

const WideText& Grid::Cell(int col, int row) const
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= rowCount_)
        return kEmpty;
    return columns_[size_t(col)].cells[size_t(row)];
}

void Grid::SetCell(int col, int row, WideText text)
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= rowCount_)
        return;
    columns_[size_t(col)].cells[size_t(row)] = std::move(text);
}

int Grid::ColWidth(int col) const
{
    return col >= 0 && col < ColCount() ? columns_[size_t(col)].width : 0;
}

void Grid::SetColWidth(int col, int width)
{
    if (col >= 0 && col < ColCount())
        columns_[size_t(col)].width = width;
}

int Grid::RowHeight(int row) const
{
    return row >= 0 && row < rowCount_ ? rowHeights_[size_t(row)] : 0;
}

void Grid::SetRowHeight(int row, int height)
{
    if (row >= 0 && row < rowCount_)
        rowHeights_[size_t(row)] = height;
}

void Grid::RemoveColumn(int col)
{
    if (col >= 0 && col < ColCount())
        columns_.erase(columns_.begin() + col);
}

void Grid::MoveColumn(int from, int to)
{
    if (from < 0 || from >= ColCount() || to < 0 || to >= ColCount() || from == to)
        return;
    Column moved = std::move(columns_[size_t(from)]);
    columns_.erase(columns_.begin() + from);
    // `to` is the index in the finished order, the moved column already being out: moving 1 to 3
    // turns A B C D into A C D B.
    columns_.insert(columns_.begin() + to, std::move(moved));
}

// Entry i of `order` names the old row that becomes row i + 1, so {3, 1, 2} brings row 3 to the
// top of the data. Texts are moved, not copied, so a row listed twice would find its text already
// gone.
void Grid::ReorderRows(const std::vector<int>& order)
{
    // A grid without rows also returns here, as no size equals -1, so row 0 exists below.
    if (int(order.size()) != rowCount_ - 1)
        return;
    // One scratch column, swapped with each column in turn.
    std::vector<WideText> cells(static_cast<size_t>(rowCount_));
    for (Column& column : columns_) {
        cells[0] = std::move(column.cells[0]);
        for (size_t i = 0; i < order.size(); ++i)
            cells[i + 1] = std::move(column.cells[size_t(order[i])]);
        column.cells.swap(cells);
    }
    std::vector<int> heights(rowHeights_.size());
    heights[0] = rowHeights_[0];
    for (size_t i = 0; i < order.size(); ++i)
        heights[i + 1] = rowHeights_[size_t(order[i])];
    rowHeights_ = std::move(heights);
}

int compareTextPlain(const WideText& a, const WideText& b)
{
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = lower(a[i]), y = lower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// `value` is set only on success: "-12%" gives -12, a lone "-" gives false.
bool LeadingInteger(const WideText& text, long long& value)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    if (at >= text.size() || text[at] < u'0' || text[at] > u'9')
        return false;
    long long number = 0;
    // The limit leaves room for one more digit. LLONG_MAX is itself above it, so a clamped number
    // stays clamped, and a negative one ends at -LLONG_MAX.
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        number = number > (LLONG_MAX - 9) / 10 ? LLONG_MAX : number * 10 + (text[at] - u'0');
    value = negative ? -number : number;
    return true;
}

bool FindInGrid(Grid& grid, const WideText& text)
{
    if (grid.ColCount() == 0 || grid.RowCount() == 0)
        return false;
    const int last = grid.RowCount() - 1;
    // With rows 0 to 5 and Row 3, the first search covers 4 to 5 and the second 1 to 3, so the
    // current row comes last.
    const int start = std::max({grid.Row + 1, grid.FixedRows, 1});
    auto search = [&](int from, int to) {
        for (int row = from; row <= to; ++row)
            for (int col = 0; col < grid.ColCount(); ++col)
                if (grid.Cell(col, row).find(text) != WideText::npos) {
                    grid.Row = row;
                    grid.Col = col;
                    return true;
                }
        return false;
    };
    if (search(start, last) || search(1, std::min(start - 1, last)))
        return true;
    ShowMsg(u"在当前表格中没有找到查找的内容！");
    return false;
}

int CompareCells(const WideText& a, const WideText& b, SortMode mode, const TextCompare& compare)
{
    if (mode == SortMode::Numeric) {
        long long x = 0, y = 0;
        if (!LeadingInteger(a, x))
            x = 0;
        if (!LeadingInteger(b, y))
            y = 0;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const int result = compare ? compare(a, b) : compareTextPlain(a, b);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

void SortGrid(Grid& grid, int column, SortMode mode, const TextCompare& compare)
{
    if (grid.RowCount() < 2)
        return;
    std::vector<int> order(size_t(grid.RowCount() - 1));
    std::iota(order.begin(), order.end(), 1);
    if (mode == SortMode::Numeric) {
        // The keys are read once.
        std::vector<long long> keys(size_t(grid.RowCount()), 0);
        for (int row : order)
            if (!LeadingInteger(grid.Cell(column, row), keys[size_t(row)]))
                keys[size_t(row)] = 0;
        // Being stable, a sort by one column and then by another leaves the first as the
        // tie-breaker.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return CompareCells(grid.Cell(column, a), grid.Cell(column, b), mode, compare) < 0;
        });
    }
    grid.ReorderRows(order);
    grid.Row = std::max(grid.FixedRows, 1);
}

void GridHeaderClick(Grid& grid, int column, const TextCompare& compare)
{
    if (column < 0 || column >= grid.ColCount())
        return;
    const WideText& first = grid.Cell(column, 1);
    bool numeric = first.empty() || LooksNumeric(first);
    // One non-empty cell without a leading integer turns the whole column to a text sort. Empty
    // cells do not, but they sort as 0, so a blank lands between -3 and 5.
    for (int row = 1; numeric && row < grid.RowCount(); ++row) {
        long long ignored;
        const WideText& cell = grid.Cell(column, row);
        numeric = cell.empty() || LeadingInteger(cell, ignored);
    }
    SortGrid(grid, column, numeric ? SortMode::Numeric : SortMode::Text, compare);
}

int MaxCellWidth(const Grid& grid, int column, int firstRow)
{
    size_t widest = 0;
    for (int row = std::max(firstRow, 0); row < grid.RowCount(); ++row) {
        const WideText& text = grid.Cell(column, row);
        if (text.find(kCrLf) == WideText::npos) {
            widest = std::max(widest, GbkLength(text));
            continue;
        }
        for (const WideText& line : SplitText(text, kCrLf))
            widest = std::max(widest, GbkLength(line));
    }
    // The cap keeps the callers' widths in range: INT_MAX / 8 times 7, plus 3, still fits an int.
    return int(std::min<size_t>(widest, INT_MAX / 8));
}

void AutoSizeColumn(Grid& grid, int column)
{
    // A longest text of 10 bytes gives 63 pixels, an empty column 3.
    grid.SetColWidth(column, MaxCellWidth(grid, column, 0) * 6 + 3);
}

void AutoSizeColumns(Grid& grid)
{
    for (int c = 0; c < grid.ColCount(); ++c)
        AutoSizeColumn(grid, c);
}

void AutoSizeColumnWide(Grid& grid, int column)
{
    grid.SetColWidth(column, MaxCellWidth(grid, column, 0) * 7 + 3);
}

void AutoSizeColumnsWide(Grid& grid)
{
    for (int c = 0; c < grid.ColCount(); ++c)
        AutoSizeColumnWide(grid, c);
}

void DeleteColumn(Grid& grid, int k)
{
    if (k < 1 || k > grid.ColCount())
        return;
    grid.RemoveColumn(k - 1);
}

void DeleteColumnIfUniform(Grid& grid, int column)
{
    if (column < 0 || column >= grid.ColCount())
        return;
    // With fewer than two data rows there is nothing to compare and the column is removed;
    // DeleteUniformColumns tests the row count first, so it keeps such columns.
    const WideText& first = grid.Cell(column, 1);
    for (int row = 2; row < grid.RowCount(); ++row)
        if (grid.Cell(column, row) != first)
            return;
    DeleteColumn(grid, column + 1);
}

void DeleteUniformColumns(Grid& grid)
{
    if (grid.RowCount() < 3)
        return;
    // Going from the last column down, a removal shifts only columns already tested.
    for (int c = grid.ColCount() - 1; c >= 0; --c)
        DeleteColumnIfUniform(grid, c);
}

void ReplaceCellText(Grid& grid, const WideText& oldText, const WideText& newText)
{
    if (grid.ColCount() <= 2)
        return;
    // Columns 0 and 1 keep their text. Whole cells are compared, so replacing "0" leaves "10"
    // alone.
    for (int c = 2; c < grid.ColCount(); ++c)
        for (int row = 1; row < grid.RowCount(); ++row)
            if (grid.Cell(c, row) == oldText)
                grid.SetCell(c, row, newText);
}

bool IsTextColumn(const Grid& grid, int column)
{
    // StartGridFill puts the captions through LocalizeText with UiText, so the phrases must go
    // through it too before they can match.
    const WideText& header = grid.Cell(column, 0);
    return header.find(LocalizeText(u"效果说明", UiText)) != WideText::npos ||
           header.find(LocalizeText(u"对话", UiText)) != WideText::npos;
}

CellStyle DrawStyleOf(const Grid& grid, int column, int row)
{
    const WideText& text = grid.Cell(column, row);
    const bool wrapped = text.find(kCrLf) != WideText::npos;
    // This test comes before the one for a single blank, so a blank in a text column's data cell
    // is Left, not Plain.
    if (row >= 1 && IsTextColumn(grid, column))
        return {CellAlign::Left, wrapped};
    if (text == u" ")
        return {CellAlign::Plain, false};
    return {CellAlign::Centre, wrapped};
}
