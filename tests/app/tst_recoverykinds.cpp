// Each kind of document through recovery and failed saves: a save that fails says why and
// keeps the edits; a recovered editor opens with them beside the window.
#include "appfixtures.h"
#include "assetlibraryview.h"
#include "chareditor.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "conversationeditor.h"
#include "document.h"
#include "documentview.h"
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
#include "scenetestrun.h"
#include "scratchpad.h"
#include "scratchpaddocument.h"
#include "testfiles.h"
#include "tile.h"
#include "topicdocument.h"
#include "topiceditordialog.h"
#include "treeclicks.h"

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
#include <QNetworkDatagram>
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
#include <QUdpSocket>
#include <QUndoStack>
#include <QtTest>

// Drives real main windows over a temporary copy of the example projects and checks what survives
// when a save fails or a session dies. The failed-save rows make the disk refuse a write in
// different ways, then look at the box shown, the edits still held and the files on disk. The
// recovery tests stay in one process: an edit makes the store write a copy, that file is put into
// a crashed folder under the store's root, the window is destroyed, and the next window offers the
// copy. The scratchpad's values are process-wide, so they have to be reset wherever a new process
// is meant.
class TestRecoveryKinds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void failedSave_data();
    void failedSave();
    void recoverEditorBesideTheWindow_data();
    void recoverEditorBesideTheWindow();
    void recoveredEditorsOpenTogether();
    void recoveredEditorAsksBeforeTheWindowCloses_data();
    void recoveredEditorAsksBeforeTheWindowCloses();

private:
    // The crashed folder has to exist already, because QFile::copy creates no folders. A failed
    // check inside returns from this helper alone, so callers ask QTest::currentTestFailed()
    // before they go on.
    static void keepScratchpadCopy(MainWindow &window, const QString &crashed);

    // One home serves the whole run and is removed with the test object. What a test puts below
    // the recovery root would still be there for the next one, so the tests register the removal
    // of their crashed folder.
    QTemporaryDir m_home;
};

void TestRecoveryKinds::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    // Registers the resource collection by hand, which Qt needs when resources come from a static
    // library.
    Q_INIT_RESOURCE(editor);
}

void TestRecoveryKinds::cleanup()
{
    // The scratchpad's values belong to a process: each test starts without them.
    Scratchpad::resetStatics();
}

void TestRecoveryKinds::failedSave_data()
{
    // Names the way the disk refuses the write; failedSave() compares it with its known strings.
    // "long" has no branch of its own there, since the typed id causes that failure.
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("document");
    // A regular expression searched for in the last box. Several reasons are joined where the same
    // row can fail through permission bits or through a read-only mount, depending on the user
    // running the test.
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only pack folder, scene")
        << "read-only"
        << "scene"
        << "(Read-only file system|Permission denied|not writable)";
    QTest::newRow("read-only pack folder, quest item")
        << "read-only"
        << "quest item"
        << "(Read-only file system|Permission denied|not writable)";
    // The save file checks the original itself; the box still gives the system's reason.
    QTest::newRow("read-only existing file, quest item")
        << "read-only file"
        << "quest item"
        << "(Read-only file system|Permission denied)";
    QTest::newRow("folder where the map should be") << "folder"
                                                    << "scene"
                                                    << "directory";
    QTest::newRow("file system full") << "full"
                                      << "scene"
                                      << "No space left on device";
    QTest::newRow("conversation id too long") << "long"
                                              << "conversation"
                                              << "File name too long";
}

// Takes the originals' bytes, starts a window, sets up the failure, edits and saves through the
// user interface, then compares the box, the edits and the files. The full file system is the
// exception in the order: it has to be in place before the window reads the pack.
void TestRecoveryKinds::failedSave()
{
    QFETCH(QString, failure);
    QFETCH(QString, document);
    QFETCH(QString, reason);
    QTemporaryDir work;
    QVERIFY(prepareExamples(work.path()));
    const QString story = storyIn(work.path());
    // Declared after work and so destroyed before it: mounts and permissions collected here can be
    // put back while the folder still exists and before it has to be deleted.
    Undo undo;
    // The files the save must leave as they were.
    const auto unchanged = [&] {
        QList<QByteArray> files;
        // Anything that is not a regular file gets a fixed marker instead of bytes, so the lists
        // keep the same length and can be compared even when a folder has taken a file's place.
        for (const QString &file : kOriginals)
            files.append(QFileInfo(story + '/' + file).isFile() ? readFile(story + '/' + file)
                                                                : QByteArray("(folder)"));
        return files;
    };

    if (failure == QLatin1String("full")) {
        // A small file system holds the pack's data, filled up.
        const QString data = story + QStringLiteral("/data");
        // The real data is moved aside because a mount hides what its mount point holds; it is
        // copied onto the small file system afterwards.
        const QString aside = work.filePath(QStringLiteral("data-aside"));
        QVERIFY(QDir().rename(data, aside));
        QDir().mkpath(data);
        if (!run(QStringLiteral("mount"), { "-t", "tmpfs", "-o", "size=512k", "tmpfs", data })) {
            // The empty mount point goes first, as QDir::rename does not replace an existing
            // entry. Then the data is back where it was before the test is skipped.
            QDir().rmdir(data);
            QDir().rename(aside, data);
            QSKIP("cannot mount a small file system here (mount needs root)");
        }
        // Registered as soon as the mount succeeds, so a check that fails further down still leads
        // to the unmount.
        undo.steps.append([data] { run(QStringLiteral("umount"), { data }); });
        QVERIFY(copyTree(aside, data));
        QFile filler(data + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // Each block is flushed, since a write can otherwise stop in QFile's buffer and report
        // success on a full disk. The loop ends at the first block that is cut short or cannot be
        // flushed.
        while (filler.write(block) == block.size() && filler.flush()) { }
        filler.close();
        // Less than one filler block may remain. With more room a small file could still be
        // written, and the save would not fail as the row expects.
        QVERIFY2(QStorageInfo(data).bytesAvailable() < 4096,
                 qPrintable(QString::number(QStorageInfo(data).bytesAvailable())));
    }

    // Taken before the window starts, unlike kept further down, so the two together also tell
    // whether starting the window touched a file.
    const QList<QByteArray> before = unchanged();
    QScopedPointer<MainWindow> window;
    QStringList unexpected;
    QVERIFY(startWindow(window, &unexpected));
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));

    // The remaining failures are set up after the window has read the project, so that loading
    // works normally and the save is what meets the obstacle.
    if (failure == QLatin1String("read-only")) {
        // Permission bits do not stop root, so root gets a read-only mount instead.
        if (geteuid() != 0) {
            // The empty entry is the pack folder itself. The folders are listed one by one because
            // permissions on a folder do not pass down to those inside it.
            for (const QString &folder :
                 { "", "/data", "/data/scenes", "/data/maps", "/data/items", "/data/convos" }) {
                // Read and execute still allow listing the folder and opening its files; without
                // write, no entry can be created, renamed or removed in it.
                QFile::setPermissions(story + folder,
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                // Captures by value: the loop's folder is gone by the time the step runs.
                undo.steps.append([=] {
                    QFile::setPermissions(story + folder,
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ExeOwner);
                });
            }
        } else if (run(QStringLiteral("mount"), { "--bind", story, story })) {
            // Registered between the two mounts, so that the bind mount is undone even if the
            // remount fails.
            undo.steps.append([story] { run(QStringLiteral("umount"), { story }); });
            // The read-only flag is applied to the existing bind mount in a second step. It covers
            // this folder alone and leaves the file system below it writable elsewhere.
            QVERIFY(run(QStringLiteral("mount"), { "-o", "remount,bind,ro", story }));
        } else {
            QSKIP("cannot make a folder read-only for root here (mount needs root)");
        }
    } else if (failure == QLatin1String("read-only file")) {
        const QString file = story + QStringLiteral("/data/items/harbor_pass.item.txt");
        if (geteuid() != 0) {
            // The folder stays writable here, which sets this row apart from the read-only folder:
            // a new file could be created beside this one, while the original refuses writing.
            QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
            undo.steps.append([file] {
                QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            });
        } else if (run(QStringLiteral("mount"), { "--bind", file, file })) {
            undo.steps.append([file] { run(QStringLiteral("umount"), { file }); });
            QVERIFY(run(QStringLiteral("mount"), { "-o", "remount,bind,ro", file }));
        } else {
            QSKIP("cannot make a file read-only for root here (mount needs root)");
        }
    } else if (failure == QLatin1String("folder")) {
        const QString map = story + QStringLiteral("/data/maps/dockside.qvm.txt");
        QVERIFY(QFile::remove(map));
        // The folder gets an entry of its own because a non-empty folder cannot be replaced by
        // renaming a file or an empty folder over it.
        QVERIFY(QDir().mkpath(map + QStringLiteral("/inside")));
    }
    // Taken after the failure is set up. In the folder row the map is already gone on purpose, so
    // the files after the save are measured against this list and not against before.
    const QList<QByteArray> kept = unchanged();

    // The box that tells why is answered with OK, and its text kept. A map replaced by a
    // folder since it was read is saved over anyway when asked; the write then fails.
    QList<std::function<void(QWidget *)>> answers;
    if (failure == QLatin1String("folder"))
        answers.append([](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal);
                box && box->button(QMessageBox::Save))
                box->button(QMessageBox::Save)->click();
        });
    Modals modals(answers);
    if (document == QLatin1String("scene")) {
        QVERIFY(dropCrate(*window));
        windowAction(*window, "actionSave")->trigger();
        // The scene must still count as modified after the refused save; the boxes are printed on
        // failure because they tell what happened instead.
        QVERIFY2(window->isSceneModified(), qPrintable(modals.boxes.join('\n')));
        QCOMPARE(window->getMapView()->sceneMap()->propInstances().size(), 5);
    } else if (document == QLatin1String("conversation")) {
        QVERIFY(doubleClickRow(dockTree(*window, "storyDataDockWidget"),
                               QStringList { "Dock Guard Greeting", "dock_guard_greeting" }));
        ConversationEditor *editor = nullptr;
        // The pointer is assigned inside the polled condition, so once the wait succeeds editor
        // holds the one that was found visible.
        QTRY_VERIFY((editor = window->findChild<ConversationEditor *>()) && editor->isVisible());
        auto *id = editor->findChild<QLineEdit *>("idLineEdit");
        id->setFocus();
        id->selectAll();
        // The usual Linux file systems allow 255 bytes in a file name, so a name made from 300
        // letters is refused by the system itself with the reason the row expects.
        QTest::keyClicks(id, QString(300, QLatin1Char('g')));
        QTest::mouseClick(editor->findChild<QAbstractButton *>("saveButton"), Qt::LeftButton);
        QVERIFY(editor->isModified());
    } else {
        QVERIFY(doubleClickRow(dockTree(*window, "storyDataDockWidget"),
                               QStringList { "Harbor Pass", "harbor_pass" }));
        QuestItemEditor *editor = nullptr;
        QTRY_VERIFY((editor = window->findChild<QuestItemEditor *>()) && editor->isVisible());
        retype(editor->findChild<QLineEdit *>("nameEdit"), QStringLiteral("Night Pass"));
        auto *buttons = editor->findChild<QDialogButtonBox *>("buttonBox");
        QAbstractButton *save = buttons->button(QDialogButtonBox::Save);
        // QDialogButtonBox::button() returns null for a button the box does not have, so the click
        // goes to Save if there is one and to OK otherwise.
        QTest::mouseClick(save ? save : buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // Still open with the edit.
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->findChild<QLineEdit *>("nameEdit")->text(), QStringLiteral("Night Pass"));
    }
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(modals.boxes.size() >= 1, "no box told of the failed save");
    // The last box counts, since the folder row can first show the question whether to save over
    // the map; the failure is told after that.
    const QString box = modals.boxes.last();
    QVERIFY2(box.contains(QRegularExpression(reason)), qPrintable(box));
    // The text has to contain the pack's path too, so the user learns where the write failed and
    // not just why.
    QVERIFY2(box.contains(story), qPrintable(box));
    QCOMPARE(unchanged(), kept);
    // Compares one file instead of the lists, which may differ by the map that the folder row
    // replaced.
    QCOMPARE(kept.first(), before.first());
    // Destroyed while modals still exists to deal with a box. Left to the end of the scope, modals
    // would go first, being declared later.
    window.reset();
}

void TestRecoveryKinds::recoverEditorBesideTheWindow_data()
{
    // Serves twice: it must equal the kind stored in a recovery copy, and the row in the recovery
    // dialog must start with it.
    QTest::addColumn<QString>("kind");
    QTest::newRow("interaction of a map prop") << "Interaction";
    QTest::newRow("scratchpad") << "Scratchpad";
}

// In this process: a window's copy, kept as if its editor had been killed, is recovered by
// the next window into the same editor with the edits, beside the window, which stays usable.
void TestRecoveryKinds::recoverEditorBesideTheWindow()
{
    QFETCH(QString, kind);
    const bool scratchpad = kind == QLatin1String("Scratchpad");
    QTemporaryDir work;
    QVERIFY(prepareExamples(work.path()));
    const QString root = RecoveryStore::defaultRoot();
    const QString crashed = root + QStringLiteral("/1-crashed");
    Undo undo;
    undo.steps.append([crashed] { QDir(crashed).removeRecursively(); });
    // Counts the running session's copies and not those in crashed: after the interaction is
    // rejected this list is expected to be empty, although crashed already holds its file.
    const auto copiesOfKind = [&kind] {
        return sessionCopies([&kind](const RecoveryCopy &copy) { return copy.kind == kind; });
    };
    // The first start offers nothing; the second's offer is answered by the caller's modals.
    const auto openWindow = [](bool answerStart) {
        std::unique_ptr<Modals> startModals(answerStart ? new Modals : nullptr);
        auto *window = new MainWindow(QString());
        window->resize(1300, 900);
        window->show();
        // QVERIFY returns without a value, which does not compile in a lambda that returns a
        // pointer, hence the inner lambda. The window is returned even if the check fails.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(window)); }();
        return window;
    };
    // Once its copy is written (within the interval of 10 seconds, while the editor is open),
    // the copy is kept as a killed editor would leave it.
    QString copy;
    const auto keepCopy = [&] {
        // Allows three times the writing interval. The macro keeps processing events while it
        // waits, so timers still run although this is called from inside a modal dialog's
        // handling.
        QTRY_COMPARE_WITH_TIMEOUT(copiesOfKind().size(), 1, 30000);
        // Setting copy also signals the test body, whose wait further down needs it to be
        // non-empty.
        copy = copiesOfKind().first();
        QVERIFY(QDir().mkpath(crashed));
        // Copied, not moved: the session's own file has to stay under the control of the editor,
        // whose removal of it is checked later.
        QVERIFY(QFile::copy(copy, crashed + QStringLiteral("/0.recovery")));
    };

    QScopedPointer<MainWindow> window(openWindow(true));
    {
        Modals modals(
            { [&](QWidget *modal) {
                 if (auto *editor = qobject_cast<InteractionEditor *>(modal)) {
                     editor->findChild<QComboBox *>("InteractionTypeBox")->setCurrentIndex(1);
                     retype(editor->findChild<QLineEdit *>("rollOverText"),
                            QStringLiteral("Night Door"));
                 } else {
                     // Test Scene runs it modally.
                     QVERIFY(qobject_cast<Scratchpad *>(modal));
                     auto *nuyen = modal->findChild<QSpinBox *>("nuyenBox");
                     nuyen->setFocus();
                     nuyen->selectAll();
                     QTest::keyClicks(nuyen, QStringLiteral("500"));
                 }
                 // Has to come before the reject: closing the interaction editor with its edits
                 // dropped removes the copy.
                 keepCopy();
                 static_cast<QDialog *>(modal)->reject();
             },
              // An interaction's edits are dropped after a question.
              discardEdits });
        if (scratchpad) {
            // The action runs the dialog modally and would not return until it closes. Posted to
            // the event loop, it starts during the wait below, and the test can go on from there.
            QTimer::singleShot(0, window.data(), [&window] {
                windowAction(*window, "actionEdit_Scene_Scratchpad")->trigger();
            });
        } else {
            // A map prop: its interaction is edited through the property dock's button.
            editInteractionsLater(*window);
        }
        // No modal widget alone would be true before the dialog has even opened, so copy must be
        // filled as well. The limit of 40 seconds is longer than the 30 that keepCopy may wait
        // inside.
        QTRY_VERIFY_WITH_TIMEOUT(!copy.isEmpty() && !QApplication::activeModalWidget(), 40000);
        if (scratchpad) {
            // The values outlive the dialog, whose close asked nothing, and so does their copy.
            QCOMPARE(modals.boxes, QStringList());
            QCOMPARE(copiesOfKind(), QStringList { copy });
        } else {
            QCOMPARE(copiesOfKind(), QStringList());
        }
    }
    QVERIFY(!copy.isEmpty());
    window.reset();
    // Ending the window normally removes the session's copy, including the scratchpad's that
    // outlived its dialog. What the next start offers can then come from crashed alone.
    QVERIFY(!QFileInfo::exists(copy));
    // The next start is a new process: the scratchpad's values are gone with the last.
    Scratchpad::resetStatics();

    Modals modals({ [&](QWidget *modal) {
        auto *dialog = qobject_cast<RecoveryDialog *>(modal);
        QVERIFY(dialog);
        // One row, for the one file in crashed; a second would mean that the ended session left
        // something behind.
        QCOMPARE(dialog->table()->rowCount(), 1);
        QVERIFY2(dialog->table()->item(0, 0)->text().startsWith(kind),
                 qPrintable(dialog->table()->item(0, 0)->text()));
        QComboBox *box = dialog->choiceBox(0);
        // Looks the choice up by its data, so the order of the entries in the combo box does not
        // matter.
        box->setCurrentIndex(box->findData(int(RecoveryDialog::Recover)));
        QTest::mouseClick(
            dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
            Qt::LeftButton);
    } });
    window.reset(openWindow(false));
    QPointer<QDialog> editor;
    // The editor opens some time after the window, so the lambda searches the visible top-level
    // widgets again at each poll and leaves the match in editor.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible()
                    && (scratchpad ? qobject_cast<Scratchpad *>(widget) != nullptr
                                   : qobject_cast<InteractionEditor *>(widget) != nullptr))
                    editor = static_cast<QDialog *>(widget);
            }
            return editor != nullptr;
        }(),
        30000);
    // A modal editor would block the main window, and the recovered one is meant to leave it
    // usable.
    QVERIFY(!editor->isModal() && !QApplication::activeModalWidget());
    QVERIFY2(modals.unexpected.isEmpty(), qPrintable(modals.unexpected.join('\n')));
    // Its own copy stands in for the old one.
    QCOMPARE(copiesOfKind().size(), 1);
    // Flushed before looking, so that pending work of the store does not decide whether the old
    // file is still found.
    RecoveryStore::instance()->flush();
    QVERIFY(!QFileInfo::exists(crashed + QStringLiteral("/0.recovery")));

    if (scratchpad) {
        QCOMPARE(editor->findChild<QSpinBox *>("nuyenBox")->value(), 500);
        QVERIFY(Scratchpad::hasUnsavedEdits());
        // The copy follows the next edit.
        auto *nuyen = editor->findChild<QSpinBox *>("nuyenBox");
        nuyen->setFocus();
        nuyen->selectAll();
        QTest::keyClicks(nuyen, QStringLiteral("650"));
        // Returns -1 as long as there is not exactly one copy or it cannot be parsed, so the wait
        // simply tries again. Copies caught in the middle of typing, with 6 or 65, also fail the
        // comparison until 650 is written.
        const auto copiedMoney = [&] {
            const QStringList copies = copiesOfKind();
            if (copies.size() != 1)
                return -1;
            const RecoveryPart part = RecoveryStore::readCopy(copies.first()).parts.value(0);
            // The stored message is split into lead and bytes, and it parses correctly only when
            // both are joined in this order. With no part at all, value(0) gives an empty one and
            // the money reads as 0.
            const QByteArray bytes = part.lead + part.bytes;
            ruravor::ScratchpadDef values;
            return values.ParsePartialFromArray(bytes.constData(), int(bytes.size()))
                ? values.nuyen()
                : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(copiedMoney(), 650, 30000);

        // Test Scene shows this one, not a second dialog over the same values; its Go runs
        // the test.
        QUdpSocket game;
        // Port 0 lets the system pick a free port, which is then handed to the test run, so a game
        // or another test on this machine does not get in the way.
        QVERIFY(game.bind(QHostAddress::LocalHost, 0));
        SceneTestRun::setPort(game.localPort());
        windowAction(*window, "actionEdit_Scene_Scratchpad")->trigger();
        QCOMPARE(window->findChildren<Scratchpad *>(),
                 QList<Scratchpad *> { static_cast<Scratchpad *>(editor.data()) });
        QVERIFY(!QApplication::activeModalWidget());
        QTest::mouseClick(editor->findChild<QToolButton *>("goButton"), Qt::LeftButton);
        // A datagram that has already arrived may bring no further signal, so pending ones are
        // checked before waiting up to 3 seconds.
        const bool received = game.hasPendingDatagrams() || game.waitForReadyRead(3000);
        // Changed before the check, because a failing QVERIFY returns at once and later test runs
        // would keep sending to this test's socket.
        SceneTestRun::setPort(8061);
        QVERIFY(received);
        // The pointer is a QPointer and turns null when Go has closed the dialog and it has been
        // deleted.
        QTRY_VERIFY(!editor);
        const QByteArray bytes = game.receiveDatagram().data();
        ruravor::ScratchpadDef sent;
        QVERIFY(sent.ParseFromArray(bytes.constData(), int(bytes.size())));
        QCOMPARE(sent.nuyen(), 650);
    } else {
        auto *interaction = static_cast<InteractionEditor *>(editor.data());
        auto *type = interaction->findChild<QComboBox *>("InteractionTypeBox");
        QCOMPARE(type->currentIndex(), 1);
        QCOMPARE(interaction->findChild<QLineEdit *>("rollOverText")->text(),
                 QStringLiteral("Night Door"));
        QVERIFY(interaction->hasChanges());
        // One step over the stored interaction, its type with it: Undo goes back, Redo again.
        QUndoStack *edits = DocumentView::of(interaction)->document()->undoStack();
        edits->undo();
        QVERIFY(type->currentIndex() != 1);
        edits->redo();
        QCOMPARE(type->currentIndex(), 1);
        QCOMPARE(interaction->findChild<QLineEdit *>("rollOverText")->text(),
                 QStringLiteral("Night Door"));
        // OK stores the edits into the scene.
        QUndoStack *sceneSteps = window->sceneDocument()->undoStack();
        // Type and text both differ from the stored interaction, yet OK has to add a single step
        // to the scene, so that one Undo there takes back the whole edit.
        const int stepsBefore = sceneSteps->count();
        editor->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY(!editor);
        QCOMPARE(sceneSteps->count(), stepsBefore + 1);
        const PropInstance *crate = nullptr;
        for (PropInstance *prop :
             std::as_const(window->getMapView()->sceneMap()->propInstances())) {
            if (prop->instanceData()->name() == "crate")
                crate = prop;
        }
        QVERIFY(crate);
        QCOMPARE(crate->instanceData()->interactionroot().interaction_info_text(),
                 std::string("Night Door"));
        // Marks the scene's new step as saved, so the window goes without unsaved changes.
        sceneSteps->setClean();
    }
    window.reset();
}

// A crashed session's copy of the scratchpad's values (money 500 for the open scene), made in
// the window's store and kept in crashed; the values are gone again as with their process.
void TestRecoveryKinds::keepScratchpadCopy(MainWindow &window, const QString &crashed)
{
    ScratchpadDocument *pad = Scratchpad::document();
    pad->setPack(window.getActiveProjectId(), window.getActiveProjectPath());
    pad->edit(QStringLiteral("Change Money"), [&window](ruravor::ScratchpadDef &values) {
        values.set_scene_name(window.getActiveScene()->sceneName().toStdString());
        values.set_nuyen(500);
    });
    // Writes the copy immediately instead of waiting for the store's interval.
    pad->recovery()->writeNow();
    const QStringList copies = sessionCopies(
        [](const RecoveryCopy &copy) { return copy.kind == QLatin1String("Scratchpad"); });
    // Checked before first() is called, which is not allowed on an empty list.
    QCOMPARE(copies.size(), 1);
    QVERIFY(QFile::copy(copies.first(), crashed + QStringLiteral("/scratchpad.recovery")));
    // Comes last, because the file has to be taken while the values behind it still exist.
    Scratchpad::resetStatics();
}

// In this process: two prop definitions' and the scratchpad's copies, kept as if their window
// had been killed, open in editors beside the next window at once; none waits for another.
void TestRecoveryKinds::recoveredEditorsOpenTogether()
{
    QTemporaryDir work;
    QVERIFY(prepareExamples(work.path()));
    const QString crashed = RecoveryStore::defaultRoot() + QStringLiteral("/1-crashed");
    Undo undo;
    undo.steps.append([crashed] { QDir(crashed).removeRecursively(); });
    QScopedPointer<MainWindow> window;
    QVERIFY(startWindow(window));
    QVERIFY(QDir().mkpath(crashed));
    const QStringList names { "barrel", "crate" };
    for (const QString &name : names) {
        ContentPack *pack = window->getContentPack();
        ContentPackItem *item =
            pack->itemFromIndex(pack->getItem(name, ruravor::PropDef::descriptor()));
        QVERIFY(item);
        // Edited without an editor and destroyed at the end of each round. The copy must therefore
        // be written and put into crashed within the round; the definition's own file is not
        // saved.
        PropDefDocument document;
        document.setPack(item->packId);
        QString why;
        QVERIFY2(document.load(item->getFilePath(), &why), qPrintable(why));
        document.edit(QStringLiteral("Edit Name"), QString(), [&] {
            document.mutableDefinition()->set_ui_name(("Night " + name).toStdString());
        });
        document.recovery()->writeNow();
        // Selected by title, not by kind, because both definitions have the same kind. For
        // "barrel" the title to find is "Night barrel".
        const QStringList copies = sessionCopies(
            [&name](const RecoveryCopy &copy) { return copy.title == "Night " + name; });
        QCOMPARE(copies.size(), 1);
        QVERIFY(QFile::copy(copies.first(), crashed + '/' + name + ".recovery"));
    }
    keepScratchpadCopy(*window, crashed);
    // The checks in the helper end the helper and not this test, so a failure there has to be
    // picked up here.
    if (QTest::currentTestFailed())
        return;
    window.reset();
    // Two prop definitions and the scratchpad.
    QCOMPARE(QDir(crashed).entryList({ "*.recovery" }, QDir::Files).size(), 3);

    auto modals =
        std::make_unique<Modals>(QList<std::function<void(QWidget *)>> { recoverEveryCopy });
    window.reset(new MainWindow(QString()));
    window->resize(1300, 900);
    window->show();
    // Both editors have to appear without either being closed in between; if one waited for the
    // other, the count would stay at 1 until the time runs out.
    QTRY_COMPARE_WITH_TIMEOUT(window->findChildren<PropEditor *>().size(), 2, 30000);
    QTRY_VERIFY(window->findChild<Scratchpad *>());
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(modals->unexpected.isEmpty(), qPrintable(modals->unexpected.join('\n')));
    // Ended here so that the Modals created further down for the closing questions do not share
    // the work with this one.
    modals.reset();
    QStringList shown;
    for (PropEditor *editor : window->findChildren<PropEditor *>()) {
        QVERIFY(editor->isVisible() && !editor->isModal());
        QVERIFY(editor->isModified());
        shown << propDefName(editor);
    }
    // Sorted because the test does not depend on the order in which the editors were opened.
    shown.sort();
    QCOMPARE(shown, QStringList({ "Night barrel", "Night crate" }));
    QPointer<Scratchpad> pad = window->findChild<Scratchpad *>();
    QVERIFY(pad->isVisible() && !pad->isModal());
    QCOMPARE(pad->findChild<QSpinBox *>("nuyenBox")->value(), 500);
    // Each takes edits while the others are open, each on its own document.
    for (PropEditor *editor : window->findChildren<PropEditor *>()) {
        // Counted per editor just before typing: an edit that landed on the other editor's
        // document would leave this count unchanged.
        const int steps = editor->undoStack()->count();
        editor->activateWindow();
        // Key presses go to the focus widget of the active window, so typing has to wait until
        // this editor is active.
        QVERIFY(QTest::qWaitForWindowActive(editor));
        auto *sheet = editor->findChild<QtTreePropertyBrowser *>("propertyBrowser");
        typeIntoRow(sheet, propertyRow(editor, "propertyBrowser", QStringLiteral("Name")),
                    QStringLiteral("Dawn"));
        QCOMPARE(propDefName(editor), QStringLiteral("Dawn"));
        QCOMPARE(editor->undoStack()->count(), steps + 1);
    }
    {
        QUndoStack *steps = Scratchpad::document()->undoStack();
        const int before = steps->count();
        pad->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(pad));
        auto *nuyen = pad->findChild<QSpinBox *>("nuyenBox");
        nuyen->setFocus();
        nuyen->selectAll();
        QTest::keyClicks(nuyen, QStringLiteral("650"));
        QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 650);
        // Three key presses turn 500 into 650 and still make one undo step.
        QCOMPARE(steps->count(), before + 1);
    }
    // The old copies went once the editors had copies of their own.
    RecoveryStore::instance()->flush();
    QCOMPARE(QDir(crashed).entryList({ "*.recovery" }, QDir::Files), QStringList());
    // Closed discarding, each prop editor goes with its document; the scratchpad's close asks
    // nothing and keeps the values.
    for (PropEditor *editor : window->findChildren<PropEditor *>()) {
        // A new one for each editor, since each close brings its own question to answer.
        Modals discard({ discardEdits });
        QVERIFY(editor->close());
        QVERIFY2(discard.unexpected.isEmpty(), qPrintable(discard.unexpected.join('\n')));
    }
    {
        // Has no answers to give, so a box that does appear is reported as unexpected.
        Modals none;
        QVERIFY(pad->close());
        QVERIFY2(none.unexpected.isEmpty(), qPrintable(none.unexpected.join('\n')));
    }
    QTRY_VERIFY(window->findChildren<PropEditor *>().isEmpty() && !pad);
    QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 650);
    QVERIFY(Scratchpad::hasUnsavedEdits());
    window.reset();
}

void TestRecoveryKinds::recoveredEditorAsksBeforeTheWindowCloses_data()
{
    QTest::addColumn<QString>("kind");
    // Whether the recovered editor is still open as the window closes.
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("answer");
    const QList<QPair<const char *, bool>> cases = { { "Topic", true },
                                                     { "Scratchpad", true },
                                                     { "Scratchpad closed", false } };
    // Three cases with three answers give nine rows. The kind is the name's first word, so
    // "Scratchpad closed" runs as kind "Scratchpad" with open false, while the row title keeps the
    // full name.
    for (const auto &[name, open] : cases) {
        const QString kind = QString::fromLatin1(name).section(QLatin1Char(' '), 0, 0);
        QTest::addRow("%s: Cancel keeps both", name) << kind << open << int(QMessageBox::Cancel);
        QTest::addRow("%s: Save writes the file", name) << kind << open << int(QMessageBox::Save);
        QTest::addRow("%s: Discard drops the copy", name)
            << kind << open << int(QMessageBox::Discard);
    }
}

// In this process: a topic's or the scratchpad's copy, kept as if its window had been killed,
// opens in an editor beside the next window, which stays usable; closing the window asks about
// the editor first. The scratchpad's values outlive its dialog: closed, it asked nothing, and
// the window asks about them.
void TestRecoveryKinds::recoveredEditorAsksBeforeTheWindowCloses()
{
    QFETCH(QString, kind);
    QFETCH(bool, open);
    QFETCH(int, answer);
    const bool scratchpad = kind == QLatin1String("Scratchpad");
    QTemporaryDir work;
    QVERIFY(prepareExamples(work.path()));
    const QString crashed = RecoveryStore::defaultRoot() + QStringLiteral("/1-crashed");
    Undo undo;
    undo.steps.append([crashed] { QDir(crashed).removeRecursively(); });
    QScopedPointer<MainWindow> window;
    QVERIFY(startWindow(window));
    QVERIFY(QDir().mkpath(crashed));
    const QString scratchFolder = storyIn(work.path()) + QStringLiteral("/data/scratchpad");
    QString topicFile;
    QByteArray savedBytes;
    if (scratchpad) {
        keepScratchpadCopy(*window, crashed);
        if (QTest::currentTestFailed())
            return;
    } else {
        ContentPack *pack = window->getContentPack();
        ContentPackItem *item =
            pack->itemFromIndex(pack->getItem("dockside", ruravor::Topic::descriptor()));
        QVERIFY(item);
        topicFile = item->getFilePath();
        // Kept for the end of the test: after Cancel or Discard the topic file must match these
        // bytes exactly, not just parse to the same values.
        savedBytes = readFile(topicFile);
        TopicDocument document;
        document.setPack(item->packId);
        QString why;
        QVERIFY2(document.load(topicFile, &why), qPrintable(why));
        document.setField(TopicDocument::Title, QStringLiteral("Night Docks"));
        document.recovery()->writeNow();
        const QStringList copies = sessionCopies(
            [](const RecoveryCopy &copy) { return copy.kind == QLatin1String("Topic"); });
        QCOMPARE(copies.size(), 1);
        QVERIFY(QFile::copy(copies.first(), crashed + QStringLiteral("/topic.recovery")));
    }
    window.reset();
    const auto copiesOfKind = [&kind] {
        return sessionCopies([&kind](const RecoveryCopy &copy) { return copy.kind == kind; });
    };
    // What the editor shows of the copy, and whether it holds it unsaved.
    const auto showsTheEdits = [&](QDialog *editor) {
        if (scratchpad) {
            QCOMPARE(editor->findChild<QSpinBox *>("nuyenBox")->value(), 500);
            QVERIFY(Scratchpad::hasUnsavedEdits());
        } else {
            QCOMPARE(editor->findChild<QLineEdit *>("titleLineEdit")->text(),
                     QStringLiteral("Night Docks"));
            QVERIFY(static_cast<TopicEditorDialog *>(editor)->isModified());
        }
    };

    auto modals =
        std::make_unique<Modals>(QList<std::function<void(QWidget *)>> { recoverEveryCopy });
    window.reset(new MainWindow(QString()));
    window->resize(1300, 900);
    window->show();
    QPointer<QDialog> editor;
    QTRY_VERIFY_WITH_TIMEOUT((editor = scratchpad
                                  ? static_cast<QDialog *>(window->findChild<Scratchpad *>())
                                  : window->findChild<TopicEditorDialog *>())
                                 != nullptr,
                             30000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(modals->unexpected.isEmpty(), qPrintable(modals->unexpected.join('\n')));
    modals.reset();
    QVERIFY(editor->isVisible() && !editor->isModal());
    showsTheEdits(editor);
    QCOMPARE(copiesOfKind().size(), 1);
    if (!open) {
        Modals none;
        // Escape closes the dialog the way a user would. The values and their single copy must
        // remain, so that the window still has something to ask about.
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!editor);
        QVERIFY2(none.unexpected.isEmpty(), qPrintable(none.unexpected.join('\n')));
        QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 500);
        QCOMPARE(copiesOfKind().size(), 1);
    }

    // The editor's question comes first; the unedited scene asks nothing. The scratchpad's
    // Save asks the file's name next.
    bool closed = false;
    QString asked;
    {
        QList<std::function<void(QWidget *)>> answers { [answer, &asked](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box && box->button(QMessageBox::StandardButton(answer)));
            // Read before the click, since the box may be gone once it has been answered.
            asked = box->text();
            box->button(QMessageBox::StandardButton(answer))->click();
        } };
        if (scratchpad && answer == QMessageBox::Save)
            answers.append([](QWidget *modal) {
                auto *name = modal->findChild<QLineEdit *>("inputBox");
                QVERIFY(name);
                retype(name, QStringLiteral("night"));
                modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            });
        Modals close(answers);
        // Runs the questions inside this call and returns false if the window refused to close,
        // which is what Cancel must lead to.
        closed = window->close();
        QVERIFY2(close.unexpected.isEmpty(), qPrintable(close.unexpected.join('\n')));
    }
    if (scratchpad) {
        QCOMPARE(asked,
                 QStringLiteral("Are you sure you want to discard unsaved changes to the "
                                "scratchpad \"dockside\"?"));
    }
    const QString scratchFile = scratchFolder + QStringLiteral("/night.scratch.txt");
    if (answer == QMessageBox::Cancel) {
        QVERIFY(!closed);
        QVERIFY(window->isVisible());
        // With the dialog closed earlier, editor is null and the left side is false, which equals
        // open being false; an editor still open must also still be visible.
        QCOMPARE(editor && editor->isVisible(), open);
        if (editor) {
            showsTheEdits(editor);
        } else {
            QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 500);
            QVERIFY(Scratchpad::hasUnsavedEdits());
        }
        QCOMPARE(copiesOfKind().size(), 1);
        if (scratchpad)
            QVERIFY(!QFileInfo::exists(scratchFile));
        else
            QCOMPARE(readFile(topicFile), savedBytes);
        // The topic editor still holds its edits after Cancel and is closed with them discarded
        // before the window is destroyed. The scratchpad's values are left to cleanup().
        if (!scratchpad) {
            Modals discard({ discardEdits });
            QVERIFY(editor->close());
        }
    } else {
        QVERIFY(closed);
        // The editor may be deleted a little after the window has closed, so its end is waited
        // for.
        QTRY_VERIFY(!editor);
        // Saved or discarded: no copy is left to recover.
        QCOMPARE(copiesOfKind(), QStringList());
        if (scratchpad) {
            QVERIFY(!Scratchpad::hasUnsavedEdits());
            if (answer == QMessageBox::Save) {
                ruravor::ScratchpadDef onDisk;
                // The file carries the name typed into the second box, and its text is parsed to
                // show that the recovered values were written, not just that a file appeared.
                QVERIFY(google::protobuf::TextFormat::ParseFromString(
                    readFile(scratchFile).toStdString(), &onDisk));
                QCOMPARE(onDisk.nuyen(), 500);
            } else {
                // A folder that does not exist lists as empty too, so this holds whether or not
                // the scratchpad folder was ever created.
                QCOMPARE(QDir(scratchFolder).entryList(QDir::Files), QStringList());
                // Discarding goes back to values without money, not to the recovered 500.
                QCOMPARE(Scratchpad::activeScratchpad()->nuyen(), 0);
            }
        } else {
            ruravor::Topic onDisk;
            // Parsed for both answers, so the topic file has to be readable after a discard as
            // well as after a save.
            QVERIFY(google::protobuf::TextFormat::ParseFromString(readFile(topicFile).toStdString(),
                                                                  &onDisk));
            if (answer == QMessageBox::Save) {
                QCOMPARE(onDisk.title(), std::string("Night Docks"));
            } else {
                QCOMPARE(readFile(topicFile), savedBytes);
            }
        }
    }
    window.reset();
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc file has
// to be included at the end.
QTEST_MAIN(TestRecoveryKinds)
#include "tst_recoverykinds.moc"
