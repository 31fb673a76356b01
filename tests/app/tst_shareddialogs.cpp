/*
 * Drives the editor's shared dialogs and its file-info overlay much as a user would, with key
 * strokes and mouse clicks on child widgets looked up by object name, and checks what a caller
 * gets back. A modal call blocks, so those tests give a ModalDriver a lambda that works the dialog
 * while exec() or a static helper is still running, and compare the results once it has returned.
 * Other tests build the widget on the stack and inspect it directly. One temporary home and one
 * MainWindow serve the whole run: the home must be in place before the window is built.
 */
#include "activefileinfowidget.h"
#include "addproperty.h"
#include "errormessagebox.h"
#include "mainwindow.h"
#include "modaldriver.h"
#include "progressdialog.h"
#include "simpletabledialog.h"
#include "stringinputdialog.h"
#include "testfiles.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Takes the first button box found below the dialog, so it suits dialogs that have just one. The
// box must exist, because the result of findChild() is dereferenced at once; a standard button the
// box lacks comes back as null.
QPushButton *button(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->findChild<QDialogButtonBox *>()->button(which);
}

// Reads the text whether or not the label is visible, so visibility has to be checked separately.
// The name must be the object name of an existing QLabel below the widget.
QString labelText(const QWidget *widget, const char *name)
{
    return widget->findChild<QLabel *>(name)->text();
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot ending in _data
// is not a test itself: it fills the table whose rows the slot of the same name fetches, one run
// per row.
class TestSharedDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void addPropertyStartsInvalid();
    void addPropertyTyping_data();
    void addPropertyTyping();
    void addPropertyClearingDisablesOk();
    void addPropertyType_data();
    void addPropertyType();

    void getString_data();
    void getString();
    void getStringMultiLine();

    void errorMessageBox();
    void progressDialog_data();
    void progressDialog();

    void tablePlacement_data();
    void tablePlacement();
    void tableMinimumSize_data();
    void tableMinimumSize();
    void showTablePlaceholder();
    void showTableCheckBoxes_data();
    void showTableCheckBoxes();
    void showTableRowWithoutFirstCell();
    void showTableTwoItemsForOneCell();

    void overlayStartsPlain();
    void overlayTexts();
    void overlayLocks_data();
    void overlayLocks();
    void overlayModifiedShrinks();

private:
    // Lives as long as the test object, so the folder is removed only after cleanupTestCase() has
    // deleted the window.
    QTemporaryDir m_home;
    // Owned by this class through a plain pointer, with no QObject parent to delete it. It stays
    // null if initTestCase() stops early, and deleting null does nothing.
    MainWindow *m_window = nullptr;
};

void TestSharedDialogs::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip the test slots, so none of them runs without
    // a usable home.
    QVERIFY(m_home.isValid());
    // Has to come before the window is built, so that the window already starts against the
    // temporary home.
    useTemporaryHome(m_home.path());
    // Registers the compiled-in resource collection explicitly. Qt needs this when the collection
    // is linked from a static library, where its automatic registration can be dropped, and it has
    // to happen before a widget asks for a resource.
    Q_INIT_RESOURCE(editor);
    m_window = new MainWindow(QString());
}

void TestSharedDialogs::cleanupTestCase()
{
    delete m_window;
}

void TestSharedDialogs::addPropertyStartsInvalid()
{
    // The empty pattern sets no limit on the characters, yet OK still starts disabled: an empty
    // name is invalid whatever the pattern is.
    AddProperty dialog(nullptr, QString());
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Variable"));
    auto *types = dialog.findChild<QComboBox *>("typeComboBox");
    QCOMPARE(types->count(), 4);
    QCOMPARE(types->currentText(), QStringLiteral("Int"));
    QCOMPARE(dialog.getPropertyName(), QString());
    QVERIFY(!button(&dialog, QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(button(&dialog, QDialogButtonBox::Ok)->toolTip(), QStringLiteral("Invalid name"));
}

void TestSharedDialogs::addPropertyTyping_data()
{
    // keys is what gets typed and kept is what the field must hold afterwards. A refused character
    // is dropped on its own, and the ones after it still go in.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("kept");

    const QString property = QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$");
    const QString variable = QStringLiteral("^[a-zA-Z0-9_\\-]+$");
    // The property pattern wants a letter or underscore first. The 1 is refused while the field is
    // empty, then a starts the name and bc follows, so "1abc" leaves "abc".
    QTest::newRow("property: leading digit refused") << property << "1abc"
                                                     << "abc";
    QTest::newRow("property: space and minus refused") << property << "_a1 b-c"
                                                       << "_a1bc";
    QTest::newRow("property: underscore, letters, digits") << property << "_x9_Y"
                                                           << "_x9_Y";
    // The variable pattern treats the first character like the others and allows a minus, so
    // "1-a-2" stays whole, where the property pattern would refuse both its leading digit and its
    // minus signs.
    QTest::newRow("variable: digits and minus") << variable << "1-a-2"
                                                << "1-a-2";
    QTest::newRow("variable: space refused") << variable << "a b"
                                             << "ab";
    QTest::newRow("no pattern") << QString() << "any name! 1"
                                << "any name! 1";
}

void TestSharedDialogs::addPropertyTyping()
{
    QFETCH(QString, pattern);
    QFETCH(QString, keys);
    QFETCH(QString, kept);

    AddProperty dialog(nullptr, pattern);
    QString name;
    int result = -1;
    // The driver must exist before exec() is entered, because exec() does not return until the
    // lambda has clicked OK. The lambda captures by reference, which holds because the locals it
    // uses outlive the call.
    ModalDriver driver([&](QWidget *modal) {
        QTest::keyClicks(modal->findChild<QLineEdit *>("nameLineEdit"), keys);
        QPushButton *ok = button(modal, QDialogButtonBox::Ok);
        // QVERIFY and QCOMPARE return from the function they stand in, here the lambda. A failed
        // check therefore skips the click below but does not leave the test itself.
        QVERIFY(ok->isEnabled());
        QCOMPARE(ok->toolTip(), QString());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    result = dialog.exec();
    name = dialog.getPropertyName();
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(name, kept);
}

void TestSharedDialogs::addPropertyClearingDisablesOk()
{
    AddProperty dialog(nullptr, QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    dialog.show();
    auto *name = dialog.findChild<QLineEdit *>("nameLineEdit");
    QPushButton *ok = button(&dialog, QDialogButtonBox::Ok);
    // One letter already satisfies the pattern and enables OK. The Backspace below empties the
    // field again, which must bring back both the disabled button and its tooltip, so validity is
    // worked out on each edit and not just once.
    QTest::keyClicks(name, QStringLiteral("a"));
    QVERIFY(ok->isEnabled());
    QTest::keyClick(name, Qt::Key_Backspace);
    QVERIFY(!ok->isEnabled());
    QCOMPARE(ok->toolTip(), QStringLiteral("Invalid name"));
}

void TestSharedDialogs::addPropertyType_data()
{
    // steps counts the presses of the Down key from the first entry, so it equals the index
    // reached. Note that the entry shown as Float stands for QMetaType::Double.
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("type");
    QTest::newRow("Int, the default") << 0 << int(QMetaType::Int);
    QTest::newRow("Float") << 1 << int(QMetaType::Double);
    QTest::newRow("Bool") << 2 << int(QMetaType::Bool);
    QTest::newRow("String") << 3 << int(QMetaType::QString);
}

void TestSharedDialogs::addPropertyType()
{
    QFETCH(int, steps);
    QFETCH(int, type);
    AddProperty dialog(nullptr, QString());
    dialog.show();
    auto *types = dialog.findChild<QComboBox *>("typeComboBox");
    // Each Down key moves the combo box one entry on without a click: 0 presses leave Int and 3
    // reach String, the last of the four.
    for (int i = 0; i < steps; ++i)
        QTest::keyClick(types, Qt::Key_Down);
    QCOMPARE(dialog.getPropertyType(), type);
    // Builds an empty QVariant of that type and reads its id back. An id that is no registered
    // type would not survive this, so the dialog's answer can be used directly to create a value.
    QCOMPARE(type, QVariant(QMetaType(type)).typeId());
}

void TestSharedDialogs::getString_data()
{
    // key and value describe the single map entry that getString() returns: key 1 stands for OK
    // and 0 for Cancel. The two preview columns hold the path label before and after typing, which
    // is the folder, the current text and the suffix joined together.
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("clearFirst");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("openingPreview");
    QTest::addColumn<QString>("typedPreview");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("typed and OK") << "Intro"
                                  << "2" << false << true
                                  << "/packs/story/data/scenes/Intro.qvt.txt"
                                  << "/packs/story/data/scenes/Intro2.qvt.txt" << 1 << "Intro2";
    // Cancel returns the default text and not the edit: the field and preview already say
    // "Intro2", but the result is 0 with "Intro".
    QTest::newRow("edited and cancelled")
        << "Intro"
        << "2" << false << false << "/packs/story/data/scenes/Intro.qvt.txt"
        << "/packs/story/data/scenes/Intro2.qvt.txt" << 0 << "Intro";
    // An empty name is accepted here, unlike in AddProperty. The preview shrinks to the folder
    // plus ".qvt.txt" and the result is 1 with an empty string, so a caller has to deal with an
    // empty value even after OK.
    QTest::newRow("cleared and OK")
        << "Intro"
        << "" << true << true << "/packs/story/data/scenes/Intro.qvt.txt"
        << "/packs/story/data/scenes/.qvt.txt" << 1 << "";
    QTest::newRow("empty default") << ""
                                   << "New" << false << true << "/packs/story/data/scenes/.qvt.txt"
                                   << "/packs/story/data/scenes/New.qvt.txt" << 1 << "New";
}

void TestSharedDialogs::getString()
{
    QFETCH(QString, defaultText);
    QFETCH(QString, keys);
    QFETCH(bool, clearFirst);
    QFETCH(bool, ok);
    QFETCH(QString, openingPreview);
    QFETCH(QString, typedPreview);
    QFETCH(int, key);
    QFETCH(QString, value);

    QString seenOpening;
    QString seenTyped;
    // Both flags start at the opposite of what is expected, so the checks below fail if the lambda
    // never runs.
    bool lineShown = false;
    bool boxShown = true;
    QWidget *parent = nullptr;
    ModalDriver driver([&](QWidget *modal) {
        // The parent is noted while the dialog is alive, because the dialog is gone by the time
        // getString() returns.
        parent = modal->parentWidget();
        auto *line = modal->findChild<QLineEdit *>("inputBox");
        lineShown = line->isVisible();
        boxShown = modal->findChild<QPlainTextEdit *>("inputTextEdit")->isVisible();
        QCOMPARE(modal->windowTitle(), QStringLiteral("Duskwirel Editor"));
        QCOMPARE(labelText(modal, "titleText"), QStringLiteral("Save Scene As:"));
        QCOMPARE(labelText(modal, "finalPathLabel"), QStringLiteral("Final File Location:"));
        seenOpening = labelText(modal, "finalPathText");
        line->setFocus();
        // End puts the cursor behind the default text and drops a selection, so that typing "2"
        // gives "Intro2" and does not replace "Intro".
        QTest::keyClick(line, Qt::Key_End);
        // Select-all and Delete go through the field's own key handling, so the preview has to
        // follow a deletion the same way it follows typing.
        if (clearFirst) {
            QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(line, Qt::Key_Delete);
        }
        QTest::keyClicks(line, keys);
        seenTyped = labelText(modal, "finalPathText");
        QTest::mouseClick(button(modal, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    // With both flags true the dialog offers the single-line field and the path preview.
    // getStringMultiLine() passes false twice and gets the text box without a preview.
    const QMap<int, QString> result = StringInputDialog::getString(
        true, true, QStringLiteral("Save Scene As:"), defaultText,
        QStringLiteral("Final File Location:"), QStringLiteral("/packs/story/data/scenes/"),
        QStringLiteral(".qvt.txt"));

    // No parent is passed to getString(), yet the dialog must hang below the main window, so the
    // function has to find that window itself. This is one reason the tests need a live m_window.
    QCOMPARE(parent, m_window);
    QVERIFY(lineShown);
    QVERIFY(!boxShown);
    QCOMPARE(seenOpening, openingPreview);
    QCOMPARE(seenTyped, typedPreview);
    QCOMPARE(result.size(), 1);
    QCOMPARE(result.firstKey(), key);
    QCOMPARE(result.first(), value);
    // The dialog does not outlive the call.
    QVERIFY(!m_window->findChild<StringInputDialog *>());
}

void TestSharedDialogs::getStringMultiLine()
{
    // These start as true, so a lambda that is never called makes the checks below fail.
    bool lineShown = true;
    bool previewShown = true;
    ModalDriver driver([&](QWidget *modal) {
        lineShown = modal->findChild<QLineEdit *>("inputBox")->isVisible();
        previewShown = modal->findChild<QLabel *>("finalPathText")->isVisible()
            || modal->findChild<QLabel *>("finalPathLabel")->isVisible();
        auto *box = modal->findChild<QPlainTextEdit *>("inputTextEdit");
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("first"));
        // In the text box Return inserts a line break and does not trigger the default button, so
        // the dialog stays open for the second line. toPlainText() separates lines with "\n",
        // hence "first\nsecond" in the result.
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, QStringLiteral("second"));
        QTest::mouseClick(button(modal, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    const QMap<int, QString> result =
        StringInputDialog::getString(false, false, QStringLiteral("Please enter a new string:"),
                                     QString(), QString(), QString(), QString());
    QVERIFY(!lineShown);
    QVERIFY(!previewShown);
    QCOMPARE(result, (QMap<int, QString> { { 1, QStringLiteral("first\nsecond") } }));
}

void TestSharedDialogs::errorMessageBox()
{
    ErrorMessageBox box(nullptr);
    QVERIFY(!box.isModal());
    // The first call only puts old content in place. After the second one nothing of it may
    // remain, so setMessage() has to replace the title, the heading and the details, not append to
    // them.
    box.setMessage(QStringLiteral("First"), QStringLiteral("1 error(s)"), QStringLiteral("old"));
    box.setMessage(QStringLiteral("Content Pack Build Failed"), QStringLiteral("2 error(s)"),
                   QStringLiteral("a\nb"));
    QCOMPARE(box.windowTitle(), QStringLiteral("Content Pack Build Failed"));
    QCOMPARE(labelText(&box, "errorTitle"), QStringLiteral("2 error(s)"));
    auto *detail = box.findChild<QPlainTextEdit *>("errorDetailBox");
    QCOMPARE(detail->toPlainText(), QStringLiteral("a\nb"));
    QVERIFY(detail->isReadOnly());
    auto *icon = box.findChild<QLabel *>("warningIcon");
    QCOMPARE(icon->maximumSize(), QSize(32, 32));
    // Qt yields a null pixmap for an image it cannot load, so this fails if the icon's image is
    // not found.
    QVERIFY(!icon->pixmap().isNull());
    QCOMPARE(box.findChild<QDialogButtonBox *>()->standardButtons(),
             QDialogButtonBox::StandardButtons(QDialogButtonBox::Ok));
}

void TestSharedDialogs::progressDialog_data()
{
    // A maximum of 0 gives the range 0 to 0, which QProgressBar draws as a busy indicator.
    // finished is the value expected after finish().
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("finished");
    QTest::newRow("busy") << 0 << 0;
    QTest::newRow("counted") << 10 << 10;
}

void TestSharedDialogs::progressDialog()
{
    QFETCH(int, maximum);
    QFETCH(int, finished);
    ProgressDialog dialog(QStringLiteral("Clearing Data"), QStringLiteral("Clearing Temp Data..."),
                          0, maximum, 0, nullptr);
    QVERIFY(!dialog.isModal());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Clearing Data"));
    QCOMPARE(labelText(&dialog, "progressDetails"), QStringLiteral("Clearing Temp Data..."));
    auto *bar = dialog.findChild<QProgressBar *>("progressBar");
    QCOMPARE(bar->maximum(), maximum);
    // Half of the maximum is 5 in the counted row and 0 in the busy row. finish() must then carry
    // the bar from 5 to 10, while in the busy row it stays at 0.
    dialog.setValue(maximum / 2);
    QCOMPARE(bar->value(), maximum / 2);
    dialog.finish();
    QCOMPARE(bar->value(), finished);
}

void TestSharedDialogs::tablePlacement_data()
{
    // A tag is the item's status tip in the form "row-column". tipsAfter shows what is left of it:
    // a tag that was used for placing is cleared, and one that could not be used stays as an
    // ordinary status tip.
    QTest::addColumn<QStringList>("tags"); // one per item; "" for none
    QTest::addColumn<QStringList>("headers"); // empty: none given
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("cells"); // where each item lands, "row,column"
    QTest::addColumn<QStringList>("tipsAfter");
    QTest::addColumn<bool>("headerShown");

    // The table size follows from the tags: the highest ones, 1-1, give 2 rows and 2 columns.
    QTest::newRow("tagged 2 x 2") << QStringList { "0-0", "0-1", "1-0", "1-1" } << QStringList()
                                  << 2 << 2 << QStringList { "0,0", "0,1", "1,0", "1,1" }
                                  << QStringList { "", "", "", "" } << false;
    // Without a tag an item goes to column 0 of the row given by its index, so three items make
    // three rows.
    QTest::newRow("untagged, one column")
        << QStringList { "", "", "" } << QStringList() << 3 << 1
        << QStringList { "0,0", "1,0", "2,0" } << QStringList { "", "", "" } << false;
    // None of these is two plain numbers around one minus: a letter, three parts, a leading minus,
    // a single part. Each item falls back to its index, so "1-2-3" at index 1 lands in cell 1,0
    // and keeps its tip.
    QTest::newRow("bad tags placed by index")
        << QStringList { "a-1", "1-2-3", "-1-0", "2" } << QStringList() << 4 << 1
        << QStringList { "0,0", "1,0", "2,0", "3,0" } << QStringList { "a-1", "1-2-3", "-1-0", "2" }
        << false;
    QTest::newRow("roster headers")
        << QStringList { "0-0", "0-1", "0-2", "0-3" }
        << QStringList { "Runner", "Cost", "Hiring Type", "Content Pack" } << 1 << 4
        << QStringList { "0,0", "0,1", "0,2", "0,3" } << QStringList { "", "", "", "" } << true;
    // Three headers do not fit two columns, so the header row stays hidden, just as when no
    // headers are given.
    QTest::newRow("wrong header count")
        << QStringList { "0-0", "0-1" } << QStringList { "A", "B", "C" } << 1 << 2
        << QStringList { "0,0", "0,1" } << QStringList { "", "" } << false;
    // Even without items the table has one cell; showTable() fills such a list with a placeholder.
    QTest::newRow("no items") << QStringList() << QStringList() << 1 << 1 << QStringList()
                              << QStringList() << false;
}

void TestSharedDialogs::tablePlacement()
{
    QFETCH(QStringList, tags);
    QFETCH(QStringList, headers);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, tipsAfter);
    QFETCH(bool, headerShown);

    QList<QTableWidgetItem *> items;
    for (int i = 0; i < tags.size(); ++i) {
        auto *item = new QTableWidgetItem(QStringLiteral("item %1").arg(i));
        if (!tags.at(i).isEmpty())
            item->setData(Qt::StatusTipRole, tags.at(i));
        items << item;
    }
    // Once placed, the items belong to the table and are deleted together with the dialog, so this
    // test must not delete them. A null header pointer means that no headers are given.
    SimpleTableDialog dialog(nullptr, QStringLiteral("Roster"), false, items,
                             headers.isEmpty() ? nullptr : &headers);
    auto *table = dialog.findChild<QTableWidget *>("tableWidget");
    QCOMPARE(labelText(&dialog, "titleLabel"), QStringLiteral("Roster"));
    QCOMPARE(table->rowCount(), rows);
    QCOMPARE(table->columnCount(), columns);
    for (int i = 0; i < items.size(); ++i) {
        const QStringList cell = cells.at(i).split(QLatin1Char(','));
        // Compares pointers, not texts: the table must hold the very items passed in, and not
        // copies.
        QCOMPARE(table->item(cell.at(0).toInt(), cell.at(1).toInt()), items.at(i));
        QCOMPARE(items.at(i)->statusTip(), tipsAfter.at(i));
    }
    // The dialog is never shown, so isVisible() would be false for every child. isVisibleTo()
    // tells whether the header would appear once the dialog does.
    QCOMPARE(table->horizontalHeader()->isVisibleTo(&dialog), headerShown);
    // Only the roster row expects a header, and its four columns guarantee that column 2 exists.
    if (headerShown)
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Hiring Type"));
    // The false given to the constructor leaves Cancel out. showTableCheckBoxes() passes true and
    // finds it visible.
    QVERIFY(!button(&dialog, QDialogButtonBox::Cancel)->isVisibleTo(&dialog));
}

void TestSharedDialogs::tableMinimumSize_data()
{
    QTest::addColumn<int>("textLength");
    QTest::addColumn<int>("minimumWidth");
    // The two rows pin both ends of the width: three letters are widened to 400, while 400 letters
    // W stop at 1024. The height is the same in both, as each table has a single row.
    QTest::newRow("short table") << 3 << 400;
    QTest::newRow("wider than the screen allows") << 400 << 1024;
}

void TestSharedDialogs::tableMinimumSize()
{
    QFETCH(int, textLength);
    QFETCH(int, minimumWidth);
    SimpleTableDialog dialog(nullptr, QString(), true,
                             { new QTableWidgetItem(QString(textLength, QLatin1Char('W'))) },
                             nullptr);
    QCOMPARE(dialog.minimumWidth(), minimumWidth);
    QCOMPARE(dialog.minimumHeight(), 444);
}

void TestSharedDialogs::showTablePlaceholder()
{
    QList<QTableWidgetItem *> items;
    QString shown;
    ModalDriver driver([&](QWidget *modal) {
        shown = modal->findChild<QTableWidget *>()->item(0, 0)->text();
        QTest::mouseClick(button(modal, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // The list is taken by reference, and for an empty one showTable() adds the placeholder item
    // to it. That is why items has one entry afterwards, although this test never put one in.
    const QList<QTableWidgetItem *> result =
        SimpleTableDialog::showTable(QStringLiteral("Current roster"), false, items, nullptr);
    QCOMPARE(shown, QStringLiteral("There's nothing here"));
    QCOMPARE(items.size(), 1);
    QCOMPARE(result.size(), 1);
    QCOMPARE(result.first()->text(), QStringLiteral("There's nothing here"));
    // Items handed back no longer belong to the table and outlive the dialog, so the caller has to
    // delete them.
    qDeleteAll(result);
}

void TestSharedDialogs::showTableCheckBoxes_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel keeps the user's checks too") << false;
}

void TestSharedDialogs::showTableCheckBoxes()
{
    QFETCH(bool, ok);
    QList<QTableWidgetItem *> items;
    for (const char *name : { "Base", "Extras", "Story" }) {
        auto *item = new QTableWidgetItem(QString::fromLatin1(name));
        // Space toggles an item only if it is enabled and user-checkable. It must also have a
        // check state, which is why Unchecked is set explicitly: without one there is no box to
        // toggle.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        items << item;
    }
    bool cancelShown = false;
    ModalDriver driver([&](QWidget *modal) {
        cancelShown = button(modal, QDialogButtonBox::Cancel)->isVisible();
        auto *table = modal->findChild<QTableWidget *>();
        table->setFocus();
        // The items carry no tags, so they fill rows 0 to 2 of column 0 and row 1 is "Extras". The
        // key goes to the current cell, which makes this call necessary before Space is pressed.
        table->setCurrentCell(1, 0);
        QTest::keyClick(table, Qt::Key_Space);
        QTest::mouseClick(button(modal, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    const QList<QTableWidgetItem *> result =
        SimpleTableDialog::showTable(QStringLiteral("Hiring packs"), true, items, nullptr);
    QVERIFY(cancelShown);
    QCOMPARE(result.size(), 3);
    QStringList checked;
    for (const QTableWidgetItem *item : result) {
        QVERIFY(item->flags() & Qt::ItemIsUserCheckable);
        if (item->checkState() == Qt::Checked)
            checked << item->text();
    }
    // The expected list does not depend on ok: a check made before Cancel comes back as well, so
    // the list alone does not tell a caller which button was pressed.
    QCOMPARE(checked, QStringList { "Extras" });
    qDeleteAll(result);
}

void TestSharedDialogs::showTableRowWithoutFirstCell()
{
    auto *first = new QTableWidgetItem(QStringLiteral("first"));
    // makeRow() writes the same "row-column" tag that tablePlacement() feeds in by hand. Nothing
    // is placed until the dialog reads the tag.
    SimpleTableDialog::makeRow(first, 0, 0);
    QCOMPARE(first->statusTip(), QStringLiteral("0-0"));
    auto *offside = new QTableWidgetItem(QStringLiteral("offside"));
    // Cell 1,1 is filled while cell 1,0 stays empty. The result has one item per filled first
    // cell, so row 1 adds nothing and "offside" is not handed back; only the returned item is
    // deleted below.
    SimpleTableDialog::makeRow(offside, 1, 1);
    QList<QTableWidgetItem *> items { first, offside };

    ModalDriver driver([&](QWidget *modal) {
        QTest::mouseClick(button(modal, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    const QList<QTableWidgetItem *> result =
        SimpleTableDialog::showTable(QStringLiteral("Roster"), false, items, nullptr);
    QCOMPARE(result.size(), 1);
    QCOMPARE(result.first()->text(), QStringLiteral("first"));
    qDeleteAll(result);
}

void TestSharedDialogs::showTableTwoItemsForOneCell()
{
    // The later item wins the cell; the earlier one, deleted by the table, is not handed back.
    auto *earlier = new QTableWidgetItem(QStringLiteral("earlier"));
    auto *later = new QTableWidgetItem(QStringLiteral("later"));
    SimpleTableDialog::makeRow(earlier, 0, 0);
    SimpleTableDialog::makeRow(later, 0, 0);
    QList<QTableWidgetItem *> items { earlier, later };

    ModalDriver driver([&](QWidget *modal) {
        QTest::mouseClick(button(modal, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    // From here on only result may be used. The list items still holds the pointer to the earlier
    // item, which no longer exists.
    const QList<QTableWidgetItem *> result =
        SimpleTableDialog::showTable(QStringLiteral("Hiring packs"), true, items, nullptr);
    QCOMPARE(result.size(), 1);
    QCOMPARE(result.first()->text(), QStringLiteral("later"));
    qDeleteAll(result);
}

void TestSharedDialogs::overlayStartsPlain()
{
    // Declared before the overlay on purpose of lifetime: locals are destroyed in reverse order,
    // so the overlay leaves its parent first. The other way round, the parent would delete an
    // object that lives on the stack.
    QWidget view;
    ActiveFileInfoWidget overlay(&view, QString());
    QCOMPARE(labelText(&overlay, "ProjectNameLbl"), QStringLiteral("Scene:"));
    QCOMPARE(labelText(&overlay, "SceneNameTxt"), QStringLiteral("New Scene"));
    QCOMPARE(labelText(&overlay, "MapNameTxt"), QStringLiteral("New Map"));
    QCOMPARE(labelText(&overlay, "ProjectNameTxt"), QStringLiteral("New Content Pack"));
    QCOMPARE(labelText(&overlay, "ModifiedTxt"), QStringLiteral("*MODIFIED"));
    QVERIFY(!overlay.findChild<QLabel *>("SceneLockLbl")->isVisibleTo(&overlay));
    QVERIFY(!overlay.findChild<QLabel *>("MapLockLbl")->isVisibleTo(&overlay));
    QVERIFY(!overlay.isSceneLocked());
    QVERIFY(!overlay.isMapLocked());
    for (const char *name :
         { "ProjectNameLbl", "SceneNameTxt", "MapNameTxt", "ProjectNameTxt", "ModifiedTxt" })
        QCOMPARE(overlay.findChild<QLabel *>(name)->styleSheet(),
                 QStringLiteral("QLabel { color : white; }"));
    QVERIFY(overlay.findChild<QLabel *>("SceneLockLbl")->styleSheet().isEmpty());
    // Equal minimum and maximum fix the height at 21, so the overlay can only change in width.
    QCOMPARE(overlay.minimumHeight(), 21);
    QCOMPARE(overlay.maximumHeight(), 21);
}

void TestSharedDialogs::overlayTexts()
{
    QWidget view;
    ActiveFileInfoWidget overlay(&view, QString());
    // An empty name has its own text, and other names are put in square brackets. Below, the map
    // name gets round brackets and the scene name none.
    overlay.setProjectName(QString());
    QCOMPARE(labelText(&overlay, "ProjectNameTxt"), QStringLiteral("[NO CONTENT PACK]"));
    overlay.setProjectName(QStringLiteral("Story"));
    QCOMPARE(labelText(&overlay, "ProjectNameTxt"), QStringLiteral("[Story]"));
    overlay.setScene(QStringLiteral("Intro"), QString());
    QCOMPARE(labelText(&overlay, "SceneNameTxt"), QStringLiteral("Intro"));
    overlay.setMap(QStringLiteral("Harbor"), QString());
    QCOMPARE(labelText(&overlay, "MapNameTxt"), QStringLiteral("(Harbor)"));
}

void TestSharedDialogs::overlayLocks_data()
{
    // An item is locked when it has an owner and that owner is not the active pack. With "story"
    // active, the id "story" leaves it open and a different id locks it; an empty id never locks.
    QTest::addColumn<QString>("activePack");
    QTest::addColumn<QString>("packId");
    QTest::addColumn<bool>("locked");
    QTest::newRow("no owner") << QString() << QString() << false;
    // Without an active pack any id names another pack.
    QTest::newRow("another pack, none active") << QString() << "518d7671643431b03f0041a8" << true;
    QTest::newRow("another pack") << "story"
                                  << "518d7671643431b03f0041a8" << true;
    QTest::newRow("the scene's own pack") << "story"
                                          << "story" << false;
}

void TestSharedDialogs::overlayLocks()
{
    QFETCH(QString, activePack);
    QFETCH(QString, packId);
    QFETCH(bool, locked);
    QWidget view;
    ActiveFileInfoWidget overlay(&view, activePack);
    // isVisible() is true only if all ancestors are shown too. The overlay already exists at this
    // point, so showing the view shows it as well, which would not happen for a child created
    // later.
    view.show();
    overlay.setScene(QStringLiteral("Intro"), packId);
    overlay.setMap(QStringLiteral("Harbor"), packId);
    QCOMPARE(overlay.isSceneLocked(), locked);
    QCOMPARE(overlay.isMapLocked(), locked);
    QCOMPARE(overlay.findChild<QLabel *>("SceneLockLbl")->isVisible(), locked);
    QCOMPARE(overlay.findChild<QLabel *>("MapLockLbl")->isVisible(), locked);
    // Hidden by the file-info toggle, it still answers.
    overlay.hide();
    // The lock icons are no longer visible now that the overlay is hidden, so the answer must come
    // from the lock itself and not from isVisible() on an icon.
    QCOMPARE(overlay.isSceneLocked(), locked);
    QCOMPARE(overlay.isMapLocked(), locked);
}

void TestSharedDialogs::overlayModifiedShrinks()
{
    QWidget view;
    ActiveFileInfoWidget overlay(&view, QString());
    overlay.setModified(true);
    QCOMPARE(labelText(&overlay, "ModifiedTxt"), QStringLiteral("*MODIFIED"));
    // Measured while the modified mark is still there. setModified(false) has to resize the
    // overlay at once, since no events are processed before the width is read again.
    const int wide = overlay.width();
    overlay.setModified(false);
    QCOMPARE(labelText(&overlay, "ModifiedTxt"), QString());
    QVERIFY(overlay.width() < wide);
    QCOMPARE(overlay.height(), 21);
}

// QTEST_MAIN creates the QApplication that widgets cannot do without. The .moc include has to
// follow because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSharedDialogs)
#include "tst_shareddialogs.moc"
