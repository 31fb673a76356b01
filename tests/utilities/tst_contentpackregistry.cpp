/*
 * Exercises the process-wide tables that hold registered content packs, packs in use and required
 * pack ids, together with the writability and dependency rules that read them. The tables outlive
 * a single test, so they are emptied before each one and the tests may run in whatever order. Most
 * packs are real project files written below a temporary folder and then registered, because the
 * rules load the project file through the registered location. Others are registered with made-up
 * paths or with a zip reader, where just the record itself matters. Which pack counts as active
 * comes from an editor context that the tests steer through one string.
 */
#include "contentfile.h"
#include "contentpackdependencies.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "ruravor.pb.h"
#include "zip/unzip.h"
#include "zip/zip.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Lets a test choose the active pack. The context is installed once by address, so a later change
// of activeId takes effect at the next query without installing it again.
class ActivePackContext : public HeadlessEditorContext
{
public:
    QString activeProjectId() const override { return activeId; }
    QString activeId;
};

// Describes a pack for addPack. The tests fill it by position, as in { id, {}, false, true }, so
// the order of the fields must stay: id, dependencies, binary, readOnly. Fields left out give a
// writable text pack without dependencies.
struct Pack
{
    QString id;
    QStringList dependencies;
    bool binary = false;
    bool readOnly = false;
};

} // namespace

class TestContentPackRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void registerReplacesRecord();
    void registerSameReaderAgain();
    void clearRegistry();
    void packsInUseKeepOrder();

    void writable_data();
    void writable();

    void dependencies_data();
    void dependencies();
    void dependencyWarnings();
    void projectDependenciesVisited();
    void requiredContentPackIds();

private:
    // Writes the pack's project file below the temporary folder and registers the pack.
    void addPack(const Pack &pack);
    // Returns a new, opened reader that the caller has to pass on to RegisterContentPack; nothing
    // in this class deletes it.
    UnZip *openArchive(const QString &name);

    QTemporaryDir m_dir;
    ActivePackContext m_context;
};

void TestContentPackRegistry::initTestCase()
{
    // Test mode moves the standard locations to separate test folders, so a run leaves the user's
    // own settings and data alone.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    EditorContext::setInstance(&m_context);
}

// Runs before each test and each data row. It resets the shared tables and the active id, since a
// pack left by an earlier row could satisfy a lookup that is meant to fail.
void TestContentPackRegistry::init()
{
    ClearContentPackRegistry(ContentPackRegistry());
    ContentPacksInUse()->clear();
    ClearRequiredContentPackIds();
    m_context.activeId.clear();
}

// Clears once more afterwards, which also covers the last test, so that registered records do not
// stay behind when the temporary folder is removed.
void TestContentPackRegistry::cleanup()
{
    ClearContentPackRegistry(ContentPackRegistry());
}

// A failing QVERIFY in here returns from this helper alone. The pack then stays unregistered while
// the calling test goes on, so look at the first failure reported.
void TestContentPackRegistry::addPack(const Pack &pack)
{
    ruravor::ProjectDef project;
    project.set_project_id(pack.id.toStdString());
    project.set_project_name(("Pack " + pack.id).toStdString());
    project.set_project_version("1");
    // The field is set just for read-only packs; for the others it is absent from the saved file,
    // which must then count as writable.
    if (pack.readOnly)
        project.set_read_only(true);
    for (const QString &dependency : pack.dependencies) {
        auto *ref = project.add_content_pack_dependencies();
        ref->set_package_id(dependency.toStdString());
        ref->set_package_version("1");
    }
    const QString root = m_dir.filePath("packs/" + pack.id);
    QVERIFY(QDir().mkpath(root));
    const QString projectFile = root + "/project.cpack" + DataFileExtension(pack.binary);
    // The last argument asks for text, the reverse of pack.binary. It has to agree with the
    // extension chosen one line above, or the file's name and its content would contradict each
    // other.
    QVERIFY(SaveProtobufFile(project, projectFile, !pack.binary));
    // A null reader and an empty archive prefix mark a pack that lies in a plain folder.
    RegisterContentPack(ContentPackRegistry(), pack.id, "Pack " + pack.id, projectFile, root,
                        QString(), pack.binary, pack.readOnly, nullptr);
}

// The archive is written on the first call for a name and reused afterwards. It must be closed
// before a reader opens it, as a zip file gets its central directory at the end.
UnZip *TestContentPackRegistry::openArchive(const QString &name)
{
    const QString path = m_dir.filePath(name);
    if (!QFileInfo::exists(path)) {
        Zip zip;
        zip.createArchive(path);
        zip.addData("readme.txt", "hello");
        zip.closeArchive();
    }
    auto *reader = new UnZip;
    reader->openArchive(path);
    return reader;
}

// Registering an id twice must leave one record in which each field comes from the second call.
// The two calls therefore differ in every argument but the id and the binary flag; the prefix goes
// from "Pack/" to empty, so a merge of old and new values would show.
void TestContentPackRegistry::registerReplacesRecord()
{
    ContentPackRegistryTable *registry = ContentPackRegistry();
    UnZip *first = openArchive("first.zip");
    UnZip *second = openArchive("second.zip");
    RegisterContentPack(registry, "A", "Pack A", "p1", "r1", "Pack/", true, false, first);
    RegisterContentPack(registry, "A", "Pack A2", "p2", "r2", QString(), true, true, second);
    QCOMPARE(registry->size(), 1);
    const ContentPackLocation location = registry->value("A");
    QCOMPARE(location.zip, second);
    QVERIFY(location.zipped);
    QCOMPARE(location.name, QStringLiteral("Pack A2"));
    QCOMPARE(location.projectFilePath, QStringLiteral("p2"));
    QCOMPARE(location.rootPath, QStringLiteral("r2"));
    QVERIFY(location.archivePrefix.isEmpty());
    QVERIFY(location.readOnly);
    // Replacing the record must not close the new reader. The first one is not touched again here,
    // since its record is gone.
    QVERIFY(second->isOpen());

    // There is no argument for zipped: it follows from the reader. A null reader turns the archive
    // pack back into a folder pack, and the old reader pointer must not linger in the record.
    RegisterContentPack(registry, "A", "Pack A", "p", "r", QString(), false, false, nullptr);
    QCOMPARE(registry->size(), 1);
    QVERIFY(!registry->value("A").zipped);
    QVERIFY(!registry->value("A").zip);

    // An id that is not registered gives the default record.
    const ContentPackLocation missing = registry->value("nobody");
    QVERIFY(missing.rootPath.isEmpty() && missing.projectFilePath.isEmpty());
    QVERIFY(!missing.binary && !missing.readOnly && !missing.zipped && !missing.zip);
}

void TestContentPackRegistry::registerSameReaderAgain()
{
    // Registering a pack again with the reader it already has must not free that reader.
    UnZip *reader = openArchive("same.zip");
    RegisterContentPack(ContentPackRegistry(), "S", "S", "p", "r", QString(), true, false, reader);
    RegisterContentPack(ContentPackRegistry(), "S", "S", "p", "r", QString(), true, false, reader);
    QVERIFY(reader->isOpen());
    // Reading the entries shows that the reader is still usable after the second registration; the
    // one entry is the readme.txt written by openArchive.
    QVERIFY(reader->entryList().size() == 1);
}

// Clears a mix of an archive pack and a folder pack, so the clearing has to cope with a null
// reader too.
void TestContentPackRegistry::clearRegistry()
{
    ContentPackRegistryTable *registry = ContentPackRegistry();
    RegisterContentPack(registry, "Z", "Z", "p", "r", QString(), true, false,
                        openArchive("clear.zip"));
    RegisterContentPack(registry, "F", "F", "p", "r", QString(), false, false, nullptr);
    ClearContentPackRegistry(registry);
    QVERIFY(registry->isEmpty());
    // Clearing empties the table but does not replace it, so a pointer obtained earlier stays
    // good.
    QCOMPARE(ContentPackRegistry(), registry);
}

// B is added before A, so a container that sorts its entries would fail here. Position in this
// list carries meaning and must follow the order of the calls.
void TestContentPackRegistry::packsInUseKeepOrder()
{
    QList<ProjectFile> *packs = ContentPacksInUse();
    AddContentPackInUse(packs, "B", "/packs/B");
    AddContentPackInUse(packs, "A", "/packs/A");
    QCOMPARE(packs->size(), 2);
    QCOMPARE(packs->at(0).packId, QStringLiteral("B"));
    QCOMPARE(packs->at(0).folder, QStringLiteral("/packs/B"));
    QCOMPARE(packs->at(1).packId, QStringLiteral("A"));
    QCOMPARE(packs->at(1).folder, QStringLiteral("/packs/A"));
    // An entry for a pack in use fills the pack id and folder and leaves the file-related fields
    // at their defaults.
    QVERIFY(packs->at(1).path.isEmpty() && !packs->at(1).type && !packs->at(1).binary);
    QCOMPARE(ContentPacksInUse(), packs);
}

// Twelve kinds of pack, each with and without activeOnly, make 24 rows. The expected rule is:
// read-only, archived, unregistered and unloadable packs are never writable; the active pack is
// otherwise writable in text or binary form; another pack is writable only as text and only when
// activeOnly is false.
void TestContentPackRegistry::writable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("activeOnly");
    QTest::addColumn<bool>("writable");
    for (bool activeOnly : { false, true }) {
        const char *suffix = activeOnly ? ", active only" : "";
        QTest::addRow("active text%s", suffix) << "text" << true << activeOnly << true;
        QTest::addRow("active binary%s", suffix) << "binary" << true << activeOnly << true;
        QTest::addRow("active read-only%s", suffix) << "readonly" << true << activeOnly << false;
        QTest::addRow("active archive%s", suffix) << "archive" << true << activeOnly << false;
        // The one row whose result depends on activeOnly: another pack in text form is writable
        // until the caller restricts the question to the active pack.
        QTest::addRow("other text%s", suffix) << "text" << false << activeOnly << !activeOnly;
        QTest::addRow("other binary%s", suffix) << "binary" << false << activeOnly << false;
        QTest::addRow("other read-only%s", suffix) << "readonly" << false << activeOnly << false;
        // Opened read-only, its project file saying otherwise.
        QTest::addRow("active flagged read-only%s", suffix)
            << "flagged" << true << activeOnly << false;
        QTest::addRow("other flagged read-only%s", suffix)
            << "flagged" << false << activeOnly << false;
        QTest::addRow("other archive%s", suffix) << "archive" << false << activeOnly << false;
        // Without a project file there is no telling whether the pack is read-only.
        QTest::addRow("unregistered%s", suffix) << "unregistered" << true << activeOnly << false;
        QTest::addRow("project missing%s", suffix) << "noproject" << true << activeOnly << false;
    }
}

// The kind decides how the pack is registered, if at all. Its id is "P" plus the kind, for example
// "Pbinary", so the rows do not share project folders.
void TestContentPackRegistry::writable()
{
    QFETCH(QString, kind);
    QFETCH(bool, active);
    QFETCH(bool, activeOnly);
    QFETCH(bool, writable);

    const QString id = "P" + kind;
    // Neither the project in the archive nor the registration is marked read-only, so a refusal
    // can come only from the pack being an archive.
    if (kind == "archive") {
        const QString archivePath = m_dir.filePath("Packed.zip");
        ruravor::ProjectDef project;
        project.set_project_id(id.toStdString());
        project.set_project_name("Packed");
        project.set_project_version("1");
        Zip zip;
        QCOMPARE(zip.createArchive(archivePath), Zip::Ok);
        QCOMPARE(zip.addData("Packed/project.cpack.bytes",
                             QByteArray::fromStdString(project.SerializeAsString())),
                 Zip::Ok);
        QCOMPARE(zip.closeArchive(), Zip::Ok);
        auto *reader = new UnZip;
        QCOMPARE(reader->openArchive(archivePath), UnZip::Ok);
        // The project path is the archive's path followed by the entry's name, and the prefix
        // "Packed/" is the folder within the archive; both must match the entry added above.
        RegisterContentPack(ContentPackRegistry(), id, "Packed",
                            archivePath + "/Packed/project.cpack.bytes", archivePath, "Packed/",
                            true, false, reader);
    } else if (kind == "noproject") {
        RegisterContentPack(ContentPackRegistry(), id, "Gone",
                            m_dir.filePath("gone/project.cpack.txt"), m_dir.filePath("gone"),
                            QString(), false, false, nullptr);
        // This has to stand before the call that loads the file. Qt Test also fails the row if the
        // message never comes, so it proves that loading was tried.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("error loading:.*"));
    } else if (kind == "flagged") {
        addPack({ id, {}, false, false });
        // The record is copied because the next call replaces it. The paths stay the same and just
        // the read-only flag changes, so the record and the project file now disagree and the
        // record must win.
        const ContentPackLocation location = ContentPackRegistry()->value(id);
        RegisterContentPack(ContentPackRegistry(), id, location.name, location.projectFilePath,
                            location.rootPath, QString(), false, true, nullptr);
    } else if (kind != "unregistered") {
        addPack({ id, {}, kind == "binary", kind == "readonly" });
    }
    m_context.activeId = active ? id : QStringLiteral("someone-else");
    QCOMPARE(IsContentPackWritable(id, activeOnly), writable);
}

// The direct dependencies come first in the order given, then what a pack needs is put in front of
// it. For the first row: B, C, and then D before B gives D, B, C.
void TestContentPackRegistry::dependencies_data()
{
    // Each pack as "id:dep,dep"; the packs are registered in text form.
    QTest::addColumn<QStringList>("packs");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("transitive before its user")
        << QStringList { "A:B,C", "B:D", "C:", "D:" } << QStringList { "D", "B", "C" };
    // C is already listed as A's own dependency when B asks for it, so it is not moved ahead of B.
    QTest::newRow("already present stays")
        << QStringList { "A:B,C", "B:C", "C:" } << QStringList { "B", "C" };
    // B needs A, so A goes in front of B. The start is listed although it was the question, and
    // the walk ends there.
    QTest::newRow("cycle lists the start")
        << QStringList { "A:B", "B:A" } << QStringList { "A", "B" };
    // D goes before B and E before D, giving E, D, B, C. C's need for D then adds nothing.
    QTest::newRow("diamond once") << QStringList { "A:B,C", "B:D", "C:D", "D:E", "E:" }
                                  << QStringList { "E", "D", "B", "C" };
    QTest::newRow("no dependencies") << QStringList { "A:" } << QStringList();
}

// "A:B,C" splits into the id A and the dependencies B and C. Skipping empty parts matters for
// "C:", which would otherwise depend on a pack with an empty id.
void TestContentPackRegistry::dependencies()
{
    QFETCH(QStringList, packs);
    QFETCH(QStringList, expected);
    for (const QString &text : std::as_const(packs)) {
        const QString id = text.section(':', 0, 0);
        addPack({ id, text.section(':', 1).split(',', Qt::SkipEmptyParts) });
    }
    const ContentPackLocation a = ContentPackRegistry()->value("A");
    std::unique_ptr<ruravor::ProjectDef> project(LoadProjectDef(a.projectFilePath, a));
    QVERIFY(project);
    QStringList visited;
    QCOMPARE(GetProjectDependencies(project.get(), visited), expected);
    // The caller's list gains the starting project alone; the packs found on the way are not
    // reported through it.
    QCOMPARE(visited, QStringList { "A" });
}

// X is not registered and Broken is registered without a file on disk, so they fail at different
// steps: the lookup and the loading. Both are warned about and yet stay in the result, in their
// original places.
void TestContentPackRegistry::dependencyWarnings()
{
    addPack({ "A", { "X", "B", "Broken" } });
    addPack({ "B", {} });
    RegisterContentPack(ContentPackRegistry(), "Broken", "Broken",
                        m_dir.filePath("broken/project.cpack.txt"), m_dir.filePath("broken"),
                        QString(), false, false, nullptr);
    QTest::ignoreMessage(QtWarningMsg, "ERROR! PROJECT \"X\" NOT IN PROJECT LIST!!!");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("error loading:.*broken.*"));
    QTest::ignoreMessage(QtWarningMsg, "ERROR! PROJECT \"Broken\" FAILED TO LOAD!!!");
    QCOMPARE(GetDependencies({ "X", "B", "Broken" }, { "A" }),
             (QStringList { "X", "B", "Broken" }));
}

// A null project and a project whose id is already in visited both give an empty list, the second
// one although it names B. That check is what stops a walk from going round, and it must not add
// the id a second time.
void TestContentPackRegistry::projectDependenciesVisited()
{
    QStringList visited { "A" };
    QVERIFY(GetProjectDependencies(nullptr, visited).isEmpty());
    ruravor::ProjectDef project;
    project.set_project_id("A");
    project.add_content_pack_dependencies()->set_package_id("B");
    QVERIFY(GetProjectDependencies(&project, visited).isEmpty());
    QCOMPARE(visited, QStringList { "A" });
}

// The sequence b, a, b, B gives b, a, B: the first addition fixes the place, a repeat is dropped,
// and ids that differ in letter case are different ids.
void TestContentPackRegistry::requiredContentPackIds()
{
    AddRequiredContentPackId("b");
    AddRequiredContentPackId("a");
    AddRequiredContentPackId("b");
    AddRequiredContentPackId("B");
    QCOMPARE(*RequiredContentPackIds(), (QStringList { "b", "a", "B" }));
    ClearRequiredContentPackIds();
    QVERIFY(RequiredContentPackIds()->isEmpty());
}

// A core application without a window system is enough here. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestContentPackRegistry)
#include "tst_contentpackregistry.moc"
