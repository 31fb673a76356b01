// A property sheet of many rows against the floor of its work: the same rows as plain items of
// a bare two-column QTreeWidget. Usage: bench_propertybrowser [rows, default 5000] [runs]
//
// Each run builds the rows into a shown browser with its factory bound, lets the view lay them
// out, then deletes the manager; the floor inserts and deletes as many items, nested alike.
// The ratio is measured fresh, then again after 100 page cycles of the kind the property dock
// makes (unbind, delete, new manager, bind, fill, an editor open).
//
// Then the property dock itself: an actor with 1,000 custom properties shown from a pack of
// 2,000 character sheets and 300 equipment sheets, against a bare loop that takes the sheet
// names from the content-pack model, as the dock does, and makes as many rows in a shown
// browser. Targets: at most 2.5 at first showing, at most 1.5 shown again.

#include "benchsupport.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackfiles.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "qtpropertybrowser.h"
#include "ruravor.pb.h"

#include <algorithm>
#include <cstdio>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

struct Row
{
    int parent; // index into the rows, -1 at the top level
    QString name;
    QString value;
};

// Fills the manager with groups of mixed rows until the browser shows about rowCount rows.
void fill(QtVariantPropertyManager *manager, QtTreePropertyBrowser *browser, int rowCount)
{
    const int types[] = { QMetaType::Int,
                          QMetaType::Double,
                          QMetaType::Bool,
                          QMetaType::QString,
                          QtVariantPropertyManager::enumTypeId(),
                          QMetaType::QColor,
                          QtVariantPropertyManager::vector3TypeId(),
                          QtVariantPropertyManager::dimensionTypeId() };
    const int rowsPerType[] = { 1, 1, 1, 1, 1, 5, 4, 4 };
    int shown = 0;
    int n = 0;
    QtVariantProperty *group = nullptr;
    while (shown < rowCount) {
        if (n % 40 == 0) {
            group = manager->addProperty(QtVariantPropertyManager::groupTypeId(),
                                         QStringLiteral("Group %1").arg(n / 40));
            browser->addProperty(group);
            ++shown;
        }
        const int kind = n % 8;
        QtVariantProperty *p = manager->addProperty(types[kind], QStringLiteral("Row %1").arg(n));
        if (kind == 4)
            p->setAttribute(QStringLiteral("enumNames"), QStringList({ "a", "b", "c" }));
        p->setValue(kind == 3 ? QVariant(QStringLiteral("text %1").arg(n)) : QVariant(n % 3));
        group->addSubProperty(p);
        shown += rowsPerType[kind];
        ++n;
    }
}

QList<Row> structureOf(QtTreePropertyBrowser *browser)
{
    QList<Row> rows;
    std::function<void(QtBrowserItem *, int)> walk = [&](QtBrowserItem *item, int parent) {
        rows.append({ parent, item->property()->propertyName(), item->property()->valueText() });
        const int self = int(rows.size()) - 1;
        for (QtBrowserItem *child : item->children())
            walk(child, self);
    };
    for (QtBrowserItem *item : browser->topLevelItems())
        walk(item, -1);
    return rows;
}

double sheetMs(QtTreePropertyBrowser *browser, QtVariantEditorFactory *factory, int rowCount)
{
    QElapsedTimer timer;
    timer.start();
    auto *manager = new QtVariantPropertyManager;
    browser->setFactoryForManager(manager, factory);
    fill(manager, browser, rowCount);
    QCoreApplication::processEvents();
    browser->unsetFactoryForManager(manager);
    delete manager;
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

double floorMs(QTreeWidget *tree, const QList<Row> &rows)
{
    QElapsedTimer timer;
    timer.start();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const Row &row : rows) {
        auto *item = new QTreeWidgetItem(QStringList({ row.name, row.value }));
        if (row.parent < 0)
            tree->addTopLevelItem(item);
        else
            items.at(row.parent)->addChild(item);
        items.append(item);
    }
    tree->expandAll();
    QCoreApplication::processEvents();
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        delete tree->topLevelItem(i);
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

void pageCycles(QtTreePropertyBrowser *browser, QtVariantEditorFactory *factory, int cycles)
{
    QtVariantPropertyManager *manager = nullptr;
    for (int i = 0; i < cycles; ++i) {
        if (manager) {
            browser->unsetFactoryForManager(manager);
            delete manager;
        }
        manager = new QtVariantPropertyManager;
        browser->setFactoryForManager(manager, factory);
        fill(manager, browser, 60);
        const QList<QtBrowserItem *> top = browser->topLevelItems();
        browser->setCurrentItem(top.first()->children().at(1)); // opens an editor
        QCoreApplication::processEvents();
    }
    browser->unsetFactoryForManager(manager);
    delete manager;
    QCoreApplication::processEvents();
}

const QString DockPackId = QStringLiteral("dockbench");
constexpr int Sheets = 2000;
constexpr int EquipmentSheets = 300;
constexpr int CustomProperties = 1000;

bool writeDockPack(const QString &root)
{
    ruravor::ProjectDef project;
    project.set_project_id(DockPackId.toStdString());
    project.set_project_name("Dock Bench");
    project.set_project_version("1.0");
    bool ok = writeText(root + "/project.cpack.txt", project);
    for (int i = 0; i < Sheets && ok; ++i) {
        ruravor::Character sheet;
        sheet.set_unique_id(
            QStringLiteral("sheet%1").arg(i, 4, 10, QLatin1Char('0')).toStdString());
        sheet.set_archetypename("Guard");
        ok = writeText(
            root + QStringLiteral("/data/chars/sheet%1.ch_sht.txt").arg(i, 4, 10, QLatin1Char('0')),
            sheet);
    }
    for (int i = 0; i < EquipmentSheets && ok; ++i) {
        ruravor::EquipmentSheet kit;
        kit.set_unique_id(QStringLiteral("kit%1").arg(i, 3, 10, QLatin1Char('0')).toStdString());
        for (const char *name : { "pistol", "vest", "knife" })
            kit.add_equipment()->set_prefab_name(name);
        ok = writeText(
            root + QStringLiteral("/data/chars/kit%1.eq_sht.txt").arg(i, 3, 10, QLatin1Char('0')),
            kit);
    }
    return ok;
}

ruravor::PropInstance actorMessage()
{
    ruravor::PropInstance message;
    message.set_name("actor");
    message.mutable_gridpoint();
    message.set_orientation(ruravor::ORIENTATION_S);
    ruravor::CharacterInstance *character = message.mutable_character_instance();
    character->set_character_sheet_id("sheet0001");
    character->add_equipment_sheet_id("kit001");
    character->set_team_id("Guards");
    for (int i = 0; i < CustomProperties; ++i) {
        ruravor::CustomProperty *custom = message.add_properties();
        // Every tenth id repeats an earlier one, so names collide as they do in old scenes.
        custom->set_property_id(
            QStringLiteral("value%1").arg(i % 10 == 9 ? i - 1 : i).toStdString());
        switch (i % 4) {
        case 0:
            custom->set_int_value(i);
            break;
        case 1:
            custom->set_float_value(float(i) / 2);
            break;
        case 2:
            custom->set_bool_value(true);
            break;
        default:
            custom->set_string_value("text");
            break;
        }
    }
    return message;
}

// The floor: the sheet names from the content-pack model, as the dock takes them, the named
// equipment sheet parsed, and as many rows in one shown browser.
// The previous run's rows go when the next run starts, as the dock replaces its last page,
// and one event pass lays out and paints what was built.
double bareDockMs(ContentPack *pack, QtTreePropertyBrowser *browser,
                  QtVariantEditorFactory *factory, int rows,
                  std::unique_ptr<QtVariantPropertyManager> *previous)
{
    QElapsedTimer timer;
    timer.start();
    if (*previous) {
        browser->clear();
        browser->unsetFactoryForManager(previous->get());
        previous->reset();
    }
    QStringList names;
    for (ContentPackItem *item : pack->getItems(ruravor::Character::descriptor())) {
        if (!item->ensureLoaded())
            continue;
        if (const auto *sheet = dynamic_cast<const ruravor::Character *>(item->message))
            names.append(QString::fromStdString(sheet->unique_id()));
    }
    std::sort(names.begin(), names.end());
    const int loaded = int(names.size());
    const QMap<QString, ProjectFile> kits =
        GetContentPackFiles(QStringLiteral("/data/chars"), QStringLiteral("*.eq_sht.*"), false);
    for (const ProjectFile &file : kits) {
        if (file.path.contains(QStringLiteral("kit001")))
            std::unique_ptr<ruravor::EquipmentSheet> kit(LoadEquipmentSheet(file.path));
    }
    previous->reset(new QtVariantPropertyManager);
    QtVariantPropertyManager *manager = previous->get();
    QtVariantProperty *group =
        manager->addProperty(QtVariantPropertyManager::groupTypeId(), QStringLiteral("Group"));
    browser->addProperty(group);
    for (int i = 0; i < rows; ++i) {
        QtVariantProperty *row =
            manager->addProperty(QMetaType::Int, QStringLiteral("Row %1").arg(i));
        row->setValue(i + loaded % 2);
        group->addSubProperty(row);
    }
    // Bound once the rows stand, as the dock binds its factory: a factory bound first
    // follows every row's values and attributes as they are set.
    browser->setFactoryForManager(manager, factory);
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

// Shows the actor in a property dock of a window on the generated pack; false when the pack
// cannot be written or the ratio misses its target.
bool measureDock(int runs)
{
    QTemporaryDir home;
    useBenchHome(home.path());
    const QString root = home.path() + QStringLiteral("/packs/DockBench");
    if (!writeDockPack(root)) {
        std::fprintf(stderr, "could not write the pack\n");
        return false;
    }
    MainWindow window { QString() };
    window.openContentPack(root, false);

    ruravor::PropDef def;
    def.set_ui_name("Actor");
    ruravor::PropView *view = def.add_views();
    view->set_orientation(ruravor::ORIENTATION_S);
    view->mutable_texture()->set_filename("props/actor.png");
    const ruravor::PropInstance message = actorMessage();
    PropInstance actor(&def, DockPackId, &message, true, true, nullptr);

    PropertyBrowser dock;
    dock.resize(400, 800);
    dock.show();
    QtTreePropertyBrowser bare;
    QtVariantEditorFactory factory;
    bare.resize(400, 800);
    bare.show();
    QCoreApplication::processEvents();

    auto showMs = [&] {
        return elapsedMs([&] {
            dock.showPropInstance(&actor);
            QCoreApplication::processEvents();
        });
    };
    const double first = showMs();
    const int rows = int(dock.variantManager()->properties().size());
    ContentPack *pack = window.getContentPack();
    std::unique_ptr<QtVariantPropertyManager> bareRows;
    const double firstFloor = bareDockMs(pack, &bare, &factory, rows, &bareRows);
    double again = 1e300, floor = 1e300;
    for (int i = 0; i < runs; ++i) {
        again = std::min(again, showMs());
        floor = std::min(floor, bareDockMs(pack, &bare, &factory, rows, &bareRows));
    }
    bare.clear();
    bare.unsetFactoryForManager(bareRows.get());
    bareRows.reset();
    dock.resetBrowser();
    QCoreApplication::processEvents();
    std::printf("dock, first showing   rows %d  dock %.1f ms  bare %.1f ms  ratio %.2f\n", rows,
                first, firstFloor, first / firstFloor);
    std::printf("dock, shown again     rows %d  dock %.1f ms  bare %.1f ms  ratio %.2f\n", rows,
                again, floor, again / floor);
    ClearContentPackRegistry(ContentPackRegistry());
    std::printf("targets: first showing at most 2.5, shown again at most 1.5\n");
    return first / firstFloor <= 2.5 && again / floor <= 1.5;
}

} // namespace

int main(int argc, char **argv)
{
    // Before the application: it would make its runtime folder in the temporary folder.
    QTemporaryDir home;
    useBenchHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    const int rowCount = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QtTreePropertyBrowser browser;
    QtVariantEditorFactory factory;
    browser.resize(400, 800);
    browser.show();
    QTreeWidget bare;
    bare.setColumnCount(2);
    bare.resize(400, 800);
    bare.show();
    QCoreApplication::processEvents();

    // The same rows, nested alike, for the floor.
    QList<Row> rows;
    {
        QtVariantPropertyManager manager;
        fill(&manager, &browser, rowCount);
        rows = structureOf(&browser);
    }

    auto measure = [&](const char *label) {
        double sheet = 1e300, floor = 1e300;
        for (int i = 0; i < runs; ++i) {
            sheet = std::min(sheet, sheetMs(&browser, &factory, rowCount));
            floor = std::min(floor, floorMs(&bare, rows));
        }
        std::printf("%-22s rows %lld  sheet %.1f ms  bare tree %.1f ms  ratio %.2f\n", label,
                    static_cast<long long>(rows.size()), sheet, floor, sheet / floor);
        return sheet / floor;
    };

    const double fresh = measure("fresh");
    pageCycles(&browser, &factory, 100);
    const double cycled = measure("after 100 page cycles");
    const bool dockOk = measureDock(runs);
    return fresh <= 3.0 && cycled <= 3.0 && dockOk ? 0 : 1;
}
