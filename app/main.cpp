#include "app/window/qt_translations.h"
#include "app/window/widget_dialogs.h"
#include "app/window/win_gui.h"
#include "base/app_logging.h"
#include "base/app_paths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovalune"));
    tovalune::installQtTranslations(QLocale::system());
    tovalune::WinGUI window(std::make_unique<tovalune::WidgetDialogs>(),
                            tovalune::WinGUIEnvironment::standard());
    // Installed for all users, the program cannot keep its settings beside itself; the
    // user learns where they are kept instead.
    const QFileInfo settings(window.config_file_path());
    if (settings.absolutePath() != tovalune::paths::programDirectory()) {
        const QString where = QDir::toNativeSeparators(settings.absoluteFilePath());
        tovalune::logging::info(QStringLiteral("设置保存在：%1").arg(where));
        window.show_notice(QStringLiteral("设置保存在：%1").arg(where));
    }
    return QApplication::exec();
}
