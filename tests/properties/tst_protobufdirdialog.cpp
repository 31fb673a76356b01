/*
 * Drives the raw data dialog of the main window with simulated keys and clicks, then checks the
 * table rows, the message boxes and the files on disk. Three small content packs are written once
 * into a temporary folder, every test gets a fresh main window, and cleanup takes away the files
 * that tests added, so the packs are state shared by the whole run. Tests mostly open a pack, open
 * the dialog, choose a type and press its buttons, in that order, since the helpers look widgets
 * up inside the open dialog. A modal box blocks the call that raised it, so the object that
 * answers boxes must exist before the click.
 */
#include "mainwindow.h"
#include "protobufdirdialog.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "standardfolders.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>
#include <memory>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Background of a row with unsaved changes. isGreen compares for equality, so another shade in the
// model counts as not modified.
const QColor Green(0, 255, 0);

// Answers the message boxes that come while it lives, one button each in order, clicking it
// as a user would, and records "text | informative text | detail" of each box. A box beyond
// the planned answers is closed with Escape.
class BoxAnswers
{
public:
    // Without planned answers the object still records each box it closes, so a test can assert
    // that none came up.
    explicit BoxAnswers(QList<QMessageBox::StandardButton> buttons = {})
        : m_buttons(std::move(buttons))
    {
        // A modal box runs its own event loop inside the test's click call, where test code cannot
        // continue but timers still fire. Polling from there is what lets the box be answered.
        m_timer.setInterval(10);
        // The captured this stays valid because the connection dies with m_timer, which is a
        // member.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    // One entry per box, in the order they appeared. Empty parts are left out, so a box with only
    // a text gives that text without a separator.
    QStringList seen;

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A box still up at the next tick must not be recorded twice or use up a second answer.
        // One not yet visible is left for a later tick.
        if (!box || box == m_last || !box->isVisible())
            return;
        m_last = box;
        QStringList parts = { box->text() };
        if (!box->informativeText().isEmpty())
            parts.append(box->informativeText());
        if (!box->detailedText().isEmpty())
            parts.append(box->detailedText());
        seen.append(parts.join(QLatin1String(" | ")));
        // NoButton, or a planned button that the box does not have, finds no button below and so
        // ends in the Escape branch.
        const QMessageBox::StandardButton answer =
            m_buttons.isEmpty() ? QMessageBox::NoButton : m_buttons.takeFirst();
        if (QAbstractButton *button = box->button(answer))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Escape);
    }

    QList<QMessageBox::StandardButton> m_buttons;
    // A QPointer turns null when its box is destroyed, so a later box at the same address is not
    // taken for the one already answered.
    QPointer<QMessageBox> m_last;
    QTimer m_timer;
};

ruravor::ProjectDef project(const char *id, const char *name, bool readOnly = false)
{
    ruravor::ProjectDef def;
    def.set_project_id(id);
    def.set_project_name(name);
    def.set_project_version("1.0");
    // The field stays unset in writable packs instead of being written as false.
    if (readOnly)
        def.set_read_only(true);
    return def;
}

ruravor::ItemDef item(const char *id)
{
    ruravor::ItemDef message;
    message.set_id(id);
    return message;
}

} // namespace

class TestProtobufDirDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void withoutPackNothingOpens();
    void filesAreRowsOfTheChosenType();
    void newRowIsSavedInThePacksForm_data();
    void newRowIsSavedInThePacksForm();
    void unsavableRowsAreReported();
    void failedSaveNamesEachFilesReason_data();
    void failedSaveNamesEachFilesReason();
    void refreshAsksAboutUnsavedRows_data();
    void refreshAsksAboutUnsavedRows();
    void typeChangeAsksAboutUnsavedRows();
    void closeHidesAndKeepsRows();
    void quittingAsksAboutUnsavedRows();
    void searchAndNewUnderASearch();
    void enumCellsPickAValueName();
    void numberCellsKeepTheirDigits();
    void deleteIsNotImplemented();
    void showsTheNewlyActivePack();

private:
    // The parent "/packs" is also the working content directory that initTestCase puts into the
    // settings, so both must change together.
    QString pack(const QString &folder) const { return m_dir.path() + "/packs/" + folder; }
    void openWindow(const QString &folder);
    ProtobufDirDialog *openDialog();
    // Looked up by object name on each call. It needs an earlier openDialog that found a dialog,
    // as m_dialog is null until then.
    QTableView *table() const { return m_dialog->findChild<QTableView *>("tableView"); }
    QComboBox *typeBox() const { return m_dialog->findChild<QComboBox *>("comboBox"); }
    void click(const char *button);
    void chooseType(const QString &name);
    int column(const QString &field) const;
    QString cell(int row, const QString &field) const;
    bool isGreen(int row) const;
    int modifiedRows() const;
    // Opens the cell's editor with a double click, as a user would.
    QWidget *editCell(int row, const QString &field);

    // Lives as long as the test object, so the packs outlast the single tests. The folder is
    // removed when the object goes.
    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
    // The dialog is a descendant of the main window and is destroyed with it. The QPointer is then
    // null instead of dangling into the next test.
    QPointer<ProtobufDirDialog> m_dialog;
};

// Runs once before the tests. Raw is a text pack with one ability and two items, RawBin a binary
// pack with only its project file, and Locked a read-only text pack with one item. Row and file
// counts in the tests follow from these numbers.
void TestProtobufDirDialog::initTestCase()
{
    writeFile(pack("Raw/project.cpack.txt"), textOf(project("rawtext01", "Raw Text")));
    ruravor::ItemDef pistol = item("pistol");
    pistol.set_maxammo(6);
    pistol.set_anim_type(ruravor::AnimType_Shotgun);
    writeFile(pack("Raw/data/items/pistol.item.txt"), textOf(pistol));
    writeFile(pack("Raw/data/items/rifle.item.txt"), textOf(item("rifle")));
    ruravor::AbilityDef aim;
    aim.set_id("aim");
    // 0.125 is 1/8 and exact in a float, so numberCellsKeepTheirDigits can compare the shown
    // digits without rounding noise.
    aim.set_accuracymod(0.125f);
    writeFile(pack("Raw/data/abilities/aim.ab.txt"), textOf(aim));
    // No data folder is written here, so the first save into this pack has to create it.
    writeFile(pack("RawBin/project.cpack.bytes"), binaryOf(project("rawbin01", "Raw Bin")));
    writeFile(pack("Locked/project.cpack.txt"), textOf(project("locked01", "Locked", true)));
    writeFile(pack("Locked/data/items/knife.item.txt"), textOf(item("knife")));

    // This has to be on disk before init builds the first window. The QSettings object writes its
    // changes out at the latest when it is destroyed at the end of this function.
    const QString settingsPath = DuskwirelDocumentsPath() + QStringLiteral("/DuskwirelEditor.ini");
    QSettings settings(settingsPath, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("options"));
    settings.setValue(QStringLiteral("firstStartup"), false);
    settings.beginWriteArray(QStringLiteral("workingContentDirectories"), 1);
    settings.setArrayIndex(0);
    settings.setValue(QStringLiteral("path"), m_dir.path() + "/packs");
    settings.endArray();
    settings.endGroup();
}

void TestProtobufDirDialog::init()
{
    m_window = std::make_unique<MainWindow>(QString());
    m_window->show();
    m_window->activateWindow();
    // Shortcuts are delivered only to an active window, so openDialog depends on this. If the
    // check fails, Qt Test does not run the test function.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestProtobufDirDialog::cleanup()
{
    // The window goes first, so nothing it does while being destroyed can come after the clean-up
    // below.
    m_window.reset();
    // The next window opens no pack of its own.
    QSettings(DuskwirelDocumentsPath() + QStringLiteral("/DuskwirelEditor.ini"),
              QSettings::IniFormat)
        .remove(QStringLiteral("options/duskwirelDir"));
    // Removed as a whole, so that the binary row of newRowIsSavedInThePacksForm starts without the
    // folder again.
    QDir(pack("RawBin/data")).removeRecursively();
    // entryList is a finished list of names, so deleting files does not disturb the loop. Files
    // are kept by name only: a change saved into pistol or rifle is still there for the next test.
    for (const QString &name : QDir(pack("Raw/data/items")).entryList(QDir::Files)) {
        if (name != "pistol.item.txt" && name != "rifle.item.txt")
            QFile::remove(pack("Raw/data/items/") + name);
    }
}

// A failed QVERIFY returns from this helper alone. The test is marked as failed, but its next line
// still runs.
void TestProtobufDirDialog::openWindow(const QString &folder)
{
    m_window->openContentPack(pack(folder), false);
    QVERIFY(m_window->getActiveProjectDef());
}

// Sends Ctrl+Shift+D to the main window and then looks for the dialog among its children. The
// result is null when none was created, as without a pack. After a close it can be the same object
// as before.
ProtobufDirDialog *TestProtobufDirDialog::openDialog()
{
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        qWarning() << "The main window did not become active";
    QTest::keyClick(m_window.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    m_dialog = m_window->findChild<ProtobufDirDialog *>();
    // Only a visible dialog is waited for, as a hidden one cannot become active and the wait would
    // run into its timeout.
    if (m_dialog && m_dialog->isVisible() && !QTest::qWaitForWindowActive(m_dialog))
        qWarning() << "The raw data dialog did not become active";
    return m_dialog;
}

// QAbstractButton covers push buttons and tool buttons alike. The call returns only after the
// click is handled, including any message box it raises, so a BoxAnswers must already be alive if
// one is expected.
void TestProtobufDirDialog::click(const char *button)
{
    QTest::mouseClick(m_dialog->findChild<QAbstractButton *>(button), Qt::LeftButton);
}

// Only the first letter is used: "Items" types I, "Abilities" types A. If two types share a letter
// this may land on the other one, so check currentText after adding types.
void TestProtobufDirDialog::chooseType(const QString &name)
{
    // A closed combo box picks the item whose text starts with the typed letter; an empty
    // search stands for the pause that starts a new one.
    typeBox()->view()->keyboardSearch(QString());
    QTest::keyClick(typeBox(), name.at(0).toLatin1());
}

// Goes by the heading, so tests do not depend on the order of the fields. The result is -1 if no
// heading matches.
int TestProtobufDirDialog::column(const QString &field) const
{
    const QAbstractItemModel *model = table()->model();
    for (int i = 0; i < model->columnCount(); ++i) {
        if (model->headerData(i, Qt::Horizontal).toString() == field)
            return i;
    }
    return -1;
}

// Rows are those of the model the view shows, after any search, so a row number can go stale once
// the search, the type or the data changes.
QString TestProtobufDirDialog::cell(int row, const QString &field) const
{
    return table()->model()->index(row, column(field)).data().toString();
}

// Column 0 stands for the whole row; the other cells are not looked at.
bool TestProtobufDirDialog::isGreen(int row) const
{
    return table()->model()->index(row, 0).data(Qt::BackgroundRole).value<QColor>() == Green;
}

int TestProtobufDirDialog::modifiedRows() const
{
    // Counts only rows that the view shows now: a modified row hidden by the search is not
    // included.
    int count = 0;
    for (int row = 0; row < table()->model()->rowCount(); ++row)
        count += isGreen(row);
    return count;
}

QWidget *TestProtobufDirDialog::editCell(int row, const QString &field)
{
    const QModelIndex index = table()->model()->index(row, column(field));
    // Without scrolling, a cell outside the visible part would have a rectangle that the clicks
    // below cannot hit.
    table()->scrollTo(index);
    const QPoint centre = table()->visualRect(index).center();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, centre);
    // If the view has no editor for this cell, the widget with the focus is returned, which may be
    // something else entirely. Callers therefore cast to the editor type they need and check the
    // result.
    return table()->indexWidget(index) ? table()->indexWidget(index) : QApplication::focusWidget();
}

void TestProtobufDirDialog::withoutPackNothingOpens()
{
    BoxAnswers boxes;
    QVERIFY(!openDialog());
    QCOMPARE(boxes.seen,
             QStringList({ "You must have a Content Pack loaded to edit its raw data." }));
}

void TestProtobufDirDialog::filesAreRowsOfTheChosenType()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(typeBox()->currentText(), QStringLiteral("Abilities"));
    QCOMPARE(table()->model()->rowCount(), 1);
    QCOMPARE(cell(0, "id"), QStringLiteral("aim"));
    // The expected count comes from the message descriptor, so a new field in AbilityDef needs no
    // change here.
    QCOMPARE(table()->model()->columnCount(), ruravor::AbilityDef::descriptor()->field_count());

    chooseType("Items");
    QCOMPARE(typeBox()->currentText(), QStringLiteral("Items"));
    QCOMPARE(table()->model()->rowCount(), 2);
    // The order in which files become rows is not part of the check, hence the sort.
    QStringList ids = { cell(0, "id"), cell(1, "id") };
    ids.sort();
    QCOMPARE(ids, QStringList({ "pistol", "rifle" }));
    QCOMPARE(modifiedRows(), 0);
}

// The suffix follows the form of the pack's project file. With saved false, the save must be
// refused and the file must not appear.
void TestProtobufDirDialog::newRowIsSavedInThePacksForm_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("saved");

    QTest::newRow("text pack") << "Raw"
                               << ".item.txt" << true;
    QTest::newRow("binary pack, folder made") << "RawBin"
                                              << ".item.bytes" << true;
    QTest::newRow("read-only pack refuses") << "Locked"
                                            << ".item.txt" << false;
}

void TestProtobufDirDialog::newRowIsSavedInThePacksForm()
{
    QFETCH(QString, folder);
    QFETCH(QString, suffix);
    QFETCH(bool, saved);

    openWindow(folder);
    QVERIFY(openDialog());
    chooseType("Items");
    // The start differs by pack: 2 rows in Raw, 0 in RawBin, 1 in Locked. So the new row is
    // checked against this count.
    const int before = table()->model()->rowCount();
    click("newButton");
    QCOMPARE(table()->model()->rowCount(), before + 1);
    // New makes the added row current, which is how the test finds it without assuming where it
    // was put.
    const int row = table()->currentIndex().row();
    QCOMPARE(table()->currentIndex().column(), 0);
    const QString id = cell(row, "id");
    QCOMPARE(id.size(), 24);
    QVERIFY(isGreen(row));

    auto *editor = qobject_cast<QLineEdit *>(editCell(row, "equipPrefabName"));
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("key_"));
    // keyClicks works with ASCII characters, so the accented letter is sent as a key event
    // carrying its own text. It shows that text beyond ASCII survives both file forms.
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_Eacute, QStringLiteral("\u00e9"),
                        Qt::NoModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    // Return commits through the event loop, so the cell is polled until the value arrives.
    QTRY_COMPARE(cell(row, "equipPrefabName"), QStringLiteral("key_\u00e9"));

    // Only the read-only pack should use this answer. In the other rows seen must stay empty,
    // which is checked after the save.
    BoxAnswers boxes({ QMessageBox::Ok });
    click("saveButton");
    const QString path = pack(folder) + "/data/items/" + id + suffix;
    if (!saved) {
        // A refused save leaves the edit in place: one box naming the pack, a row that is still
        // green, and no file.
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen.at(0).contains("'Locked' is read-only"), qPrintable(boxes.seen.at(0)));
        QVERIFY(isGreen(row));
        QVERIFY(!QFile::exists(path));
        return;
    }
    QCOMPARE(boxes.seen, QStringList());
    QCOMPARE(modifiedRows(), 0);
    const QByteArray bytes = readFile(path);
    ruravor::ItemDef written;
    if (suffix.endsWith(".bytes")) {
        QVERIFY(written.ParseFromArray(bytes.constData(), int(bytes.size())));
        // A binary pack must not get a text copy beside the binary file.
        QVERIFY(!QFile::exists(pack(folder) + "/data/items/" + id + ".item.txt"));
    } else {
        QVERIFY(google::protobuf::TextFormat::ParseFromString(bytes.toStdString(), &written));
    }
    QCOMPARE(QString::fromStdString(written.id()), id);
    QCOMPARE(QString::fromStdString(written.equipprefabname()), QStringLiteral("key_\u00e9"));
}

void TestProtobufDirDialog::unsavableRowsAreReported()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    // Raw has no character files, so the row added next is row 0.
    chooseType("Characters");
    click("newButton");
    const QString id = cell(0, "unique_id");
    // Unlike a new item, which gets a 24-character id, a new character starts without its id. That
    // makes the row unsavable.
    QVERIFY(id.isEmpty());
    {
        // Yes saves, the sheet without its unique_id is not saved, and the refresh stops.
        BoxAnswers boxes({ QMessageBox::Yes, QMessageBox::Ok });
        click("refreshButton");
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxes.seen.at(0),
                 QStringLiteral("There are 1 modified item(s). | Would you like to save them?"));
        // The file, and why: the sheet lacks its required unique_id.
        QVERIFY2(boxes.seen.at(1).startsWith("1 modified item(s) were not saved.")
                     && boxes.seen.at(1).contains(".ch_sht.txt\nReason: ")
                     && boxes.seen.at(1).contains("unique_id"),
                 qPrintable(boxes.seen.at(1)));
    }
    QCOMPARE(table()->model()->rowCount(), 1);
    QVERIFY(isGreen(0));
    // entryList is also empty for a folder that does not exist, so this holds whether or not the
    // failed save created it.
    QCOMPARE(QDir(pack("Raw/data/chars")).entryList(QDir::Files), QStringList());
}

void TestProtobufDirDialog::failedSaveNamesEachFilesReason_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("full file system") << "full";
}

// Checks both halves of a failed save: the box gives path and reason while file and edit stay as
// they were, and the same edit can be saved once the obstacle is gone.
void TestProtobufDirDialog::failedSaveNamesEachFilesReason()
{
    QFETCH(QString, how);
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    const QString rifle = pack("Raw/data/items/rifle.item.txt");
    const QByteArray before = readFile(rifle);
    // File order is not assumed, so the row is found by id; with two items it is either 0 or 1.
    const int row = cell(0, "id") == QLatin1String("rifle") ? 0 : 1;
    // Set through the model, as this test needs a modified row and not the cell editor.
    QVERIFY(table()->model()->setData(table()->model()->index(row, column("maxAmmo")), 12));
    QCOMPARE(modifiedRows(), 1);
    {
        // The block limits how long saving is made to fail. The save after it must succeed, so
        // this object has to be gone by then.
        SaveFailure failure(how, rifle);
        // Where the failure cannot be set up, the data row is skipped instead of failing.
        if (!failure.ready())
            QSKIP(qPrintable(failure.skipReason()));
        BoxAnswers boxes({ QMessageBox::Ok });
        click("saveButton");
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen.at(0).contains(QDir::toNativeSeparators(rifle) + "\nReason: ")
                     && boxes.seen.at(0).contains(QRegularExpression(failure.expectedReason())),
                 qPrintable(boxes.seen.at(0)));
        QCOMPARE(readFile(rifle), before);
        QCOMPARE(modifiedRows(), 1);
    }
    QCOMPARE(readFile(rifle), before);
    // The row kept its edit: the next save writes it.
    BoxAnswers none;
    click("saveButton");
    QVERIFY(none.seen.isEmpty());
    QCOMPARE(modifiedRows(), 0);
    QVERIFY(readFile(rifle).contains("maxAmmo: 12"));
}

// Raw has 2 item files and the test adds 2 rows. Cancel leaves 4 rows with 2 modified, No reloads
// the 2 files, and Yes writes both rows, giving 4 files and 4 unmodified rows.
void TestProtobufDirDialog::refreshAsksAboutUnsavedRows_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("modified");
    QTest::addColumn<int>("files");

    QTest::newRow("Cancel keeps them") << int(QMessageBox::Cancel) << 4 << 2 << 2;
    QTest::newRow("No drops them") << int(QMessageBox::No) << 2 << 0 << 2;
    QTest::newRow("Yes saves them, then reloads") << int(QMessageBox::Yes) << 4 << 0 << 4;
}

void TestProtobufDirDialog::refreshAsksAboutUnsavedRows()
{
    QFETCH(int, answer);
    QFETCH(int, rows);
    QFETCH(int, modified);
    QFETCH(int, files);

    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    click("newButton");
    click("newButton");
    BoxAnswers boxes({ QMessageBox::StandardButton(answer) });
    click("refreshButton");
    QCOMPARE(boxes.seen,
             QStringList({ "There are 2 modified item(s). | Would you like to save them?" }));
    QCOMPARE(table()->model()->rowCount(), rows);
    QCOMPARE(modifiedRows(), modified);
    QCOMPARE(QDir(pack("Raw/data/items")).entryList(QDir::Files).size(), files);
}

void TestProtobufDirDialog::typeChangeAsksAboutUnsavedRows()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    click("newButton");
    {
        // Each BoxAnswers has its own block: two alive at once would both poll and could answer
        // the same box.
        BoxAnswers boxes({ QMessageBox::Cancel });
        chooseType("Abilities");
        QCOMPARE(boxes.seen.size(), 1);
    }
    // Cancel must also put the combo box back, or it would name a type other than the one in the
    // table. The 3 rows are 2 files and the new one.
    QCOMPARE(typeBox()->currentText(), QStringLiteral("Items"));
    QCOMPARE(table()->model()->rowCount(), 3);
    QCOMPARE(modifiedRows(), 1);
    {
        BoxAnswers boxes({ QMessageBox::No });
        chooseType("Abilities");
        QCOMPARE(boxes.seen.size(), 1);
    }
    QCOMPARE(typeBox()->currentText(), QStringLiteral("Abilities"));
    QCOMPARE(table()->model()->rowCount(), 1);
    // Still the 2 original files: No dropped the new row without writing it.
    QCOMPARE(QDir(pack("Raw/data/items")).entryList(QDir::Files).size(), 2);
}

void TestProtobufDirDialog::closeHidesAndKeepsRows()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    click("newButton");
    {
        // On closing, No means only "do not save now". The row is kept, unlike on refresh or type
        // change, where No discards it.
        BoxAnswers boxes({ QMessageBox::No });
        click("closeButton");
        QCOMPARE(boxes.seen.size(), 1);
    }
    QVERIFY(!m_dialog->isVisible());
    ProtobufDirDialog *before = m_dialog;
    // The same object must come back, since the unsaved rows live on in the hidden dialog.
    QCOMPARE(openDialog(), before);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(typeBox()->currentText(), QStringLiteral("Items"));
    QCOMPARE(table()->model()->rowCount(), 3);
    QCOMPARE(modifiedRows(), 1);
}

void TestProtobufDirDialog::quittingAsksAboutUnsavedRows()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    click("newButton");
    // Hidden directly, without the Close button and its question, so quitting has to find the
    // unsaved row in a dialog that is not on screen.
    m_dialog->hide();
    {
        BoxAnswers boxes({ QMessageBox::Cancel });
        // close() returns false when the window refuses to close, which is what Cancel must lead
        // to.
        QVERIFY(!m_window->close());
        QCOMPARE(boxes.seen,
                 QStringList({ "There are 1 modified item(s). | Would you like to save them?" }));
    }
    QVERIFY(m_window->isVisible());
    QCOMPARE(modifiedRows(), 1);
    {
        BoxAnswers boxes({ QMessageBox::Yes });
        QVERIFY(m_window->close());
        QCOMPARE(boxes.seen.size(), 1);
    }
    QCOMPARE(QDir(pack("Raw/data/items")).entryList(QDir::Files).size(), 3);
}

void TestProtobufDirDialog::searchAndNewUnderASearch()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    auto *search = m_dialog->findChild<QLineEdit *>("searchBox");
    // Typed in capitals to show that the search ignores case: "RIF" finds "rifle".
    QTest::keyClicks(search, "RIF");
    QCOMPARE(table()->model()->rowCount(), 1);
    QCOMPARE(cell(0, "id"), QStringLiteral("rifle"));
    search->selectAll();
    QTest::keyClick(search, Qt::Key_Backspace);
    QCOMPARE(table()->model()->rowCount(), 2);

    // The new row would be hidden by the search, so New clears it.
    QTest::keyClicks(search, "zzz");
    QCOMPARE(table()->model()->rowCount(), 0);
    click("newButton");
    QCOMPARE(search->text(), QString());
    // All 3 rows are back, the 2 files and the new one, so the search was really lifted and not
    // just the text emptied.
    QCOMPARE(table()->model()->rowCount(), 3);
    QVERIFY(isGreen(table()->currentIndex().row()));
    QCOMPARE(cell(table()->currentIndex().row(), "id").size(), 24);
}

void TestProtobufDirDialog::enumCellsPickAValueName()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    const int row = cell(0, "id") == "pistol" ? 0 : 1;
    QCOMPARE(cell(row, "anim_type"), QStringLiteral("AnimType_Shotgun"));
    // The enum's numbers start at 1: the combo box shows the value, not the item at its number.
    auto *box = qobject_cast<QComboBox *>(editCell(row, "anim_type"));
    QVERIFY(box);
    QCOMPARE(box->currentText(), QStringLiteral("AnimType_Shotgun"));
    QCOMPARE(box->itemText(0), QStringLiteral("AnimType_Null"));
    // Down moves to the entry after Shotgun. The check below would fail if Shotgun were the last
    // entry.
    QTest::keyClick(box, Qt::Key_Down);
    const QString next = box->currentText();
    QVERIFY(next != QLatin1String("AnimType_Shotgun"));
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_COMPARE(cell(row, "anim_type"), next);
    QVERIFY(isGreen(row));
}

void TestProtobufDirDialog::numberCellsKeepTheirDigits()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    // No type is chosen first: a new dialog starts with Abilities, whose only row is aim.
    QCOMPARE(cell(0, "accuracyMod"), QStringLiteral("0.125"));
    QWidget *editor = editCell(0, "accuracyMod");
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The value was already right before editing, so comparing at once would prove nothing.
    // Waiting for the editor to close makes sure that Return has been handled.
    QTRY_VERIFY(!table()->indexWidget(table()->model()->index(0, column("accuracyMod"))));
    QCOMPARE(cell(0, "accuracyMod"), QStringLiteral("0.125"));

    editor = editCell(0, "hpDamageMod");
    auto *edit = qobject_cast<QLineEdit *>(editor);
    QVERIFY(edit);
    edit->selectAll();
    // Four decimals and a sign: an editor that rounds to two places would turn this into -1.06.
    // The value is exact in binary, being 1 + 1/16.
    QTest::keyClicks(edit, "-1.0625");
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE(cell(0, "hpDamageMod"), QStringLiteral("-1.0625"));
}

void TestProtobufDirDialog::deleteIsNotImplemented()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    // Gives Delete a current row, so the message is not the result of having nothing selected.
    table()->setCurrentIndex(table()->model()->index(0, 0));
    BoxAnswers boxes({ QMessageBox::Ok });
    click("deleteButton");
    QCOMPARE(boxes.seen, QStringList({ "Not implemented yet." }));
    QCOMPARE(table()->model()->rowCount(), 2);
    QCOMPARE(QDir(pack("Raw/data/items")).entryList(QDir::Files).size(), 2);
}

void TestProtobufDirDialog::showsTheNewlyActivePack()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    // Nothing is modified, so no question is expected; no BoxAnswers is alive here to close one.
    click("closeButton");
    openWindow("Locked");
    QVERIFY(openDialog());
    QCOMPARE(table()->model()->rowCount(), 1);
    // knife is an item of Locked, so the table follows the new pack while the type chosen before
    // stays in force.
    QCOMPARE(cell(0, "id"), QStringLiteral("knife"));
}

// Creates the application object and runs the slots. The class with Q_OBJECT is declared in this
// .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestProtobufDirDialog)
#include "tst_protobufdirdialog.moc"
