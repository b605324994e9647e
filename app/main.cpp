/*
 * Brings up the Qt application and the main window with its standard dialogs and environment, then
 * runs the event loop, whose exit code ends the process.
 */
#include "app/window/qt_translations.h"
#include "app/window/widget_dialogs.h"
#include "app/window/win_gui.h"
#include "base/app_logging.h"

#include <QApplication>
#include <QStyle>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovalune"));
    tovalune::installQtTranslations(QLocale::system());
    // Declared after `app` and so destroyed before it: widgets must not outlive the QApplication.
    tovalune::WinGUI window(std::make_unique<tovalune::WidgetDialogs>(),
                            tovalune::WinGUIEnvironment::standard());
    // Which look Qt chose: "windowsvista" on Windows when its style plugin shipped.
    tovalune::logging::info(QStringLiteral("界面样式：%1").arg(QApplication::style()->name()));
    return QApplication::exec();
}
