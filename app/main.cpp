#include "buildstamp.h"
#include "cmdline/qtargexceptions.h"
#include "commandline.h"
#include "contentfile.h"
#include "contentpackbuild.h"
#include "contentpackvalidation.h"
#include "hiresdownsample.h"
#include "mainwindow.h"
#include "protobufloghandler.h"

#include <google/protobuf/stubs/logging.h>

#include <QApplication>
#include <QDebug>

// The editor's window, its event loop and nothing from the command line but the pack paths.
// Outside any namespace: the resource registration must be.
static int runWindow(int argc, char *argv[], const QString &packPaths)
{
    CommandLineMode = false;
    google::protobuf::SetLogHandler(&ProtobufLogHandler);
    Q_INIT_RESOURCE(editor);
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    int result = 0;
    {
        // Destroyed, and its settings saved, before the application object goes.
        MainWindow window(packPaths, nullptr);
        window.show();
        result = app.exec();
    }
    return result;
}

int main(int argc, char *argv[])
{
    const QString buildText = MakeBuildText(
        QStringLiteral(DUSKWIREL_BUILD_BRANCH), QStringLiteral(DUSKWIREL_BUILD_COMMIT),
        QStringLiteral(DUSKWIREL_BUILD_TIME), QStringLiteral(__DATE__), QStringLiteral(__TIME__));

    // The user data folder is derived from these names, so they come before anything else.
    QCoreApplication::setOrganizationDomain(QStringLiteral("com.fennimoth"));
    QCoreApplication::setOrganizationName(QStringLiteral("Fennimoth"));
    QCoreApplication::setApplicationName(QStringLiteral("Duskwirel Editor"));

    CommandLine commandLine(argc, argv, MakeProgramDescription(buildText));

    try {
        commandLine.process();
    } catch (const QtArgHelpHasPrintedEx &e) {
        qDebug().noquote() << e.whatAsQString();
        return 2;
    } catch (const QtArgBaseException &e) {
        qDebug().noquote() << e.whatAsQString();
        commandLine.printHelp();
        return 2;
    }

    if (commandLine.action() == CommandLine::Action::None)
        return runWindow(argc, argv, commandLine.packPaths());

    // No window and no dialog on this path; the application object serves the pipelines'
    // processes and standard paths.
    QCoreApplication app(argc, argv);
    switch (commandLine.action()) {
    case CommandLine::Action::Downsample:
        return DownsampleHiResImage(commandLine.image(), commandLine.outDir(), true,
                                    commandLine.resizeCommand())
            ? 0
            : 1;
    case CommandLine::Action::Build: {
        const bool built = BuildContentPack(commandLine.srcDir(), commandLine.outDir(),
                                            commandLine.buildOptions());
        commandLine.printLog(GetErrorLog());
        return built ? 0 : 1;
    }
    case CommandLine::Action::Validate: {
        const bool valid = ValidateContentPack(commandLine.srcDir(), false);
        commandLine.printLog(GetErrorLog());
        return valid ? 0 : 1;
    }
    case CommandLine::Action::None:
        break;
    }
    return 2;
}
