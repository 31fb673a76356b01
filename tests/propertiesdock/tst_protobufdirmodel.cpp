#include "documentcontrollerchecks.h"
#include "protobufdirmodel.h"
#include "rawdatadocument.h"
#include "reflection.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "testfiles.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QColor>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The background expected on a modified row; a row without unsaved changes must not have it.
const QColor Green(0, 255, 0);

// Looks the column up by its header text, so the tests do not depend on the order of the fields in
// the message type. The result is -1 when no header matches, which newRows() uses to show that a
// type has no "id" field.
int columnNamed(const ProtobufDirModel &model, const QString &name)
{
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal).toString() == name)
            return column;
    }
    return -1;
}

// Only column 0 is looked at. A cell with no background yields an invalid QColor, which differs
// from Green, so an uncoloured row gives false.
bool isGreen(const ProtobufDirModel &model, int row)
{
    return model.index(row, 0).data(Qt::BackgroundRole).value<QColor>() == Green;
}

ruravor::ItemDef item(const char *id, int maxAmmo = 0)
{
    ruravor::ItemDef message;
    message.set_id(id);
    // Zero leaves the field unset instead of storing an explicit 0, so item("b") carries nothing
    // but its id.
    if (maxAmmo)
        message.set_maxammo(maxAmmo);
    return message;
}

} // namespace

class TestProtobufDirModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function, and again for each data row of
    // a test that has a matching _data() slot. Every row thus starts from the same two files,
    // whatever the previous one saved or deleted.
    void init();
    void cleanup();
    void withoutTypeOrFolder();
    void filesAreRows();
    void binaryFilesAreRows();
    void newRows();
    void edits_data();
    void edits();
    void savesModifiedRowsInThePacksForm_data();
    void savesModifiedRowsInThePacksForm();
    void rowsThatCannotBeSavedStayModified();
    void saveAfterAnOutsideChange_data();
    void saveAfterAnOutsideChange();
    void reloadDropsUnsavedRows();
    void editsAreStepsOfTheRowsHistory();

private:
    // Ends with a slash so that file names can be appended directly. It reads m_dir, so it can
    // only be called once init() has created the folder.
    QString items() const { return m_dir->path() + QStringLiteral("/data/items/"); }

    // Replaced by every init(), which deletes the previous folder together with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The rows save through the document controller into the pack of the temporary folder.
    TestPackContext m_context;
    // Dereferenced twice in the tests: the unique_ptr first, then the object's own arrow operator,
    // which reaches asked, failures and saveOver.
    std::unique_ptr<ScriptedQuestionsInPlace> m_questions;
};

void TestProtobufDirModel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Written before "a" although the tests expect "a" in row 0, so the expected order is that of
    // the names and not of creation.
    writeFile(items() + "b.item.txt", textOf(item("b")));
    writeFile(items() + "a.item.txt", textOf(item("a", 6)));
    m_context.path = m_dir->path();
    EditorContext::setInstance(&m_context);
    m_questions = std::make_unique<ScriptedQuestionsInPlace>();
}

void TestProtobufDirModel::cleanup()
{
    // Undoes init() in reverse order: the questions go first, then the context they were created
    // under is unregistered.
    m_questions.reset();
    EditorContext::setInstance(nullptr);
}

void TestProtobufDirModel::withoutTypeOrFolder()
{
    ProtobufDirModel model;
    // Columns come from the message type, so without one there are neither columns nor headers,
    // and a new row has nothing to be built from.
    QCOMPARE(model.columnCount(), 0);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.headerData(0, Qt::Horizontal).isValid());
    QVERIFY(!model.insertRows(0, 1));

    // With a type but an empty folder path a row would have no file to belong to, so insertion is
    // still refused and the row count stays 0.
    model.setDirectory(QString(), ".item.txt", ruravor::ItemDef::descriptor());
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.insertRows(0, 1));
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.removeRows(0, 1));
}

void TestProtobufDirModel::filesAreRows()
{
    // Each entry added here must be left out for a different reason: text that does not parse,
    // another suffix, the binary suffix, a file in a subfolder, and a folder whose name ends like
    // an item file. Only a and b remain, hence the 2 rows.
    writeFile(items() + "broken.item.txt", "id: ");
    writeFile(items() + "notes.txt", "not listed");
    writeFile(items() + "c.item.bytes", binaryOf(item("c")));
    writeFile(items() + "sub/d.item.txt", textOf(item("d")));
    QVERIFY(QDir().mkpath(items() + "folder.item.txt"));

    ProtobufDirModel model;
    model.setDirectory(items(), ".item.txt", ruravor::ItemDef::descriptor());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), ruravor::ItemDef::descriptor()->field_count());
    const int id = columnNamed(model, "id");
    const int maxAmmo = columnNamed(model, "maxAmmo");
    QCOMPARE(model.index(0, id).data().toString(), QStringLiteral("a"));
    QCOMPARE(model.index(0, maxAmmo).data(), QVariant(6));
    QCOMPARE(model.index(1, id).data().toString(), QStringLiteral("b"));
    // The vertical header is the full path of the row's file, which other tests use to find that
    // file on disk. A row past the end gives an invalid value.
    QCOMPARE(model.headerData(1, Qt::Vertical).toString(), items() + "b.item.txt");
    QVERIFY(!model.headerData(2, Qt::Vertical).isValid());
    QVERIFY(!isGreen(model, 0));
    QCOMPARE(model.modifiedCount(), 0);
    const Qt::ItemFlags editable = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    // Masking with the three flags lets the model set further ones, whereas an invalid index must
    // give exactly ItemIsEnabled.
    QCOMPARE(model.flags(model.index(0, 0)) & editable, editable);
    QCOMPARE(model.flags(QModelIndex()), Qt::ItemFlags(Qt::ItemIsEnabled));
    QCOMPARE(model.fieldForIndex(model.index(0, maxAmmo))->name(), std::string("maxAmmo"));
    QVERIFY(!model.fieldForIndex(QModelIndex()));
}

void TestProtobufDirModel::binaryFilesAreRows()
{
    writeFile(items() + "c.item.bytes", binaryOf(item("c", 3)));
    ContentPackLocation binary;
    binary.binary = true;
    ProtobufDirModel model;
    model.setDirectory(items(), ".item.bytes", ruravor::ItemDef::descriptor(), binary);
    // The two text files from init() are in the same folder but lack the ".item.bytes" suffix, so
    // only c is listed.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, columnNamed(model, "maxAmmo")).data(), QVariant(3));
}

void TestProtobufDirModel::newRows()
{
    ProtobufDirModel model;
    model.setDirectory(items(), ".item.txt", ruravor::ItemDef::descriptor());
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Asked for at the front, the rows still go to the end.
    QVERIFY(model.insertRows(0, 1));
    QVERIFY(model.insertRows(model.rowCount(), 1));
    QCOMPARE(inserted.size(), 2);
    // Argument 1 of rowsInserted is the first new row. Rows 0 and 1 are a and b, so the request
    // for position 0 is announced as row 2.
    QCOMPARE(inserted.at(0).at(1).toInt(), 2);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.modifiedCount(), 2);

    // A generated identifier is exactly 24 lowercase hexadecimal digits. The same text has to
    // appear in the "id" cell and in the file name.
    const QRegularExpression hexId(QStringLiteral("^[0-9a-f]{24}$"));
    QStringList ids;
    for (int row : { 2, 3 }) {
        const QString id = model.index(row, columnNamed(model, "id")).data().toString();
        QVERIFY2(hexId.match(id).hasMatch(), qPrintable(id));
        QCOMPARE(model.headerData(row, Qt::Vertical).toString(), items() + id + ".item.txt");
        QVERIFY(isGreen(model, row));
        ids.append(id);
    }
    // Two rows sharing an identifier would share a path, and saving one would overwrite the other.
    // Inserting alone creates no file.
    QVERIFY(ids.at(0) != ids.at(1));
    QVERIFY(!QFile::exists(items() + ids.at(0) + ".item.txt"));

    // A type without an "id" field gets its identifier in the file name only.
    ProtobufDirModel props;
    props.setDirectory(m_dir->path() + "/data/props/", ".pb.txt", ruravor::PropDef::descriptor());
    QVERIFY(props.insertRows(0, 1));
    // The 7 characters cut off are the suffix ".pb.txt", which leaves just the identifier to
    // match.
    QVERIFY(
        hexId.match(QFileInfo(props.headerData(0, Qt::Vertical).toString()).fileName().chopped(7))
            .hasMatch());
    QCOMPARE(columnNamed(props, "id"), -1);
    QCOMPARE(props.index(0, columnNamed(props, "ui_name")).data().toString(), QString());
}

void TestProtobufDirModel::edits_data()
{
    // The columns are the message type, the field edited in row 0, the value given to setData(),
    // whether it is accepted, and what the cell holds afterwards. For a refused edit the last one
    // is the value from before, such as 6 for maxAmmo in a.item.txt.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("shown");

    const QString itemDef = "ruravor.ItemDef";
    const QString entry = "ruravor.Manifest.Entry";
    QTest::newRow("int32 as text")
        << itemDef << "maxAmmo" << QVariant("12") << true << QVariant(12);
    QTest::newRow("int32 refuses a word")
        << itemDef << "maxAmmo" << QVariant("many") << false << QVariant(6);
    // 9000000000 does not fit in 32 bits, so a conversion through a plain int would show up here.
    QTest::newRow("int64 as text")
        << entry << "size" << QVariant("9000000000") << true << QVariant(qlonglong(9000000000LL));
    QTest::newRow("int64 refuses a word")
        << entry << "size" << QVariant("big") << false << QVariant(qlonglong(7));
    // 2.5 has an exact binary form, so the float can be compared without a tolerance.
    QTest::newRow("float as text")
        << itemDef << "noiseLevel" << QVariant("2.5") << true << QVariant::fromValue(2.5f);
    QTest::newRow("bool") << itemDef << "isBuff" << QVariant(true) << true << QVariant(true);
    QTest::newRow("enum by name") << itemDef << "anim_type" << QVariant("AnimType_Rifle") << true
                                  << QVariant("AnimType_Rifle");
    // Item a never sets anim_type, so after the refusal the cell still shows the name of the
    // field's default value.
    QTest::newRow("enum refuses an unknown name")
        << itemDef << "anim_type" << QVariant("AnimType_Laser") << false
        << QVariant("AnimType_Null");
    // The accented letter checks that text outside ASCII survives the way into the message's
    // string and back.
    QTest::newRow("string") << itemDef << "equipPrefabName" << QVariant("pistol_\u00e9") << true
                            << QVariant("pistol_\u00e9");
    QTest::newRow("repeated refuses the editor's text")
        << itemDef << "prereqStrings" << QVariant("a, b") << false << QVariant("");
    QTest::newRow("message refused")
        << itemDef << "uirep" << QVariant("{...}") << false << QVariant("{...}");
}

void TestProtobufDirModel::edits()
{
    QFETCH(QString, type);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(QVariant, shown);

    ruravor::Manifest::Entry entry;
    entry.set_name("x");
    entry.set_size(7);
    writeFile(items() + "e.entry.txt", textOf(entry));
    // Selects the suffix and with it the files listed: the single e.entry.txt for entries, or a
    // and b for items. Row 0 is the edited one in both cases.
    const bool isEntry = type.endsWith("Entry");

    ProtobufDirModel model;
    model.setDirectory(items(), isEntry ? ".entry.txt" : ".item.txt", FindMessageType(type));
    QCOMPARE(model.rowCount(), isEntry ? 1 : 2);
    const QModelIndex cell = model.index(0, columnNamed(model, field));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QCOMPARE(model.setData(cell, value), accepted);
    QCOMPARE(model.modifiedCount(), accepted ? 1 : 0);
    QCOMPARE(isGreen(model, 0), accepted);
    // The whole row is told (its content, then its colour); a refused edit tells nothing.
    QCOMPARE(!changed.isEmpty(), accepted);
    if (accepted) {
        // The first two arguments of dataChanged are the top left and bottom right cells, so the
        // first signal has to run from column 0 to the last column of row 0.
        QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(changed.first().at(1).toModelIndex(), model.index(0, model.columnCount() - 1));
    }
    // QVariant can compare numbers of different types as equal, for example an int 12 and a 64-bit
    // 12, so the stored type is checked separately.
    QCOMPARE(cell.data(Qt::EditRole).typeId(), shown.typeId());
    QCOMPARE(cell.data(Qt::EditRole), shown);
}

void TestProtobufDirModel::savesModifiedRowsInThePacksForm_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("text pack") << false;
    QTest::newRow("binary pack") << true;
}

void TestProtobufDirModel::savesModifiedRowsInThePacksForm()
{
    QFETCH(bool, binary);
    const QString suffix = binary ? ".item.bytes" : ".item.txt";
    ContentPackLocation location;
    location.binary = binary;
    // The folder does not exist yet.
    const QString folder = m_dir->path() + "/fresh/data/items/";
    const QByteArray untouched = textOf(item("a", 6));

    ProtobufDirModel model;
    model.setDirectory(folder, suffix, ruravor::ItemDef::descriptor(), location);
    // The folder is missing, so the model starts with no rows and these become rows 0 and 1. Only
    // row 1 is edited, yet both must be saved, because a new row counts as modified from the
    // start.
    QVERIFY(model.insertRows(0, 2));
    QVERIFY(model.setData(model.index(1, columnNamed(model, "maxAmmo")), 30));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QVERIFY(model.saveModified());
    QCOMPARE(resets.size(), 1);
    QCOMPARE((*m_questions)->asked, QStringList());
    QCOMPARE(model.modifiedCount(), 0);
    QVERIFY(!isGreen(model, 1));

    // Looked up after the save, since a model reset invalidates earlier indexes. The file named by
    // row 1 is expected to hold the 30 set before the save, so saving must not reorder the rows.
    const QString id = model.index(1, columnNamed(model, "id")).data().toString();
    const QByteArray bytes = readFile(folder + id + suffix);
    ruravor::ItemDef saved;
    if (binary)
        QVERIFY(saved.ParseFromArray(bytes.constData(), int(bytes.size())));
    else
        QVERIFY(google::protobuf::TextFormat::ParseFromString(bytes.toStdString(), &saved));
    QCOMPARE(QString::fromStdString(saved.id()), id);
    QCOMPARE(saved.maxammo(), 30);
    QCOMPARE(fileTree(folder, QDir::Files).size(), 2);

    // Saving again writes nothing: no row is modified.
    QFile::remove(folder + id + suffix);
    // The file was removed just before, so a needless write would be noticed by its coming back.
    QVERIFY(model.saveModified());
    QVERIFY(!QFile::exists(folder + id + suffix));
    QCOMPARE(readFile(items() + "a.item.txt"), untouched);
}

void TestProtobufDirModel::rowsThatCannotBeSavedStayModified()
{
    // A character sheet needs its unique_id before it can be saved.
    const QString chars = m_dir->path() + "/data/chars/";
    ProtobufDirModel model;
    model.setDirectory(chars, ".ch_sht.txt", ruravor::Character::descriptor());
    QVERIFY(model.insertRows(0, 2));
    QVERIFY(model.setData(model.index(1, columnNamed(model, "unique_id")), "guard"));
    // Row 0 is the one left without a unique_id. It comes before the valid row, so the test also
    // shows that one failure does not stop the rows after it from being saved.
    const QString unnamed = model.headerData(0, Qt::Vertical).toString();
    QVERIFY(!model.saveModified());
    const QList<SaveResult> failed = (*m_questions)->failures;
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().path, unnamed);
    QVERIFY2(failed.first().reason.contains("unique_id"), qPrintable(failed.first().reason));
    QCOMPARE(model.modifiedCount(), 1);
    QVERIFY(isGreen(model, 0));
    QVERIFY(!isGreen(model, 1));
    QVERIFY(!QFile::exists(unnamed));
    QVERIFY(QFile::exists(model.headerData(1, Qt::Vertical).toString()));
}

void TestProtobufDirModel::saveAfterAnOutsideChange_data()
{
    QTest::addColumn<QString>("outside"); // what another program does to a.item.txt
    QTest::addColumn<bool>("saveOver"); // the answer to the question, when it comes
    QTest::newRow("no outside change") << "none" << false;
    QTest::newRow("changed, cancel") << "changed" << false;
    QTest::newRow("changed, save") << "changed" << true;
    QTest::newRow("deleted, cancel") << "deleted" << false;
    QTest::newRow("deleted, save") << "deleted" << true;
    QTest::newRow("read-only folder") << "read-only" << false;
}

// A row edited while another program changes its file: the save asks about that file first;
// Cancel leaves the file and the row as they are (still modified), Save writes the row over it.
// The other rows are saved either way.
void TestProtobufDirModel::saveAfterAnOutsideChange()
{
    QFETCH(QString, outside);
    QFETCH(bool, saveOver);
    const QString a = items() + "a.item.txt";
    const QString b = items() + "b.item.txt";
    ProtobufDirModel model;
    model.setDirectory(items(), ".item.txt", ruravor::ItemDef::descriptor());
    const int ammo = columnNamed(model, "maxAmmo");
    QVERIFY(model.setData(model.index(0, ammo), 30));
    QVERIFY(model.setData(model.index(1, ammo), 40));
    // Declared outside the branches so that the read-only condition lasts through the save. It is
    // released only after its expected reason has been read.
    std::unique_ptr<SaveFailure> readOnly;
    if (outside == "changed") {
        writeFile(a, textOf(item("a", 700)));
    } else if (outside == "deleted") {
        QVERIFY(QFile::remove(a));
    } else if (outside == "read-only") {
        readOnly = std::make_unique<SaveFailure>("read-only", a);
        if (!readOnly->ready())
            QSKIP(qPrintable(readOnly->skipReason()));
    }
    // In the deleted case there is no file to read, and the empty array merely fills the place.
    const QByteArray aBefore = QFile::exists(a) ? readFile(a) : QByteArray();
    const QByteArray bBefore = readFile(b);
    (*m_questions)->saveOver = saveOver;
    model.saveModified();
    const QList<SaveResult> failed = (*m_questions)->failures;
    const QString reason = readOnly ? readOnly->expectedReason() : QString();
    readOnly.reset();

    // Other kinds of question may be recorded too, so only those starting with "changed: " are
    // kept. A deleted file raises the same question as an altered one, and b, which nobody else
    // touched, raises none.
    QStringList asked = (*m_questions)->asked.filter(QRegularExpression("^changed: "));
    QCOMPARE(asked,
             outside == "changed" || outside == "deleted" ? QStringList { "changed: " + a }
                                                          : QStringList());
    if (outside == "read-only") {
        // Both rows fail with the system's reason, and stay modified over untouched files.
        QCOMPARE(failed.size(), 2);
        QVERIFY2(failed.first().reason.contains(QRegularExpression(reason)),
                 qPrintable(failed.first().reason));
        QCOMPARE(model.modifiedCount(), 2);
        QCOMPARE(readFile(a), aBefore);
        QCOMPARE(readFile(b), bBefore);
        return;
    }
    // Cancelling is not reported as a failure: the row just stays modified, while b is written
    // with its 40.
    QVERIFY(failed.isEmpty());
    QCOMPARE(readFile(b), textOf(item("b", 40)));
    // For "changed, cancel" this is false: one row stays modified and green, and the file keeps
    // the other program's 700. For "changed, save" it is true, and the file ends up with the row's
    // 30.
    const bool written = outside == "none" || saveOver;
    QCOMPARE(model.modifiedCount(), written ? 0 : 1);
    QCOMPARE(isGreen(model, 0), !written);
    if (written) {
        QCOMPARE(readFile(a), textOf(item("a", 30)));
        // Saved, the row's file is as it wrote it: a second save asks nothing.
        QVERIFY(model.setData(model.index(0, ammo), 31));
        (*m_questions)->asked.clear();
        (*m_questions)->saveOver = false;
        // The scripted answer is now Cancel, so if the save did ask, the file would keep 30
        // instead of getting 31.
        QVERIFY(model.saveModified());
        QCOMPARE((*m_questions)->asked, QStringList());
        QCOMPARE(readFile(a), textOf(item("a", 31)));
    } else if (outside == "deleted") {
        QVERIFY(!QFile::exists(a));
    } else {
        QCOMPARE(readFile(a), aBefore);
    }
}

void TestProtobufDirModel::reloadDropsUnsavedRows()
{
    ProtobufDirModel model;
    model.setDirectory(items(), ".item.txt", ruravor::ItemDef::descriptor());
    QVERIFY(model.insertRows(2, 1));
    QVERIFY(model.setData(model.index(0, columnNamed(model, "maxAmmo")), 99));
    // Both kinds of unsaved work are pending here, a new row and a changed cell. Reading the
    // folder again drops the row and brings the 6 back from disk, and the listing below shows that
    // neither was written on the way.
    model.reload();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.modifiedCount(), 0);
    QCOMPARE(model.index(0, columnNamed(model, "maxAmmo")).data(), QVariant(6));
    QCOMPARE(fileTree(items(), QDir::Files), QStringList({ "a.item.txt", "b.item.txt" }));
}

// Each row is a document: an edit is a named step of its file's history, which Undo takes back
// to the saved state (the row no longer green) and Redo forward; a refused edit is no step.
void TestProtobufDirModel::editsAreStepsOfTheRowsHistory()
{
    ProtobufDirModel model;
    model.setDirectory(items(), ".item.txt", ruravor::ItemDef::descriptor());
    const int ammo = columnNamed(model, "maxAmmo");
    RawDataDocument *document = model.document(0);
    QVERIFY(document);
    // rowOf() is the inverse of document(): the document handed out for row 0 leads back to row 0.
    QCOMPARE(model.rowOf(document), 0);
    QCOMPARE(document->filePath(), items() + "a.item.txt");
    QCOMPARE(document->kind(), RawDataDocument::kindName());
    QVERIFY(!model.setData(model.index(0, ammo), "many"));
    QCOMPARE(document->undoStack()->count(), 0);

    QVERIFY(model.setData(model.index(0, ammo), 12));
    QVERIFY(model.setData(model.index(0, ammo), 13));
    // Two edits of the same cell stay two steps. Were they merged, the count would be 1 and a
    // single undo would jump from 13 straight to 6.
    QCOMPARE(document->undoStack()->count(), 2);
    QCOMPARE(document->undoStack()->undoText(), QStringLiteral("Edit maxAmmo"));
    QVERIFY(document->isModified());
    // Created after the edits, so the signals it records come from the undo steps alone: 13 to 12,
    // then 12 to 6.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    document->undoStack()->undo();
    document->undoStack()->undo();
    QCOMPARE(model.index(0, ammo).data(), QVariant(6));
    QVERIFY(!isGreen(model, 0));
    QCOMPARE(model.modifiedCount(), 0);
    QVERIFY(!changed.isEmpty());
    document->undoStack()->redo();
    QCOMPARE(model.index(0, ammo).data(), QVariant(12));
    QVERIFY(isGreen(model, 0));
    // The other row has a history of its own.
    QCOMPARE(model.document(1)->undoStack()->count(), 0);
    // Edits, undo and redo work in memory only; the file changes when the row is saved.
    QCOMPARE(readFile(items() + "a.item.txt"), textOf(item("a", 6)));
}

// Generates main(), which runs the test slots. As the Q_OBJECT class is defined in this source
// file and not in a header, the moc output has to be included after it.
QTEST_MAIN(TestProtobufDirModel)
#include "tst_protobufdirmodel.moc"
