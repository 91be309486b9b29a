/*
 * Turns a grid into a plan of typed cells for a spreadsheet. BuildSheetPlan walks the grid row by
 * row, header included, and SheetValueOf makes each cell a number or a trimmed, length-limited
 * text. Pixel widths are scaled to sheet units.
 */
#include "sheet_plan.h"

namespace {

// Trims what the spreadsheet program trims: spaces and control characters.
WideText trimBlanks(const WideText& text)
{
    size_t first = 0, last = text.size();
    while (first < last && text[first] <= u' ')
        ++first;
    while (last > first && text[last - 1] <= u' ')
        --last;
    return text.substr(first, last - first);
}

bool isWholeInteger(const WideText& text)
{
    size_t at = text.size() > 0 && text[0] == u'-' ? 1 : 0;
    const size_t digits = text.size() - at;
    // A double holds every integer of up to 15 digits exactly; a longer one stays text and keeps
    // all its digits. "-42" passes, "+5" and "1.5" do not.
    if (digits == 0 || digits > 15)
        return false;
    for (; at < text.size(); ++at)
        if (text[at] < u'0' || text[at] > u'9')
            return false;
    return true;
}

// Cuts a text to the cell's limit without splitting a surrogate pair.
WideText cutToLimit(WideText text)
{
    if (text.size() <= kSheetTextLimit)
        return text;
    size_t length = kSheetTextLimit;
    // A high surrogate in the last kept place has its other half beyond the cut, so it is dropped
    // too.
    if (text[length - 1] >= 0xD800 && text[length - 1] < 0xDC00)
        --length;
    text.resize(length);
    return text;
}

} // namespace

SheetCell SheetValueOf(const WideText& text)
{
    SheetCell cell;
    const WideText trimmed = trimBlanks(text);
    if (isWholeInteger(trimmed)) {
        cell.isNumber = true;
        // The check above leaves only ASCII digits and a minus, so narrowing loses nothing and
        // stoll cannot overflow.
        cell.number = double(std::stoll(std::string(trimmed.begin(), trimmed.end())));
        return cell;
    }
    cell.text = cutToLimit(trimmed);
    return cell;
}

SheetPlan BuildSheetPlan(const WideText& title, const Grid& grid, int fontSize)
{
    SheetPlan plan;
    plan.title = cutToLimit(title);
    plan.columns = grid.ColCount();
    plan.rows = grid.RowCount();
    plan.fontSize = fontSize;
    plan.cells.resize(size_t(plan.rows));
    for (int r = 0; r < plan.rows; ++r) {
        plan.cells[size_t(r)].reserve(size_t(plan.columns));
        for (int c = 0; c < plan.columns; ++c)
            plan.cells[size_t(r)].push_back(SheetValueOf(grid.Cell(c, r)));
    }
    for (int c = 0; c < plan.columns; ++c)
        plan.columnWidths.push_back(grid.ColWidth(c) * kColumnWidthPerPixel);
    return plan;
}
