// The plain BIFF worksheet a grid is saved as when no spreadsheet program is
// present.  Every number is a little-endian 16-bit word:
//
//   BOF     0x0809, 8, 0, 0x0010, 0, 0
//   LABEL   0x0204, n + 8, row, column, 0, n, then n text bytes (GBK, no NUL)
//   EOF     0x000A, 0
//
// The LABEL records follow the BOF column by column, header row included, one
// for every cell (empty cells with n = 0), texts as the grid holds them.  A
// record's length is one word, so a text is cut to 65527 bytes at a character
// boundary; rows and columns are words too, so grid rows after the 65,536th
// (and columns after the 65,536th) are not written.
#pragma once

#include "grid.h"

#include <cstdint>
#include <string>

inline constexpr size_t kBiffTextLimit = 65527;

// Appends one LABEL record (the text cut as above).
void WriteXlsLabel(std::string& out, uint16_t row, uint16_t column, const std::string& gbkText);
// The whole worksheet of a grid.
std::string BiffWorksheet(const Grid& grid);
// Writes the worksheet to a file (through a temporary file, so an existing
// file is replaced whole or not at all).  False with the system's reason in
// `error` when it cannot be written.
bool SaveGridAsXls(const Grid& grid, const std::string& fileName, std::string* error = nullptr);
