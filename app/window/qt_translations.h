#pragma once

// Qt's own texts (file dialogs, message-box buttons, the text boxes' context menus) in
// the user's language.

#include <QLocale>
#include <QStringList>

class QTranslator;

namespace tovalune {

// Where Qt's translations are looked for: Qt's own folder, then the program's folder and
// its translations/ (the Windows zip carries them beside the executable).
QStringList qtTranslationFolders();

// Loads and installs "qtbase" for `locale` from the first folder that has it, owned by the
// application; null when none has it (an English locale needs none).
QTranslator* installQtTranslations(const QLocale& locale);

} // namespace tovalune
