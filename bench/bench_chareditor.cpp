// Opening the character editor, from construction to shown, against the bare form with its
// lists: the same form set up and shown with every list the editor offers filled by the
// plainest code (the sheet files found in the packs' "/data/chars", both kinds in one walk;
// the character sheets named by the unique_ids the content-pack model holds for those files,
// the equipment sheets by theirs, read from their files, which nothing else holds; the prefab
// and item menus; the choice and cyberware boxes).
// Usage: bench_chareditor [runs, default 5] [pairs, default 5]
//
// The packs: a text pack of 5,000 character sheets, 1,000 equipment sheets, 2,000 items (a
// fifth of them cyberware) and a prefab library of 500 entries, over a binary dependency of
// 1,000 more character sheets. The first opening of each side runs in a fresh process of its
// own, so that neither pays for the form's first widgets on the other's behalf; the pairs of
// processes take turns at going first, and the ratios are the medians of the pairs'. Goal: at
// most 1.5, first opening and again.

#include "benchsupport.h"
#include "chareditor.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackfiles.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "ui_chareditor.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMenu>
#include <QProcess>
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
        CharEditor editor(&prop, QStringLiteral("actor"), window, QString(),
                          window->getActiveScene(), window);
        editor.show();
        QCoreApplication::processEvents();
    });
}

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

// The floor: the bare form with the lists the editor fills, then shown.
double bareFormMs(MainWindow *window)
{
    return elapsedMs([window] {
        QDialog dialog(window);
        Ui_CharEditor ui;
        ui.setupUi(&dialog);

        // The listing keys its files by file name, and so does this.
        QHash<QString, const ruravor::Character *> modelSheets;
        for (const ContentPackItem *item :
             window->getContentPack()->getItems(ruravor::Character::descriptor())) {
            if (item->message)
                modelSheets.insert(item->fileName,
                                   static_cast<const ruravor::Character *>(item->message));
        }
        const QList<QMap<QString, ProjectFile>> found = GetContentPackFileLists(
            QStringLiteral("/data/chars"),
            { QStringLiteral("*.ch_sht.*"), QStringLiteral("*.eq_sht.*") }, false);
        QStringList sheets;
        for (auto file = found.at(0).cbegin(); file != found.at(0).cend(); ++file) {
            if (const ruravor::Character *sheet = modelSheets.value(file.key()))
                sheets << text(sheet->unique_id());
        }
        sheets.sort();
        ui.charSheetComboBox->addItems(sheets);

        const ContentPackRegistryTable registry = *ContentPackRegistry();
        for (const ProjectFile &file : found.at(1)) {
            const std::unique_ptr<ruravor::EquipmentSheet> kit(
                LoadEquipmentSheet(file.path, registry.value(file.packId)));
            if (kit)
                ui.equipSheetComboBox->addItem(text(kit->unique_id()));
        }

        QMenu prefabs(&dialog);
        if (const ruravor::CharacterPrefabLibrary *library =
                window->getActiveScene()->editorLibraries()->prefabLibrary()) {
            QHash<QString, QMenu *> groups;
            for (const ruravor::CharacterPrefabData &entry : library->entries()) {
                const QString bundle = text(entry.bundle_group());
                const QString key = bundle + QLatin1Char(':') + text(entry.prefab_group());
                QMenu *&group = groups[key];
                if (!group)
                    group = prefabs.addMenu(bundle)->addMenu(text(entry.prefab_group()));
                group->addAction(text(entry.prefab_name()));
            }
        }
        const QMultiMap<QString, ruravor::ItemDef *> items = window->getItemsByCategory();
        QMenu equipment(&dialog);
        for (const QString &category : items.uniqueKeys()) {
            QMenu *submenu = equipment.addMenu(category);
            for (const ruravor::ItemDef *item : items.values(category))
                submenu->addAction(text(item->id()));
        }

        ui.spawnTypeComboBox->addItems(
            { QStringLiteral("Normal"), QStringLiteral("Matrix"), QStringLiteral("Avatar") });
        ui.archetypeComboBox->addItems(window->getAiArchetypeNames());
        ui.attitudeComboBox->addItems(window->getAttitudeNames());
        ui.attackStyleComboBox->addItems(window->getAttackStyleNames());
        const std::pair<QComboBox *, const char *> cyberware[] = {
            { ui.cyberwareBodyComboBox, "CyberwareBody" },
            { ui.cyberwareJackComboBox, "CyberwareJack" },
            { ui.cyberwareEyesComboBox, "CyberwareEyes" },
            { ui.cyberwareArmLeftComboBox, "CyberwareArms" },
            { ui.cyberwareArmRightComboBox, "CyberwareArms" },
            { ui.cyberwareLegLeftComboBox, "CyberwareLegs" },
            { ui.cyberwareLegRightComboBox, "CyberwareLegs" },
        };
        for (const auto &[box, category] : cyberware) {
            box->addItem(QStringLiteral("None"));
            for (const ruravor::ItemDef *item : items.values(QLatin1String(category)))
                box->addItem(text(item->uirep().name()), text(item->id()));
        }

        dialog.show();
        QCoreApplication::processEvents();
    });
}

// One side's openings in this process: the first, then the fastest of the runs after it.
int measure(const QString &root, bool editor, int runs)
{
    double first = 0, again = 1e300;
    {
        MainWindow window(root + QStringLiteral("/Active"));
        window.openContentPack(root + QStringLiteral("/Active"), false);
        // The files were just written: both sides read them from the system's cache.
        const auto open = [&] { return editor ? openMs(&window) : bareFormMs(&window); };
        first = open();
        for (int i = 0; i < runs; ++i)
            again = std::min(again, open());
    }
    ClearContentPackRegistry(ContentPackRegistry());
    std::printf("%.3f %.3f\n", first, again);
    return 0;
}

// Runs one side in a fresh process of this program; false when it fails.
bool measureApart(const QString &root, const char *side, int runs, double *first, double *again)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--side"), QLatin1String(side), root, QString::number(runs) });
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0)
        return false;
    const QStringList figures =
        QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    bool ok = figures.size() == 2;
    *first = figures.value(0).toDouble(&ok);
    *again = ok ? figures.value(1).toDouble(&ok) : 0;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A side of the measure: bench_chareditor --side editor|bare <packs> <runs>.
    if (argc == 5 && qstrcmp(argv[1], "--side") == 0) {
        const QString root = QString::fromLocal8Bit(argv[3]);
        useBenchHome(root + QStringLiteral("/../home-") + QLatin1String(argv[2]));
        QApplication app(argc, argv);
        qInstallMessageHandler(quietMessages);
        return measure(root, qstrcmp(argv[2], "editor") == 0,
                       std::max(1, QString::fromLocal8Bit(argv[4]).toInt()));
    }

    QTemporaryDir home;
    useBenchHome(home.path());
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const int pairs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;

    const QString root = home.path() + QStringLiteral("/packs");
    if (!writePacks(root)) {
        std::fprintf(stderr, "could not write the packs\n");
        return 1;
    }
    std::printf("sheets %d + %d, equipment sheets %d, items %d, prefabs %d\n", Sheets,
                DependencySheets, EquipmentSheets, Items, Prefabs);
    std::vector<double> firstRatios, againRatios;
    for (int pair = 0; pair < pairs; ++pair) {
        double first = 0, again = 0, bareFirst = 0, bareAgain = 0;
        // A shared machine's load changes while a pair runs: each side goes first in turn.
        const auto bare = [&] { return measureApart(root, "bare", runs, &bareFirst, &bareAgain); };
        const auto editor = [&] { return measureApart(root, "editor", runs, &first, &again); };
        const bool ok = pair % 2 == 0 ? bare() && editor() : editor() && bare();
        if (!ok) {
            std::fprintf(stderr, "a measuring run failed\n");
            return 1;
        }
        std::printf("pair %d: first opening editor %.1f ms, bare form %.1f ms (%.2f); again "
                    "%.1f ms, %.1f ms (%.2f)\n",
                    pair + 1, first, bareFirst, first / bareFirst, again, bareAgain,
                    again / bareAgain);
        firstRatios.push_back(first / bareFirst);
        againRatios.push_back(again / bareAgain);
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    };
    const double firstRatio = median(firstRatios);
    const double againRatio = median(againRatios);
    std::printf("first opening   median ratio %.2f of %d pairs (goal <= 1.5)\n", firstRatio, pairs);
    std::printf("opened again    median ratio %.2f of %d pairs (goal <= 1.5)\n", againRatio, pairs);
    return firstRatio <= 1.5 && againRatio <= 1.5 ? 0 : 1;
}
