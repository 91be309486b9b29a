// The toolkit's side of the viewer's services: message boxes, the save dialog,
// the folder chooser and the locale's text order.
#pragma once

#include "spreadsheet_export.h"
#include "text_services.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

inline QString toQString(const WideText& text)
{
    return QString::fromStdU16String(text);
}

inline WideText toWide(const QString& text)
{
    return text.toStdU16String();
}

// Information boxes owned by a window (the main window).
class QtMessageSink : public MessageSink {
public:
    explicit QtMessageSink(QWidget* owner) : owner_(owner) {}
    void showMessage(const WideText& title, const WideText& text) override;

private:
    QWidget* owner_;
};

// The save dialog of the export.
class QtSaveDialog : public SaveDialog {
public:
    explicit QtSaveDialog(QWidget* owner) : owner_(owner) {}
    std::optional<std::string> askSaveFile(const SaveDialogRequest& request) override;

private:
    QWidget* owner_;
};

// Asks for a folder.
class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    // The chosen folder, or nothing when the user cancelled.
    virtual std::optional<std::string> chooseFolder(const WideText& prompt, const std::string& start) = 0;
};

class QtFolderChooser : public FolderChooser {
public:
    explicit QtFolderChooser(QWidget* owner) : owner_(owner) {}
    std::optional<std::string> chooseFolder(const WideText& prompt, const std::string& start) override;

private:
    QWidget* owner_;
};

// The user's locale's order of texts, without regard to case.
TextCompare localeTextCompare();

// The toolkit's own texts (the file dialogs' "Look in", "File name", the
// buttons) in the characters of `Language`: simplified for 1, traditional for
// 2.  Where the toolkit's translations are not installed they stay English.
void useToolkitLanguage(int32_t language);

// The grids' font.  Their column widths give each byte of a text 6 pixels (a
// Chinese character, two bytes, 12), so that a half-width character of the
// font must be 6 pixels wide at most and a full-width one 12.
QFont gridFont();
