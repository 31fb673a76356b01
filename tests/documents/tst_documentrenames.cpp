#include "contentpackdiscovery.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "documentregistry.h"
#include "messagedocument.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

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
    QVERIFY(DiscoverContentPacks(pack("")));
    const QByteArray onDisk = readFile(heroFile);

    TypedMessageDocument<ruravor::CharacterInstance> document("Character");
    document.setPack("mine");
    QString why;
    QVERIFY2(document.load(heroFile, &why), qPrintable(why));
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

QTEST_GUILESS_MAIN(TestDocumentRenames)
#include "tst_documentrenames.moc"
