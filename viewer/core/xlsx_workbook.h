// Writes a SheetPlan as a workbook file (.xlsx) with libxlsxwriter.
#pragma once

#include "sheet_plan.h"

#include <string>

// Writes the workbook.  Returns an empty text, or the writer's message when
// it failed, in which case the file is removed.
std::string WriteXlsxWorkbook(const std::string& path, const SheetPlan& plan);
