/*
 * Checks how the files of several content packs are listed and merged into one map, along with the
 * wildcard and prefix helpers. initTestCase lays out two dependency folders, a zip archive and an
 * active pack, registers them and installs a context that reports their root paths. The listing
 * functions walk the packs in the order of that context and let a later pack replace an entry with
 * the same key. Packs with a match are also collected in a shared id list, which init clears
 * before each test. Tests that change the context's path list put it back for those that follow.
 */
#include "contentpackdependencies.h"
#include "contentpackfiles.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "ruravor.pb.h"
#include "zip/unzip.h"
#include "zip/zip.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The packs of an open content pack, as the main window would hand them out.
class PackListContext : public HeadlessEditorContext
{
public:
    QString activeProjectPath() const override { return activePath; }
    QStringList projectPathList() const override { return pathList; }
    QString packIdForPath(const QString &rootPath) const override
    {
        // Asks with contains instead of testing for an empty value, so a root that no test entered
        // gets the base class's answer.
        if (!ids.contains(rootPath))
            return HeadlessEditorContext::packIdForPath(rootPath);
        return ids.value(rootPath);
    }

    // Root of the open pack. It is walked last, unless pathList already names it.
    QString activePath;
    // Roots in walking order, which decides who wins between files of the same name.
    QStringList pathList;
    QHash<QString, QString> ids;
};

// Creates an empty file, which will do because the listings go by path and name. The folder is
// made first, as QFile::open does not create missing folders.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

// The tests share one layout, built once. Single tests add folders or a registry entry of their
// own under names the others don't use, and alter m_context for the length of a listing.
class TestContentPackFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void wildcard_data();
    void wildcard();
    void stripContentPackPrefix_data();
    void stripContentPackPrefix();

    void listByFileName();
    void listByPath();
    void severalPatternsInOneWalk_data();
    void severalPatternsInOneWalk();
    void archiveListsItsFolderOnly();
    void activeAlreadyInList();
    void upperCaseZipIsAFolder();
    void unknownRootStillListed();
    void nothingWithoutPacks();

private:
    QString folderPack(const QString &id, const QStringList &files);

    QTemporaryDir m_dir;
    PackListContext m_context;
    QString m_archive;
};

// Writes the files below a folder named after the id, then makes the pack known in two places: in
// the registry by id and in the context by root path. The project file is only named in the
// record, not written.
QString TestContentPackFiles::folderPack(const QString &id, const QStringList &files)
{
    const QString root = m_dir.filePath(id);
    for (const QString &file : files)
        touch(root + "/" + file);
    RegisterContentPack(ContentPackRegistry(), id, id, root + "/project.cpack.txt", root, QString(),
                        false, false, nullptr);
    m_context.ids.insert(root, id);
    return root;
}

void TestContentPackFiles::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    EditorContext::setInstance(&m_context);

    // shared.item.txt is in both dependencies, so the later one has to win. "Door" in dep2 differs
    // from "door" only in case and must stay an entry of its own.
    const QString dep1 =
        folderPack("dep1", { "data/items/door.item.txt", "data/items/shared.item.txt" });
    const QString dep2 =
        folderPack("dep2", { "data/items/shared.item.txt", "data/items/Door.item.txt" });

    m_archive = m_dir.filePath("Zipped.zip");
    {
        // The block ends the writer's life before the reader below opens the same file.
        Zip zip;
        QCOMPARE(zip.createArchive(m_archive), Zip::Ok);
        // The sheets lie at two depths to test the limit to a subfolder, and the "other" entry
        // lies outside "Zipped/data" to test the limit to the data folder.
        for (const char *entry :
             { "Zipped/project.cpack.bytes", "Zipped/data/items/door.item.bytes",
               "Zipped/data/items/zip.item.bytes", "Zipped/data/chars/c.eq_sht.bytes",
               "Zipped/data/chars/matrix/m.eq_sht.bytes", "Zipped/other/stray.item.bytes",
               "Zipped/data/misc/animtypes.mf.bytes" })
            QCOMPARE(zip.addData(entry, "x"), Zip::Ok);
        QCOMPARE(zip.closeArchive(), Zip::Ok);
    }
    // Handed to the registry and not deleted here. It has to stay open for the whole run, since
    // listings read the archive through the record's zip pointer.
    auto *reader = new UnZip;
    QCOMPARE(reader->openArchive(m_archive), UnZip::Ok);
    RegisterContentPack(ContentPackRegistry(), "zipped", "Zipped",
                        m_archive + "/Zipped/project.cpack.bytes", m_archive, "Zipped/", true,
                        false, reader);
    m_context.ids.insert(m_archive, "zipped");

    // The names cover the special cases: text and binary twins, a file in a subfolder, an
    // upper-case name that the pattern must miss, a folder whose own name matches, and an image
    // without a message type.
    const QString mine =
        folderPack("mine",
                   { "data/items/door.item.txt", "data/items/door.item.bytes",
                     "data/items/weapons/gun.item.txt", "data/items/DOOR.ITEM.TXT",
                     "data/items/x.item.d/readme.md", "data/items/icon.item.png",
                     "data/misc/anims/animtypes.mf.txt", "data/chars/c.eq_sht.txt" });
    // Left out of pathList below, so the listing itself has to add the active pack after the
    // dependencies.
    m_context.activePath = mine;
    // An unregistered dependency contributes an empty root path.
    m_context.pathList = { dep1, dep2, m_archive, QString() };
}

void TestContentPackFiles::init()
{
    // The id list grows over successive listings, so checks of its exact content need an empty
    // start.
    ClearRequiredContentPackIds();
}

void TestContentPackFiles::cleanupTestCase()
{
    // The context is a member of this object, so the global pointer to it is withdrawn before the
    // object is destroyed.
    EditorContext::setInstance(nullptr);
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestContentPackFiles::wildcard_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star crosses folders") << "*.item.*"
                                          << "/p/data/items/a/door.item.txt" << true;
    // Patterns are matched against the whole path, so a matching folder name brings in the files
    // below it, whatever they are called.
    QTest::newRow("folder name") << "*.item.*"
                                 << "/p/data/x.item.d/readme" << true;
    QTest::newRow("case-sensitive") << "*.item.*"
                                    << "/p/DOOR.ITEM.TXT" << false;
    // The pattern must cover the text to its end; here ".txt" is left over.
    QTest::newRow("whole text") << "*.item"
                                << "door.item.txt" << false;
    QTest::newRow("slash before name") << "*/animtypes.mf.*"
                                       << "a/animtypes.mf.txt" << true;
    QTest::newRow("no slash before name") << "*/animtypes.mf.*"
                                          << "animtypes.mf.txt" << false;
    QTest::newRow("ambience") << "*.ambi*"
                              << "/p/rain.ambi.txt" << true;
    QTest::newRow("question mark") << "a?c"
                                   << "abc" << true;
    QTest::newRow("question mark needs one") << "a?c"
                                             << "ac" << false;
    QTest::newRow("set") << "[ab]x"
                         << "bx" << true;
    QTest::newRow("set miss") << "[ab]x"
                              << "cx" << false;
    QTest::newRow("range") << "v[0-9]"
                           << "v7" << true;
    // Both "!" and "^" negate a set when they come first in it.
    QTest::newRow("negated set") << "[!ab]x"
                                 << "cx" << true;
    QTest::newRow("negated set miss") << "[^ab]x"
                                      << "ax" << false;
    // A "]" directly after the opening bracket is a member of the set and does not close it.
    QTest::newRow("bracket first in set") << "[]]"
                                          << "]" << true;
    QTest::newRow("unclosed set is literal") << "a[b"
                                             << "a[b" << true;
    // In the C++ string the backslash is doubled; the pattern itself is a\* and stands for a
    // literal star.
    QTest::newRow("escaped star") << "a\\*"
                                  << "a*" << true;
    QTest::newRow("escaped star is literal") << "a\\*"
                                             << "ab" << false;
    QTest::newRow("regex characters literal") << "a.(b)+$"
                                              << "a.(b)+$" << true;
    QTest::newRow("dot literal") << "a.b"
                                 << "axb" << false;
    QTest::newRow("star matches empty") << "*"
                                        << "" << true;
    // A bare dot in a regular expression stops at a line break by default, so the star needs more
    // than a plain ".*".
    QTest::newRow("new line") << "a*b"
                              << "a\nb" << true;
}

void TestContentPackFiles::wildcard()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    const QRegularExpression expression = WildcardExpression(pattern);
    // Checked first because an invalid expression matches nothing, and the rows that expect false
    // would then pass for the wrong reason.
    QVERIFY2(expression.isValid(), qPrintable(expression.errorString()));
    QCOMPARE(expression.match(text).hasMatch(), matches);
}

void TestContentPackFiles::stripContentPackPrefix_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("prefixed") << "packA||door_01"
                              << "door_01";
    // The cut comes after the last "||", so the result is "c" and not "b||c".
    QTest::newRow("last one counts") << "a||b||c"
                                     << "c";
    QTest::newRow("nothing after") << "packA||"
                                   << "";
    QTest::newRow("plain") << "door_01"
                           << "door_01";
    QTest::newRow("single bar") << "a|b"
                                << "a|b";
}

void TestContentPackFiles::stripContentPackPrefix()
{
    QFETCH(QString, reference);
    QFETCH(QString, stripped);
    QCOMPARE(StripContentPackPrefix(reference), stripped);
}

void TestContentPackFiles::listByFileName()
{
    // The empty root in the context's list costs one warning per walk. ignoreMessage covers a
    // single message, so each listing call needs its own.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without a root path skipped"));
    const QMap<QString, ProjectFile> files = GetContentPackFiles("/data/items", "*.item.*", false);
    // Eleven files match: two in each dependency, two in the archive and five in mine. Three names
    // occur twice (door.item.txt, door.item.bytes, shared.item.txt), which leaves eight keys. QMap
    // sorts upper case first, hence "Door" at the front.
    QCOMPARE(files.keys(),
             (QStringList { "Door.item.txt", "door.item.bytes", "door.item.txt", "gun.item.txt",
                            "icon.item.png", "readme.md", "shared.item.txt", "zip.item.bytes" }));

    // The active pack comes last and overrides its dependencies; so does a later dependency.
    QCOMPARE(files["door.item.txt"].packId, QStringLiteral("mine"));
    QCOMPARE(files["door.item.bytes"].packId, QStringLiteral("mine"));
    // This leaves dep1 without any entry in the map, as its door.item.txt went to mine. It must
    // still turn up among the required ids below.
    QCOMPARE(files["shared.item.txt"].packId, QStringLiteral("dep2"));
    QCOMPARE(files["shared.item.txt"].path, m_dir.filePath("dep2/data/items/shared.item.txt"));
    QCOMPARE(files["Door.item.txt"].packId, QStringLiteral("dep2"));

    const ProjectFile gun = files["gun.item.txt"];
    // For a folder pack this is the path below the pack root, with a leading slash. For the
    // archive file further down it starts with the archive prefix and has no slash in front.
    QCOMPARE(gun.folder, QStringLiteral("/data/items/weapons"));
    QCOMPARE(gun.type, ruravor::ItemDef::descriptor());
    QVERIFY(!gun.binary && !gun.zipped && !gun.image);
    // Twins: both typed by the suffix before ".txt" / ".bytes".
    QCOMPARE(files["door.item.bytes"].type, ruravor::ItemDef::descriptor());
    QVERIFY(files["icon.item.png"].image);
    QVERIFY(!files["icon.item.png"].type);
    // Listed only because its folder is called "x.item.d"; the file name gives no message type.
    QVERIFY(!files["readme.md"].type);
    QCOMPARE(files["readme.md"].folder, QStringLiteral("/data/items/x.item.d"));

    const ProjectFile zipped = files["zip.item.bytes"];
    QCOMPARE(zipped.packId, QStringLiteral("zipped"));
    QCOMPARE(zipped.path, m_archive + "/Zipped/data/items/zip.item.bytes");
    QCOMPARE(zipped.folder, QStringLiteral("Zipped/data/items"));
    QVERIFY(zipped.binary && zipped.zipped);
    QCOMPARE(zipped.type, ruravor::ItemDef::descriptor());

    // Every pack with a match is recorded, also where a later pack replaced its file.
    QCOMPARE(*RequiredContentPackIds(), (QStringList { "dep1", "dep2", "zipped", "mine" }));
}

void TestContentPackFiles::listByPath()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without a root path skipped"));
    const QMap<QString, ProjectFile> files = GetContentPackFiles("/data/items", "*.item.*", true);
    QVERIFY(files.contains(m_dir.filePath("dep1/data/items/door.item.txt")));
    QVERIFY(files.contains(m_dir.filePath("mine/data/items/door.item.txt")));
    QVERIFY(files.contains(m_dir.filePath("dep2/data/items/shared.item.txt")));
    // The key of an archive file is its entry name without the path of the zip, while a file on
    // disk is keyed by its full path.
    QVERIFY(files.contains("Zipped/data/items/door.item.bytes"));
    // Keyed by path no file replaces another, so all matches remain: 2 + 2 + 2 + 5.
    QCOMPARE(files.size(), 11);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without a root path skipped"));
    const QMap<QString, ProjectFile> anims =
        GetContentPackFiles("/data/misc", "*/animtypes.mf.*", true);
    QCOMPARE(anims.keys(),
             (QStringList { m_dir.filePath("mine/data/misc/anims/animtypes.mf.txt"),
                            "Zipped/data/misc/animtypes.mf.bytes" }));
    QCOMPARE(anims.first().folder, QStringLiteral("/data/misc/anims"));
}

void TestContentPackFiles::severalPatternsInOneWalk_data()
{
    QTest::addColumn<bool>("keyByPath");
    QTest::newRow("by file name") << false;
    QTest::newRow("by path") << true;
}

void TestContentPackFiles::severalPatternsInOneWalk()
{
    QFETCH(bool, keyByPath);
    // A plain pattern, one whose text spans folders and one that needs an expression; the
    // packs as separate listings one after the other record them.
    const QStringList patterns { "*.eq_sht.*", "*/animtypes.mf.*", "*/[dz]*.item.*" };
    QList<QMap<QString, ProjectFile>> alone;
    // The star crosses slashes, so in the third pattern "[dz]" can also match the d of "/data/".
    // Files such as shared.item.txt are therefore found too, not just names that begin with d or
    // z.
    for (const QString &pattern : patterns) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without a root path skipped"));
        alone.append(GetContentPackFiles("/data", pattern, keyByPath));
    }
    // A copy, because the shared list is cleared next.
    const QStringList required = *RequiredContentPackIds();
    ClearRequiredContentPackIds();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without a root path skipped"));
    const QList<QMap<QString, ProjectFile>> together =
        GetContentPackFileLists("/data", patterns, keyByPath);
    QCOMPARE(together.size(), patterns.size());
    for (int i = 0; i < patterns.size(); ++i) {
        QCOMPARE(together.at(i).keys(), alone.at(i).keys());
        for (auto it = alone.at(i).cbegin(); it != alone.at(i).cend(); ++it) {
            // The keys were just found equal, so value() returns a real entry here and not a
            // default one.
            const ProjectFile file = together.at(i).value(it.key());
            QCOMPARE(file.path, it.value().path);
            QCOMPARE(file.packId, it.value().packId);
            QCOMPARE(file.folder, it.value().folder);
            QCOMPARE(file.type, it.value().type);
            QCOMPARE(file.zipped, it.value().zipped);
        }
    }
    // Two empty maps would compare as equal, so this makes sure that each pattern found something.
    QVERIFY(!together.at(0).isEmpty() && !together.at(1).isEmpty() && !together.at(2).isEmpty());
    // Pattern by pattern, the sheets record "zipped" and "mine", the animtypes files add nothing
    // new, and the items add "dep1" and "dep2". Recording packs simply as the single walk meets
    // them would put "dep1" first, so the combined listing has to keep the order by pattern.
    QCOMPARE(*RequiredContentPackIds(), required);
    // The dependencies hold items only: they come after the packs with sheets.
    QCOMPARE(required, (QStringList { "zipped", "mine", "dep1", "dep2" }));
}

void TestContentPackFiles::archiveListsItsFolderOnly()
{
    const ContentPackLocation location = ContentPackRegistry()->value("zipped");
    // These calls go straight to the archive listing and past the context, so no warning about an
    // empty root is awaited.
    QMap<QString, ProjectFile> files =
        ListArchiveFiles(location, location.zip, "/data/chars/matrix", "*.eq_sht.*", false);
    QCOMPARE(files.keys(), QStringList { "m.eq_sht.bytes" });
    QCOMPARE(files.first().folder, QStringLiteral("Zipped/data/chars/matrix"));
    QCOMPARE(files.first().type, ruravor::EquipmentSheet::descriptor());

    files = ListArchiveFiles(location, location.zip, "/data/chars", "*.eq_sht.*", true);
    QCOMPARE(files.keys(),
             (QStringList { "Zipped/data/chars/c.eq_sht.bytes",
                            "Zipped/data/chars/matrix/m.eq_sht.bytes" }));
    // Outside the pack's data folder: not listed, though the pattern matches.
    files = ListArchiveFiles(location, location.zip, "/data/items", "*.item.*", true);
    QVERIFY(!files.contains("Zipped/other/stray.item.bytes"));
    // These are door.item.bytes and zip.item.bytes.
    QCOMPARE(files.size(), 2);
    // A null reader gives an empty map, even for a pattern that matches everything.
    QVERIFY(ListArchiveFiles(location, nullptr, "/data/items", "*", true).isEmpty());
}

void TestContentPackFiles::activeAlreadyInList()
{
    const PackListContext saved = m_context;
    // The active pack in the list is walked once, at its place: the dependency after it wins.
    m_context.pathList = { m_context.activePath, m_dir.filePath("dep1") };
    const QMap<QString, ProjectFile> files = GetContentPackFiles("/data/items", "*.item.*", false);
    QCOMPARE(files["door.item.txt"].packId, QStringLiteral("dep1"));
    QCOMPARE(*RequiredContentPackIds(), (QStringList { "mine", "dep1" }));

    // An archive pack whose reader is not open is left out with a warning.
    RegisterContentPack(ContentPackRegistry(), "closed", "Closed", QString(),
                        m_dir.filePath("Closed.zip"), QString(), true, false, nullptr);
    m_context.ids.insert(m_dir.filePath("Closed.zip"), "closed");
    m_context.pathList = { m_dir.filePath("Closed.zip") };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("archive is not open.*Closed.zip"));
    // What remains comes from mine, which is added after the skipped archive: the two doors, gun,
    // icon and readme.md.
    QCOMPARE(GetContentPackFiles("/data/items", "*.item.*", false).size(), 5);
    m_context.pathList = saved.pathList;
    m_context.ids = saved.ids;
}

void TestContentPackFiles::upperCaseZipIsAFolder()
{
    // A real folder whose name merely ends like an archive. The ending counts with its case, so
    // ".ZIP" is walked as a folder.
    const QString root = m_dir.filePath("Upper.ZIP");
    QVERIFY(touch(root + "/data/items/u.item.txt"));
    m_context.ids.insert(root, "upper");
    const QStringList saved = m_context.pathList;
    m_context.pathList = { root };
    const QMap<QString, ProjectFile> files = GetContentPackFiles("/data/items", "u.*", false);
    // Restored before the check, so that a failure can't leave this list to later tests.
    m_context.pathList = saved;
    QCOMPARE(files.size(), 0); // the pattern matches the full path, not the name
    m_context.pathList = { root };
    const QMap<QString, ProjectFile> all = GetContentPackFiles("/data/items", "*/u.*", false);
    m_context.pathList = saved;
    QCOMPARE(all.keys(), QStringList { "u.item.txt" });
    QCOMPARE(all.first().packId, QStringLiteral("upper"));
    QVERIFY(!all.first().zipped);
}

void TestContentPackFiles::unknownRootStillListed()
{
    const QString root = m_dir.filePath("stranger");
    QVERIFY(touch(root + "/data/items/s.item.txt"));
    const QStringList saved = m_context.pathList;
    m_context.pathList = { root };
    QTest::ignoreMessage(
        QtWarningMsg, qPrintable("Content pack could not find pack id for path: \"" + root + "\""));
    const QMap<QString, ProjectFile> files = GetContentPackFiles("/data/items", "*/s.*", false);
    m_context.pathList = saved;
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().packId.isEmpty());
    // Without a known pack the root is not cut off, so the folder is the whole path instead of
    // "/data/items".
    QCOMPARE(files.first().folder, root + "/data/items");
    QCOMPARE(*RequiredContentPackIds(), QStringList { QString() });
}

void TestContentPackFiles::nothingWithoutPacks()
{
    EditorContext::setInstance(nullptr);
    // With no context there is no list of packs to walk, so not even the warning about the empty
    // root is awaited.
    QVERIFY(GetContentPackFiles("/data/items", "*", false).isEmpty());
    EditorContext::setInstance(&m_context);
    // A data folder no pack has: an empty result and no message but the empty root's.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without a root path skipped"));
    QVERIFY(GetContentPackFiles("/data/none", "*", false).isEmpty());
    // The pattern "*" would match any file, so both empty results come from the missing folder. A
    // pack that was walked without a match is not recorded.
    QVERIFY(RequiredContentPackIds()->isEmpty());
}

QTEST_GUILESS_MAIN(TestContentPackFiles)
#include "tst_contentpackfiles.moc"
