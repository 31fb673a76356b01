/*
 * Turns the words of the command line into one action with checked options. A constructor
 * registers the options with the parser and the help printer; process() then parses, picks the
 * action and runs its checks, and the getters are of use only after it. A failed check leaves by
 * an exception, so options are filled in only once the checks before them have passed. The help
 * text lives in one shared printer, which registerOptions sets up and printHelp prints.
 */
#include "commandline.h"

#include "cmdline/qtargdefaulthelpprinter.h"
#include "cmdline/qtargexceptions.h"
#include "fileoperations.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

bool CommandLineMode = false;

QString MakeBuildText(const QString &branch, const QString &commitId, const QString &buildTime,
                      const QString &compileDate, const QString &compileTime)
{
    // The three literals must match the defaults in buildstamp.h. One stamp left at its default is
    // enough to fall back to the compile date. Branch and commit are joined without a separator:
    // "main" and "0123456789" give "main0123456".
    if (branch != QLatin1String("build.commit.branch")
        && commitId != QLatin1String("build.commit.id")
        && buildTime != QLatin1String("build.time")) {
        return QStringLiteral("%1 - %2").arg(branch + commitId.left(7), buildTime);
    }
    return QStringLiteral("%1 - %2").arg(compileDate, compileTime);
}

QString MakeProgramDescription(const QString &buildText)
{
    return QStringLiteral("Duskwirel Editor [Build: %1]\n").arg(buildText)
        + QStringLiteral("Builds, validates and downsamples content packs from the command line.");
}

CommandLine::CommandLine(int argc, const char *const *argv, const QString &programDescription)
    : m_cmdLine(argc, argv)
    , m_help(&m_cmdLine)
{
    // argc may be 0, and then argv[0] names no program.
    registerOptions(QString::fromLocal8Bit(argc > 0 ? argv[0] : ""), programDescription);
}

CommandLine::CommandLine(const QStringList &words, const QString &executableName,
                         const QString &programDescription)
    : m_cmdLine(words)
    , m_help(&m_cmdLine)
{
    registerOptions(executableName, programDescription);
}

void CommandLine::registerOptions(const QString &executableName, const QString &programDescription)
{
    QtArgDefaultHelpPrinter &printer = QtArgDefaultHelpPrinter::instance();
    printer.setProgramDescription(programDescription);
    printer.setExecutableName(executableName);

    // A new option has to be listed here as well as declared as a member, or the parser is never
    // told of it.
    for (QtArg *arg : { &m_cpBuild, &m_cpValidate, &m_downsample, &m_fast, &m_delete, &m_verbosity,
                        &m_noHirez, &m_noPropart, &m_srcdir, &m_outdir, &m_hirezdir, &m_resizecmd,
                        &m_packPathsArg, &m_jobs })
        m_cmdLine.addArg(*arg);
    m_cmdLine.addArg(m_help);
}

void CommandLine::process()
{
    m_cmdLine.parse();
    // Read before the action is chosen, since the window, which opens when there is no action,
    // needs the pack paths too.
    if (m_packPathsArg.isDefined())
        m_packPaths = m_packPathsArg.value();

    // Only the first action given runs, in this order.
    if (m_downsample.isDefined()) {
        // With --downsample and --cp-build both given, this branch wins and the build's folder
        // checks do not run.
        m_action = Action::Downsample;
        CommandLineMode = true;
    } else if (m_cpBuild.isDefined()) {
        m_action = Action::Build;
        // Set before the checks, so that the mode already holds when one of them raises.
        CommandLineMode = true;
        checkBuild();
    } else if (m_cpValidate.isDefined()) {
        m_action = Action::Validate;
        CommandLineMode = true;
        checkValidate();
    } else {
        m_action = Action::None;
    }
}

void CommandLine::checkBuild()
{
    // An empty value ("--srcdir=") names no folder: it must not stand for the working folder.
    if (!m_srcdir.isDefined() || m_srcdir.value().isEmpty())
        throw QtArgBaseException(QStringLiteral("srcdir must be specified for cp-build action"));
    if (!m_outdir.isDefined() || m_outdir.value().isEmpty())
        throw QtArgBaseException(QStringLiteral("outdir must be specified for cp-build action"));
    const QString src = m_srcdir.value();
    const QString out = m_outdir.value();
    // Only the source has to exist; a missing output folder raises nothing here.
    if (!QDir(src).exists())
        throw QtArgBaseException(QStringLiteral("srcdir not found: ") + src);
    // Compared in resolved form, because two different spellings can name one folder.
    const QString srcPath = ResolvedPath(src);
    const QString outPath = ResolvedPath(out);
    if (srcPath == outPath)
        throw QtArgBaseException(QStringLiteral("srcdir and outdir cannot be the same location"));
    // A build into its own sources (or around them) would write into the pack and, with
    // delete, remove its sources.
    if (PathLiesInside(srcPath, outPath) || PathLiesInside(outPath, srcPath))
        throw QtArgBaseException(QStringLiteral("srcdir and outdir cannot lie inside one another"));

    int verbosity = 2;
    if (m_verbosity.isDefined())
        verbosity = m_verbosity.value().toInt();
    else
        qDebug().noquote() << "No verbosity level defined...";

    // Starting from a fresh value leaves every field not set below at its default.
    m_options = ContentPackBuildOptions();
    m_options.hiResDir = m_hirezdir.value();
    m_options.resizeCommand = m_resizecmd.value();
    // Given beside --cp-build, --cp-validate is no action of its own but makes this a validating
    // build.
    m_options.validate = m_cpValidate.isDefined();
    m_options.showDialogs = false;
    m_options.fast = m_fast.isDefined();
    m_options.deleteStale = m_delete.isDefined();
    m_options.noHiRes = m_noHirez.isDefined();
    m_options.noPropArt = m_noPropart.isDefined();
    m_options.verbosity = verbosity;
    m_options.jobs = jobCount();
    m_options.keepRecord = true;
}

void CommandLine::checkValidate()
{
    if (!m_srcdir.isDefined() || m_srcdir.value().isEmpty())
        throw QtArgBaseException(QStringLiteral("srcdir must be specified for cp-validate action"));
    // A validation takes only the job count from the command line; the other options stay at their
    // defaults.
    m_options = ContentPackBuildOptions();
    m_options.jobs = jobCount();
}

int CommandLine::jobCount() const
{
    // 0 stands for "not given" and cannot clash with a given count, which is at least 1.
    if (!m_jobs.isDefined())
        return 0;
    bool number = false;
    const int jobs = m_jobs.value().toInt(&number);
    // "4" gives 4, while "0", "-2", "two", an empty value and a number too large for an int all
    // raise.
    if (!number || jobs < 1)
        throw QtArgBaseException(QStringLiteral("jobs must be a whole number of at least 1: ")
                                 + m_jobs.value());
    return jobs;
}

void CommandLine::printFullHelp() const
{
    m_help.printFullHelp();
}

void CommandLine::printLog(const QString &log) const
{
    // An action that ran prints what failed, and nothing when all went well: the description
    // and the usage are help, for a command line that could not run.
    if (log.isEmpty())
        return;
    QTextStream out(stdout);
    out << log;
    if (!log.endsWith(QLatin1Char('\n')))
        out << QLatin1Char('\n');
    out.flush();
}

void CommandLine::printHelp() const
{
    QtArgDefaultHelpPrinter::instance().print();
}
