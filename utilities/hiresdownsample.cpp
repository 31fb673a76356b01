#include "hiresdownsample.h"

#include "fileoperations.h"
#include "hiresscale.h"

#include <csignal>
#include <cstdio>
#include <sys/types.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>

namespace {

bool sameFolder(const QString &outputFolder, const QString &sourcePath)
{
    const QFileInfo output(outputFolder);
    const QFileInfo source(sourcePath);
    if (QDir::cleanPath(output.absoluteFilePath()) == QDir::cleanPath(source.absolutePath()))
        return true;
    // The same folder spelt otherwise (a link, "..") must not let the source be overwritten.
    const QString canonicalOutput = output.canonicalFilePath();
    return !canonicalOutput.isEmpty() && canonicalOutput == source.canonicalPath();
}

bool savePng(const QByteArray &png, const QString &path)
{
    if (!png.isEmpty() && WriteOutputFile(path, png))
        return true;
    qWarning() << "cannot save output image:" << path;
    return false;
}

// Replaces every placeholder in one pass, so that text substituted for one placeholder is
// never read again as another.
QString substitutePlaceholders(const QString &argument, const QString &inFile,
                               const QString &outFile, const QString &scale)
{
    static const QString names[] = { QStringLiteral("%{INFILE}"), QStringLiteral("%{OUTFILE}"),
                                     QStringLiteral("%{SCALE}") };
    const QString values[] = { inFile, outFile, scale };

    QString result;
    int position = 0;
    while (position < argument.size()) {
        int matched = -1;
        if (argument.at(position) == QLatin1Char('%')) {
            for (int i = 0; i < 3; ++i) {
                if (QStringView(argument).mid(position).startsWith(names[i])) {
                    matched = i;
                    break;
                }
            }
        }
        if (matched >= 0) {
            result += values[matched];
            position += names[matched].size();
        } else {
            result += argument.at(position);
            ++position;
        }
    }
    return result;
}

enum class RunResult { Finished, Timeout };

// Exit code of the command: -2 when it cannot be started, -1 when it crashes or is killed.
int runCommand(const QString &program, const QStringList &arguments, int timeoutMs, RunResult *how)
{
    *how = RunResult::Finished;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // A group of its own, so that a timeout ends whatever the command started as well.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return -2;
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        const qint64 group = process.processId();
        if (group > 0)
            ::kill(-pid_t(group), SIGKILL);
        process.kill();
        process.waitForFinished(-1);
        *how = RunResult::Timeout;
        return -1;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// Runs the resize command for one output image. The tool writes a hidden temporary file
// beside the output, which replaces the output only when the tool succeeded. Hidden files are
// neither listed in manifests nor taken for stale outputs.
bool resizeWithCommand(const QString &program, const QStringList &arguments,
                       const QString &sourcePath, const QString &outputPath, const QString &scale,
                       int timeoutMs)
{
    // Not created beforehand: the tool creates it with the usual permissions, and a tool that
    // writes nothing leaves nothing to be taken for an image.
    const QFileInfo outputInfo(outputPath);
    QString temporaryPath;
    do {
        temporaryPath = outputInfo.path() + QLatin1String("/.") + outputInfo.completeBaseName()
            + QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate(), 16)
            + QLatin1String(".png");
    } while (QFileInfo::exists(temporaryPath));

    QStringList substituted;
    substituted.reserve(arguments.size());
    for (const QString &argument : arguments)
        substituted << substitutePlaceholders(argument, sourcePath, temporaryPath, scale);

    RunResult how;
    const int result = runCommand(program, substituted, timeoutMs, &how);
    const auto discardTemporary = qScopeGuard([&temporaryPath] { QFile::remove(temporaryPath); });
    if (how == RunResult::Timeout) {
        qWarning() << "cannot save output image:" << outputPath << "command timed out after"
                   << timeoutMs << "ms and was stopped";
        return false;
    }
    if (result != 0) {
        qWarning() << "cannot save output image:" << outputPath << "command exited with" << result;
        return false;
    }
    if (QFileInfo(temporaryPath).size() <= 0) {
        qWarning() << "cannot save output image:" << outputPath << "the command wrote no image";
        return false;
    }
    if (std::rename(QFile::encodeName(temporaryPath).constData(),
                    QFile::encodeName(outputPath).constData())
        != 0) {
        qWarning() << "cannot save output image:" << outputPath;
        return false;
    }
    return true;
}

} // namespace

bool DownsampleHiResImage(const QString &sourcePath, const QString &givenOutputFolder,
                          bool lowerCase, const QString &resizeCommand, int timeoutMs)
{
    // No folder is the working folder, never the file-system root.
    const QString outputFolder =
        givenOutputFolder.isEmpty() ? QDir::currentPath() : givenOutputFolder;
    if (sameFolder(outputFolder, sourcePath)) {
        qWarning() << "not clobbering existing file(s):" << sourcePath;
        return false;
    }

    QString baseName = QFileInfo(sourcePath).fileName().section(QLatin1Char('.'), 0, 0);
    if (lowerCase)
        baseName = baseName.toLower();
    const QString halfPath = outputFolder + QLatin1Char('/') + baseName + QLatin1String("@2x.png");
    const QString quarterPath = outputFolder + QLatin1Char('/') + baseName + QLatin1String(".png");

    if (resizeCommand.isEmpty()) {
        QByteArray halfPng;
        QByteArray quarterPng;
        if (!ScaleHiResImage(sourcePath, &halfPng, &quarterPng)) {
            qWarning() << "cannot load input image:" << sourcePath;
            return false;
        }
        MakeFileFolder(quarterPath);
        if (!savePng(halfPng, halfPath))
            return false;
        return savePng(quarterPng, quarterPath);
    }

    QStringList arguments = QProcess::splitCommand(resizeCommand);
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (program.isEmpty()) {
        qWarning() << "cannot save output image:" << quarterPath << "command exited with" << -2;
        return false;
    }

    MakeFileFolder(quarterPath);
    if (!resizeWithCommand(program, arguments, sourcePath, quarterPath, QStringLiteral("25%"),
                           timeoutMs))
        return false;
    return resizeWithCommand(program, arguments, sourcePath, halfPath, QStringLiteral("50%"),
                             timeoutMs);
}
