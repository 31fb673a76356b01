/*
 * Tests the content-directory dialog through its own buttons and compares getDirectories() and the
 * current row with what a user should see. Adding a folder opens a modal picker inside the button
 * click, so a PickerDriver has to exist before that click and answers from a timer while the click
 * is still waiting. The folders used as entries lie below a temporary home that initTestCase sets
 * up before the other tests run.
 */
#include "contentdirectorydialog.h"
#include "standardfolders.h"
#include "testfiles.h"
#include "ui_contentdirectorydialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Answers the next folder picker as a user would: remembers the folder it opened in, then
// types chosen into its name field and accepts, or cancels when chosen is empty.
class PickerDriver : public QObject
{
public:
    explicit PickerDriver(const QString &chosen)
        : m_chosen(chosen)
    {
        // The timer fires inside the picker's own event loop, which is how poll runs while the
        // test is still held in mouseClick.
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(10);
    }

    // Still false after the click when no picker came up.
    bool opened() const { return m_opened; }
    QString startFolder() const { return m_startFolder; }
    QString caption() const { return m_caption; }

private:
    void poll()
    {
        // Ticks that find no file dialog as the active modal widget do nothing, and the next one
        // looks again 10 ms later.
        auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        // Stopped before the picker is answered, so one driver answers one picker and a later tick
        // cannot act on it again.
        m_timer.stop();
        m_opened = true;
        m_startFolder = picker->directory().absolutePath();
        m_caption = picker->windowTitle();
        if (m_chosen.isEmpty()) {
            picker->reject();
            return;
        }
        // This is the name field of Qt's own file dialog; a native dialog of the platform has no
        // such child.
        auto *nameEdit = picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameEdit);
        nameEdit->setText(m_chosen);
        // Return in the name field accepts the dialog, which lets the waiting click go on.
        QTest::keyClick(nameEdit, Qt::Key_Return);
    }

    QString m_chosen;
    QTimer m_timer;
    bool m_opened = false;
    QString m_startFolder;
    QString m_caption;
};

QListWidget *listOf(ContentDirectoryDialog &dialog)
{
    return dialog.findChild<QListWidget *>(QStringLiteral("projectDirectoryListWidget"));
}

// Children are found by their object names in the form, so renaming one there makes this return
// null.
QToolButton *button(ContentDirectoryDialog &dialog, const char *name)
{
    return dialog.findChild<QToolButton *>(QLatin1String(name));
}

QDialogButtonBox *buttonBox(ContentDirectoryDialog &dialog)
{
    return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
}

// Row -1 leaves the list without a current item, which the up and down tests use.
void selectRow(ContentDirectoryDialog &dialog, int row)
{
    QListWidget *list = listOf(dialog);
    list->setCurrentRow(row);
}

} // namespace

// Qt Test runs the private slots in the order declared, after initTestCase; upAndDown runs once
// for each row of upAndDown_data.
class TestContentDirectoryDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formShowsIconsOnly();
    void addStartsInDocumentsWhenEmpty();
    void addStartsInLastAddedFolder();
    void addRefusesExactDuplicateOnly();
    void removeTakesSelectedAndFirstEqual();
    void upAndDown_data();
    void upAndDown();
    void restoreDefaults();
    void okAndCancel();

private:
    // The folder is deleted together with this object, after the tests are done.
    QTemporaryDir m_home;
    QString m_folderA, m_folderB, m_folderC;
};

void TestContentDirectoryDialog::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before any dialog is built, so the default folders they ask for resolve below the
    // temporary home.
    useTemporaryHome(m_home.path());
    m_folderA = m_home.path() + QStringLiteral("/packsA");
    m_folderB = m_home.path() + QStringLiteral("/packsB");
    m_folderC = m_home.path() + QStringLiteral("/packsC");
    for (const QString &folder : { m_folderA, m_folderB, m_folderC })
        QVERIFY(QDir().mkpath(folder));
}

void TestContentDirectoryDialog::formShowsIconsOnly()
{
    ContentDirectoryDialog dialog({});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Content Directories"));
    QCOMPARE(dialog.objectName(), QStringLiteral("ContentDirectoryDialog"));
    for (const char *name :
         { "upButton", "downButton", "addDirectoryButton", "removeDirectoryButton" }) {
        QToolButton *tool = button(dialog, name);
        QVERIFY2(tool, name);
        QVERIFY(tool->text().isEmpty());
        QVERIFY(!tool->icon().isNull());
    }

    // Building the form on a named dialog keeps its name.
    QDialog named;
    named.setObjectName(QStringLiteral("Mine"));
    Ui::ContentDirectoryDialog form;
    // The generated setupUi sets an object name only when the widget has none, so a name given
    // earlier stays.
    form.setupUi(&named);
    QCOMPARE(named.objectName(), QStringLiteral("Mine"));
}

void TestContentDirectoryDialog::addStartsInDocumentsWhenEmpty()
{
    ContentDirectoryDialog dialog({});
    dialog.show();
    QCOMPARE(listOf(dialog)->count(), 0);

    // An empty choice makes the driver cancel, so the test sees where the picker opened without
    // adding anything.
    PickerDriver cancel { QString() };
    QTest::mouseClick(button(dialog, "addDirectoryButton"), Qt::LeftButton);
    QVERIFY(cancel.opened());
    QCOMPARE(cancel.startFolder(), DuskwirelDocumentsContentPackPath());
    QCOMPARE(cancel.caption(),
             QStringLiteral("Please select an additional location to search for Content Packs."));
    QVERIFY(dialog.getDirectories().isEmpty());
}

void TestContentDirectoryDialog::addStartsInLastAddedFolder()
{
    ContentDirectoryDialog dialog({ m_folderA, m_folderB });
    dialog.show();

    PickerDriver addC { m_folderC };
    QTest::mouseClick(button(dialog, "addDirectoryButton"), Qt::LeftButton);
    QVERIFY(addC.opened());
    // With nothing added yet, the last folder given to the constructor is the starting point.
    QCOMPARE(addC.startFolder(), m_folderB);
    QCOMPARE(dialog.getDirectories(), QStringList({ m_folderA, m_folderB, m_folderC }));
    // Adding a folder leaves no row current, so the test selects C itself before moving it.
    QCOMPARE(listOf(dialog)->currentRow(), -1);

    // Moving C to the top does not change where the picker starts.
    selectRow(dialog, 2);
    // The selection moves along with the row, so two clicks take A, B, C to A, C, B and then C, A,
    // B. B is now last in the list, yet the picker still opens in C.
    QTest::mouseClick(button(dialog, "upButton"), Qt::LeftButton);
    QTest::mouseClick(button(dialog, "upButton"), Qt::LeftButton);
    QCOMPARE(dialog.getDirectories(), QStringList({ m_folderC, m_folderA, m_folderB }));
    PickerDriver cancel { QString() };
    QTest::mouseClick(button(dialog, "addDirectoryButton"), Qt::LeftButton);
    QCOMPARE(cancel.startFolder(), m_folderC);
    QCOMPARE(dialog.getDirectories(), QStringList({ m_folderC, m_folderA, m_folderB }));
}

void TestContentDirectoryDialog::addRefusesExactDuplicateOnly()
{
    const QString otherCase = m_home.path() + QStringLiteral("/PACKSA");
    QVERIFY(QDir().mkpath(otherCase));
    ContentDirectoryDialog dialog({ m_folderA });
    dialog.show();

    // Picking a folder already listed closes the picker as usual but leaves the list at one entry.
    PickerDriver same { m_folderA };
    QTest::mouseClick(button(dialog, "addDirectoryButton"), Qt::LeftButton);
    QVERIFY(same.opened());
    QCOMPARE(dialog.getDirectories(), QStringList({ m_folderA }));

    // Another letter case is another folder on this system.
    PickerDriver upper { otherCase };
    QTest::mouseClick(button(dialog, "addDirectoryButton"), Qt::LeftButton);
    QCOMPARE(dialog.getDirectories(), QStringList({ m_folderA, otherCase }));
}

void TestContentDirectoryDialog::removeTakesSelectedAndFirstEqual()
{
    // A stands at rows 0 and 2, so removing row 2 shows whether the selected row goes or merely
    // the first one with the same path.
    ContentDirectoryDialog dialog({ m_folderA, m_folderB, m_folderA });
    dialog.show();

    // Nothing selected: nothing happens.
    QTest::mouseClick(button(dialog, "removeDirectoryButton"), Qt::LeftButton);
    QCOMPARE(dialog.getDirectories().size(), 3);

    selectRow(dialog, 2);
    QTest::mouseClick(button(dialog, "removeDirectoryButton"), Qt::LeftButton);
    QCOMPARE(dialog.getDirectories(), QStringList({ m_folderA, m_folderB }));

    // The picker now starts in B's copy of the list: only one A was dropped from it.
    PickerDriver cancel { QString() };
    QTest::mouseClick(button(dialog, "addDirectoryButton"), Qt::LeftButton);
    // The start folder shows which A left the order of adding: dropping the first of A, B, A
    // leaves B, A and a start in A, while dropping the last would leave A, B and a start in B.
    QCOMPARE(cancel.startFolder(), m_folderA);
}

void TestContentDirectoryDialog::upAndDown_data()
{
    // Each row starts from A, B, C; expected spells the order after one click, a letter for each
    // folder, and currentAfter is the row that should then be current.
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("currentAfter");

    // B at row 1 changes places with A, giving B, A, C, and stays current at row 0.
    QTest::newRow("up from the middle") << 1 << "upButton"
                                        << "BAC" << 0;
    QTest::newRow("down from the middle") << 1 << "downButton"
                                          << "ACB" << 2;
    // At either end the click changes neither the order nor the current row.
    QTest::newRow("up on the first") << 0 << "upButton"
                                     << "ABC" << 0;
    QTest::newRow("down on the last") << 2 << "downButton"
                                      << "ABC" << 2;
    // One click moves one place only: C goes from row 2 to row 1, giving A, C, B.
    QTest::newRow("last to the top") << 2 << "upButton"
                                     << "ACB" << 1;
    // Row -1 stands for no current item, and the click must not make one.
    QTest::newRow("up without a current item") << -1 << "upButton"
                                               << "ABC" << -1;
    QTest::newRow("down without a current item") << -1 << "downButton"
                                                 << "ABC" << -1;
}

void TestContentDirectoryDialog::upAndDown()
{
    QFETCH(int, current);
    QFETCH(QString, buttonName);
    QFETCH(QString, expected);
    QFETCH(int, currentAfter);

    const QMap<QChar, QString> folders { { u'A', m_folderA },
                                         { u'B', m_folderB },
                                         { u'C', m_folderC } };
    ContentDirectoryDialog dialog({ m_folderA, m_folderB, m_folderC });
    dialog.show();
    selectRow(dialog, current);
    QTest::mouseClick(button(dialog, buttonName.toLatin1().constData()), Qt::LeftButton);

    QStringList wanted;
    // Turns the letters into paths, so "BAC" becomes packsB, packsA, packsC.
    for (QChar letter : expected)
        wanted << folders.value(letter);
    QCOMPARE(dialog.getDirectories(), wanted);
    QCOMPARE(listOf(dialog)->currentRow(), currentAfter);
}

void TestContentDirectoryDialog::restoreDefaults()
{
    // None of these five entries is a default, so any of them left after the click would show in
    // the comparison.
    ContentDirectoryDialog dialog(
        { m_folderA, m_folderB, m_folderC, QStringLiteral("/x"), QStringLiteral("/y") });
    dialog.show();
    QPushButton *restore = buttonBox(dialog)->button(QDialogButtonBox::RestoreDefaults);
    QVERIFY(restore);
    QTest::mouseClick(restore, Qt::LeftButton);

    // No game folder here: its default is the empty path, listed after the user's folder.
    QCOMPARE(dialog.getDirectories(),
             QStringList({ UserDataContentPackPath(), StreamingAssetsContentPackPath() }));
    QVERIFY(StreamingAssetsContentPackPath().isEmpty());
    // Restoring the defaults only changes the list: the dialog stays open and has no result yet.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
}

void TestContentDirectoryDialog::okAndCancel()
{
    {
        ContentDirectoryDialog dialog({ m_folderA });
        // exec() blocks until the dialog closes, so the click is queued first and runs once exec's
        // event loop starts.
        QTimer::singleShot(0, &dialog, [&dialog] {
            QTest::mouseClick(buttonBox(dialog)->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.getDirectories(), QStringList({ m_folderA }));
    }
    {
        ContentDirectoryDialog dialog({ m_folderA });
        QTimer::singleShot(0, &dialog, [&dialog] {
            QTest::mouseClick(buttonBox(dialog)->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        // After a cancel only the result code is checked, not the list.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }
}

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestContentDirectoryDialog)
#include "tst_contentdirectorydialog.moc"
