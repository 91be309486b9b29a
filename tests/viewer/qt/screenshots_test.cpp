// Screenshots of the main window and a data form on the test command's X
// server (the other window tests run offscreen), written as PNG files to
// tests/viewer/screenshots/ in the build folder.
#include "qt_test_support.h"

#include "frm_data_form.h"
#include "frm_sim.h"
#include "grid_view.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

namespace {

// How many different colours a picture holds (a blank window has one or two).
int colourCount(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

void save(const QImage& image, const QString& name)
{
    QDir().mkpath(QStringLiteral(MIREL_VIEWER_SCREENSHOTS));
    QVERIFY(image.save(QStringLiteral(MIREL_VIEWER_SCREENSHOTS "/") + name));
}

// How much text is drawn in a part of a picture: the darkness of its pixels
// below a grey that backgrounds and lines stay above, summed.
long long inkIn(const QImage& image, const QRect& rect)
{
    long long ink = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ink += std::max(160 - qGray(image.pixel(x, y)), 0);
    return ink;
}

// A grid drawn by a view of its own, large enough for every row and column.
struct DrawnGrid {
    QImage header;
    QImage cells;
    std::vector<QRect> headerRects;           // by column
    std::vector<std::vector<QRect>> cellRects; // by data row, then column
};

DrawnGrid drawGrid(Grid& grid)
{
    GridView view(grid, nullptr);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.refresh();
    int width = 0;
    for (int c = 0; c < grid.ColCount(); ++c)
        width += grid.ColWidth(c);
    int height = view.horizontalHeader()->sizeHint().height();
    for (int row = 1; row < grid.RowCount(); ++row)
        height += grid.RowHeight(row);
    view.resize(width + 40, height + 40);
    view.show();
    QApplication::processEvents();
    DrawnGrid drawn;
    drawn.header = view.horizontalHeader()->grab().toImage();
    drawn.cells = view.viewport()->grab().toImage();
    QHeaderView* header = view.horizontalHeader();
    for (int c = 0; c < grid.ColCount(); ++c)
        drawn.headerRects.emplace_back(header->sectionViewportPosition(c), 0, header->sectionSize(c), header->height());
    for (int row = 1; row < grid.RowCount(); ++row) {
        drawn.cellRects.emplace_back();
        for (int c = 0; c < grid.ColCount(); ++c)
            drawn.cellRects.back().push_back(view.visualRect(view.model()->index(row - 1, c)));
    }
    return drawn;
}

// The cells (and captions) of a grid whose text is cut: drawn at the widths
// the grid gives them they show less of their text than in columns 60 pixels
// wider.  Each as "caption / row r: text".
QStringList cutCells(Grid& grid)
{
    Grid wider = grid;
    for (int c = 0; c < wider.ColCount(); ++c)
        wider.SetColWidth(c, grid.ColWidth(c) + 60);
    const DrawnGrid ruled = drawGrid(grid);
    const DrawnGrid wide = drawGrid(wider);
    QStringList cut;
    auto compare = [&](const QImage& a, const QRect& inA, const QImage& b, const QRect& inB, int row, int c) {
        // The grid line at the right and bottom edge of a cell is left out.
        const long long shown = inkIn(a, inA.adjusted(0, 0, -1, -1));
        const long long whole = inkIn(b, inB.adjusted(0, 0, -1, -1));
        if (shown * 100 < whole * 97)
            cut << QStringLiteral("%1 / row %2: %3 (%4 of %5)")
                       .arg(toQString(grid.Cell(c, 0)))
                       .arg(row)
                       .arg(toQString(grid.Cell(c, row)))
                       .arg(shown)
                       .arg(whole);
    };
    for (int c = 0; c < grid.ColCount(); ++c) {
        compare(ruled.header, ruled.headerRects[size_t(c)], wide.header, wide.headerRects[size_t(c)], 0, c);
        for (int row = 1; row < grid.RowCount(); ++row)
            compare(ruled.cells, ruled.cellRects[size_t(row - 1)][size_t(c)], wide.cells,
                    wide.cellRects[size_t(row - 1)][size_t(c)], row, c);
    }
    return cut;
}

// The texts of a dialog's labels and buttons, without their "&" marks.
QStringList dialogTexts(const QWidget& dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->isVisible())
            texts << QString(button->text()).remove(QRegularExpression(QStringLiteral("\\(?&.\\)?")));
    return texts;
}

} // namespace

class ScreenshotsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MessageRecorder> recorder;
    std::unique_ptr<ModalWatchdog> watchdog;

private slots:
    // Each test starts from the program's start, shows no message and leaves
    // no modal window open; its forms and tables are put back after it.
    void init()
    {
        recorder = std::make_unique<MessageRecorder>();
        watchdog = std::make_unique<ModalWatchdog>();
        gameTables.reset();
    }

    void cleanup()
    {
        for (int id = 0; id < kFormCount; ++id)
            setFormFactory(FormId(id), {});
        gameTables.reset();
        QStringList messages;
        for (const std::string& text : recorder->texts())
            messages << QString::fromStdString(text);
        const QStringList closed = watchdog->closed;
        watchdog.reset();
        recorder.reset();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QStringLiteral(", "))));
        QVERIFY2(closed.isEmpty(), qPrintable(closed.join(QStringLiteral(", "))));
    }

    void theMainWindowAndADataForm()
    {
        TempDir folder;
        writeCurrentGame(folder, ViewerGame::small());
        setFormFactory(FormId::MiJi, [](TfrmMain& owner) { return new RoleTestForm(owner); });
        TfrmMain window(folder.path());
        window.resize(1024, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage empty = window.grab().toImage();
        save(empty, QStringLiteral("main_window.png"));
        QVERIFY(colourCount(empty) > 50); // the background picture

        window.openForm(FormId::MiJi);
        auto* form = qobject_cast<RoleTestForm*>(window.formOf(FormId::MiJi));
        QVERIFY(form);
        QApplication::processEvents();
        form->PageView(0)->selectGridCell(2, 1);
        const QImage withForm = window.grab().toImage();
        save(withForm, QStringLiteral("data_form.png"));
        QVERIFY(colourCount(withForm) > 10);

        gameTables.Language = 2;
        window.InitMenu();
        save(window.grab().toImage(), QStringLiteral("main_window_traditional.png"));
    }

    void theBookArtAndTalentFormsAndTheSimulator()
    {
        TempDir folder;
        ViewerGame game = ViewerGame::small();
        game.roles[0][RoleField::Talent] = 2;
        game.arts[2][SkillField::PassiveText] = 1;
        game.arts[1][SkillField::Power] = 4500;
        game.roles[1][RoleField::ArtFirst] = 1;
        writeCurrentGame(folder, game);
        RegisterForms();
        TfrmMain window(folder.path());
        window.resize(1280, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const std::pair<FormId, QString> shots[] = {{FormId::MiJi, QStringLiteral("form_books.png")},
                                                    {FormId::Magic, QStringLiteral("form_arts.png")},
                                                    {FormId::TianFu, QStringLiteral("form_talents.png")},
                                                    {FormId::Sim, QStringLiteral("simulator.png")}};
        for (const auto& [id, name] : shots) {
            window.openForm(id);
            QVERIFY(window.formOf(id));
            QApplication::processEvents();
            const QImage shot = window.grab().toImage();
            save(shot, name);
            QVERIFY(colourCount(shot) > 10);
        }
    }

    void everyGridCellShowsItsWholeText()
    {
        // Names and figures in Latin letters and digits as well as Chinese,
        // whose widths the columns are sized for.
        TempDir folder;
        ViewerGame game = ViewerGame::small();
        const char* names[] = {"Blade-2024", "長劍MkII", "WuXing 99", "金創藥x100", "Dart 7/7"};
        for (size_t i = 0; i < game.items.size(); ++i) {
            setBig5(game.items[i].text(ItemField::Name), 20, names[i]);
            setBig5(game.items[i].text(ItemField::Description), 30, "Attack+50, 輕功+7 (max 999)");
            game.items[i][ItemField::Price] = int16_t(12345 + i);
            game.items[i][ItemField::AddAttack] = int16_t(100 * i);
        }
        setBig5(game.items[2].text(ItemField::Description), 30, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
        game.items[2][ItemField::NeedAptitude] = 9999;
        setBig5(game.roles[1].text(RoleField::Name), 10, "Qin-007");
        setBig5(game.arts[1].text(SkillField::Name), 10, "Fist 108");
        writeCurrentGame(folder, game);
        RegisterForms();
        TfrmMain window(folder.path());
        window.resize(1024, 740);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int grids = 0;
        for (int id = 0; id < kFormCount; ++id) {
            if (FormId(id) == FormId::Sim)
                continue;
            window.openForm(FormId(id));
            auto* form = qobject_cast<TfrmData*>(window.formOf(FormId(id)));
            QVERIFY(form);
            QApplication::processEvents();
            if (FormId(id) == FormId::ZhuangBei)
                save(window.grab().toImage(), QStringLiteral("form_equipment_latin.png"));
            for (int page = 0; page < TfrmData::kPageCount; ++page) {
                if (!form->pgc1->isTabVisible(page))
                    continue;
                ++grids;
                const QStringList cut = cutCells(form->PageGrid(page));
                QVERIFY2(cut.isEmpty(),
                         qPrintable(form->windowTitle() + QStringLiteral(": ") + cut.join(QStringLiteral("; "))));
            }
        }
        QVERIFY(grids > 20);
    }

    void theToolkitsDialogsSpeakTheChosenLanguage()
    {
        TempDir folder;
        writeCurrentGame(folder, ViewerGame::small());
        TfrmMain window(folder.path());
        window.resize(1024, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList simplified;
        for (int language : {1, 2}) {
            if (language == 2)
                window.mBIG5Click();
            for (bool saving : {true, false}) {
                std::unique_ptr<QFileDialog> dialog = makePlanFileDialog(&window, saving);
                // The toolkit's own dialog (a desktop may offer its own instead).
                dialog->setOption(QFileDialog::DontUseNativeDialog);
                dialog->show();
                QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
                const char16_t* captions[2][2] = {{u"读取模拟图", u"保存模拟图"}, {u"讀取模擬圖", u"保存模擬圖"}};
                QCOMPARE(dialog->windowTitle(), QString::fromUtf16(captions[language - 1][saving]));
                const QStringList texts = dialogTexts(*dialog);
                QVERIFY(texts.size() >= 5); // three captions, two buttons
                for (const QString& text : texts)
                    QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))),
                             qPrintable(texts.join(QStringLiteral(" | "))));
                if (saving) {
                    save(dialog->grab().toImage(), QStringLiteral("plan_dialog_%1.png").arg(language));
                    if (language == 1)
                        simplified = texts;
                    else
                        QVERIFY2(texts != simplified, qPrintable(texts.join(QStringLiteral(" | "))));
                }
            }
        }
    }

    void theSimulatorScrollsInAFrameSmallerThanItself()
    {
        TempDir folder;
        writeCurrentGame(folder, ViewerGame::small());
        RegisterForms();
        // The main window on a screen of 1024 x 768, its frame smaller
        // than the simulator's 1192 x 611.
        TfrmMain window(folder.path());
        window.resize(1024, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openForm(FormId::Sim);
        auto* sim = qobject_cast<TfrmSim*>(window.formOf(FormId::Sim));
        QVERIFY(sim);
        QApplication::processEvents();
        save(window.grab().toImage(), QStringLiteral("simulator_small_frame.png"));
        auto* scroll = sim->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QVERIFY(scroll->horizontalScrollBar()->isVisible());
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        // Scrolled to the bottom right, the controls there are inside the
        // window and drawn there.
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QApplication::processEvents();
        const QImage shot = window.grab().toImage();
        save(shot, QStringLiteral("simulator_scrolled.png"));
        const QRect shown(scroll->viewport()->mapTo(&window, QPoint(0, 0)), scroll->viewport()->size());
        QVERIFY(window.rect().contains(shown));
        for (QWidget* control : {static_cast<QWidget*>(sim->mmMemo), static_cast<QWidget*>(sim->btnXiAddBlank),
                                 static_cast<QWidget*>(sim->btnAddBlank)}) {
            const QRect at(control->mapTo(&window, QPoint(0, 0)), control->size());
            QVERIFY2(shown.contains(at), control->metaObject()->className());
            // Inside its rounded corners, which a control drawn alone leaves open.
            const QRect inner = QRect(QPoint(0, 0), at.size()).adjusted(2, 2, -2, -2);
            QCOMPARE(shot.copy(inner.translated(at.topLeft())).convertToFormat(QImage::Format_RGB32),
                     control->grab().toImage().copy(inner).convertToFormat(QImage::Format_RGB32));
        }
    }
};

int main(int argc, char** argv)
{
    // The test command's X server; without one the test fails under the test
    // command and is skipped elsewhere.
    const char* display = getenv("DISPLAY");
    if (!display || !*display) {
        const char* noSkip = getenv("MIREL_NO_SKIP");
        if (noSkip && *noSkip && QByteArray(noSkip) != "0") {
            fprintf(stderr, "FAIL: no X server for the screenshots\n");
            return 1;
        }
        printf("SKIP: no X server for the screenshots\n");
        return 77; // ctest's skip status for this test

    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The test's X server has no session bus beside it: the toolkit is told so,
    // instead of the bus library trying to start one.
    if (qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QApplication application(argc, argv);
    ScreenshotsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "screenshots_test.moc"
