// Whatever takes a prop, an actor or a region out of the scene, with it selected on the map and
// shown in the Properties dock: the map and the dock let go of it as the scene's model tells
// them, and nothing they show afterwards is an object that went. Under the sanitizer a freed
// object still drawn, hovered or shown is a failure of its own.
#include "appfixtures.h"
#include "dialogscript.h"
#include "documentcontroller.h"
#include "examplestorywindow.h"
#include "mainwindow.h"
#include "mapitemkeys.h"
#include "mapselection.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "qtvariantpropertymanager.h"
#include "regiondata.h"
#include "regionitems.h"
#include "ruravor.pb.h"
#include "sceneactorlist.h"
#include "scenecontentsview.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenetreeview.h"
#include "testfiles.h"
#include "tile.h"

#include <QComboBox>
#include <QDialog>
#include <QGraphicsItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QSet>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUndoStack>
#include <QtTest>

// The home folder is set up once, but init() copies the example packs afresh for every test and
// every data row, and cleanup() closes the window. Each run may therefore wreck its scene freely.
// The tests open the window themselves with openWindow().
class TestFreedObjects : public QObject, protected ExampleStoryWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void removalLeavesNothingFreedOnShow_data();
    void removalLeavesNothingFreedOnShow();
    void propBackFromTheHistoryIsShownAgain();
    void tilesFreedTogetherLeaveTheRestAsItWas();

private:
    PropInstance *mapProp(const QString &definition) const;
    // Selects the object of the item with a click, as a user does; false when the dock does not
    // show it then.
    bool selectAndShow(QGraphicsItem *item, const void *object);
    // What the map or the dock shows that the scene's model does not hold: empty when nothing.
    QString shownButGone() const;
};

void TestFreedObjects::initTestCase()
{
    setUpHome();
}

void TestFreedObjects::init()
{
    copyExamples();
}

void TestFreedObjects::cleanup()
{
    closeWindow();
}

// Gives the first placed prop with this definition name, or null when there is none. The pointer
// is good only while the scene holds the prop, so the tests keep the id where they need it after a
// removal.
PropInstance *TestFreedObjects::mapProp(const QString &definition) const
{
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
        if (prop->instanceData() && prop->instanceData()->name() == definition.toStdString())
            return prop;
    }
    return nullptr;
}

// A null item gives false and not a crash, so callers can pass the result of a lookup straight in.
// Besides the dock naming the object, exactly one item must be selected and the property list must
// not be empty.
bool TestFreedObjects::selectAndShow(QGraphicsItem *item, const void *object)
{
    if (!item)
        return false;
    click(pointOf(item));
    return view()->selectedItems().size() == 1 && dock()->isShowing(object)
        && !dock()->variantManager()->properties().isEmpty();
}

// Collects the addresses of all that the model holds now, then looks for anything on show that is
// not among them. Findings are gathered and joined, so one failure names everything left over. An
// empty string is the good result.
QString TestFreedObjects::shownButGone() const
{
    // Compared by address only: a freed object is never followed here.
    SceneModel *model = scene()->sceneModel();
    QSet<const void *> held;
    for (PlacedObject *object : model->placedObjects())
        held.insert(object);
    for (SceneObjectKind kind :
         { SceneObjectKind::Region, SceneObjectKind::Route, SceneObjectKind::RouteNode }) {
        for (SceneObject *object : model->objects(kind))
            held.insert(object);
    }
    QStringList gone;
    // There may be no map view; the dock is still checked then.
    if (MapView *map = view()) {
        const QList<QGraphicsItem *> items = map->mapScene()->items();
        for (const QGraphicsItem *item : items) {
            const void *owner = MapItemKeys::owner(item);
            // Items without an owner belong to no object and are passed over. Hidden ones are too,
            // since a deleted prop's tile stays in the scene, invisible, for as long as the
            // history can bring it back.
            if (owner && item->isVisible() && !held.contains(owner))
                gone << QStringLiteral("an item drawn for an object that went");
        }
        for (const QGraphicsItem *item : map->selectedItems()) {
            // Stricter than the check above: a selected item without an owner counts as well,
            // because null is never in the set.
            if (!held.contains(MapItemKeys::owner(item)))
                gone << QStringLiteral("a selected item of an object that went");
        }
        if (map->hoverItem() && !held.contains(MapItemKeys::owner(map->hoverItem())))
            gone << QStringLiteral("the hover on an object that went");
        for (const MapObjectRef &object : map->selection()->objects()) {
            // The selection keeps numbers and not pointers. Regions and routes are looked up by
            // kind and number, props and actors by number alone, so a number is stale only when
            // both lookups fail.
            if (!model->object(object.kind, object.id) && !model->placedObject(object.id))
                gone << QStringLiteral("a selected number the scene does not hold");
        }
    }
    // A page of an object is never left showing without it.
    const int page = dock()->pageKind();
    // The dock still holds the object that its current page is for.
    const bool kept = (page == PropertyBrowser::PropPage && dock()->selectedPropInstance())
        || (page == PropertyBrowser::RegionPage && dock()->selectedRegion())
        || (page == PropertyBrowser::PatrolRoutePage && dock()->activePatrolRoute());
    const bool objectPage = page == PropertyBrowser::PropPage || page == PropertyBrowser::RegionPage
        || page == PropertyBrowser::PatrolRoutePage;
    // An object page with no properties in it shows nothing and is allowed. Only a filled page
    // without its object is reported.
    if (objectPage && !kept && !dock()->variantManager()->properties().isEmpty())
        gone << QStringLiteral("a page of an object the dock no longer holds");
    return gone.join(QStringLiteral(", "));
}

// Fifteen rows: eight ways to lose a prop, four for an actor and three for a region. The removal
// text is also what the test branches on, so a row added here needs a branch there, or it ends in
// the QFAIL.
void TestFreedObjects::removalLeavesNothingFreedOnShow_data()
{
    QTest::addColumn<QString>("object"); // "prop", "actor" or "region"
    QTest::addColumn<QString>("removal");
    for (const char *removal :
         { "Delete", "Cut", "Undo of its drop", "Undo of its paste", "Redo of its delete",
           "scene opened again", "map changed on disk", "New Scene" })
        QTest::addRow("prop, %s", removal) << "prop" << removal;
    for (const char *removal :
         { "Delete", "Clear Scene Data", "Scene Contents Delete", "Redo of its delete" })
        QTest::addRow("actor, %s", removal) << "actor" << removal;
    for (const char *removal : { "Delete", "Undo of its creation", "Clear Scene Data" })
        QTest::addRow("region, %s", removal) << "region" << removal;
}

void TestFreedObjects::removalLeavesNothingFreedOnShow()
{
    QFETCH(QString, object);
    QFETCH(QString, removal);
    openWindow();
    // Starts from an empty history, so that an Undo further down can only take back a step made by
    // this test.
    stack()->clear();

    // The object, selected on the map and shown in the dock.
    const void *shown = nullptr;
    int id = 0;
    // Looks the object up by its number each time and does not reuse the old pointer, as the "Redo
    // of its delete" case calls this again after an Undo. It also refreshes shown, which the
    // checks at the end compare against.
    const auto showIt = [&]() -> bool {
        QGraphicsItem *item = nullptr;
        if (object == "region") {
            const RegionItems *items = view()->regionItems(id);
            item = items ? items->anchorItem : nullptr;
            shown = scene()->sceneModel()->region(id);
        } else {
            item = view()->tileFor(id);
            shown = scene()->sceneModel()->placedObject(id);
        }
        return selectAndShow(item, shown);
    };
    if (object == "prop") {
        if (removal == "Undo of its drop") {
            const QString family = "barrel";
            // A dragged asset is named by its pack's id and its own name, joined by "||".
            const QString asset =
                ProjectFileIndex::instance()->getProjectFile(family + ".pb").packId + "||" + family;
            dropAsset(view()->viewport(), asset, cellPoint(9, 8));
            PropInstance *dropped = nullptr;
            for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
                // The drop returns no object, so the new prop is found by where it stands: the
                // cell (9, 8) is the position (9, 0, 8), with the height in the middle.
                if (prop->position() == QVector3(9, 0, 8))
                    dropped = prop;
            }
            QVERIFY(dropped);
            id = dropped->uniqueId();
        } else if (removal == "Undo of its paste") {
            QVERIFY(
                selectAndShow(view()->tileFor(mapProp("barrel")->uniqueId()), mapProp("barrel")));
            windowAction(*m_window, "actionCopy")->trigger();
            QTest::mouseMove(view()->viewport(), cellPoint(9, 8));
            windowAction(*m_window, "actionPaste")->trigger();
            // Neither selecting nor copying makes a step, so the Undo later takes back the paste
            // and nothing else.
            QCOMPARE(stack()->count(), 1);
            const QList<MapObjectRef> pasted = view()->selection()->objects();
            QCOMPARE(pasted.size(), 1);
            id = pasted.first().id;
            // The copy must have a number of its own; otherwise the test would be watching the
            // original, which the Undo leaves in place.
            QVERIFY(id != mapProp("barrel")->uniqueId());
        } else {
            id = mapProp("barrel")->uniqueId();
        }
    } else if (object == "actor") {
        id = scene()->actors().getActorAt(1)->uniqueId();
    } else {
        auto *contents = m_window->findChild<SceneContentsView *>();
        QVERIFY(contents);
        QTest::mouseMove(view()->viewport(), cellPoint(6, 6));
        contents->findChild<QAction *>("actionCreate_Region")->trigger();
        const QList<int> &regions = scene()->sceneModel()->order(SceneObjectKind::Region);
        QVERIFY(!regions.isEmpty());
        // The region just created is the last in the model's order.
        id = regions.last();
        // For the Undo case the creation has to stay in the history, as it is the step to be
        // undone. The other cases start with an empty one.
        if (removal != "Undo of its creation")
            stack()->clear();
    }
    QVERIFY(showIt());
    // Nothing stale is on show before the removal, so whatever the same check finds afterwards was
    // left by the removal.
    QCOMPARE(shownButGone(), QString());

    // Presses Delete on the map with a script ready to answer Yes, should the window ask for
    // confirmation.
    const auto deleteOnMap = [&] {
        DialogScript sure({ DialogScript::press("Yes") });
        QTest::keyClick(view()->viewport(), Qt::Key_Delete);
    };
    if (removal == "Delete") {
        deleteOnMap();
    } else if (removal == "Cut") {
        windowAction(*m_window, "actionCut")->trigger();
    } else if (removal.startsWith("Undo of its")) {
        // Covers the drop, the paste and the creation: in each the step to undo is the last one
        // made.
        windowAction(*m_window, "actionUndo")->trigger();
    } else if (removal == "Redo of its delete") {
        deleteOnMap();
        windowAction(*m_window, "actionUndo")->trigger();
        // Back as it was: the user shows it again, then takes the delete again.
        QVERIFY(showIt());
        windowAction(*m_window, "actionRedo")->trigger();
    } else if (removal == "scene opened again") {
        DialogScript open({ [](QWidget *dialog) {
            auto *files = dialog->findChild<QComboBox *>("fileDropdown");
            // Without a file box the row is -1, and the dialog is accepted with the choice it came
            // with.
            const int row = files ? files->findText("dockside", Qt::MatchContains) : -1;
            if (row >= 0)
                files->setCurrentIndex(row);
            qobject_cast<QDialog *>(dialog)->accept();
        } });
        windowAction(*m_window, "actionOpen_Scene")->trigger();
        QCOMPARE(open.shown(), 1);
    } else if (removal == "map changed on disk") {
        const QString map = story() + "/data/maps/dockside.qvm.txt";
        QByteArray text = readFile(map);
        QVERIFY(text.contains("A stretch of quay"));
        // Changes only the map's description. The props in the file stay the same, yet the objects
        // built from the old text have to be replaced.
        text.replace("A stretch of quay", "Their quay");
        QVERIFY(writeFile(map, text));
        QTest::qWait(50);
        // Asks for the check directly, so the test does not depend on when a file watcher would
        // report the change.
        DocumentController::instance()->checkFiles();
        ruravor::MapDef written;
        scene()->sceneMap()->writeMapDef(&written, false);
        // Shows that the new text was really taken in, and that the checks below look at a map
        // that was read again.
        QVERIFY(QString::fromStdString(written.description()).startsWith("Their quay"));
    } else if (removal == "New Scene") {
        DialogScript script({ DialogScript::press("Create New Map") });
        windowAction(*m_window, "actionNew_Scene")->trigger();
        QCOMPARE(script.shown(), 1);
    } else if (removal == "Clear Scene Data") {
        DialogScript sure({ DialogScript::press("Yes") });
        windowAction(*m_window, "actionClear_Scene_Data")->trigger();
        QCOMPARE(sure.shown(), 1);
    } else if (removal == "Scene Contents Delete") {
        auto *contents = m_window->findChild<SceneContentsView *>();
        QVERIFY(contents);
        QStandardItem *actors = sceneGroup(scene(), SceneDataKind::Actor);
        // The label is worked out while the actor still exists; after the delete, shown may only
        // be compared.
        const QString label =
            scene()->actors().actorLabel(static_cast<const PropInstance *>(shown));
        QStandardItem *row = nullptr;
        // The row's text may go on after the label, so only its beginning is compared. A missing
        // group skips the loop, and the check on row then fails.
        for (int i = 0; actors && i < actors->rowCount(); ++i) {
            if (actors->child(i)->text().startsWith(label))
                row = actors->child(i);
        }
        QVERIFY(row);
        contents->selectItem(row);
        DialogScript sure({ DialogScript::press("Yes") });
        contents->findChild<QAction *>("actionDelete_Item")->trigger();
        QCOMPARE(sure.shown(), 1);
    } else {
        QFAIL(qPrintable("no removal " + removal));
    }
    QVERIFY(view());
    // After a reload another object may carry the same number, so the number may be free or belong
    // to a different object. From here on shown is an address to compare and must not be followed.
    if (object == "region")
        QVERIFY(!scene()->sceneModel()->region(id) || scene()->sceneModel()->region(id) != shown);
    else
        QVERIFY(!scene()->sceneModel()->placedObject(id)
                || scene()->sceneModel()->placedObject(id) != shown);
    QCOMPARE(shownButGone(), QString());
    QVERIFY(!dock()->isShowing(shown));

    // The history lets go of what it held: what it frees was on show nowhere.
    stack()->clear();
    QCOMPARE(shownButGone(), QString());
    // Drawn, hovered and clicked where it stood, and another step taken.
    view()->viewport()->grab();
    const QPoint where = cellPoint(3, 4);
    click(where);
    QCOMPARE(shownButGone(), QString());
    const QString family = "crate";
    // A new step on the emptied history, which changes the scene and the map once more after the
    // object has been freed.
    dropAsset(view()->viewport(),
              ProjectFileIndex::instance()->getProjectFile(family + ".pb").packId + "||" + family,
              cellPoint(2, 2));
    view()->viewport()->grab();
    QCOMPARE(shownButGone(), QString());
}

// The tile a delete hides comes back with the prop's Undo, still the prop's, and is freed as
// the history lets go of the prop.
void TestFreedObjects::propBackFromTheHistoryIsShownAgain()
{
    openWindow();
    stack()->clear();
    PropInstance *barrel = mapProp("barrel");
    QVERIFY(barrel);
    const int id = barrel->uniqueId();
    // Compared by count, not by address: a freed prop's address may be a new prop's.
    const auto hiddenTiles = [this] {
        int count = 0;
        const QList<QGraphicsItem *> items = view()->mapScene()->items();
        for (const QGraphicsItem *item : items)
            count += item->type() == Tile::Type && !item->parentItem() && !item->isVisible();
        return count;
    };
    // Both counts are taken before anything is selected, and the later ones are measured against
    // them, as the scene may hold hidden tiles of its own.
    const int hidden = hiddenTiles();
    const int tiles = int(view()->mapScene()->items().size());
    QVERIFY(selectAndShow(view()->tileFor(id), barrel));
    DialogScript sure({ DialogScript::press("Yes") });
    QTest::keyClick(view()->viewport(), Qt::Key_Delete);
    // The map no longer gives a tile for the prop, although the tile is still in the scene: one
    // more hidden tile than before.
    QVERIFY(!view()->tileFor(id));
    QCOMPARE(hiddenTiles(), hidden + 1);
    windowAction(*m_window, "actionUndo")->trigger();
    // Undo puts back the very same object and not a copy, so the barrel pointer is good again.
    QCOMPARE(scene()->sceneModel()->placedObject(id), barrel);
    QVERIFY(view()->tileFor(id));
    QCOMPARE(view()->tileFor(id)->owner, barrel);
    // The same number of items as at the start: the hidden tile was shown again and no second one
    // was made beside it.
    QCOMPARE(int(view()->mapScene()->items().size()), tiles);
    QCOMPARE(hiddenTiles(), hidden);

    // Deleted again, then freed with the history: the next step leaves none of its items.
    QVERIFY(selectAndShow(view()->tileFor(id), barrel));
    windowAction(*m_window, "actionRedo")->trigger();
    QCOMPARE(hiddenTiles(), hidden + 1);
    stack()->clear();
    // The hidden tile goes as soon as the history is cleared, without waiting for another step.
    QCOMPARE(hiddenTiles(), hidden);
    const QString family = "crate";
    dropAsset(view()->viewport(),
              ProjectFileIndex::instance()->getProjectFile(family + ".pb").packId + "||" + family,
              cellPoint(2, 2));
    // The drop is the only step, so nothing of the deleted barrel is left in the history.
    QCOMPARE(stack()->count(), 1);
    QCOMPARE(hiddenTiles(), hidden);
    QCOMPARE(shownButGone(), QString());
}

// Tiles the history frees together go in one pass that moves the selection's outlines aside:
// what stays on the map is as it was, outlines included.
void TestFreedObjects::tilesFreedTogetherLeaveTheRestAsItWas()
{
    openWindow();
    stack()->clear();
    QList<QGraphicsItem *> doomed;
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
        // Takes the first two of the four props, so that the history will free more than one tile
        // at a time while two props stay.
        if (doomed.size() < 2)
            doomed.append(view()->tileOf(prop));
    }
    QCOMPARE(doomed.size(), 2);
    view()->selectItems(doomed);
    DialogScript sure({ DialogScript::press("Yes") });
    QTest::keyClick(view()->viewport(), Qt::Key_Delete);
    QCOMPARE(view()->sceneMap()->propInstances().size(), 2);
    // Outlines made after the hidden tiles, so that they stand after them in the scene.
    PropInstance *kept = view()->sceneMap()->propInstances().first();
    QVERIFY(selectAndShow(view()->tileOf(kept), kept));
    const QList<QGraphicsLineItem *> outlines = view()->selectionOutlines();
    QVERIFY(!outlines.isEmpty());
    // The lines are copied by value, because the outline items themselves could be moved or
    // changed by the clearing.
    QList<QLineF> lines;
    for (const QGraphicsLineItem *line : outlines)
        lines.append(line->line());
    // Everything that has to survive, listed while the two hidden tiles are still in the scene.
    // Parts of a doomed tile are recognised by their top-level item and left out as well. After
    // the clearing, doomed holds freed pointers and is not used again.
    QSet<QGraphicsItem *> staying;
    for (QGraphicsItem *item : view()->mapScene()->items()) {
        if (!doomed.contains(item) && !doomed.contains(item->topLevelItem()))
            staying.insert(item);
    }

    stack()->clear();
    const QList<QGraphicsItem *> left = view()->mapScene()->items();
    // Compared as sets, since the order of the items does not matter here. Equal sets mean that
    // nothing else was removed and nothing new was added.
    QCOMPARE(QSet<QGraphicsItem *>(left.cbegin(), left.cend()), staying);
    // The same outline items in the same order, not new ones drawn to look alike.
    QCOMPARE(view()->selectionOutlines(), outlines);
    for (qsizetype i = 0; i < outlines.size(); ++i) {
        // The outlines were out of the way during the pass, so each is checked to be back in the
        // scene, visible and with its old line.
        QCOMPARE(outlines.at(i)->scene(), view()->mapScene());
        QVERIFY(outlines.at(i)->isVisible());
        QCOMPARE(outlines.at(i)->line(), lines.at(i));
    }
    QCOMPARE(view()->selectedItems(), QList<QGraphicsItem *> { view()->tileOf(kept) });
    view()->viewport()->grab();
    QCOMPARE(shownButGone(), QString());
}

QTEST_MAIN(TestFreedObjects)
#include "tst_freedobjects.moc"
