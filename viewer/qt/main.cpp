// kovview [FOLDER]: shows the game data of FOLDER (default: the working
// folder) in sortable, exportable tables.
#include "frm_main.h"

#include <QApplication>

#include <string>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const std::string folder = arguments.size() > 1 ? arguments.at(1).toStdString() : std::string();

    TfrmMain window(folder);
    QtMessageSink messages(&window);
    setMessageSink(&messages);
    window.showMaximized();
    if (window.exitStatus() != 0)
        return window.exitStatus();
    const int status = QApplication::exec();
    setMessageSink(nullptr);
    return status;
}
