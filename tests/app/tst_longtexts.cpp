/*
 * Stores a megabyte of text in ten places of a copied story pack, then opens each place in its own
 * editor, times how soon the field shows, types one character, saves, and reads the result back
 * from disk. The packs are written before the one main window that all rows share opens them. In
 * each row the clock starts just before the editor opens, fieldShown checks the field and sets
 * m_shown as its last act, and the end of openEditSave demands that flag. The flag is needed
 * because a failed check in a helper returns from the helper alone, not from the row.
 */
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "conversationeditor.h"
#include "conversationmodel.h"
#include "dialogscript.h"
#include "longtextfield.h"
#include "mainwindow.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "questitemeditor.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "testfiles.h"
#include "topiceditordialog.h"
#include "triggerdisplaytree.h"
#include "triggerfunctionwidget.h"
#include "triggerlistitemwidget.h"
#include "triggermodel.h"
#include "triggerviews.h"

#include <ctime>
#include <functional>
#include <google/protobuf/text_format.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItem>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

// One unbroken line of a megabyte: the worst a text field can be given to lay out.
const QString Long = QString(1 << 20, QLatin1Char('w')) + QStringLiteral("END");
// What one character typed at the start of the field makes of it.
const QString Edited = QLatin1Char('x') + Long;

// The time the window's thread spent working, which is what holds the window; on a loaded
// machine the time on the clock grows with what the other programs take.
qint64 threadMs()
{
    // CPU time of the calling thread in whole milliseconds: 2 s and 345678901 ns give 2000 + 345 =
    // 2345.
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

template<typename Message> Message readMessage(const QString &path)
{
    Message message;
    google::protobuf::TextFormat::ParseFromString(readFile(path).toStdString(), &message);
    return message;
}

template<typename Message> void writeMessage(const QString &path, const Message &message)
{
    // A failed write marks the test as failed but returns only from here; the caller goes on.
    QVERIFY(writeFile(path, textOf(message)));
}

// Needs the button box to carry the object name "buttonBox". The button is clicked rather than the
// dialog accepted directly, so what the dialog does on that button runs too.
void pressButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(buttons && buttons->button(which));
    QTest::mouseClick(buttons->button(which), Qt::LeftButton);
}

// Runs an action on the next popup menu from inside its event loop.
void onNextPopup(const std::function<void(QMenu *)> &action)
{
    // Must be armed before the popup opens: the call that opens it does not return until the menu
    // is closed, and only a timer gets a turn inside that loop.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Stopped before the action runs, since the action may start an event loop of its own
            // in which the timer would fire again. The delete is deferred because the timer is
            // still emitting the signal that led here, and the connection holds the action being
            // run.
            timer->deleteLater();
            timer->stop();
            action(menu);
        }
    });
    timer->start();
}

} // namespace

// Every field that shows a stored text opens at once on a megabyte of it, keeps every
// character a small edit does not touch, and its editor saves the text whole.
class TestLongTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void openEditSave_data();
    void openEditSave();

private:
    QString story() const { return m_work.path() + QStringLiteral("/packs/story"); }
    QString sceneFile() const { return story() + QStringLiteral("/data/scenes/dockside.qvt.txt"); }
    QString mapFile() const { return story() + QStringLiteral("/data/maps/dockside.qvm.txt"); }
    // Null when the open pack has no item of that type with that id.
    ContentPackItem *item(const google::protobuf::Descriptor *type, const QString &id) const;
    PropInstance *dockGuard() const;
    // The field is on show: how long that took, what it shows, and one character typed at
    // its start.
    void fieldShown(QWidget *window, const char *field);
    void startClock();
    // Opens a modal editor as open does and answers it: the field shown, then the button.
    void inDialog(const char *field, QDialogButtonBox::StandardButton button,
                  const std::function<void()> &open,
                  const std::function<void(QWidget *)> &first = {});
    void saveScene();

    // Declared before the window, so the directory outlives it.
    QTemporaryDir m_work;
    std::unique_ptr<MainWindow> m_window;
    QElapsedTimer m_wall;
    qint64 m_startedMs = 0;
    // True only once fieldShown has passed its last check since the latest startClock.
    bool m_shown = false;
};

void TestLongTexts::initTestCase()
{
    // The rows save into these packs, so they work on copies and leave the source tree as it is.
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", m_work.path() + "/packs/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));
    const std::string stored = Long.toStdString();

    // Each long text stored where its editor reads it from.
    ruravor::Conversation conversation;
    // The root leads to node 0, and that node's one branch carries -1, which is no node's index.
    // Node and branch both hold the long text, so one conversation serves two rows.
    conversation.mutable_idref()->set_id("long_talk");
    ruravor::ConversationNode *node = conversation.add_nodes();
    node->mutable_idref()->set_id("node_long");
    node->set_index(0);
    node->set_text(stored);
    ruravor::ConversationLink *link = node->add_branches();
    link->set_responsetext(stored);
    link->set_nextnodeindex(-1);
    conversation.add_roots()->set_nextnodeindex(0);
    writeMessage(story() + "/data/convos/long_talk.convo.txt", conversation);

    ruravor::Topic topic;
    topic.mutable_idref()->set_id("long_topic");
    topic.set_title("Long Topic");
    topic.set_description(stored);
    writeMessage(story() + "/data/topics/long_topic.topic.txt", topic);

    ruravor::ItemDef item;
    item.set_id("long_item");
    item.set_type(ruravor::ItemType_QuestItem);
    item.mutable_uirep()->set_name("Long Item");
    item.mutable_uirep()->set_description(stored);
    writeMessage(story() + "/data/items/long_item.item.txt", item);

    // Read, changed in one field and written back, so the rest of the example story stays as it
    // was. The scene and the map below are treated alike.
    auto storyDef = readMessage<ruravor::StoryDef>(story() + "/data/stories/story.story.txt");
    storyDef.set_description(stored);
    writeMessage(story() + "/data/stories/story.story.txt", storyDef);

    auto scene = readMessage<ruravor::SceneDef>(sceneFile());
    // Checked first because mutable_triggers(0) needs an element to exist.
    QVERIFY(scene.triggers_size() > 0);
    scene.set_scene_synopsis(stored);
    // The first argument of the first action of the first trigger; the last row of openEditSave
    // reads the same place back.
    scene.mutable_triggers(0)->mutable_actions()->mutable_ops(0)->mutable_args(0)->set_string_value(
        stored);
    for (ruravor::PropInstance &actor : *scene.mutable_characters()) {
        if (actor.character_instance().char_name() == "Dock Guard")
            actor.mutable_character_instance()->set_description_bio(stored);
    }
    writeMessage(sceneFile(), scene);

    auto map = readMessage<ruravor::MapDef>(mapFile());
    for (ruravor::PropInstance &prop : *map.mutable_props()) {
        // Stays null for the props not picked out below. Calling mutable_interactionroot() on a
        // prop creates the message, so it is called only for those that are to have one.
        ruravor::InteractionBehaviorRoot *root = nullptr;
        if (prop.name() == "barrel") {
            // Each prop named "barrel" gets the text, so the inspection row may open whichever of
            // them it finds.
            root = prop.mutable_interactionroot();
            ruravor::InteractionBehaviorInspect *inspect = root->mutable_inspectinteraction();
            inspect->set_dispalytime(3);
            inspect->set_fadetime(1);
            inspect->set_inspecttext(stored);
            inspect->set_disableafterinteracting(false);
        } else if (prop.idref().id() == "65f2a1c0643431a51c000120") {
            root = prop.mutable_interactionroot();
            // The transition leads to the scene the prop itself stands in, so no second scene is
            // needed.
            root->mutable_transitionpoint()->set_scene_name("dockside");
            root->mutable_transitionpoint()->set_confirmation_text(stored);
        }
        if (root)
            root->set_isenabled(true);
    }
    writeMessage(mapFile(), map);

    m_window = std::make_unique<MainWindow>(story());
    // The long texts must be on disk by now, as this is where the pack is opened.
    m_window->openContentPack(story(), false);
    m_window->resize(1400, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_window->getActiveScene()->openScene(
        ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    // The character bio row uses this actor without a check of its own, so its presence is settled
    // here.
    QVERIFY(dockGuard());
}

void TestLongTexts::cleanupTestCase()
{
    // The window hands out items of its content pack, so it goes before the registry is cleared.
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

ContentPackItem *TestLongTexts::item(const google::protobuf::Descriptor *type,
                                     const QString &id) const
{
    for (ContentPackItem *candidate : m_window->getContentPack()->getItems(type))
        if (candidate->id == id)
            return candidate;
    // Callers check for null before they open an editor.
    return nullptr;
}

PropInstance *TestLongTexts::dockGuard() const
{
    SceneDocument *scene = m_window->getActiveScene();
    // The list has no count asked of it: the first null from getActorAt ends the loop.
    for (int row = 0; PropInstance *actor = scene->actors().getActorAt(row); ++row) {
        if (actor->instanceData()->character_instance().char_name() == "Dock Guard")
            return actor;
    }
    return nullptr;
}

void TestLongTexts::startClock()
{
    // Cleared first, so that the success of an earlier row cannot stand in for this one.
    m_shown = false;
    m_wall.start();
    m_startedMs = threadMs();
}

// Call startClock before opening the window and this once it is open. Everything up to the two
// time readings counts towards the limits; the checks of the contents come after and do not. On
// any failed check it returns early and m_shown stays false.
void TestLongTexts::fieldShown(QWidget *window, const char *name)
{
    auto *field = window->findChild<LongTextField *>(QLatin1String(name));
    QVERIFY2(field, name);
    // A field on a page not shown is brought forward, as a user would.
    for (QWidget *up = field; up && up != window; up = up->parentWidget()) {
        // A tab widget keeps its pages in an inner stacked widget, so it is the grandparent of a
        // page, not the parent. The indexOf test makes sure that the widget reached is itself a
        // page. The walk goes on up to the window, so tabs within tabs are all brought forward.
        auto *tabs = up->parentWidget()
            ? qobject_cast<QTabWidget *>(up->parentWidget()->parentWidget())
            : nullptr;
        if (tabs && tabs->indexOf(up) >= 0)
            tabs->setCurrentWidget(up);
    }
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Painted at once instead of queued, so the cost of laying out and drawing the text falls
    // within the measured time. The events processed next add the work that showing the window
    // left pending.
    window->repaint();
    QCoreApplication::processEvents();
    // Both times are taken before the first check, so that comparing megabytes of text is not
    // counted.
    const qint64 working = threadMs() - m_startedMs;
    const qint64 waited = m_wall.elapsed();
    // The window's own work is bounded as asked. Showing the field waits on nothing else, so the
    // clock only adds what other programs take of the machine: four times the work's bound leaves
    // room for a machine running four times as much as it has cores.
    constexpr qint64 WorkingMs = 500;
    // Four times 500 gives 2000 ms on the clock.
    constexpr qint64 WaitedMs = 4 * WorkingMs;
    QVERIFY2(working < WorkingMs, qPrintable(QStringLiteral("%1 ms working").arg(working)));
    QVERIFY2(
        waited < WaitedMs,
        qPrintable(QStringLiteral("%1 ms on the clock, %2 ms working").arg(waited).arg(working)));
    // Printed on passing runs too, so a slow drift towards the limits can be seen before they are
    // hit.
    qInfo("%s: %lld ms working, %lld ms on the clock", name, working, waited);

    // The beginning is shown, and a note says how much of how much.
    QVERIFY(field->isVisible());
    // The field keeps two views of its text: its document holds just the first shownLength
    // characters, while its own toPlainText gives the whole. Both are compared, since a field that
    // cut the text short would still look right on screen.
    QVERIFY(field->isShownInPart());
    QCOMPARE(field->document()->toPlainText(), Long.left(LongTextField::shownLength(field)));
    QVERIFY(field->note() && field->note()->isVisible());
    // The note must name the full length, 1048576 + 3 = 1048579, written the way the default
    // locale groups digits.
    QVERIFY2(field->note()->text().contains(QLocale().toString(Long.size())),
             qPrintable(field->note()->text()));
    QCOMPARE(field->toPlainText(), Long);

    // One character typed at the start keeps every other one.
    field->setFocus();
    // Control+Home puts the cursor before the first character, so the typed "x" gives exactly
    // Edited.
    QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("x"));
    // The text ends in "END", far beyond the part on show, so a lost tail cannot go unnoticed.
    QCOMPARE(field->toPlainText(), Edited);
    m_shown = true;
}

// The open function is expected to block until its dialog is answered, so the answer is handed to
// a DialogScript before open is called. The script's step runs first, if given, then the field
// checks, then the button; what first does falls within the measured time.
void TestLongTexts::inDialog(const char *field, QDialogButtonBox::StandardButton button,
                             const std::function<void()> &open,
                             const std::function<void(QWidget *)> &first)
{
    DialogScript script({ [&](QWidget *dialog) {
        if (first)
            first(dialog);
        fieldShown(dialog, field);
        pressButton(dialog, button);
    } });
    // Started right before open, so building the dialog and loading the text into it are measured.
    startClock();
    open();
    // Fails when the expected dialog never came, and lists the texts the script met.
    QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
}

// Rows that edit the open scene or its map call this before reading the disk. The empty script is
// there to notice dialogs: a save that asks or reports anything fails the row.
void TestLongTexts::saveScene()
{
    DialogScript none({});
    m_window->findChild<QAction *>(QStringLiteral("actionSave"))->trigger();
    QVERIFY2(none.shown() == 0, qPrintable(none.texts().join('\n')));
}

// The name of a row is also its value, and openEditSave picks its branch by it. A name without a
// branch leaves onDisk empty, which fails the row.
void TestLongTexts::openEditSave_data()
{
    QTest::addColumn<QString>("field");
    for (const char *field :
         { "topic description", "conversation node text", "conversation link text",
           "inspection text", "confirmation text", "quest item description", "character bio",
           "scene synopsis", "story description", "trigger text argument" })
        QTest::newRow(field) << QString::fromLatin1(field);
}

void TestLongTexts::openEditSave()
{
    QFETCH(QString, field);
    // Whatever the field, the open, the edit and the save, and what lands on disk.
    std::function<QString()> onDisk;
    if (field == "topic description") {
        ContentPackItem *topic = item(ruravor::Topic::descriptor(), "long_topic");
        QVERIFY(topic);
        inDialog("descriptionTextEdit", QDialogButtonBox::Ok,
                 [this, topic] { TopicEditorDialog::openTopic(topic, m_window.get()); });
        // Called after this branch has ended, so it must not refer to the branch's locals. The
        // other branches capture what they need by value for the same reason.
        onDisk = [this] {
            return QString::fromStdString(
                readMessage<ruravor::Topic>(story() + "/data/topics/long_topic.topic.txt")
                    .description());
        };
    } else if (field.startsWith("conversation")) {
        ContentPackItem *talk = item(ruravor::Conversation::descriptor(), "long_talk");
        QVERIFY(talk);
        const bool link = field.endsWith("link text");
        // This editor is not answered through inDialog, so the clock is started by hand.
        startClock();
        ConversationEditor::openConversation(talk, m_window->sceneDocument(), m_window.get());
        auto *editor = m_window->findChild<ConversationEditor *>();
        QVERIFY(editor);
        ConversationModel *model = editor->conversationModel();
        // Read from the inside out: the first top row, its first child, then that row's first
        // child, which is the node. The link lies one level further down, as the node's first
        // child.
        QModelIndex index = model->index(0, 0, model->index(0, 0, model->index(0, 0)));
        if (link)
            index = model->index(0, 0, index);
        // Node and link are edited in the same field; the current row decides whose text it shows.
        editor->findChild<QTreeView *>("nodesTreeView")->setCurrentIndex(index);
        fieldShown(editor, "dialogueTextEdit");
        DialogScript none({});
        QTest::mouseClick(editor->findChild<QToolButton *>("saveButton"), Qt::LeftButton);
        // Saving must not raise any dialog, and afterwards the editor must count itself
        // unmodified.
        QCOMPARE(none.shown(), 0);
        QVERIFY(!editor->isModified());
        editor->close();
        // Deferred deletes wait for an event loop, and none runs here. Delivering them now keeps a
        // closed editor from being found by the other conversation row, which takes the first
        // ConversationEditor under the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        onDisk = [this, link] {
            const auto saved =
                readMessage<ruravor::Conversation>(story() + "/data/convos/long_talk.convo.txt");
            const ruravor::ConversationNode &node = saved.nodes(0);
            return QString::fromStdString(link ? node.branches(0).responsetext() : node.text());
        };
    } else if (field == "inspection text" || field == "confirmation text") {
        const bool inspection = field == "inspection text";
        PropInstance *prop = nullptr;
        for (PropInstance *candidate :
             std::as_const(m_window->getMapView()->sceneMap()->propInstances())) {
            // The same tests as in initTestCase: by name for the barrel, by id for the transition.
            // The last match is kept.
            if (candidate && candidate->instanceData()
                && (inspection
                        ? candidate->instanceData()->name() == "barrel"
                        : candidate->instanceData()->idref().id() == "65f2a1c0643431a51c000120"))
                prop = candidate;
        }
        QVERIFY(prop);
        // Copied out so that the saved prop can be found by id, without the live instance; a name
        // may be shared by several props.
        const std::string propId = prop->instanceData()->idref().id();
        m_window->showPropInstanceProperties(prop);
        inDialog(
            inspection ? "inspectText" : "transitionTextEdit", QDialogButtonBox::Ok,
            [this, prop] { m_window->findChild<PropertyBrowser *>()->editInteractions(prop); });
        saveScene();
        onDisk = [this, inspection, propId] {
            const auto map = readMessage<ruravor::MapDef>(mapFile());
            for (const ruravor::PropInstance &saved : map.props())
                if (saved.idref().id() == propId) {
                    const ruravor::InteractionBehaviorRoot &root = saved.interactionroot();
                    return QString::fromStdString(inspection
                                                      ? root.inspectinteraction().inspecttext()
                                                      : root.transitionpoint().confirmation_text());
                }
            return QString();
        };
    } else if (field == "quest item description") {
        ContentPackItem *listed = item(ruravor::ItemDef::descriptor(), "long_item");
        QVERIFY(listed);
        // Editors already under the window are noted first, so the one opened here can be told
        // from them.
        const QList<QuestItemEditor *> before = m_window->findChildren<QuestItemEditor *>();
        startClock();
        QuestItemEditor::editQuestItem(listed, m_window.get());
        // A QPointer turns null when its object is destroyed, which the check after OK relies on.
        QPointer<QuestItemEditor> editor;
        for (QuestItemEditor *candidate : m_window->findChildren<QuestItemEditor *>())
            if (!before.contains(candidate))
                editor = candidate;
        QVERIFY(editor);
        fieldShown(editor, "descriptionEdit");
        DialogScript none({});
        pressButton(editor, QDialogButtonBox::Ok);
        QCOMPARE(none.shown(), 0);
        // OK must close the editor for good: once pending deletes are delivered, nothing of it may
        // remain.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!editor);
        onDisk = [this] {
            return QString::fromStdString(
                readMessage<ruravor::ItemDef>(story() + "/data/items/long_item.item.txt")
                    .uirep()
                    .description());
        };
    } else if (field == "character bio") {
        PropInstance *guard = dockGuard();
        m_window->showPropInstanceProperties(guard);
        // This dialog is confirmed with Save, not OK.
        inDialog("characterDescriptionTextEdit", QDialogButtonBox::Save,
                 [this, guard] { m_window->findChild<PropertyBrowser *>()->editCharacter(guard); });
        saveScene();
        onDisk = [this] {
            const auto scene = readMessage<ruravor::SceneDef>(sceneFile());
            for (const ruravor::PropInstance &actor : scene.characters())
                if (actor.character_instance().char_name() == "Dock Guard")
                    return QString::fromStdString(actor.character_instance().description_bio());
            return QString();
        };
    } else if (field == "scene synopsis") {
        // The dialog runs inside trigger(), so the action itself serves as the blocking open call.
        inDialog("SynopsisBox", QDialogButtonBox::Ok, [this] {
            m_window->findChild<QAction *>("actionEdit_Scene_Properties")->trigger();
        });
        saveScene();
        onDisk = [this] {
            return QString::fromStdString(
                readMessage<ruravor::SceneDef>(sceneFile()).scene_synopsis());
        };
    } else if (field == "story description") {
        // No saveScene follows: OK alone has to bring the story description to disk.
        inDialog("descriptionBox", QDialogButtonBox::Ok, [this] {
            m_window->findChild<QAction *>("actionEdit_Project_Properties")->trigger();
        });
        onDisk = [this] {
            return QString::fromStdString(
                readMessage<ruravor::StoryDef>(story() + "/data/stories/story.story.txt")
                    .description());
        };
    } else if (field == "trigger text argument") {
        // Tree 0 is expected to be the scene's first trigger, the one whose argument got the long
        // text.
        TriggerModel *trigger = TriggerViews::of(m_window->getActiveScene())->treeAt(0);
        QVERIFY(trigger);
        // Lives on the stack until the end of this branch, so it is still open during the save.
        SceneDataTrigger shown(trigger, false);
        shown.resize(900, 500);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        // The pointer over the row opens its editor.
        TriggerDisplayTree *tree = shown.treeView();
        const QModelIndex row = trigger->actionsItem->child(0)->index();
        const QPoint at = tree->visualRect(row).center();
        // Sent straight to the viewport, so the result does not depend on where the real pointer
        // is. The event is handled before sendEvent returns, so the row's editor can be fetched on
        // the next line.
        QMouseEvent move(QEvent::MouseMove, at, tree->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
        auto *editor = qobject_cast<TriggerListItemWidget *>(tree->indexWidget(row));
        QVERIFY(editor);
        QWidget *argument = editor->functionWidget->subWidgets.last();
        // Armed before the argument is clicked below: that click brings up a menu, and only the
        // chosen entry leads on to the text dialog.
        onNextPopup([](QMenu *menu) {
            for (QAction *entry : menu->actions()) {
                if (entry->text() == QLatin1String("Click to Enter Text")) {
                    // Clicked at its place in the menu instead of triggered, so the menu closes as
                    // it does for a user.
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(entry).center());
                    return;
                }
            }
            // Without the entry the menu would hold the test in its loop. Closing it lets the
            // click return, and inDialog then fails because no dialog came.
            menu->close();
        });
        inDialog(
            "inputTextEdit", QDialogButtonBox::Ok,
            [argument] { QTest::mouseClick(argument, Qt::LeftButton, {}, QPoint(2, 2)); },
            [](QWidget *dialog) {
                // What is asked: the function's parameter.
                QCOMPARE(dialog->findChild<QLabel *>("titleText")->text(),
                         QStringLiteral("Show Message: enter the text"));
            });
        saveScene();
        onDisk = [this] {
            const auto saved = readMessage<ruravor::SceneDef>(sceneFile());
            return QString::fromStdString(
                saved.triggers(0).actions().ops(0).args(0).string_value());
        };
    }
    // Catches a check that failed inside fieldShown or inDialog, which returned to this row
    // without ending it.
    QVERIFY2(m_shown, "the field was not shown");
    QVERIFY(onDisk);
    const QString saved = onDisk();
    // Sizes come first, as a lost or doubled part then shows as two numbers: 1048580 is expected.
    // The contents are compared with a plain yes or no, which keeps a megabyte of text out of the
    // report.
    QCOMPARE(saved.size(), Edited.size());
    QVERIFY(saved == Edited);
}

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(TestLongTexts)
#include "tst_longtexts.moc"
