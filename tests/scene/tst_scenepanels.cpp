/*
 * Puts a trigger, scene names, regions and a patrol route into a document held in memory, then
 * checks how two tree docks show them and react to clicks. Before each test init() builds a new
 * document and both views, and adds the objects only after the views have been given the document,
 * so the rows must come from the docks following its changes. The icon test finds its rows by
 * position, so its table depends on the order in which init() adds things. cleanup() then takes
 * the set apart.
 */
#include "appfixtures.h"
#include "qvector3.h"
#include "ruravor.pb.h"
#include "scenecontentsmodel.h"
#include "scenecontentsview.h"
#include "scenedatamodel.h"
#include "scenedatatree.h"
#include "scenedataview.h"
#include "scenedocument.h"
#include "scenefixture.h"
#include "scenetreeview.h"

#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

namespace {

// QIcon has no equality operator, so both sides are drawn at one size and brought to one pixel
// format, and QImage can then compare them pixel by pixel.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The two scene docks as the user sees them: every object of the open scene under its group,
// with the icon of its kind; a group row is a heading, never selected.
class TestScenePanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsShowTheirIcons_data();
    void rowsShowTheirIcons();
    void groupRowsAreHeadings();

private:
    SceneTestContext m_context;
    // These three have no parent: init() creates them for each test and cleanup() must delete
    // them.
    SceneDocument *m_scene = nullptr;
    SceneDataView *m_data = nullptr;
    SceneContentsView *m_contents = nullptr;
};

void TestScenePanels::initTestCase()
{
    // Resources linked in from a static library need this call to be registered; without it the
    // ":/images" paths would not be found.
    Q_INIT_RESOURCE(editor);
    EditorContext::setInstance(&m_context);
}

void TestScenePanels::init()
{
    m_scene = new SceneDocument(nullptr, { m_context.packId, m_context.packPath });
    // The docks show the document from the start, as the window sets them up.
    m_data = new SceneDataView;
    m_contents = new SceneContentsView;
    m_data->setScene(m_scene);
    m_contents->setScene(m_scene);

    ruravor::TsTriggerDef trigger;
    trigger.set_name("Alarm");
    m_scene->addStoredTrigger(&trigger);
    auto *variable = new ruravor::TsVariant;
    variable->mutable_variableref_value()->set_name("alerted");
    m_scene->names().addVariable(variable);
    // The scene itself is given as the tag's user, and this one tag is the row the "tag" case
    // looks for.
    m_scene->names().updateTagRefs({}, { QStringLiteral("guard") }, nullptr,
                                   SceneNameUser::scene());
    m_scene->sceneModel()->addEvent(QStringLiteral("Siren"));
    auto *goal = new ruravor::SceneGoal;
    goal->set_name("Escape");
    m_scene->names().addGoal(goal);
    // Quay goes in before Lookout, and Gate follows below, which gives the region rows 0, 1 and 2
    // that the table expects.
    for (const bool camera : { false, true }) {
        ruravor::RegionDef region;
        region.set_name(camera ? "Lookout" : "Quay");
        region.set_is_camera_region(camera);
        m_scene->mapObjects().addRegion(QVector3(1, 0, 1), &region, true);
    }
    ruravor::RegionDef teleporter;
    teleporter.set_name("Gate");
    teleporter.set_is_teleporter_region(true);
    m_scene->mapObjects().addRegion(QVector3(2, 0, 2), &teleporter, true);
    m_scene->mapObjects().addPatrolRoute(nullptr);
}

void TestScenePanels::cleanup()
{
    // The views go before the document they show, so neither is left pointing at a deleted scene.
    delete m_data;
    delete m_contents;
    delete m_scene;
}

void TestScenePanels::rowsShowTheirIcons_data()
{
    // True picks the contents tree, false the data tree; group and row are positions within that
    // tree.
    QTest::addColumn<bool>("contents");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");

    const QString base = QStringLiteral(":/images/resources/");
    QTest::newRow("trigger") << false << 0 << 0 << "Alarm" << base + "function.png";
    QTest::newRow("variable") << false << 1 << 0 << "alerted" << base + "counter.png";
    QTest::newRow("tag") << false << 2 << 0 << "guard" << base + "price-tag.png";
    QTest::newRow("event") << false << 3 << 0 << "Siren" << base + "megaphone.png";
    QTest::newRow("goal") << false << 4 << 0 << "Escape" << base + "medal.png";
    QTest::newRow("plain region") << true << 2 << 0 << "Quay" << base + "ed_region_interactive.png";
    QTest::newRow("camera region") << true << 2 << 1 << "Lookout" << base + "ed_region_camera.png";
    QTest::newRow("teleporter region")
        << true << 2 << 2 << "Gate" << base + "ed_region_teleporter.png";
    // The empty text means that the row's label is not compared, only its icon.
    QTest::newRow("patrol route") << true << 3 << 0 << "" << base + "ed_visibility_path.png";
}

void TestScenePanels::rowsShowTheirIcons()
{
    QFETCH(bool, contents);
    QFETCH(int, group);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, icon);

    SceneDataTree *tree = contents ? m_contents->contentsTree : m_data->sceneDataTree;
    // The tree must show the document's own row model, not a copy. The cast gives both branches of
    // the conditional a common type.
    QCOMPARE(tree->itemModel(),
             contents ? static_cast<QStandardItemModel *>(contentsRows(m_scene))
                      : dataRows(m_scene));
    const QModelIndex groupIndex = tree->model()->index(group, 0);
    QVERIFY(tree->isExpanded(groupIndex));
    const QModelIndex index = tree->model()->index(row, 0, groupIndex);
    QVERIFY(index.isValid());
    if (!text.isEmpty())
        QCOMPARE(index.data().toString(), text);
    // A missing picture would give a null image, and two null images compare equal, so the file
    // and the expected image are checked first.
    QVERIFY2(QFile::exists(icon), qPrintable(icon));
    const QImage expected = iconImage(QIcon(icon));
    QVERIFY(!expected.isNull());
    QCOMPARE(iconImage(index.data(Qt::DecorationRole).value<QIcon>()), expected);
}

void TestScenePanels::groupRowsAreHeadings()
{
    SceneDataTree *tree = m_data->sceneDataTree;
    // Wide enough that the trigger panel opening beside the tree leaves the tree as it is.
    m_data->resize(900, 400);
    // The clicks are aimed through visualRect(), which needs the tree laid out and on screen.
    m_data->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_data));
    const QModelIndex trigger = tree->model()->index(0, 0, tree->model()->index(0, 0));
    const QPoint at = tree->visualRect(trigger).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(tree->selectionModel()->selectedIndexes(), QModelIndexList({ trigger }));
    // A group row is a heading, not a selection.
    const QModelIndex group = tree->model()->index(1, 0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(group).center());
    QVERIFY(!tree->selectionModel()->isSelected(group));
}

QTEST_MAIN(TestScenePanels)
#include "tst_scenepanels.moc"
