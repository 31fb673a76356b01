#include "commandlinemain.h"

#include "buildstamp.h"
#include "cmdline/qtargexceptions.h"
#include "commandline.h"
#include "contentfile.h"
#include "contentpackbuild.h"
#include "contentpackdiscovery.h"
#include "filejobs.h"
#include "hiresdownsample.h"
#include "messagebuffer.h"
#include "projectfileindex.h"
#include "scenescriptcheck.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

int RunCommandLine(int argc, char *argv[], RunWindowFunction runWindow)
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

    // The threads of a build or a validation come up while the application object is made.
    if (commandLine.action() == CommandLine::Action::Build
        || commandLine.action() == CommandLine::Action::Validate) {
#ifdef __GLIBC__
        // A build's peak memory: one allocator arena for every thread, since an arena of each
        // thread's own keeps the pages that thread touched, and what one thread frees is no
        // room for another's. A validation keeps an arena a thread: its parses allocate many
        // small pieces, and threads sharing one arena wait for each other's every allocation.
        if (commandLine.action() == CommandLine::Action::Build)
            mallopt(M_ARENA_MAX, 1);
#endif
        FileJobs::startThreads(commandLine.buildOptions().jobs);
    }
    // No window and no dialog on this path; the application object serves the pipelines'
    // processes and standard paths.
    QCoreApplication app(argc, argv);
    const MessageBuffer::Scope messages;
    switch (commandLine.action()) {
    case CommandLine::Action::Downsample:
        return DownsampleHiResImage(commandLine.image(), commandLine.outDir(), true,
                                    commandLine.resizeCommand())
            ? 0
            : 1;
    case CommandLine::Action::Build: {
        const ContentPackBuildOptions options = commandLine.buildOptions();
        bool built = BuildContentPack(commandLine.srcDir(), commandLine.outDir(), options);
        // A validating build checks the scenes' scripts as the validation does. A build said
        // again from its record read no pack: they are found for the check, whose faults no
        // record holds.
        if (options.validate
            && (ProjectFileIndex::instance()->size() > 0
                || (built && DiscoverContentPacks(commandLine.srcDir(), options.jobs)))
            && CheckContentPackSceneScripts(commandLine.srcDir(), options.jobs) > 0)
            built = false;
        // What was said comes out before the log, which goes to standard output.
        MessageBuffer::flush();
        commandLine.printLog(GetErrorLog());
        return built ? 0 : 1;
    }
    case CommandLine::Action::Validate: {
        const bool valid = ValidateContentPackAndScripts(commandLine.srcDir(), false,
                                                         commandLine.buildOptions().jobs);
        MessageBuffer::flush();
        commandLine.printLog(GetErrorLog());
        return valid ? 0 : 1;
    }
    case CommandLine::Action::None:
        break;
    }
    return 2;
}

QString ProgramFolder()
{
    // Works before the application object exists, unlike QCoreApplication::applicationDirPath.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(program).absolutePath();
}
