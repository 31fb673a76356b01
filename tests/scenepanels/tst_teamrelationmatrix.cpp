/*
 * Drives a TeamRelationMatrix widget through simulated clicks, key presses and pixel grabs, then
 * checks what it hands back as a TeamRelations record. Each test gets a fresh, shown matrix from
 * init(), fills it with setTeamRelations() and acts on the inner table or the add and remove
 * buttons. Results are read through teamRelations(), relationModel or teamIndexMap(). Model row 0
 * and column 0 hold the names, so team i sits at model row and column i + 1, while the record
 * itself counts from 0. Editors close and commit partly through queued events, so steps that
 * depend on that call settle() first.
 */
#include "teammatrixdelegate.h"
#include "teamrelationmatrix.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// Row i of rows holds the relations of team i toward the others, and column j is the team they are
// directed at, so rows[0][2] is the first team's stance toward the third.
TeamRelations record(const QStringList &names, const QList<QList<int>> &rows)
{
    TeamRelations relations;
    relations.teamNames = names;
    relations.relationRows = rows;
    return relations;
}

// Here 0 is Neutral and 1 is Enemy: the first three teams are mutual enemies and Civilians are
// neutral both ways. Several tests rely on these exact positions, so reordering the teams changes
// their expected values.
TeamRelations defaults()
{
    return record({ "Duskwirelners", "Gangers", "DeraZuro", "Civilians" },
                  { { 0, 1, 1, 0 }, { 1, 0, 1, 0 }, { 1, 1, 0, 0 }, { 0, 0, 0, 0 } });
}

// visualRect() answers in viewport coordinates, hence the grab from the viewport and not from the
// view. The fixed format lets the images be painted on and compared with one another.
QImage cellImage(QTableView *view, int row, int column)
{
    const QRect rect = view->visualRect(view->model()->index(row, column));
    return view->viewport()->grab(rect).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Lets queued commits run and closed editors go.
void settle()
{
    QCoreApplication::processEvents();
    // processEvents() alone does not handle deleteLater() when called outside a running event
    // loop, so the deferred deletions are sent explicitly. Without this, findChild() could still
    // return an editor that is already closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The icon as the cell shows it: over the cell's own background, at its top-left corner.
QImage iconOver(const QImage &background, const QString &path)
{
    QImage expected = background.copy(0, 0, 16, 16);
    QPainter painter(&expected);
    painter.drawPixmap(0, 0, QPixmap(path));
    return expected;
}

} // namespace

// QTest data columns and QFETCH carry their values through the meta-type system, which must know
// this struct. The macro has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(TeamRelations)

// The team matrix as the user sees it in the scene properties: names along both edges, one
// icon per relation, edited in place.
class TestTeamRelationMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readsBackWhatItWasGiven_data();
    void readsBackWhatItWasGiven();
    void relationsAreDrawnAsIcons();
    void renamingATitleRenamesItsTwin();
    void relationIsEditedOneWay();
    void storedValueWithoutEntryStays();
    void addedTeamsAreNeutralAndNumbered();
    void removeTakesTheRowOfTheSelectedCell();
    void indexMapFollowsTeamsByPosition();

private:
    // Found by object name, so renaming the table in the widget makes this return null, and the
    // callers use the result unchecked.
    QTableView *table() const { return m_matrix->findChild<QTableView *>("TeamRelationTable"); }
    void clickCell(int row, int column);

    TeamRelationMatrix *m_matrix = nullptr;
};

void TestTeamRelationMatrix::initTestCase()
{
    // Registers the compiled-in resource collection named editor by hand, which Qt requires when
    // resources are linked from a static library.
    Q_INIT_RESOURCE(editor);
}

void TestTeamRelationMatrix::init()
{
    m_matrix = new TeamRelationMatrix;
    m_matrix->resize(500, 300);
    m_matrix->show();
    // Clicks and grabs depend on the laid-out cell geometry, so no test starts before the window
    // is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_matrix));
}

void TestTeamRelationMatrix::cleanup()
{
    delete m_matrix;
    m_matrix = nullptr;
}

// Takes model coordinates, titles included. The click both selects the cell and, where the cell is
// editable, opens its editor at once: callers look for the editor right afterwards.
void TestTeamRelationMatrix::clickCell(int row, int column)
{
    QTableView *view = table();
    const QRect rect = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

void TestTeamRelationMatrix::readsBackWhatItWasGiven_data()
{
    QTest::addColumn<TeamRelations>("given");
    QTest::addColumn<TeamRelations>("expected");
    QTest::newRow("no teams") << record({}, {}) << record({}, {});
    QTest::newRow("defaults") << defaults() << defaults();
    // The diagonal is neither shown nor edited but kept; short rows are padded with 0.
    QTest::newRow("unequal rows, diagonal values")
        << record({ "A", "B", "C" }, { { 1, 2 }, { 0, 0, 1 }, { 1 } })
        << record({ "A", "B", "C" }, { { 1, 2, 0 }, { 0, 0, 1 }, { 1, 0, 0 } });
}

void TestTeamRelationMatrix::readsBackWhatItWasGiven()
{
    QFETCH(TeamRelations, given);
    QFETCH(TeamRelations, expected);
    m_matrix->setTeamRelations(given);
    const TeamRelations back = m_matrix->teamRelations();
    QCOMPARE(back.teamNames, expected.teamNames);
    QCOMPARE(back.relationRows, expected.relationRows);
    // Both edges carry the names.
    for (int i = 0; i < given.teamNames.size(); ++i) {
        // Team i is expected in the top row at column i + 1 and in the left column at row i + 1.
        QCOMPARE(m_matrix->relationModel->index(0, i + 1).data().toString(), given.teamNames.at(i));
        QCOMPARE(m_matrix->relationModel->index(i + 1, 0).data().toString(), given.teamNames.at(i));
    }
}

void TestTeamRelationMatrix::relationsAreDrawnAsIcons()
{
    m_matrix->setTeamRelations(
        record({ "A", "B", "C" }, { { 1, 1, 2 }, { 0, 0, 0 }, { 0, 0, 0 } }));
    QTableView *view = table();
    // A null pixmap paints nothing, so with a missing icon the expected image would equal the
    // blank cell and the comparisons below would prove little.
    QVERIFY(!QPixmap(TeamMatrixDelegate::neutralIcon()).isNull());
    QVERIFY(!QPixmap(TeamMatrixDelegate::enemyIcon()).isNull());
    // A value with no entry and the diagonal draw nothing.
    const QImage blank = cellImage(view, 3, 3);
    // Cell (1, 3) holds the value 2, which has no entry, and cell (1, 1) holds 1 on the diagonal.
    // Both must match the blank cell over their whole area.
    QCOMPARE(cellImage(view, 1, 3), blank);
    QCOMPARE(cellImage(view, 1, 1), blank);
    QCOMPARE(cellImage(view, 1, 2).copy(0, 0, 16, 16),
             iconOver(blank, TeamMatrixDelegate::enemyIcon()));
    QCOMPARE(cellImage(view, 2, 1).copy(0, 0, 16, 16),
             iconOver(blank, TeamMatrixDelegate::neutralIcon()));
    // Rules out both relations sharing one picture, which the separate icon checks would not
    // notice.
    QVERIFY(cellImage(view, 1, 2) != cellImage(view, 2, 1));
}

void TestTeamRelationMatrix::renamingATitleRenamesItsTwin()
{
    m_matrix->setTeamRelations(defaults());
    // Row 2, column 0 is the left-hand title of Gangers, team index 1; its twin is the top title
    // at (0, 2).
    clickCell(2, 0);
    auto *editor = table()->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "Syndicate");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    QCOMPARE(m_matrix->relationModel->index(0, 2).data().toString(), QStringLiteral("Syndicate"));
    QCOMPARE(m_matrix->teamRelations().teamNames.at(1), QStringLiteral("Syndicate"));
    QCOMPARE(m_matrix->teamRelations().relationRows, defaults().relationRows);

    // The column title renames the row title as well.
    clickCell(0, 3);
    editor = table()->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "Zuro");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    QCOMPARE(m_matrix->teamRelations().teamNames,
             (QStringList { "Duskwirelners", "Syndicate", "Zuro", "Civilians" }));

    // A name the team rule refuses (none) reaches neither title; the field stays open with it
    // typed and its reason, also once another cell is clicked; Escape drops it.
    clickCell(2, 0);
    editor = table()->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    QVERIFY(editor->isVisible());
    QVERIFY(!editor->toolTip().isEmpty());
    QTest::keyClicks(editor, " ");
    clickCell(3, 1);
    QTest::qWait(20);
    settle();
    // The earlier editor pointer may no longer be the open field after the click elsewhere, so the
    // visible one is searched for afresh.
    QLineEdit *open = nullptr;
    for (QLineEdit *field : table()->viewport()->findChildren<QLineEdit *>()) {
        if (field->isVisible())
            open = field;
    }
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral(" "));
    QTest::keyClick(open, Qt::Key_Escape);
    settle();
    QCOMPARE(m_matrix->teamRelations().teamNames,
             (QStringList { "Duskwirelners", "Syndicate", "Zuro", "Civilians" }));
    QCOMPARE(m_matrix->relationModel->index(0, 2).data().toString(), QStringLiteral("Syndicate"));
}

void TestTeamRelationMatrix::relationIsEditedOneWay()
{
    m_matrix->setTeamRelations(defaults());
    // Civilians (4) toward Duskwirelners (1): Neutral to Enemy; the other way stays Neutral.
    clickCell(4, 1);
    auto *combo = table()->viewport()->findChild<QComboBox *>();
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("Neutral"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Enemy"));
    QCOMPARE(combo->currentIndex(), 0);
    combo->setCurrentIndex(1);
    clickCell(4, 2); // moving on commits
    const TeamRelations back = m_matrix->teamRelations();
    // Model cell (4, 1) is relationRows[3][0], the only value that may change. Its mirror,
    // relationRows[0][3], must still be 0.
    QCOMPARE(back.relationRows.at(3), (QList<int> { 1, 0, 0, 0 }));
    QCOMPARE(back.relationRows.at(0), (QList<int> { 0, 1, 1, 0 }));
}

void TestTeamRelationMatrix::storedValueWithoutEntryStays()
{
    m_matrix->setTeamRelations(record({ "A", "B" }, { { 0, 2 }, { 0, 0 } }));
    clickCell(1, 2);
    auto *combo = table()->viewport()->findChild<QComboBox *>();
    QVERIFY(combo);
    // The stored 2 matches neither entry, so the combo shows no selection. Moving on must then
    // leave the 2 alone instead of writing -1 or a default.
    QCOMPARE(combo->currentIndex(), -1);
    clickCell(2, 1);
    QCOMPARE(m_matrix->teamRelations().relationRows.at(0), (QList<int> { 0, 2 }));
    // The diagonal opens no editor.
    clickCell(2, 2);
    // Closed editors from the earlier clicks must be gone first, since the searches below would
    // find them too.
    settle();
    QVERIFY(!table()->viewport()->findChild<QComboBox *>());
    QVERIFY(!table()->viewport()->findChild<QLineEdit *>());
}

void TestTeamRelationMatrix::addedTeamsAreNeutralAndNumbered()
{
    m_matrix->setTeamRelations(record({ "A", "B" }, { { 0, 1 }, { 1, 0 } }));
    auto *add = m_matrix->findChild<QToolButton *>("addButton");
    QTest::mousePress(add, Qt::LeftButton);
    QTest::mouseRelease(add, Qt::LeftButton);
    QTest::mousePress(add, Qt::LeftButton);
    QTest::mouseRelease(add, Qt::LeftButton);
    TeamRelations back = m_matrix->teamRelations();
    QCOMPARE(back.teamNames.size(), 4);
    // The number depends on how many teams were added earlier in the run, so it is read from the
    // name. toInt() gives 0 for text that is no number, which the next check catches.
    const int first = back.teamNames.at(2).mid(QStringLiteral("New Team ").size()).toInt();
    QVERIFY(first >= 1);
    QCOMPARE(back.teamNames.at(2), QStringLiteral("New Team %1").arg(first));
    QCOMPARE(back.teamNames.at(3), QStringLiteral("New Team %1").arg(first + 1));
    QCOMPARE(
        back.relationRows,
        (QList<QList<int>> { { 0, 1, 0, 0 }, { 1, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } }));
    QCOMPARE(m_matrix->relationModel->index(0, 4).data().toString(), back.teamNames.at(3));

    // The counter serves the whole run: a later matrix goes on counting.
    TeamRelationMatrix later;
    later.setTeamRelations(record({}, {}));
    QTest::mousePress(later.findChild<QToolButton *>("addButton"), Qt::LeftButton);
    QCOMPARE(later.teamRelations().teamNames,
             QStringList { QStringLiteral("New Team %1").arg(first + 2) });
}

void TestTeamRelationMatrix::removeTakesTheRowOfTheSelectedCell()
{
    m_matrix->setTeamRelations(defaults());
    auto *remove = m_matrix->findChild<QToolButton *>("removeButton");
    // Nothing selected, then a title of row 0: nothing happens.
    QTest::mousePress(remove, Qt::LeftButton);
    // Selected through the selection model because a click on a title would also open its editor.
    table()->selectionModel()->select(m_matrix->relationModel->index(0, 2),
                                      QItemSelectionModel::ClearAndSelect);
    QTest::mousePress(remove, Qt::LeftButton);
    QCOMPARE(m_matrix->teamRelations().teamNames.size(), 4);

    // Row 2 is Gangers and column 4 is Civilians, so the result shows that the row decides.
    // Gangers loses both its row and its column: the first row goes from 0, 1, 1, 0 to 0, 1, 0.
    clickCell(2, 4);
    QTest::mousePress(remove, Qt::LeftButton);
    const TeamRelations back = m_matrix->teamRelations();
    QCOMPARE(back.teamNames, (QStringList { "Duskwirelners", "DeraZuro", "Civilians" }));
    QCOMPARE(back.relationRows, (QList<QList<int>> { { 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, 0 } }));
    QCOMPARE(m_matrix->relationModel->index(0, 2).data().toString(), QStringLiteral("DeraZuro"));
}

void TestTeamRelationMatrix::indexMapFollowsTeamsByPosition()
{
    m_matrix->setTeamRelations(defaults());
    // Keys are the positions at the time of loading and values the current ones, so a fresh load
    // maps each team to itself.
    QCOMPARE(m_matrix->teamIndexMap(), (QMap<int, int> { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } }));
    // Rename Gangers, remove Duskwirelners, add a team: Gangers keeps its identity.
    m_matrix->relationModel->setData(m_matrix->relationModel->index(2, 0), "Syndicate");
    clickCell(1, 3);
    QTest::mousePress(m_matrix->findChild<QToolButton *>("removeButton"), Qt::LeftButton);
    QTest::mousePress(m_matrix->findChild<QToolButton *>("addButton"), Qt::LeftButton);
    // The removed team 0 maps to -1 and the rest move up by one. The added team sits at position 3
    // but has no loaded position, so it gets no key.
    QCOMPARE(m_matrix->teamIndexMap(),
             (QMap<int, int> { { 0, -1 }, { 1, 0 }, { 2, 1 }, { 3, 2 } }));
    QCOMPARE(m_matrix->teamRelations().teamNames.first(), QStringLiteral("Syndicate"));
}

QTEST_MAIN(TestTeamRelationMatrix)
#include "tst_teamrelationmatrix.moc"
