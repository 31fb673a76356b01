// Opening the character editor, from construction to shown, against the floor of its work: a
// bare loop that loads every character and equipment sheet file once and reads its unique_id.
// Usage: bench_chareditor [runs, default 5]
//
// The packs: a text pack of 5,000 character sheets, 1,000 equipment sheets, 2,000 items (a
// fifth of them cyberware) and a prefab library of 500 entries, over a binary dependency of
// 1,000 more character sheets. Target: at most 1.5, first opening and again.

#include "benchsupport.h"
#include "chareditor.h"
#include "contentfile.h"
#include "contentpackfiles.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "ruravor.pb.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QTemporaryDir>

namespace {

constexpr int Sheets = 5000;
constexpr int EquipmentSheets = 1000;
constexpr int DependencySheets = 1000;
constexpr int Items = 2000;
constexpr int Prefabs = 500;

QString numbered(const char *stem, int n)
{
    return QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(n, 4, 10, QLatin1Char('0'));
}

bool writeBinary(const QString &path, const google::protobuf::Message &message)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    const std::string bytes = message.SerializePartialAsString();
    return file.open(QIODevice::WriteOnly)
        && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

ruravor::Character sheet(const QString &id, int n)
{
    ruravor::Character character;
    character.set_unique_id(id.toStdString());
    character.set_archetypename("Guard - Protect");
    character.mutable_stats()->set_body(n % 6);
    character.mutable_stats()->set_quickness(n % 5);
    character.mutable_skills()->set_ranged_combat(n % 4);
    character.mutable_vulnerabilities()->set_fire(ruravor::VulnerabilityLevel_Less);
    return character;
}

bool writePacks(const QString &root)
{
    ruravor::ProjectDef dependency;
    dependency.set_project_id("benchdeps");
    dependency.set_project_name("Bench Dependency");
    dependency.set_project_version("1.0");
    bool ok = writeBinary(root + "/Deps/project.cpack.bytes", dependency);
    for (int i = 0; i < DependencySheets && ok; ++i)
        ok = writeBinary(root + "/Deps/data/chars/" + numbered("dep", i) + ".ch_sht.bytes",
                         sheet(numbered("dep", i), i));

    const QString active = root + "/Active";
    ruravor::ProjectDef project;
    project.set_project_id("benchactive");
    project.set_project_name("Bench Active");
    project.set_project_version("1.0");
    ruravor::PackageRef *ref = project.add_content_pack_dependencies();
    ref->set_package_id("benchdeps");
    ref->set_package_version("1.0");
    ok = ok && writeText(active + "/project.cpack.txt", project);
    for (int i = 0; i < Sheets && ok; ++i)
        ok = writeText(active + "/data/chars/" + numbered("sheet", i) + ".ch_sht.txt",
                       sheet(numbered("sheet", i), i));
    for (int i = 0; i < EquipmentSheets && ok; ++i) {
        ruravor::EquipmentSheet kit;
        kit.set_unique_id(numbered("kit", i).toStdString());
        for (const char *name : { "pistol", "vest", "knife" })
            kit.add_equipment()->set_prefab_name(name);
        ok = writeText(active + "/data/chars/" + numbered("kit", i) + ".eq_sht.txt", kit);
    }
    const char *categories[] = { "CyberwareBody", "CyberwareEyes", "CyberwareJack", "CyberwareArms",
                                 "CyberwareLegs", "Weapons",       "Armor",         "Consumables",
                                 "Generic Items", "Tools" };
    for (int i = 0; i < Items && ok; ++i) {
        ruravor::ItemDef item;
        item.set_id(numbered("item", i).toStdString());
        item.set_sorting_group(categories[i % 10]);
        item.mutable_uirep()->set_name(QStringLiteral("Item %1").arg(i).toStdString());
        ruravor::StatMod *mod = item.mutable_equippedstatuseffects()->add_statmods();
        mod->set_attribute(ruravor::Attribute_Magic_Essence);
        mod->set_floatmodvalue(-0.25f);
        ok = writeText(active + "/data/items/" + numbered("item", i) + ".item.txt", item);
    }
    ruravor::CharacterPrefabLibrary library;
    for (int i = 0; i < Prefabs; ++i) {
        ruravor::CharacterPrefabData *entry = library.add_entries();
        entry->set_bundle_group(i % 2 ? "Harrowmere" : "");
        entry->set_prefab_group(QStringLiteral("Group%1").arg(i % 20).toStdString());
        entry->set_prefab_name(numbered("Prefab", i).toStdString());
    }
    ok = ok && writeText(active + "/data/misc/people.pflib.txt", library);
    return ok;
}

ruravor::PropInstance actor()
{
    ruravor::PropInstance prop;
    prop.set_name("actor");
    ruravor::CharacterInstance *instance = prop.mutable_character_instance();
    instance->set_character_sheet_id("sheet0042");
    instance->add_equipment_sheet_id("kit0007");
    instance->add_equipment_sheet_id("kit0008");
    instance->set_cyberware_eyes("item0001");
    instance->set_cyberware_left_arm("item0003");
    instance->mutable_character_mod()->mutable_stats()->set_body(2);
    instance->set_char_name("Bench Guard");
    return prop;
}

double openMs(MainWindow *window)
{
    ruravor::PropInstance prop = actor();
    return elapsedMs([&] {
        CharEditor editor(&prop, prop.mutable_character_instance(), QStringLiteral("actor"), window,
                          QString());
        editor.show();
        QCoreApplication::processEvents();
    });
}

// The floor: each sheet file loaded once with its pack's load options, its id read.
double bareMs()
{
    return elapsedMs([] {
        const ContentPackRegistryTable registry = *ContentPackRegistry();
        std::size_t idBytes = 0;
        const QMap<QString, ProjectFile> sheets =
            GetContentPackFiles(QStringLiteral("/data/chars"), QStringLiteral("*.ch_sht.*"), false);
        for (const ProjectFile &file : sheets) {
            std::unique_ptr<ruravor::Character> loaded(
                LoadCharacter(file.path, registry.value(file.packId)));
            idBytes += loaded ? loaded->unique_id().size() : 0;
        }
        const QMap<QString, ProjectFile> kits =
            GetContentPackFiles(QStringLiteral("/data/chars"), QStringLiteral("*.eq_sht.*"), false);
        for (const ProjectFile &file : kits) {
            std::unique_ptr<ruravor::EquipmentSheet> loaded(
                LoadEquipmentSheet(file.path, registry.value(file.packId)));
            idBytes += loaded ? loaded->unique_id().size() : 0;
        }
        if (idBytes == 0)
            std::fprintf(stderr, "no sheet loaded\n");
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    useBenchHome(home.path());
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    const QString root = home.path() + QStringLiteral("/packs");
    if (!writePacks(root)) {
        std::fprintf(stderr, "could not write the packs\n");
        return 1;
    }
    int result = 0;
    {
        MainWindow window(root + QStringLiteral("/Active"));
        window.openContentPack(root + QStringLiteral("/Active"), false);
        // Both start from files the system has cached; the first opening still pays for the
        // form's first widgets.
        bareMs();
        const double firstFloor = bareMs();
        const double first = openMs(&window);
        double again = 1e300, floor = 1e300;
        for (int i = 0; i < runs; ++i) {
            again = std::min(again, openMs(&window));
            floor = std::min(floor, bareMs());
        }
        std::printf("sheets %d + %d, equipment sheets %d, items %d, prefabs %d\n", Sheets,
                    DependencySheets, EquipmentSheets, Items, Prefabs);
        std::printf("first opening   editor %.1f ms  bare %.1f ms  ratio %.2f (goal <= 1.5)\n",
                    first, firstFloor, first / firstFloor);
        std::printf("opened again    editor %.1f ms  bare %.1f ms  ratio %.2f (goal <= 1.5)\n",
                    again, floor, again / floor);
        result = first / firstFloor <= 1.5 && again / floor <= 1.5 ? 0 : 1;
    }
    ClearContentPackRegistry(ContentPackRegistry());
    return result;
}
