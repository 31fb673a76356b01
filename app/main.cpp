#include "commandline.h"
#include "commandlinemain.h"
#include "mainwindow.h"
#include "protobufloghandler.h"
#include "windowhelpers.h"

#include <google/protobuf/stubs/logging.h>

#include <QApplication>
#include <QDir>
#include <QIcon>

// The editor's window, its event loop and nothing from the command line but the pack paths.
// Outside any namespace: the resource registration must be.
static int runWindow(int argc, char *argv[], const QString &packPaths)
{
    CommandLineMode = false;
    google::protobuf::SetLogHandler(&ProtobufLogHandler);
    Q_INIT_RESOURCE(editor);
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    // The installed desktop entry's name, by which a desktop matches the window to its entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.fennimoth.DuskwirelEditor"));
    QIcon icon;
    for (const QFileInfo &file : QDir(QStringLiteral(":/appicon")).entryInfoList(QDir::Files))
        icon.addFile(file.filePath());
    QApplication::setWindowIcon(icon);
    FitWindowsToScreen();
    int result = 0;
    {
        // Destroyed, and its settings saved, before the application object goes.
        MainWindow window(packPaths, nullptr);
        window.show();
        result = app.exec();
    }
    return result;
}

// The window's program: duskwirel-editor hands it every command line that opens the window.
// Run by itself it takes the whole command line, as duskwirel-editor does.
int main(int argc, char *argv[])
{
    return RunCommandLine(argc, argv, &runWindow);
}
