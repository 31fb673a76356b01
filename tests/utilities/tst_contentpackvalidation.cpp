/*
 * Checks which packs pass validation, what is written to the error log, and which packs end up in
 * the list of required ids. A small set of text packs is written once; tests add a file to the
 * pack "Mine", validate it and have the addition removed by cleanup, so the base set stays valid.
 * Validation with false as second argument works quietly from the folder, while with true it
 * relies on packs that were discovered beforehand and reports through the reporter. The registry
 * and the required ids are not reset between tests, so each test sets up what it depends on.
 */
#include "contentfile.h"
#include "contentpackbuild.h"
#include "contentpackdependencies.h"
#include "contentpackdiscovery.h"
#include "contentpackregistry.h"
#include "contentpackvalidation.h"
#include "editorcontext.h"
#include "projectfileindex.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes a project in text form that uses the id as its name too. The version is "1" both for the
// project and in each dependency, so versions always agree between these packs.
QByteArray projectText(const QByteArray &id, const QList<QByteArray> &dependencies = {})
{
    QByteArray text =
        "project_id: \"" + id + "\"\nproject_name: \"" + id + "\"\nproject_version: \"1\"\n";
    for (const QByteArray &dependency : dependencies)
        text += "content_pack_dependencies { package_id: \"" + dependency
            + "\" package_version: \"1\" }\n";
    return text;
}

// Places one prop on a map. The prop's name is a reference to data/props/<name>.pb, so the
// argument decides whether the map is valid.
QByteArray mapPlacing(const QByteArray &prop)
{
    return "name: \"map\"\nprops { name: \"" + prop
        + "\" gridPoint { x: 1 } orientation: ORIENTATION_N }\n";
}

// Works on its own copy. The tests use it for the required ids, whose order they leave open.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Records what validation shows to the user. Counting the calls of beginProgress lets a test tell
// whether a validation took place or an existing list was returned.
struct RecordingReporter : HeadlessReporter
{
    void beginProgress(const QString &label, int maximum, bool cancelable) override
    {
        progressLabel = label;
        progressMaximum = maximum;
        progressCancelable = cancelable;
        ++progressRuns;
    }
    void setProgress(int value) override { progressValue = value; }
    void endProgress() override { progressEnded = true; }
    void warningBox(const QString &title, const QString &text) override
    {
        warnings << title + "|" + text;
    }
    void errorBox(const QString &title, const QString &heading, const QString &detail) override
    {
        errors << title + "|" + heading + "|" + detail;
    }

    QString progressLabel;
    int progressMaximum = -1;
    bool progressCancelable = true;
    int progressValue = -1;
    int progressRuns = 0;
    bool progressEnded = false;
    QStringList warnings;
    QStringList errors;
};

// activePath is empty until a test sets it, and then stays set for the tests that follow.
struct ActivePackContext : HeadlessEditorContext
{
    QString activeProjectPath() const override { return activePath; }

    QString activePath;
};

} // namespace

// The pack "Mine" depends on "Core" and on its sibling "Mine2", whose broken map must never be
// validated in Mine's place.
class TestContentPackValidation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void commandLine_data();
    void commandLine();
    void noActivePack();
    void windowMode();
    void requiredIds();
    void afterBuildBesideThePack();

private:
    QString minePath(const QString &relative) const { return m_mine + "/" + relative; }

    QTemporaryDir m_home;
    QTemporaryDir m_work;
    QString m_mine;
    // Files and the folder that a test adds to the shared packs are noted here, and cleanup
    // deletes them.
    QStringList m_added;
    QString m_addedFolder;
    RecordingReporter m_reporter;
    ActivePackContext m_context;
};

void TestContentPackValidation::initTestCase()
{
    QVERIFY(m_home.isValid() && m_work.isValid());
    useTemporaryHome(m_home.path());
    QVERIFY(QDir::setCurrent(m_work.path()));

    const QString packs = m_work.path() + "/packs";
    writeFile(packs + "/Core/project.cpack.txt", projectText("core"));
    writeFile(packs + "/Core/data/items/pistol.item.txt", "id: \"pistol\"\n");
    writeFile(packs + "/Mine2/project.cpack.txt", projectText("mine2"));
    writeFile(packs + "/Mine2/data/maps/broken.qvm.txt", mapPlacing("nowhere"));

    // Has to be set before the first use of minePath, which builds on it.
    m_mine = packs + "/Mine";
    // Mine names core and mine2 as dependencies but uses something only from core: the guard
    // carries the pistol defined there. That is why the tests expect core and mine as required
    // ids, without mine2.
    writeFile(minePath("project.cpack.txt"), projectText("mine", { "core", "mine2" }));
    writeFile(minePath("data/chars/guard.eq_sht.txt"),
              "unique_id: \"guard\"\nequipment { prefab_name: \"pistol\" }\n");
    writeFile(minePath("data/maps/town.qvm.txt"), mapPlacing("crate"));
    writeFile(minePath("data/props/crate.pb.txt"), "ui_name: \"Crate\"\n");
    // A folder whose name holds the word is no fault of the file's.
    writeFile(minePath("data/props/metadata/barrel.pb.txt"), "ui_name: \"Barrel\"\n");
    // The name contains "meta" within "metal", which is an error for files that are validated.
    // This one is passed over by validation, while the build in the last test does fail on it.
    writeFile(minePath("art/portraits/metal_face.png"), "not validated");

    EditorContext::setInstance(&m_context);
}

void TestContentPackValidation::cleanupTestCase()
{
    ClearContentPackRegistry(ContentPackRegistry());
    Reporter::setInstance(nullptr);
    EditorContext::setInstance(nullptr);
}

// A fresh reporter for each test and data row, so the counts start at zero.
void TestContentPackValidation::init()
{
    m_reporter = RecordingReporter();
    Reporter::setInstance(&m_reporter);
}

// Runs after failed tests too, so a broken map from one row cannot make the next one fail.
void TestContentPackValidation::cleanup()
{
    for (const QString &file : std::as_const(m_added))
        QFile::remove(file);
    m_added.clear();
    if (!m_addedFolder.isEmpty())
        QDir(m_addedFolder).removeRecursively();
    m_addedFolder.clear();
}

void TestContentPackValidation::commandLine_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("log"); // %1: the added file's path

    QTest::newRow("valid pack") << QString() << QByteArray() << true << QString();
    // The prop "missing" is looked for as /data/props/missing.pb. One bad reference gives two
    // lines: the reference itself and the file that holds it.
    QTest::newRow("unresolved reference")
        << "data/maps/yard.qvm.txt" << mapPlacing("missing") << false
        << "File not Found: /data/props/missing.pb, referred to by the prop \"missing\" in %1\n"
           "File contents validation failed for: %1\n\n";
    // "CRATE" must find crate.pb.txt, so references are resolved without regard to letter case.
    QTest::newRow("reference with another letter case resolves")
        << "data/maps/yard.qvm.txt" << mapPlacing("CRATE") << true << QString();
    // "metal_door" contains "meta". The pack is invalid although the log stays empty, because this
    // fault is not written there.
    QTest::newRow("word meta in the file name")
        << "data/props/metal_door.pb.txt" << QByteArray("ui_name: \"Door\"\n") << false
        << QString();
    ruravor::PropDef door;
    door.set_ui_name("Door");
    // A single file may be binary in a pack that is otherwise text.
    QTest::newRow("binary file in a text pack")
        << "data/props/door.pb.bytes" << QByteArray::fromStdString(door.SerializeAsString()) << true
        << QString();
    QTest::newRow("unparsable file") << "data/items/broken.item.txt" << QByteArray("id: ") << false
                                     << "File could not be parsed: %1, line 1, column 5: "
                                        "Expected string, got: \n\n";
}

void TestContentPackValidation::commandLine()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);
    QFETCH(QString, log);

    if (!file.isEmpty()) {
        writeFile(minePath(file), content);
        m_added << minePath(file);
    }
    // Validation must begin with an empty log; otherwise this text would turn up in the comparison
    // below.
    SetErrorLog("left over from before");

    QCOMPARE(ValidateContentPack(m_mine, false), valid);
    // An empty log is compared as it is, since QString::arg warns when there is no place marker.
    // Where there are two markers %1, a single call fills both.
    QCOMPARE(GetErrorLog(), log.isEmpty() ? log : log.arg(minePath(file)));
    // The ids are collected even when the pack turns out to be invalid.
    QCOMPARE(sorted(*RequiredContentPackIds()), (QStringList { "core", "mine" }));
    // Command line: no window, so no box and no progress.
    QCOMPARE(m_reporter.progressRuns, 0);
    QVERIFY(m_reporter.warnings.isEmpty() && m_reporter.errors.isEmpty());
}

// "packs/Min" is the beginning of "packs/Mine" but no pack, so a comparison of bare path
// beginnings would wrongly accept it. The call fails early: the log is empty, but the earlier
// required ids are kept.
void TestContentPackValidation::noActivePack()
{
    *RequiredContentPackIds() = QStringList { "earlier" };
    QTest::ignoreMessage(QtWarningMsg, "No active content pack!!!");
    QVERIFY(!ValidateContentPack(m_work.path() + "/packs/Min", false));
    QCOMPARE(GetErrorLog(), QString());
    QCOMPARE(*RequiredContentPackIds(), QStringList { "earlier" });
}

void TestContentPackValidation::windowMode()
{
    // This map has two faults, its name and its missing prop. The name is shown in a warning box
    // and the prop is written to the log, which is why the box at the end counts 2 errors while
    // the log describes one.
    const QString misnamed = minePath("data/maps/metal_yard.qvm.txt");
    writeFile(misnamed, mapPlacing("missing"));
    m_added << misnamed;
    // The window's state: the packs found and indexed as when the pack was opened.
    QVERIFY(DiscoverContentPacks(m_mine));
    // Remembered to show later that validating in window mode leaves the index and the registry as
    // discovery filled them.
    const int indexSize = ProjectFileIndex::instance()->size();
    const auto registry = ContentPackRegistry()->keys();

    QVERIFY(!ValidateContentPack(m_mine, true));
    const QString log = GetErrorLog();
    QCOMPARE(log,
             "File not Found: /data/props/missing.pb, referred to by the prop \"missing\" in "
                 + misnamed + "\nFile contents validation failed for: " + misnamed + "\n\n");
    QCOMPARE(m_reporter.progressLabel, QString("Determining Content Pack Dependencies..."));
    QCOMPARE(m_reporter.progressMaximum, indexSize);
    QVERIFY(!m_reporter.progressCancelable);
    QCOMPARE(m_reporter.progressValue, indexSize);
    QVERIFY(m_reporter.progressEnded);
    QCOMPARE(m_reporter.warnings,
             QStringList { "Content Pack Validation|ERROR: File cannot contain the word \"meta\": "
                           + misnamed });
    QCOMPARE(m_reporter.errors,
             QStringList { "Content Pack Validation Failed|Content Pack validation for " + m_mine
                           + " failed with 2 error(s).|" + log });

    // Nothing is rebuilt, so a second run finds the same.
    QCOMPARE(ProjectFileIndex::instance()->size(), indexSize);
    QCOMPARE(ContentPackRegistry()->keys(), registry);
    // The reporter adds to its list, so the first run's box has to be removed before the second is
    // counted.
    m_reporter.errors.clear();
    QVERIFY(!ValidateContentPack(m_mine, true));
    QCOMPARE(GetErrorLog(), log);
    QCOMPARE(m_reporter.errors.size(), 1);
    // The recorded text is title, heading and detail joined by bars; part 1 is the heading.
    QCOMPARE(m_reporter.errors.first().section('|', 1, 1),
             "Content Pack validation for " + m_mine + " failed with 2 error(s).");
}

void TestContentPackValidation::requiredIds()
{
    QVERIFY(DiscoverContentPacks(m_mine));
    // GetRequiredContentPackIds takes no path; the pack to validate comes from this active path.
    m_context.activePath = m_mine;

    // Refresh clears the list, then validates the active pack.
    RequiredContentPackIds()->append("stale");
    QCOMPARE(sorted(GetRequiredContentPackIds(true)), (QStringList { "core", "mine" }));
    QCOMPARE(m_reporter.progressRuns, 1);

    // A filled list is returned as it is.
    QCOMPARE(sorted(GetRequiredContentPackIds(false)), (QStringList { "core", "mine" }));
    // The count is still 1, so the second call did not validate again.
    QCOMPARE(m_reporter.progressRuns, 1);

    // A failed validation gives nothing, though the list keeps what it collected.
    const QString broken = minePath("data/maps/yard.qvm.txt");
    writeFile(broken, mapPlacing("missing"));
    m_added << broken;
    // The new map has to be indexed first, because validation in window mode works on the existing
    // index and would not notice the file.
    QVERIFY(DiscoverContentPacks(m_mine));
    QCOMPARE(GetRequiredContentPackIds(true), QStringList());
    QCOMPARE(m_reporter.progressRuns, 2);
    // The returned list and the stored one differ after a failure, so a caller that needs a valid
    // answer must use the returned one.
    QVERIFY(RequiredContentPackIds()->contains("mine"));
}

// Two folders side by side now hold a project with the id mine. Validation is asked for the source
// folder and must judge that one, whichever of the two discovery meets first.
void TestContentPackValidation::afterBuildBesideThePack()
{
    // The build's output holds a project of Mine's id in the folder that discovery scans.
    m_addedFolder = m_work.path() + "/packs/Mine-out";
    ContentPackBuildOptions options;
    options.validate = false;
    options.verbosity = -1;
    BuildContentPack(m_mine, m_addedFolder, options); // fails on the misnamed image, yet writes
    QVERIFY(QFileInfo::exists(m_addedFolder + "/project.cpack.bytes"));

    QVERIFY2(ValidateContentPack(m_mine, false), qPrintable(GetErrorLog()));
    QCOMPARE(GetErrorLog(), QString());
    QCOMPARE(sorted(*RequiredContentPackIds()), (QStringList { "core", "mine" }));
}

QTEST_GUILESS_MAIN(TestContentPackValidation)
#include "tst_contentpackvalidation.moc"
