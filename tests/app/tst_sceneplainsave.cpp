// File > Save of an open scene (not Save As) through the window on the example packs: it asks
// before writing over a scene or map file that changed on disk since it was read, names another
// source of the same output first, and leaves the names index current.
#include "appfixtures.h"
#include "contentindex.h"
#include "dialogscript.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestScenePlainSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void changedOnDisk_data();
    void changedOnDisk();
    void unchangedFilesAskNothing();
    void anotherSourceOfTheOutput_data();
    void anotherSourceOfTheOutput();

private:
    QString story(const QString &relative) const
    {
        return m_work->path() + "/examples/story/" + relative;
    }
    QString scene() const { return story("data/scenes/dockside.qvt.txt"); }
    QString map() const { return story("data/maps/dockside.qvm.txt"); }
    void save() { windowAction(*m_window, "actionSave")->trigger(); }

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestScenePlainSave::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestScenePlainSave::init()
{
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window, QSize(),
                              { { "firstStartup", false } }));
    QVERIFY(m_window->getMapView());
}

void TestScenePlainSave::cleanup()
{
    m_window.reset();
    resetWindowTestState();
}

void TestScenePlainSave::changedOnDisk_data()
{
    QTest::addColumn<bool>("ofMap");
    QTest::addColumn<QString>("change"); // "changed", "deleted", "renamed"
    QTest::addColumn<QString>("answer");

    for (const bool ofMap : { false, true }) {
        for (const char *change : { "changed", "deleted", "renamed" }) {
            for (const char *answer : { "Cancel", "Save" }) {
                QTest::addRow("%s %s, %s", ofMap ? "map" : "scene", change, answer)
                    << ofMap << QString(change) << QString(answer);
            }
        }
    }
}

void TestScenePlainSave::changedOnDisk()
{
    QFETCH(bool, ofMap);
    QFETCH(QString, change);
    QFETCH(QString, answer);

    const QString file = ofMap ? map() : scene();
    const QString other = ofMap ? scene() : map();
    const QByteArray original = readFile(file);
    if (change == "changed")
        writeFile(file, original + "\n# edited elsewhere\n");
    else if (change == "deleted")
        QVERIFY(QFile::remove(file));
    else
        QVERIFY(QFile::rename(file, file + ".old"));
    // The index has seen the change before the save: a deleted file is gone from it.
    ContentIndex::instance()->readAllReferences();
    const QByteArray before = readFile(file);
    const QByteArray otherBefore = readFile(other);

    DialogScript script({ DialogScript::press(answer) });
    save();
    QVERIFY(script.done());
    const QString question = script.texts().value(0);
    QVERIFY2(
        question.startsWith("File Changed on Disk")
            // The file by its path in its pack, as every question names it.
            && question.contains(
                QDir::toNativeSeparators(file.mid(file.lastIndexOf(QLatin1String("/data/")) + 1)))
            && !question.contains(QDir::toNativeSeparators(file))
            && question.contains(change == "changed" ? "was changed" : "was renamed or deleted"),
        qPrintable(question));

    if (answer == "Cancel") {
        // Nothing written: neither the file asked about nor the other one.
        QCOMPARE(QFile::exists(file), change == "changed");
        QCOMPARE(readFile(file), before);
        QCOMPARE(readFile(other), otherBefore);
        return;
    }
    // Written again as the document holds it; the index knows the file and what it names.
    QVERIFY(QFile::exists(file));
    QVERIFY(!readFile(file).contains("edited elsewhere"));
    ContentIndex *index = ContentIndex::instance();
    QVERIFY(index->entryForPath(file).isValid());
    QStringList referring;
    for (const ContentReference &use : index->usesOfFile(map()))
        referring << use.path;
    QCOMPARE(referring, QStringList { scene() });
    // Saved over with the user's consent: the next save has nothing to ask.
    DialogScript again({});
    save();
    QVERIFY(again.done());
}

void TestScenePlainSave::unchangedFilesAskNothing()
{
    DialogScript script({});
    save();
    save();
    QVERIFY(script.done());
    QVERIFY(!m_window->isWindowModified());
}

void TestScenePlainSave::anotherSourceOfTheOutput_data()
{
    QTest::addColumn<QString>("other"); // below the story pack; builds to what Save writes
    QTest::addColumn<QString>("answer");
    QTest::newRow("scene in a sub-folder, Cancel") << "data/scenes/old/dockside.qvt.txt"
                                                   << "Cancel";
    QTest::newRow("scene in another letter case, Replace") << "data/scenes/DOCKSIDE.qvt.txt"
                                                           << "Replace";
    QTest::newRow("map in a sub-folder, Replace") << "data/maps/old/dockside.qvm.txt"
                                                  << "Replace";
}

void TestScenePlainSave::anotherSourceOfTheOutput()
{
    QFETCH(QString, other);
    QFETCH(QString, answer);

    const QString otherPath = story(other);
    writeFile(otherPath, readFile(other.contains("/maps/") ? map() : scene()));
    ContentIndex::instance()->updateFile(otherPath);
    const QByteArray scene = readFile(this->scene());
    const QByteArray map = readFile(this->map());

    DialogScript script({ DialogScript::press(answer) });
    save();
    QVERIFY(script.done());
    const QString question = script.texts().value(0);
    QVERIFY2(question.startsWith("Overwrite Existing File")
                 && question.contains(QDir::toNativeSeparators(other)),
             qPrintable(question));
    if (answer == "Cancel") {
        QVERIFY(QFile::exists(otherPath));
        QCOMPARE(readFile(this->map()), map);
        return;
    }
    // The other source is gone from the disk and the index; the pack builds one file.
    QVERIFY(!QFile::exists(otherPath));
    QVERIFY(!ContentIndex::instance()->entryForPath(otherPath).isValid());
    QVERIFY(QFile::exists(this->scene()) && QFile::exists(this->map()));
}

QTEST_MAIN(TestScenePlainSave)
#include "tst_sceneplainsave.moc"
