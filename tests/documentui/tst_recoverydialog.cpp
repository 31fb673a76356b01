/*
 * Builds recovery copies in memory, gives them to the dialog and reads back what the user would
 * see: column widths, cell texts, the choice set for each row and the caption. The table has one
 * row per copy, in the order given, with the name in column 0, the file in column 2, the last edit
 * in column 3 and the original's state in column 4. The tests share one temporary folder, and what
 * is or is not on disk there has to agree with the size each copy records.
 */
#include "recoverydialog.h"
#include "testfiles.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A copy as the store reads it back: its original at path, which a save since may have changed.
RecoveryCopy copyOf(const QString &title, const QString &original, bool originalChanged)
{
    RecoveryCopy copy;
    // This path is only a value in the record; the tests put nothing there.
    copy.path = QStringLiteral("/recovery/1234-ab/0.recovery");
    copy.kind = QStringLiteral("Conversation");
    copy.title = title;
    copy.packId = QStringLiteral("story");
    copy.lastEdit = QDateTime(QDate(2024, 3, 5), QTime(21, 40));
    RecoveryPart part;
    part.typeName = QStringLiteral("ruravor.Conversation");
    // A copy made with originalChanged needs a real file here, of a size other than the 1 recorded
    // below.
    part.originalPath = original;
    // A size of -1: no file stood there when the document was opened.
    part.originalSize = originalChanged ? 1 : -1;
    copy.parts.append(part);
    return copy;
}

} // namespace

class TestRecoveryDialog : public QObject
{
    Q_OBJECT

private slots:
    void choicesInSightAtItsSize();
    void namesShownWhole();
    void changedOriginalWaitsForLater();
    void captionSaysWhyTheCopiesAreThere_data();
    void captionSaysWhyTheCopiesAreThere();

private:
    // Shared by all tests. Only saved.convo.txt is ever written here; gone.txt and none.txt must
    // stay absent, since their copies record that no file stood there.
    QTemporaryDir m_dir;
};

void TestRecoveryDialog::choicesInSightAtItsSize()
{
    // Long names give way; the Recover / Later / Discard column stays inside the dialog.
    const QString deep = m_dir.path()
        + QStringLiteral("/packs/a pack with a long name/data/convos/"
                         "the_harbour_masters_very_long_conversation"
                         ".convo.txt");
    RecoveryDialog dialog({ copyOf(QStringLiteral("The Harbour Master's Very Long Conversation "
                                                  "About the Night Shift at the Docks"),
                                   deep, false) });
    dialog.show();
    // Sizes and positions are read below, so the window has to be up first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Wider than the names allow only as far as the screen does.
    QVERIFY(dialog.width() >= 820);
    // The max keeps both bounds possible on a small screen: with 800 pixels available, the width
    // must be exactly 820.
    QVERIFY(dialog.width() <= std::max(820, dialog.screen()->availableGeometry().width()));
    QComboBox *box = dialog.choiceBox(0);
    QVERIFY(box && box->isVisible());
    // The box's place is mapped to the viewport's coordinates, so a box scrolled or pushed partly
    // out of sight fails the check, not just one wholly outside.
    const QRect inTable(box->mapTo(dialog.table()->viewport(), QPoint()), box->size());
    QVERIFY2(dialog.table()->viewport()->rect().contains(inTable),
             qPrintable(QStringLiteral("%1 beyond %2")
                            .arg(inTable.right())
                            .arg(dialog.table()->viewport()->width())));
    QCOMPARE(box->currentText(), QStringLiteral("Recover"));
    // The last edit as the copy recorded it.
    QCOMPARE(dialog.table()->item(0, 3)->text(),
             QLocale().toString(QDateTime(QDate(2024, 3, 5), QTime(21, 40)), QLocale::ShortFormat));
}

void TestRecoveryDialog::namesShownWhole()
{
    // A short name beside a long file: each column takes what its text needs, so both read
    // whole. Only a window made too narrow cuts them, in the middle, and the choices stay in
    // sight.
    RecoveryCopy copy = copyOf(QStringLiteral("Pier"),
                               m_dir.path()
                                   + QStringLiteral("/data/convos/the_guard_at_the_north_pier_gate"
                                                    ".convo.txt"),
                               false);
    // With the pack's folder set, the file column is expected to show the path from that folder
    // on, not the whole path.
    copy.packPath = m_dir.path();
    RecoveryDialog dialog({ copy });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget *table = dialog.table();
    // Compares the column's width with the width of row 0's text in the table's font. The column
    // must hold an item there, since item() returns null for a cell without one.
    const auto whole = [table](int column) {
        const QString text = table->item(0, column)->text();
        return table->horizontalHeader()->sectionSize(column)
            >= table->fontMetrics().horizontalAdvance(text);
    };
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Conversation: Pier"));
    QCOMPARE(table->item(0, 2)->text(),
             QDir::toNativeSeparators(
                 QStringLiteral("data/convos/the_guard_at_the_north_pier_gate.convo.txt")));
    // The widths may settle only after further events, so this polls instead of checking once.
    QTRY_VERIFY(whole(0) && whole(2));
    int used = 0;
    for (int column = 0; column < table->columnCount(); ++column)
        used += table->horizontalHeader()->sectionSize(column);
    // Together the columns fit the viewport, so nothing needs scrolling sideways to be read.
    QVERIFY(used <= table->viewport()->width());

    dialog.resize(520, dialog.height());
    // Waits until the narrow width has really cut the file name; otherwise the check of the choice
    // box could pass on the old layout.
    QTRY_VERIFY(!whole(2));
    QComboBox *box = dialog.choiceBox(0);
    const QRect inTable(box->mapTo(table->viewport(), QPoint()), box->size());
    QVERIFY(table->viewport()->rect().contains(inTable));
}

void TestRecoveryDialog::changedOriginalWaitsForLater()
{
    const QString original = m_dir.filePath(QStringLiteral("saved.convo.txt"));
    // These 22 bytes differ from the size of 1 that the first copy records, so its original counts
    // as changed. The second copy's gone.txt is never made, which agrees with its recorded -1.
    QVERIFY(writeFile(original, "idRef { id: \"saved\" }\n"));
    RecoveryDialog dialog(
        { copyOf(QStringLiteral("Saved since"), original, true),
          copyOf(QStringLiteral("Untouched"), m_dir.filePath("gone.txt"), false) });
    QCOMPARE(dialog.table()->item(0, 4)->text(), QStringLiteral("changed on disk since"));
    // The choice is read from the item's data, which holds the enum value, so the check does not
    // hang on the label.
    QCOMPARE(dialog.choiceBox(0)->currentData().toInt(), int(RecoveryDialog::Later));
    QCOMPARE(dialog.table()->item(1, 4)->text(), QStringLiteral("unchanged"));
    QCOMPARE(dialog.choiceBox(1)->currentData().toInt(), int(RecoveryDialog::Recover));
    // Accepted with no box touched, so choices() must return the preset ones, in the order of the
    // copies.
    dialog.accept();
    QCOMPARE(dialog.choices(),
             QList<RecoveryDialog::Choice>({ RecoveryDialog::Later, RecoveryDialog::Recover }));
}

void TestRecoveryDialog::captionSaysWhyTheCopiesAreThere_data()
{
    // One flag per copy. A single false calls for the crash wording and a single true for the
    // later wording, so { true, false } expects both.
    QTest::addColumn<QList<bool>>("kept");
    QTest::addColumn<bool>("crash");
    QTest::addColumn<bool>("later");
    QTest::newRow("left by a crash") << QList<bool> { false } << true << false;
    QTest::newRow("kept by a Later") << QList<bool> { true, true } << false << true;
    QTest::newRow("both") << QList<bool> { true, false } << true << true;
}

void TestRecoveryDialog::captionSaysWhyTheCopiesAreThere()
{
    QFETCH(QList<bool>, kept);
    QFETCH(bool, crash);
    QFETCH(bool, later);
    QList<RecoveryCopy> copies;
    for (const bool keptForLater : kept) {
        copies.append(copyOf(QStringLiteral("talk"), m_dir.filePath("none.txt"), false));
        copies.last().keptForLater = keptForLater;
    }
    RecoveryDialog dialog(copies);
    // The label is found by its object name, and its text is read without the dialog ever being
    // shown.
    const QString caption = dialog.findChild<QLabel *>(QStringLiteral("caption"))->text();
    // Comparing with the flag also checks absence: the crash row fails if the caption mentions
    // copies kept for later.
    QCOMPARE(caption.contains(QStringLiteral("did not close cleanly")), crash);
    QCOMPARE(caption.contains(QStringLiteral("kept for later")), later);
}

QTEST_MAIN(TestRecoveryDialog)
#include "tst_recoverydialog.moc"
