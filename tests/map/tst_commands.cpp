#include "commandclipboardadd.h"
#include "commandpropinstanceadd.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancedeselect.h"
#include "commandpropinstancelod.h"
#include "commandpropinstancemove.h"
#include "commandpropinstancerotate.h"
#include "commandpropinstanceselectsingle.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneregion.h"
#include "testfiles.h"
#include "tile.h"

#include <memory>

#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {

const QString PackId = QStringLiteral("cmdpack0001");

ruravor::PropDef propDef(const QString &image, int layer, std::initializer_list<int> views)
{
    ruravor::PropDef def;
    def.set_ui_name(image.toStdString());
    def.set_maplayer(ruravor::MapLayer(layer));
    for (int o : views) {
        ruravor::PropView *view = def.add_views();
        view->set_orientation(ruravor::Orientation(o));
        view->mutable_texture()->set_filename(("props/" + image + ".png").toStdString());
        view->mutable_grid_data()->set_width(1);
        view->mutable_grid_data()->set_depth(1);
    }
    return def;
}

// What the user sees of one object: where it stands, how it is turned, its level of detail.
struct Placement
{
    QVector3 position;
    int orientation;
    int lod;
    bool operator==(const Placement &o) const
    {
        return position == o.position && orientation == o.orientation && lod == o.lod;
    }
};

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void editSessionUndoesAndRedoes();
    void deleteUndoKeepsIdsAndReferences();
    void commandsIgnoreAnotherMap();
    void viewlessDefinitionIsNotPlaced();

private:
    QString packPath(const QString &relative) const
    {
        return m_home.path() + QStringLiteral("/packs/Wharf/") + relative;
    }
    MapView *view() const { return m_window->getMapView(); }
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    QMap<int, Placement> placements() const
    {
        QMap<int, Placement> result;
        for (PropInstance *prop : view()->propInstances)
            result.insert(prop->uniqueId, { prop->position, prop->orientation, prop->lod });
        return result;
    }
    QList<int> selectionIds() const
    {
        QList<int> ids;
        for (QGraphicsItem *item : view()->selectedItems)
            ids.append(item->data(36).toInt());
        return ids;
    }
    void select(QGraphicsItem *item)
    {
        m_window->beginUndoMacro(QStringLiteral("Add Selected"));
        m_window->pushUndoCommand(new CommandPropInstanceDeselect);
        m_window->pushUndoCommand(new CommandPropInstanceSelectSingle(item));
        m_window->endUndoMacro();
    }

    QTemporaryDir m_home;
    std::unique_ptr<MainWindow> m_window;
    QUndoStack *m_stack = nullptr;
    ruravor::PropDef m_crate;
};

void TestCommands::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    ruravor::ProjectDef project;
    project.set_project_id(PackId.toStdString());
    project.set_project_name("Wharf");
    project.set_project_version("1.0");
    writeFile(packPath("project.cpack.txt"), textOf(project));
    QDir().mkpath(packPath("art/props"));
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(packPath("art/props/crate.png")));
    m_crate = propDef("crate", ruravor::MAPLAYER_PROPS, { 0, 1, 2, 3 });
    writeFile(packPath("data/props/crate.pb.txt"), textOf(m_crate));

    ruravor::MapDef map;
    for (int x : { 4, 8 }) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name("crate");
        prop->set_orientation(ruravor::ORIENTATION_S);
        prop->mutable_gridpoint()->set_x(float(x));
        prop->mutable_gridpoint()->set_z(float(x));
        prop->mutable_idref()->set_id(QByteArray(24, char('a' + x)).toStdString());
    }
    writeFile(packPath("data/maps/wharf.qvm.txt"), textOf(map));
    writeFile(packPath("data/maps/other.qvm.txt"), textOf(map));

    m_window.reset(new MainWindow(QString()));
    m_window->openContentPack(packPath(QString()).chopped(1), false);
    QCOMPARE(m_window->getActiveProjectId(), PackId);
    m_stack = m_window->findChild<QUndoStack *>();
    QVERIFY(m_stack);
}

void TestCommands::init()
{
    QVERIFY(m_window->openMapWindow(packPath("data/maps/wharf.qvm.txt"), PackId));
    QCOMPARE(view()->propInstances.size(), 2);
    QCOMPARE(scene()->mapView, view());
    m_stack->clear();
}

void TestCommands::cleanup()
{
    m_stack->clear();
    m_window->clearModified();
    m_window->closeMapWindow();
}

void TestCommands::cleanupTestCase()
{
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestCommands::editSessionUndoesAndRedoes()
{
    QList<QMap<int, Placement>> states { placements() };
    QList<QList<int>> selections { selectionIds() };
    auto step = [&] {
        states.append(placements());
        selections.append(selectionIds());
    };

    // Drop a crate at (2, 0, 2); it is selected by the drop's macro as the user sees it.
    m_window->beginUndoMacro(QStringLiteral("Drop Tile"));
    m_window->pushUndoCommand(new CommandPropInstanceDeselect);
    auto *add = new CommandPropInstanceAdd(&m_crate, PackId, QVector3(2, 0, 2), false, nullptr);
    m_window->pushUndoCommand(add);
    m_window->endUndoMacro();
    PropInstance *dropped = view()->propInstances.value(add->createdId);
    QVERIFY(dropped);
    QCOMPARE(dropped->position, QVector3(2, 0, 2));
    step();
    select(dropped->tile);
    step();

    m_window->beginUndoMacro(QStringLiteral("Move Props"));
    m_window->pushUndoCommand(new CommandPropInstanceMove(QVector3(2, 0, 0), false));
    m_window->endUndoMacro();
    QCOMPARE(dropped->position, QVector3(4, 0, 2));
    step();
    m_window->pushUndoCommand(new CommandPropInstanceRotate(1));
    QCOMPARE(dropped->orientation, 1);
    step();
    m_window->pushUndoCommand(new CommandPropInstanceLOD(2));
    QCOMPARE(dropped->lod, 2);
    step();

    view()->copyTiles();
    QCOMPARE(m_window->getPropClipboard()->size(), 1);
    step();
    // Scroll three cells along x, then paste: the copy lands three cells further along x.
    const QVector3 before = view()->getViewCenterGridPosition();
    view()->centerOn(QPointF(MapView::gridToScene(int(before.x) + 3, int(before.z))));
    const QVector3 after = view()->getViewCenterGridPosition();
    view()->pasteTiles();
    QCOMPARE(view()->selectedItems.size(), 1);
    PropInstance *pasted = scene()->getPropInstanceForItem(view()->selectedItems.first());
    QVERIFY(pasted && pasted != dropped);
    QCOMPARE(pasted->position, QVector3(4 + after.x - before.x, 0, 2 + after.z - before.z));
    QCOMPARE(pasted->orientation, 1);
    QCOMPARE(pasted->lod, 2);
    step();

    m_window->pushUndoCommand(new CommandPropInstanceDeleteActive);
    QCOMPARE(view()->propInstances.size(), 3);
    step();

    QCOMPARE(m_stack->text(0), QStringLiteral("Drop Tile"));
    QCOMPARE(m_stack->text(2), QStringLiteral("Move Props"));
    QCOMPARE(m_stack->text(6), QStringLiteral("Paste Tiles"));

    // Undo every step: each state and selection comes back.
    for (int i = states.size() - 2; i >= 0; --i) {
        m_stack->undo();
        QCOMPARE(placements(), states.at(i));
        QCOMPARE(selectionIds(), selections.at(i));
    }
    // Redo every step: the same objects, numbers and places as the first time.
    for (int i = 1; i < states.size(); ++i) {
        m_stack->redo();
        QCOMPARE(placements(), states.at(i));
        QCOMPARE(selectionIds(), selections.at(i));
    }

    QVERIFY(view()->saveMap(QStringLiteral("session"), true));
    std::unique_ptr<ruravor::MapDef> saved(
        MainWindow::loadMapDef(packPath("data/maps/session.qvm.txt"), ContentPackLocation()));
    QVERIFY(saved);
    QCOMPARE(saved->props_size(), 3);
    int turned = 0;
    for (const ruravor::PropInstance &prop : saved->props())
        turned += prop.orientation() == ruravor::ORIENTATION_E && prop.lod() == 2 ? 1 : 0;
    QCOMPARE(turned, 1);
}

void TestCommands::deleteUndoKeepsIdsAndReferences()
{
    PropInstance *first = view()->propInstances.first();
    const int uid = first->uniqueId;
    const std::string idRef = first->instanceData->idref().id();
    // A teleporter that leads to a region deleted along with the prop.
    SceneRegion *target = scene()->addRegion(QVector3(1, 0, 1), nullptr, false);
    QVERIFY(target);
    const QString regionIdRef = target->idRef;
    const int regionUid = target->uniqueId;

    select(first->tile);
    // Both the tile and its badge selected, then the region: each object goes once.
    view()->selectedItems.append(first->tile->getBadge());
    view()->selectedItems.append(target->anchorItem);
    m_window->pushUndoCommand(new CommandPropInstanceDeleteActive);
    QVERIFY(!view()->propInstances.contains(uid));
    QVERIFY(!scene()->findRegion(regionIdRef));

    m_stack->undo();
    PropInstance *restored = view()->propInstances.value(uid);
    QVERIFY(restored);
    QCOMPARE(restored->instanceData->idref().id(), idRef);
    SceneRegion *back = scene()->findRegion(regionIdRef);
    QVERIFY(back);
    QCOMPARE(back->uniqueId, regionUid);
    QCOMPARE(selectionIds(), (QList<int> { uid, regionUid }));

    // The selection step made before the deletion still finds the object.
    m_stack->undo();
    m_stack->redo();
    QCOMPARE(selectionIds(), QList<int> { uid });

    QVERIFY(view()->saveMap(QStringLiteral("restored"), true));
    std::unique_ptr<ruravor::MapDef> saved(
        MainWindow::loadMapDef(packPath("data/maps/restored.qvm.txt"), ContentPackLocation()));
    QVERIFY(saved);
    bool found = false;
    for (const ruravor::PropInstance &prop : saved->props())
        found = found || prop.idref().id() == idRef;
    QVERIFY(found);
}

void TestCommands::commandsIgnoreAnotherMap()
{
    PropInstance *first = view()->propInstances.first();
    select(first->tile);
    m_window->pushUndoCommand(new CommandPropInstanceMove(QVector3(1, 0, 0), false));
    m_window->pushUndoCommand(new CommandPropInstanceRotate(3));
    m_window->pushUndoCommand(new CommandClipboardAdd);
    m_window->pushUndoCommand(new CommandPropInstanceDeleteActive);

    // Map B opens in its place; undo and redo everything there.
    m_window->closeMapWindow();
    m_window->clearModified();
    QVERIFY(m_window->openMapWindow(packPath("data/maps/other.qvm.txt"), PackId));
    const QMap<int, Placement> other = placements();
    while (m_stack->canUndo())
        m_stack->undo();
    while (m_stack->canRedo())
        m_stack->redo();
    QCOMPARE(placements(), other);
    QVERIFY(view()->selectedItems.isEmpty());
}

void TestCommands::viewlessDefinitionIsNotPlaced()
{
    ruravor::PropDef hollow;
    hollow.set_ui_name("hollow");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot place"));
    m_window->pushUndoCommand(
        new CommandPropInstanceAdd(&hollow, PackId, QVector3(1, 0, 1), false, nullptr));
    QCOMPARE(view()->propInstances.size(), 2);
    m_stack->undo();
    m_stack->redo();
    QCOMPARE(view()->propInstances.size(), 2);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
