// The two scene docks against bare Qt work over the same rows:
//  - search: typing "door_gate" key by key into each dock's search box, on a scene of 2,000
//    triggers of 10 calls, 1,000 variables, 1,000 tags, 500 events, 200 goals, 5,000 actors,
//    200 regions and 200 routes, against a bare QSortFilterProxyModel with the same row test in
//    a tree, one invalidation and one expandAll per key;
//  - delete: deleting 500 selected triggers through the data dock's "Delete Item(s)", against
//    removing the same triggers' rows and models and recounting once.
//
//   bench_scenedocks [runs, 3 by default]
//
// Prints the medians and the ratios. Targets: search at most 1.5 for each dock, delete at most
// 3. Works in a temporary home; nothing else is touched.

#include "benchsupport.h"
#include "editorcontext.h"
#include "qvector3.h"
#include "ruravor.pb.h"
#include "scenecontentsmodel.h"
#include "scenecontentsview.h"
#include "scenedatamodel.h"
#include "scenedatatree.h"
#include "scenedataview.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenetreeview.h"
#include "triggerdata.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

namespace {

// Builds a scene in memory, shows both docks on it and times the docks' own code against shorter
// routes to the same result. Data goes from fillScene into a SceneDocument and from there into the
// docks' models, which the bare search then borrows, so both sides filter identical rows. The
// order within a run matters: the searches come first because they leave the rows in place, the
// dock's deletion comes last, and the bare deletion starts on a freshly filled scene. The medians
// over the runs give the ratios.
constexpr int Triggers = 2000;
constexpr int CallsPerTrigger = 10;
constexpr int Variables = 1000;
constexpr int Tags = 1000;
constexpr int Events = 500;
constexpr int Goals = 200;
constexpr int Actors = 5000;
constexpr int Regions = 200;
constexpr int Routes = 200;
// Every third trigger gets deleted, so (Deleted - 1) * 3 has to stay below Triggers: 499 * 3 =
// 1497 fits in 2000.
constexpr int Deleted = 500;
const QString Typed = QStringLiteral("door_gate");

// The bare proxy: the docks' row test and nothing else.
class BareProxy : public QSortFilterProxyModel
{
public:
    // Changing the words does not refilter by itself. The proxy keeps its accepted rows until
    // invalidateFilter() is called, which the using line below makes public for that purpose.
    QStringList words;
    using QSortFilterProxyModel::invalidateFilter;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        return SceneTreeView::acceptsRow(sourceModel(), row, parent, {}, words,
                                         Qt::CaseInsensitive);
    }
};

// The 6 in nameOf is the length of this list, so the two have to change together.
const char *const Names[] = { "door", "gate", "door_gate", "alarm", "guard", "harbor" };

// The index picks the word and is also appended, which keeps the names of one kind distinct:
// nameOf("Trigger", 8) takes word 8 % 6 = 2 and gives Trigger_door_gate_8. One name in six holds
// the whole typed text; Trigger_door_0 holds it only as far as "door_".
QString nameOf(const char *kind, int i)
{
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(kind), QLatin1String(Names[i % 6])).arg(i);
}

void fillScene(SceneDocument *scene)
{
    for (int i = 0; i < Triggers; ++i) {
        ruravor::TsTriggerDef trigger;
        trigger.set_name(nameOf("Trigger", i).toStdString());
        for (int c = 0; c < CallsPerTrigger; ++c) {
            ruravor::TsCall *call = trigger.mutable_actions()->add_ops();
            call->set_functionname("Show Message");
            ruravor::TsCall *inner = call->add_args()->mutable_call_value();
            inner->set_functionname("Get Variable (int)");
            // The index wraps before the name is built, so the result is one of the variables
            // added below: trigger 1995, call 9 gives 2004 % 1000 = 4 and var_guard_4. Each
            // variable is named by 20 calls.
            inner->add_args()->set_string_value(nameOf("var", (i + c) % Variables).toStdString());
        }
        scene->addStoredTrigger(&trigger);
    }
    for (int i = 0; i < Variables; ++i) {
        auto *variable = new ruravor::TsVariant;
        variable->mutable_variableref_value()->set_scope(ruravor::TsVariableScope_Scene);
        variable->mutable_variableref_value()->set_name(nameOf("var", i).toStdString());
        variable->set_int_value(i);
        scene->names().addVariable(variable);
    }
    QStringList tags;
    for (int i = 0; i < Tags; ++i)
        tags.append(nameOf("tag", i));
    scene->names().updateTagRefs({}, tags, nullptr, SceneNameUser::scene());
    for (int i = 0; i < Events; ++i)
        scene->sceneModel()->addEvent(nameOf("event", i));
    for (int i = 0; i < Goals; ++i) {
        auto *goal = new ruravor::SceneGoal;
        goal->set_name(nameOf("Goal", i).toStdString());
        goal->set_type(ruravor::GoalType_Primary);
        goal->set_status(ruravor::GoalStatus_Hidden);
        scene->names().addGoal(goal);
    }
    // Actors come through the scene's model, as a load brings them, and Scene Contents makes
    // their rows; no map is open.
    ruravor::PropDef actorDef;
    actorDef.set_ui_name("Actor");
    actorDef.add_views()->mutable_texture()->set_filename("actor.png");
    for (int i = 0; i < Actors; ++i) {
        ruravor::CharacterInstance character;
        character.set_char_name(nameOf("Actor", i).toStdString());
        // The grid is 70 wide, so actor 4999 stands at x 29, z 71 and no two actors share a cell.
        scene->actors().addActor(QVector3(i % 70, 0, i / 70), &actorDef, nullptr, &character);
    }
    for (int i = 0; i < Regions; ++i) {
        ruravor::RegionDef region;
        region.set_name(nameOf("Region", i).toStdString());
        scene->mapObjects().addRegion(QVector3(i % 50, 0, i / 50), &region, true);
    }
    for (int i = 0; i < Routes; ++i) {
        ruravor::PathRoute route;
        route.set_name(nameOf("Route", i).toStdString());
        scene->mapObjects().addPatrolRoute(&route);
    }
}

// The dock's own search box and filter update, key by key.
template<typename View, typename Update> double typeIntoDock(View *view, Update update)
{
    auto *box = view->template findChild<QLineEdit *>(QStringLiteral("searchBox"));
    return elapsedMs([&] {
        // Nine keys and the final clearing make ten filter updates. Handling events after each one
        // brings pending layout and paint work into the measured time.
        for (int length = 1; length <= Typed.size(); ++length) {
            box->setText(Typed.left(length));
            update();
            QCoreApplication::processEvents();
        }
        // Clearing also puts the dock back to its unfiltered state, which deleteInDock needs when
        // it asks the tree for the indexes of trigger rows.
        box->clear();
        update();
        QCoreApplication::processEvents();
    });
}

double typeIntoBare(QStandardItemModel *model)
{
    // Declared before the tree and so destroyed after it, which keeps the view's model alive as
    // long as the view.
    BareProxy proxy;
    proxy.setDynamicSortFilter(false);
    proxy.setSourceModel(model);
    QTreeView tree;
    tree.setUniformRowHeights(true);
    tree.setModel(&proxy);
    tree.resize(350, 600);
    tree.show();
    // The first full expansion happens before the clock starts, so that only refiltering and
    // expanding again are measured.
    tree.expandAll();
    QCoreApplication::processEvents();
    return elapsedMs([&] {
        for (int length = 1; length <= Typed.size(); ++length) {
            proxy.words = SceneTreeView::searchWords(Typed.left(length));
            proxy.invalidateFilter();
            tree.expandAll();
            QCoreApplication::processEvents();
        }
        proxy.words.clear();
        proxy.invalidateFilter();
        tree.expandAll();
        QCoreApplication::processEvents();
    });
}

// Answers "Confirm Delete" with Yes as soon as it shows.
void answerYes()
{
    // The timer repeats whenever the event loop turns, including a loop run by the message box
    // itself. It has no parent and deletes itself once a modal message box has been found.
    auto *timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (QAbstractButton *yes = box->button(QMessageBox::Yes))
            yes->click();
        timer->deleteLater();
    });
    timer->start();
}

double deleteInDock(SceneDocument *scene, SceneDataView *view)
{
    QItemSelection selection;
    for (int row = 0; row < Deleted; ++row) {
        // Takes rows 0, 3, 6 up to 1497, so the selection is 500 separate ranges and not one
        // block. The selection model belongs to the tree, so it needs the view's index and not the
        // one of the data model.
        const QModelIndex index = view->sceneDataTree->viewIndexOf(
            view->dataModel()->group(SceneDataKind::Trigger)->child(row * 3));
        selection.select(index, index);
    }
    view->sceneDataTree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    QAction *remove = view->findChild<QAction *>(QStringLiteral("actionDelete_Item"));
    return elapsedMs([&] {
        // The timer has to be running before trigger(): a box that blocks inside that call would
        // leave no later line a chance to answer it.
        answerYes();
        remove->trigger();
        QCoreApplication::processEvents();
    });
}

double deleteBare(SceneDocument *scene)
{
    QStringList ids;
    // The ids are gathered before anything is removed, because removal shifts the rows: once row 0
    // is gone, the former row 3 is row 2.
    for (int row = 0; row < Deleted; ++row)
        ids.append(scene->sceneModel()->triggerAt(row * 3)->objectId());
    return elapsedMs([&] {
        for (const QString &id : std::as_const(ids))
            scene->removeTrigger(id, false);
        // One recount after the loop stands for all 500 removals.
        scene->names().recountReferences(true);
    });
}

// Sorts its own copy and needs at least one value. With an even count it takes the upper of the
// two middle values: 1, 2, 3, 4 gives 3.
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads the platform variable while the application is constructed, so it has to be set
    // above.
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    // atoi gives 0 for text that is no number, and the lower bound turns that into one run, so
    // median() always has a value.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    std::vector<double> dataDock, dataBare, contentsDock, contentsBare, dockDelete, bareDelete;
    for (int run = 0; run < runs; ++run) {
        {
            // The scene is declared ahead of the docks and therefore outlives them at the end of
            // the block.
            SceneDocument scene;
            fillScene(&scene);
            SceneDataView data;
            SceneContentsView contents;
            data.setScene(&scene);
            contents.setScene(&scene);
            data.resize(900, 600);
            contents.resize(350, 600);
            data.show();
            contents.show();
            QCoreApplication::processEvents();
            dataDock.push_back(typeIntoDock(&data, [&] { data.updateFilter(); }));
            contentsDock.push_back(typeIntoDock(&contents, [&] { contents.updateFilters(); }));
            dataBare.push_back(typeIntoBare(data.dataModel()));
            contentsBare.push_back(typeIntoBare(contents.contentsModel()));
            dockDelete.push_back(deleteInDock(&scene, &data));
            // Checks that the timed action really deleted: 2000 - 500 = 1500 triggers should be
            // left. A mismatch prints a message, but the time already stored still counts.
            const int left = int(scene.sceneModel()->order(SceneObjectKind::Trigger).size());
            if (left != Triggers - Deleted)
                std::fprintf(stderr, "the dock deleted %d triggers, not %d\n", Triggers - left,
                             Deleted);
        }
        {
            SceneDocument scene;
            fillScene(&scene);
            bareDelete.push_back(deleteBare(&scene));
        }
    }
    const auto report = [](const char *what, double dock, double bare, double target) {
        std::printf("%-22s dock %9.1f ms  bare %9.1f ms  ratio %5.2f  (target at most %.1f)\n",
                    what, dock, bare, atMost(dock / bare, target), target);
    };
    report("search, data dock", median(dataDock), median(dataBare), 1.5);
    report("search, contents dock", median(contentsDock), median(contentsBare), 1.5);
    report("delete 500 triggers", median(dockDelete), median(bareDelete), 3.0);
    return goalsExitCode();
}
