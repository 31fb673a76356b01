// A file of each kind renamed from its dock while the dockside scene is open; another program
// then meets the renamed file (changes it, deletes it, or its folder cannot be written) and
// the rename is undone with each box answered by its default: another program's change is
// kept under the old name, and an Undo that cannot move the files leaves the history where it
// stood.
#include "appfixtures.h"
#include "assetlibraryview.h"
#include "contentbrowserview.h"
#include "contentfile.h"
#include "contentpackvalidation.h"
#include "dialogscript.h"
#include "documentcontroller.h"
#include "documentregistry.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "savefailure.h"
#include "scenedocument.h"
#include "storydataview.h"
#include "testfiles.h"

#include <memory>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

class TestRenameUndoOutside : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void undoAfterOutside_data();
    void undoAfterOutside();
    void jumpPastFailedUndo();
    void partUndoFails();

private:
    // Rename... of the file's row in the dock, the name typed and the question answered Yes.
    void renameInDock(ContentBrowserView *dock, const QString &path, const QString &newName);
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestRenameUndoOutside::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestRenameUndoOutside::cleanup()
{
    DocumentRegistry::instance()->fileSteps()->clear();
    m_window.reset();
    resetWindowTestState();
}

void TestRenameUndoOutside::undoAfterOutside_data()
{
    QTest::addColumn<QString>("dockName");
    QTest::addColumn<QString>("oldFile"); // below examples/
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("mine"); // a line of the file another program changes...
    QTest::addColumn<QString>("theirs"); // ...to this
    QTest::addColumn<QString>("how");

    struct Kind
    {
        const char *name, *dock, *file, *newName, *mine, *theirs;
    };
    const QList<Kind> kinds {
        { "open scene", "story", "story/data/scenes/dockside.qvt.txt", "wharf",
          "name: \"Guard Warns\"", "name: \"Their Guard Warns\"" },
        { "open scene's map", "story", "story/data/maps/dockside.qvm.txt", "quay",
          "description: \"A stretch", "description: \"Their stretch" },
        { "closed map", "story", "story/data/maps/pier.qvm.txt", "jetty",
          "description: \"A stretch", "description: \"Their stretch" },
        { "quest item", "story", "story/data/items/harbor_pass.item.txt", "pier_pass",
          "name: \"Harbor Pass\"", "name: \"Their Pass\"" },
        { "topic", "story", "story/data/topics/dockside.topic.txt", "pier", "title: \"The Docks\"",
          "title: \"Their Docks\"" },
        { "prop definition", "assets", "base/data/props/crate.pb.txt", "cargo_crate",
          "ui_name: \"Crate\"", "ui_name: \"Their Crate\"" },
        { "character", "assets", "story/data/chars/dock_guard.ch_inst.txt", "night_guard",
          "char_name: \"Dock Guard\"", "char_name: \"Their Guard\"" },
    };
    for (const Kind &kind : kinds) {
        const bool open = QByteArray(kind.name).startsWith("open scene");
        for (const char *how : { "unchanged", "changed", "deleted", "read-only" }) {
            // The open scene reads another program's change or deletion in with its history
            // cleared, the rename's step with it: those rows wait for a reload that keeps it.
            if (open && QByteArray(how) != "unchanged" && QByteArray(how) != "read-only")
                continue;
            QTest::addRow("%s, %s", kind.name, how)
                << kind.dock << kind.file << kind.newName << kind.mine << kind.theirs << how;
        }
    }
}

void TestRenameUndoOutside::undoAfterOutside()
{
    QFETCH(QString, dockName);
    QFETCH(QString, oldFile);
    QFETCH(QString, newName);
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(QString, how);

    m_work.reset(new QTemporaryDir);
    const QString examples = m_work->path() + "/examples";
    QVERIFY(useExamplePacks(DUSKWIREL_SOURCE_DIR, examples));
    // A closed map beside the open scene's.
    QByteArray pier = readFile(examples + "/story/data/maps/dockside.qvm.txt");
    pier.replace("name: \"dockside\"", "name: \"pier\"");
    QVERIFY(writeFile(examples + "/story/data/maps/pier.qvm.txt", pier));

    const QString oldPath = examples + '/' + oldFile;
    const QString newPath = QFileInfo(oldPath).path() + '/' + newName + '.'
        + QFileInfo(oldPath).fileName().section('.', 1);
    const QByteArray before = readFile(oldPath);
    QVERIFY2(before.contains(mine.toUtf8()), before.constData());

    m_window.reset(new MainWindow(QString()));
    m_window->resize(1300, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    QVERIFY(m_window->getActiveScene());
    ContentBrowserView *dock = dockName == "assets"
        ? static_cast<ContentBrowserView *>(
            m_window->findChild<AssetLibraryView *>(QStringLiteral("assetLibraryView")))
        : m_window->findChild<StoryDataView *>(QStringLiteral("storyDataView"));
    QVERIFY(dock);
    QTRY_VERIFY(dockRowOf(dock, oldPath).isValid());
    {
        std::unique_ptr<QMenu> menu(dock->createContextMenu(dockRowOf(dock, oldPath)));
        QAction *rename = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->objectName() == QLatin1String("actionRename"))
                rename = action;
        }
        QVERIFY(rename);
        DialogScript script(
            { DialogScript::typeAndAccept(newName), DialogScript::press(QStringLiteral("Yes")) });
        rename->trigger();
        QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
    }
    QVERIFY(QFileInfo::exists(newPath));
    QVERIFY(!QFileInfo::exists(oldPath));
    const QByteArray renamed = readFile(newPath);

    // The history the rename went to: the docks' own, or the open scene's when the file was
    // the scene's.
    QUndoStack *steps = DocumentRegistry::instance()->fileSteps();
    if (!steps->canUndo() || !steps->undoText().startsWith(QLatin1String("Rename")))
        steps = m_window->sceneDocument()->undoStack();
    QVERIFY2(steps->undoText().startsWith(QLatin1String("Rename")), qPrintable(steps->undoText()));
    const int index = steps->index();

    std::unique_ptr<SaveFailure> failure;
    if (how == "changed") {
        QTest::qWait(20);
        QByteArray changed = renamed;
        changed.replace(mine.toUtf8(), theirs.toUtf8());
        QVERIFY(changed != renamed);
        QVERIFY(writeFile(newPath, changed));
    } else if (how == "deleted") {
        QVERIFY(QFile::remove(newPath));
    } else if (how == "read-only") {
        failure = std::make_unique<SaveFailure>(how, newPath);
        if (!failure->ready())
            QSKIP(qPrintable(failure->skipReason()));
    }
    // As the window does when it comes to the front.
    ModalWatcher seen;
    DocumentController::instance()->checkFiles();
    QCoreApplication::processEvents();
    const QStringList beforeUndo = seen.boxes;
    const QString readIn = QStringLiteral("after reading in: index %1 of %2 (was %3), next undo "
                                          "\"%4\", modified %5")
                               .arg(steps->index())
                               .arg(steps->count())
                               .arg(index)
                               .arg(steps->undoText())
                               .arg(m_window->sceneDocument()->isModified());
    // Edit > Undo until the rename is taken back (a document that read the change in holds
    // that as a step above it).
    QStringList undoneTexts;
    while (steps->index() >= index && steps->canUndo()) {
        undoneTexts << steps->undoText();
        const int at = steps->index();
        steps->undo();
        QCoreApplication::processEvents();
        if (steps->index() == at)
            break;
    }
    failure.reset();

    const QString state = readIn + "\nundone: " + undoneTexts.join(" / ")
        + "\nboxes: " + seen.boxes.join('\n') + "\nold file: "
        + QString::fromUtf8(QFileInfo::exists(oldPath) ? readFile(oldPath) : "(none)").left(400)
        + "\nnew file: "
        + QString::fromUtf8(QFileInfo::exists(newPath) ? readFile(newPath) : "(none)").left(400);
    const QStringList undoBoxes = seen.boxes.mid(beforeUndo.size());
    if (how == "read-only") {
        QVERIFY2(undoBoxes.size() == 1
                     && undoBoxes.at(0).contains("The rename could not be undone or redone."),
                 qPrintable(state));
        QCOMPARE(readFile(newPath), renamed);
        QVERIFY(!QFileInfo::exists(oldPath));
        QCOMPARE(steps->index(), index);
        return;
    }
    if (how == "changed")
        QVERIFY2(undoBoxes.size() == 1
                     && undoBoxes.at(0).startsWith("Files Changed Since the Rename | "),
                 qPrintable(state));
    else
        QVERIFY2(undoBoxes.isEmpty(), qPrintable(state));
    QVERIFY2(!QFileInfo::exists(newPath), qPrintable(state));
    QVERIFY2(QFileInfo::exists(oldPath), qPrintable(state));
    if (how == "changed")
        QVERIFY2(readFile(oldPath).contains(theirs.toUtf8()), qPrintable(state));
    else
        QVERIFY2(readFile(oldPath) == before, qPrintable(state));
    QVERIFY2(steps->index() == index - 1, qPrintable(state));

    // Saving the open scene now writes what the files hold, asking nothing.
    ModalWatcher save;
    windowAction(*m_window, "actionSave")->trigger();
    QCoreApplication::processEvents();
    QVERIFY2(save.boxes.isEmpty(), qPrintable(save.boxes.join('\n')));
    if (how == "changed")
        QVERIFY2(readFile(oldPath).contains(theirs.toUtf8()), qPrintable(state));
    QVERIFY2(ValidateContentPack(examples + "/story", false), qPrintable(GetErrorLog()));
}

void TestRenameUndoOutside::renameInDock(ContentBrowserView *dock, const QString &path,
                                         const QString &newName)
{
    QTRY_VERIFY(dockRowOf(dock, path).isValid());
    std::unique_ptr<QMenu> menu(dock->createContextMenu(dockRowOf(dock, path)));
    QAction *rename = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("actionRename"))
            rename = action;
    }
    QVERIFY(rename);
    DialogScript script(
        { DialogScript::typeAndAccept(newName), DialogScript::press(QStringLiteral("Yes")) });
    rename->trigger();
    QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
}

// Two renames on the docks' history; the Undo History clicked two rows back while the later
// rename's folder cannot be written: the failed Undo holds the history where it stood, and the
// earlier rename is not taken back under it.
void TestRenameUndoOutside::jumpPastFailedUndo()
{
    m_work.reset(new QTemporaryDir);
    const QString examples = m_work->path() + "/examples";
    QVERIFY(useExamplePacks(DUSKWIREL_SOURCE_DIR, examples));
    const QString topic = examples + "/story/data/topics/dockside.topic.txt";
    const QString topicRenamed = examples + "/story/data/topics/pier.topic.txt";
    const QString item = examples + "/story/data/items/harbor_pass.item.txt";
    const QString itemRenamed = examples + "/story/data/items/pier_pass.item.txt";
    m_window.reset(new MainWindow(QString()));
    m_window->resize(1300, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    auto *dock = m_window->findChild<StoryDataView *>(QStringLiteral("storyDataView"));
    QVERIFY(dock);
    renameInDock(dock, topic, "pier");
    if (QTest::currentTestFailed())
        return;
    renameInDock(dock, item, "pier_pass");
    if (QTest::currentTestFailed())
        return;
    QUndoStack *steps = DocumentRegistry::instance()->fileSteps();
    QVERIFY2(steps->undoText().startsWith("Rename"), qPrintable(steps->undoText()));
    QVERIFY2(steps->text(steps->index() - 2).startsWith("Rename"),
             qPrintable(steps->text(steps->index() - 2)));
    const int index = steps->index();

    auto failure = std::make_unique<SaveFailure>(QStringLiteral("read-only"), itemRenamed);
    if (!failure->ready())
        QSKIP(qPrintable(failure->skipReason()));
    ModalWatcher seen;
    steps->setIndex(index - 2);
    QCoreApplication::processEvents();
    failure.reset();
    const QString state = QStringLiteral("index %1 of %2 (was %3); topic renamed: %4; item "
                                         "renamed: %5; boxes: %6")
                              .arg(steps->index())
                              .arg(steps->count())
                              .arg(index)
                              .arg(QFileInfo::exists(topicRenamed) ? "yes" : "no")
                              .arg(QFileInfo::exists(itemRenamed) ? "yes" : "no")
                              .arg(seen.boxes.join(" / "));
    QVERIFY2(QFileInfo::exists(itemRenamed), qPrintable(state));
    // The history shows what the files hold: the item's rename still done.
    QVERIFY2(steps->index() == index, qPrintable(state));
    QVERIFY2(QFileInfo::exists(topicRenamed), qPrintable(state));
}

// The quest item renamed from the dock; the open scene, which names it, took the new name as a
// step of its own. Its Undo there, while the items' folder cannot be written: the failure is
// told, the files stay renamed, and the scene's history and content stay on the renamed side.
void TestRenameUndoOutside::partUndoFails()
{
    m_work.reset(new QTemporaryDir);
    const QString examples = m_work->path() + "/examples";
    QVERIFY(useExamplePacks(DUSKWIREL_SOURCE_DIR, examples));
    const QString item = examples + "/story/data/items/harbor_pass.item.txt";
    const QString itemRenamed = examples + "/story/data/items/pier_pass.item.txt";
    m_window.reset(new MainWindow(QString()));
    m_window->resize(1300, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    auto *dock = m_window->findChild<StoryDataView *>(QStringLiteral("storyDataView"));
    QVERIFY(dock);
    SceneDocument *scene = m_window->sceneDocument();
    renameInDock(dock, item, "pier_pass");
    if (QTest::currentTestFailed())
        return;
    QUndoStack *steps = scene->undoStack();
    QVERIFY2(scene->isModified() && steps->undoText().startsWith("Rename"),
             qPrintable(steps->undoText()));
    const int index = steps->index();
    auto failure = std::make_unique<SaveFailure>(QStringLiteral("read-only"), itemRenamed);
    if (!failure->ready())
        QSKIP(qPrintable(failure->skipReason()));
    ModalWatcher seen;
    windowAction(*m_window, "actionUndo")->trigger();
    QCoreApplication::processEvents();
    failure.reset();
    QCOMPARE(seen.boxes.size(), 1);
    QVERIFY2(seen.boxes.first().contains("The rename could not be undone or redone."),
             qPrintable(seen.boxes.first()));
    QVERIFY(QFileInfo::exists(itemRenamed));
    QVERIFY(!QFileInfo::exists(item));
    QCOMPARE(steps->index(), index);
    QVERIFY(scene->isModified());
    // Redo has nothing to do; Undo, with the folder writable again, takes the rename back.
    windowAction(*m_window, "actionUndo")->trigger();
    QCoreApplication::processEvents();
    QVERIFY(QFileInfo::exists(item));
    QVERIFY(!QFileInfo::exists(itemRenamed));
    QCOMPARE(steps->index(), index - 1);
}

QTEST_MAIN(TestRenameUndoOutside)
#include "tst_renameundooutside.moc"
