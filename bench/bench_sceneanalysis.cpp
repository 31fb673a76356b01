// The scene analysis dock against bare Qt work over the same scene:
//  - refresh: the full analysis of a scene of 5,000 actors (half of them core-body, wearing
//    outfits through equipment sheets; 200 prefabs among the others) and 2,000 triggers of 10
//    calls (movement orders, item changes through "Get Map Item (Item)") on a map of 10,000
//    props with 200 images of 512 x 512, against a walk that reads the same fields of every
//    actor and bound function, looks item ids up in a hash and brings as many six-cell rows of
//    a QStandardItemModel shown in a tree to what it found, writing only the cells that
//    changed, as the dock does;
//  - add actor: one undo and one redo of "Add" of an actor (each step rates the actors and the
//    map data and draws the summary) against two walks over the actors, the first without the
//    new actor and the second with it;
//  - open: opening the map in the window, where every prop is counted for the analysis,
//    against loading it into a bare map view, which nothing counts, and the counting alone.
//    (bench_mapview's open ratio, target 5, is measured on a bare view; opening its map in the
//    window instead shows what the counting adds there.)
//
//   bench_sceneanalysis [runs, 3 by default]
//
// Prints the medians and the ratios. Goals: refresh at most 2, add actor at most 2. Works in
// a temporary home; nothing else is touched.

#include "benchsupport.h"
#include "commandpropinstanceadd.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "sceneanalysisview.h"
#include "scenedocument.h"
#include "triggerdata.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUndoStack>

namespace {

const QString PackId = QStringLiteral("analysisbench");
constexpr int Images = 200;
constexpr int Props = 10000;
constexpr int Actors = 5000;
constexpr int Prefabs = 200;
constexpr int Triggers = 2000;
constexpr int CallsPerTrigger = 10;
constexpr int Items = 100;
constexpr int Sheets = 50;
constexpr int Cells = 300;

ruravor::TsFunction libraryFunction(const char *name, const char *group, int params)
{
    ruravor::TsFunction fn;
    fn.set_name(name);
    fn.set_group(group);
    for (int i = 0; i < params; ++i) {
        ruravor::TsParam *param = fn.add_params();
        param->set_name("p" + std::to_string(i));
        param->set_typename_("Any");
    }
    return fn;
}

bool writePack(const QString &root)
{
    ruravor::ProjectDef project;
    project.set_project_id(PackId.toStdString());
    project.set_project_name("Analysis Bench");
    project.set_project_version("1.0");
    bool ok = writeText(root + "/project.cpack.txt", project);

    QDir().mkpath(root + "/art/props");
    for (int i = 0; i < Images && ok; ++i) {
        QImage image(512, 512, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // An opaque block whose size differs per image, so every scan has work to do.
        for (int y = 40; y < 300 + i; ++y) {
            for (int x = 20 + i % 50; x < 480; ++x)
                image.setPixel(x, y, qRgba(200, 100, 50, 255));
        }
        ok = image.save(root + QStringLiteral("/art/props/image%1.png").arg(i));
        ruravor::PropDef def;
        def.set_ui_name(QStringLiteral("family%1").arg(i).toStdString());
        def.set_maplayer(ruravor::MAPLAYER_PROPS);
        for (int orientation = 0; orientation < 4; ++orientation) {
            ruravor::PropView *view = def.add_views();
            view->set_orientation(ruravor::Orientation(orientation));
            view->mutable_texture()->set_filename(
                QStringLiteral("props/image%1.png").arg(i).toStdString());
            view->mutable_grid_data()->set_width(1);
            view->mutable_grid_data()->set_depth(1);
        }
        if (i % 10 == 0) {
            ruravor::CustomProperty *fx = def.add_properties();
            fx->set_property_id("fxScript");
        }
        ok = ok && writeText(root + QStringLiteral("/data/props/family%1.pb.txt").arg(i), def);
    }
    ruravor::PropDef actor;
    actor.set_ui_name("actor");
    actor.set_maplayer(ruravor::MAPLAYER_CHARACTERS);
    ruravor::PropView *view = actor.add_views();
    view->set_orientation(ruravor::ORIENTATION_S);
    view->mutable_texture()->set_filename("props/image0.png");
    view->mutable_grid_data()->set_width(1);
    view->mutable_grid_data()->set_depth(1);
    ok = ok && writeText(root + "/data/props/actor.pb.txt", actor);
    // The scene places its actors with the player definitions.
    ok = ok && writeText(root + "/data/props/chars_icon_playerIcon.pb.txt", actor);
    ok = ok && writeText(root + "/data/props/system_spawner_playerSpawner.pb.txt", actor);

    for (int i = 0; i < Items && ok; ++i) {
        ruravor::ItemDef item;
        item.set_id(QStringLiteral("item%1").arg(i).toStdString());
        if (i % 5 == 0)
            item.set_type(ruravor::ItemType_Outfit);
        ok = writeText(root + QStringLiteral("/data/items/item%1.item.txt").arg(i), item);
    }
    for (int i = 0; i < Sheets && ok; ++i) {
        ruravor::EquipmentSheet sheet;
        sheet.set_unique_id(QStringLiteral("sheet%1").arg(i).toStdString());
        for (int e = 1; e <= 4; ++e)
            sheet.add_equipment()->set_prefab_name(
                QStringLiteral("item%1").arg((i * 7 + e) % Items).toStdString());
        ok = writeText(root + QStringLiteral("/data/chars/sheet%1.eq_sht.txt").arg(i), sheet);
    }

    ruravor::TsLibrary library;
    *library.add_functions() = libraryFunction("On Actor Start Turn", "EventFunction", 1);
    *library.add_functions() = libraryFunction("On Scene Start", "EventFunction", 0);
    *library.add_functions() = libraryFunction("Order Actor to Move", "EffectFunction", 2);
    *library.add_functions() = libraryFunction("Add Item to Actor", "EffectFunction", 2);
    *library.add_functions() = libraryFunction("Kill Actor", "EffectFunction", 1);
    *library.add_functions() = libraryFunction("Get Map Item (Item)", "DataFunction", 1);
    *library.add_functions() = libraryFunction("Specific Actor", "DataFunction", 1);
    *library.add_functions() = libraryFunction("All Actors In Team", "DataFunction", 1);
    ok = ok && writeText(root + "/data/misc/bench.tlib.txt", library);

    QRandomGenerator random(3);
    ruravor::MapDef map;
    for (int i = 0; i < Props; ++i) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name(QStringLiteral("family%1").arg(random.bounded(Images)).toStdString());
        prop->set_orientation(ruravor::Orientation(random.bounded(4)));
        prop->mutable_gridpoint()->set_x(float(random.bounded(Cells)));
        prop->mutable_gridpoint()->set_z(float(random.bounded(Cells)));
        prop->set_lod(random.bounded(4));
        if (i % 100 == 0)
            prop->mutable_light();
    }
    ok = ok && writeText(root + "/data/maps/bench.qvm.txt", map);

    ruravor::SceneDef scene;
    scene.set_mapname("bench");
    for (int i = 0; i < Actors; ++i) {
        ruravor::PropInstance *character = scene.add_characters();
        character->set_name("actor");
        character->set_orientation(ruravor::ORIENTATION_S);
        character->mutable_gridpoint()->set_x(float(random.bounded(Cells)));
        character->mutable_gridpoint()->set_z(float(random.bounded(Cells)));
        character->mutable_idref()->set_id(
            QStringLiteral("%1").arg(i, 24, 16, QLatin1Char('0')).toStdString());
        ruravor::CharacterInstance *instance = character->mutable_character_instance();
        instance->set_char_name(QStringLiteral("Actor %1").arg(i).toStdString());
        if (i % 2 == 0) {
            instance->set_prefab_name("Core/Body");
            instance->add_equipment()->set_prefab_name(
                QStringLiteral("item%1").arg(1 + i % 4).toStdString());
            instance->add_equipment_sheet_id(
                QStringLiteral("sheet%1").arg(i % Sheets).toStdString());
        } else {
            instance->set_prefab_name(QStringLiteral("Prefab/%1").arg(i % Prefabs).toStdString());
        }
        if (i % 50 == 0)
            instance->set_is_prop_character(true);
    }
    for (int t = 0; t < Triggers; ++t) {
        ruravor::TsTriggerDef *trigger = scene.add_triggers();
        trigger->set_name(QStringLiteral("Trigger %1").arg(t).toStdString());
        trigger->mutable_idref()->set_id(
            QStringLiteral("%1").arg(t + 100000, 24, 16, QLatin1Char('0')).toStdString());
        trigger->mutable_events()->add_ops()->set_functionname(t % 3 == 0 ? "On Actor Start Turn"
                                                                          : "On Scene Start");
        for (int c = 1; c < CallsPerTrigger; ++c) {
            ruravor::TsCall *call = trigger->mutable_actions()->add_ops();
            if (c % 3 == 0) {
                call->set_functionname("Add Item to Actor");
                ruravor::TsCall *item = call->add_args()->mutable_call_value();
                item->set_functionname("Get Map Item (Item)");
                item->add_args()->set_string_value(
                    QStringLiteral("item%1").arg((t + c) % Items).toStdString());
            } else if (c % 3 == 1) {
                call->set_functionname("Order Actor to Move");
                ruravor::TsCall *who = call->add_args()->mutable_call_value();
                who->set_functionname(c % 2 ? "Specific Actor" : "All Actors In Team");
                who->add_args()->set_string_value("x");
            } else {
                call->set_functionname("Kill Actor");
            }
        }
    }
    return ok && writeText(root + "/data/scenes/bench.qvt.txt", scene);
}

template<typename F> double medianMs(int runs, F &&work)
{
    QList<double> times;
    for (int run = 0; run < runs; ++run)
        times.append(elapsedMs(work));
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

int rowsBelow(const QStandardItem *item)
{
    int rows = item->rowCount();
    for (int row = 0; row < item->rowCount(); ++row)
        rows += rowsBelow(item->child(row));
    return rows;
}

// The baseline: the same fields read, item ids looked up in a hash, and as many six-cell rows
// (name, three numbers, type, description) under four top-level rows of a model shown in a
// tree, each category's rows ordered by total. As the dock does, it keeps its rows from run to
// run and writes only the cells whose contents changed, appends or removes the rows that came
// or went, expands what was added and fits the columns to the rows.
struct BareWalk
{
    struct Row
    {
        QString name;
        float values[3];
        QString description;
    };

    QHash<QString, int> itemTypes;
    int rows = 0;
    bool triggers = true;
    bool actors = true;
    bool skipLastActor = false;
    QStandardItemModel model;
    QStandardItem *top[4] = {};
    QString types[4];

    explicit BareWalk(QTreeView *tree)
    {
        model.setColumnCount(6);
        for (int i = 0; i < 4; ++i) {
            top[i] = new QStandardItem(QStringLiteral("Category %1").arg(i));
            types[i] = QStringLiteral("Type %1").arg(i);
            model.appendRow(top[i]);
        }
        tree->header()->setResizeContentsPrecision(200);
        tree->setModel(&model);
    }

    static QStandardItem *numberCell(float value)
    {
        auto *cell = new QStandardItem(QString::number(value, 'f', 3));
        cell->setData(value, Qt::UserRole + 1);
        return cell;
    }

    // Brings the rows below parent to the given ones, writing only what differs; true when
    // rows were added.
    bool sync(QStandardItem *parent, const QList<Row> &wanted, const QString &type)
    {
        const int kept = qMin(parent->rowCount(), int(wanted.size()));
        for (int i = 0; i < kept; ++i) {
            const Row &row = wanted.at(i);
            QStandardItem *name = parent->child(i, 0);
            if (name->text() != row.name)
                name->setText(row.name);
            for (int v = 0; v < 3; ++v) {
                QStandardItem *cell = parent->child(i, 1 + v);
                if (cell->data(Qt::UserRole + 1).toFloat() != row.values[v]) {
                    cell->setText(QString::number(row.values[v], 'f', 3));
                    cell->setData(row.values[v], Qt::UserRole + 1);
                }
            }
            QStandardItem *typeCell = parent->child(i, 4);
            if (typeCell->text() != type)
                typeCell->setText(type);
            QStandardItem *description = parent->child(i, 5);
            if (description->text() != row.description)
                description->setText(row.description);
        }
        if (parent->rowCount() > wanted.size())
            parent->removeRows(int(wanted.size()), parent->rowCount() - int(wanted.size()));
        for (int i = kept; i < wanted.size(); ++i) {
            const Row &row = wanted.at(i);
            parent->appendRow({ new QStandardItem(row.name), numberCell(row.values[0]),
                                numberCell(row.values[1]), numberCell(row.values[2]),
                                new QStandardItem(type), new QStandardItem(row.description) });
        }
        return kept < wanted.size();
    }

    void run(SceneDocument *scene, QTreeView *tree)
    {
        QList<Row> made[4];
        int count = 0;
        auto append = [&](int category, const QString &name, float value,
                          const QString &description) {
            if (count >= rows)
                return;
            made[category].append({ name, { value, value / 2, value * 1.5f }, description });
            ++count;
        };
        int sum = 0;
        if (actors) {
            const int actorCount = scene->actors().actorCount() - (skipLastActor ? 1 : 0);
            for (int row = 0; row < actorCount; ++row) {
                const PropInstance *actor = scene->actors().getActorAt(row);
                const ruravor::CharacterInstance &c = actor->instanceData()->character_instance();
                sum += int(c.prefab_name().size()) + int(c.char_name().size()) + c.equipment_size()
                    + c.equipment_sheet_id_size();
                for (const ruravor::Equipment &e : c.equipment())
                    sum += itemTypes.value(QString::fromStdString(e.prefab_name()));
                append(2, QString::fromStdString(c.char_name()), float(sum % 97),
                       QStringLiteral("Actor texture (%1 MB)").arg(sum % 7));
                append(2, QString::fromStdString(c.prefab_name()), float(sum % 89),
                       QStringLiteral("Prefab textures (%1 MB)").arg(sum % 5));
            }
        }
        if (triggers) {
            for (const TriggerData *trigger : scene->sceneModel()->triggers()) {
                int calls = 0;
                for (const ruravor::TsBlock *block : trigger->blocks()) {
                    for (const ruravor::TsCall &stored : block->ops()) {
                        const std::unique_ptr<ruravor::TsFunction> fn(
                            scene->scripts().boundOrStandIn(stored));
                        ++calls;
                        sum += int(fn->name().size() + fn->group().size());
                        if (fn->params_size() > 0
                            && fn->params(0).defaultvalue().has_call_value()) {
                            const ruravor::TsCall &call = fn->params(0).defaultvalue().call_value();
                            if (call.args_size() > 0)
                                sum += itemTypes.value(
                                    QString::fromStdString(call.args(0).string_value()));
                        }
                    }
                }
                append(0, trigger->name(), float(sum % 83),
                       QStringLiteral("Trigger has %1 actions").arg(calls));
                append(1, trigger->name(), float(sum % 79),
                       QStringLiteral("Trigger orders Actor movement"));
            }
        }
        for (int i = 0; count < rows; ++i)
            append(3, QStringLiteral("prop %1").arg(i), float(i % 71),
                   QStringLiteral("Prop Only Used Once"));
        for (int category = 0; category < 4; ++category) {
            std::stable_sort(made[category].begin(), made[category].end(),
                             [](const Row &a, const Row &b) { return b.values[2] < a.values[2]; });
            if (sync(top[category], made[category], types[category])
                && !tree->isExpanded(top[category]->index()))
                tree->expand(top[category]->index());
        }
        for (int column = 0; column < 6; ++column)
            tree->resizeColumnToContents(column);
    }

    // The median of runs after one that brings the rows to this walk's.
    double medianMs(SceneDocument *scene, QTreeView *tree, int runs)
    {
        run(scene, tree);
        QList<double> times;
        for (int i = 0; i < runs; ++i)
            times.append(elapsedMs([&] { run(scene, tree); }));
        std::sort(times.begin(), times.end());
        return times.at(times.size() / 2);
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Before the application: it would make its runtime folder in the temporary folder.
    QTemporaryDir home;
    useBenchHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 3;

    const QString root = home.path() + QStringLiteral("/packs/AnalysisBench");
    if (!writePack(root)) {
        std::fprintf(stderr, "could not write the pack\n");
        return 1;
    }
    MainWindow window { QString() };
    window.openContentPack(root, false);
    window.show();
    SceneDocument *scene = window.getActiveScene();
    SceneAnalysisView *analysis = window.getSceneAnalysisView();

    // Opening the map through the window counts every prop for the analysis.
    const QString mapPath = root + "/data/maps/bench.qvm.txt";
    const ContentPackLocation location = ContentPackRegistry()->value(PackId);
    const double openMs = medianMs(runs, [&] {
        window.openMapWindow(mapPath, PackId);
        window.sceneDocument()->undoStack()->setClean();
    });
    const double viewMs = medianMs(runs, [&] {
        MapView view;
        view.loadMap(mapPath, PackId);
    });
    // Every prop counted again from nothing, each image measured afresh.
    const double countMs = medianMs(runs, [&] {
        analysis->resetMapData();
        for (PropInstance *prop : std::as_const(window.getMapView()->sceneMap()->propInstances()))
            analysis->addPropUsage(prop);
    });
    std::printf("open %d props: in the window %.1f ms, in a bare map view %.1f ms, ratio %.2f; "
                "counting alone %.1f ms\n",
                Props, openMs, viewMs, openMs / viewMs, countMs);
    window.closeMapWindow();

    if (!scene->openScene(ProjectFileIndex::instance()->getProjectFile("bench.qvt"))) {
        std::fprintf(stderr, "the scene did not open\n");
        return 1;
    }
    const int shownRows = rowsBelow(analysis->detailModel->invisibleRootItem());
    std::printf("scene: %d actors, %d triggers, %d props, %d tree rows\n",
                scene->actors().actorCount(),
                int(scene->sceneModel()->order(SceneObjectKind::Trigger).size()),
                int(window.getMapView()->sceneMap()->propInstances().size()), shownRows);

    QTreeView bareTree;
    bareTree.show();
    BareWalk bare(&bareTree);
    for (int i = 0; i < Items; ++i)
        bare.itemTypes.insert(QStringLiteral("item%1").arg(i), i % 5 == 0 ? 18 : 0);
    bare.rows = shownRows;

    // Both have shown this scene already: a refresh finds what it found before.
    const double refreshMs = medianMs(runs, [&] { analysis->refresh(); });
    const double walkMs = bare.medianMs(scene, &bareTree, runs);
    std::printf("refresh: %.1f ms, bare walk %.1f ms, ratio %.2f (goal <= 2)\n", refreshMs, walkMs,
                atMost(refreshMs / walkMs, 2));

    // One actor added, then its undo and redo timed: each step rates the actors again.
    ruravor::PropDef actorDef;
    {
        std::unique_ptr<ruravor::PropDef> loaded(
            LoadPropDef(root + "/data/props/actor.pb.txt", location));
        actorDef = *loaded;
    }
    QUndoStack *stack = window.findChild<QUndoStack *>();
    window.pushUndoCommand(new CommandPropInstanceAdd(window.getActiveScene(), &actorDef, PackId,
                                                      QVector3(5, 0, 5), true, nullptr));
    const int actorRows = rowsBelow(analysis->sceneActorsItem) + 1;
    const double undoRedoMs = medianMs(runs, [&] {
        stack->undo();
        stack->redo();
    });
    // The same two steps on the bare side: the walk over the actors without the new one, then
    // with it.
    QTreeView actorTree;
    actorTree.show();
    BareWalk actorsOnly(&actorTree);
    actorsOnly.itemTypes = bare.itemTypes;
    actorsOnly.triggers = false;
    actorsOnly.rows = actorRows;
    actorsOnly.run(scene, &actorTree);
    QList<double> stepTimes;
    for (int i = 0; i < runs; ++i) {
        stepTimes.append(elapsedMs([&] {
            actorsOnly.skipLastActor = true;
            actorsOnly.run(scene, &actorTree);
            actorsOnly.skipLastActor = false;
            actorsOnly.run(scene, &actorTree);
        }));
    }
    std::sort(stepTimes.begin(), stepTimes.end());
    const double actorWalkMs = stepTimes.at(stepTimes.size() / 2);
    std::printf("add actor undo + redo: %.1f ms, two bare walks over the actors %.1f ms, ratio "
                "%.2f (goal <= 2)\n",
                undoRedoMs, actorWalkMs, atMost(undoRedoMs / actorWalkMs, 2));

    window.sceneDocument()->undoStack()->setClean();
    window.closeMapWindow();
    ClearContentPackRegistry(ContentPackRegistry());
    return goalsExitCode();
}
