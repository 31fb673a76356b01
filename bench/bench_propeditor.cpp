// Deleting a prop definition's placed instances from the maps against a bare loop that parses,
// filters and writes the same maps: 20 text maps of 20,000 props each, the definition placed
// 1,000 times in each.
//
//   bench_propeditor [runs, 3 by default]
//
// Two deletions: the first after the pack is found, which reads every map's references once
// to find the placed props (the index reads them on the first question, not at the pack's
// opening), and one with the uses already read, as any later delete of the session. Prints the
// medians and the ratios. Targets: with the uses read at most 1.5 (one pass per map); the
// first at most 2.5 (a read of the references and a pass per map). Works in a temporary
// folder; nothing else is touched.

#include "benchsupport.h"
#include "contentpackdiscovery.h"
#include "contentrename.h"
#include "propeditor.h"
#include "ruravor.pb.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

const QString PackId = QStringLiteral("deletebench");
const char *const Deleted = "bench_crate_big";
constexpr int Maps = 20;
constexpr int PropsPerMap = 20000;
constexpr int DeletedPerMap = 1000;

std::string mapText()
{
    ruravor::MapDef map;
    map.set_name("bench");
    for (int i = 0; i < PropsPerMap; ++i) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name(i % (PropsPerMap / DeletedPerMap) == 0
                           ? Deleted
                           : "bench_barrel_" + std::to_string(i % 37));
        prop->set_orientation(ruravor::Orientation(i % 4));
        prop->mutable_gridpoint()->set_x(float(i % 200));
        prop->mutable_gridpoint()->set_z(float(i / 200));
        prop->set_uniqueid(i + 1);
    }
    std::string text;
    google::protobuf::TextFormat::PrintToString(map, &text);
    return text;
}

void writeMaps(const QString &folder, const std::string &text)
{
    QDir().mkpath(folder);
    for (int m = 0; m < Maps; ++m) {
        QFile file(folder + QStringLiteral("/map%1.qvm.txt").arg(m, 2, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(text.data(), qint64(text.size()));
    }
}

// Read, parse, drop the deleted props, print and write back, map by map.
void bareLoop(const QString &folder)
{
    const QStringList files = QDir(folder).entryList({ QStringLiteral("*.qvm.txt") }, QDir::Files);
    for (const QString &name : files) {
        const QString path = folder + QLatin1Char('/') + name;
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        ruravor::MapDef map;
        google::protobuf::TextFormat::ParseFromString(bytes.toStdString(), &map);
        auto *props = map.mutable_props();
        props->erase(
            std::remove_if(props->begin(), props->end(),
                           [](const ruravor::PropInstance &p) { return p.name() == Deleted; }),
            props->end());
        std::string text;
        google::protobuf::TextFormat::PrintToString(map, &text);
        QSaveFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(text.data(), qint64(text.size()));
        out.commit();
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home.path());
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    QTemporaryDir work;
    const QString root = work.path() + QStringLiteral("/pack");
    ruravor::ProjectDef project;
    project.set_project_id(PackId.toStdString());
    project.set_project_name("Delete Bench");
    project.set_project_version("1.0");
    writeText(root + QStringLiteral("/project.cpack.txt"), project);
    const QString maps = root + QStringLiteral("/data/maps");
    // The definition deleted: its placed props are found through the index of the pack.
    const QString definition =
        root + QStringLiteral("/data/props/") + QString::fromLatin1(Deleted) + ".pb.txt";
    writeText(definition, ruravor::PropDef());
    const std::string text = mapText();

    std::vector<double> first, later, bare;
    QStringList failed;
    for (int run = 0; run < runs; ++run) {
        writeMaps(maps, text);
        if (!DiscoverContentPacks(root))
            return 1;
        first.push_back(elapsedMs([&] { failed += PropEditor::removePropFromMaps(definition); }));
        writeMaps(maps, text);
        if (!DiscoverContentPacks(root))
            return 1;
        // Any question about the definition's uses reads them; the delete then finds them read.
        if (ContentRename::usesBeforeDelete(definition).isEmpty())
            return 1;
        later.push_back(elapsedMs([&] { failed += PropEditor::removePropFromMaps(definition); }));
        writeMaps(maps, text);
        bare.push_back(elapsedMs([&] { bareLoop(maps); }));
    }
    const double firstRatio = median(first) / median(bare);
    const double laterRatio = median(later) / median(bare);
    std::printf("delete from %d maps of %d props, the uses read first: %.1f ms, bare loop %.1f "
                "ms, ratio %.2f (target 1.5)%s\n",
                Maps, PropsPerMap, median(later), median(bare), laterRatio,
                failed.isEmpty() ? "" : "  MAPS FAILED");
    std::printf("the first delete after the pack is found, reading the uses: %.1f ms, ratio %.2f "
                "(target 2.5)\n",
                median(first), firstRatio);
    const bool met = laterRatio <= 1.5 && firstRatio <= 2.5 && failed.isEmpty();
    std::printf(met ? "target met\n" : "TARGET MISSED\n");
    return met ? 0 : 1;
}
