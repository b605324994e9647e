#include "app/win_gui.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovalune"));
    tovalune::WinGUI window(std::make_unique<tovalune::WidgetDialogs>(),
                            tovalune::WinGUIEnvironment::standard());
    return QApplication::exec();
}
