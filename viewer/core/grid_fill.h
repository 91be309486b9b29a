// The data-form pattern: how every data form fills a grid.
//
//   StartGridFill    RowCount 1, ColCount = the headers, the headers (localised)
//                    in row 0
//   AppendGridRow    once per record that passes the form's filter: the row
//                    buffer becomes the new last row
//   FinishGridFill   FixedRows 1 when there are data rows, "0" emptied in
//                    columns 2 on, uniform columns removed, widths fitted
//   TabCaption       the tab's label, "(", the data-row count, ")", localised
#pragma once

#include "grid.h"

#include <ostream>
#include <vector>

void StartGridFill(Grid& grid, const std::vector<WideText>& headers);
void AppendGridRow(Grid& grid, const std::vector<WideText>& rowBuffer);

enum class WidthRule {
    Narrow, // AutoSizeColumns: 6 pixels per byte
    Wide,   // AutoSizeColumnsWide: 7 pixels per byte
};

// The clean-up every form ends with; forms that leave a step out say so.
struct FillSteps {
    bool emptyZeros = true;
    bool deleteUniform = true;
    WidthRule widths = WidthRule::Narrow;
};
void FinishGridFill(Grid& grid, const FillSteps& steps = {});

WideText TabCaption(const WideText& label, const Grid& grid);

// Writes a grid as tab-separated UTF-8 lines, one per row, header first.
// Within a cell a tab is written "\t", a backslash "\\", CR LF "\n" and a lone
// CR or LF "\r" or "\n".
void WriteGridTsv(const Grid& grid, std::ostream& out);
