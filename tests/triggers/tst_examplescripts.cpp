/*
 * Opens a temporary copy of the example packs in a real main window and checks their triggers at
 * three levels: the stored definitions, the trees built from them, and the widgets drawn from the
 * trees. One window and one scene document serve the whole run, and each test starts with
 * openScene, which loads the scene file again and marks the undo stack clean. The widget tests
 * show a trigger in its own SceneDataTrigger, hover a row so that its editor appears, and then
 * read or click that editor. The storage tests compare protobuf messages, before and after a save
 * and between two ways of building them.
 */
#include "appfixtures.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "scenetreeview.h"
#include "testfiles.h"
#include "triggerdata.h"
#include "triggerdisplaytree.h"
#include "triggerfixture.h"
#include "triggerfunctionwidget.h"
#include "triggerlistheaderwidget.h"
#include "triggerlistitemwidget.h"
#include "triggermodel.h"
#include "triggerviews.h"

#include <functional>
#include <google/protobuf/text_format.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

namespace {

// The position is in viewport coordinates, as visualRect gives them. The event is handled before
// this returns, so indexWidget can be asked for the row's editor straight away.
void hoverAt(QAbstractItemView *tree, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, tree->viewport()->mapToGlobal(pos), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
}

void rightClick(QWidget *widget)
{
    const QPoint pos(2, 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
}

// Every entry of a menu and its sub-menus as "Section/Folder/Entry".
void collectEntries(const QMenu *menu, const QString &prefix, QStringList &paths)
{
    for (const QAction *action : menu->actions()) {
        // Separators have no path of their own and would otherwise add empty entries.
        if (action->isSeparator())
            continue;
        // Only leaves are recorded, a sub-menu just lengthens the prefix: "Existing Items/"
        // becomes "Existing Items/Generic Items/", and the entry below it is stored as "Existing
        // Items/Generic Items/harbor_pass".
        const QString path = prefix + action->text();
        if (action->menu())
            collectEntries(action->menu(), path + QLatin1Char('/'), paths);
        else
            paths.append(path);
    }
}

// What a right-click on the widget offers.
QStringList offered(QWidget *widget)
{
    QStringList paths;
    // Set up before the click, because the menu is read from inside its own event loop while
    // rightClick is still running. If no menu shows, the list stays empty and the caller's search
    // for its entries fails.
    PopupDriver driver([&](QMenu *menu) { collectEntries(menu, QString(), paths); });
    rightClick(widget);
    return paths;
}

} // namespace

// The example packs as they ship: their scene's triggers call the story pack's own trigger
// library, and every part of the trigger editor has something to offer.
class TestExampleScripts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order they are declared, and a _data slot supplies the rows
    // for the test of the same name. All tests share the window made in initTestCase.
    void initTestCase();
    void cleanupTestCase();

    void sceneOpensWithKnownCalls();
    void everyCategoryAddsAKnownDefault();
    void menusOfferTheLibraryAndTheScene_data();
    void menusOfferTheLibraryAndTheScene();
    void savedScriptsAreUnchanged();
    void boundTriggersAreWhatTheEditorStores_data();
    void boundTriggersAreWhatTheEditorStores();
    void treesAreMadeWhenShown();

private:
    // Loads the scene file anew, dropping what an earlier test changed in memory; boxes, when
    // given, receives what the modal watcher noted during the load.
    bool openScene(QStringList *boxes = nullptr);
    TriggerModel *trigger(const QString &name) const;
    QString scenePath() const { return m_root.path() + "/story/data/scenes/dockside.qvt.txt"; }

    // Declared before m_window, so that the window is destroyed first and the folder it has open
    // is removed after it.
    QTemporaryDir m_root;
    QScopedPointer<MainWindow> m_window;
    SceneDocument *m_scene = nullptr;
};

void TestExampleScripts::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Work on copies: savedScriptsAreUnchanged writes the scene back, and that must not reach the
    // source tree. Both packs go side by side under one root, as they are in the examples folder.
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", m_root.path() + "/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", m_root.path() + "/story"));
    const QString story = m_root.path() + "/story";
    m_window.reset(new MainWindow(story));
    m_window->openContentPack(story, false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    // The document stays the window's; the test only keeps a pointer to it, and openScene loads
    // into this same document each time.
    m_scene = m_window->getActiveScene();
    QVERIFY(m_scene);
}

void TestExampleScripts::cleanupTestCase()
{
    // The window goes first, while the registry still holds its packs; only then is the registry
    // emptied.
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

bool TestExampleScripts::openScene(QStringList *boxes)
{
    // Has to be alive before openScene is called, so that boxes raised during the load are noted.
    ModalWatcher watcher;
    const bool opened =
        m_scene->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt"));
    if (boxes)
        *boxes = watcher.boxes;
    // From here on isWindowModified tells only of what the test itself does, which
    // menusOfferTheLibraryAndTheScene and everyCategoryAddsAKnownDefault rely on.
    m_window->sceneDocument()->undoStack()->setClean();
    return opened;
}

// Searches the scene's triggers by name and asks the views for the tree at the matching row. The
// first match wins when names repeat; null when none matches, so callers check the result before
// use.
TriggerModel *TestExampleScripts::trigger(const QString &name) const
{
    for (int row = 0; row < int(m_scene->sceneModel()->order(SceneObjectKind::Trigger).size());
         ++row) {
        if (m_scene->sceneModel()->triggerAt(row)->name() == name)
            return TriggerViews::of(m_scene)->treeAt(row);
    }
    return nullptr;
}

void TestExampleScripts::sceneOpensWithKnownCalls()
{
    QStringList boxes;
    QVERIFY(openScene(&boxes));
    // A box here would mean that the load had something to report, so its text is made the failure
    // message.
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
    QCOMPARE(int(m_scene->sceneModel()->order(SceneObjectKind::Trigger).size()), 2);
    for (const QString &name : { "Guard Warns", "Pass Opens The Pier" }) {
        TriggerModel *model = trigger(name);
        QVERIFY2(model, qPrintable(name));
        // The model's own answer comes first; the loop below asks the same of each sentence
        // widget, so that a fault in the drawing isn't hidden by a correct model.
        QVERIFY(model->unknownFunctionNames().isEmpty());
        // Each call, nested ones too, is drawn as a sentence of the library.
        SceneDataTrigger shown(model, false);
        shown.resize(900, 500);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        // The otherwise actions are left out, so the check for at least one row doesn't demand any
        // of them.
        for (QStandardItem *category :
             { model->eventsItem, model->conditionsItem, model->actionsItem }) {
            QVERIFY(category->rowCount() > 0);
            for (int row = 0; row < category->rowCount(); ++row) {
                TriggerDisplayTree *tree = shown.treeView();
                const QModelIndex index = category->child(row)->index();
                // A row gets its editor widget only when the pointer is over it; without the hover
                // there would be nothing to cast below.
                hoverAt(tree, tree->visualRect(index).center());
                auto *editor = qobject_cast<TriggerListItemWidget *>(tree->indexWidget(index));
                QVERIFY(editor);
                // findChildren searches the whole depth, so a call used as an argument of another
                // call is checked with the outer one.
                const QList<TriggerFunctionWidget *> sentences =
                    editor->findChildren<TriggerFunctionWidget *>();
                for (const TriggerFunctionWidget *sentence : sentences) {
                    QVERIFY2(!sentence->showsUnknownFunction(),
                             sentence->function ? sentence->function->name().c_str() : "");
                }
            }
        }
    }
}

void TestExampleScripts::everyCategoryAddsAKnownDefault()
{
    QVERIFY(openScene());
    TriggerModel *model = trigger("Pass Opens The Pier");
    QVERIFY(model);
    SceneDataTrigger shown(model, false);
    shown.resize(900, 500);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    TriggerDisplayTree *tree = shown.treeView();
    // Paired by index with categories below: event, condition, action, otherwise action. The last
    // two share the same default.
    const QStringList defaults = { "On New Round", "No Condition", "No Effect", "No Effect" };
    QStandardItem *categories[] = { model->eventsItem, model->conditionsItem, model->actionsItem,
                                    model->elseActionsItem };
    for (int category = 0; category < 4; ++category) {
        QStandardItem *item = categories[category];
        hoverAt(tree, tree->visualRect(item->index()).center());
        auto *header = qobject_cast<TriggerListHeaderWidget *>(tree->indexWidget(item->index()));
        QVERIFY(header);
        QTest::mouseClick(header->findChild<QToolButton *>("ItemAddBtn"), Qt::LeftButton);
        // The new call is expected at the end of its category, so the last child is the one the
        // click made.
        QStandardItem *added = item->child(item->rowCount() - 1);
        const ruravor::TsFunction *function =
            model->functions.value(added->data(TriggerModel::RowIdRole).toInt());
        QVERIFY(function);
        QCOMPARE(QString::fromStdString(function->name()), defaults.at(category));
        // Bound to the library's function, with its sentence and tooltip.
        QVERIFY(!function->grammartext().empty());
        QVERIFY(!model->isUnknownFunctionRow(added->data(TriggerModel::RowIdRole).toInt()));
    }
    // Adding rows has to count as an edit; openScene left the undo stack clean, so the mark comes
    // from the clicks above.
    QVERIFY(m_window->isWindowModified());
}

// Each row names a trigger, a line in it, the part to right-click and some entries that must be
// offered. The entries are a selection: the menu may hold more.
void TestExampleScripts::menusOfferTheLibraryAndTheScene_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("category"); // 1 conditions, 2 actions
    QTest::addColumn<int>("row");
    // An empty list means the whole sentence of the line. { 0, 3 } means part 0 of that sentence,
    // which must be a nested call, and then part 3 of the nested call.
    QTest::addColumn<QList<int>>("part"); // sub-widget indexes down to the clicked part
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("condition functions")
        << "Guard Warns" << 1 << 0 << QList<int>()
        << QStringList { "Actor/Actor Has Item", "Actor/Actor Is Alive", "Logic/AND",
                         "Variables/Is At Least", "System/No Condition" };
    QTest::newRow("action functions") << "Guard Warns" << 2 << 0 << QList<int>()
                                      << QStringList { "UI/Show Message", "Variables/Set Flag",
                                                       "Actor/Give Item", "System/Wait" };
    QTest::newRow("actor argument") << "Guard Warns" << 1 << 0 << QList<int> { 0 }
                                    << QStringList { "Existing Actors/Dock Guard : Dock Guard",
                                                     "Existing Actors/Player Character 0" };
    QTest::newRow("item argument") << "Pass Opens The Pier" << 1 << 0 << QList<int> { 0, 3 }
                                   << QStringList { "Existing Items/Generic Items/harbor_pass" };
    QTest::newRow("bool argument")
        << "Pass Opens The Pier" << 2 << 0 << QList<int> { 3 }
        << QStringList { "Scene Variables/pierOpen", "Functions/Flag Is Set" };
    QTest::newRow("number argument") << "Guard Warns" << 2 << 1 << QList<int> { 1 }
                                     << QStringList { "Scene Variables/guardWarnings" };
    QTest::newRow("text argument")
        << "Guard Warns" << 2 << 0 << QList<int> { 3 } << QStringList { "Click to Enter Text" };
}

void TestExampleScripts::menusOfferTheLibraryAndTheScene()
{
    QFETCH(QString, trigger);
    QFETCH(int, category);
    QFETCH(int, row);
    QFETCH(QList<int>, part);
    QFETCH(QStringList, entries);
    QVERIFY(openScene());
    TriggerModel *model = this->trigger(trigger);
    QVERIFY(model);
    SceneDataTrigger shown(model, false);
    shown.resize(900, 500);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    TriggerDisplayTree *tree = shown.treeView();
    // Any category other than 1 is taken as actions, so the table can use only 1 and 2.
    QStandardItem *item = (category == 1 ? model->conditionsItem : model->actionsItem)->child(row);
    hoverAt(tree, tree->visualRect(item->index()).center());
    auto *editor = qobject_cast<TriggerListItemWidget *>(tree->indexWidget(item->index()));
    QVERIFY(editor);
    QWidget *target = editor->functionWidget;
    // Goes one level deeper per index. With { 0, 3 } the first pass takes part 0 of the outer
    // sentence and the second takes part 3 of that one. The cast is made only when going deeper,
    // so the final target may be any kind of widget, while each step before it has to be a
    // sentence.
    for (int index : part) {
        auto *sentence = qobject_cast<TriggerFunctionWidget *>(target);
        // The size check guards at(), which must not be given an index past the end.
        QVERIFY(sentence && index < sentence->subWidgets.size());
        target = sentence->subWidgets.at(index);
    }
    const QStringList paths = offered(target);
    for (const QString &entry : entries)
        QVERIFY2(paths.contains(entry), qPrintable(entry + " not in\n" + paths.join('\n')));
    // Opening a menu and closing it unused must leave the scene as it was.
    QVERIFY(!m_window->isWindowModified());
}

void TestExampleScripts::savedScriptsAreUnchanged()
{
    QVERIFY(openScene());
    ruravor::SceneDef stored;
    // Parsed before the save below overwrites the file, so stored keeps the shipped form for both
    // comparisons.
    QVERIFY(google::protobuf::TextFormat::ParseFromString(readFile(scenePath()).toStdString(),
                                                          &stored));
    QCOMPARE(stored.triggers_size(), 2);
    // Each trigger as the editor would write it is the trigger as shipped.
    for (const ruravor::TsTriggerDef &def : stored.triggers()) {
        TriggerModel *model = trigger(QString::fromStdString(def.name()));
        QVERIFY(model);
        // toTriggerDef hands over a message that the caller has to delete, hence the unique_ptr.
        std::unique_ptr<ruravor::TsTriggerDef> written(model->toTriggerDef());
        // Split into lines so that a failure points to the first line that differs instead of
        // printing two whole triggers.
        QCOMPARE(textFormat(*written).split('\n'), textFormat(def).split('\n'));
    }
    QVERIFY(m_scene->save());
    ruravor::SceneDef saved;
    QVERIFY(
        google::protobuf::TextFormat::ParseFromString(readFile(scenePath()).toStdString(), &saved));
    QCOMPARE(saved.triggers_size(), 2);
    // Compared by index, so the save has to keep the order of the triggers as well as their
    // content.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(textFormat(saved.triggers(i)), textFormat(stored.triggers(i)));
    QCOMPARE(saved.variables_size(), 2);
    QStringList boxes;
    // The file just written must load again without a message box, not merely parse.
    QVERIFY(openScene(&boxes));
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
}

void TestExampleScripts::boundTriggersAreWhatTheEditorStores_data()
{
    QTest::addColumn<QByteArray>("definition"); // empty: a new trigger
    QTest::addColumn<bool>("newId");
    QTest::newRow("new trigger") << QByteArray() << true;
    // Every trigger of the example packs, as shipped and changed in the ways binding meets.
    using Change = std::function<void(ruravor::TsTriggerDef *)>;
    // Turns a change to one call into a change to a whole trigger by applying it to the ops of all
    // four blocks. Calls nested in arguments are not visited. The mutable accessors also create a
    // block that was absent, so triggers changed this way carry all four, empty or not.
    const auto eachCall = [](const std::function<void(ruravor::TsCall *)> &change) {
        return [change](ruravor::TsTriggerDef *def) {
            for (ruravor::TsBlock *block : { def->mutable_events(), def->mutable_conditions(),
                                             def->mutable_actions(), def->mutable_elseactions() }) {
                for (ruravor::TsCall &call : *block->mutable_ops())
                    change(&call);
            }
        };
    };
    // Each change is applied alone. For instance, a call to "No Effect" becomes "No Effect (gone)"
    // under the change for lacking functions, and gains a trailing 9 under the one for further
    // arguments. Clearing elseactions covers a trigger where that block is absent altogether.
    const QList<std::pair<const char *, Change>> changes = {
        { "as shipped", [](ruravor::TsTriggerDef *) {} },
        { "arguments left out", eachCall([](ruravor::TsCall *call) { call->clear_args(); }) },
        { "further arguments",
          eachCall([](ruravor::TsCall *call) { *call->add_args() = intValue(9); }) },
        { "functions the library lacks", eachCall([](ruravor::TsCall *call) {
              call->set_functionname(call->functionname() + " (gone)");
          }) },
        { "fields the editor keeps",
          [](ruravor::TsTriggerDef *def) {
              *def->add_localvariables() = intValue(3);
              def->mutable_currentinstance()->set_execution_count(2);
              def->set_comment("kept");
              def->clear_elseactions();
          } },
        { "no identifier", [](ruravor::TsTriggerDef *def) { def->clear_idref(); } },
    };
    // Read from the source folder rather than the copies, so the rows don't depend on what an
    // earlier test saved.
    for (const char *pack : { "story", "base" }) {
        const QString scenes =
            QStringLiteral(DUSKWIREL_SOURCE_DIR "/examples/%1/data/scenes").arg(pack);
        for (const QFileInfo &file : QDir(scenes).entryInfoList({ "*.qvt.txt" }, QDir::Files)) {
            ruravor::SceneDef scene;
            QVERIFY(google::protobuf::TextFormat::ParseFromString(
                readFile(file.filePath()).toStdString(), &scene));
            for (const ruravor::TsTriggerDef &trigger : scene.triggers()) {
                for (const auto &change : changes) {
                    // A fresh copy for each change, or the changes would pile up from row to row.
                    ruravor::TsTriggerDef changed = trigger;
                    change.second(&changed);
                    // The file name, trigger and change make up the row name, such as
                    // "dockside.qvt.txt: Guard Warns, as shipped". Whether a new identifier is
                    // expected is read after the change, so it is true for the rows that cleared
                    // it.
                    QTest::addRow("%s: %s, %s", qPrintable(file.fileName()), trigger.name().c_str(),
                                  change.first)
                        << QByteArray::fromStdString(changed.SerializeAsString())
                        << !changed.has_idref();
                }
            }
        }
    }
}

// Builds the same trigger in two ways, through a TriggerModel tree and through boundTrigger
// without one, and requires equal results. A change to how either fills in arguments, keeps fields
// or reports names has to be made in the other too.
void TestExampleScripts::boundTriggersAreWhatTheEditorStores()
{
    QFETCH(QByteArray, definition);
    QFETCH(bool, newId);
    QVERIFY(openScene());
    ruravor::TsTriggerDef def;
    QVERIFY(def.ParseFromString(definition.toStdString()));
    // A null definition stands for a new trigger in both ways; an empty message would be a stored
    // trigger with nothing in it.
    const ruravor::TsTriggerDef *given = definition.isEmpty() ? nullptr : &def;
    const TriggerModel tree(m_scene, given, "When:", "If:", "Do:", "Otherwise:");
    std::unique_ptr<ruravor::TsTriggerDef> fromTree(tree.toTriggerDef());
    QStringList unknown;
    QStringList extra;
    std::unique_ptr<ruravor::TsTriggerDef> bound =
        m_scene->scripts().boundTrigger(given, &unknown, &extra);
    QVERIFY(bound);
    if (newId) {
        // Both made an identifier of their own.
        QVERIFY(!bound->idref().id().empty());
        // Two separately made identifiers can't be equal, so they are checked to differ and then
        // removed; left in, they would fail the comparisons below.
        QVERIFY(bound->idref().id() != fromTree->idref().id());
        bound->clear_idref();
        fromTree->clear_idref();
    }
    // Text first, since its difference can be read in a failure; the serialized bytes are then
    // compared as well.
    QCOMPARE(textFormat(*bound), textFormat(*fromTree));
    QCOMPARE(bound->SerializeAsString(), fromTree->SerializeAsString());
    // Equal lists mean the same names in the same order, not just the same set.
    QCOMPARE(unknown, tree.unknownFunctionNames());
    QCOMPARE(extra, tree.extraArgumentFunctionNames());
}

// A scene opens with its triggers stored and no trees; the counts and the analysis read the
// stored form, a tree is made when a trigger is shown, and an undo that sets the stored form
// again makes the shown tree anew from it.
void TestExampleScripts::treesAreMadeWhenShown()
{
    QVERIFY(openScene());
    TriggerViews *views = TriggerViews::of(m_scene);
    // Counts the triggers that have a tree already. It asks madeTree, which gives null where there
    // is none, because the test's own trigger() helper goes through treeAt and could disturb the
    // count.
    const auto made = [this, views] {
        int count = 0;
        for (int row = 0; row < int(m_scene->sceneModel()->order(SceneObjectKind::Trigger).size());
             ++row)
            count += views->madeTree(m_scene->sceneModel()->triggerAt(row)->objectId()) ? 1 : 0;
        return count;
    };
    QCOMPARE(int(m_scene->sceneModel()->order(SceneObjectKind::Trigger).size()), 2);
    // Done before the first count of trees, so that the zero below also shows that finding the use
    // of "pierOpen" needed none.
    m_scene->names().recountReferences(true);
    QVERIFY(m_scene->sceneModel()->nameUses().contains(SceneNameKind::Variable, "pierOpen"));
    QCOMPARE(made(), 0);

    const QString id = m_scene->sceneModel()->triggerAt(0)->objectId();
    m_window->showSceneDataTrigger(id);
    // Only the trigger shown got a tree; the scene's other one still has none.
    QCOMPARE(made(), 1);
    TriggerModel *shown = views->madeTree(id);
    QVERIFY(shown);
    const bool active = shown->isActive;
    // Changes the tree alone; storeEdit then carries it into the stored form as a step on the undo
    // stack.
    shown->isActive = !active;
    views->storeEdit(shown, QStringLiteral("Edit Trigger"));
    QCOMPARE(m_scene->sceneModel()->findTrigger(id)->stored().isactive(), !active);

    QUndoStack *stack = m_window->sceneDocument()->undoStack();
    stack->undo();
    QCOMPARE(m_scene->sceneModel()->findTrigger(id)->stored().isactive(), active);
    QCOMPARE(made(), 1);
    // Asked for again by id: the undo makes the tree anew, so the pointer in shown must not be
    // used after it.
    QCOMPARE(views->madeTree(id)->isActive, active);
    stack->redo();
    QCOMPARE(m_scene->sceneModel()->findTrigger(id)->stored().isactive(), !active);
    QCOMPARE(views->tree(id)->isActive, !active);
}

// The moc file is included after the class because Q_OBJECT is used in a source file, not a
// header.
QTEST_MAIN(TestExampleScripts)
#include "tst_examplescripts.moc"
