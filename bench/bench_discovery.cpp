// Content-pack discovery and the item lists of the main window against bare parse loops over
// the same files. Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/bench_discovery
#include "benchsupport.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "fileoperations.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "zip/unzip.h"
#include "zip/zip.h"

#include <algorithm>
#include <functional>
#include <google/protobuf/text_format.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Folders hold their project as text and archives hold theirs in binary, so a scan parses 200 of
// each form, 400 packs in all.
const int Folders = 200;
const int Archives = 200;
const int Items = 5000;
const int Runs = 5;

// QFile does not create missing folders, so the parent path is made first. A failed open or a
// short write gives false.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

ruravor::ProjectDef project(const QString &id)
{
    ruravor::ProjectDef def;
    def.set_project_id(id.toStdString());
    def.set_project_name(("Pack " + id).toStdString());
    def.set_project_version("1.0");
    return def;
}

QByteArray textOf(const google::protobuf::Message &message)
{
    std::string text;
    google::protobuf::TextFormat::PrintToString(message, &text);
    return QByteArray::fromStdString(text);
}

// The best of several runs, in milliseconds.
double best(const std::function<void()> &run)
{
    // Larger than any real time, so the first run always replaces it.
    double fastest = 1e300;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        // Dividing nanoseconds by 1e6 keeps the fraction of a millisecond. Taking the minimum
        // drops runs slowed by cold files or other load.
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

// Counts this process's descriptors through /proc, so it works on Linux only. QDir::System adds
// those that are not regular files, such as sockets and pipes. Only the difference between two
// calls is meaningful.
int openFiles()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

} // namespace

int main(int argc, char **argv)
{
    // Disk-backed, never the user's home.
    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/bench-discovery-XXXXXX"));
    useBenchHome(work.path());
    QApplication app(argc, argv);
    // Only warnings keep their text; messages of the other levels, critical ones included, are
    // formatted as empty.
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));

    const QString packs = work.path() + QStringLiteral("/packs");
    QStringList folderProjects, archivePaths;
    for (int i = 0; i < Folders; ++i) {
        const QString file = packs + QStringLiteral("/folder%1/project.cpack.txt").arg(i);
        writeBytes(file, textOf(project(QStringLiteral("f%1").arg(i))));
        folderProjects << file;
    }
    for (int i = 0; i < Archives; ++i) {
        const QString path = packs + QStringLiteral("/archive%1.zip").arg(i);
        Zip zip;
        zip.createArchive(path);
        // The project lies below Pack/ and not at the archive root, so the bare loop has to look
        // up the prefix before it can read the entry.
        zip.addData(
            QStringLiteral("Pack/project.cpack.bytes"),
            QByteArray::fromStdString(project(QStringLiteral("a%1").arg(i)).SerializeAsString()));
        zip.addData(QStringLiteral("Pack/data/items/x.item.bytes"), QByteArray(64, 'x'));
        zip.closeArchive();
        archivePaths << path;
    }
    // Beside the packs folder, not inside it, so this pack is not one of the 400.
    const QString active = work.path() + QStringLiteral("/active");
    writeBytes(active + QStringLiteral("/project.cpack.txt"),
               textOf(project(QStringLiteral("active"))));
    QStringList itemFiles;
    for (int i = 0; i < Items; ++i) {
        ruravor::ItemDef item;
        item.set_id(QStringLiteral("item%1").arg(i).toStdString());
        // Multiples of 3 become Outfits and multiples of 7 become disguises: item 6 is only the
        // first, item 7 only the second, item 21 both.
        item.set_sorting_group(i % 3 ? "Weapons" : "Outfits");
        item.set_type(i % 7 ? ruravor::ItemType(1) : ruravor::ItemType_Disguise);
        // Ten subfolders of 500 items each; item 4237 goes to sub7.
        const QString file =
            active + QStringLiteral("/data/items/sub%1/item%2.item.txt").arg(i % 10).arg(i);
        writeBytes(file, textOf(item));
        itemFiles << file;
    }

    // Written before the window is constructed, so the settings are already in place when it
    // starts.
    writeEditorSettings(packs);

    // Taken before the window exists, so whatever files it opens and keeps count towards the
    // difference.
    const int filesBefore = openFiles();
    MainWindow window { QString() };

    const double bare = best([&] {
        for (const QString &file : folderProjects) {
            ContentPackLocation location;
            // The root is the folder that holds the project file, such as packs/folder7.
            location.rootPath = QFileInfo(file).path();
            delete LoadProjectDef(file, location);
        }
        for (const QString &path : archivePaths) {
            UnZip reader;
            reader.openArchive(path);
            const QString prefix =
                FindArchivePrefix(&reader, QStringLiteral("project.cpack.bytes"));
            delete ParseProjectDef(
                ReadFile(&reader, prefix + QStringLiteral("project.cpack.bytes")), path);
        }
    });
    const double scan = best([&] { window.scanContentDirectories(); });
    // With the five timed runs this makes fifteen scans. If each left its archives open, the
    // difference would be near 3,000 instead of 200.
    for (int i = 0; i < 10; ++i)
        window.scanContentDirectories();
    const int readersOpen = openFiles() - filesBefore;
    printf(
        "scanContentDirectories: %d folders + %d archives: %.1f ms, bare loop %.1f ms, ratio %.2f"
        " (at most 1.5)\n",
        Folders, Archives, scan, bare, atMost(scan / bare, 1.5));
    printf("after ten more rescans: %d registered, %d more open files than before the window"
           " (one per archive: %d)\n",
           int(ContentPackRegistry()->size()), readersOpen, Archives);

    // Opened only after the descriptors are counted, so this pack's files cannot affect that
    // figure. It has to be open before loadItemDefs is timed below.
    window.openContentPack(active, false);
    // The window keeps every item of a load until the next load has ended, so the bare loop
    // keeps its messages too and frees a run's when the next run is done: freeing each one at
    // once would let every parse reuse the last one's memory.
    QList<google::protobuf::Message *> keptItems, previousItems;
    const double bareItems = best([&] {
        for (const QString &file : itemFiles)
            keptItems.append(LoadProtobufFile(file, ruravor::ItemDef::descriptor()));
        // Empty in the first run. From the second run on, up to 10,000 messages are alive here,
        // and freeing the older 5,000 is part of the timed work.
        qDeleteAll(previousItems);
        previousItems.swap(keptItems);
        // After the swap this list points at the messages just deleted, so it is emptied without
        // deleting them again.
        keptItems.clear();
    });
    // The last run's messages are still held here; they are freed outside the timing, before the
    // window's own loads are measured.
    qDeleteAll(previousItems);
    const double items = best([&] { window.loadItemDefs(); });
    printf("loadItemDefs: %d items: %.1f ms, bare LoadProtobufFile loop %.1f ms, ratio %.2f"
           " (at most 1.3)\n",
           Items, items, bareItems, atMost(items / bareItems, 1.3));
    return goalsExitCode();
}
