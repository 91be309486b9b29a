// What the viewer's window tests share: the offscreen start, a watchdog on
// modal windows, a data form filled from the role table, and doubles of the
// toolkit's dialogs and the spreadsheet program.
#pragma once

#include "frm_data.h"
#include "frm_main.h"
#include "support/viewer_fixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

// Runs a QTest class offscreen (the program itself leaves the platform to the
// desktop).
#define VIEWER_QTEST_MAIN(TestClass)                                                                                   \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                                       \
        QApplication application(argc, argv);                                                                          \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// Every window a test makes is replaced where it would wait for a person: a
// modal window that appears anyway is closed and named as a failure, so no
// test hangs.
class ModalWatchdog : public QObject {
    Q_OBJECT
public:
    ModalWatchdog();
    ~ModalWatchdog() override;
    // The titles of the modal windows it had to close.
    QStringList closed;

private:
    QTimer timer_;
};

// A data form of the data-form pattern over the role table: one tab,
// "全部人物", with the role number, the name, the level and a text column.
class RoleTestForm : public TfrmData {
    Q_OBJECT
public:
    explicit RoleTestForm(TfrmMain& owner);
    int fills = 0;

    void btnLoadClick() override;

protected:
    void FormShow() override;

private:
    void ShowAllData();
};

struct SaveDialogDouble : SaveDialog {
    std::optional<std::string> answer;
    int asked = 0;
    std::optional<std::string> askSaveFile(const SaveDialogRequest&) override
    {
        ++asked;
        return answer;
    }
};

struct SpreadsheetDouble : SpreadsheetApp {
    bool present = true;
    std::vector<SheetPlan> shown;
    bool create() override { return present; }
    WideText showSheet(const SheetPlan& plan) override
    {
        shown.push_back(plan);
        return {};
    }
};

struct FolderChooserDouble : FolderChooser {
    std::optional<std::string> answer;
    std::optional<std::string> chooseFolder(const WideText&, const std::string&) override { return answer; }
};

// The grid's data cells of one column, in UTF-8.
QStringList gridColumn(const Grid& grid, int column);
