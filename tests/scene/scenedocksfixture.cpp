/*
 * Builds a throwaway project for tests of the scene docks and opens it in a real MainWindow.
 * writePacks() copies the example packs under m_root and replaces the scene's scripts with small
 * ones whose calls are all defined in library(), so the uses of each name can be counted. open()
 * writes the packs, runs the optional prepare hook, and only then creates the window, since the
 * files must be final before they are loaded. The free functions below read trees, menus and
 * message boxes while the application runs.
 */
#include "scenedocksfixture.h"

#include "appfixtures.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenecontentsview.h"
#include "scenedatatree.h"
#include "scenedataview.h"
#include "scenedocument.h"
#include "scenetreeview.h"
#include "testfiles.h"
#include "triggermodel.h"
#include "triggerviews.h"

#include <google/protobuf/text_format.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItem>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

const char *const SceneDocksFixture::GuardId = "65f2a1c0643431a51c000131";
// Written into the barrel's conversation point by nameEachKindFromTheBarrel().
const char *const SceneDocksFixture::ConversationId = "65f2a1c0643431a51c000150";

namespace {

// clang-format off
// The uses each kind gets: a response link's conditions and actions, and the barrel's
// prerequisites; a node that a scene tag speaks is set apart.
const char *const LinkScripts = R"pb(
conditions { ops { functionName: "Compare Int"
  args { call_value { functionName: "Get Variable (int)" args { string_value: "alarm" } } }
  args { int_value: 1 } }
  ops { functionName: "Compare Int"
  args { call_value { functionName: "Get Story Variable (int)"
    args { string_value: "harbor_open" } } }
  args { int_value: 0 } } }
actions {
  ops { functionName: "Fire Event"
    args { call_value { functionName: "Get Map Item (Event)" args { string_value: "Siren" } } } }
  ops { functionName: "Set Goal"
    args { call_value { functionName: "Get Map Item (Goal)" args { string_value: "Escape" } } } }
  ops { functionName: "Set Team"
    args { call_value { functionName: "Get Preset Value (int)"
      args { string_value: "FactionList" } args { int_value: 2 } } }
    args { call_value { functionName: "Get Map Item (SceneDimension)"
      args { string_value: "Matrix" } } } }
}
)pb";

// Names the scene variable, event, goal, sense tag and preset from a prop, not a trigger. The
// "alarm" and "Siren" spellings have to match those in sceneDef(), or the uses would point at
// nothing.
const char *const Prerequisites = R"pb(
ops { functionName: "Compare Int"
  args { call_value { functionName: "Get Variable (int)" args { string_value: "alarm" } } }
  args { int_value: 2 } }
ops { functionName: "Fire Event"
  args { call_value { functionName: "Get Map Item (Event)" args { string_value: "Siren" } } } }
ops { functionName: "Set Goal"
  args { call_value { functionName: "Get Map Item (Goal)" args { string_value: "Escape" } } } }
ops { functionName: "Has Tag"
  args { call_value { functionName: "Get Map Item (SenseTagList)"
    args { string_value: "guard_tag" } } } }
ops { functionName: "Set Team"
  args { call_value { functionName: "Get Preset Value (int)"
    args { string_value: "FactionList" } args { int_value: 2 } } } }
)pb";

// Definitions for the calls in the two scripts above that library() lacks. They are merged in only
// by nameEachKindFromTheBarrel(), so other tests see the smaller library.
const char *const ExtraFunctions = R"pb(
functions { name: "Has Tag" returnTypeName: "bool" group: "ConditionFunction-System"
  grammarText: "someone has {{tag}}" params { name: "tag" typeName: "SenseTagList" } }
functions { name: "Set Team" group: "EffectFunction-System" grammarText: "{{team}} in {{dimension}}"
  params { name: "team" typeName: "int" } params { name: "dimension" typeName: "SceneDimension" } }
functions { name: "Get Map Item (SenseTagList)" returnTypeName: "SenseTagList"
  group: "ValueGetterFunction" grammarText: "{{tag}}" params { name: "tag" typeName: "string" } }
functions { name: "Get Map Item (SceneDimension)" returnTypeName: "SceneDimension"
  group: "ValueGetterFunction" grammarText: "{{dimension}}"
  params { name: "dimension" typeName: "string" } }
functions { name: "Get Preset Value (int)" returnTypeName: "int" group: "ValueGetterFunction"
  grammarText: "{{preset}} {{value}}" params { name: "preset" typeName: "string" }
  params { name: "value" typeName: "int" } }
)pb";
// clang-format on

template<typename T> T parsedText(const QByteArray &text)
{
    T message;
    google::protobuf::TextFormat::ParseFromString(text.toStdString(), &message);
    return message;
}

// Adds one function definition. A null returnType leaves the field unset, as for the events and
// effects here; conditions and value getters pass one. Each param is a pair of name and type name.
void addFunction(ruravor::TsLibrary &library, const char *name, const char *group,
                 const char *grammar,
                 std::initializer_list<std::pair<const char *, const char *>> params,
                 const char *returnType = nullptr)
{
    ruravor::TsFunction *function = library.add_functions();
    function->set_name(name);
    function->set_group(group);
    function->set_grammartext(grammar);
    function->set_tooltiptext(name);
    if (returnType)
        function->set_returntypename(returnType);
    for (const auto &param : params) {
        ruravor::TsParam *added = function->add_params();
        added->set_name(param.first);
        added->set_typename_(param.second);
    }
}

ruravor::TsLibrary library()
{
    ruravor::TsLibrary lib;
    lib.set_name("Scene Docks Library");
    addFunction(lib, "On New Round", "EventFunction-System", "On a new round", {});
    addFunction(lib, "No Condition", "ConditionFunction-System", "Always", {}, "bool");
    addFunction(lib, "Compare Int", "ConditionFunction-Variables", "{{left}} is at least {{right}}",
                { { "left", "int" }, { "right", "int" } }, "bool");
    addFunction(lib, "No Effect", "EffectFunction-System", "Do nothing", {});
    addFunction(lib, "Show Message", "EffectFunction-UI", "Show {{text}}",
                { { "text", "string" } });
    addFunction(lib, "Fire Event", "EffectFunction-Events", "Fire {{event}}",
                { { "event", "Event" } });
    addFunction(lib, "Set Goal", "EffectFunction-Goals", "Complete {{goal}}",
                { { "goal", "Goal" } });
    // Makes four getters, a scene and a story one for each of int and string. The temporary
    // QString behind qPrintable() lives until addFunction() returns, and the setters copy the
    // text.
    for (const char *type : { "int", "string" }) {
        addFunction(lib, qPrintable(QStringLiteral("Get Variable (%1)").arg(type)),
                    "ValueGetterFunction", "{{variable}}", { { "variable", "string" } }, type);
        addFunction(lib, qPrintable(QStringLiteral("Get Story Variable (%1)").arg(type)),
                    "ValueGetterFunction", "{{variable}}", { { "variable", "string" } }, type);
    }
    // Returns the type that "Fire Event" takes as its parameter, so the getter's result fits that
    // argument; the goal getter below pairs with "Set Goal" in the same way.
    addFunction(lib, "Get Map Item (Event)", "ValueGetterFunction", "{{event}}",
                { { "event", "string" } }, "Event");
    addFunction(lib, "Get Map Item (Goal)", "ValueGetterFunction", "{{goal}}",
                { { "goal", "string" } }, "Goal");
    return lib;
}

ruravor::TsVariant text(const char *value)
{
    ruravor::TsVariant variant;
    variant.set_string_value(value);
    return variant;
}

ruravor::TsVariant number(int value)
{
    ruravor::TsVariant variant;
    variant.set_int_value(value);
    return variant;
}

// Wraps a function call in a variant, so that it can itself be an argument. The arguments are
// copied, which lets calls nest: call("Fire Event", { call("Get Map Item (Event)", { text("Siren")
// }) }).
ruravor::TsVariant call(const char *function, const QList<ruravor::TsVariant> &args)
{
    ruravor::TsVariant variant;
    ruravor::TsCall *inner = variant.mutable_call_value();
    inner->set_functionname(function);
    for (const ruravor::TsVariant &arg : args)
        *inner->add_args() = arg;
    return variant;
}

// A block holds plain calls, not variants, so the call is built by call() and its call_value is
// copied out.
void addCall(ruravor::TsBlock *block, const char *function,
             const QList<ruravor::TsVariant> &args = {})
{
    *block->add_ops() = call(function, args).call_value();
}

// Gives only the name and the scene scope; the caller adds the value and the type name.
ruravor::TsVariant variable(const char *name)
{
    ruravor::TsVariant variant;
    variant.mutable_variableref_value()->set_name(name);
    variant.mutable_variableref_value()->set_scope(ruravor::TsVariableScope_Scene);
    return variant;
}

// Starts from the example scene, so its characters and other contents stay, and adds a small set
// of named things. Most kinds come as a pair, one that the scripts name and one that they don't,
// so that used and unused entries can both be tested.
ruravor::SceneDef sceneDef(const QString &examplesScene)
{
    ruravor::SceneDef scene;
    google::protobuf::TextFormat::ParseFromString(readFile(examplesScene).toStdString(), &scene);
    // The scripts below stand in for the examples' own, which call their own library.
    scene.clear_triggers();
    scene.clear_variables();
    // Needs at least two characters in the example scene: index 1 must exist.
    scene.mutable_characters(1)->add_generaltags("guard_tag");
    scene.mutable_characters(1)->add_generaltags("patrol");

    // Uses the variable "alarm" and the event "Siren", once each.
    ruravor::TsTriggerDef *gate = scene.add_triggers();
    gate->set_name("Open Gate");
    gate->mutable_idref()->set_id("aaaaaaaaaaaaaaaaaaaa0001");
    addCall(gate->mutable_events(), "On New Round");
    addCall(gate->mutable_conditions(), "Compare Int",
            { call("Get Variable (int)", { text("alarm") }), number(3) });
    addCall(gate->mutable_actions(), "Fire Event",
            { call("Get Map Item (Event)", { text("Siren") }) });

    // The second user of "alarm", and the only trigger to read the story variable "harbor_open",
    // which writePacks() adds to the story.
    ruravor::TsTriggerDef *alarm = scene.add_triggers();
    alarm->set_name("Sound Alarm");
    alarm->mutable_idref()->set_id("aaaaaaaaaaaaaaaaaaaa0002");
    addCall(alarm->mutable_events(), "On New Round");
    addCall(alarm->mutable_conditions(), "Compare Int",
            { call("Get Variable (int)", { text("alarm") }),
              call("Get Story Variable (int)", { text("harbor_open") }) });
    // The goal twice in one trigger: two uses of one user.
    for (int i = 0; i < 2; ++i)
        addCall(alarm->mutable_actions(), "Set Goal",
                { call("Get Map Item (Goal)", { text("Escape") }) });

    // No events or conditions, and only literal text in its action, so it names none of the
    // variables, events or goals below.
    ruravor::TsTriggerDef *door = scene.add_triggers();
    door->set_name("Door Watch");
    door->mutable_idref()->set_id("aaaaaaaaaaaaaaaaaaaa0003");
    addCall(door->mutable_actions(), "Show Message", { text("door") });

    // Declared as an int holding 1 and read by two triggers. "spare" below is a string that no
    // trigger reads.
    ruravor::TsVariant *alarmVariable = scene.add_variables();
    *alarmVariable = variable("alarm");
    alarmVariable->set_int_value(1);
    alarmVariable->mutable_variableref_value()->set_typename_("int");
    ruravor::TsVariant *spare = scene.add_variables();
    *spare = variable("spare");
    spare->set_string_value("x");
    spare->mutable_variableref_value()->set_typename_("string");

    // "Siren" is fired by the first trigger; no trigger here names "Quiet".
    scene.add_mapevents("Siren");
    scene.add_mapevents("Quiet");
    // "guard_tag" is also one of the general tags given to character 1 above.
    scene.add_sensetags("guard_tag");
    scene.add_sensetags("lookout");
    for (const char *name : { "Escape", "Spare Goal" }) {
        ruravor::SceneGoal *goal = scene.add_goals();
        goal->set_name(name);
        goal->set_type(ruravor::GoalType_Primary);
        goal->set_status(ruravor::GoalStatus_Hidden);
    }

    // A region with its corner at (2, 3), 5 wide and 4 high.
    ruravor::RegionDef *pier = scene.add_regions();
    pier->set_name("Pier");
    pier->mutable_idref()->set_id("aaaaaaaaaaaaaaaaaaaa0011");
    pier->mutable_position()->set_x(2);
    pier->mutable_position()->set_y(3);
    pier->mutable_position()->set_width(5);
    pier->mutable_position()->set_height(4);

    ruravor::PathRoute *route = scene.add_patrolroutes();
    route->set_name("Quay Walk");
    route->mutable_idref()->set_id("aaaaaaaaaaaaaaaaaaaa0021");
    // Two neighbouring nodes, at (7, 0, 6) and (8, 0, 6), with indexes that follow their order in
    // the route.
    for (int i = 0; i < 2; ++i) {
        ruravor::PathNode *node = route->add_nodes();
        node->set_index(i);
        node->mutable_position()->set_x(7 + i);
        node->mutable_position()->set_y(0);
        node->mutable_position()->set_z(6);
    }
    // Matches the base name of dockside.qvm.txt, the map that writePacks() edits.
    scene.set_mapname("dockside");
    return scene;
}

} // namespace

SceneDocksFixture::SceneDocksFixture() = default;

// Adds uses from outside the triggers: the barrel's prerequisites, a conversation link's scripts
// and a node spoken by a tag. It changes files on disk, so it has to run after writePacks() has
// made them and before the window loads the pack, which is when open() calls prepare.
void SceneDocksFixture::nameEachKindFromTheBarrel()
{
    const QString libraryPath = storyPack() + QStringLiteral("/data/misc/docks.tlib.txt");
    auto library = parsedText<ruravor::TsLibrary>(readFile(libraryPath));
    // MergeFrom() appends repeated fields, so the extra functions follow those already in the file
    // and none is replaced.
    library.MergeFrom(parsedText<ruravor::TsLibrary>(ExtraFunctions));
    QVERIFY(writeFile(libraryPath, textOf(library)));
    const QString mapPath = storyPack() + QStringLiteral("/data/maps/dockside.qvm.txt");
    auto map = parsedText<ruravor::MapDef>(readFile(mapPath));
    for (ruravor::PropInstance &prop : *map.mutable_props()) {
        if (prop.name() != "barrel")
            continue;
        // The mutable accessor creates the interaction root if the barrel has none.
        ruravor::InteractionBehaviorRoot *root = prop.mutable_interactionroot();
        root->set_isenabled(true);
        *root->mutable_prerequisites() = parsedText<ruravor::TsBlock>(Prerequisites);
        root->mutable_conversationpoint()->set_conversationid(ConversationId);
    }
    QVERIFY(writeFile(mapPath, textOf(map)));
    auto conversation = parsedText<ruravor::Conversation>(readFile(conversationPath()));
    // The conversation must have two nodes at least, the first with a branch. Merging keeps what
    // the link already holds and appends the new ops to its conditions and actions.
    ruravor::ConversationLink *link = conversation.mutable_nodes(0)->mutable_branches(0);
    link->MergeFrom(parsedText<ruravor::ConversationLink>(LinkScripts));
    // Makes the second node's speaker whoever carries the tag, which is one more use of
    // "guard_tag".
    conversation.mutable_nodes(1)->set_sourcewithtaginscene("guard_tag");
    QVERIFY(writeFile(conversationPath(), textOf(conversation)));
}

// The window goes first, so its widgets are gone before the registry they were opened with is
// emptied.
SceneDocksFixture::~SceneDocksFixture()
{
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

// Works on copies, so tests can change and save files without touching the examples in the source
// tree. Each edit parses a text-format message, changes it and writes it back whole.
void SceneDocksFixture::writePacks(bool withPlayerDefinitions)
{
    const QString base = m_root.path() + QStringLiteral("/base");
    copyTree(QStringLiteral(DUSKWIREL_SOURCE_DIR "/examples/base"), base);
    copyTree(QStringLiteral(DUSKWIREL_SOURCE_DIR "/examples/story"), storyPack());
    // Leaves out two prop definitions that the scene's actors need; open() then loads the map
    // without the scene.
    if (!withPlayerDefinitions) {
        QFile::remove(base + QStringLiteral("/data/props/chars_icon_playerIcon.pb.txt"));
        QFile::remove(base + QStringLiteral("/data/props/system_spawner_playerSpawner.pb.txt"));
    }
    // The example's own library is swapped for library(), because the scene's triggers are
    // rewritten to call that one.
    QFile::remove(storyPack() + QStringLiteral("/data/misc/dockside.tlib.txt"));
    writeFile(storyPack() + QStringLiteral("/data/misc/docks.tlib.txt"), textOf(library()));

    // The barrel can be used, so it is an interactable prop.
    const QString mapPath = storyPack() + QStringLiteral("/data/maps/dockside.qvm.txt");
    ruravor::MapDef map;
    google::protobuf::TextFormat::ParseFromString(readFile(mapPath).toStdString(), &map);
    for (ruravor::PropInstance &prop : *map.mutable_props()) {
        if (prop.name() == "barrel")
            prop.mutable_interactionroot()->set_isenabled(true);
    }
    writeFile(mapPath, textOf(map));

    const QString storyPath = storyPack() + QStringLiteral("/data/stories/story.story.txt");
    ruravor::StoryDef story;
    google::protobuf::TextFormat::ParseFromString(readFile(storyPath).toStdString(), &story);
    // Lives in the story, not the scene, so that "Get Story Variable (int)" has something to find.
    ruravor::TsParam *harbor = story.add_variables();
    harbor->set_name("harbor_open");
    harbor->set_typename_("int");
    harbor->mutable_defaultvalue()->set_int_value(0);
    writeFile(storyPath, textOf(story));

    // The example scene is read from the copied pack and the result is written to scenePath(), the
    // file that savedScene() reads later.
    const ruravor::SceneDef scene =
        sceneDef(storyPack() + QStringLiteral("/data/scenes/dockside.qvt.txt"));
    writeFile(scenePath(), textOf(scene));
}

// Returns false as soon as a stage fails: an invalid temporary directory, a window that isn't
// exposed, or a scene or map that doesn't open. The accessors below use m_window without a check,
// so call them only after this has run.
bool SceneDocksFixture::open(bool withPlayerDefinitions)
{
    if (!m_root.isValid())
        return false;
    writePacks(withPlayerDefinitions);
    // The last chance to change the files: they are written but not loaded yet.
    if (prepare)
        prepare();
    m_window.reset(new MainWindow(storyPack()));
    m_window->openContentPack(storyPack(), false);
    m_window->resize(1400, 900);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.data()))
        return false;
    m_scene = m_window->getActiveScene();
    // The file is looked up by name in the project index, so the content pack has to be opened
    // first.
    if (withPlayerDefinitions
        && !m_scene->openScene(ProjectFileIndex::instance()->getProjectFile("docks.qvt")))
        return false;
    if (!withPlayerDefinitions) {
        // The scene's actors cannot be placed: open its map alone.
        if (!m_window->openMapWindow(storyPack() + QStringLiteral("/data/maps/dockside.qvm.txt"),
                                     m_window->getActiveProjectId()))
            return false;
    }
    // Takes the state after loading as the clean one, so that isClean() afterwards reflects only
    // the test's own edits.
    m_window->sceneDocument()->undoStack()->setClean();
    settle();
    // Both ways of opening should end with a map on show, so a missing map view counts as a
    // failure.
    return m_window->getMapView() != nullptr;
}

SceneDataView *SceneDocksFixture::dataView() const
{
    return m_window->findChild<SceneDataView *>(QStringLiteral("sceneDataView"));
}

SceneContentsView *SceneDocksFixture::contentsView() const
{
    return m_window->findChild<SceneContentsView *>(QStringLiteral("sceneContentsView"));
}

QUndoStack *SceneDocksFixture::undoStack() const
{
    return m_window->sceneDocument()->undoStack();
}

// Reads the file and not the open document, so an edit appears here only once it has been saved.
ruravor::SceneDef SceneDocksFixture::savedScene() const
{
    ruravor::SceneDef scene;
    google::protobuf::TextFormat::ParseFromString(readFile(scenePath()).toStdString(), &scene);
    return scene;
}

namespace {

// Walks a call and its nested calls, collecting the string literals passed directly to the named
// function. For "Compare Int" over "Get Variable (int)" with "alarm", asking for "Get Variable
// (int)" finds nothing at the outer level, goes into the first argument and appends "alarm"; the
// number 3 is skipped. Repeats are kept.
void collectStrings(const ruravor::TsCall &call, const std::string &function, QStringList *out)
{
    for (const ruravor::TsVariant &arg : call.args()) {
        if (call.functionname() == function && arg.has_string_value())
            out->append(QString::fromStdString(arg.string_value()));
        if (arg.has_call_value())
            collectStrings(arg.call_value(), function, out);
    }
}

} // namespace

// Reads the live trigger trees, not the saved file, so unsaved edits count. Results come in
// trigger order and keep duplicates: "Get Map Item (Goal)" on the fixture's scene gives "Escape"
// twice, both from "Sound Alarm".
QStringList stringArguments(SceneDocument *scene, const QString &function)
{
    QStringList found;
    for (int row = 0; row < int(scene->sceneModel()->order(SceneObjectKind::Trigger).size());
         ++row) {
        TriggerModel *model = TriggerViews::of(scene)->treeAt(row);
        // A row may have no tree; it is passed over.
        if (!model)
            continue;
        for (QStandardItem *category : { model->eventsItem, model->conditionsItem,
                                         model->actionsItem, model->elseActionsItem }) {
            // toBlock() hands over a new block, which the unique_ptr frees; a null one is skipped.
            std::unique_ptr<ruravor::TsBlock> block(model->toBlock(category));
            if (!block)
                continue;
            for (const ruravor::TsCall &call : block->ops())
                collectStrings(call, function.toStdString(), &found);
        }
    }
    return found;
}

// Covers the direct children only, in row order; deeper levels are left out.
QStringList groupTexts(const QStandardItem *group)
{
    QStringList texts;
    for (int row = 0; row < group->rowCount(); ++row)
        texts.append(group->child(row)->text());
    return texts;
}

// open() has to show the menu in a way that runs an event loop until it closes, as QMenu::exec()
// does. The timer fires inside that loop, copies the entries and closes the menu, which lets
// open() return. A call that returned at once would give an empty list, since the timer would
// never get its turn.
QStringList menuEntries(const std::function<void()> &open)
{
    QStringList entries;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The flag keeps a later tick from adding the entries of the same menu, or of another one,
        // a second time.
        if (!menu || seen)
            return;
        seen = true;
        // A separator is listed as "-", so its place among the entries can be checked too.
        for (const QAction *action : menu->actions())
            entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        menu->close();
    });
    poll.start();
    open();
    return entries;
}

QModelIndex viewIndex(SceneDataView *view, const QStandardItem *item)
{
    return view->sceneDataTree->viewIndexOf(item);
}

QModelIndex viewIndex(SceneContentsView *view, const QStandardItem *item)
{
    return view->contentsTree->viewIndexOf(item);
}

namespace {

// Scrolls first, because visualRect() of a row outside the visible part would put the click off
// the viewport. An invalid index fails the test and sends no click.
void click(SceneDataTree *tree, const QModelIndex &index)
{
    QVERIFY(index.isValid());
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
}

} // namespace

void clickRow(SceneDataView *view, const QStandardItem *item)
{
    click(view->sceneDataTree, viewIndex(view, item));
}

void clickRow(SceneContentsView *view, const QStandardItem *item)
{
    click(view->contentsTree, viewIndex(view, item));
}

// processEvents() does not carry out deleteLater() requests made at this level, so they are sent
// explicitly. The second pass takes those that were posted while the events were processed.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Answers message boxes while it exists and logs them. A modal box blocks the test in its own
// event loop, so a timer presses the button from within. "answer" is a QMessageBox::StandardButton
// value, or 0 for no preference.
MessageLog::MessageLog(int answer)
    : m_owner(new QObject)
{
    m_timer = new QTimer(m_owner.data());
    m_timer->setInterval(10);
    // m_owner is the context object: once it is destroyed the timer and the connection go with it,
    // so the lambda can't run with a dead "this".
    QObject::connect(m_timer, &QTimer::timeout, m_owner.data(), [this, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Logged as "title: text", before a button is pressed, since the press can close the box.
        boxes.append(box->windowTitle() + QStringLiteral(": ") + box->text());
        QAbstractButton *button = nullptr;
        // Tries the requested button, then Yes, then Ok. A box with none of them is rejected, so
        // that it can't block the test.
        if (answer)
            button = box->button(QMessageBox::StandardButton(answer));
        if (!button)
            button = box->button(QMessageBox::Yes);
        if (!button)
            button = box->button(QMessageBox::Ok);
        if (button)
            button->click();
        else
            box->reject();
    });
    m_timer->start();
}
