/*
 * Drives the roster override table against a real scene property dialog, first on its own and then
 * as the modal window the dialog opens. The dialog owns the characters, the override ids and the
 * prerequisite blocks; the table shows them as rows and its delegate writes accepted prerequisites
 * straight back to the dialog. Check marks, by contrast, reach the dialog only when the table is
 * accepted. The dialog is built anew for each data row, and the modal tests install their driver
 * before the click that opens the window, because that click does not return until the window
 * closes.
 */
#include "contentpackregistry.h"
#include "modaldriver.h"
#include "rosteritemdelegate.h"
#include "rosteroverridetable.h"
#include "ruravor.pb.h"
#include "scenepropertydialog.h"
#include "triggereditorpopup.h"
#include "triggermodel.h"

#include <memory>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// The id set here is the one shown in the table; the key given to addCharacter() identifies the
// row and may differ, as with "merc" and "m-1".
ruravor::CharacterInstance character(const char *id, ruravor::HiringType type,
                                     const char *name = "")
{
    ruravor::CharacterInstance instance;
    instance.set_id(id);
    instance.set_char_name(name);
    instance.set_hiring_type(type);
    return instance;
}

// Only the number of calls matters to these tests: 0 gives an empty block, which counts as having
// no prerequisites when the icon is chosen.
ruravor::TsBlock conditions(int calls)
{
    ruravor::TsBlock block;
    for (int i = 0; i < calls; ++i)
        block.add_ops()->set_functionname("Has Money");
    return block;
}

// Brings icons to one size and pixel format, so that two of them can be compared by their pixels.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// QIcon has no comparison by content, so the rendered images are compared. The null check keeps a
// path that fails to load from matching a cell without an icon.
bool showsIcon(const QModelIndex &index, const QString &path)
{
    const QImage expected = iconImage(QIcon(path));
    return !expected.isNull()
        && iconImage(index.data(Qt::DecorationRole).value<QIcon>()) == expected;
}

} // namespace

// The roster override table opened from the scene properties: the rows the dialog fills, the
// check marks it takes back, and the prerequisites its last column edits.
class TestRosterOverrideTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsOfTheDialog();
    void checkedIdsAndModified();
    void minimumSize_data();
    void minimumSize();
    void acceptedPrerequisites_data();
    void acceptedPrerequisites();
    void prerequisitesCellOpensNoEditor();
    void dialogTakesTheTableBack_data();
    void dialogTakesTheTableBack();
    void okWithoutAChangeChangesNothing_data();
    void okWithoutAChangeChangesNothing();

private:
    // The table keeps a plain pointer to m_dialog, so it has to be destroyed first; as a local of
    // the test it is gone before cleanup() runs.
    std::unique_ptr<RosterOverrideTable> openTable();
    ScenePropertyDialog *m_dialog = nullptr;
};

// Registers the icon resources before an icon is loaded. Only "pa" gets a registered name, which
// is why the row of a character from "pb" shows an empty pack.
void TestRosterOverrideTable::initTestCase()
{
    Q_INIT_RESOURCE(editor);
    RegisterContentPack(ContentPackRegistry(), "pa", "Pack A", "", "/a", "", false, false, nullptr);
}

// Sets up the cases the tests rely on: a character without an id of its own, an override without a
// character ("gone"), a block with a call (boss), an empty block (merc) and no block at all (civ).
void TestRosterOverrideTable::init()
{
    m_dialog = new ScenePropertyDialog(nullptr, nullptr);
    HiringTables &hiring = m_dialog->hiringTables();
    hiring.addCharacter("pa", "civ", character("", ruravor::HiringType_None, "Civ"));
    hiring.addCharacter("pa", "merc", character("m-1", ruravor::HiringType_Hireable, "Merc"));
    hiring.addCharacter("pb", "boss", character("b-1", ruravor::HiringType_Forced, "Boss"));
    m_dialog->setRosterOverrideIds({ "boss", "gone" });
    m_dialog->setOverridePrerequisites("boss", conditions(1));
    m_dialog->setOverridePrerequisites("merc", conditions(0));
}

void TestRosterOverrideTable::cleanup()
{
    delete m_dialog;
    m_dialog = nullptr;
}

// Links the table to the dialog and fills it from there by hand, without the dialog's button, so a
// test can use it without a modal loop.
std::unique_ptr<RosterOverrideTable> TestRosterOverrideTable::openTable()
{
    auto table = std::make_unique<RosterOverrideTable>();
    table->sceneDialog = m_dialog;
    table->setRoster(m_dialog->getOverrideRoster());
    table->show();
    return table;
}

void TestRosterOverrideTable::rowsOfTheDialog()
{
    const std::unique_ptr<RosterOverrideTable> table = openTable();
    QCOMPARE(table->windowTitle(), QStringLiteral("Scene Roster Overrides"));
    QStandardItemModel *model = table->model;
    QCOMPARE(model->columnCount(), 4);
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Prerequisites"));
    // Hireable and forced characters first, each table in pack order.
    QCOMPARE(model->rowCount(), 3);
    const QStringList ids = { "merc", "boss", "civ" };
    const QStringList shown = { "m-1", "b-1", "ID not set" };
    const QStringList packs = { "Pack A", "", "Pack A" };
    for (int row = 0; row < 3; ++row) {
        // The role holds the key from the hiring tables. Display text cannot identify a row, since
        // characters without an id all show "ID not set".
        QCOMPARE(model->index(row, 0).data(Qt::WhatsThisRole).toString(), ids.at(row));
        QCOMPARE(model->index(row, 3).data(Qt::WhatsThisRole).toString(), ids.at(row));
        QCOMPARE(model->index(row, 0).data().toString(), shown.at(row));
        QCOMPARE(model->index(row, 2).data().toString(), packs.at(row));
        QCOMPARE(model->index(row, 3).data().toString(), QStringLiteral("Click to Edit"));
        QCOMPARE(model->flags(model->index(row, 0)),
                 Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        QVERIFY(!(model->flags(model->index(row, 1)) & Qt::ItemIsEditable));
        // Qt asks a delegate for an editor only when the item is editable, so this column needs
        // the flag even though no editor widget appears in it.
        QVERIFY(model->flags(model->index(row, 3)) & Qt::ItemIsEditable);
    }
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Merc"));
    // The check mark comes from the override ids, not from the prerequisites: merc has a stored
    // block but starts unchecked.
    QCOMPARE(model->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Only a block with a call shows the block icon.
    QVERIFY(showsIcon(model->index(1, 3), RosterItemDelegate::scriptBlockIcon()));
    QVERIFY(showsIcon(model->index(0, 3), RosterItemDelegate::scriptIcon()));
    QVERIFY(showsIcon(model->index(2, 3), RosterItemDelegate::scriptIcon()));
    QVERIFY(!table->modified);
}

void TestRosterOverrideTable::checkedIdsAndModified()
{
    const std::unique_ptr<RosterOverrideTable> table = openTable();
    auto *view = table->findChild<QTableView *>("tableView");
    QCOMPARE(table->getCheckedIds(), QStringList { "boss" });
    // A character without a row (its pack is not loaded) is not handed back.
    view->setCurrentIndex(table->model->index(2, 0));
    // Space toggles the check mark of the current cell, so the change takes the same path as a
    // user's.
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(table->getCheckedIds(), (QStringList { "boss", "civ" }));
    QVERIFY(table->modified);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(table->getCheckedIds(), QStringList { "boss" });
    // The flag records that something was touched, not that the result differs: it stays set after
    // the second key press restores the marks.
    QVERIFY(table->modified);
    // Only a full check counts, so a partial one on merc does not add it to the ids.
    table->model->item(0, 0)->setCheckState(Qt::PartiallyChecked);
    QCOMPARE(table->getCheckedIds(), QStringList { "boss" });
}

// Width and height are fitted separately: 80 more rows raise only the height, from 510 to 768, and
// a name of 400 letters raises only the width, from 556 to 1024.
void TestRosterOverrideTable::minimumSize_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<QSize>("minimum");
    QTest::newRow("small") << 0 << 4 << QSize(556, 510);
    QTest::newRow("long") << 80 << 4 << QSize(556, 768);
    QTest::newRow("wide") << 0 << 400 << QSize(1024, 510);
}

void TestRosterOverrideTable::minimumSize()
{
    QFETCH(int, rows);
    QFETCH(int, nameLength);
    QFETCH(QSize, minimum);
    // The parentheses select the constructor taking a count and a letter; braces would be read as
    // a list of characters.
    const std::string name(size_t(nameLength), 'w');
    for (int i = 0; i < rows; ++i) {
        const QByteArray id = "extra" + QByteArray::number(i);
        m_dialog->hiringTables().addCharacter("pa", id,
                                              character(id.constData(), ruravor::HiringType_None));
    }
    m_dialog->hiringTables().addCharacter(
        "pa", "wide", character("wide", ruravor::HiringType_None, name.c_str()));
    // The characters have to be added before this call, since the rows are filled when the table
    // is opened.
    const std::unique_ptr<RosterOverrideTable> table = openTable();
    QCOMPARE(table->minimumSize(), minimum);
}

// Rows 0, 1 and 2 are merc, boss and civ. The ids come back in row order, so merc is listed before
// boss although it was checked later.
void TestRosterOverrideTable::acceptedPrerequisites_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("a condition checks the row")
        << 0 << 1 << RosterItemDelegate::scriptBlockIcon() << QStringList { "merc", "boss" };
    // An empty block leaves the check mark as it was, and replaces the stored block.
    QTest::newRow("empty on a checked row")
        << 1 << 0 << RosterItemDelegate::scriptIcon() << QStringList { "boss" };
    QTest::newRow("empty on an unchecked row")
        << 2 << 0 << RosterItemDelegate::scriptIcon() << QStringList { "boss" };
}

void TestRosterOverrideTable::acceptedPrerequisites()
{
    QFETCH(int, row);
    QFETCH(int, calls);
    QFETCH(QString, icon);
    QFETCH(QStringList, checked);
    const std::unique_ptr<RosterOverrideTable> table = openTable();
    auto *delegate = table->findChild<RosterItemDelegate *>();
    QVERIFY(delegate);
    const QModelIndex cell = table->model->index(row, 3);
    const QString id = cell.data(Qt::WhatsThisRole).toString();
    // Enters where an accepted popup would hand over its block, so no window is needed.
    delegate->applyPrerequisites(cell, conditions(calls));
    QVERIFY(showsIcon(cell, icon));
    QCOMPARE(table->getCheckedIds(), checked);
    QVERIFY(table->modified);
    // The block is in the dialog at once, without the table being accepted. For civ, which had
    // none, even an empty block is now stored.
    const ruravor::TsBlock *stored = m_dialog->overridePrerequisites(id);
    QVERIFY(stored);
    QCOMPARE(stored->ops_size(), calls);
}

// Opens the popup with real clicks and cancels it, which has to leave the table, the stored block
// and the cell as they were.
void TestRosterOverrideTable::prerequisitesCellOpensNoEditor()
{
    const std::unique_ptr<RosterOverrideTable> table = openTable();
    auto *view = table->findChild<QTableView *>("tableView");
    auto *delegate = table->findChild<RosterItemDelegate *>();
    QCOMPARE(view->itemDelegateForColumn(3), delegate);
    QVERIFY(!view->itemDelegateForColumn(0));
    // The clicks below use positions from visualRect(), so the view must be on screen and laid out
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(table.get()));
    // Moving the current cell into the column opens the popup on that row's conditions; no
    // editor comes, and a cancelled popup changes nothing.
    bool opened = false;
    {
        // A failed check in this lambda only leaves the lambda, and the lambda may not run at all,
        // so the outer test looks at opened afterwards.
        ModalDriver cancel([&](QWidget *modal) {
            auto *popup = qobject_cast<TriggerEditorPopup *>(modal);
            QVERIFY(popup);
            opened = true;
            QVERIFY(popup->triggerModel->conditionsItem);
            // The popup is opened for conditions only, so its model has no actions branch; the
            // single row below is the one call stored for boss.
            QVERIFY(!popup->triggerModel->actionsItem);
            QCOMPARE(popup->triggerModel->conditionsItem->rowCount(), 1);
            popup->reject();
        });
        // Column 1 is clicked first so that the second click moves the current cell into column 3.
        for (int column : { 1, 3 }) {
            const QRect rect = view->visualRect(table->model->index(1, column));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        }
    }
    QVERIFY(opened);
    QVERIFY(!view->indexWidget(table->model->index(1, 3)));
    QVERIFY(!table->modified);
    QCOMPARE(m_dialog->overridePrerequisites("boss")->ops_size(), 1);
    // The delegate gives no editor for the check column either.
    QVERIFY(!delegate->createEditor(view->viewport(), QStyleOptionViewItem(),
                                    table->model->index(1, 0)));
}

void TestRosterOverrideTable::dialogTakesTheTableBack_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("rejected") << false;
}

// Makes the same two edits in both rows and ends the table with OK or Cancel, so only the button
// decides what the dialog keeps.
void TestRosterOverrideTable::dialogTakesTheTableBack()
{
    QFETCH(bool, accept);
    m_dialog->show();
    ModalDriver driver([&](QWidget *modal) {
        auto *table = qobject_cast<RosterOverrideTable *>(modal);
        QVERIFY(table);
        // Prerequisites accepted in the popup for merc, and boss unchecked.
        table->findChild<RosterItemDelegate *>()->applyPrerequisites(table->model->index(0, 3),
                                                                     conditions(2));
        table->model->item(1, 0)->setCheckState(Qt::Unchecked);
        auto *buttons = table->findChild<QDialogButtonBox *>();
        QTest::mouseClick(buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    // Blocks until the driver has closed the table; the checks after it see the final state.
    QTest::mouseClick(m_dialog->findChild<QToolButton *>("hiringOverridesButton"), Qt::LeftButton);

    QCOMPARE(m_dialog->isModified(), accept);
    // "gone" has no row (its character is not loaded): it stays an override.
    QCOMPARE(m_dialog->rosterOverrideIds(),
             (accept ? QStringList { "merc", "gone" } : QStringList { "boss", "gone" }));
    // A rejected table leaves the blocks as they were before it opened.
    QCOMPARE(m_dialog->overridePrerequisites("merc")->ops_size(), accept ? 2 : 0);
    // Unchecking boss removes it from the ids but not its block, so the prerequisites would still
    // be there if it were checked again.
    QCOMPARE(m_dialog->overridePrerequisites("boss")->ops_size(), 1);
    const std::unique_ptr<ruravor::CharacterRoster> back(m_dialog->rosterOverrides());
    QCOMPARE(back->roster_entries_size(), 2);
    // The first entry is merc with the two new calls after OK, or boss with its single call after
    // Cancel.
    QCOMPARE(back->roster_entries(0).hiring_conditions().ops_size(), accept ? 2 : 1);
    QCOMPARE(back->roster_entries(0).hiring_cost(), -1);
    QCOMPARE(back->roster_entries(1).reference_id(), std::string("gone"));
}

void TestRosterOverrideTable::okWithoutAChangeChangesNothing_data()
{
    QTest::addColumn<int>("edit");
    QTest::newRow("no edit") << 0;
    QTest::newRow("a check taken back") << 1;
    QTest::newRow("prerequisites put back") << 2;
}

// The table's own flag is set by the edits in rows 1 and 2, so the dialog must compare ids and
// blocks with what it had before to stay unmodified.
void TestRosterOverrideTable::okWithoutAChangeChangesNothing()
{
    QFETCH(int, edit);
    m_dialog->show();
    ModalDriver driver([&](QWidget *modal) {
        auto *table = qobject_cast<RosterOverrideTable *>(modal);
        QVERIFY(table);
        if (edit == 1) {
            auto *view = table->findChild<QTableView *>("tableView");
            view->setCurrentIndex(table->model->index(2, 0));
            QTest::keyClick(view, Qt::Key_Space);
            QTest::keyClick(view, Qt::Key_Space);
        } else if (edit == 2) {
            auto *delegate = table->findChild<RosterItemDelegate *>();
            // Goes from one call to three and back to one on boss, which is already checked. On
            // merc the first step would set the check mark and the empty block put back would not
            // clear it, leaving a real change.
            delegate->applyPrerequisites(table->model->index(1, 3), conditions(3));
            delegate->applyPrerequisites(table->model->index(1, 3), conditions(1));
        }
        auto *buttons = table->findChild<QDialogButtonBox *>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(m_dialog->findChild<QToolButton *>("hiringOverridesButton"), Qt::LeftButton);

    QVERIFY(!m_dialog->isModified());
    // The override without a row must survive an OK as well, though the table cannot report it.
    QCOMPARE(m_dialog->rosterOverrideIds(), (QStringList { "boss", "gone" }));
    const std::unique_ptr<ruravor::CharacterRoster> back(m_dialog->rosterOverrides());
    QCOMPARE(back->roster_entries_size(), 2);
    QCOMPARE(back->roster_entries(1).reference_id(), std::string("gone"));
}

QTEST_MAIN(TestRosterOverrideTable)
#include "tst_rosteroverridetable.moc"
