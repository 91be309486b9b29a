// The windows of the data forms and of the simulator, offscreen: every menu
// entry opens its form, the art form's bounds, a load of one form refills no
// other, the export of a real tab, and the simulator's mouse and keys.
#include "qt_test_support.h"

#include "frm_data_form.h"
#include "frm_sim.h"
#include "grid_view.h"
#include "xlsx_workbook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <fstream>
#include <memory>

namespace {

// Gives the same preset path for saving and for opening, so one answer serves a round trip. While
// answer is empty, no path is returned.
struct PlanDialogDouble : PlanDialog {
    std::optional<std::string> answer;
    std::optional<std::string> askSave(QWidget*) override { return answer; }
    std::optional<std::string> askOpen(QWidget*) override { return answer; }
};

// Quotes a text as a JSON string: a quote or backslash gets a backslash before it, and line ends
// become \r and \n. For example a"b turns into "a\"b". Going byte by byte does not harm UTF-8,
// because the bytes of a multi-byte character are never equal to one of these ASCII characters.
std::string json(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

// What check_workbook.py expects of the workbook of a sheet plan.
std::string expectedJson(const SheetPlan& plan, const Grid& grid)
{
    // Title, counts and cells come from the plan, but the widths come from the grid in pixels,
    // because the plan holds them already converted to sheet units.
    std::string out = "{\"title\": " + json(WideToUtf8(plan.title)) + ", \"columns\": " +
                      std::to_string(plan.columns) + ", \"rows\": " + std::to_string(plan.rows) +
                      ", \"fontSize\": " + std::to_string(plan.fontSize) + ", \"pixels\": [";
    for (int c = 0; c < grid.ColCount(); ++c)
        out += (c ? ", " : "") + std::to_string(grid.ColWidth(c));
    out += "], \"cells\": [";
    for (size_t r = 0; r < plan.cells.size(); ++r) {
        out += r ? ", [" : "[";
        for (size_t c = 0; c < plan.cells[r].size(); ++c) {
            const SheetCell& cell = plan.cells[r][c];
            out += c ? ", " : "";
            if (cell.isNumber)
                out += "[\"n\", " + std::to_string((long long)cell.number) + "]";
            else if (cell.text.empty())
                out += "[\"blank\"]";
            else
                out += "[\"s\", " + json(WideToUtf8(cell.text)) + "]";
        }
        out += "]";
    }
    return out + "]}";
}

} // namespace

// Works with the forms that RegisterForms installs, over a new game and a save in slot 3 that has
// one manual more. The difference shows in the counts on the tab captions, which most tests here
// read. The simulator test builds its form by hand, to give it a fixed function and a dialog
// double.
class FormsWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDir> folder;
    std::unique_ptr<MessageRecorder> recorder;
    std::unique_ptr<ModalWatchdog> watchdog;
    std::unique_ptr<TfrmMain> window;
    SpreadsheetDouble* spreadsheet = nullptr;

    // Opens the form and lets its events run, so that layout and sizes are settled when the caller
    // looks at them. Null when the form is of another class than Form.
    template <class Form>
    Form* open(FormId id)
    {
        window->openForm(id);
        QApplication::processEvents();
        return qobject_cast<Form*>(window->formOf(id));
    }

private slots:
    void init()
    {
        folder = std::make_unique<TempDir>();
        ViewerGame game = ViewerGame::small();
        writeCurrentGame(*folder, game);
        // Changed after the new game was written, so slot 0 has one manual and slot 3 has two.
        game.items[4][ItemField::Kind] = ItemKind::Manual; // slot 3 has a second book
        game.items[4][ItemField::Art] = 2;
        writeCurrentSave(*folder, 3, game);
        recorder = std::make_unique<MessageRecorder>();
        watchdog = std::make_unique<ModalWatchdog>();
        // Comes before the window is made, since a menu entry whose form is not registered is
        // disabled.
        RegisterForms();
        gameTables.reset();
        window = std::make_unique<TfrmMain>(folder->path());
        auto sheet = std::make_unique<SpreadsheetDouble>();
        spreadsheet = sheet.get();
        window->setSpreadsheetApp(std::move(sheet));
        window->resize(1300, 800);
        window->show();
        // Shortcuts act only in the active window; without this the function keys would go
        // nowhere.
        QApplication::setActiveWindow(window.get());
    }

    void cleanup()
    {
        window.reset();
        QVERIFY2(watchdog->closed.isEmpty(), qPrintable(watchdog->closed.join(", ")));
        watchdog.reset();
        recorder.reset();
        folder.reset();
        // RegisterForms filled the global factory list, so it is emptied again for the next test.
        for (int id = 0; id < kFormCount; ++id)
            setFormFactory(FormId(id), {});
        gameTables.reset();
    }

    void everyMenuEntryOpensItsForm()
    {
        // The name of each menu action and the window title its form must show.
        const std::pair<const char*, const char*> entries[] = {
            {"mRenWu", "武林传奇"},   {"mTianFu", "天赋效果"},   {"mMiJi", "武功秘籍"}, {"mZhuangBei", "神兵宝甲"},
            {"mYao", "灵丹妙药"},     {"mAnQi", "伤人暗器"},     {"mShop", "商店出售"}, {"mWuGong", "神功奇技"},
            {"mPeiHe", "武功配合"},   {"mZhenFa", "阵法加成"},   {"mZuHe", "组合大绝"}, {"mTalk", "剧情对话"},
            {"mBaoDian", "琅寰宝典"}, {"mSim", "武功模拟"},
        };
        QVERIFY(!window->action("mTalk")->isVisible());
        for (const auto& [name, title] : entries) {
            QAction* action = window->action(name);
            QVERIFY2(action, name);
            if (std::string(name) == "mTalk")
                window->openForm(FormId::Talk); // its entry is hidden
            else
                action->trigger();
            QApplication::processEvents();
            QWidget* form = window->mdiArea()->activeSubWindow()->widget();
            QCOMPARE(form->windowTitle(), QString::fromUtf8(title));
            // The simulator is no TfrmDataForm, so the cast gives null for it and the page check
            // is skipped.
            if (auto* data = qobject_cast<TfrmDataForm*>(form)) {
                const bool talk = std::string(name) == "mTalk";
                // The other data forms show their first page at once; -1 means that no page is
                // active yet.
                QCOMPARE(data->activePage(), talk ? -1 : 0); // the talk form waits for its button
                if (talk) {
                    data->btnLoad->click();
                    QCOMPARE(data->pgc1->tabText(0), QStringLiteral("剧情对话(4)"));
                }
            }
        }
        // One window for each of the 14 entries, so none of them reused another's form.
        QCOMPARE(window->mdiArea()->subWindowList().size(), 14);
        QVERIFY(recorder->messages.empty());
    }

    void theFunctionKeysOpenTheCompendiumAndTheSimulator()
    {
        QTest::keyClick(window.get(), Qt::Key_F10);
        QVERIFY(qobject_cast<TfrmDataForm*>(window->formOf(FormId::BaoDian)));
        QTest::keyClick(window.get(), Qt::Key_F12);
        QVERIFY(qobject_cast<TfrmSim*>(window->formOf(FormId::Sim)));
        QVERIFY(window->mdiArea()->activeSubWindow()->widget() == window->formOf(FormId::Sim));
    }

    void theArtFormTakesItsBoundsAtTheNextFill()
    {
        auto* form = open<TfrmMagicWindow>(FormId::Magic);
        QVERIFY(form);
        QCOMPARE(form->pgc1->geometry().top(), 72);
        QCOMPARE(form->pgc1->height(), form->height() - 112);
        QCOMPARE(form->pgc1->tabText(0), QStringLiteral("全部武功(2)"));
        // The field takes digits only: of "1.x" just the 1 arrives, behind the 5999 already there.
        QTest::keyClicks(form->edtForceMax, QStringLiteral("1.x"));
        QCOMPARE(form->edtForceMax->text(), QStringLiteral("59991"));
        // An empty bound is no integer. The load stops with a message before it refills, so the
        // count stays at 2 although the check box is already set.
        form->edtForceMax->clear();
        form->chkXiuLian->setChecked(true);
        form->btnLoad->click();
        QCOMPARE(recorder->texts(), std::vector<std::string>{"武功威力范围必须是整数。"});
        QCOMPARE(form->pgc1->tabText(0), QStringLiteral("全部武功(2)"));
        form->edtForceMax->setText(QStringLiteral("0"));
        form->btnLoad->click();
        QCOMPARE(form->pgc1->tabText(0), QStringLiteral("全部武功(1)")); // only the art a book teaches
        // The bound is also saved to the settings. The default of -1 differs from the expected 0,
        // so a key that was not written would be noticed.
        QCOMPARE(gameTables.Settings->ReadInteger("Setup", "StealAttackMax", -1), 0);
    }

    void aLoadInOneFormRefillsNoOther()
    {
        auto* books = open<TfrmDataForm>(FormId::MiJi);
        auto* equipment = open<TfrmDataForm>(FormId::ZhuangBei);
        QVERIFY(books && equipment);
        QCOMPARE(books->pgc1->tabText(0), QStringLiteral("全部武功秘籍(1)"));
        equipment->cbbSave->setCurrentIndex(3);
        equipment->btnLoad->click();
        // The shared tables now hold slot 3, with its second manual, yet the books form keeps the
        // count of its own last fill.
        QCOMPARE(gameTables.ItemTable[4][ItemField::Art], int16_t(2));
        QCOMPARE(books->pgc1->tabText(0), QStringLiteral("全部武功秘籍(1)"));
        // Reads slot 0 back into the tables, so the count stays 1 even though slot 3 was loaded a
        // moment ago.
        books->btnLoad->click(); // its own chooser still says the new game
        QCOMPARE(books->pgc1->tabText(0), QStringLiteral("全部武功秘籍(1)"));
        books->cbbSave->setCurrentIndex(3);
        books->btnLoad->click();
        QCOMPARE(books->pgc1->tabText(0), QStringLiteral("全部武功秘籍(2)"));
    }

    void theExportOfARealTabPassesTheWorkbookCheck()
    {
        auto* form = open<TfrmDataForm>(FormId::RenWu);
        QVERIFY(form);
        form->btnExp->click();
        QCOMPARE(spreadsheet->shown.size(), size_t(1));
        const SheetPlan& plan = spreadsheet->shown[0];
        QCOMPARE(plan.title, std::u16string(u"武林传奇"));
        const std::string workbook = folder->file("renwu.xlsx");
        // An empty string means that the workbook was written; otherwise it would hold the error.
        QCOMPARE(WriteXlsxWorkbook(workbook, plan), std::string());
        folder->write("expected.json", expectedJson(plan, form->PageGrid(0)));
        // The script compares the workbook with the expected JSON. Its exit status is the verdict,
        // and its output becomes the failure text.
        const ProgramResult result = runPython("check_workbook.py", {workbook, folder->file("expected.json")});
        QVERIFY2(result.exitStatus == 0, result.output.c_str());
    }

    void theSimulatorTrainsWashesAndKeepsPlans()
    {
        // The function passed last returns 2 at every call, so whatever the simulator takes from
        // it is the same in each run. The MDI area takes over the form with addSubWindow, so it is
        // not deleted here.
        auto* sim = new TfrmSim(*window, u"V3.01", [] { return 2; });
        window->mdiArea()->addSubWindow(sim)->show();
        QApplication::processEvents();
        QCOMPARE(sim->lblTotal->text(), QStringLiteral("队友(共3)"));
        QCOMPARE(sim->lstRoleList->count(), 3);
        QCOMPARE(sim->model().currentRole(), 0);
        QCOMPARE(sim->width(), 1192);
        QTreeWidget* fist = sim->BookLists[1];
        QCOMPARE(fist->topLevelItemCount(), 1);
        QCOMPARE(fist->columnWidth(1), 120);
        // The list's page has to be in front and laid out first; otherwise the row's rectangle
        // would not be a place that can be clicked.
        sim->pgcWugong->setCurrentIndex(1);
        QApplication::processEvents();
        const QPoint row = fist->visualItemRect(fist->topLevelItem(0)).center();
        // With Ctrl held a double click washes the art and puts it in lstXiwugong; without a
        // modifier it trains it and puts it in lstLianwugong. The role's Fist goes to 45 and then
        // from there to 95.
        QTest::mouseDClick(fist->viewport(), Qt::LeftButton, Qt::ControlModifier, row);
        QCOMPARE(sim->lstXiwugong->topLevelItemCount(), 1);
        QCOMPARE(sim->model().current()->record[RoleField::Fist], 45);
        QTest::mouseDClick(fist->viewport(), Qt::LeftButton, Qt::NoModifier, row);
        QCOMPARE(sim->lstLianwugong->topLevelItemCount(), 1);
        QCOMPARE(sim->model().current()->record[RoleField::Fist], 95);
        QCOMPARE(sim->lstLianwugong->topLevelItem(0)->text(1), QStringLiteral("长拳"));
        QCOMPARE(sim->lstLianwugong->topLevelItem(0)->text(2), QStringLiteral("10"));
        // Making a book the current item is enough to show its requirements; no click is needed.
        fist->setCurrentItem(fist->topLevelItem(0));
        QVERIFY(sim->mmMemo->toPlainText().startsWith(QStringLiteral("需求：")));

        // Enter applies an allocation; the free points pay for it.
        QCOMPARE(sim->edtTargetLevel->text(), QStringLiteral("10")); // the current level
        sim->edtTargetLevel->setText(QStringLiteral("20"));
        sim->btnLevelUp->click();
        QCOMPARE(sim->model().current()->record[RoleField::Level], 20);
        QCOMPARE(recorder->messages.size(), size_t(0));
        // Read after the rise in level, because the next step pays from what is left at that
        // moment.
        const int freePoints = sim->model().current()->record[RoleField::AttributePoints];
        sim->PointEdits[0]->setFocus();
        sim->PointEdits[0]->setText(QString());
        QTest::keyClicks(sim->PointEdits[0], QStringLiteral("1a"));
        QTest::keyClick(sim->PointEdits[0], Qt::Key_Return);
        // One point is taken if the role has any to spare, otherwise none.
        QCOMPARE(sim->model().current()->points[0], freePoints >= 1 ? 1 : 0);
        // After Enter the field shows what the model accepted, not what was typed.
        QCOMPARE(sim->PointEdits[0]->text(), QString::number(sim->model().current()->points[0]));

        // A plan written and read back; a damaged one refused.
        auto dialog = std::make_unique<PlanDialogDouble>();
        PlanDialogDouble* plans = dialog.get();
        sim->setPlanDialog(std::move(dialog));
        // The save writes to this path, and the load further down reads the same file.
        plans->answer = folder->file("plan.xpl");
        sim->btnSaveClick();
        QCOMPARE(recorder->texts().back(), std::string("保存成功"));
        // The plan's bytes before the reset are the measure: loading must restore a state that
        // gives exactly the same bytes.
        const std::string saved = sim->model().PlanBytes(u"V3.01");
        // Empties the simulator, so that the trained art found later can only have come from the
        // file.
        sim->btnResetClick();
        QCOMPARE(sim->lstLianwugong->topLevelItemCount(), 0);
        sim->btnLoadClick();
        QCOMPARE(sim->model().PlanBytes(u"V3.01"), saved);
        QCOMPARE(sim->lstLianwugong->topLevelItemCount(), 1);
        folder->write("bad.xpl", "not a plan");
        plans->answer = folder->file("bad.xpl");
        sim->btnLoadClick();
        QCOMPARE(recorder->texts().back(), std::string("错误：该文件不是武功模拟器的存档文件"));
        // The folder of this path does not exist, so the file cannot be created.
        plans->answer = folder->file("missing/plan.xpl");
        sim->btnSaveClick();
        // Only the start of the message is compared; searching at position 0 makes this a test for
        // a prefix.
        QVERIFY(recorder->texts().back().rfind("无法写入文件", 0) == 0);

        // Another save: the roles listed anew.
        sim->cmbJinDu->setCurrentIndex(3);
        QCOMPARE(sim->lstRoleList->count(), 3);
        QVERIFY(sim->model().current()->washArts[0] == 0);
    }
};

VIEWER_QTEST_MAIN(FormsWindowTest)
#include "forms_window_test.moc"
