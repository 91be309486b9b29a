// The main window: caption and menu in both languages, the language kept for
// the next start, forms opened once, the function keys, a frame without
// scroll bars, the hidden game-folder command and the end without the
// game's library.
#include "qt_test_support.h"

#include "frm_data_form.h"
#include "game_lib.h"
#include "viewer_program.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>

#include <memory>

namespace {

// A library that cannot be loaded, the one thing its test needs. The other methods answer like an
// empty one: no exports and no data.
struct FailingLibrary : GameLib {
    bool load() override { return false; }
    bool hasListExport() const override { return false; }
    bool hasRecordExport() const override { return false; }
    const uint8_t* LoadListFromZ(const char*, uint32_t*) override { return nullptr; }
    const uint8_t* LoadRfromZX(int32_t, uint32_t*) override { return nullptr; }
};

// The name has to be a known entry, because the action is used without a check. It works for a
// submenu's caption too, which is the text of the submenu's own action.
QString menuText(TfrmMain& window, const char* name)
{
    return window.action(name)->text();
}

// The visible entries of a menu, separators as "-".
QStringList visibleEntries(TfrmMain& window, const char* menu)
{
    QStringList entries;
    // Hidden entries are left out but visible separators are not, so two "-" can stand next to
    // each other in the result.
    for (QAction* action : window.action(menu)->menu()->actions())
        if (action->isVisible())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

} // namespace

// Each test makes its own window with start, which allows several program starts over one folder
// within a test. What passes from one start to the next is what lies on disk, since start clears
// the global tables. No form is registered at the beginning, so a test sets the factories it needs
// before it calls start.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDir> folder;
    std::unique_ptr<MessageRecorder> recorder;
    std::unique_ptr<ModalWatchdog> watchdog;

    // Imitates a fresh start of the program: the tables are reset first, so language and folder
    // can come only from the files and the given path. The caller owns the window.
    std::unique_ptr<TfrmMain> start(const std::string& path)
    {
        gameTables.reset();
        auto window = std::make_unique<TfrmMain>(path);
        window->resize(1000, 700);
        window->show();
        return window;
    }

private slots:
    void init()
    {
        folder = std::make_unique<TempDir>();
        writeCurrentGame(*folder, ViewerGame::small());
        recorder = std::make_unique<MessageRecorder>();
        watchdog = std::make_unique<ModalWatchdog>();
        // An empty factory takes the form away. Whatever another test registered must not enable
        // menu entries here.
        for (int id = 0; id < kFormCount; ++id)
            setFormFactory(FormId(id), {});
        // An empty function puts back the usual library in place of a double.
        setGameLibFactory({});
    }

    void cleanup()
    {
        // The test's windows were local and are already destroyed here, so a box opened while they
        // closed is in the list as well.
        QVERIFY2(watchdog->closed.isEmpty(), qPrintable(watchdog->closed.join(", ")));
        watchdog.reset();
        recorder.reset();
        folder.reset();
        for (int id = 0; id < kFormCount; ++id)
            setFormFactory(FormId(id), {});
        setGameLibFactory({});
        gameTables.reset();
    }

    void captionAndMenuAsTheTableSays()
    {
        auto window = start(folder->path());
        QCOMPARE(window->windowTitle(),
                 QString::fromStdString("玉简游戏资料查看器V3.01 Build20121126 - " + folder->path()));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("玉简游戏资料查看器"));
        QCOMPARE(visibleEntries(*window, "mSet"),
                 QStringList({"语言(&L)", "-", "退出(&X)"}));
        QCOMPARE(visibleEntries(*window, "mCharSet"), QStringList({"简体中文(&1)", "繁体中文(&2)"}));
        QCOMPARE(visibleEntries(*window, "mData"),
                 QStringList({"武林传奇(&1)", "人物天赋(&F)", "-", "武功秘籍(&2)", "神兵宝甲(&3)", "灵丹妙药(&4)",
                              "伤人暗器(&5)", "商店出售(&6)", "-", "神功奇技(&7)", "武功配合(&8)", "-",
                              "阵法加成(&Z)", "组合大绝(&C)", "-", "-", "琅寰宝典(&B)", "-", "武功模拟(&A)"}));
        QCOMPARE(visibleEntries(*window, "mHelp"), QStringList({"说明(&S)", "-", "关于(&A)"}));
        QCOMPARE(menuText(*window, "mSetPath"), QStringLiteral("游戏路径(&P)"));
        QVERIFY(!window->action("mSetPath")->isVisible());
        QVERIFY(!window->action("mTalk")->isVisible());
        QCOMPARE(window->action("mBaoDian")->shortcut(), QKeySequence(Qt::Key_F10));
        QCOMPARE(window->action("mSim")->shortcut(), QKeySequence(Qt::Key_F12));
        QCOMPARE(window->action("mShuoMing")->shortcut(), QKeySequence(Qt::Key_F1));
        // The game's data was found in the folder, which is what enables this menu.
        QVERIFY(window->action("mData")->isEnabled());
        // An entry without its form is disabled.
        QVERIFY(!window->action("mMiJi")->isEnabled());
        QVERIFY(recorder->messages.empty());
    }

    void withoutGameDataTheDataMenuIsDisabled()
    {
        // A second folder with nothing in it; the one from init already holds a game.
        TempDir empty;
        auto window = start(empty.path());
        QVERIFY(!window->action("mData")->isEnabled());
        QCOMPARE(recorder->texts(), std::vector<std::string>{
                                        "未找到游戏数据文件，请检查本程序是否与游戏主程序（mirel.exe）在同一目录中！"});
        // Without game data the program goes on running. Only the library that cannot be loaded
        // sets the status to 1, as the last test shows.
        QCOMPARE(window->exitStatus(), 0);
    }

    void theLanguageSwitchesAtOnceAndStaysForTheNextStart()
    {
        {
            // The braces end each window before the next start, as if the program had been closed
            // and opened again.
            auto window = start(folder->path());
            window->action("mBIG5")->trigger();
            QVERIFY(window->windowTitle().startsWith(QStringLiteral("玉簡遊戲資料查看器V3.01 Build20121126 - ")));
            QCOMPARE(menuText(*window, "mData"), QStringLiteral("遊戲資料(&D)"));
            QCOMPARE(menuText(*window, "MGB"), QStringLiteral("簡體中文(&1)"));
            // The switch itself writes the file, before the window is closed.
            QCOMPARE(QString::fromStdString(folder->read("dorv.ini")), QStringLiteral("[Setup]\nLanguage=2\n"));
            window->mShuoMingClick();
            // Message boxes follow the new language at once; first is the title of the box.
            QVERIFY(recorder->messages.back().first == u"玉簡遊戲資料查看器");
        }
        {
            auto window = start(folder->path());
            // start has reset the tables, so this 2 was read from the settings file.
            QCOMPARE(gameTables.Language, 2);
            QCOMPARE(menuText(*window, "mSet"), QStringLiteral("設置(&O)"));
            window->action("MGB")->trigger();
            QCOMPARE(menuText(*window, "mSet"), QStringLiteral("设置(&O)"));
            QVERIFY(window->windowTitle().startsWith(QStringLiteral("玉简游戏资料查看器V3.01")));
        }
        auto window = start(folder->path());
        // The switch back to simplified was saved too, over the 2 of the first run.
        QCOMPARE(gameTables.Language, 1);
    }

    void anUnwritableSettingsFileIsReportedAndTheLanguageHolds()
    {
        // A folder of that name makes it impossible to open the file for writing.
        folder->makeDir("dorv.ini"); // a folder where the file should be
        // The message comes while the language is still the one before the switch.
        auto window = start(folder->path());
        window->action("mBIG5")->trigger();
        // Exactly one message: the start is silent although the settings cannot be read, and just
        // the switch complains.
        QCOMPARE(recorder->texts().size(), size_t(1));
        // Only the beginning is compared, up to the colon. The reason after it is left open.
        QVERIFY2(QString::fromStdString(recorder->texts()[0])
                     .startsWith(QString::fromStdString("无法保存设置文件" + folder->file("dorv.ini") + "：")),
                 recorder->texts()[0].c_str());
        // The language still changes for this run, although it could not be saved.
        QCOMPARE(gameTables.Language, 2);
        QCOMPARE(menuText(*window, "mData"), QStringLiteral("遊戲資料(&D)"));
    }

    void theReadmeNamesEveryDataFormOfTheMenu()
    {
        RegisterForms();
        auto window = start(folder->path());
        QStringList forms;
        // The simulator is left out, as it is no data form, and hidden entries do not count.
        for (QAction* action : window->action("mData")->menu()->actions())
            if (action->isVisible() && !action->isSeparator() && action != window->action("mSim"))
                forms << action->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
        QCOMPARE(forms.size(), 12);
        // The macro is a string literal that the compiler joins with the rest. The README lies two
        // folders above the tests.
        QFile file(QStringLiteral(MIREL_VIEWER_TESTS "/../../README.md"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString readme = QString::fromUtf8(file.readAll());
        const QString opening = QStringLiteral("- The data menu opens twelve data forms");
        const qsizetype at = readme.indexOf(opening);
        QVERIFY2(at >= 0, "the README does not count twelve data forms");
        // The bullet runs from its opening words to the next line that starts with "- ". Folding
        // the white space puts an entry wrapped over several lines into one line before the names
        // are searched.
        const QString bullet = readme.mid(at, readme.indexOf(QStringLiteral("\n- "), at) - at).simplified();
        for (const QString& form : forms)
            QVERIFY2(bullet.contains(form), qPrintable(form));
    }

    void aFormOpensOnce()
    {
        // The factory keeps a reference to this local, so it must not be called after the test
        // returns; cleanup removes it.
        int made = 0;
        setFormFactory(FormId::MiJi, [&made](TfrmMain& owner) {
            ++made;
            return new RoleTestForm(owner);
        });
        auto window = start(folder->path());
        QVERIFY(window->action("mMiJi")->isEnabled());
        window->action("mMiJi")->trigger();
        QWidget* first = window->formOf(FormId::MiJi);
        QVERIFY(first);
        // The second trigger finds the open form: the factory is not called again and the widget
        // stays the same.
        window->action("mMiJi")->trigger();
        QCOMPARE(made, 1);
        QCOMPARE(window->mdiArea()->subWindowList().size(), 1);
        QCOMPARE(window->formOf(FormId::MiJi), first);
        QVERIFY(window->mdiArea()->activeSubWindow()->isMaximized());

        // Closed, it is made anew.
        window->mdiArea()->activeSubWindow()->close();
        // Waits with events running until the form is gone. Triggering earlier could still find
        // the old one.
        QTRY_VERIFY(window->formOf(FormId::MiJi) == nullptr);
        window->action("mMiJi")->trigger();
        QCOMPARE(made, 2);
        QVERIFY(window->formOf(FormId::MiJi));
    }

    void theFunctionKeys()
    {
        setFormFactory(FormId::MiJi, [](TfrmMain& owner) { return new RoleTestForm(owner); });
        setFormFactory(FormId::BaoDian, [](TfrmMain& owner) { return new RoleTestForm(owner); });
        // A bare widget in place of the simulator. Its title carries the version that the window
        // hands to a factory.
        setFormFactory(FormId::Sim, [](TfrmMain& owner) {
            auto* form = new QWidget;
            form->setWindowTitle(toQString(owner.version()));
            return form;
        });
        auto window = start(folder->path());
        // Shortcuts need an active window, so the key clicks below would otherwise have no effect.
        QApplication::setActiveWindow(window.get());
        QTest::keyClick(window.get(), Qt::Key_F1);
        QCOMPARE(recorder->messages.size(), size_t(1));
        // second is the text of the message, first its title.
        QVERIFY(recorder->messages[0].second == HelpText());
        QVERIFY(HelpText().find(u"V3.01版，可同时支持") != WideText::npos);

        QTest::keyClick(window.get(), Qt::Key_F12);
        QWidget* sim = window->formOf(FormId::Sim);
        QVERIFY(sim);
        QCOMPARE(sim->windowTitle(), QStringLiteral("V3.01"));
        // A maximised data form over it; F12 brings it back to the front.
        window->action("mMiJi")->trigger();
        QVERIFY(window->mdiArea()->activeSubWindow()->widget() == window->formOf(FormId::MiJi));
        // The key goes to the form in front, not to the main window, and the shortcut must work
        // from there too.
        QTest::keyClick(window->mdiArea()->activeSubWindow()->widget(), Qt::Key_F12);
        QVERIFY(window->mdiArea()->activeSubWindow()->widget() == sim);
        // F12 brought the existing simulator forward: still one window for each of the two forms.
        QCOMPARE(window->mdiArea()->subWindowList().size(), 2);

        QTest::keyClick(window.get(), Qt::Key_F10);
        QVERIFY(window->formOf(FormId::BaoDian));
        QVERIFY(window->mdiArea()->activeSubWindow()->widget() == window->formOf(FormId::BaoDian));
        // F10 and F12 raised no message; the one counted here is still the help text from F1.
        QCOMPARE(recorder->messages.size(), size_t(1));

        window->mAboutClick();
        // A search at position 0 alone, that is, a test of how the text begins.
        QVERIFY(recorder->messages.back().second.rfind(u"玉简游戏资料查看器 V3.01 Build20121126\r\n\r\n", 0) == 0);
    }

    void theFrameNeverShowsScrollBars()
    {
        setFormFactory(FormId::MiJi, [](TfrmMain& owner) { return new RoleTestForm(owner); });
        auto window = start(folder->path());
        window->action("mMiJi")->trigger();
        QMdiSubWindow* child = window->mdiArea()->activeSubWindow();
        child->showNormal();
        // Placed 50 pixels from the right edge and 40 from the bottom, so most of its 600 by 400
        // lies outside the area. Under a policy that shows scroll bars as needed, they would
        // appear now.
        child->setGeometry(window->mdiArea()->width() - 50, window->mdiArea()->height() - 40, 600, 400);
        QApplication::processEvents();
        QVERIFY(!window->mdiArea()->horizontalScrollBar()->isVisible());
        QVERIFY(!window->mdiArea()->verticalScrollBar()->isVisible());
        QCOMPARE(window->mdiArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void theHiddenGameFolderCommand()
    {
        auto window = start(folder->path());
        auto chooser = std::make_unique<FolderChooserDouble>();
        FolderChooserDouble* choose = chooser.get();
        window->setFolderChooser(std::move(chooser));

        // The double has no answer yet, which stands for a cancelled dialog: no message and no
        // change.
        window->mSetPathClick(); // cancelled
        QVERIFY(recorder->messages.empty());

        TempDir other;
        choose->answer = other.path();
        window->mSetPathClick();
        QCOMPARE(recorder->texts(),
                 std::vector<std::string>{"在当前路径中没有找到游戏文件，请检查游戏路径设置是否正确！"});
        // A folder without a game is refused, and the old one stays in use.
        QCOMPARE(gameTables.GameFolder, folder->path());

        // A previous-layout folder; the layout found at the start stays.
        other.write("save/Ranger.grp", std::string(5000, '\0'));
        writeCurrentGame(other, ViewerGame::small());
        window->mSetPathClick();
        QCOMPARE(gameTables.GameFolder, other.path());
        // The layout is settled at the start; changing the folder does not detect it again.
        QCOMPARE(gameTables.LayoutMode, int16_t(CurrentLayout));
        // The new path is written to the settings of the folder the program was started in, not to
        // those of the chosen one.
        QVERIFY(folder->read("dorv.ini").find("[Game]\nPath=" + other.path() + "\n") != std::string::npos);
        QVERIFY(window->windowTitle().endsWith(QString::fromStdString(" - " + other.path())));
        QVERIFY(window->action("mData")->isEnabled());
    }

    void withoutTheGamesLibraryTheProgramEnds()
    {
        // Installed before the start, because the window loads the library while it is
        // constructed.
        setGameLibFactory([](const std::string&) { return std::make_unique<FailingLibrary>(); });
        auto window = start(folder->path());
        // The window object still exists after the failure; the status tells the program to end.
        QCOMPARE(window->exitStatus(), 1);
        QCOMPARE(recorder->texts(),
                 std::vector<std::string>{"调用游戏文件错误，请检查mirel_win32.dll文件是否存在！"});
    }
};

VIEWER_QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
