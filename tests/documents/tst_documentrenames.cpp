#include "contentpackdiscovery.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "documentregistry.h"
#include "messagedocument.h"
#include "projectfileindex.h"
#include "renamestep.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>
#include <memory>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

template<typename Message> Message readMessage(const QString &path)
{
    Message message;
    google::protobuf::TextFormat::ParseFromString(readFile(path).toStdString(), &message);
    return message;
}

// The packs below folder found, and file open as a document of the type in the pack "mine";
// null when either fails.
template<typename Message>
std::unique_ptr<TypedMessageDocument<Message>> openInPack(const QString &folder,
                                                          const QString &kind, const QString &file)
{
    if (!DiscoverContentPacks(folder))
        return nullptr;
    auto document = std::make_unique<TypedMessageDocument<Message>>(kind);
    document->setPack("mine");
    QString why;
    if (!document->load(file, &why)) {
        qWarning().noquote() << why;
        return nullptr;
    }
    return document;
}

} // namespace

// A rename of an identifier reaches the open documents that name it as an edit of their own:
// marked modified and undoable, their files on disk left as they are.
class TestDocumentRenames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void openDocumentTakesTheRename_data();
    void openDocumentTakesTheRename();
    void undoPutsEverythingBack_data();
    void undoPutsEverythingBack();
    void renameKeepsAnOutsideChangeAsked_data();
    void renameKeepsAnOutsideChangeAsked();
    void undoAfterAnOutsideChangeOfTheRenamedFile_data();
    void undoAfterAnOutsideChangeOfTheRenamedFile();
    void namesOfAnotherPackStay_data();
    void namesOfAnotherPackStay();
    void fileSavedAsFollowsAfterClose();

private:
    // A pack of its own for each row.
    QString pack(const QString &relative) const
    {
        return m_dir.path() + '/' + QString(QTest::currentDataTag()).replace(' ', '_') + "/Mine/"
            + relative;
    }
    QTemporaryDir m_dir;
};

void TestDocumentRenames::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTemporaryHome(m_dir.filePath("home"));
}

void TestDocumentRenames::cleanupTestCase()
{
    ProjectFileIndex::instance()->clearFiles();
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestDocumentRenames::openDocumentTakesTheRename_data()
{
    QTest::addColumn<QString>("heroFile"); // the open character, below the pack
    QTest::newRow("in its folder") << "data/chars/hero.ch_inst.txt";
    QTest::newRow("in a sub-folder") << "data/chars/sub/hero.ch_inst.txt";
}

void TestDocumentRenames::openDocumentTakesTheRename()
{
    QFETCH(QString, heroFile);
    writeFile(pack("project.cpack.txt"), textOf(packProject("mine", "Mine")));
    writeFile(pack("data/chars/guard.ch_sht.txt"), "unique_id: \"guard\"\n");
    ruravor::CharacterInstance hero;
    hero.set_character_sheet_id("Guard");
    heroFile = pack(heroFile);
    writeFile(heroFile, textOf(hero));
    const QByteArray onDisk = readFile(heroFile);
    const auto opened = openInPack<ruravor::CharacterInstance>(pack(""), "Character", heroFile);
    QVERIFY(opened);
    TypedMessageDocument<ruravor::CharacterInstance> &document = *opened;
    QVERIFY(!document.isModified());

    const ContentRenameResult result =
        ContentRename::renameFile(pack("data/chars/guard.ch_sht.txt"), "Sentry");
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.changedInOpen,
             QStringList(
                 { QString("changed in the open Character \"%1\"").arg(document.displayName()) }));
    QVERIFY(!result.changedFiles.contains(heroFile));
    QCOMPARE(readFile(heroFile), onDisk);
    QCOMPARE(document.content().character_sheet_id(), std::string("Sentry"));
    QVERIFY(document.isModified());
    QCOMPARE(document.undoStack()->undoText(), QString("Rename \"guard\" to \"Sentry\""));

    document.undoStack()->undo();
    QCOMPARE(document.content().character_sheet_id(), std::string("Guard"));
    QVERIFY(!document.isModified());
}

void TestDocumentRenames::undoPutsEverythingBack_data()
{
    QTest::addColumn<bool>("undoInOther"); // Undo in the open character, not the sheet's own
    QTest::addColumn<bool>("changedSince"); // the closed character changes after the rename
    QTest::addColumn<bool>("putBack"); // the answer to the question about it
    QTest::newRow("in its document") << false << false << false;
    QTest::newRow("in the other document") << true << false << false;
    QTest::newRow("changed since: names only") << false << true << false;
    QTest::newRow("changed since: put back") << false << true << true;
}

void TestDocumentRenames::undoPutsEverythingBack()
{
    QFETCH(bool, undoInOther);
    QFETCH(bool, changedSince);
    QFETCH(bool, putBack);
    writeFile(pack("project.cpack.txt"), textOf(packProject("mine", "Mine")));
    const QString guardFile = pack("data/chars/guard.ch_sht.txt");
    const QString sentryFile = pack("data/chars/Sentry.ch_sht.txt");
    writeFile(guardFile, "unique_id: \"guard\"\n");
    ruravor::CharacterInstance hero;
    hero.set_character_sheet_id("Guard");
    const QString heroFile = pack("data/chars/hero.ch_inst.txt");
    const QString villainFile = pack("data/chars/sub/villain.ch_inst.txt");
    writeFile(heroFile, textOf(hero));
    writeFile(villainFile, textOf(hero));
    QVERIFY(DiscoverContentPacks(pack("")));
    const QByteArray guardBefore = readFile(guardFile);
    const QByteArray villainBefore = readFile(villainFile);

    QStringList asked;
    RenameStep::setQuestions(
        [&](const QStringList &files) {
            asked << files;
            return putBack;
        },
        [](const SaveResult &failure) { QFAIL(qPrintable(failure.path + ": " + failure.reason)); });
    TypedMessageDocument<ruravor::CharacterInstance> other("Character");
    other.setPack("mine");
    QString why;
    QVERIFY2(other.load(heroFile, &why), qPrintable(why));
    TypedMessageDocument<ruravor::Character> sheet("Character Sheet");
    sheet.setPack("mine");
    QVERIFY2(sheet.load(guardFile, &why), qPrintable(why));
    sheet.edit("Identifier", [](ruravor::Character &content) { content.set_unique_id("Sentry"); });

    // As an editor does: the rename, the save where it put the file, then the step.
    ContentRenameResult result;
    std::unique_ptr<RenameStep> step =
        RenameStep::rename(&sheet, guardFile, "Sentry", &sheet.message(), &result);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(step);
    QVERIFY(sheet.save(result.newPath));
    RenameStep::push(std::move(step));
    QVERIFY(!sheet.isModified());
    QCOMPARE(sheet.undoStack()->undoText(), QString("Rename \"guard\" to \"Sentry\""));
    QCOMPARE(sheet.filePath(), sentryFile);
    QVERIFY(!QFileInfo::exists(guardFile));
    QCOMPARE(textOf(readMessage<ruravor::CharacterInstance>(villainFile)),
             textOf(readMessage<ruravor::CharacterInstance>(heroFile)).replace("Guard", "Sentry"));
    QCOMPARE(other.content().character_sheet_id(), std::string("Sentry"));
    if (changedSince) {
        auto villain = readMessage<ruravor::CharacterInstance>(villainFile);
        villain.set_char_name("Changed since");
        writeFile(villainFile, textOf(villain));
    }

    (undoInOther ? other : static_cast<Document &>(sheet)).undoStack()->undo();
    QCOMPARE(asked, changedSince ? QStringList({ villainFile }) : QStringList());
    QCOMPARE(readFile(guardFile), guardBefore);
    QVERIFY(!QFileInfo::exists(sentryFile));
    QCOMPARE(sheet.filePath(), guardFile);
    QVERIFY(!other.isModified());
    QCOMPARE(other.content().character_sheet_id(), std::string("Guard"));
    const auto villain = readMessage<ruravor::CharacterInstance>(villainFile);
    if (changedSince && !putBack) {
        QCOMPARE(villain.char_name(), std::string("Changed since"));
        QCOMPARE(QString::fromStdString(villain.character_sheet_id()).toLower(), "guard");
    } else {
        QCOMPARE(readFile(villainFile), villainBefore);
    }

    // Redo does it all again; the sheet then holds what its file holds.
    (undoInOther ? other : static_cast<Document &>(sheet)).undoStack()->redo();
    QVERIFY(!QFileInfo::exists(guardFile));
    QVERIFY(QFileInfo::exists(sentryFile));
    QCOMPARE(sheet.filePath(), sentryFile);
    QVERIFY(!sheet.isModified());
    QCOMPARE(other.content().character_sheet_id(), std::string("Sentry"));
    QCOMPARE(readMessage<ruravor::CharacterInstance>(villainFile).character_sheet_id(),
             std::string("Sentry"));
    RenameStep::setQuestions({}, {});
}

void TestDocumentRenames::renameKeepsAnOutsideChangeAsked_data()
{
    QTest::addColumn<bool>("fromDock"); // renamed where the document is not (it follows)
    QTest::addColumn<bool>("changed"); // another program changed the file before the rename
    QTest::newRow("dock, unchanged") << true << false;
    QTest::newRow("dock, changed") << true << true;
    QTest::newRow("editor, unchanged") << false << false;
    QTest::newRow("editor, changed") << false << true;
}

// A rename re-stamps the renamed file only when it still held what the document read: a change
// another program made before it is asked about at the next save, and stays asked after an undo.
void TestDocumentRenames::renameKeepsAnOutsideChangeAsked()
{
    QFETCH(bool, fromDock);
    QFETCH(bool, changed);
    writeFile(pack("project.cpack.txt"), textOf(packProject("mine", "Mine")));
    const QString guardFile = pack("data/chars/guard.ch_sht.txt");
    const QString sentryFile = pack("data/chars/sentry.ch_sht.txt");
    writeFile(guardFile, "unique_id: \"guard\"\n");
    QVERIFY(DiscoverContentPacks(pack("")));
    TypedMessageDocument<ruravor::Character> sheet("Character Sheet");
    sheet.setPack("mine");
    QString why;
    QVERIFY2(sheet.load(guardFile, &why), qPrintable(why));
    sheet.edit("Body", [](ruravor::Character &content) { content.mutable_stats()->set_body(4); });
    if (changed)
        writeFile(guardFile, "unique_id: \"guard\" stats { body: 9 }\n");

    ContentRenameResult result;
    std::unique_ptr<RenameStep> step =
        RenameStep::rename(fromDock ? nullptr : &sheet, guardFile, "sentry", nullptr, &result);
    QVERIFY2(result.ok, qPrintable(result.error));
    if (!fromDock)
        sheet.followRename(result.record, false);
    RenameStep::push(std::move(step));
    QCOMPARE(sheet.filePath(), sentryFile);
    QCOMPARE(sheet.filesChangedOnDisk(), changed ? QStringList { sentryFile } : QStringList());
    if (changed)
        QVERIFY(readFile(sentryFile).contains("body: 9"));

    sheet.undoStack()->undo();
    QCOMPARE(sheet.filePath(), guardFile);
    QCOMPARE(sheet.filesChangedOnDisk(), changed ? QStringList { guardFile } : QStringList());
}

void TestDocumentRenames::undoAfterAnOutsideChangeOfTheRenamedFile_data()
{
    QTest::addColumn<QString>("outside"); // what another program does to the renamed file
    QTest::addColumn<bool>("putBack"); // the answer: Put Back Recorded Versions, else names only
    QTest::newRow("no outside change") << "none" << false;
    QTest::newRow("changed, follow names only") << "changed" << false;
    QTest::newRow("changed, put back") << "changed" << true;
    QTest::newRow("deleted") << "deleted" << false;
    QTest::newRow("read-only folder") << "read-only" << false;
}

// A sheet open in its document, renamed from the dock; another program then changes the renamed
// file; Undo asks, and each answer does what it says: Follow Names Only keeps the other
// program's change under the old name, and the document's next save asks about it.
void TestDocumentRenames::undoAfterAnOutsideChangeOfTheRenamedFile()
{
    QFETCH(QString, outside);
    QFETCH(bool, putBack);
    writeFile(pack("project.cpack.txt"), textOf(packProject("mine", "Mine")));
    const QString guardFile = pack("data/chars/guard.ch_sht.txt");
    const QString sentryFile = pack("data/chars/sentry.ch_sht.txt");
    writeFile(guardFile, "unique_id: \"guard\"\n");
    const QByteArray guardBefore = readFile(guardFile);
    QVERIFY(DiscoverContentPacks(pack("")));
    TypedMessageDocument<ruravor::Character> sheet("Character Sheet");
    sheet.setPack("mine");
    QString why;
    QVERIFY2(sheet.load(guardFile, &why), qPrintable(why));

    QStringList asked;
    QList<SaveResult> failures;
    RenameStep::setQuestions(
        [&](const QStringList &files) {
            asked << files;
            return putBack;
        },
        [&](const SaveResult &failure) { failures << failure; });
    ContentRenameResult result;
    RenameStep::push(RenameStep::rename(nullptr, guardFile, "sentry", nullptr, &result));
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(sheet.filePath(), sentryFile);
    QVERIFY(!sheet.isModified());
    const QByteArray renamed = readFile(sentryFile);

    std::unique_ptr<SaveFailure> readOnly;
    if (outside == "changed") {
        writeFile(sentryFile, "unique_id: \"guard\" stats { body: 9 }\n");
    } else if (outside == "deleted") {
        QVERIFY(QFile::remove(sentryFile));
    } else if (outside == "read-only") {
        readOnly = std::make_unique<SaveFailure>("read-only", guardFile);
        if (!readOnly->ready())
            QSKIP(qPrintable(readOnly->skipReason()));
    }
    const int steps = sheet.undoStack()->index();
    sheet.undoStack()->undo();
    const bool readOnlyRow = readOnly != nullptr;
    readOnly.reset();
    if (readOnlyRow) {
        // The failed Undo leaves the history where it stood, the step still to undo, and the
        // document as saved.
        QCOMPARE(sheet.undoStack()->index(), steps);
        QVERIFY(sheet.undoStack()->canUndo());
        QVERIFY(!sheet.undoStack()->canRedo());
        QVERIFY(!sheet.isModified());
    }

    QCOMPARE(asked, outside == "changed" ? QStringList { sentryFile } : QStringList());
    if (readOnlyRow) {
        // Nothing changed on disk, and the failure names the file and the system's reason.
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().path, guardFile);
        QVERIFY2(failures.first().reason.contains(
                     QRegularExpression("Read-only file system|Permission denied")),
                 qPrintable(failures.first().reason));
        QCOMPARE(readFile(sentryFile), renamed);
        QVERIFY(!QFileInfo::exists(guardFile));
        QCOMPARE(sheet.filePath(), sentryFile);
        // Once the folder takes writes again, the same Undo goes through.
        sheet.undoStack()->undo();
        RenameStep::setQuestions({}, {});
        QCOMPARE(failures.size(), 1);
        QCOMPARE(sheet.undoStack()->index(), steps - 1);
        QCOMPARE(readFile(guardFile), guardBefore);
        QCOMPARE(sheet.filePath(), guardFile);
        return;
    }
    RenameStep::setQuestions({}, {});
    QVERIFY(failures.isEmpty());
    QVERIFY(!QFileInfo::exists(sentryFile));
    QCOMPARE(sheet.filePath(), guardFile);
    QVERIFY(!sheet.isModified());
    QVERIFY(sheet.undoStack()->canRedo());
    if (outside == "changed" && !putBack) {
        // The other program's change, under the old name; the document's next save asks.
        QCOMPARE(readMessage<ruravor::Character>(guardFile).stats().body(), 9);
        QCOMPARE(sheet.filesChangedOnDisk(), QStringList { guardFile });
    } else {
        // The file the rename took is back as it was (a delete of the renamed file loses
        // nothing of another program's).
        QCOMPARE(readFile(guardFile), guardBefore);
        QCOMPARE(sheet.filesChangedOnDisk(), QStringList());
    }
}

void TestDocumentRenames::namesOfAnotherPackStay_data()
{
    QTest::addColumn<QString>("own"); // how the open map names its own pack's crate
    QTest::addColumn<bool>("unsaved"); // the names are the map's edit, its file has none
    QTest::newRow("unqualified") << "crate" << false;
    QTest::newRow("qualified") << "mine||crate" << false;
    QTest::newRow("unqualified, unsaved") << "crate" << true;
}

void TestDocumentRenames::namesOfAnotherPackStay()
{
    // Both packs hold a crate; the open map names each. Renaming its own pack's crate leaves
    // the name of the other pack's as it is, and so do the rename's Undo and Redo.
    QFETCH(QString, own);
    QFETCH(bool, unsaved);
    const QString base =
        m_dir.path() + '/' + QString(QTest::currentDataTag()).replace(' ', '_') + "/Base/";
    writeFile(base + "project.cpack.txt", textOf(packProject("base", "Base")));
    writeFile(base + "data/props/crate.pb.txt", "ui_name: \"Base Crate\"\n");
    writeFile(pack("project.cpack.txt"), textOf(packProject("mine", "Mine", { "base" })));
    writeFile(pack("data/props/crate.pb.txt"), "ui_name: \"My Crate\"\n");
    ruravor::MapDef map;
    for (const QString &name : { own, QString("base||crate") }) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name(name.toStdString());
        prop->mutable_gridpoint();
        prop->set_orientation(ruravor::ORIENTATION_S);
    }
    const QString mapFile = pack("data/maps/town.qvm.txt");
    writeFile(mapFile, textOf(unsaved ? ruravor::MapDef() : map));
    const QByteArray onDisk = readFile(mapFile);
    const auto document = openInPack<ruravor::MapDef>(pack(""), "Map", mapFile);
    QVERIFY(document);
    if (unsaved)
        document->edit("Place", [&map](ruravor::MapDef &content) { content = map; });

    ContentRenameResult result;
    RenameStep::push(
        RenameStep::rename(nullptr, pack("data/props/crate.pb.txt"), "box", nullptr, &result));
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(readFile(mapFile), onDisk);
    const auto names = [&document] {
        return QStringList { QString::fromStdString(document->content().props(0).name()),
                             QString::fromStdString(document->content().props(1).name()) };
    };
    QCOMPARE(names(), QStringList({ QString(own).replace("crate", "box"), "base||crate" }));
    QCOMPARE(readFile(base + "data/props/crate.pb.txt"), QByteArray("ui_name: \"Base Crate\"\n"));

    QUndoStack *steps = DocumentRegistry::instance()->fileSteps();
    steps->undo();
    QCOMPARE(names(), QStringList({ own, "base||crate" }));
    steps->redo();
    QCOMPARE(names(), QStringList({ QString(own).replace("crate", "box"), "base||crate" }));
    steps->clear();
}

// A file the open document was saved as after the rename follows the rename's Undo once the
// document is closed, as its first file does.
void TestDocumentRenames::fileSavedAsFollowsAfterClose()
{
    const auto pack = [this](const QString &relative) {
        return m_dir.path() + "/saved_as/Mine/" + relative;
    };
    writeFile(pack("project.cpack.txt"), textOf(packProject("mine", "Mine")));
    writeFile(pack("data/chars/guard.ch_sht.txt"), "unique_id: \"guard\"\n");
    ruravor::CharacterInstance hero;
    hero.set_character_sheet_id("guard");
    const QString heroFile = pack("data/chars/hero.ch_inst.txt");
    const QString copyFile = pack("data/chars/hero_copy.ch_inst.txt");
    writeFile(heroFile, textOf(hero));
    auto document = openInPack<ruravor::CharacterInstance>(pack(""), "Character", heroFile);
    QVERIFY(document);

    ContentRenameResult result;
    RenameStep::push(RenameStep::rename(nullptr, pack("data/chars/guard.ch_sht.txt"), "sentry",
                                        nullptr, &result));
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(document->save(copyFile));
    QCOMPARE(document->filePath(), copyFile);
    document->edit("Name", [](ruravor::CharacterInstance &content) { content.set_char_name("X"); });
    document.reset(); // closed unsaved
    const auto sheetOf = [](const QString &path) {
        return readMessage<ruravor::CharacterInstance>(path).character_sheet_id();
    };
    QCOMPARE(sheetOf(heroFile), std::string("sentry"));
    QCOMPARE(sheetOf(copyFile), std::string("sentry"));

    QUndoStack *steps = DocumentRegistry::instance()->fileSteps();
    steps->undo();
    QVERIFY(QFileInfo::exists(pack("data/chars/guard.ch_sht.txt")));
    QCOMPARE(sheetOf(heroFile), std::string("guard"));
    QCOMPARE(sheetOf(copyFile), std::string("guard"));
    steps->redo();
    QCOMPARE(sheetOf(copyFile), std::string("sentry"));
    steps->clear();
}

QTEST_GUILESS_MAIN(TestDocumentRenames)
#include "tst_documentrenames.moc"
