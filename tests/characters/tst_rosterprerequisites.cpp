/*
 * Runs one scenario twice through real widgets, once by mouse and once by keyboard. Two characters
 * are put into a scene dialog, whose override roster then fills the table. An input event opens
 * the popup, a callback edits and accepts it while it is modal, and the test then reads the result
 * back from the table and from the dialog. The table works on the dialog through a raw pointer, so
 * the dialog is declared first and destroyed last.
 */
#include "contentpackregistry.h"
#include "hiringfixture.h"
#include "modaldriver.h"
#include "rosteritemdelegate.h"
#include "rosteroverridetable.h"
#include "ruravor.pb.h"
#include "scenepropertydialog.h"
#include "triggereditorpopup.h"
#include "triggermodel.h"

#include <memory>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

ruravor::CharacterInstance character(const char *id, ruravor::HiringType type)
{
    ruravor::CharacterInstance instance;
    instance.set_id(id);
    instance.set_hiring_type(type);
    return instance;
}

QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Compares rendered pixels, since two QIcon objects have no equality operator. The null check
// matters: a path that fails to load and a cell without an icon would both give null images, which
// compare equal.
bool showsIcon(const QModelIndex &index, const QString &path)
{
    const QImage expected = iconImage(QIcon(path));
    return !expected.isNull()
        && iconImage(index.data(Qt::DecorationRole).value<QIcon>()) == expected;
}

} // namespace

// The prerequisites cell of the roster override table, edited through the trigger popup as a
// user does: a condition added in the popup and accepted lands in the scene properties dialog's
// map and checks the row, whether the cell was clicked or reached with the arrow keys.
class TestRosterPrerequisites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void popup_data();
    void popup();
};

void TestRosterPrerequisites::initTestCase()
{
    // Registers the resources explicitly, as Qt requires when they are linked in from a static
    // library.
    Q_INIT_RESOURCE(editor);
    RegisterContentPack(ContentPackRegistry(), "pa", "Pack A", "", "/a", "", false, false, nullptr);
}

void TestRosterPrerequisites::popup_data()
{
    QTest::addColumn<bool>("keyboard"); // reach the cell with the arrow key, else click it
    QTest::newRow("clicked") << false;
    QTest::newRow("reached by keyboard") << true;
}

void TestRosterPrerequisites::popup()
{
    QFETCH(bool, keyboard);

    ScenePropertyDialog scene(nullptr, nullptr);
    scene.hiringTables().addCharacter("pa", "merc", character("m-1", ruravor::HiringType_Hireable));
    scene.hiringTables().addCharacter("pa", "boss", character("b-1", ruravor::HiringType_Forced));
    // Only boss is listed, so merc starts unchecked and a later check mark must come from the
    // edit.
    scene.setRosterOverrideIds({ "boss" });
    scene.setOverridePrerequisites("merc", ruravor::TsBlock());
    ruravor::TsBlock bossBlock;
    bossBlock.add_ops()->set_functionname("Has Money");
    scene.setOverridePrerequisites("boss", bossBlock);

    RosterOverrideTable table;
    table.sceneDialog = &scene;
    table.setRoster(scene.getOverrideRoster());
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    auto *view = table.findChild<QTableView *>("tableView");
    // merc: unchecked, with an empty block.
    const QModelIndex cell = table.model->index(0, 3);
    const QString id = cell.data(Qt::WhatsThisRole).toString();
    QCOMPARE(id, QStringLiteral("merc"));
    QVERIFY(!table.getCheckedIds().contains(id));

    bool opened = false;
    {
        // Set up before the input, because a modal popup can hold up the call that opens it. A
        // failing QVERIFY in here leaves only the lambda, so `opened` tells the outer test whether
        // the popup was reached.
        ModalDriver driver([&](QWidget *modal) {
            auto *popup = qobject_cast<TriggerEditorPopup *>(modal);
            QVERIFY(popup);
            opened = true;
            QCOMPARE(popup->triggerModel->conditionsItem->text(),
                     QStringLiteral("Hiring Prerequisites:"));
            QCOMPARE(popup->triggerModel->conditionsItem->rowCount(), 0);
            HiringFixture::addCondition(popup->triggerEditor());
            auto *buttons = popup->findChild<QDialogButtonBox *>();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        if (keyboard) {
            // Starts one column to the left: Right moves from column 2 to 3, the prerequisites
            // cell.
            view->setCurrentIndex(table.model->index(0, 2));
            QTest::keyClick(view, Qt::Key_Right);
        } else {
            // visualRect() is in viewport coordinates, so the click goes to the viewport.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(cell).center());
        }
    }
    QVERIFY(opened);
    QVERIFY(showsIcon(cell, RosterItemDelegate::scriptBlockIcon()));
    QVERIFY(table.getCheckedIds().contains(id));
    QVERIFY(table.modified);
    const ruravor::TsBlock *stored = scene.overridePrerequisites(id);
    QVERIFY(stored);
    QCOMPARE(stored->ops_size(), 1);
    QCOMPARE(stored->ops(0).functionname(), "No Condition");
    // The block of boss still has its single op, so the edit stayed with merc.
    QCOMPARE(scene.overridePrerequisites("boss")->ops_size(), 1);
}

QTEST_MAIN(TestRosterPrerequisites)
#include "tst_rosterprerequisites.moc"
