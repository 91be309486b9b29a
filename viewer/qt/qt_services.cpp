/*
 * Carries out the program's message, save and folder requests with modal Qt dialogs, and supplies
 * the text order, Qt's own translation and the grid font. Paths come back as UTF-8 strings, and a
 * cancelled dialog gives nullopt, not an empty path.
 */
#include "qt_services.h"

#include <QApplication>
#include <QCollator>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>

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
    // Copies of the returned function share this collator, which lives until the last copy is
    // gone. Texts differing only in case compare as equal.
    auto collator = std::make_shared<QCollator>(QLocale());
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    return [collator](const WideText& a, const WideText& b) {
        return collator->compare(toQString(a), toQString(b));
    };
}

void useToolkitLanguage(int32_t language)
{
    // One translator serves repeated calls. The application owns it, and QPointer turns null once
    // it is deleted.
    static QPointer<QTranslator> translator;
    if (!translator)
        translator = new QTranslator(QCoreApplication::instance());
    QCoreApplication::removeTranslator(translator);
    const QString name = language == 2 ? QStringLiteral("qtbase_zh_TW") : QStringLiteral("qtbase_zh_CN");
    // If loading fails, no translator is installed and Qt's texts stay in their source language.
    if (translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

namespace {

// Whether a font draws half-width characters in 6 pixels at most and
// full-width ones in 12.
bool fitsByteWidths(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const QString halfWidth = QStringLiteral("0123456789%+-ABCMWXYZabcmwxyz");
    const QString fullWidth = QString::fromUtf16(u"武功秘籍，加攻击：（）");
    // The summed widths are compared: 29 half-width characters may take 174 pixels, 11 full-width
    // ones 132.
    return metrics.horizontalAdvance(halfWidth) <= 6.0 * halfWidth.size() &&
           metrics.horizontalAdvance(fullWidth) <= 12.0 * fullWidth.size();
}

} // namespace

QFont gridFont()
{
    // Fonts of Debian's packages whose half-width characters are half as wide
    // as the Chinese ones: the first at the size the widths are made for, the
    // second smaller, as its half-width characters are wider.
    static const struct {
        const char* family;
        int pixels;
    } candidates[] = {{"WenQuanYi Zen Hei Mono", 12}, {"WenQuanYi Micro Hei Mono", 10}};
    QFont font;
    for (const auto& candidate : candidates) {
        font = QFont(QString::fromLatin1(candidate.family));
        font.setPixelSize(candidate.pixels);
        // Qt substitutes another font for a missing family, so the widths are measured rather than
        // the name trusted. If no candidate fits, the last one is returned.
        if (fitsByteWidths(font))
            break;
    }
    return font;
}
