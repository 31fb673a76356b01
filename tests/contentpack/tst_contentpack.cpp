/*
 * Tests ContentPack as a flat table model filled from folders and archives on disk. A typical test
 * writes small protobuf files into a temporary folder, registers that folder as a pack, adds it to
 * a model and calls refresh, then checks rows, the shared ProjectFileIndex and what the fake
 * reporter and context recorded. Packs have to be added before refresh, because a model without
 * packs does nothing there. The index is a singleton shared by the tests, so file services are
 * reset before and after each one.
 */
#include "contentpack.h"
#include "contentpackitem.h"
#include "packfixtures.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "testfiles.h"
#include "writtenmessages.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

// Sets only the display name and tags. The message has no identifier field filled in here, so the
// ids the tests expect for props come from the file names.
ruravor::PropDef prop(const char *uiName, QStringList tags = {})
{
    ruravor::PropDef definition;
    definition.set_ui_name(uiName);
    for (const QString &tag : tags)
        definition.add_ui_tag(tag.toStdString());
    return definition;
}

ruravor::ItemDef item(const char *id, ruravor::ItemType type)
{
    ruravor::ItemDef definition;
    definition.set_id(id);
    definition.set_type(type);
    return definition;
}

// Reads through index and data, as a view would, so it also works on a proxy and then gives the
// proxy's row order. A cell without data becomes an empty string, so validity has to be checked
// separately.
QStringList column(const QAbstractItemModel &model, int column)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row, column).data().toString();
    return values;
}

// Gives null when no row matches: getItem then returns an invalid index, which itemFromIndex turns
// into null. Tests use this to check that a row is gone.
ContentPackItem *propItem(const ContentPack &model, const char *id)
{
    return model.itemFromIndex(model.getItem(id, ruravor::PropDef::descriptor()));
}

// The index can hold several records under one key, for example chair.pb from two packs, while
// find hands out a single one. Walking all files and comparing keys shows the shadowed records
// too.
QList<ProjectFile> recordsOf(const QString &key)
{
    QList<ProjectFile> records;
    for (const ProjectFile &file : ProjectFileIndex::instance()->getAllFiles()) {
        if (ProjectFileIndex::fileKey(QFileInfo(file.path).fileName()) == key)
            records << file;
    }
    return records;
}

} // namespace

// Qt Test runs the private slots in declaration order, apart from initTestCase, init, cleanup and
// the _data function, which it calls by their special names. Helpers stay in the plain private
// section so they are not taken for tests.
class TestContentPack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newModelAndHeaders();
    void structureAndFlags();
    void packList();
    void refreshWithoutPacksTouchesNothing();
    void folderScanOrderAndProgress();
    void progressAdvancesEvery250Files();
    void activePackShadowsDependency();
    void refreshReadsOnlyChangedFiles();
    void refreshTakesWhatAStepWrote();
    void dottedNamesAreTheirOwnIdentifiers();
    void questItemsAndIndexOnlyFiles();
    void archivePack();
    void hiddenEntries();
    void folderLinksAreNotFollowed();
    void rootIsStrippedOnce();
    void emptyRootIsNeverWalked();
    void getItem_data();
    void getItem();
    void colorsIconsAndTags();
    void viewsSurviveResets();

private:
    QString packFolder(const QString &name) { return m_dir->path() + QLatin1Char('/') + name; }
    // The pack "Act" with a prop definition of each ui name, read once.
    void readProps(ContentPack *model, const QStringList &names);

    // Lives as long as the test object, so one home folder serves the whole run, unlike m_dir,
    // which is replaced for each test.
    QTemporaryDir m_home;
    // Held by pointer because a QTemporaryDir gets its folder on construction and deletes it on
    // destruction: a new object is what gives the next test an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeEditorContext> m_context;
    std::unique_ptr<FakeReporter> m_reporter;
};

// Runs once, before the first init, so the home folder is in place before file services are first
// reset.
void TestContentPack::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

// Runs before each test and before each data row of getItem. Fresh fakes mean that counts such as
// begun, ended and mapRefreshes start anew and can be compared with exact numbers.
void TestContentPack::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_context = std::make_unique<FakeEditorContext>();
    m_reporter = std::make_unique<FakeReporter>();
    resetFileServices();
}

// File services are reset first, while the fakes and the folder still exist, and the folder goes
// last.
void TestContentPack::cleanup()
{
    resetFileServices();
    m_reporter.reset();
    m_context.reset();
    m_dir.reset();
}

void TestContentPack::newModelAndHeaders()
{
    ContentPack model;
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 7);
    // Titles depend on the pack list, not on the column count: with no packs the model already has
    // seven columns but no header data. clearPacks at the end brings that state back.
    QVERIFY(!model.headerData(0, Qt::Horizontal).isValid());

    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    model.addPack(QStringLiteral("A"), packFolder("A"));
    // One signal is expected for the whole header, not one for each of the seven sections.
    QCOMPARE(headers.count(), 1);
    QStringList titles;
    for (int section = 0; section < 7; ++section)
        titles << model.headerData(section, Qt::Horizontal).toString();
    QCOMPARE(titles,
             QStringList({ "Type", "ID", "Name", "Group", "Category", "Tags", "Content Pack" }));
    QVERIFY(!model.headerData(7, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    model.clearPacks();
    QVERIFY(!model.headerData(0, Qt::Horizontal).isValid());
    QVERIFY(model.packIds().isEmpty());
}

void TestContentPack::structureAndFlags()
{
    writeMessage(packFolder("A") + "/data/props/chair.pb.txt", prop("Chair"));
    registerFolderPack("A", packFolder("A"));
    ContentPack model;
    model.addPack("A", packFolder("A"));
    model.refresh();
    QCOMPARE(model.rowCount(), 1);

    const QModelIndex first = model.index(0, 0);
    QVERIFY(first.isValid());
    // The table is flat although it is built on the general item model interface: a row has no
    // children and no parent. Views and proxies rely on rowCount being 0 below a valid index.
    QCOMPARE(model.rowCount(first), 0);
    QVERIFY(!model.index(0, 0, first).isValid());
    QVERIFY(!model.parent(first).isValid());
    // With one row and seven columns, valid positions are row 0 and columns 0 to 6. The checks sit
    // just outside each limit, where a missing range check would hand out an index to no item.
    QVERIFY(!model.index(0, 7).isValid());
    QVERIFY(!model.index(-1, 0).isValid());
    QVERIFY(!model.index(1, 0).isValid());
    QVERIFY(model.flags(first).testFlag(Qt::ItemIsDragEnabled));
    QVERIFY(model.flags(first).testFlag(Qt::ItemIsSelectable));
    QVERIFY(!model.flags(first).testFlag(Qt::ItemIsEditable));
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    QVERIFY(!model.itemFromIndex(QModelIndex()));
    // Column 3 leads to the same item as column 0, so an index from any cell a user clicks can be
    // used to reach the row's item.
    QCOMPARE(model.itemFromIndex(model.index(0, 3))->id, QStringLiteral("chair"));
    QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
    QVERIFY(!model.data(model.index(0, 0), Qt::EditRole).isValid());
}

void TestContentPack::packList()
{
    ContentPack model;
    model.addPack("A", "/first");
    model.addPack("B", "/second");
    model.addPack("A", "/again");
    // A repeated id is kept as its own entry, not merged. Looking up the path of "A" gives the
    // first entry, while "/again" still leads back to "A".
    QCOMPARE(model.packIds(), QStringList({ "A", "B", "A" }));
    QCOMPARE(model.getPackPath("A"), QStringLiteral("/first"));
    QCOMPARE(model.getPackId("/again"), QStringLiteral("A"));
    QCOMPARE(model.getPackId("/second"), QStringLiteral("B"));

    // The expected warning has to be announced before the call. Qt Test fails the test if it does
    // not arrive, so this also proves that pack ids are matched by case and that a miss is
    // reported.
    QTest::ignoreMessage(QtWarningMsg, "Content pack could not find pack path for id: \"a\"");
    QCOMPARE(model.getPackPath("a"), QString());
    QTest::ignoreMessage(QtWarningMsg, "Content pack could not find pack id for path: \"/none\"");
    QCOMPARE(model.getPackId("/none"), QString());
}

// The file put in the index beforehand shows that refresh returns before it clears anything. No
// model reset and no progress run may happen either.
void TestContentPack::refreshWithoutPacksTouchesNothing()
{
    ProjectFileIndex::instance()->addFile("kept.pb", "X", "/data/props", "/x/kept.pb.txt", false,
                                          false);
    ContentPack model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QTest::ignoreMessage(QtDebugMsg, ">>>>>CONTENT PACK REFRESH<<<<<");
    model.refresh();
    QCOMPARE(resets.count(), 0);
    QVERIFY(ProjectFileIndex::instance()->contains("kept.pb"));
    QCOMPARE(m_reporter->begun, 0);
}

void TestContentPack::folderScanOrderAndProgress()
{
    const QString root = packFolder("A");
    writeMessage(root + "/sub/c.pb.txt", prop("C"));
    writeMessage(root + "/B.pb.txt", prop("Bee"));
    writeMessage(root + "/a.pb.txt", prop("Ay"));
    registerFolderPack("A", root);

    ContentPack model;
    model.addPack("A", root);
    model.refresh();
    // Files of a folder come before those of its subfolders, and names sort without regard to
    // case: "a" before "B", then "c" from /sub. A case-sensitive sort would put "B" first.
    QCOMPARE(column(model, 1), QStringList({ "a", "B", "c" }));
    QCOMPARE(column(model, 2), QStringList({ "Ay", "Bee", "C" }));
    QCOMPARE(column(model, 0), QStringList({ "PropDef", "PropDef", "PropDef" }));
    // The last column shows the pack's display name, "A Pack", not the id "A" that was given to
    // addPack.
    QCOMPARE(column(model, 6), QStringList({ "A Pack", "A Pack", "A Pack" }));
    // The folder is stored relative to the pack root with a leading slash, and getFilePath puts
    // root, folder and file name together again.
    QCOMPARE(model.itemFromIndex(model.index(2, 0))->folder, QStringLiteral("/sub"));
    QCOMPARE(model.itemFromIndex(model.index(2, 0))->getFilePath(), root + "/sub/c.pb.txt");

    QCOMPARE(m_reporter->label, QStringLiteral("Refreshing Content Pack Data..."));
    QCOMPARE(m_reporter->maximum, 3);
    QVERIFY(!m_reporter->cancelable);
    QCOMPARE(m_reporter->ended, 1);
    QCOMPARE(m_reporter->values.last(), 3);
    QCOMPARE(m_context->mapRefreshes, 1);
}

// The images are indexed but give no rows, so the progress has to follow the files scanned and not
// the rows made.
void TestContentPack::progressAdvancesEvery250Files()
{
    const QString root = packFolder("A");
    for (int i = 0; i < 600; ++i)
        writeFile(root + QStringLiteral("/art/i%1.png").arg(i), QByteArray());
    registerFolderPack("A", root);
    ContentPack model;
    model.addPack("A", root);
    model.refresh();
    QCOMPARE(m_reporter->maximum, 600);
    // Starts at 0, then reports at 250 and 500. As 600 is no multiple of 250, the end needs its
    // own report, and 600 arrives twice. Reporting for each file would give hundreds of values.
    QCOMPARE(m_reporter->values, QList<int>({ 0, 250, 500, 600, 600 }));
    QCOMPARE(ProjectFileIndex::instance()->size(), 600);
    QCOMPARE(model.rowCount(), 0);
}

void TestContentPack::activePackShadowsDependency()
{
    writeMessage(packFolder("Dep") + "/data/props/chair.pb.txt", prop("Old chair"));
    writeMessage(packFolder("Dep") + "/data/props/table.pb.txt", prop("Table"));
    writeMessage(packFolder("Act") + "/data/props/Chair.pb.bytes", prop("New chair"), true);
    registerFolderPack("Dep", packFolder("Dep"));
    registerFolderPack("Act", packFolder("Act"), true);

    ContentPack model;
    model.addPack("Dep", packFolder("Dep"));
    model.addPack("Act", packFolder("Act"));
    model.refresh();
    // Act is added after Dep and its Chair takes the place of Dep's chair, although case and
    // format (.pb.bytes against .pb.txt) differ. The old row is dropped, not overwritten in place,
    // so Chair stands after table, with Act's files.
    QCOMPARE(column(model, 1), QStringList({ "table", "Chair" }));
    QCOMPARE(column(model, 2), QStringList({ "Table", "New chair" }));
    QCOMPARE(model.itemFromIndex(model.getItem("chair", ruravor::PropDef::descriptor()))->packId,
             QStringLiteral("Act"));

    const QList<ProjectFile> records = recordsOf("chair.pb");
    // Shadowing affects rows only. The index keeps the records of both packs, and find returns the
    // one from Act.
    QCOMPARE(records.size(), 2);
    ProjectFile latest;
    QVERIFY(ProjectFileIndex::instance()->find("chair.pb", &latest));
    QCOMPARE(latest.packId, QStringLiteral("Act"));

    // A second refresh gives the same rows.
    model.refresh();
    QCOMPARE(column(model, 1), QStringList({ "table", "Chair" }));
    // Had refresh added to the index without clearing the earlier records, this would be 4 instead
    // of 2.
    QCOMPARE(recordsOf("chair.pb").size(), 2);
}

void TestContentPack::readProps(ContentPack *model, const QStringList &names)
{
    // Each file named by the last word: "Old chair" is chair.pb.txt.
    const QString folder = packFolder("Act") + "/data/props/";
    for (const QString &name : names)
        writeMessage(folder + name.split(' ').last().toLower() + ".pb.txt",
                     prop(name.toUtf8().constData()));
    registerFolderPack("Act", packFolder("Act"));
    model->addPack("Act", packFolder("Act"));
    model->refresh();
}

// Message pointers tell whether a file was read again: an untouched file must keep the very same
// object across refresh, not just an equal one.
void TestContentPack::refreshReadsOnlyChangedFiles()
{
    const QString folder = packFolder("Act") + "/data/props/";
    ContentPack model;
    readProps(&model, { "Old chair", "Table", "Stool" });
    const auto itemOf = [&](const char *id) { return propItem(model, id); };
    const google::protobuf::Message *table = itemOf("table")->message;
    QVERIFY(table);

    // The same size, a later time: read again. Gone: no row. Untouched: the message as read.
    writeMessage(folder + "chair.pb.txt", prop("New chair"));
    QFile chair(folder + "chair.pb.txt");
    QVERIFY(chair.open(QIODevice::ReadWrite));
    // "Old chair" and "New chair" have the same length, so only the time can reveal the change.
    // Five seconds ahead makes the difference clear even where file times are coarse; the file has
    // to be open for setFileTime to work.
    QVERIFY(chair.setFileTime(QDateTime::currentDateTime().addSecs(5),
                              QFileDevice::FileModificationTime));
    chair.close();
    QVERIFY(QFile::remove(folder + "stool.pb.txt"));
    model.refresh();
    QCOMPARE(column(model, 2), QStringList({ "New chair", "Table" }));
    QCOMPARE(itemOf("table")->message, table);
    QVERIFY(!itemOf("stool"));

    // A file that no longer reads is no longer shown with what it held.
    QFile broken(folder + "table.pb.txt");
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A field name without a value is not valid protobuf text, so parsing fails. Either outcome is
    // accepted, no row or a row without a message, as long as the old message is not shown.
    broken.write("ui_name: ");
    broken.close();
    model.refresh();
    QVERIFY(!itemOf("table") || !itemOf("table")->message);
}

// WrittenMessages lets refresh take over a message already in memory instead of parsing the file
// just written. The stamp taken after writing decides whether that message still matches the file.
void TestContentPack::refreshTakesWhatAStepWrote()
{
    const QString folder = packFolder("Act") + "/data/props/";
    ContentPack model;
    readProps(&model, { "Chair", "Table" });
    const auto itemOf = [&](const char *id) { return propItem(model, id); };

    // Two files written by a step: one comes as written, the other was changed since.
    writeMessage(folder + "chair.pb.txt", prop("Chair, written"));
    writeMessage(folder + "table.pb.txt", prop("Table, written"));
    std::vector<WrittenMessages::Kept> written;
    auto chair = std::make_unique<ruravor::PropDef>(prop("Chair, written"));
    // Moving the unique_ptr hands over ownership but leaves the object at the same address, so
    // this pointer can later show that the model took this object and did not parse a copy.
    const google::protobuf::Message *chairMessage = chair.get();
    written.push_back(
        { folder + "chair.pb.txt", FileStamp::of(folder + "chair.pb.txt"), std::move(chair) });
    written.push_back({ folder + "table.pb.txt", FileStamp::of(folder + "table.pb.txt"),
                        std::make_unique<ruravor::PropDef>(prop("Table, written")) });
    WrittenMessages::keep(std::move(written));
    // Written after the stamp was taken and with another length, so the kept message for table no
    // longer describes the file and the disk content must win.
    writeMessage(folder + "table.pb.txt", prop("Table, changed since"));
    model.refresh();
    QCOMPARE(itemOf("chair")->message, chairMessage);
    QCOMPARE(column(model, 2), QStringList({ "Chair, written", "Table, changed since" }));

    // Taken once: the next refresh keeps it as read, and a later change is read from disk.
    writeMessage(folder + "chair.pb.txt", prop("Chair, rewritten"));
    model.refresh();
    QCOMPARE(column(model, 2), QStringList({ "Chair, rewritten", "Table, changed since" }));
}

void TestContentPack::dottedNamesAreTheirOwnIdentifiers()
{
    // foo.pb.txt and foo.x.pb.txt are the identifiers foo and foo.x, as the build and the
    // game name them: the active pack's foo.x replaces only foo.x.
    writeMessage(packFolder("Dep") + "/data/props/foo.pb.txt", prop("plain foo"));
    writeMessage(packFolder("Dep") + "/data/props/foo.x.pb.txt", prop("old foo x"));
    writeMessage(packFolder("Act") + "/data/props/foo.x.pb.txt", prop("new foo x"));
    registerFolderPack("Dep", packFolder("Dep"));
    registerFolderPack("Act", packFolder("Act"));

    ContentPack model;
    model.addPack("Dep", packFolder("Dep"));
    model.addPack("Act", packFolder("Act"));
    model.refresh();
    // Dep's foo.x gives way to Act's, while foo stays. Cutting the name at the first dot would
    // make both files foo, and Act's file would then hide the plain one as well.
    QCOMPARE(column(model, 2), QStringList({ "plain foo", "new foo x" }));
    // The first matching row in row order.
    const QModelIndex found = model.getItem("FOO", ruravor::PropDef::descriptor());
    QCOMPARE(found.row(), 0);
    QCOMPARE(model.itemFromIndex(found)->fileName, QStringLiteral("foo.pb.txt"));
    QCOMPARE(model.getItem("Foo.X", ruravor::PropDef::descriptor()).row(), 1);
    // Unlike getItem, the full id has to match the row's own pack: Act has foo.x but foo belongs
    // to Dep, so "act||FOO" finds nothing. Case is ignored in both parts here.
    QCOMPARE(model.indexOfFullId("act||FOO.x", ruravor::PropDef::descriptor()).row(), 1);
    QVERIFY(!model.indexOfFullId("act||FOO", ruravor::PropDef::descriptor()).isValid());
    QCOMPARE(model.indexOfMessage(model.itemFromIndex(model.index(1, 0))->message).row(), 1);
    QVERIFY(!model.indexOfMessage(nullptr).isValid());
    QCOMPARE(model.getItems(ruravor::PropDef::descriptor()).size(), 2);
    QVERIFY(model.getItems(nullptr).isEmpty());
}

void TestContentPack::questItemsAndIndexOnlyFiles()
{
    const QString root = packFolder("A");
    writeMessage(root + "/data/items/quest_1.item.txt",
                 item("quest_1", ruravor::ItemType_QuestItem));
    writeMessage(root + "/data/items/note.item.txt", item("note", ruravor::ItemType_QuestNote));
    // An item type other than the two quest types: the file is indexed, but it gets no row and its
    // type does not reach the context.
    writeMessage(root + "/data/items/gun.item.txt", item("gun", ruravor::ItemType(9)));
    writeFile(root + "/project.cpack.txt", "project_id: \"A\"\n");
    writeFile(root + "/art/x.png", QByteArray());
    writeFile(root + "/data/ai/foo.ai.txt", QByteArray());
    // The .txt ending is only cut off in lower case. This file keeps it, so its key is
    // "upper.pb.txt" and not "upper.pb", and it is not read as a prop.
    writeFile(root + "/data/props/upper.pb.TXT", QByteArray());
    registerFolderPack("A", root);

    ContentPack model;
    model.addPack("A", root);
    model.refresh();
    QCOMPARE(column(model, 1), QStringList({ "note", "quest_1" }));
    QCOMPARE(column(model, 4), QStringList({ "ItemType_QuestNote", "ItemType_QuestItem" }));
    QCOMPARE(m_context->itemTypes, QList<int>({ 22, 21 }));
    for (const char *key : { "gun.item", "project.cpack", "x.png", "foo.ai", "upper.pb.txt" })
        QVERIFY2(ProjectFileIndex::instance()->contains(key), key);
    // Three items, the project file, the image, the ai file and upper.pb.TXT make 7, against two
    // rows in the model.
    QCOMPARE(ProjectFileIndex::instance()->size(), 7);
}

// The pack is an archive whose entries sit below a top folder, MyPack, which is not the pack's id.
// That folder stays part of each item's folder, and file paths are the archive path followed by
// the path inside it.
void TestContentPack::archivePack()
{
    const QString archive = packFolder("packs") + "/MyPack.zip";
    ruravor::Topic topic;
    topic.mutable_idref()->set_id("t");
    topic.set_title("A clue");
    topic.set_topictype(ruravor::TopicType_Clue);
    QVERIFY(writeArchive(archive,
                         { { "MyPack/", {} },
                           { "MyPack/data/", {} },
                           { "MyPack/data/props/", {} },
                           { "MyPack/data/props/x.pb.bytes", binaryOf(prop("Ex")) },
                           { "MyPack/data/topics/.secret.topic.bytes", binaryOf(topic) },
                           { "MyPack/project.cpack.bytes", QByteArray("\n\x01Z") } }));
    QVERIFY(registerArchivePack("Z", archive));

    ContentPack model;
    model.addPack("Z", archive);
    model.refresh();
    // Every entry counts towards the progress, folders included.
    QCOMPARE(m_reporter->maximum, 6);
    // A name starting with a dot is listed when it comes from an archive, whereas the folder scan
    // skips such files.
    QCOMPARE(column(model, 1), QStringList({ "x", ".secret" }));
    QCOMPARE(column(model, 2), QStringList({ "Ex", "A clue" }));
    // Topic categories are shown without the enum prefix, while item categories keep theirs, as in
    // ItemType_QuestNote.
    QCOMPARE(column(model, 4).last(), QStringLiteral("Clue"));
    const ContentPackItem *x = model.itemFromIndex(model.index(0, 0));
    QCOMPARE(x->folder, QStringLiteral("/MyPack/data/props"));
    QCOMPARE(x->getFilePath(), archive + "/MyPack/data/props/x.pb.bytes");
    QVERIFY(x->zipped);
    ProjectFile record;
    QVERIFY(ProjectFileIndex::instance()->find("x.pb", &record));
    QCOMPARE(record.path, archive + "/MyPack/data/props/x.pb.bytes");
    QVERIFY(record.zipped);
    // The three folder entries count as progress but are not indexed; only the three files are.
    QCOMPARE(ProjectFileIndex::instance()->size(), 3);
}

// Covers both a hidden file and a visible file inside a hidden folder. Neither counts towards the
// progress maximum nor enters the index, so they are left out while files are gathered, not
// filtered from the rows later.
void TestContentPack::hiddenEntries()
{
    const QString root = packFolder("A");
    writeMessage(root + "/data/props/.hidden.pb.txt", prop("hidden"));
    writeMessage(root + "/.git/data/props/inside.pb.txt", prop("inside"));
    writeMessage(root + "/data/props/shown.pb.txt", prop("shown"));
    registerFolderPack("A", root);
    ContentPack model;
    model.addPack("A", root);
    model.refresh();
    QCOMPARE(column(model, 1), QStringList({ "shown" }));
    QCOMPARE(m_reporter->maximum, 1);
    QCOMPARE(ProjectFileIndex::instance()->size(), 1);
}

void TestContentPack::folderLinksAreNotFollowed()
{
    const QString root = packFolder("A");
    writeMessage(root + "/data/props/chair.pb.txt", prop("Chair"));
    // A link back to the root: following it would make the walk descend into the same folders
    // again and again. The link to a single file below is accepted and gives a row of its own,
    // "linked".
    QVERIFY(QFile::link(root, root + "/data/props/loop"));
    QVERIFY(QFile::link(root + "/data/props/chair.pb.txt", root + "/data/linked.pb.txt"));
    registerFolderPack("A", root);
    ContentPack model;
    model.addPack("A", root);
    model.refresh();
    QCOMPARE(column(model, 1), QStringList({ "linked", "chair" }));
    QCOMPARE(m_reporter->maximum, 2);
}

void TestContentPack::rootIsStrippedOnce()
{
    // The root's own text recurs deeper in the tree.
    const QString root = packFolder("p/x");
    // With a root of /tmp/T/p/x this is /tmp/T/p/x/data/tmp/T/p/x. Only the leading root may be
    // removed, leaving /data/tmp/T/p/x; replacing every occurrence would leave /data, and
    // getFilePath would name a file that does not exist.
    const QString deep = root + "/data" + root;
    writeMessage(deep + "/chair.pb.txt", prop("Chair"));
    registerFolderPack("R", root);
    ContentPack model;
    model.addPack("R", root);
    model.refresh();
    QCOMPARE(model.rowCount(), 1);
    const ContentPackItem *chair = model.itemFromIndex(model.index(0, 0));
    QCOMPARE(chair->folder, "/data" + root);
    QVERIFY(QFile::exists(chair->getFilePath()));
    QCOMPARE(chair->name, QStringLiteral("Chair"));
}

// An empty path given to QDir means the current directory. The test therefore moves into a folder
// with a readable file, which would show up as a row if the empty root were walked.
void TestContentPack::emptyRootIsNeverWalked()
{
    const QString working = QDir::currentPath();
    writeMessage(packFolder("cwd") + "/stray.pb.txt", prop("stray"));
    QVERIFY(QDir::setCurrent(packFolder("cwd")));
    ContentPack model;
    model.addPack("E", QString());
    model.refresh();
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // later tests in a folder that cleanup deletes.
    QDir::setCurrent(working);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(m_reporter->maximum, 0);
    QCOMPARE(ProjectFileIndex::instance()->size(), 0);
}

// Rows for getItem, which runs once for each. A pack part only has to name a pack of the model,
// with exact case; it does not restrict the result to that pack, so "B||chair" finds A's chair.
// Empty parts are ignored, which is why "||chair||" works while "A||chair||x", with three parts,
// warns.
void TestContentPack::getItem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("prop"); // looked up as a PropDef, else as a Character
    QTest::addColumn<QString>("found"); // the identifier of the row found, empty for none
    QTest::addColumn<bool>("warns");

    const QString oil = QString::fromUtf8("Ölfass");
    QTest::newRow("plain") << "chair" << true << "chair" << false;
    QTest::newRow("mixed case") << "ChAiR" << true << "chair" << false;
    QTest::newRow("pack part") << "A||chair" << true << "chair" << false;
    QTest::newRow("pack part, upper case id") << "A||CHAIR" << true << "chair" << false;
    QTest::newRow("pack part of a dependency") << "B||chair" << true << "chair" << false;
    QTest::newRow("surrounding separators") << "||chair||" << true << "chair" << false;
    QTest::newRow("unknown pack") << "X||chair" << true << "" << true;
    QTest::newRow("pack ids are case-sensitive") << "a||chair" << true << "" << true;
    QTest::newRow("two separators") << "A||chair||x" << true << "" << true;
    QTest::newRow("empty") << "" << true << "" << false;
    QTest::newRow("separators only") << "||" << true << "" << false;
    QTest::newRow("other type") << "chair" << false << "" << false;
    QTest::newRow("no such id") << "table" << true << "" << false;
    // Lower-casing has to cover letters beyond ASCII. The id found keeps the spelling of the file
    // name.
    QTest::newRow("non-ASCII, other case") << QString::fromUtf8("ÖLFASS") << true << oil << false;
    QTest::newRow("non-ASCII with a pack part")
        << QString::fromUtf8("A||ölfass") << true << oil << false;
}

void TestContentPack::getItem()
{
    QFETCH(QString, text);
    QFETCH(bool, prop);
    QFETCH(QString, found);
    QFETCH(bool, warns);

    // The fetched bool named prop hides the helper function inside this body, so the helper is
    // called with a leading ::.
    writeMessage(packFolder("A") + "/data/props/chair.pb.txt", ::prop("Chair"));
    writeMessage(packFolder("A") + QString::fromUtf8("/data/props/Ölfass.pb.txt"), ::prop("Oil"));
    registerFolderPack("A", packFolder("A"));
    ContentPack model;
    // B is added without any files on disk. It exists only so that its id is known to the model,
    // and refresh has to cope with the missing folder.
    model.addPack("B", packFolder("B"));
    model.addPack("A", packFolder("A"));
    model.refresh();

    // Rows that should warn must give exactly this text; for the others any warning at all fails
    // the test.
    if (warns)
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable("ContentPack getItem id not formatted correctly: \"" + text + "\""));
    else
        QTest::failOnWarning(QRegularExpression(".*"));
    const auto *type = prop ? ruravor::PropDef::descriptor() : ruravor::Character::descriptor();
    const QModelIndex index = model.getItem(text, type);
    QCOMPARE(index.isValid(), !found.isEmpty());
    if (index.isValid()) {
        QCOMPARE(index.column(), 0);
        QCOMPARE(model.itemFromIndex(index)->id, found);
    }
    // Without a message type there is no match, whatever the text.
    QVERIFY(!model.getItem(text, nullptr).isValid());
}

// Uses one file for each kind of row, so the numbers used below depend on the scan order: crate
// from Dep, then Act's folders convos, items, maps, scenes and stories by name.
void TestContentPack::colorsIconsAndTags()
{
    const QString dep = packFolder("Dep"), act = packFolder("Act");
    writeMessage(dep + "/data/props/crate.pb.txt", prop("Crate", { "Wood", "box" }));
    ruravor::Conversation convo;
    convo.mutable_idref()->set_id("c");
    convo.set_ui_name("Greeting");
    writeMessage(act + "/data/convos/hello.convo.txt", convo);
    writeMessage(act + "/data/scenes/dock.qvt.txt", ruravor::SceneDef());
    writeMessage(act + "/data/items/pass.item.txt", item("pass", ruravor::ItemType_QuestItem));
    writeMessage(act + "/data/maps/dock.qvm.txt", ruravor::MapDef());
    ruravor::StoryDef story;
    story.set_id("The Story");
    writeMessage(act + "/data/stories/story.story.txt", story);
    writeFile(act + "/data/convos/broken.convo.txt", "not a conversation");
    registerFolderPack("Dep", dep);
    registerFolderPack("Act", act);
    // Decides the text colour: rows of this pack are black, those of other packs dark grey. Only
    // crate, row 0, comes from Dep.
    m_context->activeId = QStringLiteral("Act");

    ContentPack model;
    model.addPack("Dep", dep);
    model.addPack("Act", act);
    model.refresh();
    // The conversation's own id is "c", yet the column shows "hello" from the file name. Map and
    // scene are both called dock and both stay, since the file kind is part of what identifies
    // them.
    QCOMPARE(column(model, 1),
             QStringList({ "crate", "broken", "hello", "pass", "dock", "dock", "story" }));
    // The name comes from the message where it has one, such as the conversation's ui_name or the
    // story's id, and otherwise from the identifier, as for the broken conversation, the map and
    // the scene.
    QCOMPARE(column(model, 2),
             QStringList({ "Crate", "broken", "Greeting", "pass", "dock", "dock", "The Story" }));
    QCOMPARE(column(model, 5).first(), QStringLiteral("Wood, box"));
    QVERIFY(!model.index(1, 5).data().isValid());
    // The column shows tags as written, "Wood, box", while getTags collects them in lower case for
    // the whole model.
    QCOMPARE(model.getTags(), QSet<QString>({ "wood", "box" }));

    for (int row = 0; row < model.rowCount(); ++row) {
        const QColor expected = row == 0 ? QColor(Qt::darkGray) : QColor(Qt::black);
        for (int col = 0; col < 7; ++col)
            QCOMPARE(model.index(row, col).data(Qt::ForegroundRole).value<QColor>(), expected);
    }

    // Fixed icons for conversations, scenes, maps and quest items; a conversation that does not
    // load has none.
    auto hasIcon = [&](int row) {
        return !model.index(row, 2).data(Qt::DecorationRole).value<QIcon>().isNull();
    };
    QVERIFY(!hasIcon(1));
    QVERIFY(hasIcon(2));
    QVERIFY(hasIcon(3));
    QVERIFY(hasIcon(5));
    QVERIFY(hasIcon(4)); // map
    QVERIFY(!hasIcon(6)); // story
    // The fixed icon is supplied by the model and not stored in the item, so the item's own icon
    // stays null although the view gets one. It appears in the Name column only.
    QVERIFY(model.itemFromIndex(model.index(2, 0))->getIcon().isNull());
    for (int col : { 0, 1, 3, 4, 5, 6 })
        QVERIFY(!model.index(2, col).data(Qt::DecorationRole).isValid());
    QVERIFY(model.itemFromIndex(model.index(1, 0))->loadFailed);
}

void TestContentPack::viewsSurviveResets()
{
    const QString root = packFolder("A");
    for (const char *name : { "b", "a", "c" })
        writeMessage(root + QStringLiteral("/data/props/%1.pb.txt").arg(name), prop(name));
    registerFolderPack("A", root);

    ContentPack model;
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterKeyColumn(1);
    proxy.setDynamicSortFilter(true);
    QTreeView view;
    view.setModel(&proxy);
    view.setSortingEnabled(true);
    view.sortByColumn(1, Qt::AscendingOrder);
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // The window's progress dialog lets events through while the rows are rebuilt.
    int paints = 0;
    // The callback refers to locals of this function but is held by m_reporter until cleanup, so
    // no progress may be reported after the function returns.
    m_reporter->onProgress = [&] {
        view.grab();
        QCoreApplication::processEvents();
        ++paints;
    };
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.addPack("A", root);
    model.refresh();
    QCOMPARE(proxy.rowCount(), 3);
    QCOMPARE(proxy.index(0, 1).data().toString(), QStringLiteral("a"));
    view.setCurrentIndex(proxy.index(2, 2));
    // A persistent index follows the model through its changes. It must turn invalid once the rows
    // are dropped; one that stayed valid would mean the reset was not announced.
    const QPersistentModelIndex current(proxy.index(2, 2));
    view.grab();

    // Each of these drops the rows the view shows.
    model.clearPacks();
    QVERIFY(!current.isValid());
    QCOMPARE(proxy.rowCount(), 0);
    view.grab();
    model.addPack("A", root);
    model.refresh();
    view.setCurrentIndex(proxy.index(1, 2));
    view.grab();
    model.addPack("B", packFolder("B"));
    QCOMPARE(proxy.rowCount(), 0);
    view.grab();
    // The click lands on a view without rows, in the time between addPack and refresh, when input
    // could still reach an index from before.
    QTest::mouseClick(view.viewport(), Qt::LeftButton);
    model.refresh();
    QCOMPARE(proxy.rowCount(), 3);
    view.grab();
    model.refresh();
    QCOMPARE(view.header()->count(), 7);
    // Six fits one reset for each of the four refreshes, one for clearPacks and one for adding B
    // while rows are shown. The two addPack calls for A happen on a model without rows.
    QCOMPARE(resets.count(), 6);
    QCOMPARE(column(proxy, 1), QStringList({ "a", "b", "c" }));
    // Guards the test itself: had the callback not run, nothing would have been painted during a
    // rebuild.
    QVERIFY(paints > 0);
}

// Supplies main with an application object, which the view needs. The .moc include has to follow
// because a class with Q_OBJECT is defined in a .cpp file, so its generated code is compiled here.
QTEST_MAIN(TestContentPack)
#include "tst_contentpack.moc"
