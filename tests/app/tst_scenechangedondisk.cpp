// Another program changes the open scene's file or its map's while the window shows it: a bar
// over the map says so without a click; an unedited scene reads its files again by itself, an
// edited one is offered Reload and Keep Mine, a touch or a change put back is no change, and a
// deleted file is written again by the next Save.
#include "appfixtures.h"
#include "dialogscript.h"
#include "documentchangebar.h"
#include "documentcontroller.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"
#include "testfiles.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

class TestSceneChangedOnDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void changeOnDisk_data();
    void changeOnDisk();

private:
    QString story(const QString &relative) const
    {
        return m_work->path() + "/examples/story/" + relative;
    }
    QString scene() const { return story("data/scenes/dockside.qvt.txt"); }
    QString map() const { return story("data/maps/dockside.qvm.txt"); }
    SceneDocument *document() const { return m_window->sceneDocument(); }
    DocumentChangeBar *bar() const
    {
        return m_window->centralWidget()->findChild<DocumentChangeBar *>("documentChangeBar");
    }
    QString sceneTitle() const { return document()->sceneModel()->settings().sceneTitle; }
    QString mapDescription() const
    {
        ruravor::MapDef written;
        document()->sceneMap()->writeMapDef(&written, false);
        return QString::fromStdString(written.description());
    }
    void editScene()
    {
        editSceneSettings(document(), [](SceneSettings &settings) {
            settings.sceneSubtitle = QStringLiteral("Mine");
        });
    }

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestSceneChangedOnDisk::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestSceneChangedOnDisk::init()
{
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window, QSize(900, 700),
                              { { "firstStartup", false } }));
    QVERIFY(m_window->getMapView());
}

void TestSceneChangedOnDisk::cleanup()
{
    m_window.reset();
    resetWindowTestState();
}

void TestSceneChangedOnDisk::changeOnDisk_data()
{
    QTest::addColumn<bool>("ofMap");
    QTest::addColumn<QString>("change"); // "changed", "touched", "changed and put back", "deleted"
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("answer"); // on the bar: "Reload", "Keep Mine", or none

    for (const bool ofMap : { false, true }) {
        const char *file = ofMap ? "map" : "scene";
        QTest::addRow("%s changed, unedited", file) << ofMap << "changed" << false << "";
        QTest::addRow("%s changed, edited, Reload", file) << ofMap << "changed" << true << "Reload";
        QTest::addRow("%s changed, edited, Keep Mine", file)
            << ofMap << "changed" << true << "Keep Mine";
        for (const bool edited : { false, true }) {
            const char *how = edited ? "edited" : "unedited";
            QTest::addRow("%s touched, %s", file, how) << ofMap << "touched" << edited << "";
            QTest::addRow("%s changed and put back, %s", file, how)
                << ofMap << "changed and put back" << edited << "";
            QTest::addRow("%s deleted, %s", file, how) << ofMap << "deleted" << edited << "";
        }
    }
}

void TestSceneChangedOnDisk::changeOnDisk()
{
    QFETCH(bool, ofMap);
    QFETCH(QString, change);
    QFETCH(bool, edited);
    QFETCH(QString, answer);

    QVERIFY(bar());
    QVERIFY(!bar()->isVisible());
    if (edited)
        editScene();
    QCOMPARE(document()->isModified(), edited);
    const int steps = document()->undoStack()->count();

    const QString file = ofMap ? map() : scene();
    const QByteArray before = readFile(file);
    const QByteArray from = ofMap ? "A stretch of quay" : "scene_title: \"Dockside\"";
    const QByteArray to = ofMap ? "Their quay" : "scene_title: \"Theirs\"";
    QVERIFY(before.contains(from));
    QByteArray theirs = before;
    theirs.replace(from, to);
    if (change == "changed") {
        QVERIFY(writeFile(file, theirs));
        // Seen without a click: the watch tells the window.
        QTRY_VERIFY(bar()->isVisible());
    } else if (change == "touched") {
        QVERIFY(writeFile(file, before));
    } else if (change == "changed and put back") {
        QVERIFY(writeFile(file, theirs));
        QVERIFY(writeFile(file, before));
    } else {
        QVERIFY(QFile::remove(file));
    }
    // The window comes to the front again.
    QTest::qWait(50);
    DocumentController::instance()->checkFiles();

    const QString theirTitle = ofMap ? QStringLiteral("Dockside") : QStringLiteral("Theirs");
    const QString theirMap =
        ofMap ? QStringLiteral("Their quay") : QStringLiteral("A stretch of quay");
    if (change == "touched" || change == "changed and put back") {
        QVERIFY(!bar()->isVisible());
        QCOMPARE(document()->isModified(), edited);
        QCOMPARE(document()->undoStack()->count(), steps);
        QCOMPARE(sceneTitle(), QStringLiteral("Dockside"));
        return;
    }
    QVERIFY(bar()->isVisible());
    const auto *reload = bar()->findChild<QPushButton *>("reloadButton");
    const auto *keep = bar()->findChild<QPushButton *>("keepMineButton");
    if (change == "deleted") {
        QVERIFY(bar()->text().contains("deleted"));
        QVERIFY(document()->isModified());
        // Save writes it again, asking nothing.
        DialogScript none({});
        QVERIFY(m_window->saveScene());
        QCOMPARE(none.shown(), 0);
        QVERIFY(QFile::exists(file));
        QVERIFY(!document()->isModified());
        QVERIFY(!bar()->isVisible());
        return;
    }
    if (!edited) {
        // Read again by itself: their content, no history, said in the bar.
        QVERIFY(bar()->text().contains("read again"));
        QVERIFY(!reload->isVisible() && !keep->isVisible());
        QCOMPARE(sceneTitle(), theirTitle);
        QVERIFY2(mapDescription().startsWith(theirMap), qPrintable(mapDescription()));
        QVERIFY(!document()->isModified());
        QCOMPARE(document()->undoStack()->count(), 0);
        QVERIFY(m_window->getMapView());
        return;
    }
    QCOMPARE(bar()->text(), QStringLiteral("The file was changed on disk."));
    QVERIFY(reload->isVisible() && keep->isVisible());
    // Nothing is read until the user says so.
    QCOMPARE(sceneTitle(), QStringLiteral("Dockside"));
    QVERIFY(document()->isModified());
    {
        // Reload asks first: the edits go.
        DialogScript question({ DialogScript::press("Reload") });
        QTest::mouseClick(const_cast<QPushButton *>(answer == "Reload" ? reload : keep),
                          Qt::LeftButton);
        QCOMPARE(question.shown(), answer == "Reload" ? 1 : 0);
    }
    QVERIFY(!bar()->isVisible());
    if (answer == "Reload") {
        QCOMPARE(sceneTitle(), theirTitle);
        QVERIFY2(mapDescription().startsWith(theirMap), qPrintable(mapDescription()));
        QCOMPARE(document()->sceneModel()->settings().sceneSubtitle, QStringLiteral("After dark"));
        QVERIFY(!document()->isModified());
        QVERIFY(m_window->getMapView());
        // One step, which Undo takes back to the edits.
        QCOMPARE(document()->undoStack()->undoText(), QStringLiteral("Reload from Disk"));
        document()->undoStack()->undo();
        QCOMPARE(document()->sceneModel()->settings().sceneSubtitle, QStringLiteral("Mine"));
        QCOMPARE(sceneTitle(), QStringLiteral("Dockside"));
        QVERIFY(document()->isModified());
        return;
    }
    // Kept: the edit stays, and the next save writes over their change without asking.
    QCOMPARE(document()->sceneModel()->settings().sceneSubtitle, QStringLiteral("Mine"));
    QVERIFY(document()->isModified());
    DialogScript none({});
    QVERIFY(m_window->saveScene());
    QCOMPARE(none.shown(), 0);
    QVERIFY(!readFile(file).contains(to));
    QVERIFY(readFile(scene()).contains("scene_subtitle: \"Mine\""));
}

QTEST_MAIN(TestSceneChangedOnDisk)
#include "tst_scenechangedondisk.moc"
