// Exporting a grid: to a formatted workbook left open in the desktop's
// spreadsheet program when it has one, else to a BIFF worksheet file the user
// names in a save dialog.
#pragma once

#include "grid.h"
#include "sheet_plan.h"

#include <optional>
#include <string>

// The spreadsheet program.
class SpreadsheetApp {
public:
    virtual ~SpreadsheetApp() = default;
    // Whether there is a spreadsheet program to show a sheet in.
    virtual bool create() = 0;
    // Builds the sheet and leaves it open for the user.  Returns an empty text,
    // or the error's message when that failed (nothing is left behind then).
    virtual WideText showSheet(const SheetPlan& plan) = 0;
};

// The desktop's program: "created" when `xdg-mime query default` names an
// application for .xlsx files; the sheet is written with libxlsxwriter under
// a new name in the user's temporary folder and opened with `xdg-open`.
class DesktopSpreadsheetApp : public SpreadsheetApp {
public:
    bool create() override;
    WideText showSheet(const SheetPlan& plan) override;
};

struct SaveDialogRequest {
    WideText title;         // the dialog's caption
    WideText filter;        // "Excel文件(*.xls)"
    WideText defaultSuffix; // "xls", added to a name given without one
    WideText fileName;      // proposed name
};

class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    // The chosen file, or nothing when the user cancelled.
    virtual std::optional<std::string> askSaveFile(const SaveDialogRequest& request) = 0;
};

// Exports one grid with `title` above it and the data in `fontSize`; every
// outcome but a shown sheet or a cancelled dialog is reported by message.
void ExportGridToExcel(const WideText& title, const Grid& grid, int fontSize, SpreadsheetApp& app,
                       SaveDialog& dialog);
