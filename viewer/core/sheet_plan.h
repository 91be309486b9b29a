// The formatted worksheet a grid is exported as, when a spreadsheet program is
// present: what goes into which sheet cell, and the sheet's fixed format.
// Sheet rows and columns count from 1: the title fills row 1, merged over
// columns 1 to n; grid row r is sheet row r + 2.
//
//   row 1        the title, font "宋体" bold 20, centred, row height 28
//   rows 2-R+1   the grid's texts, leading and trailing blanks removed; row
//                height 18; every cell a hairline border on all four sides,
//                the font size given, wrapped
//   row R+2      columns 1-13 wrapped and centred (nothing written)
//   columns      the grid's pixel width x 0.1188 characters
//   page         margins in points: header 200/7, footer 120/7, top 200/7,
//                bottom 260/7, left and right 100/7; right footer
//                "第&P页/共&N页", portrait, row 1 repeated on every page
//
// A cell that is a whole integer (an optional "-" and up to 15 digits) is a
// number; anything else is text ("+12" and "=A1" stay text), never a
// formula.  A text is cut at 32,767 characters, a cell's limit.
#pragma once

#include "grid.h"

#include <vector>

inline constexpr double kColumnWidthPerPixel = 0.1188;
inline constexpr int kTitleFontSize = 20;
inline constexpr double kTitleRowHeight = 28;
inline constexpr double kDataRowHeight = 18;
inline constexpr int kWrappedColumnsBelow = 13;
inline constexpr size_t kSheetTextLimit = 32767;
inline const WideText kTitleFontName = u"宋体";
inline const WideText kRightFooter = u"第&P页/共&N页";

struct PageMargins {
    double header, footer, top, bottom, left, right; // points
};
inline constexpr PageMargins kPageMargins = {200.0 / 7, 120.0 / 7, 200.0 / 7, 260.0 / 7, 100.0 / 7, 100.0 / 7};

struct SheetCell {
    bool isNumber = false;
    double number = 0;
    WideText text;
};

struct SheetPlan {
    WideText title;
    int columns = 0;                          // n
    int rows = 0;                             // R, the grid's rows
    std::vector<std::vector<SheetCell>> cells; // [grid row][grid column]
    std::vector<double> columnWidths;         // in characters
    int fontSize = 10;
};

SheetPlan BuildSheetPlan(const WideText& title, const Grid& grid, int fontSize);
// The sheet value of one grid text.
SheetCell SheetValueOf(const WideText& text);
