/*
 * Checks how files of content packs are recorded and looked up again. Records reach the
 * process-wide index in two ways: tests add them by hand through addFile(), or
 * IndexContentPackFiles() walks a real folder or zip archive made in a temporary folder. The
 * checks then read them back by key, by type and pack, or through the sorted listings. The order
 * of recording matters throughout, because the newest record of a key is the one a lookup returns.
 * The last test needs no index: it registers a pack and derives the name by which an image is
 * referred to.
 */
#include "contentindex.h"
#include "contentpackregistry.h"
#include "contentpackselection.h"
#include "projectfileindex.h"
#include "projectfilenames.h"
#include "ruravor.pb.h"
#include "zip/zip.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using google::protobuf::Descriptor;

// Needed for the descriptor column of getFileType_data(): addColumn and QFETCH work through the
// meta-type system, and the type has to be spelled the same way, const included, in all of these
// places.
Q_DECLARE_METATYPE(const Descriptor *)

namespace {

// Makes an empty file along with the folders above it. An existing file is cut to nothing, as
// WriteOnly truncates. A folder that could not be made shows up as a failed open, so the one
// result covers both steps.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

// Qt Test runs initTestCase() once, then init() before each test function and again before each
// row of a data-driven one. A slot whose name ends in _data fills the table for the slot named
// before that ending, so the two must be renamed together.
class TestProjectFileIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fileTypeTable_data();
    void fileTypeTable();
    void getFileType_data();
    void getFileType();
    void latestRecordWins();
    void findLeavesRecordAlone();
    void getFilesOfTypeByPack();
    void listingsOfEveryRecord();

    void indexFolderPack();
    void indexFolderNameRepeats();
    void indexFolderSameNameSortedOrder();
    void indexFolderOnThreadsAsOnOne();
    void indexFolderSymlinkLoop();
    void indexFolderPathForms_data();
    void indexFolderPathForms();
    void indexEmptyFolderSkipped();
    void indexArchivePack();
    void indexMissingArchive();
    void imageReferences_data();
    void imageReferences();

private:
    // Shared by the whole run and not emptied between tests. Tests that build a tree therefore use
    // their own sub-folder, such as folder/Pack or loop/Pack; reusing one would add leftover files
    // to another test's counts.
    QTemporaryDir m_dir;
};

void TestProjectFileIndex::initTestCase()
{
    // Sends the standard data and settings locations to test folders, so that code asking
    // QStandardPaths for them does not reach the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestProjectFileIndex::init()
{
    // The index outlives a single test. Without this, the size checks would also count records of
    // earlier tests and rows, and lookups could find their files.
    ProjectFileIndex::instance()->clearFiles();
}

void TestProjectFileIndex::fileTypeTable_data()
{
    // The table as content packs name their files: suffix, message type, data folder, in order.
    QTest::addColumn<int>("position");
    // Given without a dot; fileTypeTable() puts the dot in when it builds a path to look up.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QString>("folder");
    QTest::newRow("pb") << 0 << "pb"
                        << "ruravor.PropDef"
                        << "/data/props";
    QTest::newRow("ch_sht") << 1 << "ch_sht"
                            << "ruravor.Character"
                            << "/data/chars";
    QTest::newRow("ch_inst") << 2 << "ch_inst"
                             << "ruravor.CharacterInstance"
                             << "/data/chars";
    QTest::newRow("eq_sht") << 3 << "eq_sht"
                            << "ruravor.EquipmentSheet"
                            << "/data/chars";
    QTest::newRow("qvm") << 4 << "qvm"
                         << "ruravor.MapDef"
                         << "/data/maps";
    QTest::newRow("ai") << 5 << "ai"
                        << "ruravor.ObjectiveArchetype"
                        << "/data/ai";
    QTest::newRow("qvt") << 6 << "qvt"
                         << "ruravor.SceneDef"
                         << "/data/scenes";
    QTest::newRow("ab") << 7 << "ab"
                        << "ruravor.AbilityDef"
                        << "/data/abilities";
    QTest::newRow("mode") << 8 << "mode"
                          << "ruravor.ModeDef"
                          << "/data/modes";
    QTest::newRow("item") << 9 << "item"
                          << "ruravor.ItemDef"
                          << "/data/items";
    QTest::newRow("topic") << 10 << "topic"
                           << "ruravor.Topic"
                           << "/data/topics";
    QTest::newRow("convo") << 11 << "convo"
                           << "ruravor.Conversation"
                           << "/data/convos";
    QTest::newRow("story") << 12 << "story"
                           << "ruravor.StoryDef"
                           << "/data/stories";
    QTest::newRow("ambi") << 13 << "ambi"
                          << "ruravor.AmbienceTemplate"
                          << "/data/ambience";
    QTest::newRow("submix") << 14 << "submix"
                            << "ruravor.SubMixGroup"
                            << "/data/misc";
    QTest::newRow("pl") << 15 << "pl"
                        << "ruravor.PortraitList"
                        << "/data/portraits";
    QTest::newRow("hiring") << 16 << "hiring"
                            << "ruravor.HiringSet"
                            << "/data/hiring";
    QTest::newRow("nameset") << 17 << "nameset"
                             << "ruravor.NameSet"
                             << "/data/misc";
    QTest::newRow("pcode") << 18 << "pcode"
                           << "ruravor.PortraitCodeList"
                           << "/data/portraits";
    // The empty folder stands for the pack's root, where the project file lies; indexFolderPack()
    // finds it there.
    QTest::newRow("cpack") << 19 << "cpack"
                           << "ruravor.ProjectDef"
                           << "";
    QTest::newRow("tlib") << 20 << "tlib"
                          << "ruravor.TsLibrary"
                          << "/data/misc";
    QTest::newRow("pflib") << 21 << "pflib"
                           << "ruravor.CharacterPrefabLibrary"
                           << "/data/misc";
    // This suffix and the next share one message type. A data folder is looked up by type alone,
    // so both rows have to name the same folder for the lookup to be right for either.
    QTest::newRow("mlib") << 22 << "mlib"
                          << "ruravor.SoundLibrary"
                          << "/data/misc";
    QTest::newRow("slib") << 23 << "slib"
                          << "ruravor.SoundLibrary"
                          << "/data/misc";
    QTest::newRow("alib") << 24 << "alib"
                          << "ruravor.AnimationModifierList"
                          << "/data/misc";
    QTest::newRow("blib") << 25 << "blib"
                          << "ruravor.BackerPCLibrary"
                          << "/data/misc";
    QTest::newRow("mf") << 26 << "mf"
                        << "ruravor.Manifest"
                        << "/data/misc";
    QTest::newRow("tml") << 27 << "tml"
                         << "ruravor.TotemList"
                         << "/data/totems";
    QTest::newRow("cvf") << 28 << "cvf"
                         << "ruravor.CharacterVariant"
                         << "/data/chars";
}

void TestProjectFileIndex::fileTypeTable()
{
    QFETCH(int, position);
    QFETCH(QString, suffix);
    QFETCH(QString, typeName);
    QFETCH(QString, folder);
    const ProjectFileIndex *index = ProjectFileIndex::instance();
    const QList<ProjectFileIndex::FileType> &table = index->fileTypeTable();
    // Positions run from 0 to 28. Checking the size first also keeps at(position) in range. A new
    // file type needs a row above and a higher count here.
    QCOMPARE(table.size(), 29);
    QCOMPARE(table.at(position).suffix, suffix);
    // Must come before the name check, which dereferences the descriptor.
    QVERIFY(table.at(position).type);
    QCOMPARE(QString::fromStdString(table.at(position).type->full_name()), typeName);
    QCOMPARE(table.at(position).dataFolder, folder);
    // Goes the other way round, from a path to its type and from there to the folder, so the
    // lookups are held to the same row as the table itself.
    const Descriptor *type = index->getFileType("/a/x." + suffix);
    QVERIFY(type);
    QCOMPARE(QString::fromStdString(type->full_name()), typeName);
    QCOMPARE(index->dataFolder(type), folder);
}

void TestProjectFileIndex::getFileType_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<const Descriptor *>("type");
    QTest::newRow("scene") << "town.qvt" << ruravor::SceneDef::descriptor();
    // Only the last suffix counts here, and it is txt. Callers with a name from disk have to take
    // off .txt or .bytes first, as fileKey() does. The cast gives the null the column's exact
    // type; a bare nullptr would not match it.
    QTest::newRow("twin suffix kept") << "town.qvt.txt" << static_cast<const Descriptor *>(nullptr);
    // Suffixes are matched by case, unlike keys, which are lowered before they are compared.
    QTest::newRow("upper case") << "town.QVT" << static_cast<const Descriptor *>(nullptr);
    QTest::newRow("mlib") << "music.mlib" << ruravor::SoundLibrary::descriptor();
    QTest::newRow("slib") << "sounds.slib" << ruravor::SoundLibrary::descriptor();
    QTest::newRow("project") << "/p/project.cpack" << ruravor::ProjectDef::descriptor();
    QTest::newRow("image") << "icon.png" << static_cast<const Descriptor *>(nullptr);
    // The dot belongs to the folder. Searching the whole path for its last dot would give
    // "pb/readme" as the suffix.
    QTest::newRow("folder with a dot")
        << "/a.pb/readme" << static_cast<const Descriptor *>(nullptr);
    // A name equal to a known suffix but without a dot has no suffix.
    QTest::newRow("no suffix") << "pb" << static_cast<const Descriptor *>(nullptr);
}

void TestProjectFileIndex::getFileType()
{
    QFETCH(QString, path);
    QFETCH(const Descriptor *, type);
    QCOMPARE(ProjectFileIndex::instance()->getFileType(path), type);
}

void TestProjectFileIndex::latestRecordWins()
{
    ProjectFileIndex *index = ProjectFileIndex::instance();
    // "Crate.pb.txt" and "crate.pb.bytes" both become the key "crate.pb", so the two records
    // compete for one name although their packs, paths and spelling differ.
    index->addFile(ProjectFileIndex::fileKey("Crate.pb.txt"), "A", "/data/props",
                   "/a/data/props/Crate.pb.txt", false, false);
    index->addFile(ProjectFileIndex::fileKey("crate.pb.bytes"), "B", "/data/props",
                   "/b/data/props/crate.pb.bytes", true, false);
    QCOMPARE(ProjectFileIndex::fileKey("Crate.PB.txt"), QStringLiteral("crate.pb"));

    ProjectFile found;
    // The name asked for is matched without regard to case, so callers need not lower it
    // themselves.
    QVERIFY(index->find("CRATE.PB", &found));
    QCOMPARE(found.packId, QStringLiteral("B"));
    QCOMPARE(found.path, QStringLiteral("/b/data/props/crate.pb.bytes"));
    QVERIFY(found.binary);
    QCOMPARE(found.type, ruravor::PropDef::descriptor());
    QVERIFY(index->contains("Crate.pb"));
    // The older record is hidden from find() but not replaced: the size counts records, not
    // distinct keys. Listings by type still return both.
    QCOMPARE(index->size(), 2);
    // An empty pack id means files of every pack.
    QCOMPARE(index->getFilesOfType(ruravor::PropDef::descriptor(), QString()).size(), 2);
    QCOMPARE(index->getProjectFile("crate.pb").packId, QStringLiteral("B"));

    // The type is worked out with the twin suffixes removed; "Crate.PB" has none.
    index->addFile("crate.pb", "C", QString(), "/c/Crate.PB.txt", false, false);
    QVERIFY(index->find("crate.pb", &found));
    QCOMPARE(found.packId, QStringLiteral("C"));
    // The key "crate.pb" alone would have given PropDef. The null shows that the type comes from
    // the file name in the path, where the suffix is "PB" in capitals.
    QVERIFY(!found.type);
}

void TestProjectFileIndex::findLeavesRecordAlone()
{
    ProjectFile record;
    record.packId = "kept";
    // A miss is told by the return value only. The caller's record must stay as it was, so what
    // was put in it beforehand survives.
    QVERIFY(!ProjectFileIndex::instance()->find("nothing.pb", &record));
    QCOMPARE(record.packId, QStringLiteral("kept"));
    QVERIFY(!ProjectFileIndex::instance()->contains("nothing.pb"));
    // Has to be set before the call that warns. It also acts as a check, since the test fails if
    // the expected message never comes.
    QTest::ignoreMessage(QtWarningMsg, "Cannot find project file: nothing.pb");
    const ProjectFile empty = ProjectFileIndex::instance()->getProjectFile("nothing.pb");
    QVERIFY(empty.packId.isEmpty() && empty.path.isEmpty() && !empty.type);
}

void TestProjectFileIndex::getFilesOfTypeByPack()
{
    ProjectFileIndex *index = ProjectFileIndex::instance();
    // Added out of key order on purpose, with a.item in two packs, so that neither the order of
    // adding nor a mix-up of packs could pass the checks below.
    index->addFile("b.item", "A", "/data/items", "/a/data/items/b.item.txt", false, false);
    index->addFile("a.item", "B", "/data/items", "/b/data/items/a.item.txt", false, false);
    index->addFile("a.item", "A", "/data/items", "/a/data/items/a.item.txt", false, false);
    index->addFile("a.pb", "A", "/data/props", "/a/data/props/a.pb.txt", false, false);

    const QList<ProjectFile> ofA = index->getFilesOfType(ruravor::ItemDef::descriptor(), "A");
    QCOMPARE(ofA.size(), 2);
    // In key order, so the same in every run.
    QCOMPARE(ofA.at(0).path, QStringLiteral("/a/data/items/a.item.txt"));
    QCOMPARE(ofA.at(1).path, QStringLiteral("/a/data/items/b.item.txt"));
    QCOMPARE(index->getFilesOfType(ruravor::ItemDef::descriptor(), QString()).size(), 3);
    // Pack ids are compared by case: "a" is not "A".
    QVERIFY(index->getFilesOfType(ruravor::ItemDef::descriptor(), "a").isEmpty());
    QCOMPARE(index->size(), 4);
    index->clearFiles();
    QCOMPARE(index->size(), 0);
    QVERIFY(!index->contains("a.item"));
    // Clearing drops the records but keeps the type table, so types can still be worked out for an
    // empty index.
    QCOMPARE(index->getFileType("x.item"), ruravor::ItemDef::descriptor());
}

void TestProjectFileIndex::listingsOfEveryRecord()
{
    ProjectFileIndex *index = ProjectFileIndex::instance();
    // The order matters for the two a.item files: pack A's is added after pack B's, so it is the
    // newer one and comes first wherever records are listed by key.
    const QStringList added { "/a/data/items/b.item.txt", "/b/data/items/a.item.txt",
                              "/a/data/items/a.item.txt", "/a/readme.txt",
                              "/a/data/misc/s.slib.txt",  "/a/art/icon.png",
                              "/a/data/misc/m.mlib.txt",  "/a/data/props/z.pb.txt" };
    for (const QString &path : added) {
        const QString name = QFileInfo(path).fileName();
        // Pack and folder are cut from the path. "/a/data/items/b.item.txt" gives pack "A" and,
        // after dropping the two characters "/a", the folder "/data/items". For "/a/readme.txt"
        // nothing remains, which is the empty folder of a file in the pack's root.
        index->addFile(ProjectFileIndex::fileKey(name), path.section('/', 1, 1).toUpper(),
                       QFileInfo(path).path().mid(2), path, false, false);
    }
    auto paths = [](const QList<ProjectFile> &files) {
        QStringList result;
        for (const ProjectFile &file : files)
            result << file.path;
        return result;
    };

    // By key, the newest record of a key first.
    QCOMPARE(
        paths(index->getAllFiles()),
        (QStringList { "/a/data/items/a.item.txt", "/b/data/items/a.item.txt",
                       "/a/data/items/b.item.txt", "/a/art/icon.png", "/a/data/misc/m.mlib.txt",
                       "/a/readme.txt", "/a/data/misc/s.slib.txt", "/a/data/props/z.pb.txt" }));
    // By the type table's order (two suffixes of one type together), files of no type last.
    const QStringList byType { "/a/data/props/z.pb.txt",   "/a/data/items/a.item.txt",
                               "/b/data/items/a.item.txt", "/a/data/items/b.item.txt",
                               "/a/data/misc/m.mlib.txt",  "/a/data/misc/s.slib.txt",
                               "/a/art/icon.png",          "/a/readme.txt" };
    // By table position: pb is 0, item 9, mlib 22 and slib 23. Files of one suffix keep the key
    // order, so the newer a.item still leads the older one.
    QCOMPARE(paths(IndexedFiles()), byType);
    // With true, files of no type are left out, which drops the last two of the eight paths.
    QCOMPARE(paths(IndexedFiles(true)), byType.mid(0, 6));
    QStringList byPath = added;
    byPath.sort();
    QCOMPARE(paths(IndexedFilesByPath()), byPath);
    // Listing by key must not fold records that share a key into one.
    QCOMPARE(index->getAllFiles().size(), index->size());

    // One path recorded twice (a pack indexed again): the newer record first, as by key.
    index->addFile(ProjectFileIndex::fileKey("s.slib.txt"), "AGAIN", "/data/misc",
                   "/a/data/misc/s.slib.txt", false, false);
    const QList<ProjectFile> again = IndexedFilesByPath();
    // Finds the first of the two equal paths. The list of paths runs parallel to the records, so
    // the index fits both, and only the pack ids tell the neighbours apart.
    const qsizetype first = paths(again).indexOf("/a/data/misc/s.slib.txt");
    QCOMPARE(again.at(first).packId, QStringLiteral("AGAIN"));
    QCOMPARE(again.at(first + 1).packId, QStringLiteral("A"));
}

void TestProjectFileIndex::indexFolderPack()
{
    const QString root = m_dir.filePath("folder/Pack");
    QVERIFY(touch(root + "/data/props/crate.pb.txt"));
    QVERIFY(touch(root + "/project.cpack.txt"));
    QVERIFY(touch(root + "/art/ui/icon.png"));
    QVERIFY(touch(root + "/art/ui/other.PNG"));
    QVERIFY(touch(root + "/data/misc/notes.unknown.txt"));
    QVERIFY(touch(root + "/.hidden/secret.pb.txt"));
    QVERIFY(touch(root + "/data/.dot.pb.txt"));

    IndexContentPackFiles(root, root, "pack", false, false);
    ProjectFileIndex *index = ProjectFileIndex::instance();
    // Seven files were made. The one inside a hidden folder and the one whose own name starts with
    // a dot are passed over; the file of unknown suffix still counts.
    QCOMPARE(index->size(), 5);

    ProjectFile file;
    QVERIFY(index->find("crate.pb", &file));
    QCOMPARE(file.folder, QStringLiteral("/data/props"));
    QCOMPARE(file.path, QFileInfo(root + "/data/props/crate.pb.txt").absoluteFilePath());
    QCOMPARE(file.packId, QStringLiteral("pack"));
    QVERIFY(!file.binary && !file.zipped && !file.image);
    QCOMPARE(file.type, ruravor::PropDef::descriptor());

    QVERIFY(index->find("project.cpack", &file));
    // A file directly in the root has an empty folder, not "/".
    QVERIFY(file.folder.isEmpty());
    QCOMPARE(file.type, ruravor::ProjectDef::descriptor());

    QVERIFY(index->find("icon.png", &file));
    QCOMPARE(file.folder, QStringLiteral("/art/ui"));
    QVERIFY(file.image);
    QVERIFY(!file.type);
    QVERIFY(index->find("other.png", &file));
    // The key is lowered, so "other.png" finds the file, but whether it is an image is decided by
    // the suffix as written, and "PNG" does not count.
    QVERIFY(!file.image);

    QVERIFY(index->find("notes.unknown", &file));
    QVERIFY(!file.type);
    QVERIFY(!index->contains("secret.pb"));
    QVERIFY(!index->contains(".dot.pb"));
}

void TestProjectFileIndex::indexFolderNameRepeats()
{
    // The root's name and the file's name occur again further down the path.
    const QString root = m_dir.filePath("repeat/Pack");
    // The folder has to be cut by position. Removing the root's name wherever it occurs would turn
    // "/data/Pack" into "/data".
    QVERIFY(touch(root + "/data/Pack/crate.pb.txt"));
    // The same trap for the file name: cutting at its first occurrence would lose the folder of
    // that name and leave "/art".
    QVERIFY(touch(root + "/art/icon.png/icon.png"));
    IndexContentPackFiles(root, root, "pack", true, false);

    ProjectFile file;
    QVERIFY(ProjectFileIndex::instance()->find("crate.pb", &file));
    QCOMPARE(file.folder, QStringLiteral("/data/Pack"));
    QVERIFY(file.binary);
    QVERIFY(ProjectFileIndex::instance()->find("icon.png", &file));
    QCOMPARE(file.folder, QStringLiteral("/art/icon.png"));
}

void TestProjectFileIndex::indexFolderSameNameSortedOrder()
{
    const QString root = m_dir.filePath("same/Pack");
    QVERIFY(touch(root + "/data/b/door.item.txt"));
    QVERIFY(touch(root + "/data/a/door.item.txt"));
    // The capital letter and the other twin suffix make no difference to the key, so all three
    // files compete for "door.item".
    QVERIFY(touch(root + "/data/c/Door.item.bytes"));
    IndexContentPackFiles(root, root, "pack", false, false);
    ProjectFile file;
    QVERIFY(ProjectFileIndex::instance()->find("door.item", &file));
    // The files were created in the order b, a, c, but folders are recorded in sorted order.
    // Folder c therefore comes last and wins, whatever order the file system lists them in.
    QCOMPARE(file.folder, QStringLiteral("/data/c"));
    QCOMPARE(ProjectFileIndex::instance()->size(), 3);
}

void TestProjectFileIndex::indexFolderSymlinkLoop()
{
    const QString root = m_dir.filePath("loop/Pack");
    QVERIFY(touch(root + "/data/props/crate.pb.txt"));
    // The link leads from inside the pack back to its root. A walk that followed it would meet the
    // same files again at ever greater depth; the size of 1 below shows that it adds nothing.
    QVERIFY(QFile::link(root, root + "/data/props/back"));
    IndexContentPackFiles(root, root, "pack", false, false);
    QCOMPARE(ProjectFileIndex::instance()->size(), 1);
}

void TestProjectFileIndex::indexFolderOnThreadsAsOnOne()
{
    // Folders at several depths, more of them than threads, with names repeated across them
    // so that the order of the records decides which one a lookup finds.
    const QString root = m_dir.filePath("threads/Pack");
    // Each of the 12 folders gets 13 files: six directly in it, six spread over deep0/x and
    // deep1/x, and one Shared.item.bytes. The item names repeat in every folder, so the order
    // among equal keys shows in the listing.
    for (int type = 0; type < 12; ++type) {
        const QString folder =
            root + QStringLiteral("/data/t%1").arg(type, 2, 10, QLatin1Char('0'));
        for (int i = 0; i < 6; ++i) {
            QVERIFY(touch(folder + QStringLiteral("/item%1.item.txt").arg(i)));
            QVERIFY(touch(folder + QStringLiteral("/deep%1/x/item%2.item.txt").arg(i % 2).arg(i)));
        }
        QVERIFY(touch(folder + QStringLiteral("/Shared.item.bytes")));
    }
    QVERIFY(touch(root + "/shared.item.txt"));
    // A folder of more files than one thread takes at a time.
    for (int i = 0; i < 1300; ++i)
        QVERIFY(
            touch(root + QStringLiteral("/art/many/img%1.png").arg(i, 4, 10, QLatin1Char('0'))));
    QVERIFY(touch(root + "/art/many/shared.item.txt"));

    // aheadOf: the folder listed ahead, when one is.
    auto records = [&](int threads, const QString &aheadOf = QString()) {
        // Each run starts from nothing; otherwise the second would list the first one's records
        // too.
        ProjectFileIndex::instance()->clearFiles();
        // Declared outside the condition because only a plain pointer is handed on: the listing
        // has to live until indexing has returned. When nothing is listed ahead, that pointer is
        // null.
        std::unique_ptr<FolderListingAhead> ahead;
        if (!aheadOf.isEmpty())
            ahead = std::make_unique<FolderListingAhead>(aheadOf, threads);
        IndexContentPackFiles(root, root, "pack", false, false, threads, ahead.get());
        QStringList lines;
        for (const ProjectFile &file : ProjectFileIndex::instance()->getAllFiles())
            lines << file.path + QLatin1Char(' ') + file.folder;
        // The listing alone would not show which record a lookup picks, so the path found is added
        // as a line of its own.
        ProjectFile found;
        if (ProjectFileIndex::instance()->find("shared.item", &found))
            lines << "found: " + found.path;
        // The content index sees each record once.
        lines << QString::number(ContentIndex::instance()->size());
        return lines;
    };
    const QStringList one = records(1);
    // 156 files in the data folders, one in the root and 1301 in art/many make 1458 records. The
    // two further lines are the lookup's result and the size of the content index, 1460 in all.
    QCOMPARE(one.size(), 12 * 13 + 1 + 1301 + 1 + 1);
    // Of the 14 files with the key "shared.item", the root's own has to be recorded last.
    QCOMPARE(one.at(one.size() - 2), "found: " + root + "/shared.item.txt");
    // Since later runs are compared with this one line by line, the content index must show 1458
    // after each of them as well, and not add up from run to run.
    QCOMPARE(one.last(), QString::number(12 * 13 + 1 + 1301));
    // The single-threaded run is the reference. Work may be shared out in any way, but the records
    // have to end up in the same order.
    QCOMPARE(records(4), one);
    QCOMPARE(records(0), one);
    // Listed ahead: taken up for the same folder however it is written, left for another.
    QCOMPARE(records(4, root), one);
    QCOMPARE(records(0, root + "/./"), one);
    // A listing of a sub-folder must not be taken for one of the root: the records would then lack
    // art/many and the root's own file.
    QCOMPARE(records(4, root + "/data"), one);
    QCOMPARE(records(1, root), one);
}

void TestProjectFileIndex::indexFolderPathForms_data()
{
    QTest::addColumn<QString>("given"); // the root as the caller writes it

    QTest::newRow("absolute") << m_dir.filePath("forms/Pack");
    QTest::newRow("trailing slash") << m_dir.filePath("forms/Pack") + "/";
    QTest::newRow("dot parts") << m_dir.filePath("forms/./x/../Pack");
    // Only has a meaning against the working folder, which the test sets to the temporary folder
    // before it indexes.
    QTest::newRow("relative") << QStringLiteral("forms/Pack");
}

// Records hold absolute, clean paths and the folder below the root, however the root is
// written; links to files count as files, dangling links and pipes as nothing.
void TestProjectFileIndex::indexFolderPathForms()
{
    QFETCH(QString, given);
    const QString root = m_dir.filePath("forms/Pack");
    // The rows share one tree, built by whichever runs first. Building it again would fail, as
    // neither a link nor a pipe can be made where one already stands.
    if (!QFileInfo::exists(root)) {
        QVERIFY(touch(root + "/data/props/crate.pb.txt"));
        // Makes the folder x, which the file system needs in order to follow "x/../Pack" in the
        // row with dot parts.
        QVERIFY(touch(m_dir.filePath("forms/x/keep")));
        QVERIFY(touch(m_dir.filePath("forms/elsewhere.item.txt")));
        QVERIFY(QDir().mkpath(root + "/data/items"));
        QVERIFY(QFile::link(m_dir.filePath("forms/elsewhere.item.txt"),
                            root + "/data/items/linked.item.txt"));
        QVERIFY(QFile::link(root + "/nowhere", root + "/data/items/dangling.item.txt"));
        // Its name would pass for a prop file, so only its kind can keep it out. Opening a pipe
        // for reading can block until something writes to it.
        QCOMPARE(::mkfifo(QFile::encodeName(root + "/data/pipe.pb.txt").constData(), 0600), 0);
    }
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    IndexContentPackFiles(given, given, "pack", false, false);
    // Put back before the checks, since a failed one returns from the function at once and would
    // leave the working folder changed for later tests.
    QDir::setCurrent(previous);

    ProjectFileIndex *index = ProjectFileIndex::instance();
    // Only the crate and the linked item. The link's target and x/keep lie outside the root, and
    // the dangling link and the pipe do not count.
    QCOMPARE(index->size(), 2);
    ProjectFile file;
    QVERIFY(index->find("crate.pb", &file));
    QCOMPARE(file.path, root + "/data/props/crate.pb.txt");
    QCOMPARE(file.folder, QStringLiteral("/data/props"));
    QVERIFY(index->find("linked.item", &file));
    // The record keeps the link's place in the pack and does not follow it to the target, which
    // lies outside.
    QCOMPARE(file.path, root + "/data/items/linked.item.txt");
    QCOMPARE(file.folder, QStringLiteral("/data/items"));
    QCOMPARE(file.type, ruravor::ItemDef::descriptor());
}

void TestProjectFileIndex::indexEmptyFolderSkipped()
{
    // An empty folder never stands for the working folder.
    const QString previous = QDir::currentPath();
    const QString work = m_dir.filePath("work");
    // Bait: Qt takes an empty folder name for the working folder, so a root used without a check
    // would bring this file into the index.
    QVERIFY(touch(work + "/stray.pb.txt"));
    QVERIFY(QDir::setCurrent(work));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not indexed.*\"ghost\""));
    IndexContentPackFiles(QString(), QString(), "ghost", false, false);
    QDir::setCurrent(previous);
    QCOMPARE(ProjectFileIndex::instance()->size(), 0);
}

void TestProjectFileIndex::indexArchivePack()
{
    const QString archive = m_dir.filePath("Pack.zip");
    {
        // Lives in a block of its own so that the archive is closed and the object gone before the
        // file is read back.
        Zip zip;
        QCOMPARE(zip.createArchive(archive), Zip::Ok);
        // An entry for a folder is not a file: the archive holds four entries but gives three
        // records.
        QCOMPARE(zip.addEmptyDirectory("Pack/"), Zip::Ok);
        QCOMPARE(zip.addData("Pack/data/props/crate.pb.bytes", "x"), Zip::Ok);
        QCOMPARE(zip.addData("Pack/project.cpack.bytes", "x"), Zip::Ok);
        QCOMPARE(zip.addData("top.png", "x"), Zip::Ok);
        QCOMPARE(zip.closeArchive(), Zip::Ok);
    }
    IndexContentPackFiles(archive, archive, "zipped", false, true);
    ProjectFileIndex *index = ProjectFileIndex::instance();
    QCOMPARE(index->size(), 3);

    ProjectFile file;
    QVERIFY(index->find("crate.pb", &file));
    QCOMPARE(file.folder, QStringLiteral("/Pack/data/props"));
    // Paths into an archive are the archive's own path followed by the entry's, as if the archive
    // were a folder.
    QCOMPARE(file.path, archive + "/Pack/data/props/crate.pb.bytes");
    // The caller passed false for binary, yet the entry is recorded as binary; for a folder,
    // indexFolderNameRepeats() sees the caller's value on a .txt file.
    QVERIFY(file.binary && file.zipped);
    QCOMPARE(file.packId, QStringLiteral("zipped"));
    QCOMPARE(file.type, ruravor::PropDef::descriptor());

    QVERIFY(index->find("project.cpack", &file));
    // The folder inside the archive stays part of the record, whereas for a folder pack everything
    // up to the root is cut off.
    QCOMPARE(file.folder, QStringLiteral("/Pack"));
    QVERIFY(index->find("top.png", &file));
    QVERIFY(file.folder.isEmpty());
    QCOMPARE(file.path, archive + "/top.png");
    QVERIFY(file.image);
}

void TestProjectFileIndex::indexMissingArchive()
{
    IndexContentPackFiles(m_dir.filePath("none.zip"), m_dir.filePath("none.zip"), "none", true,
                          true);
    // An empty file with the right suffix exists but holds no archive, so it fails later than a
    // missing one does.
    QVERIFY(touch(m_dir.filePath("notazip.zip")));
    IndexContentPackFiles(m_dir.filePath("notazip.zip"), m_dir.filePath("notazip.zip"), "bad", true,
                          true);
    QCOMPARE(ProjectFileIndex::instance()->size(), 0);
}

void TestProjectFileIndex::imageReferences_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("zipped");
    QTest::addColumn<QString>("reference");
    QTest::newRow("sub-folder") << "/art/portraits"
                                << "guard.png" << false << "portraits/guard";
    QTest::newRow("directly in art") << "/art"
                                     << "guard.png" << false << "guard";
    // Only the leading "/art/" goes. Matching "art/" anywhere in the path would also hit the end
    // of "smart/".
    QTest::newRow("folder ending in art") << "/art/smart"
                                          << "x.png" << false << "smart/x";
    QTest::newRow("only the final .png") << "/art/icons"
                                         << "a.png.png" << false << "icons/a.png";
    // With the slash at its end, the folder and file are joined by two slashes in the path; the
    // name must still have single ones. The second "art" is an ordinary folder and stays.
    QTest::newRow("deeper") << "/art/a/art/b/"
                            << "c.png" << false << "a/art/b/c";
    // A published pack lies below a folder of its archive, which is no part of the name.
    QTest::newRow("archive below its folder") << "/Published/art/props"
                                              << "door.png" << true << "props/door";
    QTest::newRow("archive, directly in art") << "/Published/art"
                                              << "door.png" << true << "door";
    // Without an archive no prefix is registered, so "Published" is a plain folder. The path then
    // does not start with "/art", and nothing but the leading slash is dropped.
    QTest::newRow("folder pack named as the prefix")
        << "/Published/art/props"
        << "door.png" << false << "Published/art/props/door";
}

void TestProjectFileIndex::imageReferences()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(bool, zipped);
    QFETCH(QString, reference);
    // The prefix "Published/" is given only for the archive rows. The id must equal the image's
    // packId below, as that is what ties the image to this prefix.
    RegisterContentPack(ContentPackRegistry(), "dep", "Dep",
                        "/packs/Dep.zip/Published/project.cpack.bytes", "/packs/Dep.zip",
                        zipped ? "Published/" : "", true, true, nullptr);
    ProjectFile image;
    image.packId = "dep";
    image.folder = folder;
    image.path = "/packs/Dep.zip" + folder + "/" + file;
    image.zipped = zipped;
    QCOMPARE(ImageReference(image), reference);
    // Empties the registry so that the next row can register "dep" afresh with its own prefix.
    ClearContentPackRegistry(ContentPackRegistry());
}

// Runs with a core application only, so no display is needed. The .moc file has to be included
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestProjectFileIndex)
#include "tst_projectfileindex.moc"
