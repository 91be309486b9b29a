// Screenshots of the main window and a data form on the test command's X
// server (the other window tests run offscreen), written as PNG files to
// tests/viewer/screenshots/ in the build folder.
#include "qt_test_support.h"

#include "grid_view.h"

#include <QDir>
#include <QImage>
#include <QMdiSubWindow>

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

} // namespace

class ScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void theMainWindowAndADataForm()
    {
        TempDir folder;
        writeCurrentGame(folder, ViewerGame::small());
        MessageRecorder recorder;
        ModalWatchdog watchdog;
        setFormFactory(FormId::MiJi, [](TfrmMain& owner) { return new RoleTestForm(owner); });
        gameTables.reset();
        {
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
        setFormFactory(FormId::MiJi, {});
        gameTables.reset();
        QVERIFY(recorder.messages.empty());
        QVERIFY(watchdog.closed.isEmpty());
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
