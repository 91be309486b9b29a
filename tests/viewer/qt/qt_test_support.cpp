/*
 * Keeps window tests from stalling on modal windows and gives them a small form with predictable
 * rows. A repeating timer dismisses modal windows and keeps their titles for the test to check.
 * The form refills its grid from the global role table on showing and on loading, counting each
 * fill.
 */
#include "qt_test_support.h"

#include "value_labels.h"

#include <QDialog>
#include <QWidget>

// The toolkit and the font library keep process-wide caches until exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6\nleak:libfontconfig\n";
}

ModalWatchdog::ModalWatchdog()
{
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Dismissing one modal window can uncover another, so the loop runs until none is left;
        // the title is read before the window is dismissed.
        while (QWidget* modal = QApplication::activeModalWidget()) {
            closed << modal->windowTitle();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    timer_.start(100);
}

ModalWatchdog::~ModalWatchdog() = default;

RoleTestForm::RoleTestForm(TfrmMain& owner) : TfrmData(owner)
{
    setWindowTitle(toQString(LocalizeText(u"测试资料", UiText)));
}

void RoleTestForm::FormShow()
{
    TfrmData::FormShow();
    btnLoadClick();
}

void RoleTestForm::btnLoadClick()
{
    TfrmData::btnLoadClick();
    if (SaveLoaded)
        ShowAllData();
}

void RoleTestForm::ShowAllData()
{
    Grid& grid = PageGrid(0);
    StartGridFill(grid, {u"序号", u"姓名", u"等级", u"效果说明"});
    for (size_t i = 0; i < gameTables.RoleTable.size(); ++i)
        AppendGridRow(grid, {IntToWide(long(i)), FirstChars(RoleName(long(i)), 5),
                             IntToWide(gameTables.RoleTable[i][RoleField::Level]),
                             i == 1 ? WideText(u"第一行\r\n第二行\r\n第三行") : IntToWide(long(i) * 7)});
    FinishGridFill(grid);
    showPage(0, u"全部人物");
    ++fills;
}

QStringList gridColumn(const Grid& grid, int column)
{
    QStringList cells;
    // Row 0 holds the captions.
    for (int row = 1; row < grid.RowCount(); ++row)
        cells << toQString(grid.Cell(column, row));
    return cells;
}
