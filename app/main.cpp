// Velloran: turns Photoshop documents into PDF documents, a list at a time.
#include "platform/QtPlatform.h"
#include "shell/AppContext.h"
#include "shell/MainWindow.h"
#include "shell/StartUp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QtPlatform desktop;
    AppContext app(desktop, {.programFolder = QCoreApplication::applicationDirPath()});
    MainWindow window(app);
    StartUp(window, app);
    window.show();
    return application.exec();
}
