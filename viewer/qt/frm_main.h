// TfrmMain: the viewer's main window, a frame of child windows.  It holds the
// menu (with the language switch, help and about), the background picture,
// the services the forms share (message boxes, the save dialog, the
// spreadsheet program) and one reference per child form, so that each form
// opens once.
#pragma once

#include "form_table.h"
#include "game_loading.h"
#include "qt_services.h"
#include "spreadsheet_export.h"
#include "viewer_program.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>

#include <array>
#include <map>
#include <memory>
#include <string>

class QAction;
class QMenu;

// The client area of the frame: never shows scroll bars; the background
// picture is stretched over it.
class FrameArea : public QMdiArea {
    Q_OBJECT
public:
    explicit FrameArea(QWidget* parent);
    void setPicture(const QPixmap& picture);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void stretchPicture();
    QPixmap picture_;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // `folderGiven`: the game folder from the command line ("" for the
    // working folder).
    explicit TfrmMain(std::string folderGiven, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Sets the caption, the application's title, every menu caption and the
    // language of the toolkit's own dialogs.
    void InitMenu();
    // Opens a form of the table once; a second call brings it to the front.
    void openForm(FormId id);
    // The open form of an entry, or null.
    QWidget* formOf(FormId id) const;

    QMdiArea* mdiArea() const { return area_; }
    QAction* action(const char* name) const;
    const WideText& version() const { return kViewerVersion; }

    // Non-zero after the start found that the program cannot go on (the
    // game's library cannot be loaded): the status to end with.
    int exitStatus() const { return exitStatus_; }

    // The services of the forms; tests put their own in.
    SaveDialog& saveDialog() { return *saveDialog_; }
    SpreadsheetApp& spreadsheetApp() { return *spreadsheet_; }
    void setSaveDialog(std::unique_ptr<SaveDialog> dialog) { saveDialog_ = std::move(dialog); }
    void setSpreadsheetApp(std::unique_ptr<SpreadsheetApp> app) { spreadsheet_ = std::move(app); }
    void setFolderChooser(std::unique_ptr<FolderChooser> chooser) { folderChooser_ = std::move(chooser); }

    void MGBClick();
    void mBIG5Click();
    void mSetPathClick();
    void mShuoMingClick();
    void mAboutClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Detects the game, builds the menu captions, loads the game data and the
    // background.  Runs when the window is first shown.
    void FormShow();
    void buildMenu();
    void setLanguage(int32_t language);
    // Enables the data menu after a load and each entry that has a form.
    void updateDataMenu(bool dataFound);

    std::string folderGiven_;
    FrameArea* area_;
    std::map<std::string, QAction*> actions_;
    std::map<std::string, QMenu*> menus_;
    std::array<QPointer<QWidget>, kFormCount> forms_;
    std::unique_ptr<SaveDialog> saveDialog_;
    std::unique_ptr<SpreadsheetApp> spreadsheet_;
    std::unique_ptr<FolderChooser> folderChooser_;
    bool shown_ = false;
    int exitStatus_ = 0;
};

// The JPEG picture stored in the program under a name ("back_1").
QPixmap LoadJpegResource(const QString& name);
