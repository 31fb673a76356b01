// Memory over a long session: the example packs reloaded again and again in one window.
// The packs are copied below a temporary home; the story pack is opened, reloaded a few
// times so that caches fill, then reloaded 100 times more, first as the dependencies
// dialog does (MainWindow::reloadProjectData), then by opening the pack again. Prints the
// resident memory before and after each series and its growth, read after the deferred
// deletes of each reload have run. Target: at most 10% each.
//
//   QT_QPA_PLATFORM=offscreen bench_reload [reloads, 100 by default]

#include "benchsupport.h"
#include "contentpackregistry.h"
#include "mainwindow.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(source, target))
            return false;
    }
    return true;
}

long long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/bench-reload-XXXXXX"));
    useBenchHome(work.path());
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    const int reloads = argc > 1 ? std::max(1, atoi(argv[1])) : 100;

    const QString examples = work.path() + QStringLiteral("/examples");
    for (const char *pack : { "base", "hirez", "story" }) {
        if (!copyTree(QStringLiteral(DUSKWIREL_EXAMPLES_DIR "/") + QLatin1String(pack),
                      examples + QLatin1Char('/') + QLatin1String(pack))) {
            std::fprintf(stderr, "cannot copy the example pack %s\n", pack);
            return 2;
        }
    }
    writeEditorSettings(examples);

    const QString story = examples + QStringLiteral("/story");
    bool met = true;
    {
        MainWindow window { QString() };
        window.show();
        window.openContentPack(story, false);
        if (window.getItemsByCategory().isEmpty()) {
            std::fprintf(stderr, "the example story pack did not load its items\n");
            return 2;
        }
        const struct
        {
            const char *name;
            std::function<void()> reload;
        } series[] = {
            { "reloadProjectData", [&] { window.reloadProjectData(); } },
            { "openContentPack", [&] { window.openContentPack(story, false); } },
        };
        for (const auto &entry : series) {
            for (int i = 0; i < 5; ++i) {
                entry.reload();
                settleEvents();
            }
            const long long before = residentKb();
            for (int i = 0; i < reloads; ++i) {
                entry.reload();
                settleEvents();
            }
            const long long after = residentKb();
            const double growth = 100.0 * double(after - before) / double(before);
            std::printf("%d x %-18s resident %6.1f MB -> %6.1f MB, growth %5.2f%% (target 10%%)\n",
                        reloads, entry.name, before / 1024.0, after / 1024.0, growth);
            met = met && growth <= 10.0;
        }
    }
    ClearContentPackRegistry(ContentPackRegistry());
    std::printf(met ? "targets met\n" : "TARGETS MISSED\n");
    return met ? 0 : 1;
}
