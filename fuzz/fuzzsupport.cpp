/*
 * Sets up the process the targets run in and gives them their files. Logs are silenced and the
 * stack bounded before the first input; targets that need widgets then call fuzzApplication, which
 * redirects the home folder before it creates the application, because paths and platform are
 * taken from the environment. Each input is split into parts, written to scratch files and
 * followed by fuzzSettle to drain events. The home, the application and its timer are shared by
 * all inputs of the process. Failures anywhere end in fuzzFail, which does not return.
 */
#include "fuzzsupport.h"

#include "standardfolders.h"

#include <cstdio>
#include <cstdlib>
#include <google/protobuf/stubs/logging.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace {

// fuzz/run gives every run a folder it removes at the end, whatever the targets left there.
QString scratchRoot()
{
    const QString given = qEnvironmentVariable("FUZZ_SCRATCH");
    if (!given.isEmpty())
        return given;
    return QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm")
                                                         : QDir::tempPath();
}

} // namespace

void fuzzInit()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    google::protobuf::SetLogHandler(
        [](google::protobuf::LogLevel, const char *, int, const std::string &) {});
    // The main thread's stack grows up to the limit in force when it grows, so lowering it here
    // bounds every recursion an input can cause below this frame.
    struct rlimit limit;
    // Only the soft limit is lowered, and a smaller one is kept: 8 MiB becomes 4 MiB, while 1 MiB
    // stays 1 MiB.
    if (::getrlimit(RLIMIT_STACK, &limit) == 0
        && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > FuzzBounds::StackBytes)) {
        limit.rlim_cur = FuzzBounds::StackBytes;
        ::setrlimit(RLIMIT_STACK, &limit);
    }
}

// libFuzzer calls this once before the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInit();
    return 0;
}

// QTemporaryDir replaces the X's with random characters, so runs of the same target side by side
// get separate folders.
FuzzScratch::FuzzScratch(const QString &name)
    : m_dir(scratchRoot() + QLatin1Char('/') + name + QStringLiteral("-XXXXXX"))
{
    if (!m_dir.isValid())
        fuzzFail("no scratch folder");
}

QString fuzzHome()
{
    // The static's initialiser changes the environment exactly once. The folder is never deleted
    // by this code, so the paths handed out stay valid until the process ends.
    static FuzzScratch *const home = [] {
        auto *scratch = new FuzzScratch(QStringLiteral("fuzz-home"));
        const QString path = scratch->path();
        qputenv("HOME", path.toUtf8());
        qputenv("XDG_DATA_HOME", (path + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (path + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (path + QStringLiteral("/.cache")).toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        return scratch;
    }();
    return home->path();
}

void fuzzApplication()
{
    if (QCoreApplication::instance())
        return;
    fuzzHome();
    // Has to be set before the application is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must live as long as it does; hence
    // the statics.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = { name, nullptr };
    new QApplication(argc, argv);
    auto *answerer = new QTimer(qApp);
    // A dialog's exec() runs its own event loop, and the timer fires inside it, so a blocked call
    // returns. Each tick closes one thing, a popup before the modal window under it; the next tick
    // takes what remains.
    QObject::connect(answerer, &QTimer::timeout, [] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || qobject_cast<QProgressDialog *>(modal))
            return;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    answerer->start(0);
}

void fuzzSettle()
{
    QCoreApplication::processEvents();
    // Deferred deletions need this explicit send: processEvents called outside a running event
    // loop does not carry them out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<QByteArray> fuzzParts(const uint8_t *data, size_t size, int count)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray separator(FuzzPartSeparator);
    QList<QByteArray> parts;
    qsizetype from = 0;
    // Stops after count - 1 separators, so later ones stay in the last part: with count 2,
    // "a\n----\nb\n----\nc" gives "a" and "b\n----\nc". With count 3, "a" alone gives "a" and two
    // empty parts.
    while (parts.size() < count - 1) {
        const qsizetype at = input.indexOf(separator, from);
        if (at < 0)
            break;
        parts.append(input.mid(from, at - from));
        from = at + separator.size();
    }
    parts.append(input.mid(from));
    while (parts.size() < count)
        parts.append(QByteArray());
    return parts;
}

void fuzzWrite(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fuzzFail("cannot write a scratch file");
}

void fuzzCopyExamples(const QString &folder)
{
    for (const QString &pack : { QStringLiteral("base"), QStringLiteral("story") }) {
        const QString from = QStringLiteral(DUSKWIREL_SOURCE_DIR "/examples/") + pack;
        QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                fuzzFail("cannot read the examples");
            // The remainder of the path keeps its leading slash and subfolders, so the pack's
            // layout is preserved under the new folder.
            fuzzWrite(folder + QLatin1Char('/') + pack + path.mid(from.size()), file.readAll());
        }
    }
}

void fuzzWindowSettings(const QString &packPath, const QString &scene, const QStringList &folders)
{
    QSettings settings(DuskwirelDocumentsPath() + QStringLiteral("/DuskwirelEditor.ini"),
                       QSettings::IniFormat);
    settings.clear();
    settings.beginGroup(QStringLiteral("options"));
    settings.setValue(QStringLiteral("duskwirelDir"), packPath);
    settings.setValue(QStringLiteral("activeScene"), scene);
    settings.setValue(QStringLiteral("firstStartup"), false);
    settings.beginWriteArray(QStringLiteral("workingContentDirectories"), int(folders.size()));
    for (int i = 0; i < folders.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), folders.at(i));
    }
    settings.endArray();
    settings.endGroup();
    // Forces the write now, so that status() below reports a failure to store the file.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        fuzzFail("cannot write the settings");
}

void fuzzFail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

QString fuzzSceneMapFile(const QString &story, const QByteArray &scene)
{
    // The name can hold no slash or dot, so the path stays inside the maps folder. An empty name
    // or one of 65 characters does not match and falls back to "dockside"; of several matches the
    // first counts.
    static const QRegularExpression named(QStringLiteral("mapName: \"([A-Za-z0-9_ -]{1,64})\""));
    const QRegularExpressionMatch match = named.match(QString::fromUtf8(scene));
    const QString name = match.hasMatch() ? match.captured(1) : QStringLiteral("dockside");
    return story + QStringLiteral("/data/maps/") + name + QStringLiteral(".qvm.txt");
}
