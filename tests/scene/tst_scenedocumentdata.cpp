/*
 * Checks the data a SceneDocument holds, without a window: variables, events, goals, tags, teams,
 * dimensions, triggers, the script library and the counts of name uses. Tests edit through
 * names(), sceneModel(), actors() or the document itself, then compare the model with the Scene
 * Data rows and with the SceneDef the document would save. Undo tests need a fixed order: fill the
 * scene, resetBaseline(), edit, record one step, then undo and redo. Trigger tests also read
 * m_views, whose TriggerModel trees are made on request from the stored triggers. Slots ending in
 * _data supply the rows that the slot of the same name fetches.
 */
#include "appfixtures.h"
#include "contentpackregistry.h"
#include "namechanges.h"
#include "propinstance.h"
#include "qvector3.h"
#include "ruravor.pb.h"
#include "scenecontentsmodel.h"
#include "scenedatamodel.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenefixture.h"
#include "scenelighting.h"
#include "scenemodel.h"
#include "scenesettings.h"
#include "scenetreeview.h"
#include "testfiles.h"
#include "triggerdata.h"
#include "triggerdisplaytree.h"
#include "triggerfunctionwidget.h"
#include "triggermodel.h"
#include "triggerviews.h"
#include "uniqueids.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QUndoStack>
#include <QtTest>

namespace {

// A null group or returnType leaves that field unset, while "" sets it to an empty string. Callers
// use both forms, so the two must stay apart. Parameters come out as p0, p1 and so on, all of type
// int.
ruravor::TsFunction libraryFunction(const char *name, const char *group, const char *returnType,
                                    int params = 0)
{
    ruravor::TsFunction fn;
    fn.set_name(name);
    // The check also keeps a null pointer away from the setter, which would build a string from
    // it.
    if (group)
        fn.set_group(group);
    if (returnType)
        fn.set_returntypename(returnType);
    for (int i = 0; i < params; ++i) {
        ruravor::TsParam *param = fn.add_params();
        param->set_name("p" + std::to_string(i));
        param->set_typename_("int");
        // The defaults run 100, 101, ... and so differ from the arguments 7, 8 and 9 that the
        // trigger tests store. A default that took the place of a stored argument would show in a
        // comparison.
        param->mutable_defaultvalue()->set_int_value(100 + i);
    }
    return fn;
}

// Keeps the order of the list and repeats a name that occurs twice. Entries are dereferenced, so
// the list must hold no null pointers.
QStringList names(const QList<ruravor::TsFunction *> &list)
{
    QStringList result;
    for (const ruravor::TsFunction *fn : list)
        result.append(QString::fromStdString(fn->name()));
    return result;
}

// An actor's definition of one cell, facing south.
ruravor::PropDef guardDefinition()
{
    ruravor::PropDef definition;
    definition.set_ui_name("guard");
    definition.set_maplayer(ruravor::MAPLAYER_CHARACTERS);
    ruravor::PropView *view = definition.add_views();
    view->set_orientation(ruravor::ORIENTATION_S);
    view->mutable_grid_data()->set_width(1);
    view->mutable_grid_data()->set_depth(1);
    return definition;
}

} // namespace

// The members are set up afresh for each test function and data row, so no test may count on what
// another left behind.
class TestSceneDocumentData : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and once per data row
    // where a function has rows. Neither counts as a test of its own.
    void init();
    void cleanup();
    void newDocumentIsAnEmptyScene();
    void newSceneClearsObjectsButKeepsDimensionsAndLibraries();
    void lookupsAndRowBounds();
    void tagReferences();
    void actorUnderANumberInUseIsNotMade_data();
    void actorUnderANumberInUseIsNotMade();
    void dataListEdits_data();
    void dataListEdits();
    void dataListUndoJumps();
    void tagListEdits_data();
    void tagListEdits();
    void teamAndDimensionUndo();
    void libraryFunctionGroups_data();
    void libraryFunctionGroups();
    void libraryLoadIsRepeatable();
    void enumDisplayNames_data();
    void enumDisplayNames();
    void typeCategories_data();
    void typeCategories();
    void triggerRowsAndDefaults();
    void triggerKeepsWhatItCannotShow();
    void pasteFollowsTheCopiedKind_data();
    void pasteFollowsTheCopiedKind();
    void triggerIdsStayUnique();
    void triggerEditsReachTheModel_data();
    void triggerEditsReachTheModel();
    void referenceCounts();
    void recountFollowsTheNames_data();
    void recountFollowsTheNames();
    void recountSeesWhatChangedSince_data();
    void recountSeesWhatChangedSince();
    void renameRewritesMatchingArguments();
    void renamedNamesChangeAllAtOnce();
    void nameChangesFollowEntries_data();
    void nameChangesFollowEntries();
    void factionRemap_data();
    void factionRemap();

private:
    // Owns the folder on disk: replacing the object, as init() does, deletes the old folder with
    // all that was written into it.
    QScopedPointer<QTemporaryDir> m_work;
    // Installed by address as the shared EditorContext, as m_reporter is for Reporter. Both must
    // outlive m_scene, which cleanup() sees to by destroying the scene before it withdraws them.
    SceneTestContext m_context;
    SceneTestReporter m_reporter;
    // m_views is built on this pointer, so the views have to go before the document is reset.
    QScopedPointer<SceneDocument> m_scene;
    // The trigger editor's trees of m_scene's triggers.
    std::unique_ptr<TriggerViews> m_views;
};

// The context and the reporter are installed before the document is made, so that whatever its
// constructor asks of them is already in place. The views and rows come last, since they need the
// finished document.
void TestSceneDocumentData::init()
{
    // A new folder per run: library files and scenes that one test writes into the pack are not
    // found by the next.
    m_work.reset(new QTemporaryDir);
    m_context.packId = QStringLiteral("pack");
    m_context.packPath = m_work->path() + QLatin1String("/Pack");
    // Assigning a new value clears what the last test left in the reporter, while its address
    // stays the same.
    m_reporter = SceneTestReporter();
    EditorContext::setInstance(&m_context);
    Reporter::setInstance(&m_reporter);
    m_scene.reset(new SceneDocument(nullptr, { m_context.packId, m_context.packPath }));
    m_views = std::make_unique<TriggerViews>(m_scene.data());
    // The docks' rows follow the scene from its start, as the window's do.
    contentsRows(m_scene.data());
    dataRows(m_scene.data());
}

// Takes things down in the opposite order to init(): first the views that point at the document,
// then the document while context and reporter are still set, and last the two instances, so that
// no shared pointer to a member remains.
void TestSceneDocumentData::cleanup()
{
    m_views.reset();
    m_scene.reset();
    EditorContext::setInstance(nullptr);
    Reporter::setInstance(nullptr);
    ClearContentPackRegistry(ContentPackRegistry());
}

// Pins the defaults of a scene that was neither loaded nor saved. They are part of what a user
// gets from New Scene, so a changed default has to be changed here on purpose.
void TestSceneDocumentData::newDocumentIsAnEmptyScene()
{
    SceneDocument &s = *m_scene;
    QCOMPARE(s.sceneName(), QStringLiteral("New Scene"));
    QCOMPARE(s.sceneModel()->settings().sceneTitle, QStringLiteral("New Scene"));
    QVERIFY(s.mapName().isEmpty());
    QVERIFY(s.filePath().isEmpty());
    QCOMPARE(s.scenesFolder(), m_context.packPath + QLatin1String("/data/scenes"));
    QCOMPARE(s.sceneProjectId(), QStringLiteral("pack"));
    QCOMPARE(s.sceneModel()->settings().hiringMaximumKarma, 25);
    QCOMPARE(s.sceneModel()->settings().lighting.directionX, -0.5f);
    QCOMPARE(s.sceneModel()->settings().lighting.directionY, -1.0f);
    QCOMPARE(s.sceneModel()->settings().lighting.directionZ, -0.75f);
    QCOMPARE(s.sceneModel()->settings().lighting.lightColor, QColor(128, 128, 128, 255));
    QCOMPARE(s.sceneModel()->settings().lighting.ambientColor, QColor(128, 128, 128, 255));
    // The order counts as well as the names: scripts refer to a team by its index in this list, as
    // factionRemap() shows, and the relation rows run over the same four teams.
    QCOMPARE(s.names().getTeamNames(),
             QStringList({ "Duskwirelners", "Gangers", "DeraZuro", "Civilians" }));
    QCOMPARE(s.sceneModel()->teamRelations().relationRows.at(2), QList<int>({ 1, 1, 0, 0 }));
    // No library was loaded by this test, yet the FactionList type is there with one preset per
    // team. It is derived from the scene's teams, not read from a pack.
    QCOMPARE(s.editorLibraries()->scriptTypes().value("FactionList").presets_size(), 4);
    // Despite its name, getFactionList() gives the dimensions, not the teams:
    // teamAndDimensionUndo() reads dimension_name() from its entries. A new scene has four teams
    // but no dimension, hence the empty list.
    QVERIFY(s.names().getFactionList().isEmpty());

    const QStringList contents = { "Actors", "Interactable Props", "Regions", "Paths" };
    const QStringList data = { "Triggers", "Variables", "Tags", "Events", "Goals" };
    QCOMPARE(contentsRows(&s)->rowCount(), 4);
    QCOMPARE(dataRows(&s)->rowCount(), 5);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(contentsRows(&s)->item(row)->text(), contents.at(row));
    for (int row = 0; row < 5; ++row) {
        QStandardItem *group = dataRows(&s)->item(row);
        QCOMPARE(group->text(), data.at(row));
        QCOMPARE(group->rowCount(), 0);
        // The negated mask holds when none of the three flags is set: a heading can be neither
        // selected, edited nor dragged.
        QVERIFY(!(group->flags()
                  & (Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled)));
        // Row 4 is Goals, the one group that accepts drops. The other four headings must refuse
        // them.
        QCOMPARE(bool(group->flags() & Qt::ItemIsDropEnabled), row == 4);
        QCOMPARE(group->data(SceneTreeView::ObjectRowRole).toInt(), 0);
    }
    QCOMPARE(sceneGroup(&s, SceneDataKind::Tag)->data(SceneTreeView::KindRole).toInt(),
             int(SceneDataKind::Tag));
    QCOMPARE(contentsRows(&s)->supportedDragActions(), Qt::MoveAction);
}

// Fills one of nearly everything, saves under a name and changes a setting, so that newScene() has
// something to clear in each place. What survives is as much the point as what goes: the dimension
// and the library function must still be there.
void TestSceneDocumentData::newSceneClearsObjectsButKeepsDimensionsAndLibraries()
{
    SceneDocument &s = *m_scene;
    s.editorLibraries()->insertFunction(
        std::make_unique<ruravor::TsFunction>(libraryFunction("Keep", "", "")));
    // The model takes a whole list at a time for dimensions, as entries that own their messages.
    // The one entry made here is what the size check after newScene() counts.
    std::vector<SceneDataList::Entry> dimensions;
    dimensions.push_back(
        SceneModel::dimensionEntry(std::make_unique<ruravor::DimensionInformation>()));
    s.sceneModel()->replaceData(SceneObjectKind::Dimension, std::move(dimensions));
    s.addStoredTrigger(nullptr);
    s.sceneModel()->addEvent("Alarm");
    // Handed over to names() and not deleted by the test, like the other goals and variables made
    // with new below.
    auto *goal = new ruravor::SceneGoal;
    goal->set_name("Win");
    s.names().addGoal(goal);
    s.names().updateTagRefs({}, { "quiet" }, nullptr, SceneNameUser::scene());
    // Saving gives the scene its name from the file: both suffixes of "Docks.qvt.txt" are dropped
    // and "Docks" is left. newScene() must then bring back the default name.
    QVERIFY(s.save(m_context.packPath + "/data/scenes/Docks.qvt.txt"));
    QCOMPARE(s.sceneName(), QStringLiteral("Docks"));
    // Moves the setting off its default of 25; without this the later check could not tell a reset
    // from a value that was never touched.
    s.sceneModel()->editSettings([](SceneSettings &settings) { settings.hiringMaximumKarma = 3; });

    s.newScene();
    for (QStandardItem *group :
         { sceneGroup(&s, SceneDataKind::Trigger), sceneGroup(&s, SceneDataKind::Event),
           sceneGroup(&s, SceneDataKind::Goal), sceneGroup(&s, SceneDataKind::Tag),
           sceneGroup(&s, SceneDataKind::Variable) })
        QCOMPARE(group->rowCount(), 0);
    QCOMPARE(int(s.sceneModel()->order(SceneObjectKind::Trigger).size()), 0);
    QCOMPARE(s.sceneModel()->nameUses().total(SceneNameKind::Tag), 0);
    QCOMPARE(s.sceneName(), QStringLiteral("New Scene"));
    QCOMPARE(s.sceneModel()->settings().hiringMaximumKarma, 25);
    QCOMPARE(s.names().getFactionList().size(), 1);
    QVERIFY(s.editorLibraries()->libraryFunctions().contains("Keep"));
}

// Fixes how lookups treat near misses and empty names. Names match exactly, by case and by blanks,
// and variables and goals differ in how they answer to an empty name.
void TestSceneDocumentData::lookupsAndRowBounds()
{
    SceneDocument &s = *m_scene;
    // An empty name that is not null. Events may have it, and it keeps its place in the list ahead
    // of "Alarm".
    s.sceneModel()->addEvent(QString(""));
    s.sceneModel()->addEvent("Alarm");
    auto *unnamed = new ruravor::TsVariant;
    s.names().addVariable(unnamed);
    auto *named = new ruravor::TsVariant;
    named->mutable_variableref_value()->set_name("count");
    // Takes the enum's first declared value through its descriptor, so the test depends on no
    // constant's name or number.
    named->mutable_variableref_value()->set_scope(
        ruravor::TsVariableScope(ruravor::TsVariableScope_descriptor()->value(0)->number()));
    s.names().addVariable(named);
    auto *goal = new ruravor::SceneGoal;
    s.names().addGoal(goal);

    QCOMPARE(s.names().events(), QStringList({ "", "Alarm" }));
    // hasEvent() returns the matching name itself, and a null string on a miss. Test the result
    // with isNull(): isEmpty() could not tell a miss from an event whose name is empty.
    QCOMPARE(s.names().hasEvent("Alarm"), QStringLiteral("Alarm"));
    QVERIFY(s.names().hasEvent("alarm").isNull());
    QVERIFY(s.names().hasEvent(" Alarm").isNull());
    QCOMPARE(s.names().findVariable(QString()), unnamed);
    QCOMPARE(s.names().findVariable("count"), named);
    // The nameless goal is in the list but is not found by an empty name, whereas the nameless
    // variable above is.
    QVERIFY(!s.names().findGoal(QString()));
    QCOMPARE(s.names().variables(), QList<const ruravor::TsVariant *>({ unnamed, named }));
    QCOMPARE(s.names().goals(), QList<const ruravor::SceneGoal *>({ goal }));

    // A null definition asks for a new default trigger. The tree is then looked up by the
    // trigger's identifier, and asking twice must give the same tree rather than a second one.
    TriggerModel *trigger = m_views->tree(s.addStoredTrigger(nullptr)->objectId());
    QCOMPARE(m_views->tree(trigger->objectId), trigger);
    // Trees are keyed by identifier alone, so a trigger's name finds nothing.
    QVERIFY(!m_views->tree(trigger->name));
    QCOMPARE(m_views->treeAt(0), trigger);
    // One past the last row gives null instead of reading beyond the list.
    QVERIFY(!m_views->treeAt(1));
}

namespace {

// Type and status are set to fixed values, so goals made here differ in the saved text by name
// alone.
ruravor::SceneGoal sceneGoal(const char *name)
{
    ruravor::SceneGoal goal;
    goal.set_name(name);
    goal.set_type(ruravor::GoalType_Primary);
    goal.set_status(ruravor::GoalStatus_Hidden);
    return goal;
}

// Two of each kind, as a loaded scene has them.
void addDataLists(SceneDocument &scene)
{
    scene.names().addVariable(new ruravor::TsVariant(sceneVariable("alarm", 1)));
    scene.names().addVariable(new ruravor::TsVariant(sceneVariable("count", 2)));
    scene.sceneModel()->addEvent("Siren");
    scene.sceneModel()->addEvent("Dusk");
    scene.names().addGoal(new ruravor::SceneGoal(sceneGoal("Escape")));
    scene.names().addGoal(new ruravor::SceneGoal(sceneGoal("Win")));
}

// Reads the direct children in the order shown. The group must not be null.
QStringList rowTexts(const QStandardItem *group)
{
    QStringList texts;
    for (int row = 0; row < group->rowCount(); ++row)
        texts.append(group->child(row)->text());
    return texts;
}

// The names of a kind as the model holds them, checked against the rows of Scene Data and the
// lookups by name.
QStringList checkedNames(SceneDocument &scene, SceneObjectKind kind)
{
    // Reports a mismatch as an extra entry, so the caller's comparison fails and prints it.
    // Duplicates set it off too: for two events "Siren", findData() gives the first number for
    // both, so the result is Siren, Siren, (not found), (rows: Siren,Siren). Callers that expect
    // duplicates therefore compare just the leading names.
    const SceneModel &model = *scene.sceneModel();
    QStringList names;
    QStringList rows;
    for (const int id : model.dataList(kind).ids()) {
        const QString name = model.dataName(kind, id);
        names.append(name);
        // nameRow() gives null for a number without a row. The empty text put in its place keeps
        // the two lists in step and differs from a real name.
        rows.append(dataRows(&scene)->nameRow(id) ? dataRows(&scene)->nameRow(id)->text()
                                                  : QString());
        if (model.findData(kind, name) != id)
            names.append(QStringLiteral("(not found)"));
    }
    // Whatever is not a variable, event or tag is looked up under Goals, so call this with those
    // four kinds alone.
    QStandardItem *group = kind == SceneObjectKind::Variable
        ? sceneGroup(&scene, SceneDataKind::Variable)
        : kind == SceneObjectKind::Event ? sceneGroup(&scene, SceneDataKind::Event)
        : kind == SceneObjectKind::Tag   ? sceneGroup(&scene, SceneDataKind::Tag)
                                         : sceneGroup(&scene, SceneDataKind::Goal);
    // Two checks in one: the rows found by number must appear in the group in the model's order,
    // with none left over, and their texts must be the model's names.
    if (rowTexts(group) != rows || rows != names)
        names.append(QStringLiteral("(rows: %1)").arg(rowTexts(group).join(',')));
    return names;
}

// The variables, events and goals as the scene's file holds them.
QByteArray savedLists(SceneDocument &scene)
{
    // toSceneDef() hands its message to the caller, and the unique_ptr frees it.
    const std::unique_ptr<ruravor::SceneDef> saved(scene.toSceneDef());
    // Copies the three lists into an otherwise empty SceneDef, so that the text compared is free
    // of anything else in the scene, such as tags or triggers.
    ruravor::SceneDef lists;
    *lists.mutable_variables() = saved->variables();
    *lists.mutable_mapevents() = saved->mapevents();
    *lists.mutable_goals() = saved->goals();
    return sceneTextOf(lists);
}

} // namespace

// Gives four edits for each kind, plus a change of content for variables and goals. Events have no
// such row, since they are added here by name alone.
void TestSceneDocumentData::dataListEdits_data()
{
    QTest::addColumn<SceneObjectKind>("kind");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("after");
    // Each edit acts on the first of the two names in before. With Siren and Dusk, adding gives
    // Siren, Dusk, Fresh; removing gives Dusk; renaming gives Fresh, Dusk; renaming onto the other
    // gives Dusk, Dusk.
    const auto rows = [](SceneObjectKind kind, const char *tag, const QStringList &before) {
        QTest::addRow("%s added", tag) << kind << "add" << (before + QStringList { "Fresh" });
        QTest::addRow("%s removed", tag) << kind << "remove" << before.mid(1);
        QTest::addRow("%s renamed", tag)
            << kind << "rename" << QStringList({ QStringLiteral("Fresh"), before.at(1) });
        QTest::addRow("%s renamed onto the other", tag)
            << kind << "rename onto" << QStringList({ before.at(1), before.at(1) });
    };
    rows(SceneObjectKind::Variable, "variable", { "alarm", "count" });
    rows(SceneObjectKind::Event, "event", { "Siren", "Dusk" });
    rows(SceneObjectKind::Goal, "goal", { "Escape", "Win" });
    // The names stay as they were, so the change has to show in the signal and in the saved text.
    QTest::newRow("variable value")
        << SceneObjectKind::Variable << "value" << QStringList({ "alarm", "count" });
    QTest::newRow("goal fields") << SceneObjectKind::Goal << "value"
                                 << QStringList({ "Escape", "Win" });
}

// Through the document and its model without a window: the rows follow, the model tells of
// each edit with its kind, the save writes the lists, and an undo puts them back under the
// numbers they had.
void TestSceneDocumentData::dataListEdits()
{
    QFETCH(SceneObjectKind, kind);
    QFETCH(QString, edit);
    QFETCH(QStringList, after);
    SceneDocument &s = *m_scene;
    SceneModel *model = s.sceneModel();
    addDataLists(s);
    // Makes the filled lists the starting point. Without it, undo could not be expected to stop at
    // the two entries of each kind.
    s.dataUndo().resetBaseline();
    const QStringList before = checkedNames(s, kind);
    const QByteArray savedBefore = savedLists(s);
    const QList<int> idsBefore = model->dataList(kind).ids();
    const int first = idsBefore.at(0);

    // The spies are attached after the lists were filled, so they count signals from the edit
    // alone.
    QSignalSpy added(model, &SceneModel::objectsAdded);
    QSignalSpy removed(model, &SceneModel::objectsRemoved);
    QSignalSpy changed(model, &SceneModel::objectsChanged);
    // Renames and changes of content both arrive as objectsChanged; the add and remove branches
    // point this at their own spy.
    QSignalSpy *told = &changed;
    if (edit == QLatin1String("add")) {
        told = &added;
        if (kind == SceneObjectKind::Variable)
            QVERIFY(s.names().addVariable(new ruravor::TsVariant(sceneVariable("Fresh", 0))));
        else if (kind == SceneObjectKind::Event)
            QVERIFY(s.sceneModel()->addEvent("Fresh"));
        else
            QVERIFY(s.names().addGoal(new ruravor::SceneGoal(sceneGoal("Fresh"))));
    } else if (edit == QLatin1String("remove")) {
        told = &removed;
        if (kind == SceneObjectKind::Variable)
            s.names().removeVariable(first);
        else if (kind == SceneObjectKind::Event)
            s.names().removeEvent(first);
        else
            s.names().removeGoal(first);
        // The row has to be gone as soon as the call returns, with no pass of the event loop in
        // between.
        QVERIFY(!dataRows(&s)->nameRow(first));
    } else if (edit == QLatin1String("value")) {
        if (kind == SceneObjectKind::Variable) {
            // Works on a copy and hands it back, so the change passes through the model, which can
            // then tell its listeners.
            ruravor::TsVariant variable = *model->variable(first);
            variable.set_int_value(40);
            QVERIFY(model->setVariable(first, variable));
            // Storing an equal value again is refused and must send nothing: the check for exactly
            // one signal below would fail otherwise.
            QVERIFY(!model->setVariable(first, variable));
        } else {
            ruravor::SceneGoal goal = *model->goal(first);
            goal.set_description("Leave by the pier");
            QVERIFY(model->setGoal(first, goal));
        }
    } else {
        // Two entries may share a name, so renaming onto the other one succeeds and merges
        // nothing. Tags behave differently, as tagListEdits() shows.
        QVERIFY(model->renameData(
            kind, first, edit == QLatin1String("rename") ? QStringLiteral("Fresh") : before.at(1)));
    }
    QCOMPARE(told->size(), 1);
    QCOMPARE(told->at(0).at(0).value<SceneObjectKind>(), kind);
    // mid() cuts off the markers that checkedNames() appends when two entries share a name. For
    // the other edits the full list is checked again after the undo.
    QCOMPARE(checkedNames(s, kind).mid(0, after.size()), after);
    // Two of one name: the first in saving order is found.
    QCOMPARE(model->findData(kind, after.constLast()),
             edit == QLatin1String("rename onto") ? first
                                                  : model->dataList(kind).ids().constLast());
    const QByteArray savedAfter = savedLists(s);
    // Makes sure the edit reached the saved form; otherwise the comparisons after undo and redo
    // would prove nothing.
    QVERIFY(savedAfter != savedBefore);
    if (kind == SceneObjectKind::Variable)
        QCOMPARE(s.names().findVariable(after.constLast()),
                 model->variable(model->findData(kind, after.constLast())));
    // Turns what changed since the baseline into one entry of the undo stack, whichever kind of
    // edit it was.
    s.dataUndo().recordStep(QStringLiteral("Edit"));

    QUndoStack *stack = s.undoStack();
    QCOMPARE(stack->count(), 1);
    stack->undo();
    QCOMPARE(checkedNames(s, kind), before);
    QCOMPARE(savedLists(s), savedBefore);
    // What the step left alone keeps its number (of two of one name, either may).
    if (edit != QLatin1String("rename onto"))
        QCOMPARE(model->dataList(kind).ids().constLast(), idsBefore.constLast());
    stack->redo();
    QCOMPARE(checkedNames(s, kind).mid(0, after.size()), after);
    QCOMPARE(savedLists(s), savedAfter);
    // Clearing is checked after a redo, when the lists hold the edited state.
    s.clearScene();
    QCOMPARE(checkedNames(s, kind), QStringList());
}

// Undo and redo of many steps at once, across every kind: each jump lands on the lists as
// they were, rows and save alike.
void TestSceneDocumentData::dataListUndoJumps()
{
    // Where dataListEdits() tests one step, this one strings six together over three kinds and
    // then moves about the stack, so a step that stored too little would show once others are
    // undone around it.
    SceneDocument &s = *m_scene;
    SceneModel *model = s.sceneModel();
    addDataLists(s);
    s.dataUndo().resetBaseline();
    // saved[i] is the text after i steps, with the baseline at 0. The list thus has one more entry
    // than the stack has steps, and the stack's index can be used on it directly.
    QList<QByteArray> saved { savedLists(s) };
    // Edit, record and snapshot belong together: a step without its snapshot would shift the later
    // entries of saved against the stack's index.
    const auto step = [&](const std::function<void()> &edit) {
        edit();
        s.dataUndo().recordStep(QStringLiteral("Edit"));
        saved.append(savedLists(s));
    };
    // Looks the number up at the moment of the edit, because earlier steps remove entries and add
    // them again.
    const auto idOf = [model](SceneObjectKind kind, const char *name) {
        return model->findData(kind, QString::fromLatin1(name));
    };
    step([&] { s.names().removeEvent(idOf(SceneObjectKind::Event, "Siren")); });
    step([&] {
        model->renameData(SceneObjectKind::Variable, idOf(SceneObjectKind::Variable, "count"),
                          "tally");
    });
    step([&] { s.names().addGoal(new ruravor::SceneGoal(sceneGoal("Hide"))); });
    // "Siren" was removed by the first step and now comes back at the end, so the events read
    // Dusk, Siren. An undo that restored names without their order would fail here.
    step([&] { s.sceneModel()->addEvent("Siren"); });
    step([&] { s.names().removeGoal(idOf(SceneObjectKind::Goal, "Escape")); });
    step([&] {
        ruravor::TsVariant variable = *model->variable(idOf(SceneObjectKind::Variable, "alarm"));
        variable.set_int_value(9);
        model->setVariable(idOf(SceneObjectKind::Variable, "alarm"), variable);
    });
    QUndoStack *stack = s.undoStack();
    QCOMPARE(stack->count(), 6);
    // The markers of checkedNames() start with a parenthesis and the names used here do not, so
    // that character marks a mismatch. This works because none of the six steps gives two entries
    // of a kind the same name.
    const auto rowsFollow = [&] {
        for (const SceneObjectKind kind :
             { SceneObjectKind::Variable, SceneObjectKind::Event, SceneObjectKind::Goal }) {
            for (const QString &name : checkedNames(s, kind))
                QVERIFY2(!name.startsWith(QLatin1Char('(')), qPrintable(name));
        }
    };
    // setIndex() undoes or redoes as many steps as lie between. Starting at 6, the jumps take in
    // the whole way down and up, then partial ones such as 6 to 2 and 2 to 5.
    for (const int index : { 0, 6, 2, 5, 1, 0, 4, 6 }) {
        stack->setIndex(index);
        QCOMPARE(savedLists(s), saved.at(index));
        rowsFollow();
    }
}

namespace {

// Each tag with its users, as the "Used In" list names them (in any order).
QStringList tagUsers(SceneDocument &scene)
{
    QStringList found;
    for (const QString &tag : scene.names().tags()) {
        QStringList users;
        for (const SceneNameUser &user :
             scene.sceneModel()->nameUses().users(SceneNameKind::Tag, tag))
            users.append(scene.names().nameUserLabel(user));
        // Sorted, so that users an undo puts back in another order still compare equal.
        users.sort();
        found.append(tag + QLatin1Char(':') + users.join(QLatin1Char(',')));
    }
    return found;
}

// Gives the tags the scene itself uses, without those that objects alone carry. They come in the
// order of the model's tag list: tagListEdits() has the scene add "lookout" before "cargo", yet
// expects cargo, lookout.
QStringList sceneTagsSaved(SceneDocument &scene)
{
    const std::unique_ptr<ruravor::SceneDef> saved(scene.toSceneDef());
    QStringList tags;
    for (const std::string &tag : saved->sensetags())
        tags.append(QString::fromStdString(tag));
    return tags;
}

} // namespace

void TestSceneDocumentData::tagListEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("told"); // the signals of kind Tag, in order
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("saved"); // the scene's own tags as saved
    // Before: the actor brought "guard" and "cargo", the scene "lookout"; both use "cargo".
    QTest::newRow("added by an object")
        << "object adds"
        << "added" << QStringList({ "guard", "cargo", "lookout", "crate" })
        << QStringList({ "cargo", "lookout" });
    // The new tag shows up among the saved ones because the scene uses it. "crate" in the row
    // before is an actor's, so it joins the list but not the scene's saved tags.
    QTest::newRow("added by the scene")
        << "scene adds"
        << "added" << QStringList({ "guard", "cargo", "lookout", "Fresh" })
        << QStringList({ "cargo", "lookout", "Fresh" });
    // The scene does not use "guard" itself, so its saved tags stay the same although the list
    // changes.
    QTest::newRow("renamed") << "rename guard"
                             << "changed" << QStringList({ "sentry", "cargo", "lookout" })
                             << QStringList({ "cargo", "lookout" });
    // Tags merge when renamed onto one another. "lookout" goes, which gives "removed", and then
    // "cargo" changes because the scene now counts as having brought it, which gives "changed".
    QTest::newRow("renamed onto another")
        << "rename lookout onto cargo"
        << "removed changed" << QStringList({ "guard", "cargo" }) << QStringList({ "cargo" });
    QTest::newRow("last use removed")
        << "scene drops lookout"
        << "removed" << QStringList({ "guard", "cargo" }) << QStringList({ "cargo" });
    // A tag goes with its last user. The scene never used "guard", so what it saves is untouched.
    QTest::newRow("object's last use removed")
        << "object drops guard"
        << "removed" << QStringList({ "cargo", "lookout" }) << QStringList({ "cargo", "lookout" });
    // The actor still carries "cargo", so the tag stays and no signal is sent. The scene's saved
    // tags do lose it, which is why this edit still makes an undo step.
    QTest::newRow("use removed, another keeps it")
        << "scene drops cargo"
        << "" << QStringList({ "guard", "cargo", "lookout" }) << QStringList({ "lookout" });
}

// Two ways to arrive at a number already taken: placing an actor while old numbers are replayed,
// and cloning one with its identifiers kept.
void TestSceneDocumentData::actorUnderANumberInUseIsNotMade_data()
{
    QTest::addColumn<bool>("clone");
    QTest::newRow("placed") << false;
    QTest::newRow("cloned with its identifiers") << true;
}

// Numbers replayed wrongly give a new actor one an actor of the scene holds: the model refuses
// it, so it is not made at all rather than left to nobody; the first keeps its place and tags.
void TestSceneDocumentData::actorUnderANumberInUseIsNotMade()
{
    QFETCH(bool, clone);
    SceneDocument &s = *m_scene;
    ruravor::PropDef definition = guardDefinition();
    ruravor::PropInstance message;
    // The tag lets the end of the test see whether the refused actor left anything in the tag
    // list.
    message.add_generaltags("guard");
    PropInstance *first = s.actors().addActor(QVector3(2, 0, 2), &definition, &message, nullptr);
    QVERIFY(first);
    const QStringList tags = checkedNames(s, SceneObjectKind::Tag);
    PropInstance *second = nullptr;
    // Must stand before the call that logs the message. Qt Test fails the test if the message does
    // not come, so this also checks that the refusal is reported. The pattern leaves the number
    // open, as it can differ between runs.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("object number \\d+ is held"));
    if (clone) {
        second = s.actors().cloneActor(first, true);
    } else {
        // While this object lives, the next actor is given the first one's number. The branch's
        // scope ends the replay right after the attempt.
        UniqueIdReplay ids({ first->uniqueId() });
        second = s.actors().addActor(QVector3(3, 0, 3), &definition, &message, nullptr);
    }
    QVERIFY(!second);
    // A refusal must not cost the first actor anything: it stays at index 0, stays tied to the
    // model and is still the object found under its number.
    QCOMPARE(s.actors().actorCount(), 1);
    QCOMPARE(s.actors().getActorAt(0), first);
    QCOMPARE(first->sceneModel(), s.sceneModel());
    QCOMPARE(s.sceneModel()->placedObject(first->uniqueId()), first);
    QCOMPARE(checkedNames(s, SceneObjectKind::Tag), tags);
}

// The scene's tags as the model's list without a window: a tag comes with its first user and
// goes with its last, the rows of the Tags group follow the model's signals, the save writes
// the scene's own tags, and undo and redo put the tags back in their places.
void TestSceneDocumentData::tagListEdits()
{
    QFETCH(QString, edit);
    QFETCH(QString, told);
    QFETCH(QStringList, after);
    QFETCH(QStringList, saved);
    SceneDocument &s = *m_scene;
    SceneModel *model = s.sceneModel();
    ruravor::PropDef definition = guardDefinition();
    ruravor::PropInstance message;
    message.add_generaltags("guard");
    message.add_generaltags("cargo");
    // Placing the actor brings in "guard" and "cargo", in the order of its message, before the
    // scene adds its own tags.
    PropInstance *actor = s.actors().addActor(QVector3(2, 0, 2), &definition, &message, nullptr);
    QVERIFY(actor);
    const SceneNameUser carrier = SceneNameUser::object(actor->uniqueId());
    // "cargo" exists already, so the scene becomes its second user and only "lookout" is appended.
    // The message argument is null because the scene, unlike an actor, has none to pass.
    s.names().updateTagRefs({}, { "lookout", "cargo" }, nullptr, SceneNameUser::scene());
    s.dataUndo().resetBaseline();
    const QStringList before = checkedNames(s, SceneObjectKind::Tag);
    QCOMPARE(before, QStringList({ "guard", "cargo", "lookout" }));
    // The scene's own flag of a row: whether the scene brought the tag.
    QVERIFY(!dataRows(&s)
                 ->nameRow(model->findData(SceneObjectKind::Tag, "cargo"))
                 ->data(SceneTreeView::SceneTagRole)
                 .toBool());
    // The flag goes by who came first: "cargo" arrived with the actor, so the scene's later use
    // does not set it, while "lookout" was the scene's from the start.
    QVERIFY(dataRows(&s)
                ->nameRow(model->findData(SceneObjectKind::Tag, "lookout"))
                ->data(SceneTreeView::SceneTagRole)
                .toBool());
    const QStringList usersBefore = tagUsers(s);
    const QStringList savedBefore = sceneTagsSaved(s);
    const QList<int> idsBefore = model->dataList(SceneObjectKind::Tag).ids();
    const QStringList carriedBefore = actor->getTags();
    // The actor's message lies outside the data lists. Its state is taken before the edit and
    // given to recordStep() later, so that undo can restore the tags the actor carries.
    const QMap<int, std::string> objectsBefore = s.dataUndo().captureObjects();

    QStringList heard;
    // Serves as the context of the connections, which end when it is destroyed. Being declared
    // after heard, it goes first, so no signal can write to a list that is gone.
    QObject listener;
    const auto listen = [&](auto signal, const char *name) {
        QObject::connect(model, signal, &listener, [&heard, name](SceneObjectKind kind) {
            if (kind == SceneObjectKind::Tag)
                heard.append(QLatin1String(name));
        });
    };
    listen(&SceneModel::objectsAdded, "added");
    listen(&SceneModel::objectsRemoved, "removed");
    listen(&SceneModel::objectsChanged, "changed");
    // The actor's message takes the tags, and its uses follow.
    const auto carry = [&](const QStringList &tags, const QStringList &dropped,
                           const QStringList &added) {
        // tags is the full new list and dropped and added are the difference to the old one, so
        // the three must agree: guard, cargo, crate goes with crate as added. The message is
        // rewritten before the uses are updated.
        actor->instanceData()->clear_generaltags();
        for (const QString &tag : tags)
            actor->instanceData()->add_generaltags(tag.toStdString());
        s.names().updateTagRefs(dropped, added, actor->instanceData(), carrier);
    };
    // removeTagUses() returns true when the tag went with its last use. The final branch, the
    // scene dropping "cargo", expects false because the actor keeps the tag.
    if (edit == QLatin1String("object adds"))
        carry({ "guard", "cargo", "crate" }, {}, { "crate" });
    else if (edit == QLatin1String("scene adds"))
        s.names().updateTagRefs({}, { "Fresh" }, nullptr, SceneNameUser::scene());
    else if (edit == QLatin1String("rename guard"))
        QVERIFY(s.names().renameTag("guard", "sentry"));
    else if (edit == QLatin1String("rename lookout onto cargo"))
        QVERIFY(s.names().renameTag("lookout", "cargo"));
    else if (edit == QLatin1String("scene drops lookout"))
        QVERIFY(s.sceneModel()->removeTagUses("lookout", SceneNameUser::scene()));
    else if (edit == QLatin1String("object drops guard"))
        carry({ "cargo" }, { "guard" }, {});
    else
        QVERIFY(!s.sceneModel()->removeTagUses("cargo", SceneNameUser::scene()));
    QCOMPARE(heard.join(QLatin1Char(' ')), told);
    QCOMPARE(checkedNames(s, SceneObjectKind::Tag), after);
    QCOMPARE(sceneTagsSaved(s), saved);
    for (const QString &tag : after)
        QCOMPARE(s.names().hasTag(tag), tag);
    if (edit.startsWith(QLatin1String("rename"))) {
        // Field 1 of the edit's words is the old name: "guard" in "rename guard" and "lookout" in
        // "rename lookout onto cargo".
        const QString from = edit.section(QLatin1Char(' '), 1, 1);
        QVERIFY(s.names().hasTag(from).isNull());
        QVERIFY(!model->nameUses().contains(SceneNameKind::Tag, from));
    }
    if (edit == QLatin1String("rename guard")) {
        // The object carries the new name, and the tag keeps its number.
        QCOMPARE(actor->getTags(), QStringList({ "sentry", "cargo" }));
        QCOMPARE(model->findData(SceneObjectKind::Tag, "sentry"), idsBefore.at(0));
    }
    if (edit == QLatin1String("rename lookout onto cargo")) {
        // Both users of the one tag; the scene uses it as its own now.
        QCOMPARE(model->nameUses().count(SceneNameKind::Tag, "cargo"), 2);
        QVERIFY(dataRows(&s)
                    ->nameRow(model->findData(SceneObjectKind::Tag, "cargo"))
                    ->data(SceneTreeView::SceneTagRole)
                    .toBool());
    }
    // Taken before the step is recorded and undone, as the state a redo has to reach again.
    const QStringList usersAfter = tagUsers(s);
    const QStringList carriedAfter = actor->getTags();
    // Passing the objects' earlier state makes the tag list and the actor's message one step, so a
    // single undo restores both.
    s.dataUndo().recordStep(QStringLiteral("Edit"), &objectsBefore);

    QUndoStack *stack = s.undoStack();
    QCOMPARE(stack->count(), 1);
    stack->undo();
    QCOMPARE(checkedNames(s, SceneObjectKind::Tag), before);
    QCOMPARE(tagUsers(s), usersBefore);
    QCOMPARE(sceneTagsSaved(s), savedBefore);
    QCOMPARE(actor->getTags(), carriedBefore);
    // A tag the step left alone, or renamed, has its number still.
    const QList<int> idsUndone = model->dataList(SceneObjectKind::Tag).ids();
    for (int i = 0; i < before.size(); ++i) {
        // A tag that the step removed may return under another number and is left out of the
        // check, as "lookout" is after its merge into "cargo". A plain rename keeps the number,
        // hence the exception for "guard".
        if (after.contains(before.at(i)) || edit == QLatin1String("rename guard"))
            QCOMPARE(idsUndone.at(i), idsBefore.at(i));
    }
    stack->redo();
    QCOMPARE(checkedNames(s, SceneObjectKind::Tag), after);
    QCOMPARE(tagUsers(s), usersAfter);
    QCOMPARE(sceneTagsSaved(s), saved);
    QCOMPARE(actor->getTags(), carriedAfter);
    s.clearScene();
    QCOMPARE(checkedNames(s, SceneObjectKind::Tag), QStringList());
    // The actor's uses must be gone as well as the scene's, or a later scene would start with
    // counts for objects it does not have.
    QCOMPARE(model->nameUses().total(SceneNameKind::Tag), 0);
}

// The scene settings' edit of teams and dimensions as one step without a window: undo puts the
// names, the relations and the dimensions back under their numbers, and redo takes them again.
void TestSceneDocumentData::teamAndDimensionUndo()
{
    // Teams, their relations and the dimensions are stored apart but edited together, so the step
    // has to take in every one of them.
    SceneDocument &s = *m_scene;
    SceneModel *model = s.sceneModel();
    std::vector<SceneDataList::Entry> dimensions;
    for (const char *name : { "Default", "North" }) {
        auto dimension = std::make_unique<ruravor::DimensionInformation>();
        dimension->set_dimension_name(name);
        dimensions.push_back(SceneModel::dimensionEntry(std::move(dimension)));
    }
    model->replaceData(SceneObjectKind::Dimension, std::move(dimensions));
    s.dataUndo().resetBaseline();
    // A copy, not a reference: it must keep the old teams while the model changes.
    const TeamRelations before = model->teamRelations();
    const QList<int> teamIds = model->dataList(SceneObjectKind::Team).ids();
    const QList<int> dimensionIds = model->dataList(SceneObjectKind::Dimension).ids();

    TeamRelations edited = before;
    // Index 1 is "Gangers". The presets of FactionList follow the same index, which is why preset
    // 1 is read after undo and redo.
    edited.teamNames[1] = QStringLiteral("Syndicate");
    edited.relationRows[0][3] = 1;
    model->setTeamRelations(edited);
    // Called once, after the edit. The checks below expect undo and redo to bring the FactionList
    // type along without another call.
    s.names().rebuildFactionListType();
    QVERIFY(model->renameData(SceneObjectKind::Dimension, dimensionIds.at(1), "Rooftops"));
    s.dataUndo().recordStep(QStringLiteral("Edit Scene Properties"));
    // Renaming a team must not give it a new number; undo and anything else that goes by number
    // rely on that.
    QCOMPARE(model->dataList(SceneObjectKind::Team).ids(), teamIds);

    QUndoStack *stack = s.undoStack();
    QCOMPARE(stack->count(), 1);
    stack->undo();
    QCOMPARE(model->teamRelations().teamNames, before.teamNames);
    QCOMPARE(model->teamRelations().relationRows, before.relationRows);
    QCOMPARE(s.editorLibraries()->scriptTypes().value("FactionList").presets(1).name(),
             std::string("Gangers"));
    // The dimension's new and old names are read through names(), so this checks that the list
    // seen there follows the model on undo and redo.
    QCOMPARE(s.names().getFactionList().at(1)->dimension_name(), std::string("North"));
    QCOMPARE(model->dataList(SceneObjectKind::Team).ids(), teamIds);
    QCOMPARE(model->dataList(SceneObjectKind::Dimension).ids(), dimensionIds);
    stack->redo();
    QCOMPARE(model->teamRelations().teamNames, edited.teamNames);
    QCOMPARE(model->teamRelations().relationRows, edited.relationRows);
    QCOMPARE(s.editorLibraries()->scriptTypes().value("FactionList").presets(1).name(),
             std::string("Syndicate"));
    QCOMPARE(s.names().getFactionList().at(1)->dimension_name(), std::string("Rooftops"));
}

void TestSceneDocumentData::tagReferences()
{
    SceneDocument &s = *m_scene;
    // No actor in this scene has the number 7. Uses are counted by the user's key alone, so none
    // needs to exist.
    const SceneNameUser actor = SceneNameUser::object(7);
    // An actor's tag makes the row; the scene then carries it as well.
    s.names().updateTagRefs({}, { "guard" }, nullptr, actor);
    // The empty tag is ignored: the group still has one row afterwards. "guard" gains a second
    // user instead of a second row.
    s.names().updateTagRefs({}, { "guard", "" }, nullptr, SceneNameUser::scene());
    QCOMPARE(sceneGroup(&s, SceneDataKind::Tag)->rowCount(), 1);
    QCOMPARE(s.sceneModel()->nameUses().count(SceneNameKind::Tag, "guard"), 2);
    QVERIFY(
        !sceneGroup(&s, SceneDataKind::Tag)->child(0)->data(SceneTreeView::SceneTagRole).toBool());

    // False here means the tag is still in use, not that the removal failed. True comes with the
    // last user, and the row goes at the same moment.
    QVERIFY(!s.sceneModel()->removeTagUses("guard", actor));
    QCOMPARE(sceneGroup(&s, SceneDataKind::Tag)->rowCount(), 1);
    QVERIFY(s.sceneModel()->removeTagUses("guard", SceneNameUser::scene()));
    QCOMPARE(sceneGroup(&s, SceneDataKind::Tag)->rowCount(), 0);

    ruravor::PropInstance message;
    message.add_generaltags("guard");
    s.names().updateTagRefs({}, { "guard" }, &message, actor);
    // The message had no identifier before. Updating the tags of an object gives its message one,
    // 24 characters long.
    QCOMPARE(message.idref().id().size(), size_t(24));
}

// Event groups are known by how the name begins, whatever the case, and go to the events list
// alone. Effect and getter groups have their own lists. A function without a known group is sorted
// by its return type and listed among the others as well.
void TestSceneDocumentData::libraryFunctionGroups_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("returnType"); // "-" unset
    QTest::addColumn<QStringList>("lists"); // events, conditions, actions, values, getters, others

    QTest::newRow("event, any case") << "eventfunction/x"
                                     << "-" << QStringList({ "events" });
    // The word must stand at the start. Here it comes later, so the function counts as having no
    // known group, and its "void" return puts it with the actions.
    QTest::newRow("event further on") << "MyEventFunction"
                                      << "void" << QStringList({ "actions", "others" });
    QTest::newRow("condition") << "ConditionFunction"
                               << "bool" << QStringList({ "conditions", "values" });
    QTest::newRow("effect") << "EffectFunction"
                            << "-" << QStringList({ "actions" });
    QTest::newRow("data bool") << "DataFunction"
                               << "bool" << QStringList({ "conditions", "values" });
    // The return type is matched by case: "Bool" is a value like any other type but no condition.
    QTest::newRow("data Bool") << "DataFunction"
                               << "Bool" << QStringList({ "values" });
    QTest::newRow("getter") << "ValueGetterFunction"
                            << "int" << QStringList({ "getters" });
    // The group is set but empty here, not unset. Without a return type the function lands with
    // the actions.
    QTest::newRow("no group, no type") << ""
                                       << "-" << QStringList({ "actions", "others" });
    QTest::newRow("no group, bool") << ""
                                    << "bool" << QStringList({ "conditions", "values", "others" });
    QTest::newRow("no group, int") << ""
                                   << "int" << QStringList({ "values", "others" });
}

void TestSceneDocumentData::libraryFunctionGroups()
{
    QFETCH(QString, group);
    QFETCH(QString, returnType);
    QFETCH(QStringList, lists);

    ruravor::TsLibrary library;
    *library.add_functions() =
        libraryFunction("F", group.toUtf8().constData(),
                        returnType == "-" ? nullptr : returnType.toUtf8().constData());
    *library.add_functions() = libraryFunction("Hidden", "EventFunction", nullptr);
    // Hiding keeps the function out of all six lists and out of the lookup by name, but not out of
    // the library itself, which must still hold both functions at the end.
    library.mutable_functions(1)->set_hideineditor(true);
    // Goes through a file in the pack, so that load() has to find and parse it as it would a real
    // library.
    writeFile(m_context.packPath + "/data/misc/a.tlib.txt", sceneTextOf(library));

    m_scene->editorLibraries()->load();
    const QStringList listNames = {
        "events", "conditions", "actions", "values", "getters", "others"
    };
    // functionLists() gives its lists in the order of listNames above; the loop below pairs them
    // by index.
    QCOMPARE(m_scene->editorLibraries()->functionLists().size(), 6);
    QStringList found;
    for (int i = 0; i < 6; ++i) {
        if (names(m_scene->editorLibraries()->functionLists().at(i)).contains("F"))
            found.append(listNames.at(i));
        QVERIFY(!names(m_scene->editorLibraries()->functionLists().at(i)).contains("Hidden"));
    }
    QCOMPARE(found, lists);
    QCOMPARE(m_scene->editorLibraries()->libraryFunctions().keys(), QStringList({ "F" }));
    QCOMPARE(m_scene->editorLibraries()->triggerLibrary()->functions_size(), 2);
}

// Loading twice must give the same totals as loading once, so load() has to drop what it held
// before. A function that was added again on the second pass would make the action list 4 long
// instead of 2.
void TestSceneDocumentData::libraryLoadIsRepeatable()
{
    ruravor::TsLibrary first;
    *first.add_functions() = libraryFunction("Twice", "EffectFunction", nullptr, 1);
    // The same name with two parameters instead of one. The lookup by name gives this later one,
    // while the action list keeps both.
    ruravor::TsLibrary second;
    *second.add_functions() = libraryFunction("Twice", "EffectFunction", nullptr, 2);
    ruravor::TsType skills;
    // The type is left without presets. The 20 expected below come from the enum, so an entry in a
    // library must not replace the generated type.
    skills.set_name("ActorSkills");
    *second.add_types() = skills;
    writeFile(m_context.packPath + "/data/misc/a.tlib.txt", sceneTextOf(first));
    writeFile(m_context.packPath + "/data/misc/sub/b.tlib.txt", sceneTextOf(second));
    // Text that does not parse must not stop the other two libraries from loading.
    writeFile(m_context.packPath + "/data/misc/broken.tlib.txt", "functions { nonsense");

    for (int pass = 0; pass < 2; ++pass) {
        m_scene->editorLibraries()->load();
        QCOMPARE(m_scene->editorLibraries()->actionFunctions().size(), 2);
        QCOMPARE(m_scene->editorLibraries()->libraryFunctions().value("Twice")->params_size(), 2);
        QCOMPARE(m_scene->editorLibraries()->scriptTypes().value("ActorSkills").presets_size(), 20);
        // These are the four enum types that enumDisplayNames() counts. FactionList is not among
        // them after a bare load(), which is why the test goes on to reloadEditorLibraries().
        QCOMPARE(m_scene->editorLibraries()->scriptTypes().size(), 4);
        // The sound library and the animation manifest exist even though the pack brings none,
        // while the player icon stays null.
        QVERIFY(m_scene->editorLibraries()->soundLibrary()
                && m_scene->editorLibraries()->animsManifest());
        QVERIFY(!m_scene->editorLibraries()->playerIcon());
    }
    // A reload of the packs' libraries keeps the scene's own teams as their FactionList.
    m_scene->reloadEditorLibraries();
    const ruravor::TsType teams =
        m_scene->editorLibraries()->scriptTypes().value(QStringLiteral("FactionList"));
    QCOMPARE(teams.presets_size(), m_scene->names().getTeamNames().size());
    // The comparison before would also hold for two empty lists, and the next line reads preset 0.
    QVERIFY(teams.presets_size() > 0);
    QCOMPARE(QString::fromStdString(teams.presets(0).name()),
             m_scene->names().getTeamNames().first());
    QCOMPARE(m_scene->editorLibraries()->actionFunctions().size(), 2);
}

void TestSceneDocumentData::enumDisplayNames_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text"); // "" when the value is left out

    // The double blanks are part of the result: in "Move_Speed" both the underscore and the
    // capital after it start a new word. An empty text stands for a value the editor leaves out,
    // and some values get a label of their own, such as "Summoning" for Skill_SpiritSummoning.
    const struct
    {
        const char *type;
        const char *name;
        const char *text;
    } rows[] = {
        { "ActorAttributes", "Attribute_Body", "Body" },
        { "ActorAttributes", "Attribute_Max_HP", "Max HP" },
        { "ActorAttributes", "Attribute_AP_Effect", "AP Effect" },
        { "ActorAttributes", "Attribute_Move_Speed", "Move  Speed" },
        { "ActorAttributes", "Attribute_Reaction", "" },
        { "ActorSkills", "Skill_RangedCombat", "Ranged Combat" },
        { "ActorSkills", "Skill_SpiritSummoning", "Summoning" },
        { "ActorSkills", "Skill_Etq_Corporate", "Etiquette:  Corporate" },
        { "ActorSkills", "Skill_Stealth", "" },
        { "ActorSpecializations", "Specialization_CC_Edged", "Melee  Weapons" },
        { "ActorSpecializations", "Specialization_RC_Pistol", "Pistol" },
        { "StatusCondition", "Condition_HalfVisibility", "Half Visibility" },
        { "StatusCondition", "Condition_MatrixCharge1", "Matrix Charge1" },
    };
    const QMap<QString, const google::protobuf::EnumDescriptor *> enums = {
        { "ActorAttributes", ruravor::Attribute_descriptor() },
        { "ActorSkills", ruravor::Skill_descriptor() },
        { "ActorSpecializations", ruravor::Specialization_descriptor() },
        { "StatusCondition", ruravor::StatusCondition_descriptor() },
    };
    for (const auto &row : rows) {
        // Looked up by name, so the rows survive a renumbering of the enum. An unknown name gives
        // null and is caught on the next line, with the name in the message.
        const auto *value = enums.value(row.type)->FindValueByName(row.name);
        QVERIFY2(value, row.name);
        QTest::newRow(row.name) << row.type << value->number() << row.text;
    }
    // The algorithm's own result for this value, not a hand-made label.
    const auto *vova =
        ruravor::StatusCondition_descriptor()->FindValueByName("Condition_VoVaRIBasic");
    // The row is added just when the enum has the value. Here each capital starts a word, even in
    // a run of them: "VoVaRIBasic" becomes "Vo Va R I Basic".
    if (vova)
        QTest::newRow("Condition_VoVaRIBasic")
            << "StatusCondition" << vova->number() << "Vo Va R I Basic";
}

void TestSceneDocumentData::enumDisplayNames()
{
    QFETCH(QString, type);
    QFETCH(int, value);
    QFETCH(QString, text);

    m_scene->editorLibraries()->load();
    const ruravor::TsType &generated = m_scene->editorLibraries()->scriptTypes().value(type);
    // Stays empty when no preset has the value, which is how a value left out matches its empty
    // expected text.
    QString found;
    for (const ruravor::TsPresetValue &preset : generated.presets()) {
        // Presets made from an enum carry the enum's number and no string.
        QVERIFY(!preset.value().has_string_value());
        if (preset.value().int_value() == value)
            found = QString::fromStdString(preset.name());
    }
    QCOMPARE(found, text);
    // The totals catch values that appear or vanish without a row of their own above. Extending
    // one of the enums may mean raising its number here.
    const QMap<QString, int> counts = { { "ActorAttributes", 30 },
                                        { "ActorSkills", 20 },
                                        { "ActorSpecializations", 9 },
                                        { "StatusCondition", 35 } };
    QCOMPARE(generated.presets_size(), counts.value(type));
}

// Keys are matched exactly, blanks and capitals included, so rows that look alike can differ: "Get
// Map Item (Actor Reference)" is a key and "Get Map Item (ActorReference)" is not. A type and its
// getter may have different codes, such as 10 and 9 for the scene, or share one, such as 8 for
// triggers.
void TestSceneDocumentData::typeCategories_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code"); // -1: not a key

    QTest::newRow("scene type") << "Scene" << 10;
    QTest::newRow("scene getter") << "Get Map Item (Scene)" << 9;
    QTest::newRow("previous story type") << "PreviousStoryVariable" << 33;
    QTest::newRow("previous story getter") << "Get Previous Story Variable (float)" << 32;
    QTest::newRow("actor reference getter") << "Get Map Item (Actor Reference)" << 1;
    QTest::newRow("actor reference without blank") << "Get Map Item (ActorReference)" << -1;
    QTest::newRow("matrix node") << "MatrixNodeInteractableObject" << 13;
    QTest::newRow("matrix node getter") << "Get Map Item (MatrixNodeInteractableObject)" << -1;
    QTest::newRow("preset string") << "Get Preset Value (string)" << 35;
    QTest::newRow("preset bool") << "Get Preset Value (bool)" << -1;
    QTest::newRow("trigger") << "trigger" << 8;
    QTest::newRow("trigger getter") << "Get Map Item (Trigger)" << 8;
    QTest::newRow("Trigger") << "Trigger" << -1;
    QTest::newRow("topic") << "Get Topic Variable (bool)" << 34;
    // The same code is passed to renameScriptNames() in renamedNamesChangeAllAtOnce(), so a change
    // here reaches that test too.
    QTest::newRow("dimension") << "Get Map Item (SceneDimension)" << 36;
}

void TestSceneDocumentData::typeCategories()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    const QMap<QString, int> table = TriggerFunctionWidget::typeCategories();
    QCOMPARE(table.size(), 71);
    QCOMPARE(table.value(name, -1), code);
    // Called once more for its effect on sectionTitles, which is shared: a call that appended the
    // titles again would make the list longer than 29.
    TriggerFunctionWidget::typeCategories();
    QCOMPARE(TriggerFunctionWidget::sectionTitles.size(), 29);
    QCOMPARE(TriggerFunctionWidget::sectionTitles.first(), QStringLiteral("Manual Value"));
    // The codes have a gap at 20, and no key may be given that one.
    QVERIFY(!table.values().contains(20));
}

void TestSceneDocumentData::triggerRowsAndDefaults()
{
    // A null function passed to addFunction() means the category's default, found by name. These
    // three must be in the library first, or there would be nothing to add.
    for (const char *name : { "On New Round", "No Condition", "No Effect" })
        m_scene->editorLibraries()->insertFunction(
            std::make_unique<ruravor::TsFunction>(libraryFunction(name, "", "")));

    // A category whose label is empty gets no row, so this trigger shows its actions alone.
    TriggerModel actionsOnly(m_scene.get(), nullptr, "", "", "X", "");
    QCOMPARE(actionsOnly.itemModel->rowCount(), 1);
    QCOMPARE(actionsOnly.itemModel->item(0), actionsOnly.actionsItem);
    // The item stores its category, 2 for actions, and not its row, which is 0 here. Code that
    // needs the category must read the role.
    QCOMPARE(actionsOnly.actionsItem->data(Qt::UserRole + 3).toInt(), 2);

    TriggerModel model(m_scene.get(), nullptr, "When:", "If:", "Do:", "Otherwise:");
    // Row numbers come from one counter shared by the models, so the test reads where it stands
    // instead of assuming a start.
    const int firstId = TriggerModel::nextRowId;
    model.addFunction(model.eventsItem, nullptr);
    model.addFunction(model.conditionsItem, nullptr);
    model.addFunction(model.elseActionsItem, nullptr);
    QCOMPARE(model.functions.value(firstId)->name(), std::string("On New Round"));
    QCOMPARE(model.functions.value(firstId + 1)->name(), std::string("No Condition"));
    QCOMPARE(model.functions.value(firstId + 2)->name(), std::string("No Effect"));
    model.removeFunction(model.conditionsItem, model.conditionsItem->child(0));
    model.addFunction(model.actionsItem, nullptr);
    // The removed condition had firstId + 1, and the new action gets firstId + 3. Numbers are not
    // given out again, so an old one cannot point at a new row.
    QCOMPARE(model.actionsItem->child(0)->data(Qt::UserRole + 1).toInt(), firstId + 3);

    TriggerModel fresh(m_scene.get(), nullptr, "When:", "If:", "Do:", "Otherwise:");
    std::unique_ptr<ruravor::TsTriggerDef> def(fresh.toTriggerDef());
    QCOMPARE(def->name(), std::string("NewTrigger"));
    // An untouched trigger is active, fires once and has no comment. The four blocks are written
    // even though they are empty.
    QVERIFY(def->isactive() && def->is_oneshot() && !def->has_comment());
    QVERIFY(def->has_events() && def->has_conditions() && def->has_actions()
            && def->has_elseactions());
    QCOMPARE(def->idref().id().size(), size_t(24));
}

// A trigger may hold things the editor has no row or parameter for. Loading it into a TriggerModel
// and writing it back must not lose them, since the scene would be saved without them.
void TestSceneDocumentData::triggerKeepsWhatItCannotShow()
{
    m_scene->editorLibraries()->insertFunction(std::make_unique<ruravor::TsFunction>(
        libraryFunction("Known", "EffectFunction", nullptr, 2)));
    ruravor::TsTriggerDef def;
    // An empty name is kept as it is; the default "NewTrigger" is for a trigger made without a
    // definition.
    def.set_name("");
    def.set_comment("why");
    def.add_localvariables()->set_int_value(4);
    // Asking for the mutable message sets the field, though it stays empty. has_currentinstance()
    // must still be true after the round trip.
    def.mutable_currentinstance();
    // Elements of a repeated message field stay where they are when more are added, so this
    // pointer can still be read after the second add_ops().
    ruravor::TsCall *known = def.mutable_actions()->add_ops();
    known->set_functionname("Known");
    known->add_args()->set_int_value(7);
    known->add_args()->set_int_value(8);
    known->add_args()->set_int_value(9); // beyond the library's parameters
    ruravor::TsCall *unknown = def.mutable_actions()->add_ops();
    unknown->set_functionname("From A Newer Library");
    unknown->add_args()->set_string_value("kept");

    TriggerModel model(m_scene.get(), &def, "When:", "If:", "Do:", "");
    QCOMPARE(model.name, QString(""));
    QCOMPARE(model.unknownFunctionNames(), QStringList({ "From A Newer Library" }));
    // Row numbers are kept in Qt::UserRole + 1, and the unknown call is the second action. It has
    // a row like a known one, only marked.
    QVERIFY(
        model.isUnknownFunctionRow(model.actionsItem->child(1)->data(Qt::UserRole + 1).toInt()));

    std::unique_ptr<ruravor::TsTriggerDef> back(model.toTriggerDef());
    QCOMPARE(back->comment(), std::string("why"));
    QCOMPARE(back->localvariables_size(), 1);
    QVERIFY(back->has_currentinstance());
    // The argument beyond the library's parameters is kept, and its function named.
    QCOMPARE(back->actions().ops(0).SerializeAsString(), known->SerializeAsString());
    QCOMPARE(model.extraArgumentFunctionNames(), QStringList({ "Known" }));
    QCOMPARE(back->actions().ops(1).SerializeAsString(), unknown->SerializeAsString());

    // The duplicate keeps the identifier, unlike a trigger stored a second time in the document,
    // which gets a new one. It also has to carry the call the library does not know.
    std::unique_ptr<TriggerModel> copy(TriggerModel::duplicate(&model));
    QCOMPARE(copy->objectId, model.objectId);
    std::unique_ptr<ruravor::TsTriggerDef> copied(copy->toTriggerDef());
    QCOMPARE(copied->actions().ops(1).SerializeAsString(), unknown->SerializeAsString());
}

// Categories are numbered 0 events, 1 conditions, 2 actions, 3 else actions. Events and conditions
// go back to their own category whatever the target is. Actions go to the else branch when that is
// the target and to the actions otherwise.
void TestSceneDocumentData::pasteFollowsTheCopiedKind_data()
{
    QTest::addColumn<int>("copied");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("landsIn"); // -1 nowhere

    QTest::newRow("condition on actions") << 1 << 2 << 1;
    QTest::newRow("event anywhere") << 0 << 3 << 0;
    QTest::newRow("action on else") << 2 << 3 << 3;
    // An else action pasted with the events as target lands in the actions, so its origin in the
    // else branch is not kept.
    QTest::newRow("else action on actions") << 3 << 0 << 2;
    QTest::newRow("out of range") << 4 << 2 << -1;
}

void TestSceneDocumentData::pasteFollowsTheCopiedKind()
{
    QFETCH(int, copied);
    QFETCH(int, target);
    QFETCH(int, landsIn);

    TriggerModel model(m_scene.get(), nullptr, "When:", "If:", "Do:", "Otherwise:");
    const ruravor::TsFunction fn = libraryFunction("Copied", "", "");
    model.copyFunction(&fn, copied);
    model.pasteFunction(target);
    // Pasting a second time must work too: the copy is not used up, so the right category ends
    // with 2 rows.
    model.pasteFunction(target);
    QStandardItem *categories[] = { model.eventsItem, model.conditionsItem, model.actionsItem,
                                    model.elseActionsItem };
    for (int i = 0; i < 4; ++i)
        QCOMPARE(categories[i]->rowCount(), i == landsIn ? 2 : 0);

    // This trigger has no conditions category. The condition must then go nowhere, not slip in
    // among the actions that were the target.
    TriggerModel actionsOnly(m_scene.get(), nullptr, "", "", "Do:", "");
    model.copyFunction(&fn, 1);
    actionsOnly.pasteFunction(2);
    QCOMPARE(actionsOnly.actionsItem->rowCount(), 0);
}

void TestSceneDocumentData::triggerIdsStayUnique()
{
    ruravor::TsTriggerDef def;
    def.set_name("Door");
    def.mutable_idref()->set_id("0123456789abcdef01234567");
    // The first trigger with a given identifier keeps it. Storing the same definition again, or
    // one written back by a tree, has to give a new identifier, since trees and lookups go by it.
    TriggerModel *first = m_views->tree(m_scene->addStoredTrigger(&def)->objectId());
    TriggerModel *second = m_views->tree(m_scene->addStoredTrigger(&def)->objectId());
    const std::unique_ptr<ruravor::TsTriggerDef> shown(first->toTriggerDef());
    const TriggerData *copy = m_scene->addStoredTrigger(shown.get());
    QCOMPARE(first->objectId, QStringLiteral("0123456789abcdef01234567"));
    QVERIFY(second->objectId != first->objectId);
    QVERIFY(copy->objectId() != first->objectId && copy->objectId() != second->objectId);
    QCOMPARE(int(m_scene->sceneModel()->order(SceneObjectKind::Trigger).size()), 3);
    QCOMPARE(sceneGroup(m_scene.data(), SceneDataKind::Trigger)->child(2)->text(),
             QStringLiteral("Door"));

    // Copied out first, because the tree that second points to goes when its trigger is removed.
    const QString removed = second->objectId;
    m_scene->removeTrigger(removed);
    QCOMPARE(sceneGroup(m_scene.data(), SceneDataKind::Trigger)->rowCount(), 2);
    QVERIFY(!m_views->tree(removed));
    QVERIFY(!m_scene->sceneModel()->findTrigger(removed));
    // With row 1 removed, the third trigger has moved up into its place.
    QCOMPARE(m_scene->sceneModel()->triggerAt(1), copy);
    // The copy was stored without a tree; asking for one makes it from the stored form.
    QVERIFY(!m_views->madeTree(copy->objectId()));
    QCOMPARE(m_views->treeAt(1)->objectId, copy->objectId());
}

namespace {

// A library with a typed getter per category and an action that takes any value.
void addScriptLibrary(SceneDocument &scene)
{
    // The parameters of a function share one type name. No return type is set, since the tests
    // using this library go by the function's name, whose part in parentheses tells what the
    // argument names.
    const auto add = [&scene](const char *name, const char *typeName, int params) {
        auto fn = std::make_unique<ruravor::TsFunction>();
        fn->set_name(name);
        for (int i = 0; i < params; ++i) {
            ruravor::TsParam *param = fn->add_params();
            param->set_name("p" + std::to_string(i));
            param->set_typename_(typeName);
        }
        scene.editorLibraries()->insertFunction(std::move(fn));
    };
    add("Get Map Item (Event)", "string", 1);
    add("Get Map Item (Goal)", "string", 1);
    add("Get Variable (int)", "string", 1);
    add("Get Story Variable (int)", "string", 1);
    // Takes two arguments: the name of the preset type and then the value. factionRemap() relies
    // on the value being the second.
    add("Get Preset Value (int)", "string", 2);
    add("Get Map Item (SceneDimension)", "string", 1);
    add("Get Map Item (SenseTagList)", "string", 1);
    add("Do", "any", 2);
}

// The library, two events "Siren", a goal "Escape" and a variable "alarm".
void addCountedNames(SceneDocument &scene)
{
    addScriptLibrary(scene);
    scene.sceneModel()->addEvent("Siren");
    // The second event of the same name is on purpose: a use of "Siren" counts for both rows, so
    // one call gives a count of 2.
    scene.sceneModel()->addEvent("Siren");
    auto *goal = new ruravor::SceneGoal;
    goal->set_name("Escape");
    scene.names().addGoal(goal);
    auto *variable = new ruravor::TsVariant;
    variable->mutable_variableref_value()->set_name("alarm");
    scene.names().addVariable(variable);
}

// Builds a call whose single string argument is the name the script refers to, as in Get Map Item
// (Goal)("Escape").
ruravor::TsCall getter(const char *function, const char *name)
{
    ruravor::TsCall call;
    call.set_functionname(function);
    call.add_args()->set_string_value(name);
    return call;
}

// Wraps each call as the argument of its own "Do" action, so call i is found at
// actions().ops(i).args(0).call_value(). The trigger is named "t" and gets no identifier here; a
// test that needs a certain one sets it.
ruravor::TsTriggerDef triggerOf(const QList<ruravor::TsCall> &calls)
{
    ruravor::TsTriggerDef def;
    def.set_name("t");
    for (const ruravor::TsCall &inner : calls) {
        ruravor::TsCall *call = def.mutable_actions()->add_ops();
        call->set_functionname("Do");
        *call->add_args()->mutable_call_value() = inner;
    }
    return def;
}

} // namespace

// Each row is one edit that ends as one undo step. The text picks the branch in the test, and what
// matches no other branch is taken as the rename of a variable.
void TestSceneDocumentData::triggerEditsReachTheModel_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("options") << "options";
    QTest::newRow("call removed") << "removeCall";
    QTest::newRow("trigger added") << "add";
    QTest::newRow("trigger pasted") << "paste";
    QTest::newRow("trigger renamed") << "rename";
    QTest::newRow("trigger removed") << "remove";
    QTest::newRow("variable renamed in scripts") << "renameVariable";
}

void TestSceneDocumentData::triggerEditsReachTheModel()
{
    QFETCH(QString, edit);
    m_scene->editorLibraries()->insertFunction(std::make_unique<ruravor::TsFunction>(
        libraryFunction("Known", "EffectFunction", nullptr, 2)));
    // The triggers' texts in saving order, taken from a full save, so that undo is judged by what
    // would reach the file.
    const auto storedTriggers = [this] {
        QStringList texts;
        const std::unique_ptr<ruravor::SceneDef> saved(m_scene->toSceneDef());
        for (const ruravor::TsTriggerDef &trigger : saved->triggers())
            texts.append(QString::fromUtf8(sceneTextOf(trigger)));
        return texts;
    };
    // What the model holds is what the views show: each trigger's tree writes the same form.
    const auto modelMatchesViews = [this] {
        SceneModel *model = m_scene->sceneModel();
        QCOMPARE(model->objects(SceneObjectKind::Trigger).size(),
                 int(m_scene->sceneModel()->order(SceneObjectKind::Trigger).size()));
        for (int row = 0;
             row < int(m_scene.data()->sceneModel()->order(SceneObjectKind::Trigger).size());
             ++row) {
            const TriggerData *data = m_scene->sceneModel()->triggerAt(row);
            QVERIFY(data);
            QCOMPARE(model->trigger(data->uniqueId()), data);
            // madeTree() only looks, while tree() and treeAt() would make a tree. A trigger
            // without one is skipped, which keeps this check from changing what it checks.
            const TriggerModel *view = m_views->madeTree(data->objectId());
            if (!view)
                continue;
            QCOMPARE(data, m_views->dataOf(view));
            const std::unique_ptr<ruravor::TsTriggerDef> shown(view->toTriggerDef());
            QCOMPARE(sceneTextOf(data->stored()), sceneTextOf(*shown));
        }
    };

    ruravor::TsTriggerDef def;
    def.set_name("Door");
    ruravor::TsCall *call = def.mutable_actions()->add_ops();
    call->set_functionname("Known");
    call->add_args()->set_int_value(7);
    call->add_args()->set_int_value(8);
    // This test puts neither function into the library. The calls must still be stored, searched
    // for "pierOpen" and rewritten by the rename.
    ruravor::TsCall *named = def.mutable_actions()->add_ops();
    named->set_functionname("Set Flag");
    named->add_args()->mutable_call_value()->set_functionname("Get Variable (bool)");
    named->mutable_args(0)->mutable_call_value()->add_args()->set_string_value("pierOpen");
    TriggerModel *door = m_views->tree(m_scene->addStoredTrigger(&def)->objectId());
    // Kept as a copy, since door may be gone once its trigger was removed, and undo is followed by
    // the identifier.
    const QString doorId = door->objectId;
    // Gate gets the same calls as Door, so "pierOpen" is used by two triggers.
    def.set_name("Gate");
    // Stored without a tree: edits reach it in its stored form.
    const QString gate = m_scene->addStoredTrigger(&def)->objectId();
    m_scene->dataUndo().resetBaseline();
    const QStringList before = storedTriggers();
    QCOMPARE(before.size(), 2);
    // The trigger editor shows Door throughout: it follows every edit and undo and never keeps
    // a tree that went.
    SceneDataTrigger panel(door, false);
    // The panel may show nothing, as after the removal, but if it shows a tree, that must be the
    // one the views hold now. Its widget has to show the rows of that same tree.
    const auto panelFollows = [&] {
        QVERIFY(!panel.trigger() || panel.trigger() == m_views->madeTree(doorId));
        if (panel.trigger())
            QCOMPARE(panel.treeView()->model(), panel.trigger()->itemModel);
    };
    modelMatchesViews();

    QUndoStack *stack = m_scene->undoStack();
    QSignalSpy changed(m_scene->sceneModel(), &SceneModel::objectsChanged);
    if (edit == QLatin1String("options")) {
        // Changing the tree alone does not reach the model. storeEdit() writes it back and also
        // records the undo step, so this branch and the next call no recordStep().
        door->isActive = !door->isActive;
        m_views->storeEdit(door, QStringLiteral("Edit Trigger"));
        QCOMPARE(panel.trigger(), door);
    } else if (edit == QLatin1String("removeCall")) {
        // Removes the "Known" call and leaves the one that names "pierOpen", so both uses of the
        // variable are still found below.
        door->removeFunction(door->actionsItem, door->actionsItem->child(0));
        m_views->storeEdit(door, QStringLiteral("Edit Trigger"));
        QCOMPARE(panel.trigger(), door);
    } else if (edit == QLatin1String("add")) {
        m_scene->addStoredTrigger(nullptr);
        m_scene->dataUndo().recordStep(QStringLiteral("Add Trigger"));
    } else if (edit == QLatin1String("paste")) {
        // The copied definition still has Door's identifier, so storing it must give the new
        // trigger one of its own.
        const ruravor::TsTriggerDef copied = m_scene->sceneModel()->findTrigger(doorId)->stored();
        QVERIFY(m_scene->addStoredTrigger(&copied)->objectId() != doorId);
        m_scene->dataUndo().recordStep(QStringLiteral("Paste Trigger"));
    } else if (edit == QLatin1String("rename")) {
        m_scene->renameTrigger(doorId, QStringLiteral("Front Door"));
        m_scene->dataUndo().recordStep(QStringLiteral("Rename Trigger"));
        // A new name keeps the tree and its rows.
        QCOMPARE(panel.trigger(), door);
        QCOMPARE(door->name, QStringLiteral("Front Door"));
        // Goes from the trigger's identifier to its number and from there to its place, which is
        // also its row in the group.
        const int place = m_scene->sceneModel()->position(
            SceneObjectKind::Trigger, m_scene->sceneModel()->findTrigger(doorId)->uniqueId());
        QCOMPARE(sceneGroup(m_scene.data(), SceneDataKind::Trigger)->child(place)->text(),
                 QStringLiteral("Front Door"));
    } else if (edit == QLatin1String("remove")) {
        m_scene->removeTrigger(doorId);
        m_scene->dataUndo().recordStep(QStringLiteral("Delete Trigger"));
        QVERIFY(!panel.trigger());
    } else {
        // A result that is not empty means something was rewritten. The trigger without a tree has
        // to be changed as well as Door.
        QVERIFY(!m_scene->names()
                     .renameSceneNames(SceneNameKind::Variable,
                                       { { QStringLiteral("pierOpen"), QStringLiteral("pier") } })
                     .isEmpty());
        m_scene->dataUndo().recordStep(QStringLiteral("Rename Variable"));
    }
    const QStringList after = storedTriggers();
    QVERIFY(after != before);
    modelMatchesViews();
    panelFollows();
    // None of the edits may make Gate's tree on the side; a rename in its calls works on the
    // stored form.
    QVERIFY(!m_views->madeTree(gate));
    if (edit != QLatin1String("add") && edit != QLatin1String("remove")
        && edit != QLatin1String("paste")) {
        // An edit of a trigger's calls tells the model's views which trigger changed.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).value<SceneObjectKind>(), SceneObjectKind::Trigger);
        // Door and Gate each use the old name once, giving 2. After the rename it must be found
        // nowhere.
        QVERIFY(m_scene->names()
                    .findSceneNameUses(SceneNameKind::Variable, QStringLiteral("pierOpen"))
                    .size()
                == (edit == QLatin1String("renameVariable") ? 0 : 2));
    }

    QCOMPARE(stack->count(), 1);
    stack->undo();
    QCOMPARE(storedTriggers(), before);
    modelMatchesViews();
    panelFollows();
    stack->redo();
    QCOMPARE(storedTriggers(), after);
    modelMatchesViews();
    panelFollows();
    // A second undo shows that the redo left a state which can be undone again, with the panel and
    // the views still in step.
    stack->undo();
    QCOMPARE(storedTriggers(), before);
    modelMatchesViews();
    panelFollows();
}

// Puts near misses among real uses: a goal in the wrong case, a story variable named like a scene
// variable, and a call the library does not have. None of them may count, and none may stop the
// count.
void TestSceneDocumentData::referenceCounts()
{
    SceneDocument &s = *m_scene;
    addCountedNames(s);

    // Do(Do(Get Variable("alarm"))) once triggerOf() has wrapped it, so the count has to go into
    // calls within calls.
    ruravor::TsCall nested;
    nested.set_functionname("Do");
    *nested.add_args()->mutable_call_value() = getter("Get Variable (int)", "alarm");
    ruravor::TsCall missing;
    missing.set_functionname("Do");
    missing.add_args()->mutable_call_value()->set_functionname("Not In Library");
    const ruravor::TsTriggerDef def = triggerOf(
        { getter("Get Map Item (Event)", "Siren"), getter("Get Map Item (Goal)", "Escape"),
          getter("Get Map Item (Goal)", "escape"), nested, getter("Get Variable (int)", "alarm"),
          getter("Get Story Variable (int)", "alarm"), missing });
    s.addStoredTrigger(&def);
    // The names are read from the calls as stored: a call the library lacks is no obstacle.
    s.names().recountReferences(false);
    // A reference to the model's own counts. It stays good over the recount below, which is read
    // through it again.
    const SceneNameUses &uses = s.sceneModel()->nameUses();
    QCOMPARE(uses.count(SceneNameKind::Event, "Siren"), 2); // one use, two rows of that name
    QCOMPARE(uses.count(SceneNameKind::Goal, "Escape"), 1);
    // "escape" is no goal of the scene, so it adds nothing to the total.
    QCOMPARE(uses.total(SceneNameKind::Goal), 1);
    // One use is direct and one nested. The story variable "alarm" is another kind of name and is
    // not counted here.
    QCOMPARE(uses.count(SceneNameKind::Variable, "alarm"), 2);
    const SceneNameUser trigger = SceneNameUser::trigger(s.sceneModel()->triggerAt(0)->objectId());
    // A user is listed once per use, so a trigger that names the variable twice appears twice.
    QCOMPARE(uses.users(SceneNameKind::Variable, "alarm"), QList({ trigger, trigger }));

    // Counting again starts from nothing.
    s.names().recountReferences(false);
    QCOMPARE(uses.count(SceneNameKind::Variable, "alarm"), 2);
}

// The trigger names both the old and the new name from the start, and its calls do not change. The
// counts move just because the scene's declared names do.
void TestSceneDocumentData::recountFollowsTheNames_data()
{
    QTest::addColumn<SceneObjectKind>("kind");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("fromUses");
    QTest::addColumn<int>("toUses");

    QTest::newRow("variable renamed") << SceneObjectKind::Variable << "rename"
                                      << "alarm"
                                      << "alert" << 0 << 1;
    // One of the two rows "Siren" becomes "Horn", so each name has one row left to count.
    QTest::newRow("event renamed, one of two rows") << SceneObjectKind::Event << "rename"
                                                    << "Siren"
                                                    << "Horn" << 1 << 1;
    QTest::newRow("goal renamed") << SceneObjectKind::Goal << "rename"
                                  << "Escape"
                                  << "Flee" << 0 << 1;
    // Nothing takes the removed name's place: the call still says "alarm", but an undeclared name
    // has no uses.
    QTest::newRow("variable removed") << SceneObjectKind::Variable << "remove"
                                      << "alarm"
                                      << "" << 0 << 0;
    // Both "Siren" rows stay and count 2; the added row gives the call to "Horn" its first count.
    QTest::newRow("event added") << SceneObjectKind::Event << "add"
                                 << "Siren"
                                 << "Horn" << 2 << 1;
}

// Between two recounts the scene's names change: the second finds the names as they are now.
void TestSceneDocumentData::recountFollowsTheNames()
{
    QFETCH(SceneObjectKind, kind);
    QFETCH(QString, edit);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, fromUses);
    QFETCH(int, toUses);
    SceneDocument &s = *m_scene;
    addCountedNames(s);
    const ruravor::TsTriggerDef def =
        triggerOf({ getter("Get Map Item (Event)", "Siren"), getter("Get Map Item (Event)", "Horn"),
                    getter("Get Map Item (Goal)", "Escape"), getter("Get Map Item (Goal)", "Flee"),
                    getter("Get Variable (int)", "alarm"), getter("Get Variable (int)", "alert") });
    s.addStoredTrigger(&def);
    const SceneNameKind nameKind = kind == SceneObjectKind::Variable ? SceneNameKind::Variable
        : kind == SceneObjectKind::Event                             ? SceneNameKind::Event
                                                                     : SceneNameKind::Goal;
    s.names().recountReferences(false);
    const SceneNameUses &uses = s.sceneModel()->nameUses();
    // The one call to "Siren" counts for two rows, while variables and goals have one row each.
    QCOMPARE(uses.count(nameKind, from), kind == SceneObjectKind::Event ? 2 : 1);
    // The trigger already names it, but the scene does not declare it yet.
    QCOMPARE(uses.count(nameKind, to), 0);

    SceneModel *model = s.sceneModel();
    const int id = model->findData(kind, from);
    if (edit == QLatin1String("rename"))
        QVERIFY(model->renameData(kind, id, to));
    else if (edit == QLatin1String("remove"))
        QVERIFY(model->removeData(kind, id));
    else
        model->addEvent(to);
    s.names().recountReferences(false);
    QCOMPARE(uses.count(nameKind, from), fromUses);
    QCOMPARE(uses.count(nameKind, to), toUses);
    // The total shows that no use was left behind under some third name.
    QCOMPARE(uses.total(nameKind), fromUses + toUses);

    // The next recount finds the same.
    s.names().recountReferences(false);
    QCOMPARE(uses.count(nameKind, from), fromUses);
    QCOMPARE(uses.count(nameKind, to), toUses);
}

// Lines read as name, count, user. They are sorted by character code, so capitals come first and
// "Siren" stands before "alarm". The 2 for "Siren" is again one call over two event rows.
void TestSceneDocumentData::recountSeesWhatChangedSince_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("expected");
    // Before: the trigger uses "alarm" and "Siren" (two rows), the actor "Escape".
    QTest::newRow("nothing") << "" << QStringList { "Escape 1 actor", "Siren 2 t", "alarm 1 t" };
    // The new calls drop "alarm" and "alert" and add "Escape", which now has two users and so two
    // lines.
    QTest::newRow("trigger's calls")
        << "calls" << QStringList { "Escape 1 actor", "Escape 1 t", "Siren 2 t" };
    // The calls are the same, but a trigger is known as a user by its identifier, so its uses must
    // move from "t" to "u".
    QTest::newRow("trigger's identifier")
        << "identifier" << QStringList { "Escape 1 actor", "Siren 2 u", "alarm 1 u" };
    QTest::newRow("trigger removed") << "remove" << QStringList { "Escape 1 actor" };
    QTest::newRow("trigger added")
        << "add" << QStringList { "Escape 1 actor", "Siren 2 t", "alarm 1 t", "alarm 1 v" };
    // The actor's message is changed directly, with no call to the document or the model. The
    // recount has to notice this by itself; relying on signals alone would leave the old use of
    // "Escape" standing.
    QTest::newRow("actor's prerequisites, in place")
        << "actor" << QStringList { "Siren 2 t", "alarm 1 actor", "alarm 1 t" };
    // The trigger has named "alert" all along. It starts to count once the variable exists, with
    // no change to the trigger.
    QTest::newRow("a name declared")
        << "declare" << QStringList { "Escape 1 actor", "Siren 2 t", "alarm 1 t", "alert 1 t" };
}

// Between two recounts one source of uses changes: the second finds every use as it is now,
// and so does the one after it.
void TestSceneDocumentData::recountSeesWhatChangedSince()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, expected);
    SceneDocument &s = *m_scene;
    SceneModel *model = s.sceneModel();
    addCountedNames(s);
    // Sets the identifier by hand, so the expected lines can name the trigger by it.
    const auto stored = [](const char *id, const QList<ruravor::TsCall> &calls) {
        auto def = std::make_unique<ruravor::TsTriggerDef>(triggerOf(calls));
        def->mutable_idref()->set_id(id);
        return def;
    };
    const std::unique_ptr<ruravor::TsTriggerDef> first =
        stored("t",
               { getter("Get Variable (int)", "alarm"), getter("Get Map Item (Event)", "Siren"),
                 getter("Get Variable (int)", "alert") });
    s.addStoredTrigger(first.get());
    ruravor::PropDef definition = guardDefinition();
    ruravor::PropInstance message;
    ruravor::TsBlock *prerequisites = message.mutable_interactionroot()->mutable_prerequisites();
    message.mutable_interactionroot()->set_isenabled(true);
    ruravor::TsCall *asks = prerequisites->add_ops();
    asks->set_functionname("Do");
    *asks->add_args()->mutable_call_value() = getter("Get Map Item (Goal)", "Escape");
    PropInstance *actor = s.actors().addActor(QVector3(2, 0, 2), &definition, &message, nullptr);
    QVERIFY(actor);

    const auto listed = [&] {
        // The actor's number is not fixed, so lines show "actor" in its place. A use by some other
        // object would read "object" and fail the comparison instead of passing unseen.
        const QString actorNumber = QString::number(actor->uniqueId());
        QStringList lines;
        const SceneNameUses &uses = model->nameUses();
        for (const SceneNameKind kind :
             { SceneNameKind::Variable, SceneNameKind::Event, SceneNameKind::Goal }) {
            for (const QString &name : uses.names(kind)) {
                for (const SceneNameUses::Use &use : uses.uses(kind, name)) {
                    const QString user = use.user.kind == SceneNameUser::Object
                        ? (QString::number(use.user.number) == actorNumber ? "actor" : "object")
                        : use.user.key;
                    lines.append(QStringLiteral("%1 %2 %3").arg(name).arg(use.count).arg(user));
                }
            }
        }
        lines.sort();
        return lines;
    };
    s.names().recountReferences(false);
    // A recount with nothing changed in between must not alter the result; the edit then meets
    // counts that have already been gone over twice.
    s.names().recountReferences(false);
    QCOMPARE(listed(), QStringList({ "Escape 1 actor", "Siren 2 t", "alarm 1 t" }));

    TriggerData *trigger = model->triggerAt(0);
    if (edit == QLatin1String("calls")) {
        QVERIFY(trigger->setStored(stored(
            "t",
            { getter("Get Map Item (Goal)", "Escape"), getter("Get Map Item (Event)", "Siren") })));
    } else if (edit == QLatin1String("identifier")) {
        // Starts from the stored form and replaces the identifier alone, so a difference in the
        // result comes from nothing else.
        auto renumbered = std::make_unique<ruravor::TsTriggerDef>(trigger->stored());
        renumbered->mutable_idref()->set_id("u");
        QVERIFY(trigger->setStored(std::move(renumbered)));
    } else if (edit == QLatin1String("remove")) {
        s.removeTrigger(trigger->objectId(), false);
    } else if (edit == QLatin1String("add")) {
        s.addStoredTrigger(stored("v", { getter("Get Variable (int)", "alarm") }).get());
    } else if (edit == QLatin1String("actor")) {
        *actor->instanceData()
             ->mutable_interactionroot()
             ->mutable_prerequisites()
             ->mutable_ops(0)
             ->mutable_args(0)
             ->mutable_call_value() = getter("Get Variable (int)", "alarm");
    } else if (edit == QLatin1String("declare")) {
        auto *variable = new ruravor::TsVariant;
        variable->mutable_variableref_value()->set_name("alert");
        s.names().addVariable(variable);
    }
    s.names().recountReferences(false);
    QCOMPARE(listed(), expected);
    // Repeated, so that a recount which carried old counts forward, or lost them when nothing had
    // changed, would show.
    s.names().recountReferences(false);
    QCOMPARE(listed(), expected);
}

void TestSceneDocumentData::renameRewritesMatchingArguments()
{
    SceneDocument &s = *m_scene;
    addScriptLibrary(s);
    ruravor::TsCall nested;
    nested.set_functionname("Do");
    *nested.add_args()->mutable_call_value() = getter("Get Story Variable (int)", "old");
    const ruravor::TsTriggerDef def = triggerOf(
        { getter("Get Variable (int)", "old"), getter("Get Story Variable (int)", "old"), nested });
    const QString id = s.addStoredTrigger(&def)->objectId();
    // The tree is made before the rename, so the test covers one that exists already and has to
    // follow the change.
    QVERIFY(m_views->tree(id));

    // 31 stands for story variables here: the second and third calls change from "old" to "new",
    // while the plain variable getter with the same argument keeps "old".
    s.names().rebuildReferenceCounts(31, "old", "new");
    std::unique_ptr<ruravor::TsTriggerDef> back(m_views->tree(id)->toTriggerDef());
    QCOMPARE(back->actions().ops(0).args(0).call_value().args(0).string_value(),
             std::string("old"));
    QCOMPARE(back->actions().ops(1).args(0).call_value().args(0).string_value(),
             std::string("new"));
    // One call_value() more than above, because this getter sits inside a second "Do".
    QCOMPARE(
        back->actions().ops(2).args(0).call_value().args(0).call_value().args(0).string_value(),
        std::string("new"));
}

void TestSceneDocumentData::renamedNamesChangeAllAtOnce()
{
    SceneDocument &s = *m_scene;
    addScriptLibrary(s);
    ruravor::TsCall nested;
    nested.set_functionname("Do");
    *nested.add_args()->mutable_call_value() = getter("Get Map Item (SceneDimension)", "Beta");
    const ruravor::TsTriggerDef def =
        triggerOf({ getter("Get Map Item (SceneDimension)", "Alpha"), nested,
                    getter("Get Map Item (SenseTagList)", "Alpha") });
    const QString id = s.addStoredTrigger(&def)->objectId();
    QVERIFY(m_views->tree(id));

    // The map lists just the names that scripts use, each with the triggers' names. "Beta" occurs
    // in a nested call of "t"; "Gamma" occurs nowhere and has no entry.
    QCOMPARE(s.names().scriptsNaming(36, { "Beta", "Gamma" }),
             (QMap<QString, QStringList> { { "Beta", { "t" } } }));
    // Two dimensions trade names: no argument ends up on the same one.
    QVERIFY(s.names().renameScriptNames(36, { { "Alpha", "Beta" }, { "Beta", "Alpha" } }));
    // Each argument is rewritten once, from its original name. Renaming in two passes would turn
    // "Alpha" into "Beta" and then both into "Alpha".
    std::unique_ptr<ruravor::TsTriggerDef> back(m_views->tree(id)->toTriggerDef());
    QCOMPARE(back->actions().ops(0).args(0).call_value().args(0).string_value(),
             std::string("Beta"));
    QCOMPARE(
        back->actions().ops(1).args(0).call_value().args(0).call_value().args(0).string_value(),
        std::string("Alpha"));
    // A tag of the same name is another thing.
    QCOMPARE(back->actions().ops(2).args(0).call_value().args(0).string_value(),
             std::string("Alpha"));
    // False says that no script used the name, so nothing was changed.
    QVERIFY(!s.names().renameScriptNames(36, { { "Gamma", "Delta" } }));
}

// Lets a QVariant hold the list, which the test table needs for its column. It has to stand at
// file scope and ahead of the first use of the type there.
Q_DECLARE_METATYPE(QList<NamedEntry>)

void TestSceneDocumentData::nameChangesFollowEntries_data()
{
    QTest::addColumn<QStringList>("stored");
    // Each entry gives the index of the stored name it came from, or -1 for a new entry, and then
    // its present name. Stored names no entry points to were removed.
    QTest::addColumn<QList<NamedEntry>>("now");
    QTest::addColumn<QStringList>("renamed"); // "old>new", sorted
    QTest::addColumn<QStringList>("gone");

    const QStringList ab = { "A", "B" };
    QTest::newRow("unchanged") << ab << QList<NamedEntry> { { 0, "A" }, { 1, "B" } }
                               << QStringList() << QStringList();
    QTest::newRow("renamed") << ab << QList<NamedEntry> { { 0, "A" }, { 1, "C" } }
                             << QStringList { "B>C" } << QStringList();
    // The index tells a swap from two unchanged names; the set of names alone is the same before
    // and after.
    QTest::newRow("swapped") << ab << QList<NamedEntry> { { 0, "B" }, { 1, "A" } }
                             << QStringList { "A>B", "B>A" } << QStringList();
    QTest::newRow("removed") << ab << QList<NamedEntry> { { 1, "B" } } << QStringList()
                             << QStringList { "A" };
    // A new entry that took the removed one's name answers to it.
    QTest::newRow("removed, name taken by a new one")
        << ab << QList<NamedEntry> { { 1, "B" }, { -1, "A" } } << QStringList() << QStringList();
    // Renamed, and a new entry took the old name: the references follow the renamed entry.
    QTest::newRow("renamed, old name taken")
        << ab << QList<NamedEntry> { { 0, "C" }, { 1, "B" }, { -1, "A" } } << QStringList { "A>C" }
        << QStringList();
    // Two entries of one name that went different ways cannot be followed.
    QTest::newRow("one name, two new names")
        << QStringList { "A", "A" } << QList<NamedEntry> { { 0, "C" }, { 1, "D" } } << QStringList()
        << QStringList { "A" };
    // Entry 0 is gone and entry 1 became "C". The one survivor settles where "A" went, so it
    // counts as renamed and not as gone.
    QTest::newRow("one name, one survivor renamed")
        << QStringList { "A", "A" } << QList<NamedEntry> { { 1, "C" } } << QStringList { "A>C" }
        << QStringList();
}

void TestSceneDocumentData::nameChangesFollowEntries()
{
    QFETCH(QStringList, stored);
    QFETCH(QList<NamedEntry>, now);
    QFETCH(QStringList, renamed);
    QFETCH(QStringList, gone);
    const NameChanges changes = nameChanges(stored, now);
    QStringList pairs;
    // Written as "old>new" and sorted below, so the order of the map does not matter to the
    // comparison.
    for (auto it = changes.renamed.cbegin(); it != changes.renamed.cend(); ++it)
        pairs.append(it.key() + ">" + it.value());
    pairs.sort();
    QCOMPARE(pairs, renamed);
    QCOMPARE(changes.gone, gone);
}

// A script stores a team as its index in the team list. When the list changes, the index has to
// follow the team's name, and -1 stands for no team.
void TestSceneDocumentData::factionRemap_data()
{
    QTest::addColumn<QStringList>("newTeams");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");

    const QStringList defaults = { "Duskwirelners", "Gangers", "DeraZuro", "Civilians" };
    QTest::newRow("unchanged") << defaults << 2 << 2;
    // Index 2 was "DeraZuro", which is at index 1 in the new list.
    QTest::newRow("moved") << QStringList({ "Civilians", "DeraZuro" }) << 2 << 1;
    QTest::newRow("removed") << QStringList({ "Civilians" }) << 1 << -1;
    // Teams are matched by name alone, so "Gangers" turned into "Gang" counts as removed and not
    // as renamed.
    QTest::newRow("renamed") << QStringList({ "Duskwirelners", "Gang" }) << 1 << -1;
    QTest::newRow("already without a team") << defaults << -1 << -1;
}

void TestSceneDocumentData::factionRemap()
{
    QFETCH(QStringList, newTeams);
    QFETCH(int, stored);
    QFETCH(int, expected);

    SceneDocument &s = *m_scene;
    addScriptLibrary(s);
    ruravor::TsCall preset;
    preset.set_functionname("Get Preset Value (int)");
    // The first argument names the preset type. It tells the remapping that the number after it is
    // a team.
    preset.add_args()->set_string_value("FactionList");
    preset.add_args()->set_int_value(stored);
    const ruravor::TsTriggerDef def = triggerOf({ preset });
    const QString id = s.addStoredTrigger(&def)->objectId();
    QVERIFY(m_views->tree(id));

    // Names are filled in and the relation rows left empty, because the remapping is decided by
    // the names. The old teams come from the model, which this test does not change.
    TeamRelations next;
    next.teamNames = newTeams;
    s.names().remapFactionReferences(s.sceneModel()->teamRelations(), next);
    std::unique_ptr<ruravor::TsTriggerDef> back(m_views->tree(id)->toTriggerDef());
    QCOMPARE(back->actions().ops(0).args(0).call_value().args(1).int_value(), expected);
}

// Makes a main() that sets up the application object before the tests, which the trigger panel's
// widgets need. The moc output is included after it because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_MAIN(TestSceneDocumentData)
#include "tst_scenedocumentdata.moc"
