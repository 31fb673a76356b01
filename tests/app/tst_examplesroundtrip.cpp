// A newcomer's first session on the example packs, driven as a user drives the window: open
// the example scene, edit a prop, a trigger, a conversation, a character and the quest item,
// save each, then Validate and Publish. Nothing may fail and no edit may be lost.
#include "appfixtures.h"
#include "chareditor.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "conversationeditor.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propeditor.h"
#include "propertyrows.h"
#include "propinstance.h"
#include "qtpropertybrowser.h"
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"
#include "questitemeditor.h"
#include "ruravor.pb.h"
#include "scenecontentsview.h"
#include "scenedatatrigger.h"
#include "scenedataview.h"
#include "scenedocument.h"
#include "scenetreeview.h"
#include "standardfolders.h"
#include "testfiles.h"
#include "tile.h"
#include "treeclicks.h"
#include "triggerdisplaytree.h"
#include "triggerlistheaderwidget.h"
#include "triggermodel.h"

#include <functional>
#include <google/protobuf/text_format.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Answers whatever comes up modal while a command runs: a message box is recorded and
// answered as a user who wants the work kept (Save, Yes, else OK); any other dialog gets the
// next queued action.
class Answerer : public QObject
{
public:
    // Commands that open a modal dialog block the test until it closes, so the Answerer has to
    // exist before the command is triggered: its timer goes on firing inside the dialog's own
    // event loop. The actions are used up in the order they are given.
    explicit Answerer(QList<std::function<void(QWidget *)>> dialogs = {})
        : m_dialogs(std::move(dialogs))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(5);
    }

    // Holds every message box met, in order, and also an entry "unexpected dialog | title" for a
    // dialog that came when no action was left. A test that compares this list with an empty one
    // therefore fails on both.
    QStringList boxes; // "title | text"
    // True once each queued action has been handed out. A dialog that never opened leaves its
    // action in the queue, which is how a test can tell.
    bool done() const { return m_dialogs.isEmpty(); }

private:
    // Runs every 5 ms and finds the dialog to answer; the answering itself is put off to a queued
    // call.
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // Progress dialogs come and go by themselves. A dialog already answered may show as
        // the modal one again for a moment while it closes itself (after a nested box), and
        // must not be answered twice.
        if (!modal || !modal->isVisible() || qobject_cast<QProgressDialog *>(modal))
            return;
        // A QPointer turns null when its widget is destroyed. Dropping those entries keeps the
        // list to living dialogs, and a new dialog that gets the address of an old one is not
        // taken for it.
        m_answered.removeAll(QPointer<QWidget>());
        if (m_answered.contains(modal))
            return;
        // Noted before the answer runs, because answering may open a nested dialog, and poll()
        // fires again in its event loop while the first answer is still on the stack.
        m_answered.append(modal);
        // The queued call lets poll() return first, so the repeating timer can fire again while an
        // answer waits on a nested dialog. With the dialog as context, the call is dropped if the
        // dialog is destroyed before its turn.
        QTimer::singleShot(0, modal, [this, modal] { answer(modal); });
    }

    void answer(QWidget *modal)
    {
        // Message boxes are tried first because a QMessageBox is a QDialog too, and would
        // otherwise use up an action meant for an editor.
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes.append(box->windowTitle() + QLatin1String(" | ") + box->text());
            // The first role the box offers wins: Save, Discard and Cancel gets Save, Yes and No
            // gets Yes, and a lone OK gets OK.
            for (QMessageBox::StandardButton role :
                 { QMessageBox::Save, QMessageBox::Yes, QMessageBox::Ok }) {
                if (QAbstractButton *button = box->button(role)) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
            }
            // None of the three buttons is there. The box is still closed, since the command would
            // otherwise wait on it without end.
            box->reject();
            return;
        }
        // Nothing is queued for this dialog: it is recorded and rejected, so the run goes on and
        // the test sees it in boxes.
        if (m_dialogs.isEmpty()) {
            boxes.append(QLatin1String("unexpected dialog | ") + modal->windowTitle());
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            return;
        }
        // The action leaves the queue before it runs, so a dialog opened from within it gets the
        // action after it. It also means that done() is already true while the last action is
        // running.
        m_dialogs.takeFirst()(modal);
    }

    QList<std::function<void(QWidget *)>> m_dialogs;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_answered;
};

// Reads a saved file back from disk rather than asking the editor. Gives false when the text does
// not parse as this message type; the message is cleared before the parse.
template<typename Message> bool parseFile(const QString &path, Message *message)
{
    return google::protobuf::TextFormat::ParseFromString(readFile(path).toStdString(), message);
}

// Types over the old text key by key. Unlike setText(), typed keys make the field emit textEdited
// as well as textChanged, so an editor listening to either one notices the change.
void retype(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace

// Qt Test runs the private slots in the order they are declared here, and they share one window
// and one copy of the packs. The order matters: noEditLost() looks for edits made by earlier
// slots, and validateAndPublish() works on what they saved. Nothing is set back between slots.
class TestExamplesRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sceneOpensQuietly();
    void editProp();
    void editTrigger();
    void saveWritesWhatTheSceneHolds();
    void editConversation();
    void editCharacter();
    void editQuestItem();
    void savedMapHoldsTheActors();
    void newActorsNameTheirDefinition();
    void validateAndPublish();
    void noEditLost();

private:
    QString examples() const { return m_work.path() + "/examples"; }
    QString story() const { return examples() + "/story"; }
    // The window opens the story pack, so an edit to something in base, such as the crate, reaches
    // into a second pack.
    QString base() const { return examples() + "/base"; }
    QTreeView *dockTree(const char *dock) const;
    ContentPackItem *propItem(const QString &id) const;

    // Both folders are declared before the window and so are destroyed after it: the window never
    // outlives the files it works on.
    QTemporaryDir m_home;
    QTemporaryDir m_work;
    QScopedPointer<MainWindow> m_window;
    // Boxes that came up while the window started. They are kept here because the Answerer that
    // collected them ends with initTestCase(), and sceneOpensQuietly() judges them later.
    QStringList m_startBoxes;
};

// Works on copies of the packs, so the tests can overwrite them. The settings that name the
// project and the scene are written before the window is made, and the scene is then expected to
// be open without any further step.
void TestExamplesRoundTrip::initTestCase()
{
    QVERIFY(m_home.isValid() && m_work.isValid());
    useTemporaryHome(m_home.path());
    // Registers the compiled-in resources by hand. Resources that sit in a static library are not
    // registered by themselves when the linker sees no use of them.
    Q_INIT_RESOURCE(editor);
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", base()));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));
    writeSettings(
        { { "duskwirelDir", story() }, { "activeScene", "dockside" }, { "firstStartup", false } },
        { examples() });
    // Made before the window, so that a box raised in its constructor is answered instead of
    // halting the run.
    Answerer answers;
    m_window.reset(new MainWindow(QString()));
    m_window->resize(1300, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    m_startBoxes = answers.boxes;
}

void TestExamplesRoundTrip::cleanupTestCase()
{
    // The window goes first, while the state it was built on still stands.
    m_window.reset();
    resetWindowTestState();
}

// Gives the first tree inside the named dock, or null when the dock or the tree is missing. The
// dock is shown and raised first, because a dock that is closed or lies behind another tab has no
// visible rows to click.
QTreeView *TestExamplesRoundTrip::dockTree(const char *dock) const
{
    auto *frame = m_window->findChild<QDockWidget *>(QLatin1String(dock));
    if (!frame)
        return nullptr;
    if (!frame->isVisible())
        frame->show();
    frame->raise();
    return frame->findChild<QTreeView *>();
}

void TestExamplesRoundTrip::sceneOpensQuietly()
{
    // The boxes are joined into the failure message, so that a failing run says what the window
    // complained about.
    QVERIFY2(m_startBoxes.isEmpty(), qPrintable(m_startBoxes.join('\n')));
    SceneDocument *scene = m_window->getActiveScene();
    QVERIFY(scene);
    QVERIFY(m_window->getMapView());
    // The four props of the example map. savedMapHoldsTheActors() expects the same number in the
    // saved file, as no slot before it adds or removes one.
    QCOMPARE(m_window->getMapView()->sceneMap()->propInstances().size(), 4);
    QVERIFY(sceneGroup(scene, SceneDataKind::Actor)->rowCount() >= 2);
    // Opening alone must not mark the scene as changed; editTrigger() relies on this when it takes
    // the modified flag as a sign of its own edit.
    QVERIFY(!m_window->isWindowModified());
}

void TestExamplesRoundTrip::editProp()
{
    QTreeView *assets = dockTree("assetLibraryDockWidget");
    QVERIFY(assets);
    bool shown = false;
    // Runs from the Answerer while the dialog is open. A QVERIFY in here only leaves the lambda
    // and not the test, so the flag tells the outer code that the editor was really reached.
    Answerer answers({ [&](QWidget *dialog) {
        auto *editor = qobject_cast<PropEditor *>(dialog);
        QVERIFY(editor);
        shown = true;
        QtVariantProperty *name = propertyRow(editor, "propertyBrowser", "Name");
        QVERIFY(name);
        name->setValue(QStringLiteral("Dock Crate"));
        editor->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    } });
    QVERIFY(doubleClickRow(assets, { "Crate", "crate" }));
    // These two waits run the event loop: first until the action has met the editor, then until no
    // dialog is left open. Only then is the file read.
    QTRY_VERIFY(shown);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // No box at all is accepted too; what fails is a box with any other title. The crate belongs
    // to the base pack while the story pack is the open one.
    for (const QString &box : std::as_const(answers.boxes))
        QVERIFY2(box.startsWith(QLatin1String("External Content Pack")), qPrintable(box));

    ruravor::PropDef saved;
    QVERIFY(parseFile(base() + "/data/props/crate.pb.txt", &saved));
    QCOMPARE(saved.ui_name(), std::string("Dock Crate"));
}

void TestExamplesRoundTrip::editTrigger()
{
    auto *dock = m_window->findChild<SceneDataView *>();
    QVERIFY(dock);
    auto *frame = m_window->findChild<QDockWidget *>("sceneDataDockWidget");
    QVERIFY(frame);
    frame->show();
    frame->raise();
    // A click on the trigger's row shows it in the dock's editor.
    auto *list = dock->findChild<QTreeView *>();
    QVERIFY(list && list->model());
    // Looks through all levels below the first row and its siblings and stops at the first hit.
    // MatchFixedString compares the whole text, without regard to case.
    const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                                                       QStringLiteral("Guard Warns"), 1,
                                                       Qt::MatchFixedString | Qt::MatchRecursive);
    QVERIFY(!found.isEmpty());
    // Scrolling also expands the parents of the row. Without it the row could have an empty
    // rectangle or lie outside the viewport, and the click would miss.
    list->scrollTo(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(found.first()).center());
    // The editor area opens once the button is up.
    QTRY_VERIFY(dock->editorWidget && dock->editorWidget->isVisible());
    auto *shown = qobject_cast<SceneDataTrigger *>(dock->editorWidget);
    QVERIFY(shown);
    TriggerModel *trigger = shown->trigger();
    QVERIFY(trigger);
    const int actionsBefore = trigger->actionsItem->rowCount();

    // The "+" of the actions adds the library's default action.
    TriggerDisplayTree *tree = shown->treeView();
    const QModelIndex actions = trigger->actionsItem->index();
    tree->scrollTo(actions);
    const QPoint at = tree->visualRect(actions).center();
    // A hover made by hand: no button is down, and sendEvent() delivers it at once without
    // depending on the real cursor. It comes before the row is asked for its header widget.
    QMouseEvent move(QEvent::MouseMove, at, tree->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    auto *header = qobject_cast<TriggerListHeaderWidget *>(tree->indexWidget(actions));
    QVERIFY(header);
    QTest::mouseClick(header->findChild<QToolButton *>("ItemAddBtn"), Qt::LeftButton);
    QCOMPARE(trigger->actionsItem->rowCount(), actionsBefore + 1);
    QVERIFY(m_window->isWindowModified());

    Answerer answers;
    windowAction(*m_window, "actionSave")->trigger();
    QVERIFY2(answers.boxes.isEmpty(), qPrintable(answers.boxes.join('\n')));
    QVERIFY(!m_window->isWindowModified());

    ruravor::SceneDef saved;
    QVERIFY(parseFile(story() + "/data/scenes/dockside.qvt.txt", &saved));
    bool foundTrigger = false;
    for (const ruravor::TsTriggerDef &def : saved.triggers()) {
        if (def.name() == "Guard Warns") {
            foundTrigger = true;
            QCOMPARE(def.actions().ops_size(), actionsBefore + 1);
            // The new action stands last, so the old count is its index: with two actions before,
            // there are now three and the new one is ops(2).
            QCOMPARE(def.actions().ops(actionsBefore).functionname(), std::string("No Effect"));
        }
    }
    QVERIFY(foundTrigger);
}

// The window's save writes the scene as its message prints, stamps the file with the hash of
// those bytes, gives the pack's item the same scene and leaves the scene's triggers as they were.
void TestExamplesRoundTrip::saveWritesWhatTheSceneHolds()
{
    SceneDocument *scene = m_window->getActiveScene();
    const QString file = story() + "/data/scenes/dockside.qvt.txt";
    // Taken before the first save, as the measure for the file, the pack's item and the scene
    // itself. The caller owns the message, hence the unique_ptr.
    const std::unique_ptr<ruravor::SceneDef> held(scene->toSceneDef());
    QVERIFY(held->triggers_size() >= 2);
    std::string printed;
    QVERIFY(google::protobuf::TextFormat::PrintToString(*held, &printed));
    // Twice: the second save finds the triggers the first one wrote.
    for (int i = 0; i < 2; ++i) {
        Answerer answers;
        windowAction(*m_window, "actionSave")->trigger();
        QVERIFY2(answers.boxes.isEmpty(), qPrintable(answers.boxes.join('\n')));
        QCOMPARE(readFile(file), QByteArray::fromStdString(printed));
    }
    const std::unique_ptr<ruravor::SceneDef> after(scene->toSceneDef());
    // Generated messages have no operator==, so they are compared by their serialized bytes.
    QCOMPARE(after->SerializeAsString(), held->SerializeAsString());

    ContentPack *pack = m_window->getContentPack();
    QVERIFY(pack);
    ContentPackItem *item =
        pack->itemFromIndex(pack->getItem("dockside", ruravor::SceneDef::descriptor()));
    QVERIFY(item && item->message);
    QCOMPARE(item->message->SerializeAsString(), held->SerializeAsString());

    const QByteArray bytes = readFile(file);
    bool stamped = false;
    // A document can list several files, so the scene's own is picked out by its cleaned path. The
    // flag makes the test fail when the file is not listed at all, since the loop would then check
    // nothing.
    for (const Document::File &own : scene->files()) {
        if (own.path == QDir::cleanPath(file)) {
            stamped = true;
            QCOMPARE(own.stamp.size, bytes.size());
            QCOMPARE(own.stamp.hash, QCryptographicHash::hash(bytes, QCryptographicHash::Sha1));
        }
    }
    QVERIFY(stamped);
    QVERIFY(scene->filesChangedOnDisk().isEmpty());

    // A change of the same size is seen; the bytes put back, at a later time, are not.
    QByteArray changed = bytes;
    // Replaces the "a" of the first "name:", giving "nNme:". The length stays the same, so the
    // size alone cannot reveal the change.
    changed[changed.indexOf("name:") + 1] = 'N';
    // Sets the modification time ahead by hand, so that it differs from the stamped one whatever
    // the file system's time resolution. Gives false when the file cannot be opened or its time
    // cannot be set.
    const auto later = [&file](int seconds) {
        QFile touched(file);
        return touched.open(QIODevice::ReadWrite)
            && touched.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                                   QFileDevice::FileModificationTime);
    };
    writeFile(file, changed);
    QVERIFY(later(60));
    QCOMPARE(scene->filesChangedOnDisk(), QStringList { QDir::cleanPath(file) });
    // Restores the saved bytes under yet another time. A check that went by time alone would
    // report the file here. It also leaves the scene file as the scene holds it for the slots that
    // follow.
    writeFile(file, bytes);
    QVERIFY(later(120));
    QVERIFY(scene->filesChangedOnDisk().isEmpty());
}

void TestExamplesRoundTrip::editConversation()
{
    QTreeView *storyData = dockTree("storyDataDockWidget");
    QVERIFY(storyData);
    QVERIFY(doubleClickRow(storyData, { "Dock Guard Greeting", "dock_guard_greeting" }));
    ConversationEditor *editor = nullptr;
    // The editor turns up some time after the double click, so the search is part of the condition
    // and is repeated until it finds a visible one.
    QTRY_VERIFY((editor = m_window->findChild<ConversationEditor *>()) && editor->isVisible());
    retype(editor->findChild<QLineEdit *>("nameLineEdit"), QStringLiteral("Night Greeting"));
    QVERIFY(editor->isModified());
    Answerer answers;
    QTest::mouseClick(editor->findChild<QAbstractButton *>("saveButton"), Qt::LeftButton);
    // Saving over the conversation's own unchanged file asks nothing.
    QCOMPARE(answers.boxes, QStringList());
    QVERIFY(!editor->isModified());
    // Closed only after it reports no changes, so there is nothing left for it to ask about.
    editor->close();

    ruravor::Conversation saved;
    QVERIFY(parseFile(story() + "/data/convos/dock_guard_greeting.convo.txt", &saved));
    QCOMPARE(saved.ui_name(), std::string("Night Greeting"));
}

void TestExamplesRoundTrip::editCharacter()
{
    QTreeView *assets = dockTree("assetLibraryDockWidget");
    QVERIFY(assets);
    bool shown = false;
    // A pack's character is saved through the template dialog, under its own name.
    QString templateName;
    // Two dialogs are expected in this order: the character editor, then the template dialog that
    // its button opens. The second action can run before the first has returned, because the click
    // in the first may wait for the second dialog.
    Answerer answers({ [&](QWidget *dialog) {
                          auto *editor = qobject_cast<CharEditor *>(dialog);
                          QVERIFY(editor);
                          shown = true;
                          retype(editor->findChild<QLineEdit *>("characterNameLineEdit"),
                                 QStringLiteral("Night Guard"));
                          QTest::mouseClick(
                              editor->findChild<QAbstractButton *>("saveAsTemplateButton"),
                              Qt::LeftButton);
                      },
                       [&](QWidget *dialog) {
                           auto *names = dialog->findChild<QComboBox *>("nameComboBox");
                           QVERIFY(names);
                           // The name is read and not typed: the dialog has to offer the
                           // character's own name by itself.
                           templateName = names->currentText();
                           dialog->findChild<QDialogButtonBox *>("buttonBox")
                               ->button(QDialogButtonBox::Ok)
                               ->click();
                       } });
    QVERIFY(doubleClickRow(assets, { "Dock Guard", "dock_guard" }));
    QTRY_VERIFY(shown);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // Both actions were used, so the template dialog did open; the shown flag alone speaks only
    // for the editor.
    QVERIFY(answers.done());
    QCOMPARE(templateName, QStringLiteral("dock_guard"));
    // Saving over the character's own file is confirmed.
    for (const QString &box : std::as_const(answers.boxes))
        QVERIFY2(box.startsWith(QLatin1String("Confirm Overwrite")), qPrintable(box));

    ruravor::CharacterInstance saved;
    QVERIFY(parseFile(story() + "/data/chars/dock_guard.ch_inst.txt", &saved));
    QCOMPARE(saved.char_name(), std::string("Night Guard"));
}

void TestExamplesRoundTrip::editQuestItem()
{
    QTreeView *storyData = dockTree("storyDataDockWidget");
    QVERIFY(storyData);
    QVERIFY(doubleClickRow(storyData, { "Harbor Pass", "harbor_pass" }));
    QuestItemEditor *editor = nullptr;
    QTRY_VERIFY((editor = m_window->findChild<QuestItemEditor *>()) && editor->isVisible());
    retype(editor->findChild<QLineEdit *>("nameEdit"), QStringLiteral("Night Pass"));
    Answerer answers;
    auto *buttons = editor->findChild<QDialogButtonBox *>("buttonBox");
    QAbstractButton *save = buttons->button(QDialogButtonBox::Save);
    // The button box may have either a Save or an OK button; button() gives null for one it does
    // not have.
    if (!save)
        save = buttons->button(QDialogButtonBox::Ok);
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(!editor || !editor->isVisible());
    QVERIFY2(answers.boxes.isEmpty(), qPrintable(answers.boxes.join('\n')));

    ruravor::ItemDef saved;
    QVERIFY(parseFile(story() + "/data/items/harbor_pass.item.txt", &saved));
    QCOMPARE(saved.uirep().name(), std::string("Night Pass"));
    // Renaming the item must not turn it into another type of item.
    QCOMPARE(saved.type(), ruravor::ItemType_QuestItem);
}

void TestExamplesRoundTrip::savedMapHoldsTheActors()
{
    // The saves above wrote the map with the scene; its extent holds every placed object.
    ruravor::MapDef map;
    QVERIFY(parseFile(story() + "/data/maps/dockside.qvm.txt", &map));
    ruravor::SceneDef scene;
    QVERIFY(parseFile(story() + "/data/scenes/dockside.qvt.txt", &scene));
    QVERIFY(scene.characters_size() >= 2);
    QCOMPARE(map.props_size(), 4);
    // The extent is half open on both axes: with minx 2 and numx 5, the cells 2 to 6 are inside
    // and 7 is out.
    const auto inside = [&](const ruravor::PropInstance &placed) {
        const int x = int(placed.gridpoint().x());
        const int z = int(placed.gridpoint().z());
        return x >= map.minx() && x < map.minx() + map.numx() && z >= map.minz()
            && z < map.minz() + map.numz();
    };
    for (const ruravor::PropInstance &actor : scene.characters())
        QVERIFY2(inside(actor), actor.name().c_str());
    for (const ruravor::PropInstance &prop : map.props())
        QVERIFY2(inside(prop), prop.name().c_str());
    // The example ships the extent the editor writes, so opening and saving changes nothing.
    ruravor::MapDef shipped;
    // Read from the source folder, not from the working copy, which the saves have overwritten by
    // now.
    QVERIFY(parseFile(DUSKWIREL_SOURCE_DIR "/examples/story/data/maps/dockside.qvm.txt", &shipped));
    QCOMPARE(map.minx(), shipped.minx());
    QCOMPARE(map.minz(), shipped.minz());
    QCOMPARE(map.numx(), shipped.numx());
    QCOMPARE(map.numz(), shipped.numz());
}

void TestExamplesRoundTrip::newActorsNameTheirDefinition()
{
    // The actor marker and a character dropped from the asset library, and an actor made by
    // the contents dock: each names the definition it is drawn with, so the pack still
    // validates below.
    MapView *view = m_window->getMapView();
    SceneDocument *scene = m_window->getActiveScene();
    QVERIFY(view && scene);
    const int before = sceneGroup(scene, SceneDataKind::Actor)->rowCount();
    // Turns a grid cell into a point of the viewport, by way of the scene's coordinates, which is
    // where a drop is aimed.
    const auto cell = [&](int x, int z) {
        return view->mapFromScene(QPointF(MapView::gridToScene(x, z)));
    };
    {
        // Ends with this block, before the save below makes its own: two of them alive at once
        // would both poll and answer the same dialog.
        Answerer answers;
        dropAsset(view->viewport(), "65f2a1c0643431a51c000101||chars_icon_playerIcon", cell(1, 1));
        dropAsset(view->viewport(), "65f2a1c0643431a51c000102||dock_guard", cell(1, 2));
        m_window->findChild<SceneContentsView *>()
            ->findChild<QAction *>("actionCreate_Actor")
            ->trigger();
        QVERIFY2(answers.boxes.isEmpty(), qPrintable(answers.boxes.join('\n')));
    }
    QCOMPARE(sceneGroup(scene, SceneDataKind::Actor)->rowCount(), before + 3);
    QStringList names;
    // New actors are appended, so the three made here hold the rows from before to before + 2, in
    // the order they were made.
    for (int row = before; row < before + 3; ++row)
        names << scene->actors().getActorAt(row)->propDefId();
    // All three carry the marker's definition, the dropped dock_guard included. QStringList(3, x)
    // is a list of x three times.
    QCOMPARE(names, QStringList(3, PropInstance::PlayerIconPropDefId));
    // The actor the dock made is selected, and stands on no other actor.
    PropInstance *made = scene->actors().getActorAt(before + 2);
    QVERIFY(view->selectedItems().contains(static_cast<QGraphicsItem *>(mapTileOf(made))));
    // Compares with every other actor, the two just dropped at (1, 1) and (1, 2) among them.
    for (int row = 0; row < before + 2; ++row)
        QVERIFY(scene->actors().getActorAt(row)->position() != made->position());

    Answerer answers;
    windowAction(*m_window, "actionSave")->trigger();
    QVERIFY(!m_window->isWindowModified());
    ruravor::SceneDef saved;
    QVERIFY(parseFile(story() + "/data/scenes/dockside.qvt.txt", &saved));
    int markers = 0;
    // Each comparison adds 1 or 0. Of the four counted, three were made in this test and one was
    // in the scene before.
    for (const ruravor::PropInstance &actor : saved.characters())
        markers += actor.name() == "chars_icon_playerIcon";
    QCOMPARE(markers, 4);
}

void TestExamplesRoundTrip::validateAndPublish()
{
    {
        Answerer answers;
        windowAction(*m_window, "actionValidate_Project_Dependencies")->trigger();
        // The whole list is compared, so one extra warning fails the test just as a different text
        // does.
        QCOMPARE(answers.boxes,
                 QStringList { "Content Pack Validation | Content Pack dependency validation "
                               "successful!" });
    }
    // Kept outside the block because the expected text contains the archive's name, which is known
    // only after the folder has been listed below.
    QStringList publishBoxes;
    {
        Answerer answers;
        windowAction(*m_window, "actionPublish_Locally")->trigger();
        publishBoxes = answers.boxes;
    }
    const QStringList archives =
        QDir(UserDataContentPackPath()).entryList({ QStringLiteral("*.zip") }, QDir::Files);
    // The home folder is new for this run, so the archive just published is the only one there can
    // be.
    QCOMPARE(archives.size(), 1);
    QCOMPARE(publishBoxes,
             QStringList { "Content Pack Publish Complete | Content Pack Publish was successful!"
                           "\n\nThe Content Pack was saved to:\n"
                           + UserDataContentPackPath() + '/' + archives.first() });
}

void TestExamplesRoundTrip::noEditLost()
{
    // Validate and Publish rewrote nothing that was edited.
    ruravor::PropDef crate;
    QVERIFY(parseFile(base() + "/data/props/crate.pb.txt", &crate));
    QCOMPARE(crate.ui_name(), std::string("Dock Crate"));
    ruravor::Conversation conversation;
    QVERIFY(parseFile(story() + "/data/convos/dock_guard_greeting.convo.txt", &conversation));
    QCOMPARE(conversation.ui_name(), std::string("Night Greeting"));
    ruravor::CharacterInstance guard;
    QVERIFY(parseFile(story() + "/data/chars/dock_guard.ch_inst.txt", &guard));
    QCOMPARE(guard.char_name(), std::string("Night Guard"));
    ruravor::ItemDef pass;
    QVERIFY(parseFile(story() + "/data/items/harbor_pass.item.txt", &pass));
    QCOMPARE(pass.uirep().name(), std::string("Night Pass"));
    ruravor::SceneDef scene;
    QVERIFY(parseFile(story() + "/data/scenes/dockside.qvt.txt", &scene));
    // Counts the default actions in the trigger that editTrigger() extended. At least one is asked
    // for, not an exact number, since the trigger could hold others of that name.
    int noEffects = 0;
    for (const ruravor::TsTriggerDef &def : scene.triggers()) {
        if (def.name() == "Guard Warns")
            for (const ruravor::TsCall &call : def.actions().ops())
                noEffects += call.functionname() == "No Effect";
    }
    QVERIFY(noEffects >= 1);
    QVERIFY(!m_window->isWindowModified());
}

// Makes the QApplication that widgets need and runs the slots above. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestExamplesRoundTrip)
#include "tst_examplesroundtrip.moc"
