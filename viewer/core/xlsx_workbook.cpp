/*
 * Writes a SheetPlan to an .xlsx file with libxlsxwriter: a title row, the grid, a strip of blank
 * cells below it and the page set-up. Sheet and formats belong to the workbook, and workbook_close
 * both writes the file and frees them, so it has to stay the last use of them. An error does not
 * stop the work: the first one is remembered, and at the end the file is removed and the error's
 * text returned. An empty string means success.
 */
#include "xlsx_workbook.h"

#include <xlsxwriter.h>

#include <cstdio>

namespace {

constexpr double kPointsPerInch = 72;

} // namespace

std::string WriteXlsxWorkbook(const std::string& path, const SheetPlan& plan)
{
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (!workbook) {
        remove(path.c_str());
        return "the workbook cannot be made";
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_error firstError = LXW_NO_ERROR;
    // Later errors may only follow from the first, so that one is kept.
    auto check = [&](lxw_error error) {
        if (firstError == LXW_NO_ERROR)
            firstError = error;
    };

    const std::string titleFont = WideToUtf8(kTitleFontName);
    lxw_format* titleFormat = workbook_add_format(workbook);
    format_set_font_name(titleFormat, titleFont.c_str());
    format_set_bold(titleFormat);
    format_set_font_size(titleFormat, kTitleFontSize);
    format_set_align(titleFormat, LXW_ALIGN_CENTER);
    lxw_format* dataFormat = workbook_add_format(workbook);
    format_set_border(dataFormat, LXW_BORDER_HAIR);
    format_set_font_size(dataFormat, plan.fontSize);
    format_set_text_wrap(dataFormat);
    lxw_format* belowFormat = workbook_add_format(workbook);
    format_set_text_wrap(belowFormat);
    format_set_align(belowFormat, LXW_ALIGN_CENTER);

    // Row 1: the title over all columns.
    const std::string title = WideToUtf8(plan.title);
    // The library refuses to merge a single cell, so a plan with one column writes its title
    // directly.
    if (plan.columns > 1)
        check(worksheet_merge_range(sheet, 0, 0, 0, lxw_col_t(plan.columns - 1), title.c_str(), titleFormat));
    else
        check(worksheet_write_string(sheet, 0, 0, title.c_str(), titleFormat));
    check(worksheet_set_row(sheet, 0, kTitleRowHeight, titleFormat));

    // The grid, one sheet row per grid row.
    for (int r = 0; r < plan.rows; ++r) {
        // The title holds sheet row 0, so grid row 0 goes to row 1.
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < plan.columns; ++c) {
            const SheetCell& cell = plan.cells[size_t(r)][size_t(c)];
            // Empty cells are written as formatted blanks so that they keep the border.
            if (cell.isNumber)
                check(worksheet_write_number(sheet, row, lxw_col_t(c), cell.number, dataFormat));
            else if (cell.text.empty())
                check(worksheet_write_blank(sheet, row, lxw_col_t(c), dataFormat));
            else
                check(worksheet_write_string(sheet, row, lxw_col_t(c), WideToUtf8(cell.text).c_str(), dataFormat));
        }
        check(worksheet_set_row(sheet, row, kDataRowHeight, nullptr));
    }
    // With 20 grid rows this strip lies at index 21, directly below the last one.
    for (int c = 0; c < kWrappedColumnsBelow; ++c)
        check(worksheet_write_blank(sheet, lxw_row_t(plan.rows + 1), lxw_col_t(c), belowFormat));

    // Page set-up.
    const PageMargins& m = kPageMargins;
    // The plan's margins are in points and the library expects inches: 36 points become 0.5.
    worksheet_set_margins(sheet, m.left / kPointsPerInch, m.right / kPointsPerInch, m.top / kPointsPerInch,
                          m.bottom / kPointsPerInch);
    lxw_header_footer_options header = {};
    header.margin = m.header / kPointsPerInch;
    check(worksheet_set_header_opt(sheet, "", &header));
    lxw_header_footer_options footer = {};
    footer.margin = m.footer / kPointsPerInch;
    // "&R" puts the text that follows into the right section of the footer.
    const std::string footerText = "&R" + WideToUtf8(kRightFooter);
    check(worksheet_set_footer_opt(sheet, footerText.c_str(), &footer));
    worksheet_set_portrait(sheet);
    check(worksheet_repeat_rows(sheet, 0, 0));
    for (int c = 0; c < plan.columns; ++c)
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), plan.columnWidths[size_t(c)], nullptr));

    // The file is written here, so this result must be checked before success is decided.
    const lxw_error closed = workbook_close(workbook);
    check(closed);
    if (firstError == LXW_NO_ERROR)
        return {};
    remove(path.c_str());
    return lxw_strerror(firstError);
}
