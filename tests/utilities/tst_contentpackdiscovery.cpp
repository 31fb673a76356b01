/*
 * Checks how discovery finds the content packs around a source folder and what it leaves in two
 * shared results, the pack registry and the project file index. initTestCase writes one set of
 * packs to temporary folders, as text, as binary and inside a zip; the tests then run
 * DiscoverContentPacks on different sources and compare what was registered, put in use and
 * indexed. Both results outlive a single test, so init clears the registry before each one. Packs
 * that a test adds for itself are removed again, since later discoveries would scan them too.
 */
#include "contentfile.h"
#include "contentpackdiscovery.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "projectfileindex.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "standardfolders.h"
#include "testfiles.h"
#include "zip/zip.h"

#include <google/protobuf/text_format.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The name is the id in upper case, so a check can tell the two fields apart: "core" gives "CORE".
// The version is "1" for the pack and for its dependencies alike.
ruravor::ProjectDef project(const QString &id, const QStringList &dependencies = {})
{
    ruravor::ProjectDef def;
    def.set_project_id(id.toStdString());
    def.set_project_name(id.toUpper().toStdString());
    def.set_project_version("1");
    for (const QString &dependency : dependencies) {
        ruravor::PackageRef *ref = def.add_content_pack_dependencies();
        ref->set_package_id(dependency.toStdString());
        ref->set_package_version("1");
    }
    return def;
}

// Gives the same definition in protobuf text format, as project.cpack.txt holds it; the zip entry
// and the .bytes files get the binary form.
QByteArray projectText(const QString &id, const QStringList &dependencies = {})
{
    std::string text;
    google::protobuf::TextFormat::PrintToString(project(id, dependencies), &text);
    return QByteArray::fromStdString(text);
}

// Sets nothing but the id, which is enough to tell after a load which file was read.
QByteArray itemBytes(const QString &id)
{
    ruravor::ItemDef item;
    item.set_id(id.toStdString());
    return QByteArray::fromStdString(item.SerializeAsString());
}

// Keeps the order of ContentPacksInUse, so comparisons cover order as well as content. The active
// pack is not in that list: with Mine as the source the result is just "core".
QStringList packIdsInUse()
{
    QStringList ids;
    for (const ProjectFile &entry : *ContentPacksInUse())
        ids << entry.packId;
    return ids;
}

// Lives at namespace scope because a Qt message handler is a plain function pointer and can't
// carry state of its own.
QStringList debugLines;

void recordDebugLines(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg)
        debugLines << text;
}

} // namespace

// Discovery over a layout of temporary folders: no game folder, a user folder holding a
// zipped dependency below a top folder, and the source's folder with the siblings "Mine" and
// "Mine2".
class TestContentPackDiscovery : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the first two once around the whole run, init and cleanup around each test
    // function and, where there is data, around each row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void activePack_data();
    void activePack();
    void zippedDependency();
    void unprovidedDependencySkipped();
    void noActivePack_data();
    void noActivePack();
    void folderAboveIsUserFolder();
    void activePackWinsItsId_data();
    void activePackWinsItsId();

private:
    QTemporaryDir m_home;
    QTemporaryDir m_work;
    // Both paths are set in initTestCase, which runs before the _data functions, so rows may be
    // built from them.
    QString m_userPacks;
    QString m_packs;
    // Folder that cleanup deletes after the current row; empty when there is none.
    QString m_removeAfterTest;
};

void TestContentPackDiscovery::initTestCase()
{
    QVERIFY(m_home.isValid() && m_work.isValid());
    // The home folder is redirected before the first path is asked for. The startsWith check below
    // stops the run if the packs would still land in the real user folder.
    useTemporaryHome(m_home.path());
    // The working folder holds no game installation, but a stray data file that no pack owns.
    QVERIFY(QDir::setCurrent(m_work.path()));
    writeFile(m_work.path() + "/data/items/stray.item.txt", "id: \"stray\"\n");

    QVERIFY(StreamingAssetsContentPackPath().isEmpty());
    m_userPacks = UserDataContentPackPath();
    QVERIFY(m_userPacks.startsWith(m_home.path()));
    QVERIFY(QFileInfo(m_userPacks).isDir());

    Zip zip;
    QCOMPARE(zip.createArchive(m_userPacks + "/Core.zip"), Zip::Ok);
    // The entries sit below a top folder, so discovery has to find the project file one level down
    // and remember "Core/" as the archive prefix.
    QCOMPARE(zip.addData("Core/project.cpack.bytes",
                         QByteArray::fromStdString(project("core").SerializeAsString())),
             Zip::Ok);
    QCOMPARE(zip.addData("Core/data/items/pistol.item.bytes", itemBytes("pistol")), Zip::Ok);
    QCOMPARE(zip.closeArchive(), Zip::Ok);

    m_packs = m_work.path() + "/packs";
    // No pack provides "ghost", so a discovery from Mine has one dependency to resolve and one to
    // leave out.
    writeFile(m_packs + "/Mine/project.cpack.txt", projectText("mine", { "core", "ghost" }));
    writeFile(m_packs + "/Mine/data/items/knife.item.txt", "id: \"knife\"\n");
    QVERIFY(QDir().mkpath(m_packs + "/Mine2"));
    QVERIFY(SaveProtobufFile(project("mine2"), m_packs + "/Mine2/project.cpack.bytes", false));
    writeFile(m_packs + "/Mine2/data/items/sword.item.bytes", itemBytes("sword"));
    writeFile(m_packs + "/Loose/readme.txt", "no project here\n");
}

void TestContentPackDiscovery::cleanupTestCase()
{
    ClearContentPackRegistry(ContentPackRegistry());
    Reporter::setInstance(nullptr);
    EditorContext::setInstance(nullptr);
}

void TestContentPackDiscovery::init()
{
    // activePack compares the complete list of registered ids, so entries from an earlier row must
    // be gone.
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestContentPackDiscovery::cleanup()
{
    // The check is vital: a QDir made from an empty string means the current folder, so without it
    // the working folder that holds the packs would be deleted.
    if (!m_removeAfterTest.isEmpty())
        QDir(m_removeAfterTest).removeRecursively();
    m_removeAfterTest.clear();
}

void TestContentPackDiscovery::activePack_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("activeId");
    QTest::addColumn<QStringList>("inUse");
    QTest::addColumn<QStringList>("indexed");
    QTest::addColumn<QStringList>("notIndexed");

    // "Mine" is a plain string prefix of "Mine2". Comparing paths without regard to the separator
    // would take sword.item for a file of the active pack.
    QTest::newRow("text pack beside a sibling whose name begins with it")
        << "/packs/Mine"
        << "mine" << QStringList { "core" }
        << QStringList { "knife.item", "pistol.item", "project.cpack" }
        << QStringList { "sword.item", "stray.item" };
    QTest::newRow("binary sibling")
        << "/packs/Mine2"
        << "mine2" << QStringList() << QStringList { "sword.item", "project.cpack" }
        << QStringList { "knife.item", "pistol.item" };
    QTest::newRow("trailing separator")
        << "/packs/Mine/"
        << "mine" << QStringList { "core" } << QStringList { "knife.item" }
        << QStringList { "sword.item" };
    QTest::newRow("folder written with a detour")
        << "/packs/Loose/../Mine"
        << "mine" << QStringList { "core" } << QStringList { "knife.item" }
        << QStringList { "sword.item" };
}

void TestContentPackDiscovery::activePack()
{
    QFETCH(QString, source);
    QFETCH(QString, activeId);
    QFETCH(QStringList, inUse);
    QFETCH(QStringList, indexed);
    QFETCH(QStringList, notIndexed);

    QVERIFY(DiscoverContentPacks(m_work.path() + source));

    // Every pack found is registered, the active one or not.
    const ContentPackRegistryTable registry = *ContentPackRegistry();
    QCOMPARE(registry.keys(), (QStringList { "core", "mine", "mine2" }));
    QCOMPARE(packIdsInUse(), inUse);

    const ProjectFileIndex *index = ProjectFileIndex::instance();
    for (const QString &name : indexed)
        QVERIFY2(index->contains(name), qPrintable(name));
    for (const QString &name : notIndexed)
        QVERIFY2(!index->contains(name), qPrintable(name));
    // The project file found is the active pack's own: dependencies are indexed first.
    QCOMPARE(index->getProjectFile("project.cpack").packId, activeId);
}

void TestContentPackDiscovery::zippedDependency()
{
    QVERIFY(DiscoverContentPacks(m_packs + "/Mine"));

    // A path into an archive is the path of the zip followed by the entry name, as if the zip were
    // a folder.
    const QString archive = m_userPacks + "/Core.zip";
    const ContentPackLocation core = ContentPackRegistry()->value("core");
    QCOMPARE(core.rootPath, archive);
    QCOMPARE(core.archivePrefix, QString("Core/"));
    QCOMPARE(core.projectFilePath, archive + "/Core/project.cpack.bytes");
    QCOMPARE(core.name, QString("CORE"));
    QVERIFY(core.binary);
    QVERIFY(core.zipped);
    QVERIFY(core.zip);

    const ContentPackLocation mine = ContentPackRegistry()->value("mine");
    QCOMPARE(mine.projectFilePath, m_packs + "/Mine/project.cpack.txt");
    QVERIFY(!mine.binary);
    QVERIFY(!mine.zipped);
    QVERIFY(ContentPackRegistry()->value("mine2").binary);

    QCOMPARE(ContentPacksInUse()->first().folder, archive);
    ProjectFile pistol;
    QVERIFY(ProjectFileIndex::instance()->find("pistol.item", &pistol));
    QCOMPARE(pistol.packId, QString("core"));
    QCOMPARE(pistol.path, archive + "/Core/data/items/pistol.item.bytes");
    QVERIFY(pistol.zipped);
    QVERIFY(pistol.binary);
    QCOMPARE(pistol.type, ruravor::ItemDef::descriptor());

    // The registered reader serves loads of the archive's files.
    std::unique_ptr<ruravor::ItemDef> item(LoadItemDef(pistol.path, core));
    QVERIFY(item);
    QCOMPARE(item->id(), std::string("pistol"));
}

void TestContentPackDiscovery::unprovidedDependencySkipped()
{
    // ignoreMessage also demands the message: the test fails if this warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "ERROR! PROJECT \"ghost\" NOT IN PROJECT LIST!!!");
    QVERIFY(DiscoverContentPacks(m_packs + "/Mine"));

    // Neither in use nor indexed, and the working folder is never walked in its place.
    QCOMPARE(packIdsInUse(), QStringList { "core" });
    QVERIFY(!ProjectFileIndex::instance()->contains("stray.item"));
    int records = 0;
    for (const auto *type : { ruravor::ItemDef::descriptor(), ruravor::ProjectDef::descriptor() }) {
        for (const ProjectFile &file : ProjectFileIndex::instance()->getFilesOfType(type, {})) {
            QVERIFY(file.packId == "core" || file.packId == "mine");
            ++records;
        }
    }
    // Two packs with a project file and one item each: 2 + 2 = 4. Both project files share the
    // name "project.cpack", so size() counts records and not distinct names, of which there are
    // three.
    QCOMPARE(records, 4);
    QCOMPARE(ProjectFileIndex::instance()->size(), 4);
}

void TestContentPackDiscovery::noActivePack_data()
{
    QTest::addColumn<QString>("source");
    // "Min" does not exist but begins the names of Mine and Mine2, so a match by prefix would show
    // up here.
    QTest::newRow("missing folder") << m_packs + "/Min";
    QTest::newRow("folder without a project") << m_packs + "/Loose";
    QTest::newRow("folder of packs") << m_packs;
    QTest::newRow("empty") << QString();
}

void TestContentPackDiscovery::noActivePack()
{
    QFETCH(QString, source);
    // A successful discovery comes first, so that the empty index and list below prove that the
    // failed one dropped the old results.
    QVERIFY(DiscoverContentPacks(m_packs + "/Mine"));
    QVERIFY(ProjectFileIndex::instance()->size() > 0);

    QTest::ignoreMessage(QtWarningMsg, "No active content pack!!!");
    QVERIFY(!DiscoverContentPacks(source));
    QCOMPARE(ProjectFileIndex::instance()->size(), 0);
    QVERIFY(ContentPacksInUse()->isEmpty());
}

void TestContentPackDiscovery::folderAboveIsUserFolder()
{
    writeFile(m_userPacks + "/Local/project.cpack.txt", projectText("local"));

    debugLines.clear();
    // The previous handler is put back before the first check, because a failing QVERIFY returns
    // from the function at once and would leave this one installed.
    const QtMessageHandler previous = qInstallMessageHandler(recordDebugLines);
    const bool found = DiscoverContentPacks(m_userPacks + "/Local");
    qInstallMessageHandler(previous);

    QVERIFY(found);
    QCOMPARE(ProjectFileIndex::instance()->getProjectFile("project.cpack").packId,
             QString("local"));
    const QString scanLine = "parsing directory \"" + m_userPacks + "\"";
    // The user folder is due for scanning on two grounds here, as itself and as the folder above
    // the source. Exactly one line shows that it was walked once.
    QCOMPARE(debugLines.count(scanLine), 1);
    QVERIFY(QDir(m_userPacks + "/Local").removeRecursively());
}

void TestContentPackDiscovery::activePackWinsItsId_data()
{
    QTest::addColumn<QString>("built");
    // A build of Mine (same id, binary) in a folder that is scanned too.
    QTest::newRow("output beside the source, scanned after it") << m_packs + "/Mine-out";
    // "Built-Mine" sorts before "Mine" and "Mine-out" after it, so the source has to win from
    // either position.
    QTest::newRow("output beside the source, scanned before it") << m_packs + "/Built-Mine";
    QTest::newRow("output in the user's folder") << m_userPacks + "/Mine";
}

void TestContentPackDiscovery::activePackWinsItsId()
{
    QFETCH(QString, built);
    // Set before the folder exists, so that cleanup removes the build even when a check below
    // fails and returns early.
    m_removeAfterTest = built;
    QVERIFY(QDir().mkpath(built));
    QVERIFY(SaveProtobufFile(project("mine", { "core" }), built + "/project.cpack.bytes", false));
    writeFile(built + "/data/items/built_only.item.bytes", itemBytes("built_only"));

    // The source is a text pack: its record, its flags and its files are the source's own.
    QVERIFY(DiscoverContentPacks(m_packs + "/Mine"));
    ContentPackLocation mine = ContentPackRegistry()->value("mine");
    QCOMPARE(mine.rootPath, m_packs + "/Mine");
    QCOMPARE(mine.projectFilePath, m_packs + "/Mine/project.cpack.txt");
    QVERIFY(!mine.binary);
    ProjectFile knife;
    QVERIFY(ProjectFileIndex::instance()->find("knife.item", &knife));
    QVERIFY(!knife.binary);
    QVERIFY(!ProjectFileIndex::instance()->contains("built_only.item"));
    std::unique_ptr<ruravor::ItemDef> item(LoadItemDef(knife.path, mine));
    QVERIFY(item);
    QCOMPARE(item->id(), std::string("knife"));

    // Named as the source, the build is the active pack in its turn.
    QVERIFY(DiscoverContentPacks(built));
    // The registry was not cleared in between, so this discovery had to replace the record the
    // first one left under the same id. The variable is a copy and must be fetched again.
    mine = ContentPackRegistry()->value("mine");
    QCOMPARE(mine.rootPath, built);
    QVERIFY(mine.binary);
    QVERIFY(ProjectFileIndex::instance()->contains("built_only.item"));
    QVERIFY(!ProjectFileIndex::instance()->contains("knife.item"));
    item.reset(
        LoadItemDef(ProjectFileIndex::instance()->getProjectFile("built_only.item").path, mine));
    QVERIFY(item);
}

QTEST_GUILESS_MAIN(TestContentPackDiscovery)
#include "tst_contentpackdiscovery.moc"
