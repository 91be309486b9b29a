/*
 * Builds a form's table from header to finished widths and writes a grid out as text. A fill
 * starts with the headers, appends rows one at a time, then runs the clean-up once, as that step
 * may remove columns and so shift later indexes.
 */
#include "grid_fill.h"

#include "text_services.h"

void StartGridFill(Grid& grid, const std::vector<WideText>& headers)
{
    // Dropping to one row first discards the data of the previous fill; row 0 is then overwritten.
    grid.SetRowCount(1);
    grid.SetColCount(int(headers.size()));
    grid.FixedRows = 0;
    grid.Row = 0;
    grid.Col = 0;
    for (size_t c = 0; c < headers.size(); ++c)
        grid.SetCell(int(c), 0, LocalizeText(headers[c], UiText));
}

void AppendGridRow(Grid& grid, const std::vector<WideText>& rowBuffer)
{
    const int row = grid.RowCount();
    grid.SetRowCount(row + 1);
    // A buffer longer than the header row is cut; a shorter one leaves the remaining cells empty.
    for (size_t c = 0; c < rowBuffer.size() && int(c) < grid.ColCount(); ++c)
        grid.SetCell(int(c), row, rowBuffer[c]);
}

void FinishGridFill(Grid& grid, const FillSteps& steps)
{
    if (grid.RowCount() > 1)
        grid.FixedRows = 1;
    // Zeros go first: a column of "0" and empty cells becomes uniform and is then removed. Widths
    // come last, for the columns that remain.
    if (steps.emptyZeros)
        ReplaceCellText(grid, u"0", u"");
    if (steps.deleteUniform)
        DeleteUniformColumns(grid);
    if (steps.widths == WidthRule::Wide)
        AutoSizeColumnsWide(grid);
    else
        AutoSizeColumns(grid);
}

WideText TabCaption(const WideText& label, const Grid& grid)
{
    // The header is not counted: 13 rows give "(12)".
    return LocalizeText(label + u"(" + IntToWide(grid.RowCount() - 1) + u")", UiText);
}

void WriteGridTsv(const Grid& grid, std::ostream& out)
{
    for (int row = 0; row < grid.RowCount(); ++row) {
        std::string line;
        for (int col = 0; col < grid.ColCount(); ++col) {
            if (col)
                line += '\t';
            const WideText& cell = grid.Cell(col, row);
            WideText escaped;
            // Doubling the backslash keeps a typed "\n" distinct from an escaped line break.
            for (size_t i = 0; i < cell.size(); ++i) {
                const char16_t c = cell[i];
                if (c == u'\t')
                    escaped += u"\\t";
                else if (c == u'\\')
                    escaped += u"\\\\";
                else if (c == u'\r' && i + 1 < cell.size() && cell[i + 1] == u'\n') {
                    escaped += u"\\n";
                    ++i;
                } else if (c == u'\r')
                    escaped += u"\\r";
                else if (c == u'\n')
                    escaped += u"\\n";
                else
                    escaped += c;
            }
            line += WideToUtf8(escaped);
        }
        out << line << '\n';
    }
}
