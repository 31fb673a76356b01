// The rename of a definition against the floor of what it must do: a prop definition placed
// 20,000 times across 20 maps is renamed (through the index's rename, its references already
// read as a pack open leaves them), against reading, text-parsing, printing and writing those
// maps once each.
//
//   bench_rename [placed props, 20000 by default] [maps, 20 by default] [runs, 5 by default]
//
// Prints the medians and the ratio. Target: 2. Works in a temporary folder with a temporary
// home; nothing else is touched.

#include "benchsupport.h"
#include "contentindex.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "editorcontext.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"

#include <algorithm>
#include <cstdio>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QCoreApplication>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

struct BenchContext : HeadlessEditorContext
{
    QString activeProjectId() const override { return QStringLiteral("benchpack"); }
};

bool saveMapText(const QString &path, const google::protobuf::Message &message)
{
    std::string text;
    google::protobuf::TextFormat::PrintToString(message, &text);
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(text.data(), qint64(text.size())) == qint64(text.size()) && file.commit();
}

// What any rename must do to the maps: read, parse, print and write each once.
bool floorLoop(const QStringList &maps)
{
    for (const QString &path : maps) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        ruravor::MapDef map;
        if (!google::protobuf::TextFormat::ParseFromString(in.readAll().toStdString(), &map))
            return false;
        in.close();
        if (!saveMapText(path, map))
            return false;
    }
    return true;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int props = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const int mapCount = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 20;
    const int runs = qMax(1, argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 5);
    QTemporaryDir work;
    if (!work.isValid() || props <= 0 || mapCount <= 0)
        return 2;
    useBenchHome(work.path() + "/home");
    BenchContext context;
    EditorContext::setInstance(&context);

    const QString root = work.path() + "/packs/Bench";
    ruravor::ProjectDef project;
    project.set_project_id("benchpack");
    project.set_project_name("Bench");
    project.set_project_version("1");
    saveMapText(root + "/project.cpack.txt", project);
    ruravor::PropDef definition;
    definition.set_ui_name("Crate");
    saveMapText(root + "/data/props/crate.pb.txt", definition);
    saveMapText(root + "/data/props/barrel.pb.txt", definition);
    QStringList maps;
    for (int m = 0; m < mapCount; ++m) {
        ruravor::MapDef map;
        map.set_name(QStringLiteral("map%1").arg(m).toStdString());
        // Every other prop places the renamed definition; the others another one.
        for (int p = 0; p < 2 * props / mapCount; ++p) {
            ruravor::PropInstance *prop = map.add_props();
            prop->set_name(p % 2 ? "barrel" : "crate");
            prop->mutable_gridpoint()->set_x(p % 100);
            prop->mutable_gridpoint()->set_y(p / 100);
            prop->set_orientation(ruravor::ORIENTATION_N);
        }
        const QString path =
            root + QStringLiteral("/data/maps/act%1/map%2.qvm.txt").arg(m % 4).arg(m);
        saveMapText(path, map);
        maps << path;
    }
    RegisterContentPack(ContentPackRegistry(), "benchpack", "Bench", root + "/project.cpack.txt",
                        root, QString(), false, false, nullptr);
    ProjectFileIndex::instance()->clearFiles();
    IndexContentPackFiles(root, root, "benchpack", false, false);
    ContentIndex *index = ContentIndex::instance();
    index->readAllReferences();
    std::printf("%d maps, %d placed props of the renamed definition\n", mapCount,
                int(index->usesOf(ruravor::PropDef::descriptor(), "crate").size()));

    floorLoop(maps);
    QList<double> floorTimes, renameTimes;
    QString name = QStringLiteral("crate");
    bool failed = false;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        floorLoop(maps);
        floorTimes << timer.nsecsElapsed() / 1e9;
        // The floor rewrote every map: the index reads them again, as after any save.
        index->readAllReferences();

        const QString next =
            name == QLatin1String("crate") ? QStringLiteral("Cask") : QStringLiteral("crate");
        timer.restart();
        const ContentRenameResult result =
            ContentRename::rename(ruravor::PropDef::descriptor(), name, next);
        renameTimes << timer.nsecsElapsed() / 1e9;
        if (!result.ok || result.changedFiles.size() != mapCount + 2) {
            std::fprintf(stderr, "rename failed: %s\n",
                         qPrintable(ContentRename::describe(result)));
            failed = true;
            break;
        }
        name = next;
    }
    EditorContext::setInstance(nullptr);
    if (failed)
        return 1;
    const double floor = median(floorTimes), rename = median(renameTimes);
    std::printf("medians of %d runs:\n", runs);
    std::printf("  read, parse, print, write the maps  %8.3f s\n", floor);
    std::printf("  rename of the definition            %8.3f s\n", rename);
    std::printf("rename / floor   %.2f (target <= 2)\n", atMost(rename / floor, 2));
    return goalsExitCode();
}
