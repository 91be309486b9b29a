// Exporting a grid: a workbook opened in the desktop's spreadsheet program
// (checked by an independent reader), or the BIFF file of the fallback.  The
// desktop's xdg-mime and xdg-open are fakes on PATH.
#include "support/viewer_fixture.h"

#include "biff_export.h"
#include "spreadsheet_export.h"
#include "xlsx_workbook.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A JSON string.
std::string json(const std::string& text)
{
    std::string out = "\"";
    // The loop variable must be unsigned: where char is signed, the bytes of a Chinese character
    // would be negative, pass the c < 0x20 test and be escaped as control characters.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            // Room for the backslash, the u, four hex digits and the terminating NUL, seven bytes
            // in all.
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// What the workbook of a grid must hold: each cell ["n", v], ["s", text] or ["blank"].
struct Expected {
    std::string title;
    std::vector<std::vector<std::string>> cells; // JSON arrays
    std::vector<int> pixels;
    int fontSize = 10;

    std::string text() const
    {
        // Builds one JSON object for the checker script. The title is quoted here, but the cells
        // are joined as they stand because number(), text() and kBlank already deliver finished
        // JSON arrays. The column count comes from pixels, so a test must fill in one width per
        // column.
        std::string out = "{\"title\": " + json(title) + ", \"columns\": " + std::to_string(pixels.size()) +
                          ", \"rows\": " + std::to_string(cells.size()) + ", \"fontSize\": " +
                          std::to_string(fontSize) + ", \"pixels\": [";
        for (size_t i = 0; i < pixels.size(); ++i)
            out += (i ? ", " : "") + std::to_string(pixels[i]);
        out += "], \"cells\": [";
        for (size_t r = 0; r < cells.size(); ++r) {
            out += r ? ", [" : "[";
            for (size_t c = 0; c < cells[r].size(); ++c)
                out += (c ? ", " : "") + cells[r][c];
            out += "]";
        }
        return out + "]}";
    }
};

std::string number(long long value)
{
    // number(-3) gives ["n", -3]; the value stays unquoted so that the checker can tell it from a
    // text with the same digits.
    return "[\"n\", " + std::to_string(value) + "]";
}
std::string text(const std::string& utf8)
{
    return "[\"s\", " + json(utf8) + "]";
}
const std::string kBlank = "[\"blank\"]";

Grid gridOf(const std::vector<std::vector<WideText>>& rows, const std::vector<int>& widths)
{
    // The column count is taken from the widths, not from the rows, so a row must not have more
    // cells than there are widths. SetCell takes the column first, then the row.
    Grid grid;
    grid.SetRowCount(int(rows.size()));
    grid.SetColCount(int(widths.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            grid.SetCell(int(c), int(r), rows[r][c]);
    for (size_t c = 0; c < widths.size(); ++c)
        grid.SetColWidth(int(c), widths[c]);
    return grid;
}

void checkWorkbook(const TempDir& folder, const std::string& workbook, const Expected& expected)
{
    // Each call overwrites expected.json, so a test may check several workbooks in turn. A
    // mismatch is a non-zero exit status, and the script's output becomes the failure text.
    folder.write("expected.json", expected.text());
    const ProgramResult result = runPython("check_workbook.py", {workbook, folder.file("expected.json")});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
}

// Fake xdg-mime and xdg-open first on PATH, the temporary folder in a test
// folder; both restored afterwards.
class DesktopFakes {
public:
    // The old PATH and TMPDIR are copied in the initialisers, before the body changes them; the
    // destructor depends on these copies.
    DesktopFakes(const TempDir& folder, const std::string& defaultApplication)
        : folder_(folder), path_(getenv("PATH") ? getenv("PATH") : ""), tmp_(getenv("TMPDIR") ? getenv("TMPDIR") : "")
    {
        folder.makeDir("bin");
        folder.makeDir("tmp");
        // Answers just the one query for the xlsx type; other arguments end with status 3. The
        // name is printed without a newline, and an empty defaultApplication prints nothing, which
        // plays a desktop with no program for workbooks.
        writeScript("xdg-mime", "#!/bin/sh\n[ \"$*\" = \"query default "
                                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet\" ] || exit 3\n"
                                "printf '%s' '" + defaultApplication + "'\n");
        // The arguments go to opened.tmp first and are then renamed. opened() polls for the final
        // name, so it can't read a half-written file.
        writeScript("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + folder.file("opened.tmp") + "\"\nmv \"" +
                                    folder.file("opened.tmp") + "\" \"" + folder.file("opened") + "\"\n");
        // The fakes go in front of the old PATH instead of replacing it, since the scripts
        // themselves still need mv.
        setenv("PATH", (folder.file("bin") + ":" + path_).c_str(), 1);
        setenv("TMPDIR", folder.file("tmp").c_str(), 1);
    }
    ~DesktopFakes()
    {
        setenv("PATH", path_.c_str(), 1);
        if (tmp_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", tmp_.c_str(), 1);
    }
    // The arguments the opener was started with (it runs in the background:
    // waited for, a minute at most, which only an opener that never ran needs).
    std::string opened() const
    {
        for (int i = 0; i < 6000 && !folder_.exists("opened"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return folder_.read("opened");
    }
    std::vector<std::string> temporaryFiles() const
    {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_.file("tmp")))
            files.push_back(entry.path().string());
        return files;
    }

private:
    void writeScript(const std::string& name, const std::string& body)
    {
        folder_.write("bin/" + name, body);
        // Without the execute permission the scripts could not be started as programs.
        fs::permissions(folder_.file("bin/" + name), fs::perms::owner_all);
    }
    // Held by reference: the folder must outlive the fakes. In these tests it is a fixture member,
    // while the fakes are locals of the test body.
    const TempDir& folder_;
    std::string path_, tmp_;
};

// The save dialog: answers as told and remembers what it was asked.
struct DialogDouble : SaveDialog {
    // Empty unless a test sets it, so the dialog counts as cancelled by default.
    std::optional<std::string> answer;
    std::vector<SaveDialogRequest> asked;
    std::optional<std::string> askSaveFile(const SaveDialogRequest& request) override
    {
        asked.push_back(request);
        return answer;
    }
};

class SpreadsheetExport : public ViewerTest {
protected:
    TempDir folder;
};

} // namespace

TEST_F(SpreadsheetExport, TheWorkbookHoldsTheGridAndTheSheetFormat)
{
    // The cells probe what becomes a number: "1", "-3" and "007" do, "+12" stays text, and so does
    // the 17-digit value, which lies above 2^53 and would lose digits as a double. "=A1" must
    // arrive as text, not as a formula. Outer spaces are trimmed, the line break inside a cell is
    // kept, and an empty cell is blank.
    const Grid grid = gridOf({{u"序号", u"名称", u" 说明 ", u"数值"},
                              {u"1", u"长剑", u" 锋利 ", u"+12"},
                              {u"-3", u"", u"=A1", u"007"},
                              {u"", u"50%", u"两\r\n行 ", u"12345678901234567"}},
                             {51, 27, 100, 1000});
    // The writer returns an error text, so an empty string means success.
    ASSERT_EQ(WriteXlsxWorkbook(folder.file("sheet.xlsx"), BuildSheetPlan(u"武功秘籍", grid, 10)), "");
    Expected expected;
    expected.title = "武功秘籍";
    expected.pixels = {51, 27, 100, 1000};
    expected.cells = {{text("序号"), text("名称"), text("说明"), text("数值")},
                      {number(1), text("长剑"), text("锋利"), text("+12")},
                      {number(-3), kBlank, text("=A1"), number(7)},
                      {kBlank, text("50%"), text("两\r\n行"), text("12345678901234567")}};
    checkWorkbook(folder, folder.file("sheet.xlsx"), expected);
}

TEST_F(SpreadsheetExport, AHeaderOnlyGridWideGridAndLongTexts)
{
    std::vector<WideText> header;
    std::vector<int> widths;
    Expected expected;
    expected.title = "宽表";
    expected.fontSize = 12;
    expected.cells.resize(1);
    for (int c = 0; c < 15; ++c) {
        // The first header is 35000 characters long and must arrive cut to 32767, the most a cell
        // of a workbook can hold. The others are the numbers 1 to 14, which shows that header
        // cells are converted like the rest.
        header.push_back(c == 0 ? WideText(35000, u'剑') : IntToWide(c));
        widths.push_back(64);
        expected.pixels.push_back(64);
        expected.cells[0].push_back(c == 0 ? text(u8(WideText(32767, u'剑'))) : number(c));
    }
    ASSERT_EQ(WriteXlsxWorkbook(folder.file("wide.xlsx"), BuildSheetPlan(u"宽表", gridOf({header}, widths), 12)), "");
    checkWorkbook(folder, folder.file("wide.xlsx"), expected);

    // One column: nothing to merge.
    Expected single;
    single.title = "一";
    single.pixels = {30};
    single.cells = {{text("a")}, {number(2)}};
    ASSERT_EQ(WriteXlsxWorkbook(folder.file("one.xlsx"), BuildSheetPlan(u"一", gridOf({{u"a"}, {u"2"}}, {30}), 10)),
              "");
    checkWorkbook(folder, folder.file("one.xlsx"), single);
}

TEST_F(SpreadsheetExport, TheDesktopsProgramOpensTheWorkbook)
{
    // Must stand before app.create(), which looks for the desktop's programs on PATH.
    DesktopFakes fakes(folder, "calc.desktop");
    DesktopSpreadsheetApp app;
    DialogDouble dialog;
    ASSERT_TRUE(app.create());
    const Grid grid = gridOf({{u"名称"}, {u"长剑"}}, {40});
    ExportGridToExcel(u"神兵/宝甲", grid, 10, app, dialog);
    // The streamed part is evaluated on failure alone, when there is at least one message, so
    // indexing the first is valid.
    EXPECT_TRUE(recorder.messages.empty()) << recorder.texts()[0];
    EXPECT_TRUE(dialog.asked.empty());
    const std::vector<std::string> files = fakes.temporaryFiles();
    ASSERT_EQ(files.size(), 1u);
    // The fake prints one argument per line, so this equality also proves that the opener got
    // exactly one argument, the workbook's path.
    EXPECT_EQ(fakes.opened(), files[0] + "\n");
    EXPECT_EQ(fs::path(files[0]).extension(), ".xlsx");
    // The slash can't be part of a file name and becomes an underscore; the sheet title checked
    // below keeps it. rfind with position 0 tests for a prefix, as the rest of the name after the
    // hyphen is not fixed.
    EXPECT_EQ(fs::path(files[0]).filename().string().rfind("神兵_宝甲-", 0), 0u);
    Expected expected;
    expected.title = "神兵/宝甲";
    expected.pixels = {40};
    expected.cells = {{text("名称")}, {text("长剑")}};
    checkWorkbook(folder, files[0], expected);
}

TEST_F(SpreadsheetExport, AWriterErrorLeavesNoFileAndIsReported)
{
    DesktopFakes fakes(folder, "calc.desktop");
    DesktopSpreadsheetApp app;
    DialogDouble dialog;
    // More columns than a sheet holds.
    Grid grid;
    // An xlsx sheet ends at column 16384, so the cell at zero-based index 16384 is the first one
    // outside it.
    grid.SetColCount(16385);
    grid.SetCell(16384, 0, u"x");
    ExportGridToExcel(u"太宽", grid, 10, app, dialog);
    ASSERT_EQ(recorder.texts().size(), 1u);
    EXPECT_EQ(recorder.texts()[0].rfind("出现错误", 0), 0u);
    // The message must go on after the fixed prefix, so that the writer's reason reaches the user;
    // its wording is left open.
    EXPECT_GT(recorder.texts()[0].size(), std::string("出现错误").size());
    EXPECT_TRUE(fakes.temporaryFiles().empty());
    EXPECT_FALSE(folder.exists("opened"));
}

TEST_F(SpreadsheetExport, WithoutAProgramTheGridIsSavedAsAWorksheetFile)
{
    DesktopFakes fakes(folder, "");
    DesktopSpreadsheetApp app;
    EXPECT_FALSE(app.create());
    DialogDouble dialog;
    const Grid grid = gridOf({{u"名称"}, {u" 长剑 "}}, {40});

    // Cancelled: nothing written, no further message.
    ExportGridToExcel(u"神兵宝甲", grid, 10, app, dialog);
    // The message about the missing program comes before the dialog, so it appears even when the
    // user then cancels.
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{"系统中没有安装Excel程序!"});
    ASSERT_EQ(dialog.asked.size(), 1u);
    EXPECT_EQ(u8(dialog.asked[0].title), "保存为Excel文件");
    EXPECT_EQ(u8(dialog.asked[0].filter), "Excel文件(*.xls)");
    EXPECT_EQ(u8(dialog.asked[0].defaultSuffix), "xls");
    EXPECT_EQ(u8(dialog.asked[0].fileName), "神兵宝甲");

    // Confirmed: the worksheet file, and where it went.
    recorder.messages.clear();
    dialog.answer = folder.file("out.xls");
    ExportGridToExcel(u"神兵宝甲", grid, 10, app, dialog);
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"系统中没有安装Excel程序!",
                                                          "导出成功!表格内容已导出至" + folder.file("out.xls")}));
    EXPECT_EQ(folder.read("out.xls"), BiffWorksheet(grid));

    // A file that cannot be written: its path and the reason.
    recorder.messages.clear();
    // A regular file stands where the path needs a folder, so opening out.xls fails whatever the
    // user's permissions, even for root.
    folder.write("blocker", "x");
    dialog.answer = folder.file("blocker/out.xls");
    ExportGridToExcel(u"神兵宝甲", grid, 10, app, dialog);
    ASSERT_EQ(recorder.texts().size(), 2u);
    // Only the part up to the colon is compared, because the reason after it depends on the
    // system.
    EXPECT_EQ(recorder.texts()[1].rfind("无法写入文件" + folder.file("blocker/out.xls") + "：", 0), 0u);
    EXPECT_FALSE(folder.exists("opened"));
}

TEST_F(SpreadsheetExport, NoOpenerOnThePathMeansNoProgram)
{
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", folder.path().c_str(), 1);
    DesktopSpreadsheetApp app;
    // The result is kept and PATH restored before the expectation, so the tests that follow find
    // their programs whatever the outcome. The folder on PATH is empty, so neither xdg-mime nor
    // xdg-open can be found.
    const bool created = app.create();
    setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(created);
}
