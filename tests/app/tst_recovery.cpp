// Unsaved work outlives a killed editor, and a save that fails says why and keeps the edits.
// The crash test runs the window in processes of its own: this program started again with
// "--recovery-child <step>", which opens the window on the same home and drives it as a user
// does; the test kills it with SIGKILL where a crash would come.
#include "appfixtures.h"
#include "assetlibraryview.h"
#include "chareditor.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "conversationeditor.h"
#include "interactioneditor.h"
#include "mainwindow.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propdefdocument.h"
#include "propeditor.h"
#include "propertyrows.h"
#include "propinstance.h"
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"
#include "questitemdocument.h"
#include "questitemeditor.h"
#include "recoverydialog.h"
#include "recoveryfixtures.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenesettings.h"
#include "scratchpad.h"
#include "testfiles.h"
#include "tile.h"
#include "topicdocument.h"
#include "topiceditordialog.h"
#include "treeclicks.h"

#include <algorithm>
#include <functional>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStorageInfo>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>
#include <QtTest>

namespace {

const QString kCrateFile = QStringLiteral("base/data/props/crate.pb.txt");

QList<QByteArray> originals(const QString &work)
{
    QList<QByteArray> files;
    for (const QString &file : kOriginals)
        files.append(readFile(storyIn(work) + QLatin1Char('/') + file));
    files.append(readFile(examplesIn(work) + QLatin1Char('/') + kCrateFile));
    return files;
}

// Every copy below the recovery folder, or those of one process.
QStringList copiesBelow(const QString &root, qint64 pid = 0)
{
    QStringList copies;
    const QString prefix = pid ? QString::number(pid) + QLatin1Char('-') : QString();
    const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : folders) {
        if (!folder.startsWith(prefix))
            continue;
        const QStringList files =
            QDir(root + QLatin1Char('/') + folder).entryList({ "*.recovery" }, QDir::Files);
        for (const QString &file : files)
            copies.append(folder + QLatin1Char('/') + file);
    }
    return copies;
}

// Opens an Asset Library item's editor, as Edit Asset does, once the event loop runs: the
// editors are modal, and the caller goes on inside them.
void editAssetLater(MainWindow &window, const QString &id, const google::protobuf::Descriptor *type)
{
    QTimer::singleShot(0, &window, [&window, id, type] {
        ContentPack *pack = window.getContentPack();
        ContentPackItem *item = pack->itemFromIndex(pack->getItem(id, type));
        QVERIFY(item);
        window.findChild<AssetLibraryView *>()->editItem(item);
    });
}

// Calls back with each widget as it is shown.
class ShowWatch : public QObject
{
public:
    explicit ShowWatch(std::function<void(QObject *)> shown)
        : m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_shown(watched);
        return false;
    }

private:
    std::function<void(QObject *)> m_shown;
};

void say(const char *line)
{
    fprintf(stdout, "%s\n", line);
    fflush(stdout);
}

} // namespace

// --- The window's process: one step of the crash test each. ---
class RecoveryChild : public QObject
{
    Q_OBJECT

public:
    explicit RecoveryChild(const QString &work)
        : m_work(work)
    {
    }

private slots:
    void init();
    void cleanup();
    // Edits the map, a conversation and a quest item, then waits to be killed.
    void edit();
    // Drops a crate on the scene's map, then waits to be killed once its copy is written.
    void editScene();
    // Makes a new scene with a new map, never saved, drops a crate on it, then waits to be killed.
    void newScene();
    // Started while another window runs: no copy of that window is offered.
    void quiet();
    // Recovers every copy, checks the edits are back, then waits to be killed.
    void recover();
    // Discards every copy: the documents are as on disk, and no copy is left.
    void discard();

private:
    void openWindow();
    // Answers the offer with one choice for every copy; then the modals that follow.
    void chooseAll(RecoveryDialog::Choice choice,
                   const QList<std::function<void(QWidget *)>> &then = {});

    QString m_work;
    QScopedPointer<MainWindow> m_window;
    QStringList m_dialogRows;
};

void RecoveryChild::init()
{
    Q_INIT_RESOURCE(editor);
}

void RecoveryChild::cleanup()
{
    m_window.reset();
}

void RecoveryChild::openWindow()
{
    m_window.reset(new MainWindow(QString()));
    m_window->resize(1300, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
}

void RecoveryChild::chooseAll(RecoveryDialog::Choice choice,
                              const QList<std::function<void(QWidget *)>> &then)
{
    bool shown = false;
    Modals modals(
        QList<std::function<void(QWidget *)>> { [&](QWidget *modal) {
            auto *dialog = qobject_cast<RecoveryDialog *>(modal);
            QVERIFY(dialog);
            shown = true;
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Recover Unsaved Work"));
            QTableWidget *table = dialog->table();
            for (int row = 0; row < table->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < 5; ++column)
                    cells.append(table->item(row, column)->text());
                m_dialogRows.append(cells.join(QLatin1String(" | ")));
                QComboBox *box = dialog->choiceBox(row);
                box->setCurrentIndex(box->findData(int(choice)));
            }
            QTest::mouseClick(
                dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                Qt::LeftButton);
        } }
        + then);
    openWindow();
    QTRY_VERIFY_WITH_TIMEOUT(shown, 30000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(modals.unexpected.isEmpty(), qPrintable(modals.unexpected.join('\n')));
    m_dialogRows.sort();
}

void RecoveryChild::edit()
{
    // The character, prop and interaction editors are modal: each step runs inside the one
    // before, and the last tells the test that everything is edited.
    QPointer<MainWindow> window;
    Modals modals({
        [&](QWidget *modal) {
            auto *editor = qobject_cast<CharEditor *>(modal);
            QVERIFY(editor);
            retype(editor->findChild<QLineEdit *>("characterNameLineEdit"),
                   QStringLiteral("Night Guard"));
            QVERIFY(editor->hasChanges());
            editAssetLater(*window, QStringLiteral("crate"), ruravor::PropDef::descriptor());
        },
        [&](QWidget *modal) {
            auto *editor = qobject_cast<PropEditor *>(modal);
            QVERIFY(editor);
            typeIntoRow(editor->findChild<QtTreePropertyBrowser *>("propertyBrowser"),
                        propertyRow(editor, "propertyBrowser", QStringLiteral("Name")),
                        QStringLiteral("Night Crate"));
            QVERIFY(editor->isModified());
            QTimer::singleShot(0, window, [&window] {
                ContentPack *pack = window->getContentPack();
                ContentPackItem *topic = pack->itemFromIndex(
                    pack->getItem(QStringLiteral("dockside"), ruravor::Topic::descriptor()));
                QVERIFY(topic);
                TopicEditorDialog::openTopic(topic, window.data());
            });
        },
        [&](QWidget *modal) {
            auto *editor = qobject_cast<TopicEditorDialog *>(modal);
            QVERIFY(editor);
            retype(editor->findChild<QLineEdit *>("titleLineEdit"), QStringLiteral("Night Docks"));
            QVERIFY(editor->isModified());
            // A map prop's interaction, edited in its own modal editor over the window.
            editInteractionsLater(*window);
        },
        [&](QWidget *modal) {
            auto *editor = qobject_cast<InteractionEditor *>(modal);
            QVERIFY(editor);
            editor->findChild<QComboBox *>("InteractionTypeBox")->setCurrentIndex(1);
            retype(editor->findChild<QLineEdit *>("rollOverText"), QStringLiteral("Night Door"));
            QVERIFY(editor->hasChanges());
            say("EDITED");
        },
    });
    openWindow();
    window = m_window.data();
    QCOMPARE(m_window->getMapView()->sceneMap()->propInstances().size(), 4);
    QVERIFY(dropCrate(*m_window));
    QVERIFY(m_window->isSceneModified());

    QVERIFY(doubleClickRow(dockTree(*m_window, "storyDataDockWidget"),
                           QStringList { "Dock Guard Greeting", "dock_guard_greeting" }));
    ConversationEditor *conversation = nullptr;
    QTRY_VERIFY((conversation = m_window->findChild<ConversationEditor *>())
                && conversation->isVisible());
    retype(conversation->findChild<QLineEdit *>("nameLineEdit"), QStringLiteral("Night Greeting"));
    QVERIFY(conversation->isModified());

    QVERIFY(doubleClickRow(dockTree(*m_window, "storyDataDockWidget"),
                           QStringList { "Harbor Pass", "harbor_pass" }));
    QuestItemEditor *item = nullptr;
    QTRY_VERIFY((item = m_window->findChild<QuestItemEditor *>()) && item->isVisible());
    retype(item->findChild<QLineEdit *>("nameEdit"), QStringLiteral("Night Pass"));
    QVERIFY2(modals.unexpected.isEmpty(), qPrintable(modals.unexpected.join('\n')));

    editAssetLater(*m_window, QStringLiteral("dock_guard"),
                   ruravor::CharacterInstance::descriptor());
    // The test kills this process once the copies are written.
    QTest::qWait(120000);
    QFAIL("not killed");
}

void RecoveryChild::editScene()
{
    openWindow();
    QVERIFY(dropCrate(*m_window));
    QVERIFY(m_window->isSceneModified());
    say("EDITED");
    QTest::qWait(120000);
    QFAIL("not killed");
}

void RecoveryChild::newScene()
{
    openWindow();
    // "Create New Map" in the question of the new scene.
    Modals modals({ [](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        box->button(QMessageBox::Save)->click();
    } });
    m_window->findChild<QAction *>(QStringLiteral("actionNew_Scene"))->trigger();
    QVERIFY2(modals.unexpected.isEmpty(), qPrintable(modals.unexpected.join('\n')));
    QVERIFY(m_window->getActiveScene()->filePath().isEmpty());
    QVERIFY(m_window->getMapView());
    QCOMPARE(m_window->getMapView()->sceneMap()->propInstances().size(), 0);
    QVERIFY(dropCrate(*m_window, 1, 1));
    QVERIFY(m_window->isSceneModified());
    say("EDITED");
    QTest::qWait(120000);
    QFAIL("not killed");
}

void RecoveryChild::quiet()
{
    Modals modals;
    openWindow();
    QTest::qWait(1000);
    QVERIFY2(modals.unexpected.isEmpty(), qPrintable(modals.unexpected.join('\n')));
    QVERIFY(RecoveryStore::instance()->orphanedCopies().isEmpty());
    QVERIFY(!m_window->isSceneModified());
}

void RecoveryChild::recover()
{
    // Every recovered editor opens beside the window, with its edits and a copy of its own;
    // each is then closed and its edits dropped.
    // The quest item's editor is marked modified from the moment it shows, as its document is.
    QStringList itemShown;
    const std::unique_ptr<QObject> showWatch(new ShowWatch([&](QObject *shown) {
        if (auto *editor = qobject_cast<QuestItemEditor *>(shown))
            itemShown.append(QStringLiteral("document %1, window %2")
                                 .arg(editor->document()->isModified())
                                 .arg(editor->isWindowModified()));
    }));
    chooseAll(RecoveryDialog::Recover);
    QCOMPARE(itemShown, QStringList { QStringLiteral("document 1, window 1") });
    {
        // The scene, the conversation, the quest item, the prop definition, the topic, the
        // interaction and the character.
        RecoveryStore *store = RecoveryStore::instance();
        store->flush();
        QCOMPARE(QDir(store->sessionFolder()).entryList({ "*.recovery" }, QDir::Files).size(), 7);
    }
    // The topic's editor opened beside the window, over the file as it was (nothing changed on
    // disk since); closed discarding, it goes.
    TopicEditorDialog *topic = m_window->findChild<TopicEditorDialog *>();
    QVERIFY(topic && topic->isVisible() && !topic->isModal());
    QCOMPARE(topic->findChild<QLineEdit *>("titleLineEdit")->text(), QStringLiteral("Night Docks"));
    QVERIFY(topic->isModified());
    QVERIFY(topic->document()->filesChangedOnDisk().isEmpty());
    {
        Modals discard({ discardEdits });
        QVERIFY(topic->close());
        QVERIFY2(discard.unexpected.isEmpty(), qPrintable(discard.unexpected.join('\n')));
    }
    QTRY_VERIFY(!m_window->findChild<TopicEditorDialog *>());
    // The character's editor opened beside the window, with its edits; closed discarding, it
    // goes.
    CharEditor *character = m_window->findChild<CharEditor *>();
    QVERIFY(character && character->isVisible() && !character->isModal());
    QCOMPARE(character->findChild<QLineEdit *>("characterNameLineEdit")->text(),
             QStringLiteral("Night Guard"));
    QVERIFY(character->hasChanges());
    {
        Modals discard({ discardEdits });
        QVERIFY(character->close());
        QVERIFY2(discard.unexpected.isEmpty(), qPrintable(discard.unexpected.join('\n')));
    }
    QTRY_VERIFY(!m_window->findChild<CharEditor *>());
    // The interaction's editor opened beside the window, with its edits; closed dropping them
    // after its question, it goes.
    InteractionEditor *interaction = m_window->findChild<InteractionEditor *>();
    QVERIFY(interaction && interaction->isVisible() && !interaction->isModal());
    QCOMPARE(interaction->findChild<QComboBox *>("InteractionTypeBox")->currentIndex(), 1);
    QCOMPARE(interaction->findChild<QLineEdit *>("rollOverText")->text(),
             QStringLiteral("Night Door"));
    QVERIFY(interaction->hasChanges());
    {
        Modals discard({ discardEdits });
        QVERIFY(interaction->close());
        QVERIFY2(discard.unexpected.isEmpty(), qPrintable(discard.unexpected.join('\n')));
    }
    QTRY_VERIFY(!m_window->findChild<InteractionEditor *>());
    // The prop editor opened beside the window, with its edits; closed discarding, it goes.
    PropEditor *definition = m_window->findChild<PropEditor *>();
    QVERIFY(definition && definition->isVisible() && !definition->isModal());
    QCOMPARE(propDefName(definition), QStringLiteral("Night Crate"));
    QVERIFY(definition->isModified());
    {
        Modals discard({ discardEdits });
        QVERIFY(definition->close());
        QVERIFY2(discard.unexpected.isEmpty(), qPrintable(discard.unexpected.join('\n')));
    }
    QTRY_VERIFY(!m_window->findChild<PropEditor *>());
    QCOMPARE(m_dialogRows.size(), 7);
    for (const QString &row : std::as_const(m_dialogRows))
        QVERIFY2(row.endsWith(QLatin1String("| unchanged")), qPrintable(row));
    const QStringList starts = { "Character: Night Guard | ",
                                 "Conversation: Night Greeting | ",
                                 "Interaction: ",
                                 "Prop Definition: Night Crate | ",
                                 "Quest Item: Night Pass | ",
                                 "Scene: dockside | ",
                                 "Topic: Night Docks | " };
    for (int i = 0; i < starts.size(); ++i)
        QVERIFY2(m_dialogRows.at(i).startsWith(starts.at(i)), qPrintable(m_dialogRows.at(i)));
    QVERIFY(m_dialogRows.at(5).contains(QLatin1String("data/scenes/dockside.qvt.txt")));

    // Every edit is back, unsaved.
    QVERIFY(m_window->getMapView());
    QCOMPARE(m_window->getMapView()->sceneMap()->propInstances().size(), 5);
    QVERIFY(m_window->isSceneModified());
    ConversationEditor *conversation = nullptr;
    QTRY_VERIFY((conversation = m_window->findChild<ConversationEditor *>())
                && conversation->isVisible());
    QCOMPARE(conversation->findChild<QLineEdit *>("nameLineEdit")->text(),
             QStringLiteral("Night Greeting"));
    QVERIFY(conversation->isModified());
    QuestItemEditor *item = nullptr;
    QTRY_VERIFY((item = m_window->findChild<QuestItemEditor *>()) && item->isVisible());
    QCOMPARE(item->findChild<QLineEdit *>("nameEdit")->text(), QStringLiteral("Night Pass"));

    // The recovered documents have copies of their own at once; the old ones are gone.
    RecoveryStore *store = RecoveryStore::instance();
    store->flush();
    QCOMPARE(QDir(store->sessionFolder()).entryList({ "*.recovery" }, QDir::Files).size(), 3);
    QCOMPARE(copiesBelow(store->root()).size(), 3);
    say("RECOVERED");
    QTest::qWait(120000);
    QFAIL("not killed");
}

void RecoveryChild::discard()
{
    // The copies of what the recovering window still had open when it was killed: the scene,
    // the conversation and the quest item. The editors closed there with Discard left none.
    chooseAll(RecoveryDialog::Discard);
    QCOMPARE(m_dialogRows.size(), 3);
    QVERIFY(m_dialogRows.at(0).startsWith(QLatin1String("Conversation: ")));
    QVERIFY(m_dialogRows.at(1).startsWith(QLatin1String("Quest Item: ")));
    QVERIFY(m_dialogRows.at(2).startsWith(QLatin1String("Scene: ")));
    QVERIFY(!m_window->isSceneModified());
    QCOMPARE(m_window->getMapView()->sceneMap()->propInstances().size(), 4);
    QVERIFY(!m_window->findChild<ConversationEditor *>());
    QVERIFY(!m_window->findChild<QuestItemEditor *>());
    RecoveryStore *store = RecoveryStore::instance();
    store->flush();
    QCOMPARE(copiesBelow(store->root()), QStringList());
}

// --- The tests ---
class TestRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void crashAndRecover();
    void damagedCopyKept();
    void failedSceneRecoveryShowsTheSavedScene();
    void sceneRecoveredOverChangedFiles_data();
    void sceneRecoveredOverChangedFiles();
    void neverSavedSceneRecovered();
    void sceneCopyHoldsTheSavedMap();
    void slicedSceneCopyIsTheWholeEncoding();

private:
    // Starts this program as the window's process for one step.
    void startChild(QProcess *process, const QString &step);
    void waitForLine(QProcess *process, const QByteArray &line, int timeout);

    QTemporaryDir m_home;
    QTemporaryDir m_work;
};

void TestRecovery::initTestCase()
{
    QVERIFY(m_home.isValid() && m_work.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestRecovery::startChild(QProcess *process, const QString &step)
{
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(QCoreApplication::applicationFilePath(),
                   { QStringLiteral("--recovery-child"), m_work.path(), step });
    QVERIFY(process->waitForStarted());
}

void TestRecovery::waitForLine(QProcess *process, const QByteArray &line, int timeout)
{
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (!output.contains(line + '\n') && clock.elapsed() < timeout
           && process->state() == QProcess::Running) {
        process->waitForReadyRead(200);
        output += process->readAllStandardOutput();
    }
    QVERIFY2(output.contains(line + '\n'),
             qPrintable(QString::fromLocal8Bit(output + process->readAllStandardError())));
}

void TestRecovery::crashAndRecover()
{
    QVERIFY(prepareExamples(m_work.path()));
    const QList<QByteArray> before = originals(m_work.path());
    const QString root = RecoveryStore::defaultRoot();
    const auto finishedCleanly = [](QProcess &process) {
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(process.readAllStandardOutput()
                                                   + process.readAllStandardError())));
    };

    QProcess first;
    startChild(&first, QStringLiteral("edit"));
    waitForLine(&first, "EDITED", 60000);
    // Within the interval of 10 seconds, and some for a loaded machine.
    QTRY_COMPARE_WITH_TIMEOUT(copiesBelow(root, first.processId()).size(), 7, 40000);

    // A second window while the first runs offers nothing and takes nothing.
    QProcess second;
    startChild(&second, QStringLiteral("quiet"));
    finishedCleanly(second);
    QCOMPARE(copiesBelow(root, first.processId()).size(), 7);

    first.kill(); // SIGKILL
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(originals(m_work.path()), before);

    QProcess recovering;
    startChild(&recovering, QStringLiteral("recover"));
    waitForLine(&recovering, "RECOVERED", 60000);
    recovering.kill();
    QVERIFY(recovering.waitForFinished(10000));
    QCOMPARE(originals(m_work.path()), before);

    QProcess discarding;
    startChild(&discarding, QStringLiteral("discard"));
    finishedCleanly(discarding);
    QCOMPARE(copiesBelow(root), QStringList());
    QCOMPARE(originals(m_work.path()), before);
}

void TestRecovery::damagedCopyKept()
{
    // A copy an editor that ended left, cut off: listed as damaged, kept whatever is chosen
    // but Discard.
    const QString root = RecoveryStore::defaultRoot();
    const QString folder = root + QStringLiteral("/1-damaged");
    QVERIFY(writeFile(folder + QStringLiteral("/0.recovery"), QByteArray("DWRC", 4)));
    RecoveryStore store(root);
    const QList<RecoveryCopy> copies = store.orphanedCopies();
    QCOMPARE(copies.size(), 1);
    RecoveryDialog dialog(copies);
    QComboBox *box = dialog.choiceBox(0);
    QVERIFY(box);
    // Never opened: only Later and Discard, Later first.
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentData().toInt(), int(RecoveryDialog::Later));
    QVERIFY(dialog.table()->item(0, 0)->text().contains(QLatin1String("damaged")));
    // Closed without Continue: everything is kept for later.
    box->setCurrentIndex(box->findData(int(RecoveryDialog::Discard)));
    dialog.reject();
    QCOMPARE(dialog.choices(), QList<RecoveryDialog::Choice> { RecoveryDialog::Later });
    store.releaseOrphans();
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/0.recovery")));
    QVERIFY(QDir(folder).removeRecursively());
}

void TestRecovery::failedSceneRecoveryShowsTheSavedScene()
{
    // A copy of the scene whose map cannot be opened: the recovery fails, the window shows the
    // saved scene instead, and the message names the copy and why; the copy is kept.
    QTemporaryDir work;
    QVERIFY(prepareExamples(work.path()));
    const QString sceneFile =
        storyIn(work.path()) + QStringLiteral("/data/scenes/dockside.qvt.txt");
    ruravor::SceneDef scene;
    QVERIFY(
        google::protobuf::TextFormat::ParseFromString(readFile(sceneFile).toStdString(), &scene));
    scene.set_mapname("nowhere");
    scene.set_scene_title("Recovered");
    const QString crashed = RecoveryStore::defaultRoot() + QStringLiteral("/1-crashed");
    const QString copy = crashed + QStringLiteral("/0.recovery");
    Undo undo;
    undo.steps.append([crashed] { QDir(crashed).removeRecursively(); });
    QVERIFY(writeFile(copy,
                      RecoveryStore::encodeCopy(
                          QStringLiteral("Scene"), QStringLiteral("dockside"),
                          QStringLiteral("65f2a1c0643431a51c000102"), storyIn(work.path()),
                          QDateTime::currentDateTime(),
                          { RecoverySource::part(
                              QStringLiteral("ruravor.SceneDef"), sceneFile,
                              QByteArray::fromStdString(scene.SerializePartialAsString())) })));

    Modals modals(
        { [](QWidget *modal) {
             auto *dialog = qobject_cast<RecoveryDialog *>(modal);
             QVERIFY(dialog);
             QComboBox *box = dialog->choiceBox(0);
             box->setCurrentIndex(box->findData(int(RecoveryDialog::Recover)));
             QTest::mouseClick(
                 dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                 Qt::LeftButton);
         },
          [](QWidget *modal) { static_cast<QDialog *>(modal)->accept(); } });
    QScopedPointer<MainWindow> window(new MainWindow(QString()));
    window->resize(1300, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    QTRY_VERIFY_WITH_TIMEOUT(!modals.boxes.isEmpty() && !QApplication::activeModalWidget(), 30000);
    const QString failure = modals.boxes.last();
    QVERIFY2(failure.contains(QDir::toNativeSeparators(copy))
                 && failure.contains(QStringLiteral("the scene could not be opened")),
             qPrintable(failure));
    QCOMPARE(window->getActiveScene()->sceneName(), QStringLiteral("dockside"));
    QVERIFY(window->getMapView());
    QCOMPARE(window->getActiveScene()->sceneModel()->settings().sceneTitle,
             QStringLiteral("Dockside"));
    QVERIFY(!window->isWindowModified());
    window.reset();
    QVERIFY(QFileInfo::exists(copy));
}

void TestRecovery::sceneRecoveredOverChangedFiles_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("map deleted") << "deleted";
    QTest::newRow("map changed on disk") << "changed";
    QTest::newRow("definition renamed") << "renamed";
}

// A scene's copy left by a killed window, its files changed before the next start: Recover
// opens what the copy holds, and a save asks before it writes over a map that changed or went
// since, never silently.
void TestRecovery::sceneRecoveredOverChangedFiles()
{
    QFETCH(QString, change);
    QTemporaryDir work;
    QVERIFY(prepareExamples(work.path()));
    const QString root = RecoveryStore::defaultRoot();
    Undo undo;
    undo.steps.append([root] { QDir(root).removeRecursively(); });
    QProcess killed;
    startChild(&killed, QStringLiteral("editScene"));
    waitForLine(&killed, "EDITED", 60000);
    QTRY_COMPARE_WITH_TIMEOUT(copiesBelow(root, killed.processId()).size(), 1, 40000);
    killed.kill();
    QVERIFY(killed.waitForFinished(10000));

    const QString mapFile = storyIn(work.path()) + QStringLiteral("/data/maps/dockside.qvm.txt");
    const QString crate = examplesIn(work.path()) + QLatin1Char('/') + kCrateFile;
    QByteArray mapOnDisk;
    if (change == "deleted") {
        QVERIFY(QFile::remove(mapFile));
    } else if (change == "changed") {
        mapOnDisk = readFile(mapFile) + "# changed by another program\n";
        QVERIFY(writeFile(mapFile, mapOnDisk));
    } else {
        // The crate's definition goes by another name now: the copy places one no pack holds.
        QVERIFY(QFile::rename(crate, QFileInfo(crate).path() + "/crate_renamed.pb.txt"));
        undo.steps.append(
            [crate] { QFile::rename(QFileInfo(crate).path() + "/crate_renamed.pb.txt", crate); });
    }

    // The offer is answered with Recover; a box on the way (the saved scene's map gone, its
    // definitions missing) is closed and kept.
    bool offered = false;
    const auto recoverOrClose = [&offered](QWidget *modal) {
        if (auto *dialog = qobject_cast<RecoveryDialog *>(modal)) {
            offered = true;
            QComboBox *box = dialog->choiceBox(0);
            box->setCurrentIndex(box->findData(int(RecoveryDialog::Recover)));
            QTest::mouseClick(
                dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                Qt::LeftButton);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            box->defaultButton() ? box->defaultButton()->click() : box->reject();
        } else {
            static_cast<QDialog *>(modal)->reject();
        }
    };
    QStringList boxes;
    QScopedPointer<MainWindow> window;
    {
        Modals modals({ recoverOrClose, recoverOrClose, recoverOrClose, recoverOrClose });
        window.reset(new MainWindow(QString()));
        window->resize(1300, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        QTRY_VERIFY_WITH_TIMEOUT(
            offered && !QApplication::activeModalWidget() && window->isSceneModified(), 30000);
        boxes = modals.boxes;
        // One copy: the recovered scene's own.
        RecoveryStore::instance()->flush();
        QCOMPARE(copiesBelow(root).size(), 1);
    }
    // Recovered whole, whatever changed: no box says the copy failed (the missing map or
    // definitions are told as an open tells them).
    for (const QString &box : std::as_const(boxes))
        QVERIFY2(!box.contains(QLatin1String("copies could not be opened")), qPrintable(box));
    QCOMPARE(window->getActiveScene()->sceneName(), QStringLiteral("dockside"));
    QVERIFY(window->getMapView());
    QVERIFY(window->isSceneModified());
    if (change == "renamed") {
        // The crates stay in the scene, set aside as missing as an open sets them aside.
        MapView *view = window->getMapView();
        QVERIFY(view->sceneMap()->unplacedProps());
        QVERIFY(view->sceneMap()->propInstances().size() < 5);
        QCOMPARE(view->sceneMap()->propInstances().size()
                     + view->sceneMap()->unplacedProps()->props_size(),
                 5);
        // The box names the map as its pack holds it, not by where the pack lies.
        const auto missing = std::find_if(boxes.cbegin(), boxes.cend(), [](const QString &box) {
            return box.contains(QLatin1String("whose definitions"));
        });
        QVERIFY(missing != boxes.cend());
        QVERIFY2(missing->contains(QLatin1String("The map data/maps/dockside.qvm.txt places")),
                 qPrintable(*missing));
        QVERIFY2(!missing->contains(work.path()), qPrintable(*missing));
        return;
    }
    QCOMPARE(window->getMapView()->sceneMap()->propInstances().size(), 5);

    // The save asks first; Cancel leaves the disk as it was, Save writes the recovered map.
    QStringList asked;
    const auto answer = [&asked](QMessageBox::StandardButton button) {
        return [&asked, button](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            asked.append(box->windowTitle());
            box->button(button)->click();
        };
    };
    {
        Modals cancel({ answer(QMessageBox::Cancel) });
        QVERIFY(!window->saveScene());
    }
    QCOMPARE(asked, QStringList { "File Changed on Disk" });
    QCOMPARE(QFileInfo::exists(mapFile), change == "changed");
    if (change == "changed")
        QCOMPARE(readFile(mapFile), mapOnDisk);
    QVERIFY(window->isSceneModified());
    {
        Modals save({ answer(QMessageBox::Save) });
        QVERIFY(window->saveScene());
    }
    QCOMPARE(asked.size(), 2);
    QVERIFY(!window->isSceneModified());
    ruravor::MapDef saved;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(readFile(mapFile).toStdString(), &saved));
    QCOMPARE(saved.props_size(), 5);
    window.reset();
}

// A scene never saved has a copy too: a killed window's new scene comes back as it was, new,
// and nothing of the packs on disk changed.
void TestRecovery::neverSavedSceneRecovered()
{
    QTemporaryDir work;
    QVERIFY(prepareExamples(work.path()));
    const QList<QByteArray> before = originals(work.path());
    const QString root = RecoveryStore::defaultRoot();
    Undo undo;
    undo.steps.append([root] { QDir(root).removeRecursively(); });
    QProcess killed;
    killed.setProcessChannelMode(QProcess::SeparateChannels);
    killed.start(QCoreApplication::applicationFilePath(),
                 { QStringLiteral("--recovery-child"), work.path(), QStringLiteral("newScene") });
    QVERIFY(killed.waitForStarted());
    waitForLine(&killed, "EDITED", 60000);
    QTRY_COMPARE_WITH_TIMEOUT(copiesBelow(root, killed.processId()).size(), 1, 40000);
    killed.kill();
    QVERIFY(killed.waitForFinished(10000));

    bool offered = false;
    QStringList rows;
    Modals modals({ [&](QWidget *modal) {
        auto *dialog = qobject_cast<RecoveryDialog *>(modal);
        QVERIFY(dialog);
        offered = true;
        QTableWidget *table = dialog->table();
        for (int row = 0; row < table->rowCount(); ++row)
            rows.append(table->item(row, 0)->text());
        QComboBox *box = dialog->choiceBox(0);
        box->setCurrentIndex(box->findData(int(RecoveryDialog::Recover)));
        QTest::mouseClick(
            dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
            Qt::LeftButton);
    } });
    QScopedPointer<MainWindow> window(new MainWindow(QString()));
    window->resize(1300, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    QTRY_VERIFY_WITH_TIMEOUT(
        offered && !QApplication::activeModalWidget() && window->isSceneModified(), 30000);
    QVERIFY2(modals.unexpected.isEmpty(), qPrintable(modals.unexpected.join('\n')));
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows.at(0).startsWith(QLatin1String("Scene: ")), qPrintable(rows.at(0)));
    QVERIFY(window->getActiveScene()->filePath().isEmpty());
    QVERIFY(window->getMapView());
    QCOMPARE(window->getMapView()->sceneMap()->propInstances().size(), 1);
    // Recovered as the first step over the new scene, which had no map: Undo goes back to
    // that, Redo brings the recovered map again.
    QUndoStack *stack = window->sceneDocument()->undoStack();
    QCOMPARE(stack->count(), 1);
    stack->undo();
    QVERIFY(!window->getMapView());
    QCOMPARE(window->getActiveScene()->sceneName(), QStringLiteral("New Scene"));
    // A scene never saved stays unsaved work whatever its history.
    QVERIFY(window->isSceneModified());
    stack->redo();
    QVERIFY(window->getMapView());
    QCOMPARE(window->getMapView()->sceneMap()->propInstances().size(), 1);
    QVERIFY(window->getMapView()->grab().width() > 0);
    QCOMPARE(originals(work.path()), before);
    window.reset();
}

// The copy encodes the map's props without a map message of its own: it must read back as the
// map a save writes.
void TestRecovery::sceneCopyHoldsTheSavedMap()
{
    QTemporaryDir work;
    QVERIFY(prepareExamples(work.path()));
    QScopedPointer<MainWindow> window;
    QVERIFY(startWindow(window));
    QVERIFY(dropCrate(*window));
    RecoverySource *scene = nullptr;
    for (RecoverySource *source : window->findChildren<RecoverySource *>()) {
        if (source->kind() == QLatin1String("Scene"))
            scene = source;
    }
    QVERIFY(scene);
    const QList<RecoveryPart> parts = scene->takeSnapshot();
    QCOMPARE(parts.size(), 2);
    ruravor::MapDef copied, saved;
    QVERIFY(
        copied.ParsePartialFromArray(parts.at(1).bytes.constData(), int(parts.at(1).bytes.size())));
    window->getMapView()->sceneMap()->writeMapDef(&saved);
    QCOMPARE(copied.props_size(), 5);
    QVERIFY(google::protobuf::util::MessageDifferencer::Equals(copied, saved));
    window.reset();
}

// A large map's copy is taken a few props at a time, the event loop running between slices:
// with moves, turns, deletes, undo and redo between them, it is still the bytes a copy taken
// at once gives, and reads back as the map a save writes.
void TestRecovery::slicedSceneCopyIsTheWholeEncoding()
{
    QTemporaryDir work;
    QVERIFY(prepareExamples(work.path()));
    QScopedPointer<MainWindow> window;
    QVERIFY(startWindow(window));
    RecoverySource *scene = nullptr;
    for (RecoverySource *source : window->findChildren<RecoverySource *>()) {
        if (source->kind() == QLatin1String("Scene"))
            scene = source;
    }
    QVERIFY(scene);
    RecoveryStore::instance()->setInterval(1);
    // The smallest budget: a slice takes 16 props, so the map's take several.
    scene->setSliceBudget(1);
    // Amid the map, so that the moves below stay inside it.
    for (int i = 0; i < 60; ++i)
        QVERIFY(dropCrate(*window, 4, 3));
    MapView *view = window->getMapView();
    QAction *undo = window->findChild<QAction *>(QStringLiteral("actionUndo"));
    QAction *redo = window->findChild<QAction *>(QStringLiteral("actionRedo"));
    QVERIFY(undo && redo);
    const auto select = [view](int index) {
        return [view, index] {
            PropInstance *prop = *std::next(view->sceneMap()->propInstances().cbegin(), index);
            view->selectItems({ static_cast<QGraphicsItem *>(mapTileOf(prop)) });
            view->setFocus();
        };
    };
    const auto key = [view](Qt::Key key) { return [view, key] { QTest::keyClick(view, key); }; };
    const auto trigger = [](QAction *action) { return [action] { action->trigger(); }; };
    // Each edit comes while a copy is being taken, some slices after it started (a null
    // entry lets a slice go by).
    const qsizetype props = view->sceneMap()->propInstances().size();
    // A move first, outside any copy: its copy comes an interval later.
    select(10)();
    key(Qt::Key_Right)();
    // clang-format off
    QList<std::function<void()>> edits = {
        {}, key(Qt::Key_R), {},
        select(40), key(Qt::Key_Delete), {}, {}, select(3), key(Qt::Key_Delete), {},
        trigger(undo), {}, {}, trigger(undo), trigger(redo), {}, {}, {},
        select(int(props) - 2), key(Qt::Key_Up), {}, {}, trigger(undo), {}, {}, trigger(redo),
    };
    // clang-format on
    QTimer driver;
    driver.setInterval(0);
    connect(&driver, &QTimer::timeout, window.data(), [&] {
        if (scene->copying() && !edits.isEmpty()) {
            const std::function<void()> edit = edits.takeFirst();
            if (edit)
                edit();
        }
    });
    driver.start();
    QTRY_VERIFY_WITH_TIMEOUT(edits.isEmpty() && !scene->copying(), 20000);
    driver.stop();
    QCOMPARE(view->sceneMap()->propInstances().size(), props - 1);
    RecoveryStore::instance()->flush();

    const RecoveryCopy copy = RecoveryStore::readCopy(scene->copyPath());
    QVERIFY2(!copy.damaged(), qPrintable(copy.damage));
    const QList<RecoveryPart> whole = scene->takeSnapshot();
    QCOMPARE(copy.parts.size(), 2);
    QCOMPARE(whole.size(), 2);
    for (int i = 0; i < whole.size(); ++i) {
        QCOMPARE(copy.parts.at(i).originalPath, whole.at(i).originalPath);
        QVERIFY(copy.parts.at(i).bytes == whole.at(i).bytes);
    }
    ruravor::MapDef copied, saved;
    QVERIFY(copied.ParsePartialFromArray(copy.parts.at(1).bytes.constData(),
                                         int(copy.parts.at(1).bytes.size())));
    view->sceneMap()->writeMapDef(&saved);
    QCOMPARE(copied.props_size(), int(props - 1));
    QVERIFY(google::protobuf::util::MessageDifferencer::Equals(copied, saved));
    window.reset();
}

// This program is also the window's process of the crash test.
int main(int argc, char *argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], "--recovery-child") == 0) {
        useTemporaryHome(qEnvironmentVariable("HOME"));
        QApplication app(argc, argv);
        RecoveryChild child(QString::fromLocal8Bit(argv[2]));
        return QTest::qExec(&child,
                            { QString::fromLocal8Bit(argv[0]), QString::fromLocal8Bit(argv[3]) });
    }
    QApplication app(argc, argv);
    TestRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
