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

bool showsIcon(const QModelIndex &index, const QString &path)
{
    const QImage expected = iconImage(QIcon(path));
    return !expected.isNull()
        && iconImage(index.data(Qt::DecorationRole).value<QIcon>()) == expected;
}

} // namespace

// The prerequisites cell of the roster override table, edited through the trigger popup as a
// user does: what an accepted, emptied or rejected popup leaves in the row and in the scene
// properties dialog.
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
    Q_INIT_RESOURCE(editor);
    RegisterContentPack(ContentPackRegistry(), "pa", "Pack A", "", "/a", "", false, false, nullptr);
}

void TestRosterPrerequisites::popup_data()
{
    QTest::addColumn<int>("row"); // 0: merc, unchecked, an empty block; 1: boss, checked, one call
    QTest::addColumn<bool>("keyboard"); // reach the cell with the arrow key, else click it
    QTest::addColumn<QString>("edit"); // "add" or "remove" a condition
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("calls"); // in the stored block afterwards
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("icon");
    QTest::newRow("a condition accepted")
        << 0 << false << "add" << true << 1 << true << RosterItemDelegate::scriptBlockIcon();
    QTest::newRow("reached by keyboard")
        << 0 << true << "add" << true << 1 << true << RosterItemDelegate::scriptBlockIcon();
    QTest::newRow("emptied and accepted")
        << 1 << false << "remove" << true << 0 << true << RosterItemDelegate::scriptIcon();
    QTest::newRow("rejected")
        << 1 << false << "add" << false << 1 << true << RosterItemDelegate::scriptBlockIcon();
    QTest::newRow("rejected on an unchecked row")
        << 0 << false << "add" << false << 0 << false << RosterItemDelegate::scriptIcon();
}

void TestRosterPrerequisites::popup()
{
    QFETCH(int, row);
    QFETCH(bool, keyboard);
    QFETCH(QString, edit);
    QFETCH(bool, accept);
    QFETCH(int, calls);
    QFETCH(bool, checked);
    QFETCH(QString, icon);

    ScenePropertyDialog scene;
    scene.hiring.addCharacter("pa", "merc", character("m-1", ruravor::HiringType_Hireable));
    scene.hiring.addCharacter("pa", "boss", character("b-1", ruravor::HiringType_Forced));
    scene.rosterOverrideIds = { "boss" };
    scene.overridePrerequisites.insert("merc", new ruravor::TsBlock);
    auto *bossBlock = new ruravor::TsBlock;
    bossBlock->add_ops()->set_functionname("Has Money");
    scene.overridePrerequisites.insert("boss", bossBlock);

    RosterOverrideTable table;
    table.sceneDialog = &scene;
    table.setRoster(scene.getOverrideRoster());
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    auto *view = table.findChild<QTableView *>("tableView");
    const QModelIndex cell = table.model->index(row, 3);
    const QString id = cell.data(Qt::WhatsThisRole).toString();
    const ruravor::TsBlock *before = scene.overridePrerequisites.value(id);

    bool opened = false;
    {
        ModalDriver driver([&](QWidget *modal) {
            auto *popup = qobject_cast<TriggerEditorPopup *>(modal);
            QVERIFY(popup);
            opened = true;
            QCOMPARE(popup->triggerModel->conditionsItem->text(),
                     QStringLiteral("Hiring Prerequisites:"));
            QCOMPARE(popup->triggerModel->conditionsItem->rowCount(), before->ops_size());
            if (edit == "add")
                HiringFixture::addCondition(popup->triggerEditor());
            else
                HiringFixture::removeFirstCondition(popup->triggerEditor());
            auto *buttons = popup->findChild<QDialogButtonBox *>();
            QTest::mouseClick(
                buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                Qt::LeftButton);
        });
        if (keyboard) {
            view->setCurrentIndex(table.model->index(row, 2));
            QTest::keyClick(view, Qt::Key_Right);
        } else {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(cell).center());
        }
    }
    QVERIFY(opened);
    QVERIFY(showsIcon(cell, icon));
    QCOMPARE(table.getCheckedIds().contains(id), checked);
    QCOMPARE(table.modified, accept);
    const ruravor::TsBlock *stored = scene.overridePrerequisites.value(id);
    QVERIFY(stored);
    QCOMPARE(stored->ops_size(), calls);
    if (!accept)
        QCOMPARE(stored, before);
    else if (calls > 0)
        QCOMPARE(stored->ops(calls - 1).functionname(), "No Condition");
}

QTEST_MAIN(TestRosterPrerequisites)
#include "tst_rosterprerequisites.moc"
