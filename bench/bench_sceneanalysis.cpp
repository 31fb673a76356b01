// The scene analysis dock against bare Qt work over the same scene:
//  - refresh: the full analysis of a scene of 5,000 actors (half of them core-body, wearing
//    outfits through equipment sheets; 200 prefabs among the others) and 2,000 triggers of 10
//    calls (movement orders, item changes through "Get Map Item (Item)") on a map of 10,000
//    props with 200 images of 512 x 512, against a walk that reads the same fields of every
//    actor and bound function, looks item ids up in a hash and appends as many six-cell rows
//    to a QStandardItemModel shown in a tree, with one sort and one expandAll;
//  - add actor: one undo and one redo of "Add" of an actor against that walk over the actors
//    alone (each step rates the actors and the map data and draws the summary);
//  - open: opening the map in the window, where every prop is counted for the analysis,
//    against loading it into a bare map view, which nothing counts, and the counting alone.
//    (bench_mapview's open ratio, target 5, is measured on a bare view; opening its map in the
//    window instead shows what the counting adds there.)
//
//   bench_sceneanalysis [runs, 3 by default]
//
// Prints the medians and the ratios. Targets: refresh at most 2, add actor at most 2. Works in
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
#include "triggermodel.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QHash>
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

// The baseline: the same fields read, item ids looked up in a hash, and the given number of
// six-cell rows put under four top-level rows of a new model shown in a tree, sorted once and
// expanded once. The model of the run before is freed outside the timing: Qt frees thousands
// of sibling rows slowly, and the baseline stands for the walk, not for that.
struct BareWalk
{
    QHash<QString, int> itemTypes;
    int rows = 0;
    bool triggers = true;
    bool actors = true;
    // Returns the model now shown; the caller frees it once another one is shown.
    QStandardItemModel *run(SceneDocument *scene, QTreeView *tree) const
    {
        auto *model = new QStandardItemModel;
        model->setColumnCount(6);
        QStandardItem *top[4];
        for (int i = 0; i < 4; ++i) {
            top[i] = new QStandardItem(QStringLiteral("Category %1").arg(i));
            model->appendRow(top[i]);
        }
        tree->setModel(model);
        QList<QList<QStandardItem *>> made[4];
        int count = 0;
        auto append = [&](int category, const QString &name, float value) {
            if (count >= rows)
                return;
            QList<QStandardItem *> row;
            row.append(new QStandardItem(name));
            for (int column = 1; column < 6; ++column) {
                auto *cell = new QStandardItem(QString::number(value, 'f', 3));
                cell->setData(value, Qt::UserRole + 1);
                row.append(cell);
            }
            made[category].append(row);
            ++count;
        };
        int sum = 0;
        if (actors) {
            for (int row = 0; row < scene->actorsGroup->rowCount(); ++row) {
                const PropInstance *actor = scene->getActorAt(row);
                const ruravor::CharacterInstance &c = actor->instanceData->character_instance();
                sum += int(c.prefab_name().size()) + int(c.char_name().size()) + c.equipment_size()
                    + c.equipment_sheet_id_size();
                for (const ruravor::Equipment &e : c.equipment())
                    sum += itemTypes.value(QString::fromStdString(e.prefab_name()));
                append(2, QString::fromStdString(c.char_name()), float(sum % 97));
                append(2, QString::fromStdString(c.prefab_name()), float(sum % 89));
            }
        }
        if (triggers) {
            for (int row = 0; row < scene->triggersGroup->rowCount(); ++row) {
                const TriggerModel *trigger = scene->getTriggerAt(row);
                for (const ruravor::TsFunction *fn : trigger->functions) {
                    sum += int(fn->name().size() + fn->group().size());
                    if (fn->params_size() > 0 && fn->params(0).defaultvalue().has_call_value()) {
                        const ruravor::TsCall &call = fn->params(0).defaultvalue().call_value();
                        if (call.args_size() > 0)
                            sum += itemTypes.value(
                                QString::fromStdString(call.args(0).string_value()));
                    }
                }
                append(0, trigger->name, float(sum % 83));
                append(1, trigger->name, float(sum % 79));
            }
        }
        for (int i = 0; count < rows; ++i)
            append(3, QStringLiteral("prop %1").arg(i), float(i % 71));
        for (int category = 0; category < 4; ++category) {
            for (const QList<QStandardItem *> &row : std::as_const(made[category]))
                top[category]->appendRow(row);
        }
        tree->sortByColumn(3, Qt::DescendingOrder);
        tree->expandAll();
        return model;
    }

    double medianMs(SceneDocument *scene, QTreeView *tree, int runs) const
    {
        QList<double> times;
        for (int i = 0; i < runs; ++i) {
            QStandardItemModel *shown = nullptr;
            times.append(elapsedMs([&] { shown = run(scene, tree); }));
            tree->setModel(nullptr);
            delete shown;
        }
        std::sort(times.begin(), times.end());
        return times.at(times.size() / 2);
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 3;

    QTemporaryDir home;
    useBenchHome(home.path());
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
        window.clearModified();
    });
    const double viewMs = medianMs(runs, [&] {
        MapView view;
        view.loadMap(mapPath, PackId);
    });
    // Every prop counted again from nothing, each image measured afresh.
    const double countMs = medianMs(runs, [&] {
        analysis->resetMapData();
        for (PropInstance *prop : std::as_const(window.getMapView()->propInstances))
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
                scene->actorsGroup->rowCount(), scene->triggersGroup->rowCount(),
                int(window.getMapView()->propInstances.size()), shownRows);

    BareWalk bare;
    for (int i = 0; i < Items; ++i)
        bare.itemTypes.insert(QStringLiteral("item%1").arg(i), i % 5 == 0 ? 18 : 0);
    bare.rows = shownRows;
    QTreeView bareTree;
    bareTree.show();

    const double refreshMs = medianMs(runs, [&] { analysis->refresh(); });
    const double walkMs = bare.medianMs(scene, &bareTree, runs);
    std::printf("refresh: %.1f ms, bare walk %.1f ms, ratio %.2f (target <= 2)\n", refreshMs,
                walkMs, refreshMs / walkMs);

    // One actor added, then its undo and redo timed.
    ruravor::PropDef actorDef;
    {
        std::unique_ptr<ruravor::PropDef> loaded(
            LoadPropDef(root + "/data/props/actor.pb.txt", location));
        actorDef = *loaded;
    }
    QUndoStack *stack = window.findChild<QUndoStack *>();
    window.pushUndoCommand(
        new CommandPropInstanceAdd(&actorDef, PackId, QVector3(5, 0, 5), true, nullptr));
    const int actorRows = rowsBelow(analysis->sceneActorsItem) + 1;
    const double undoRedoMs = medianMs(runs, [&] {
        stack->undo();
        stack->redo();
    });
    bare.triggers = false;
    bare.rows = actorRows;
    const double actorWalkMs = bare.medianMs(scene, &bareTree, runs);
    std::printf("add actor undo + redo: %.1f ms, bare walk over the actors %.1f ms, ratio %.2f "
                "(target <= 2), per step %.2f\n",
                undoRedoMs, actorWalkMs, undoRedoMs / actorWalkMs, undoRedoMs / 2 / actorWalkMs);

    window.clearModified();
    window.closeMapWindow();
    ClearContentPackRegistry(ContentPackRegistry());
    return 0;
}
