// The prop definition document without its editor: the images it takes into the pack wait
// for the save and go with the steps, and a recovery copy brings back the identifier rows and
// the waiting images beside the definition.
#include "propdefdocument.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// Builds the smallest definition these tests need. The one view matters because importImage
// reaches for view 0, which has to exist already.
ruravor::PropDef crate(const char *name)
{
    ruravor::PropDef definition;
    definition.set_ui_name(name);
    definition.add_views()->mutable_texture()->set_filename("ts/ts_crate_big_n.png");
    return definition;
}

// Adds the image and touches the definition inside one edit, so a single undo takes back both. The
// mutable_render call creates an empty render message on the view, which changes the definition
// even though the texture's file name stays the same.
void importImage(PropDefDocument *document, const QString &target, const QString &source)
{
    document->edit(QStringLiteral("Import Image"), QString(), [&] {
        document->addImage(target, source);
        document->mutableDefinition()->mutable_views(0)->mutable_render();
    });
}

void rename(PropDefDocument *document, const char *name)
{
    document->edit(QStringLiteral("Edit Name"), QString(),
                   [&] { document->mutableDefinition()->set_ui_name(name); });
}

} // namespace

// Qt Test calls init before each test slot, so every test starts from freshly written files and
// may delete or overwrite them without affecting the next one.
class TestPropDefDocument : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void imagesWaitForTheSave();
    void anImageThatCannotBeReadFailsTheSave();
    void recoveryKeepsTheRowsAndImages();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    QString m_image;
    QString m_source;
};

void TestPropDefDocument::init()
{
    // Replacing the pointer destroys the previous test's directory along with its files.
    m_dir = std::make_unique<QTemporaryDir>();
    m_file = m_dir->filePath(QStringLiteral("pack/data/props/ts_crate_big.pb.txt"));
    m_image = m_dir->filePath(QStringLiteral("pack/art/ts/ts_crate_big_n.png"));
    // Same file name as the pack's image but another folder and other contents, so reading the
    // pack's image back tells whether the copy has taken place.
    m_source = m_dir->filePath(QStringLiteral("outside/ts_crate_big_n.png"));
    writeFile(m_file, textOf(crate("Crate")));
    writeFile(m_image, "the pack's picture");
    writeFile(m_source, "the chosen picture");
}

void TestPropDefDocument::imagesWaitForTheSave()
{
    PropDefDocument document;
    QString why;
    QVERIFY2(document.load(m_file, &why), qPrintable(why));
    QCOMPARE(document.identifier(), QStringLiteral("ts_crate_big"));
    // The identifier comes from the file name and splits at the underscores: ts_crate_big gives
    // rows 0 to 2.
    QCOMPARE(document.identifierRows(), QStringList({ "ts", "crate", "big" }));

    importImage(&document, m_image, m_source);
    // Waiting images are looked up by bare file name, while the answer is the full path of the
    // chosen file.
    QCOMPARE(document.waitingImage(QStringLiteral("ts_crate_big_n.png")), m_source);
    QCOMPARE(readFile(m_image), QByteArray("the pack's picture"));
    // Undo takes the import back whole.
    document.undoStack()->undo();
    QVERIFY(document.images().isEmpty());
    // The import was the only step since loading, so undoing it leads back to the clean state.
    QVERIFY(!document.isModified());
    document.undoStack()->redo();
    QCOMPARE(document.images().size(), 1);

    QVERIFY(document.save());
    QCOMPARE(readFile(m_image), QByteArray("the chosen picture"));
    QVERIFY(!document.isModified());
    // Taken in once: a later save needs the chosen file no more.
    QFile::remove(m_source);
    // Gives the second save a change to write. Were the image still waiting, that save would fail
    // on the removed source, as the next test shows.
    rename(&document, "Big Crate");
    const SaveResult again = document.save();
    QVERIFY2(again.ok(), qPrintable(again.reason));
    QCOMPARE(readFile(m_image), QByteArray("the chosen picture"));
}

void TestPropDefDocument::anImageThatCannotBeReadFailsTheSave()
{
    PropDefDocument document;
    QString why;
    QVERIFY(document.load(m_file, &why));
    const QByteArray saved = readFile(m_file);
    importImage(&document, m_image, m_source);
    rename(&document, "Big Crate");
    // Removed only after the import, so the failure has to come from the save itself.
    QFile::remove(m_source);
    const SaveResult result = document.save();
    QVERIFY(!result.ok());
    QVERIFY2(result.reason.contains(QStringLiteral("could not be read")),
             qPrintable(result.reason));
    // Nothing was written: the definition and the pack's image are as they were.
    QCOMPARE(readFile(m_file), saved);
    QCOMPARE(readFile(m_image), QByteArray("the pack's picture"));
    // A failed save must leave the document modified, or the unsaved rename and import could be
    // lost unnoticed.
    QVERIFY(document.isModified());
}

void TestPropDefDocument::recoveryKeepsTheRowsAndImages()
{
    RecoveryCopy copy;
    {
        PropDefDocument crashed;
        QString why;
        QVERIFY(crashed.load(m_file, &why));
        importImage(&crashed, m_image, m_source);
        crashed.edit(QStringLiteral("Edit Internal Name"), QString(), [&] {
            // Row 2 is the last part, so ts_crate_big becomes ts_crate_huge.
            crashed.setIdentifierRow(2, QStringLiteral("huge"));
            crashed.mutableDefinition()->set_ui_name("Huge Crate");
        });
        // The copy is declared outside this block so that it outlives the document it was taken
        // from.
        copy.parts = crashed.recovery()->takeSnapshot();
        copy.extra = crashed.recovery()->extra();
    }

    PropDefDocument document;
    QString why;
    // The file is loaded before recovering, which gives the undo below a state to return to.
    QVERIFY(document.load(m_file, &why));
    QVERIFY2(document.recover(copy, &why), qPrintable(why));
    QCOMPARE(document.identifierRows(), QStringList({ "ts", "crate", "huge" }));
    QCOMPARE(document.savedIdentifier(), QStringLiteral("ts_crate_huge"));
    QCOMPARE(document.waitingImage(QStringLiteral("ts_crate_big_n.png")), m_source);
    QCOMPARE(document.definition().ui_name(), std::string("Huge Crate"));
    // The two edits made before the crash come back as one step, so one undo restores the rows,
    // images and name together.
    QCOMPARE(document.undoStack()->count(), 1);
    document.undoStack()->undo();
    QCOMPARE(document.identifierRows(), QStringList({ "ts", "crate", "big" }));
    QVERIFY(document.images().isEmpty());
    QCOMPARE(document.definition().ui_name(), std::string("Crate"));
    QVERIFY(!document.isModified());

    // An older copy holds the rows only.
    copy.extra = copy.extra.mid(0, 3);
    // The shortened extra holds just ts, crate and huge, since the rows come first and the image
    // entries after them. Recovery must accept that and leave no image waiting.
    PropDefDocument older;
    QVERIFY(older.load(m_file, &why));
    QVERIFY(older.recover(copy, &why));
    QCOMPARE(older.identifierRows(), QStringList({ "ts", "crate", "huge" }));
    QVERIFY(older.images().isEmpty());
}

QTEST_GUILESS_MAIN(TestPropDefDocument)
#include "tst_propdefdocument.moc"
