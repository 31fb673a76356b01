#pragma once

#include "cmdline/qtarg.h"
#include "cmdline/qtargcmdline.h"
#include "cmdline/qtarghelp.h"
#include "contentpackbuildoptions.h"

#include <QString>
#include <QStringList>

// Set while the process runs a command-line action, so that nothing opens a message box.
extern bool CommandLineMode;

// The build text of the program description: "<branch><commit, 7 digits> - <build time>" when
// the build system filled in all three stamps, else "<compile date> - <compile time>".
QString MakeBuildText(const QString &branch, const QString &commitId, const QString &buildTime,
                      const QString &compileDate, const QString &compileTime);
// "Duskwirel Editor [Build: <build text>]" and a second line.
QString MakeProgramDescription(const QString &buildText);

// The editor's command line: its fifteen options, the choice of the one action to run and
// the checks that come before it. Every failure raises QtArgBaseException (after help:
// QtArgHelpHasPrintedEx), which main turns into exit code 2.
class CommandLine
{
public:
    enum class Action { None, Downsample, Build, Validate };

    // The command line of main; argv[0], unchanged, is the executable name of the help.
    CommandLine(int argc, const char *const *argv, const QString &programDescription);
    // words: the command line after the program name.
    CommandLine(const QStringList &words, const QString &executableName,
                const QString &programDescription);

    // Parses the words and chooses the action; for an action, sets CommandLineMode and runs
    // its checks. Raises on a malformed command line, on help and on a failed check.
    void process();

    Action action() const { return m_action; }
    QString image() const { return m_downsample.value(); }
    QString srcDir() const { return m_srcdir.value(); }
    QString outDir() const { return m_outdir.value(); }
    QString resizeCommand() const { return m_resizecmd.value(); }
    QString packPaths() const { return m_packPaths; }
    ContentPackBuildOptions buildOptions() const { return m_options; }

    // Prints the full help and raises QtArgHelpHasPrintedEx.
    [[noreturn]] void printFullHelp() const;
    // Prints the log text after an action: its failures, nothing on success.
    void printLog(const QString &log) const;
    // Prints what the help printer holds, after an error.
    void printHelp() const;

private:
    void registerOptions(const QString &executableName, const QString &programDescription);
    void checkBuild();
    void checkValidate();
    int jobCount() const;

    QtArgCmdLine m_cmdLine;
    QtArgHelp m_help;
    // The options in the order of the help; the help option comes last.
    QtArg m_cpBuild { QStringLiteral("cp-build"),
                      QStringLiteral("Build/Prepare Content Pack bundle") };
    QtArg m_cpValidate { QStringLiteral("cp-validate"),
                         QStringLiteral("Validate Content Pack bundle dependencies") };
    QtArg m_downsample { QStringLiteral("downsample"),
                         QStringLiteral("Downsample a 4x source image"), true };
    QtArg m_fast { QStringLiteral("fast"),
                   QStringLiteral("Use timestamps to try and optimize build times.") };
    QtArg m_delete { QStringLiteral("delete"),
                     QStringLiteral("Delete files in 'outdir' that do not belong (DANGEROUS!)") };
    QtArg m_verbosity { QStringLiteral("verbosity"),
                        QStringLiteral("Enable verbose output of progress"), true };
    QtArg m_noHirez { QStringLiteral("no-hirez"),
                      QStringLiteral(
                          "Omit any '@2x' style hirez images from the final content pack") };
    QtArg m_noPropart { QStringLiteral("no-propart"),
                        QStringLiteral("Omit all prop art from the final content pack") };
    QtArg m_srcdir { QStringLiteral("srcdir"), QStringLiteral("Input (Source) Directory"), true };
    QtArg m_outdir { QStringLiteral("outdir"), QStringLiteral("Output Directory"), true };
    QtArg m_hirezdir { QStringLiteral("hirezdir"),
                       QStringLiteral("Hirez (4x) source art Directory"), true };
    QtArg m_resizecmd { QStringLiteral("resizecmd"),
                        QStringLiteral("Command-line utility to use for resizing images"), true };
    QtArg m_packPathsArg { QStringLiteral("packPaths"),
                           QStringLiteral("Additional filepaths for external content packs"),
                           true };
    QtArg m_jobs { QStringLiteral("jobs"),
                   QStringLiteral("Number of files to build or validate at once (default: one "
                                  "per processor core)"),
                   true };

    Action m_action = Action::None;
    QString m_packPaths;
    ContentPackBuildOptions m_options;
};
