// The data-form base with a form of the pattern over the role table: its
// controls, the save chooser and the load button, Enter finds, a header click
// sorts, a dragged column moves in the grid, resizing, wrapped rows and the
// export of the active page.
#include "qt_test_support.h"

#include "biff_export.h"
#include "grid_view.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

// Drives a RoleTestForm through its widgets inside a TfrmMain window, with doubles for the
// spreadsheet program and the save dialog. The new game and save slot 3 differ in the roles'
// levels, so the level column tells which of them a grid was filled from. The game tables are
// global and shared by the open forms, while a form's grid keeps what its own last fill put there.
// For that reason init and cleanup both reset the tables, and init sets up files, recorder and
// form factories before it makes the window.
class DataFormTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDir> folder;
    std::unique_ptr<MessageRecorder> recorder;
    std::unique_ptr<ModalWatchdog> watchdog;
    std::unique_ptr<TfrmMain> window;
    // Both doubles are handed over to the window in init. These plain pointers serve to set
    // answers and read results, and must not be used once the window is gone.
    SpreadsheetDouble* spreadsheet = nullptr;
    SaveDialogDouble* dialog = nullptr;

    // Gives null when the form behind the id is of another class, so a test can check the result
    // before using it.
    RoleTestForm* openForm(FormId id = FormId::MiJi)
    {
        window->openForm(id);
        return qobject_cast<RoleTestForm*>(window->formOf(id));
    }

    // A click on the header of a grid's column (any button: the middle one here).
    void clickHeader(GridView* view, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        QHeaderView* header = view->horizontalHeader();
        // The middle of the section, in viewport coordinates. Near a section's edge the press
        // would start a resize instead of a click.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), button, Qt::NoModifier, at);
    }

private slots:
    void init()
    {
        folder = std::make_unique<TempDir>();
        ViewerGame game = ViewerGame::small();
        writeCurrentGame(*folder, game);
        // Changed after the new game was written, so slot 0 keeps its levels 10 to 13 and only the
        // save gets these.
        for (size_t i = 0; i < game.roles.size(); ++i)
            game.roles[i][RoleField::Level] = int16_t(40 - 9 * int(i)); // 40, 31, 22, 13
        writeCurrentSave(*folder, 3, game);
        // Made before the window, because the window can already report something while it is
        // being constructed.
        recorder = std::make_unique<MessageRecorder>();
        watchdog = std::make_unique<ModalWatchdog>();
        // The same form class stands behind two ids, so that a test can have two of them open side
        // by side.
        setFormFactory(FormId::MiJi, [](TfrmMain& owner) { return new RoleTestForm(owner); });
        setFormFactory(FormId::Yao, [](TfrmMain& owner) { return new RoleTestForm(owner); });
        gameTables.reset();
        window = std::make_unique<TfrmMain>(folder->path());
        auto sheet = std::make_unique<SpreadsheetDouble>();
        // The pointer has to be taken before the move, which leaves the unique_ptr empty.
        spreadsheet = sheet.get();
        window->setSpreadsheetApp(std::move(sheet));
        auto save = std::make_unique<SaveDialogDouble>();
        dialog = save.get();
        window->setSaveDialog(std::move(save));
        window->resize(1100, 750);
        window->show();
    }

    void cleanup()
    {
        // The window goes first, while recorder and watchdog still live, so that a box opened
        // during its destruction is noticed too.
        window.reset();
        QVERIFY2(watchdog->closed.isEmpty(), qPrintable(watchdog->closed.join(", ")));
        watchdog.reset();
        recorder.reset();
        folder.reset();
        // The factories are kept outside the window and would otherwise carry over into the next
        // test.
        setFormFactory(FormId::MiJi, {});
        setFormFactory(FormId::Yao, {});
        gameTables.reset();
    }

    void theControlsAndTheFirstFill()
    {
        RoleTestForm* form = openForm();
        QVERIFY(form);
        QCOMPARE(form->lblSave->geometry().topLeft(), QPoint(8, 18));
        QCOMPARE(form->cbbSave->geometry().topLeft(), QPoint(96, 16));
        // The height is the button's own, so only its place and width are pinned here.
        QCOMPARE(form->btnLoad->geometry(), QRect(192, 12, 96, form->btnLoad->height()));
        QCOMPARE(form->edtFind->geometry().topLeft(), QPoint(350, 14));
        QCOMPARE(form->btnFind->x(), 456);
        QCOMPARE(form->btnExp->x(), 560);
        QCOMPARE(form->btnClose->x(), 664);
        QCOMPARE(form->pgc1->pos(), QPoint(8, 48));
        QCOMPARE(form->btnExp->text(), QStringLiteral("导出到Excel(&E)"));
        // The index is the slot number: 0 is the new game, 1 to 10 are the saves and 11 is the
        // automatic one. Index 3 therefore loads slot 3.
        QCOMPARE(form->cbbSave->count(), 12);
        QCOMPARE(form->cbbSave->itemText(0), QStringLiteral("新游戏进度"));
        QCOMPARE(form->cbbSave->itemText(10), QStringLiteral("进度十"));
        QCOMPARE(form->cbbSave->itemText(11), QStringLiteral("自动存档"));
        QCOMPARE(form->cbbSave->currentIndex(), 0);
        // Opening the form fills it once, without a press of the load button.
        QCOMPARE(form->fills, 1);
        QVERIFY(TfrmData::SaveLoaded);
        // Only the page the form uses is shown, with its count.
        QVERIFY(form->pgc1->isTabVisible(0));
        for (int page = 1; page < TfrmData::kPageCount; ++page)
            QVERIFY(!form->pgc1->isTabVisible(page));
        QCOMPARE(form->pgc1->tabText(0), QStringLiteral("全部人物(4)"));
        // Column 2 holds the levels. These are the new game's.
        QCOMPARE(gridColumn(form->PageGrid(0), 2), QStringList({"10", "11", "12", "13"}));
        // The grid's row 0 is the header, so row 0 of the view's model is row 1 of the grid.
        QCOMPARE(form->PageView(0)->model()->headerData(1, Qt::Horizontal), QVariant(QStringLiteral("姓名")));
        QCOMPARE(form->PageView(0)->model()->data(form->PageView(0)->model()->index(0, 1)),
                 QVariant(QStringLiteral("叶归舟")));
    }

    void theLoadButtonReadsTheChosenSave()
    {
        RoleTestForm* form = openForm();
        form->cbbSave->setCurrentIndex(3);
        QTest::mouseClick(form->btnLoad, Qt::LeftButton);
        QCOMPARE(form->fills, 2);
        QCOMPARE(gridColumn(form->PageGrid(0), 2), QStringList({"40", "31", "22", "13"}));
        // A save that is missing is reported; the form still refills from the tables.
        form->cbbSave->setCurrentIndex(7);
        QTest::mouseClick(form->btnLoad, Qt::LeftButton);
        QCOMPARE(form->fills, 3);
        QCOMPARE(recorder->texts(), std::vector<std::string>{"存档文件不存在！" + folder->file("save/mirel_save7.zx")});
        // The failed load left the tables as slot 3 had filled them, so the refill shows the same
        // levels again.
        QCOMPARE(gridColumn(form->PageGrid(0), 2), QStringList({"40", "31", "22", "13"}));
    }

    void enterFindsAndAnEmptyTextIsReported()
    {
        RoleTestForm* form = openForm();
        GridView* view = form->PageView(0);
        QTest::keyClick(form->edtFind, Qt::Key_Return);
        QCOMPARE(recorder->texts(), std::vector<std::string>{"查找内容为空，请输入查找内容！"});
        QTest::keyClicks(form->edtFind, QStringLiteral("12"));
        QTest::keyClick(form->edtFind, Qt::Key_Return);
        QCOMPARE(view->currentIndex().row(), 2);  // grid row 3: level 12
        QCOMPARE(view->currentIndex().column(), 2);
        QVERIFY(view->selectionModel()->isRowSelected(2, QModelIndex()));
        QTest::keyClick(form->edtFind, Qt::Key_Return); // wraps: row 3 is the only match, it stays
        QCOMPARE(view->currentIndex().row(), 2);
        // This text stands in the header row alone. The search skips that row, reports no match
        // and leaves the current cell where it was.
        form->edtFind->setText(QStringLiteral("姓名"));
        QTest::mouseClick(form->btnFind, Qt::LeftButton);
        QCOMPARE(recorder->texts().back(), "在当前表格中没有找到查找的内容！");
        QCOMPARE(view->currentIndex().row(), 2);
    }

    void aHeaderClickSortsAndADraggedColumnMovesInTheGrid()
    {
        RoleTestForm* form = openForm();
        form->cbbSave->setCurrentIndex(3);
        // Calls the handler directly; the click on the button itself has its own test above.
        form->btnLoadClick();
        GridView* view = form->PageView(0);
        clickHeader(view, 2, Qt::MiddleButton);
        // Ascending: the save's 40, 31, 22, 13 turn round.
        QCOMPARE(gridColumn(form->PageGrid(0), 2), QStringList({"13", "22", "31", "40"}));
        // Whole rows move, not just the sorted column: level 13 belongs to the fourth role, whose
        // name now comes first.
        QCOMPARE(view->model()->data(view->model()->index(0, 1)), QVariant(QStringLiteral("无名")));
        QCOMPARE(view->currentIndex().row(), 0);
        clickHeader(view, 1);
        QCOMPARE(gridColumn(form->PageGrid(0), 0).size(), 4);

        // Dragging column 0 behind column 2: the grid's columns move, the header shows the grid.
        QHeaderView* header = view->horizontalHeader();
        // Does what a drag by the mouse ends in. Columns 0, 1, 2 become 1, 2, 0, so the old first
        // column lands at index 2.
        header->moveSection(0, 2);
        const Grid& grid = form->PageGrid(0);
        QCOMPARE(toQString(grid.Cell(2, 0)), QStringLiteral("序号"));
        QCOMPARE(toQString(grid.Cell(0, 0)), QStringLiteral("姓名"));
        // The header's own order is back to normal, with logical and visual index equal. If it
        // kept its move as well, the column would be shifted twice on the screen.
        QCOMPARE(header->visualIndex(2), 2);
        QCOMPARE(view->model()->headerData(2, Qt::Horizontal), QVariant(QStringLiteral("序号")));
        // The width travels with the column.
        QCOMPARE(header->sectionSize(2), grid.ColWidth(2));
        // The export follows the screen.
        QTest::mouseClick(form->btnExp, Qt::LeftButton);
        QCOMPARE(spreadsheet->shown.size(), size_t(1));
        // A sheet plan is indexed row first, then column, the other way round from Grid::Cell.
        QVERIFY(spreadsheet->shown[0].cells[0][2].text == u"序号");
        // A column resized by hand keeps its width in the grid.
        header->resizeSection(1, 150);
        QCOMPARE(grid.ColWidth(1), 150);
    }

    void resizingFitsThePagesAndGrids()
    {
        RoleTestForm* form = openForm();
        QMdiSubWindow* child = window->mdiArea()->activeSubWindow();
        // Forms open maximised, so the child window must be made normal before a size of its own
        // takes effect.
        child->showNormal();
        child->resize(900, 600);
        // Lets the pending resize events run; the sizes below are checked after them.
        QApplication::processEvents();
        QCOMPARE(form->pgc1->size(), QSize(form->width() - 24, form->height() - 84));
        QCOMPARE(form->PageView(0)->size(), QSize(form->pgc1->width() - 8, form->pgc1->height() - 32));
        // Smaller than before, to see that pages and grids shrink as well as grow.
        child->resize(700, 500);
        QApplication::processEvents();
        QCOMPARE(form->pgc1->size(), QSize(form->width() - 24, form->height() - 84));
        QCOMPARE(form->PageView(0)->width(), form->pgc1->width() - 8);
    }

    void wrappedTextGrowsItsRow()
    {
        RoleTestForm* form = openForm();
        GridView* view = form->PageView(0);
        const Grid& grid = form->PageGrid(0);
        QCOMPARE(grid.RowHeight(1), Grid::kDefaultRowHeight);
        QVERIFY(grid.RowHeight(2) > Grid::kDefaultRowHeight); // three lines
        QCOMPARE(view->rowHeight(1), grid.RowHeight(2));
        const QFontMetrics metrics(view->font());
        // The text may use the column's width less 4 pixels. The huge height sets no limit, so the
        // result depends on the wrapping alone.
        const QRect bounds(0, 0, grid.ColWidth(3) - 4, 1 << 20);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
        QCOMPARE(grid.RowHeight(2),
                 metrics.boundingRect(bounds, flags, QStringLiteral("第一行\r\n第二行\r\n第三行")).height() + 4);
    }

    void exportUsesTheActiveFormsOwnGrid()
    {
        RoleTestForm* first = openForm(FormId::MiJi);
        RoleTestForm* second = openForm(FormId::Yao);
        second->cbbSave->setCurrentIndex(3);
        // From here the shared tables hold slot 3, while the first form still shows slot 0.
        second->btnLoadClick();
        second->edtFind->setText(QStringLiteral("31"));
        // Key_Enter is the key of the number pad; the find test above uses Key_Return. Both must
        // search.
        QTest::keyClick(second->edtFind, Qt::Key_Enter);
        QCOMPARE(second->PageView(0)->currentIndex().row(), 1);
        // A row of -1 means no current cell: the search in one form does not touch the other.
        QCOMPARE(first->PageView(0)->currentIndex().row(), -1);

        QTest::mouseClick(first->btnExp, Qt::LeftButton);
        QCOMPARE(spreadsheet->shown.size(), size_t(1));
        const SheetPlan& plan = spreadsheet->shown[0];
        QVERIFY(plan.title == u"测试资料");
        QCOMPARE(plan.fontSize, 10);
        // One header row and four roles.
        QCOMPARE(plan.rows, 5);
        // The first form still shows what it was filled with (slot 0), although the tables hold slot 3 now.
        QVERIFY(plan.cells[1][2].isNumber && plan.cells[1][2].number == 10);
        // Pixels are turned into the sheet's width unit by a fixed factor: a column of 100 pixels
        // would get 11.88.
        QCOMPARE(plan.columnWidths[0], first->PageGrid(0).ColWidth(0) * 0.1188);

        // Without a spreadsheet program: the save dialog and the worksheet file.
        spreadsheet->present = false;
        dialog->answer = folder->file("roles.xls");
        QTest::mouseClick(second->btnExp, Qt::LeftButton);
        QCOMPARE(dialog->asked, 1);
        QCOMPARE(QString::fromStdString(folder->read("roles.xls")),
                 QString::fromStdString(BiffWorksheet(second->PageGrid(0))));
        QCOMPARE(recorder->texts().back(), "导出成功!表格内容已导出至" + folder->file("roles.xls"));
    }

    void theCloseButtonFreesTheForm()
    {
        RoleTestForm* form = openForm();
        QTest::mouseClick(form->btnClose, Qt::LeftButton);
        // Checked repeatedly while events run, since the form need not be gone yet when the click
        // returns.
        QTRY_VERIFY(window->formOf(FormId::MiJi) == nullptr);
        QTRY_COMPARE(window->mdiArea()->subWindowList().size(), 0);
    }

    void captionsFollowTheLanguage()
    {
        // Set before the form is opened, so that it is built with the traditional captions.
        gameTables.Language = 2;
        RoleTestForm* form = openForm();
        QCOMPARE(form->btnLoad->text(), QStringLiteral("讀取數據(&L)"));
        QCOMPARE(form->cbbSave->itemText(0), QStringLiteral("新遊戲進度"));
        QCOMPARE(form->pgc1->tabText(0), QStringLiteral("全部人物(4)"));
        QCOMPARE(form->windowTitle(), QStringLiteral("測試資料"));
    }
};

VIEWER_QTEST_MAIN(DataFormTest)
#include "data_form_test.moc"
