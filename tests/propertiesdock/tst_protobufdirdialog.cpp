/*
 * Drives the raw data dialog the way a user does, through a real main window, and checks the
 * outcome in the table, in the message boxes and in the files on disk. The content packs are
 * written once to a temporary folder: one in text form, one in binary form and one read-only. A
 * test opens a pack in the window, then the dialog by its shortcut, picks a type and works on rows
 * through the table's model or its cell editors. The helpers read the window and dialog held by
 * the test object, so the dialog must have been opened before they are called. A click that raises
 * a modal box does not return until the box closes, so the object answering it has to be created
 * before that click.
 */
#include "document.h"
#include "documentchangebar.h"
#include "documentcontroller.h"
#include "documentregistry.h"
#include "mainwindow.h"
#include "protobufdirdialog.h"
#include "protobufdirmodel.h"
#include "rawdatadocument.h"
#include "recoverystore.h"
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
#include <QUndoGroup>
#include <QUndoStack>
#include <QtTest>

namespace {

// The background that marks a row with unsaved changes. isGreen() compares with it exactly, so a
// different shade in the model would make modified rows count as unmodified.
const QColor Green(0, 255, 0);

// Answers the message boxes that come while it lives, one button each in order, clicking it
// as a user would, and records "text | informative text | detail" of each box. A box beyond
// the planned answers is closed with Escape.
class BoxAnswers
{
public:
    // With the default empty list a box is still recorded and closed, so a test can pass no
    // answers and afterwards assert that no box came, or which one did.
    explicit BoxAnswers(QList<QMessageBox::StandardButton> buttons = {})
        : m_buttons(std::move(buttons))
    {
        m_timer.setInterval(10);
        // A modal box runs its own event loop inside the call that opened it, which blocks the
        // test function. The timer still fires in that loop, and this is how the answer reaches
        // the box.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    QStringList seen;

private:
    void poll()
    {
        // The cast gives null both when no modal widget is up and when the modal widget is
        // something other than a message box; other dialogs are left alone.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The box answered last may still be active at the next tick, 10 ms later, and must not
        // use up a second answer. m_last clears itself when that box is deleted, so a new box at
        // the same address is not mistaken for it.
        if (!box || box == m_last || !box->isVisible())
            return;
        // Remembered before the click, so that a tick arriving while the click is being handled
        // does not answer the same box again.
        m_last = box;
        QStringList parts = { box->text() };
        if (!box->informativeText().isEmpty())
            parts.append(box->informativeText());
        if (!box->detailedText().isEmpty())
            parts.append(box->detailedText());
        seen.append(parts.join(QLatin1String(" | ")));
        // NoButton matches no button of the box, so the lookup below gives null and Escape is
        // sent. The same happens when a planned button is not in the box. A test can also plan
        // NoButton on purpose to press Escape.
        const QMessageBox::StandardButton answer =
            m_buttons.isEmpty() ? QMessageBox::NoButton : m_buttons.takeFirst();
        if (QAbstractButton *button = box->button(answer))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Escape);
    }

    QList<QMessageBox::StandardButton> m_buttons;
    // Guarded pointer: the box belongs to the code that showed it and may be gone by the next
    // tick.
    QPointer<QMessageBox> m_last;
    QTimer m_timer;
};

// read_only is set only when asked for, so the field stays unset in the project files of the
// writable packs.
ruravor::ProjectDef project(const char *id, const char *name, bool readOnly = false)
{
    ruravor::ProjectDef def;
    def.set_project_id(id);
    def.set_project_name(name);
    def.set_project_version("1.0");
    if (readOnly)
        def.set_read_only(true);
    return def;
}

// The controller's question before an unsaved row goes, naming the row's file.
QString closeQuestion(const QString &file)
{
    return QStringLiteral(
               "Are you sure you want to discard unsaved changes to the raw data \"%1\"?")
        .arg(file);
}

// Sets nothing but the id. Tests count on the rest being unset: the rifle's maxAmmo shows as 0 and
// its file does not contain the field's name.
ruravor::ItemDef item(const char *id)
{
    ruravor::ItemDef message;
    message.set_id(id);
    return message;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared here, initTestCase() once before
// them, and init() and cleanup() around each test and each of its data rows. A slot ending in
// _data supplies the rows for the test of the same name.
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
    void closeAsksTheControllersQuestion_data();
    void closeAsksTheControllersQuestion();
    void editsAreUndoneInTheDialogAndTheWindow();
    void changeOnDiskIsToldInABar();
    void recoveredRowComesBackModified();
    void quittingAsksAboutUnsavedRows();
    void searchAndNewUnderASearch();
    void enumCellsPickAValueName();
    void numberCellsKeepTheirDigits();
    void offersNoDelete();
    void showsTheNewlyActivePack();

private:
    // The argument may go deeper than the pack itself, as in "Raw/data/items/rifle.item.txt".
    QString pack(const QString &folder) const { return m_dir.path() + "/packs/" + folder; }
    void writeItems();
    void openWindow(const QString &folder);
    ProtobufDirDialog *openDialog();
    // Looked up again at each call rather than stored, because the dialog is a different object in
    // each test. It dereferences m_dialog, so openDialog() must have succeeded first.
    QTableView *table() const { return m_dialog->findChild<QTableView *>("tableView"); }
    QComboBox *typeBox() const { return m_dialog->findChild<QComboBox *>("comboBox"); }
    void click(const char *button);
    void chooseType(const QString &name);
    int column(const QString &field) const;
    QString cell(int row, const QString &field) const;
    bool isGreen(int row) const;
    int modifiedRows() const;
    // The row's file name without its form's ending, as the question names it.
    QString shownName(int row) const;
    int rowOf(const QString &id) const;
    // Opens the cell's editor with a double click, as a user would.
    QWidget *editCell(int row, const QString &field);
    // The window on the text pack, the table on its items, the rifle's ammunition set to 12.
    void editRifle();

    // Declared before the window, so it is destroyed after it and the packs outlast whatever has
    // them open.
    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
    // The dialog is found among the window's children and is deleted with the window. The guarded
    // pointer then becomes null instead of dangling into the next test.
    QPointer<ProtobufDirDialog> m_dialog;
};

// The two items differ on purpose: the pistol has a number and an enum value to show, the rifle
// only its id, so that an edit of its ammunition from 0 to 12 is plain to see in the cell and in
// the file.
void TestProtobufDirDialog::writeItems()
{
    ruravor::ItemDef pistol = item("pistol");
    pistol.set_maxammo(6);
    pistol.set_anim_type(ruravor::AnimType_Shotgun);
    writeFile(pack("Raw/data/items/pistol.item.txt"), textOf(pistol));
    writeFile(pack("Raw/data/items/rifle.item.txt"), textOf(item("rifle")));
}

// The ending of the project file gives the pack its form, .cpack.txt or .cpack.bytes. The binary
// pack gets no data folder, so saving a row there also has to create the folder.
void TestProtobufDirDialog::initTestCase()
{
    writeFile(pack("Raw/project.cpack.txt"), textOf(project("rawtext01", "Raw Text")));
    writeItems();
    ruravor::AbilityDef aim;
    aim.set_id("aim");
    // 0.125 is an eighth, which a float holds exactly, so the cell can be compared with the text
    // "0.125" without rounding.
    aim.set_accuracymod(0.125f);
    writeFile(pack("Raw/data/abilities/aim.ab.txt"), textOf(aim));
    writeFile(pack("RawBin/project.cpack.bytes"), binaryOf(project("rawbin01", "Raw Bin")));
    writeFile(pack("Locked/project.cpack.txt"), textOf(project("locked01", "Locked", true)));
    writeFile(pack("Locked/data/items/knife.item.txt"), textOf(item("knife")));

    // Written before init() builds the first window, which is to start with these values. The
    // settings object stores pending changes when it is destroyed at the end of this function.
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

// The window has to be active before a test starts, since the dialog is opened by a keyboard
// shortcut and shortcuts go to the active window.
void TestProtobufDirDialog::init()
{
    m_window = std::make_unique<MainWindow>(QString());
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestProtobufDirDialog::cleanup()
{
    // Destroying the window sends no close event, unlike close(), which asks about rows a test
    // left unsaved. It goes first, so the dialog is gone before the files beneath it are removed
    // and rewritten.
    m_window.reset();
    // The next window opens no pack of its own.
    QSettings(DuskwirelDocumentsPath() + QStringLiteral("/DuskwirelEditor.ini"),
              QSettings::IniFormat)
        .remove(QStringLiteral("options/duskwirelDir"));
    // Removes the whole folder, so that saving to the binary pack has to make it again.
    QDir(pack("RawBin/data")).removeRecursively();
    // New rows are saved under generated names, so whatever is not one of the two known files came
    // from a test. Several tests count the files here and expect to start from two.
    for (const QString &name : QDir(pack("Raw/data/items")).entryList(QDir::Files)) {
        if (name != "pistol.item.txt" && name != "rifle.item.txt")
            QFile::remove(pack("Raw/data/items/") + name);
    }
    // Each test edits the two items as they were first written.
    writeItems();
}

// A failed check here returns from this helper only; the calling test goes on unless it looks at
// QTest::currentTestFailed(). It may be called again in the same test to switch packs.
void TestProtobufDirDialog::openWindow(const QString &folder)
{
    m_window->openContentPack(pack(folder), false);
    QVERIFY(m_window->getActiveProjectDef());
}

// Presses Ctrl+Shift+D in the main window and then looks for the dialog among its children. The
// result is null when the window made none, as without a pack, so callers check it before using
// the other helpers.
ProtobufDirDialog *TestProtobufDirDialog::openDialog()
{
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        qWarning() << "The main window did not become active";
    QTest::keyClick(m_window.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    m_dialog = m_window->findChild<ProtobufDirDialog *>();
    // Only a visible dialog is waited for; a hidden one cannot become active and would use up the
    // whole timeout. A failed activation is just a warning, and the checks of the test decide.
    if (m_dialog && m_dialog->isVisible() && !QTest::qWaitForWindowActive(m_dialog))
        qWarning() << "The raw data dialog did not become active";
    return m_dialog;
}

void TestProtobufDirDialog::click(const char *button)
{
    // The button is found by its object name, not by its text.
    QTest::mouseClick(m_dialog->findChild<QAbstractButton *>(button), Qt::LeftButton);
}

void TestProtobufDirDialog::chooseType(const QString &name)
{
    // A closed combo box picks the item whose text starts with the typed letter; an empty
    // search stands for the pause that starts a new one.
    typeBox()->view()->keyboardSearch(QString());
    // Only the first letter is typed, "I" for "Items", so the rest of the name has no effect and
    // the name must not be empty. A type change that raises a question blocks here until the
    // question is answered.
    QTest::keyClick(typeBox(), name.at(0).toLatin1());
}

// Compares with the header's exact text, which is the field's name as in "maxAmmo", not the
// lower-case accessor maxammo(). Returns -1 when no header matches.
int TestProtobufDirDialog::column(const QString &field) const
{
    const QAbstractItemModel *model = table()->model();
    for (int i = 0; i < model->columnCount(); ++i) {
        if (model->headerData(i, Qt::Horizontal).toString() == field)
            return i;
    }
    return -1;
}

// Gives the cell's display text, so numbers are compared as strings: "12", not 12.
QString TestProtobufDirDialog::cell(int row, const QString &field) const
{
    return table()->model()->index(row, column(field)).data().toString();
}

// Looks at the first column only. A row without a background gives an invalid colour, which is not
// equal to Green.
bool TestProtobufDirDialog::isGreen(int row) const
{
    return table()->model()->index(row, 0).data(Qt::BackgroundRole).value<QColor>() == Green;
}

int TestProtobufDirDialog::modifiedRows() const
{
    int count = 0;
    // Counts the rows the view's model holds now, so a row filtered out by the search is not
    // counted.
    for (int row = 0; row < table()->model()->rowCount(); ++row)
        count += isGreen(row);
    return count;
}

QString TestProtobufDirDialog::shownName(int row) const
{
    // The vertical header holds the path of the row's file.
    const QString path = table()->model()->headerData(row, Qt::Vertical).toString();
    QString name = QFileInfo(path).fileName();
    // Drops ".bytes", six characters, or ".txt", four: "rifle.item.txt" becomes "rifle.item".
    name.chop(name.endsWith(".bytes") ? 6 : 4);
    return name;
}

// Tests find rows by id because they do not rely on the order in which the files are listed.
// Returns the first match, or -1 if there is none.
int TestProtobufDirDialog::rowOf(const QString &id) const
{
    for (int row = 0; row < table()->model()->rowCount(); ++row) {
        if (cell(row, "id") == id)
            return row;
    }
    return -1;
}

QWidget *TestProtobufDirDialog::editCell(int row, const QString &field)
{
    const QModelIndex index = table()->model()->index(row, column(field));
    // A cell outside the visible part has no point in the viewport to click, so it is scrolled
    // into view first.
    table()->scrollTo(index);
    const QPoint centre = table()->visualRect(index).center();
    // The single click makes the cell current, and the double click then opens its editor. Both go
    // to the viewport, because visualRect() is in its coordinates.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, centre);
    // When the view knows no widget for the cell, the focused widget is taken instead. That may be
    // null or of another kind, so callers check the result or cast it to the editor they expect.
    return table()->indexWidget(index) ? table()->indexWidget(index) : QApplication::focusWidget();
}

// The value is set through the model, without opening an editor, which leaves 12 in the row and no
// maxAmmo in the file. The checks return from this helper alone, so its callers test
// QTest::currentTestFailed() before going on.
void TestProtobufDirDialog::editRifle()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    QVERIFY(
        table()->model()->setData(table()->model()->index(rowOf("rifle"), column("maxAmmo")), 12));
}

void TestProtobufDirDialog::withoutPackNothingOpens()
{
    // Has to exist before openDialog(), because the message comes up inside the shortcut's key
    // press. No answer is planned, so Escape closes it.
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
    // Taken from the message's descriptor, so the check still holds when a field is added to the
    // message: one column for each field.
    QCOMPARE(table()->model()->columnCount(), ruravor::AbilityDef::descriptor()->field_count());

    chooseType("Items");
    QCOMPARE(typeBox()->currentText(), QStringLiteral("Items"));
    QCOMPARE(table()->model()->rowCount(), 2);
    QStringList ids = { cell(0, "id"), cell(1, "id") };
    // Sorted before comparing, since the order of the rows is not part of what is tested.
    ids.sort();
    QCOMPARE(ids, QStringList({ "pistol", "rifle" }));
    QCOMPARE(modifiedRows(), 0);
}

// The ending follows from the pack's own form. In the read-only pack the suffix names the file
// that must not appear.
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
    const int before = table()->model()->rowCount();
    click("newButton");
    QCOMPARE(table()->model()->rowCount(), before + 1);
    // New makes the added row current, which is how the test finds it.
    const int row = table()->currentIndex().row();
    QCOMPARE(table()->currentIndex().column(), 0);
    const QString id = cell(row, "id");
    QCOMPARE(id.size(), 24);
    QVERIFY(isGreen(row));

    auto *editor = qobject_cast<QLineEdit *>(editCell(row, "equipPrefabName"));
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("key_"));
    // keyClicks() works out keys from plain ASCII characters, so the accented letter is sent as a
    // key event that carries its own text. It shows that text outside ASCII survives the editor,
    // the model and the file.
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_Eacute, QStringLiteral("\u00e9"),
                        Qt::NoModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands over its value through the event loop after Return, so the cell is polled
    // rather than read at once.
    QTRY_COMPARE(cell(row, "equipPrefabName"), QStringLiteral("key_\u00e9"));

    // The one answer is for the read-only pack's refusal. In the writable packs it must stay
    // unused, which the empty list of seen boxes confirms.
    BoxAnswers boxes({ QMessageBox::Ok });
    click("saveButton");
    const QString path = pack(folder) + "/data/items/" + id + suffix;
    if (!saved) {
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.at(0),
                 QStringLiteral("Saving data is disabled for Read-Only Content Packs."));
        // A refused save must lose nothing: the row stays marked as unsaved, and no file is made.
        QVERIFY(isGreen(row));
        QVERIFY(!QFile::exists(path));
        return;
    }
    QCOMPARE(boxes.seen, QStringList());
    QCOMPARE(modifiedRows(), 0);
    const QByteArray bytes = readFile(path);
    ruravor::ItemDef written;
    // The file is read back with the parser of its own form, so a row written in the wrong form
    // fails here.
    if (suffix.endsWith(".bytes")) {
        QVERIFY(written.ParseFromArray(bytes.constData(), int(bytes.size())));
        QVERIFY(!QFile::exists(pack(folder) + "/data/items/" + id + ".item.txt"));
    } else {
        QVERIFY(google::protobuf::TextFormat::ParseFromString(bytes.toStdString(), &written));
    }
    QCOMPARE(QString::fromStdString(written.id()), id);
    QCOMPARE(QString::fromStdString(written.equipprefabname()), QStringLiteral("key_\u00e9"));
}

// A new character sheet starts with an empty unique_id, which makes it a row that cannot be
// written. The pack has no characters, so the new row is row 0.
void TestProtobufDirDialog::unsavableRowsAreReported()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Characters");
    click("newButton");
    const QString id = cell(0, "unique_id");
    QVERIFY(id.isEmpty());
    {
        // Save Changes, the sheet without its unique_id is not saved, and the refresh stops.
        const QString name = shownName(0);
        // Two boxes in order: Save answers the question about the row, and Ok closes the report
        // that it could not be written.
        BoxAnswers boxes({ QMessageBox::Save, QMessageBox::Ok });
        click("refreshButton");
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxes.seen.at(0), closeQuestion(name));
        // The file, and why: the sheet lacks its required unique_id.
        QVERIFY2(boxes.seen.at(1).startsWith(
                     QStringLiteral("The row of \"%1\" was not saved. | ").arg(name))
                     && boxes.seen.at(1).contains(".ch_sht.txt\nReason: ")
                     && boxes.seen.at(1).contains("unique_id"),
                 qPrintable(boxes.seen.at(1)));
    }
    QCOMPARE(table()->model()->rowCount(), 1);
    QVERIFY(isGreen(0));
    // Listing a folder that does not exist also gives an empty list, so this holds whether or not
    // the save attempt made the folder.
    QCOMPARE(QDir(pack("Raw/data/chars")).entryList(QDir::Files), QStringList());
}

void TestProtobufDirDialog::failedSaveNamesEachFilesReason_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("full file system") << "full";
}

void TestProtobufDirDialog::failedSaveNamesEachFilesReason()
{
    QFETCH(QString, how);
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    const QString rifle = pack("Raw/data/items/rifle.item.txt");
    // Kept to show that a failed save leaves the old content byte for byte, with no half-written
    // file.
    const QByteArray before = readFile(rifle);
    const int row = cell(0, "id") == QLatin1String("rifle") ? 0 : 1;
    QVERIFY(table()->model()->setData(table()->model()->index(row, column("maxAmmo")), 12));
    QCOMPARE(modifiedRows(), 1);
    {
        // Lives in its own block, so that the failure has ended before the second save below,
        // which is expected to succeed. Where the failure cannot be set up, the test is skipped
        // with the reason.
        SaveFailure failure(how, rifle);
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

// The table starts with two files and gains two new rows, so four rows with two modified. Cancel
// leaves that as it is after one question. Discard asks twice and reloads the two files. Save asks
// twice, writes both and reloads four rows from four files.
void TestProtobufDirDialog::refreshAsksAboutUnsavedRows_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("modified");
    QTest::addColumn<int>("files");

    // Each unsaved row is asked about; Cancel stops at the first.
    QTest::newRow("Cancel keeps them") << int(QMessageBox::Cancel) << 1 << 4 << 2 << 2;
    QTest::newRow("Discard drops them") << int(QMessageBox::Discard) << 2 << 2 << 0 << 2;
    QTest::newRow("Save writes them, then reloads") << int(QMessageBox::Save) << 2 << 4 << 0 << 4;
}

void TestProtobufDirDialog::refreshAsksAboutUnsavedRows()
{
    QFETCH(int, answer);
    QFETCH(int, questions);
    QFETCH(int, rows);
    QFETCH(int, modified);
    QFETCH(int, files);

    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    click("newButton");
    click("newButton");
    // Taken before the refresh, because the rows may be gone after it. New rows come after the two
    // existing ones, at 2 and 3.
    const QStringList names = { shownName(2), shownName(3) };
    const auto button = QMessageBox::StandardButton(answer);
    BoxAnswers boxes({ button, button });
    click("refreshButton");
    QStringList expected = { closeQuestion(names.at(0)), closeQuestion(names.at(1)) };
    // Cuts the expected questions to the number asked: for Cancel only the first name remains,
    // although two answers were planned.
    QCOMPARE(boxes.seen, expected.mid(0, questions));
    QCOMPARE(table()->model()->rowCount(), rows);
    QCOMPARE(modifiedRows(), modified);
    QCOMPARE(QDir(pack("Raw/data/items")).entryList(QDir::Files).size(), files);
}

// After Cancel the combo box must be back on "Items", not left showing a type whose rows are not
// in the table. After Discard the new row is gone, and the folder still holds its two files.
void TestProtobufDirDialog::typeChangeAsksAboutUnsavedRows()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    click("newButton");
    {
        BoxAnswers boxes({ QMessageBox::Cancel });
        chooseType("Abilities");
        QCOMPARE(boxes.seen.size(), 1);
    }
    QCOMPARE(typeBox()->currentText(), QStringLiteral("Items"));
    QCOMPARE(table()->model()->rowCount(), 3);
    QCOMPARE(modifiedRows(), 1);
    {
        BoxAnswers boxes({ QMessageBox::Discard });
        chooseType("Abilities");
        QCOMPARE(boxes.seen.size(), 1);
    }
    QCOMPARE(typeBox()->currentText(), QStringLiteral("Abilities"));
    QCOMPARE(table()->model()->rowCount(), 1);
    QCOMPARE(QDir(pack("Raw/data/items")).entryList(QDir::Files).size(), 2);
}

// The edit took the ammunition from 0 to 12, so "12" in the row with "0" in the file means still
// unsaved, and equal values mean saved or dropped.
void TestProtobufDirDialog::closeAsksTheControllersQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("ammo"); // what the row and its file show afterwards
    QTest::addColumn<QString>("file");
    QTest::newRow("cancel keeps the dialog") << int(QMessageBox::Cancel) << false << "12"
                                             << "0";
    QTest::newRow("escape is cancel") << int(QMessageBox::NoButton) << false << "12"
                                      << "0";
    QTest::newRow("discard drops the edit") << int(QMessageBox::Discard) << true << "0"
                                            << "0";
    QTest::newRow("save writes it") << int(QMessageBox::Save) << true << "12"
                                    << "12";
}

// Close with an edited row asks the document controller's question, whose default is Cancel.
void TestProtobufDirDialog::closeAsksTheControllersQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, hidden);
    QFETCH(QString, ammo);
    QFETCH(QString, file);
    const QString rifle = pack("Raw/data/items/rifle.item.txt");
    editRifle();
    if (QTest::currentTestFailed())
        return;
    {
        BoxAnswers boxes({ QMessageBox::StandardButton(answer) });
        click("closeButton");
        QCOMPARE(boxes.seen, QStringList { closeQuestion("rifle.item") });
    }
    QCOMPARE(!m_dialog->isVisible(), hidden);
    // Closing hides the dialog without deleting it, so its table can still be read here.
    QCOMPARE(cell(rowOf("rifle"), "maxAmmo"), ammo);
    ruravor::ItemDef written;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(readFile(rifle).toStdString(), &written));
    QCOMPARE(QString::number(written.maxammo()), file);
    // Row and file differ only while the edit is unsaved: 12 against 0 gives one modified row, 0
    // against 0 or 12 against 12 gives none.
    QCOMPARE(modifiedRows(), ammo == file ? 0 : 1);
}

// An edit is a step of the row's history: Ctrl+Z in the dialog takes it back, and so do the
// window's Edit > Undo and its Undo History, which show the step.
void TestProtobufDirDialog::editsAreUndoneInTheDialogAndTheWindow()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    const int row = rowOf("rifle");
    // A number's cell opens a spin box, typed into as a user does.
    QWidget *editor = editCell(row, "maxAmmo");
    QVERIFY(editor);
    // The editor may itself be a line edit, or a spin box that contains one; the typing goes to
    // the line edit in both cases.
    auto *field = qobject_cast<QLineEdit *>(editor);
    if (!field)
        field = editor->findChild<QLineEdit *>();
    QVERIFY(field);
    field->selectAll();
    QTest::keyClicks(field, "12");
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(cell(row, "maxAmmo"), QStringLiteral("12"));
    QVERIFY(isGreen(row));
    Document *document = DocumentRegistry::instance()->find(pack("Raw/data/items/rifle.item.txt"));
    QVERIFY(document);
    QCOMPARE(document->filePath(), pack("Raw/data/items/rifle.item.txt"));
    // The row's own history has to be the active one, since Ctrl+Z and Edit > Undo act on the
    // group's active stack.
    QCOMPARE(DocumentRegistry::instance()->undoGroup()->activeStack(), document->undoStack());

    QTest::keyClick(table(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(cell(row, "maxAmmo"), QStringLiteral("0"));
    // Back at the state that is on disk, the row no longer counts as modified; redoing the step
    // below brings 12 back.
    QVERIFY(!isGreen(row));
    QTest::keyClick(table(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(cell(row, "maxAmmo"), QStringLiteral("12"));

    // From the window: the Undo History lists the step, Edit > Undo takes it back.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *undo = m_window->findChild<QAction *>("actionUndo");
    QVERIFY(undo);
    QVERIFY(undo->isEnabled());
    // Moving from the dialog to the main window must not change the active history, or Edit > Undo
    // would act on something else.
    QCOMPARE(DocumentRegistry::instance()->undoGroup()->activeStack(), document->undoStack());
    QCOMPARE(document->undoStack()->text(0), QStringLiteral("Edit maxAmmo"));
    undo->trigger();
    QCOMPARE(cell(row, "maxAmmo"), QStringLiteral("0"));
    QCOMPARE(modifiedRows(), 0);
}

// Another program changes a row's file: an unsaved row offers Reload and Keep Mine in a bar
// naming the file, and Reload there asks first; a row without edits is read again.
void TestProtobufDirDialog::changeOnDiskIsToldInABar()
{
    const QString rifle = pack("Raw/data/items/rifle.item.txt");
    const QString pistol = pack("Raw/data/items/pistol.item.txt");
    editRifle();
    if (QTest::currentTestFailed())
        return;
    // Both files change, but only the rifle has an unsaved edit: it must keep its 12 against the
    // 99 on disk, while the pistol takes its 40 at once.
    ruravor::ItemDef outside = item("rifle");
    outside.set_maxammo(99);
    writeFile(rifle, textOf(outside));
    ruravor::ItemDef pistolOutside = item("pistol");
    pistolOutside.set_maxammo(40);
    writeFile(pistol, textOf(pistolOutside));
    // Called directly, so the test does not wait for the change to be noticed.
    DocumentController::instance()->checkFiles();

    QCOMPARE(cell(rowOf("pistol"), "maxAmmo"), QStringLiteral("40"));
    QVERIFY(!isGreen(rowOf("pistol")));
    QCOMPARE(cell(rowOf("rifle"), "maxAmmo"), QStringLiteral("12"));
    DocumentChangeBar *bar = nullptr;
    // The dialog may hold several bars, some hidden, so the one wanted is picked by being visible
    // and by the row's name at the start of its text.
    for (DocumentChangeBar *shown : m_dialog->findChildren<DocumentChangeBar *>()) {
        if (shown->isVisible() && shown->text().startsWith("rifle.item: "))
            bar = shown;
    }
    QVERIFY(bar);
    QCOMPARE(bar->text(), QStringLiteral("rifle.item: The file was changed on disk."));
    {
        BoxAnswers boxes({ QMessageBox::Cancel });
        QTest::mouseClick(bar->findChild<QPushButton *>("reloadButton"), Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen.at(0).startsWith("The raw data \"rifle.item\" has unsaved changes."),
                 qPrintable(boxes.seen.at(0)));
    }
    QCOMPARE(cell(rowOf("rifle"), "maxAmmo"), QStringLiteral("12"));
    // Saving now asks about the other program's change.
    {
        BoxAnswers boxes({ QMessageBox::Cancel });
        click("saveButton");
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen.at(0).contains("was changed by another program"),
                 qPrintable(boxes.seen.at(0)));
    }
    // Cancel at the question left the other program's version in place, and the row still holds
    // its own unsaved edit.
    QCOMPARE(readFile(rifle), textOf(outside));
    QVERIFY(isGreen(rowOf("rifle")));
}

// A row's unsaved edit leaves a recovery copy, which comes back in the table as the row's
// first step, unsaved, over the file as it is.
void TestProtobufDirDialog::recoveredRowComesBackModified()
{
    const QString rifle = pack("Raw/data/items/rifle.item.txt");
    editRifle();
    if (QTest::currentTestFailed())
        return;
    Document *document = DocumentRegistry::instance()->find(rifle);
    QVERIFY(document);
    QVERIFY(document->recovery());
    // The copy is written now and the store flushed, so that the file is there to be checked and
    // read.
    document->recovery()->writeNow();
    RecoveryStore::instance()->flush();
    const QString copyPath = document->recovery()->copyPath();
    QVERIFY2(QFile::exists(copyPath), qPrintable(copyPath));
    // Dropping the edit below removes the copy. Its bytes are kept to be put back afterwards,
    // which gives the state a crash leaves: a copy on disk and no open edit.
    const QByteArray copyBytes = readFile(copyPath);
    const RecoveryCopy copy = RecoveryStore::readCopy(copyPath);
    QCOMPARE(copy.kind, RawDataDocument::kindName());
    // The edit given up, as a crash would lose it: the table shows the file.
    {
        BoxAnswers boxes({ QMessageBox::Discard });
        chooseType("Abilities");
        QCOMPARE(boxes.seen, QStringList { closeQuestion("rifle.item") });
    }
    QTRY_VERIFY(!QFile::exists(copyPath));
    writeFile(copyPath, copyBytes);

    QString why;
    QVERIFY2(DocumentRegistry::instance()->recover(RecoveryStore::readCopy(copyPath), &why),
             qPrintable(why));
    // The table was on "Abilities" when recovery began, so recovering has to switch it back to the
    // type of the row.
    QCOMPARE(typeBox()->currentText(), QStringLiteral("Items"));
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(cell(rowOf("rifle"), "maxAmmo"), QStringLiteral("12"));
    QVERIFY(isGreen(rowOf("rifle")));
    // Looked up again, because the pointer from before belongs to the edit that was discarded.
    document = DocumentRegistry::instance()->find(rifle);
    QCOMPARE(document->undoStack()->count(), 1);
    // Recovery touches the row and not the file, so undoing its one step shows the file's value,
    // 0.
    QVERIFY(!readFile(rifle).contains("maxAmmo"));
    document->undoStack()->undo();
    QCOMPARE(cell(rowOf("rifle"), "maxAmmo"), QStringLiteral("0"));
}

void TestProtobufDirDialog::quittingAsksAboutUnsavedRows()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    click("newButton");
    // Hidden on purpose: unsaved rows must hold up quitting even when the dialog is not on screen.
    m_dialog->hide();
    const QString name = shownName(2);
    {
        BoxAnswers boxes({ QMessageBox::Cancel });
        // close() returns false when the window refuses its close event, which is how Cancel keeps
        // the program open.
        QVERIFY(!m_window->close());
        QCOMPARE(boxes.seen, QStringList({ closeQuestion(name) }));
    }
    QVERIFY(m_window->isVisible());
    QCOMPARE(modifiedRows(), 1);
    {
        BoxAnswers boxes({ QMessageBox::Save });
        QVERIFY(m_window->close());
        QCOMPARE(boxes.seen.size(), 1);
    }
    // The two original files and the new row's, written by the answer Save.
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
    // With the search cleared, the two items are back beside the new row.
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
    // The name of the next value is not fixed here; the test needs only that the enum has one
    // after AnimType_Shotgun.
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
    QCOMPARE(cell(0, "accuracyMod"), QStringLiteral("0.125"));
    QWidget *editor = editCell(0, "accuracyMod");
    QVERIFY(editor);
    // Return without typing commits the value as the editor shows it, so an editor that rounds to
    // two decimals would change 0.125.
    QTest::keyClick(editor, Qt::Key_Return);
    // The cell reads the same before and after the commit, so comparing it at once would prove
    // nothing. The editor's disappearance shows that the edit is over.
    QTRY_VERIFY(!table()->indexWidget(table()->model()->index(0, column("accuracyMod"))));
    QCOMPARE(cell(0, "accuracyMod"), QStringLiteral("0.125"));

    editor = editCell(0, "hpDamageMod");
    auto *edit = qobject_cast<QLineEdit *>(editor);
    QVERIFY(edit);
    edit->selectAll();
    // A negative number with four decimals that a float holds exactly, -17/16, so the cell must
    // show what was typed.
    QTest::keyClicks(edit, "-1.0625");
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE(cell(0, "hpDamageMod"), QStringLiteral("-1.0625"));
}

// The table deletes no rows: it offers no Delete that would do nothing.
void TestProtobufDirDialog::offersNoDelete()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    QVERIFY(!m_dialog->findChild<QWidget *>(QStringLiteral("deleteButton")));
    for (const QAbstractButton *button : m_dialog->findChildren<QAbstractButton *>())
        QVERIFY2(!button->text().contains(QStringLiteral("Delete")), qPrintable(button->text()));
}

void TestProtobufDirDialog::showsTheNewlyActivePack()
{
    openWindow("Raw");
    QVERIFY(openDialog());
    chooseType("Items");
    click("closeButton");
    openWindow("Locked");
    // The type is not chosen again, so the dialog must come up on the new pack's items by itself
    // and keep no rows of the earlier pack.
    QVERIFY(openDialog());
    QCOMPARE(table()->model()->rowCount(), 1);
    QCOMPARE(cell(0, "id"), QStringLiteral("knife"));
}

// Provides the main function with the QApplication that widgets need. The moc output is included
// after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestProtobufDirDialog)
#include "tst_protobufdirdialog.moc"
