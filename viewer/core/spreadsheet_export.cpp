/*
 * Sends a grid to the desktop's spreadsheet program, or saves it as an .xls file when there is
 * none. ExportGridToExcel asks create() first and calls showSheet only if it succeeds. The
 * temporary workbook must be complete before xdg-open is started on it.
 */
#include "spreadsheet_export.h"

#include "biff_export.h"
#include "text_services.h"
#include "xlsx_workbook.h"

#include "base/child_process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char* kXlsxType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

std::string temporaryFolder()
{
    const char* folder = getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

// A file name made of the title: no folder separators or control bytes.
std::string nameOf(const WideText& title)
{
    std::string name = WideToUtf8(title);
    for (char& c : name)
        if (c == '/' || (unsigned char)c < 0x20)
            c = '_';
    // Prevents an empty or hidden file name; a title ".a" becomes "kovview.a".
    if (name.empty() || name[0] == '.')
        name = "kovview" + name;
    // Cut by bytes, leaving room for the folder, random part and suffix.
    return name.substr(0, 120);
}

} // namespace

bool DesktopSpreadsheetApp::create()
{
    std::string output;
    if (runForOutput({"xdg-mime", "query", "default", kXlsxType}, output) != 0)
        return false;
    // Success alone is not enough: blank output means no default application.
    return output.find_first_not_of(" \t\r\n") != std::string::npos;
}

WideText DesktopSpreadsheetApp::showSheet(const SheetPlan& plan)
{
    std::string path = temporaryFolder() + "/" + nameOf(plan.title) + "-XXXXXX.xlsx";
    // The 5 is the length of ".xlsx", which must follow the six X characters. mkstemps creates the
    // file and writes its final name into path.
    const int fd = mkstemps(path.data(), 5);
    if (fd < 0)
        return Utf8ToWide(path + ": " + strerror(errno));
    close(fd);
    const std::string error = WriteXlsxWorkbook(path, plan);
    if (!error.empty())
        return Utf8ToWide(error);
    if (!runInBackground({"xdg-open", path})) {
        // Nobody will open the workbook now, so it is deleted; after a successful start it must
        // stay for the program to read.
        remove(path.c_str());
        return u"Cannot start xdg-open";
    }
    return {};
}

void ExportGridToExcel(const WideText& title, const Grid& grid, int fontSize, SpreadsheetApp& app,
                       SaveDialog& dialog)
{
    if (!app.create()) {
        ShowMsg(u"系统中没有安装Excel程序!");
        const SaveDialogRequest request{LocalizeText(u"保存为Excel文件", UiText),
                                        LocalizeText(u"Excel文件(*.xls)", UiText), u"xls", title};
        const std::optional<std::string> file = dialog.askSaveFile(request);
        if (!file)
            return;
        std::string error;
        if (SaveGridAsXls(grid, *file, &error))
            ShowMsg(u"导出成功!表格内容已导出至" + Utf8ToWide(*file));
        else
            ShowMsg(u"无法写入文件" + Utf8ToWide(*file) + u"：" + Utf8ToWide(error));
        return;
    }
    const WideText error = app.showSheet(BuildSheetPlan(title, grid, fontSize));
    if (!error.empty())
        ShowMsg(u"出现错误" + error);
}
