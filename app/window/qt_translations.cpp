/*
 * Finds Qt's own texts for a locale and installs the first translation that loads, returning null
 * when no folder has one.
 */
#include "app/window/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tovalune {

QStringList qtTranslationFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath), programFolder,
            programFolder + QStringLiteral("/translations")};
}

QTranslator* installQtTranslations(const QLocale& locale)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : qtTranslationFolders()) {
        // Folders are tried in order, so the program's own count only when Qt's translations
        // folder has no match.
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return translator;
        }
    }
    delete translator;
    return nullptr;
}

} // namespace tovalune
