#include "cmdline/qtargexceptions.h"
#include "commandline.h"
#include "contentfile.h"
#include "contentpackbuild.h"
#include "contentpackvalidation.h"
#include "hiresdownsample.h"

#include <QCoreApplication>
#include <QDebug>

// The build system may stamp these; left as they are, the compile date and time stand in.
#ifndef DUSKWIREL_BUILD_BRANCH
#define DUSKWIREL_BUILD_BRANCH "build.commit.branch"
#endif
#ifndef DUSKWIREL_BUILD_COMMIT
#define DUSKWIREL_BUILD_COMMIT "build.commit.id"
#endif
#ifndef DUSKWIREL_BUILD_TIME
#define DUSKWIREL_BUILD_TIME "build.time"
#endif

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
        // The editor window is not part of this program yet: without an action, show the help.
        if (commandLine.action() == CommandLine::Action::None)
            commandLine.printFullHelp();
    } catch (const QtArgHelpHasPrintedEx &e) {
        qDebug().noquote() << e.whatAsQString();
        return 2;
    } catch (const QtArgBaseException &e) {
        qDebug().noquote() << e.whatAsQString();
        commandLine.printHelp();
        return 2;
    }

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
