#include "qt_services.h"

#include <QCollator>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>

#include <memory>

void QtMessageSink::showMessage(const WideText& title, const WideText& text)
{
    QMessageBox::information(owner_, toQString(title), toQString(text));
}

std::optional<std::string> QtSaveDialog::askSaveFile(const SaveDialogRequest& request)
{
    QFileDialog dialog(owner_, toQString(request.title), toQString(request.fileName), toQString(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(toQString(request.defaultSuffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> QtFolderChooser::chooseFolder(const WideText& prompt, const std::string& start)
{
    const QString folder =
        QFileDialog::getExistingDirectory(owner_, toQString(prompt), QString::fromStdString(start));
    if (folder.isEmpty())
        return std::nullopt;
    return folder.toStdString();
}

TextCompare localeTextCompare()
{
    auto collator = std::make_shared<QCollator>(QLocale());
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    return [collator](const WideText& a, const WideText& b) {
        return collator->compare(toQString(a), toQString(b));
    };
}
