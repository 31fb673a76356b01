/*
 * Drives the prop canvas inside a real PropEditor with synthetic mouse and wheel events, then
 * checks the scene items and the flag words that result. Before each test, init() rebuilds a
 * six-cell definition in m_def and openEditor() hands it to a new document, so edits from one test
 * don't reach the next. Input goes to the canvas viewport in viewport coordinates, which
 * viewportPointOf() derives from a tile's scene position. Results are read back from two sides:
 * tints and icons from the scene, flags from the document.
 */
#include "propdefdocument.h"
#include "propeditor.h"
#include "propmapview.h"
#include "ruravor.pb.h"

#include <QGraphicsColorizeEffect>
#include <QGraphicsItemGroup>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QtTest>

// The prop view canvas, in a prop editor whose north view has a 2 x 3 footprint.
class TestPropMapView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newCanvas();
    void flagModes_data();
    void flagModes();
    void centring();
    void wheelZoom();
    void cellsAndIcons();
    void hoverAndPaint();
    void dragPaintsThePreviousCell();
    void shortFlagMapIsPadded();
    void refreshForgetsTheHoveredCell();

private:
    // Looked up afresh on each call, because m_editor is replaced between tests and once within
    // shortFlagMapIsPadded(); a pointer kept across that would dangle.
    PropMapView *canvas() const { return m_editor->findChild<PropMapView *>("northView"); }
    QPoint viewportPointOf(int cell) const;
    void moveTo(const QPoint &point);
    // Opens the editor over a new document holding m_def; the edits land in the document.
    void openEditor();
    // This is the document's definition, not m_def: painting shows up here, while m_def keeps the
    // starting values.
    ruravor::PropDef &definition() const { return *m_editor->document()->mutableDefinition(); }
    QColor tintOf(int cell) const;
    QList<int> flags() const;

    // Only the seed for the next openEditor(). Changing it while an editor is open has no effect
    // on the flags that flags() reads.
    ruravor::PropDef m_def;
    // Owns the editor and, through the Qt parent set in openEditor(), the document as well.
    std::unique_ptr<PropEditor> m_editor;
};

void TestPropMapView::init()
{
    // Qt Test runs all test functions on one object, so the view added for the previous test has
    // to go before a new one is added.
    m_def.Clear();
    ruravor::PropView *view = m_def.add_views();
    view->set_orientation(ruravor::ORIENTATION_N);
    ruravor::GridData *grid = view->mutable_grid_data();
    grid->set_width(2);
    grid->set_depth(3);
    // One word per cell, in cell order. The bits are 1 impassable, 2 opaque, 4 half opaque, 8
    // impenetrable and 16 half penetrable, so cells 1 to 5 carry one flag each and cell 0 none.
    for (const int flag : { 0, 1, 2, 4, 8, 16 })
        grid->add_flagmap(flag);
    openEditor();
    // A move to where the pointer already is reaches no one: start from a corner.
    QTest::mouseMove(canvas()->viewport(), QPoint(1, 1));
}

void TestPropMapView::openEditor()
{
    // The document is created first because the editor's constructor takes it, and is parented
    // afterwards so that m_editor.reset() deletes it too.
    auto *document = new PropDefDocument;
    document->setNew(m_def);
    m_editor = std::make_unique<PropEditor>(document, nullptr);
    document->setParent(m_editor.get());
    m_editor->resize(1366, 848);
    m_editor->show();
    // The tests map tiles to viewport points and send mouse events there, which needs a window
    // that is shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
}

void TestPropMapView::cleanup()
{
    m_editor.reset();
}

QPoint TestPropMapView::viewportPointOf(int cell) const
{
    // A tile's position is relative to tilesItem, so the parent's position is added to get scene
    // coordinates. The child index is the cell index, the same one that flags() uses.
    const QGraphicsItem *tile = canvas()->tilesItem->childItems().at(cell);
    return canvas()->mapFromScene(tile->pos() + canvas()->tilesItem->pos());
}

void TestPropMapView::moveTo(const QPoint &point)
{
    QTest::mouseMove(canvas()->viewport(), point);
}

QColor TestPropMapView::tintOf(int cell) const
{
    // A tile without an effect gives an invalid QColor, which is how the tests recognise a cell
    // with no tint.
    const auto *effect = qobject_cast<QGraphicsColorizeEffect *>(
        canvas()->tilesItem->childItems().at(cell)->graphicsEffect());
    return effect ? effect->color() : QColor();
}

QList<int> TestPropMapView::flags() const
{
    const ruravor::GridData &grid = definition().views(0).grid_data();
    return QList<int>(grid.flagmap().begin(), grid.flagmap().end());
}

void TestPropMapView::newCanvas()
{
    PropMapView fresh;
    QCOMPARE(fresh.sceneRect(), QRectF(-250, -250, 500, 500));
    QCOMPARE(fresh.currentCenter, QPointF(0, 0));
    QCOMPARE(fresh.backgroundBrush().color(), QColor(90, 90, 90));
    QCOMPARE(fresh.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(fresh.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(fresh.getScene()->items().isEmpty());
    QVERIFY(fresh.acceptDrops());
}

void TestPropMapView::flagModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    // 10 is opaque (2) plus impenetrable (8). Half opaque replaces opaque, 2 becoming 4, and the
    // penetration bit stays: 4 + 8 = 12.
    QTest::newRow("half opaque on opaque, impenetrable") << 3 << 10 << 12;
    QTest::newRow("passable on all") << 0 << 31 << 30;
    // Transparent clears both sight bits: 31 - 2 - 4 = 25.
    QTest::newRow("transparent on all") << 2 << 31 << 25;
    // Penetrable clears both penetration bits: 31 - 8 - 16 = 7.
    QTest::newRow("penetrable on all") << 5 << 31 << 7;
    QTest::newRow("impenetrable on half") << 7 << 16 << 8;
    QTest::newRow("half penetrable on impenetrable") << 6 << 8 << 16;
    QTest::newRow("impassable on nothing") << 1 << 0 << 1;
    // 5 is half opaque (4) plus impassable (1). The full sight bit pushes out the half one and
    // passability is kept: 2 + 1 = 3.
    QTest::newRow("opaque on half opaque, impassable") << 4 << 5 << 3;
    QTest::newRow("transparent on half opaque, impassable") << 2 << 5 << 1;
    // A mode outside 0 to 7 hands the value back unchanged.
    QTest::newRow("unknown mode") << 9 << 31 << 31;
}

void TestPropMapView::flagModes()
{
    QFETCH(int, mode);
    QFETCH(int, value);
    QFETCH(int, expected);
    QCOMPARE(PropMapView::applyFlagMode(value, mode), expected);
}

void TestPropMapView::centring()
{
    PropMapView *view = canvas();
    // The whole rectangle visible: a point outside it centres the rectangle.
    view->resetTransform();
    // At 0.2 the 500-unit scene rectangle takes only 100 pixels, so it fits in the view and the
    // requested point is ignored.
    view->scale(0.2, 0.2);
    view->setCenter(QPointF(400, 0));
    QCOMPARE(view->currentCenter, QPointF(0, 0));
    // Only part of it visible: each coordinate is held at its edge.
    view->resetTransform();
    // At 4 the rectangle spans 2000 pixels, more than the view shows. It ends at 250 either way,
    // so x = 400 is held at 250 and -300 at -250.
    view->scale(4, 4);
    view->setCenter(QPointF(400, 0));
    QCOMPARE(view->currentCenter, QPointF(250, 0));
    view->setCenter(QPointF(-300, 300));
    QCOMPARE(view->currentCenter, QPointF(-250, 250));
    view->setCenter(QPointF(10, -20));
    QCOMPARE(view->currentCenter, QPointF(10, -20));
}

void TestPropMapView::wheelZoom()
{
    PropMapView *view = canvas();
    const QPoint middle = view->viewport()->rect().center();
    const auto wheel = [&](int delta) {
        QWheelEvent event(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    };
    const qreal start = view->transform().m11();
    // The smallest delta gives a full step of 1.15: only the sign counts, not the size.
    wheel(1);
    QVERIFY(qFuzzyCompare(view->transform().m11(), start * 1.15));
    wheel(720); // one step, whatever the delta
    QVERIFY(qFuzzyCompare(view->transform().m11(), start * 1.15 * 1.15));
    for (int i = 0; i < 10; ++i)
        wheel(120);
    // Twelve steps in have been made (1 + 1 + 10). Half of these twelve events carry a delta of 0,
    // and the scale still returns to its start, so a zero delta counts as a step out.
    for (int i = 0; i < 12; ++i)
        wheel(i % 2 ? -120 : 0);
    QVERIFY(qFuzzyCompare(view->transform().m11(), start));
}

void TestPropMapView::cellsAndIcons()
{
    PropMapView *view = canvas();
    QVERIFY(view->tilesItem && view->gridData);
    const QList<QGraphicsItem *> cells = view->tilesItem->childItems();
    // 2 x 3 cells. The index runs along the depth first, x * 3 + y: cell (1, 1) is 3 + 1 = 4.
    QCOMPARE(cells.size(), 6);
    // Child 4 is cell (1, 1) and child 2 is cell (0, 2).
    QCOMPARE(cells.at(4)->pos(), QPointF(0, 40));
    QCOMPARE(cells.at(2)->pos(), QPointF(80, 40));
    QCOMPARE(view->flagIcons.size(), 6);
    // Cell 1 is impassable: red; the others carry no tint.
    QCOMPARE(tintOf(1), QColor(192, 0, 0, 255));
    QVERIFY(!tintOf(0).isValid());
    // flagIcons is keyed by the tile item. Each group sits at its tile's scene position and holds
    // two icons, sight first and penetration second.
    for (int i = 0; i < 6; ++i) {
        QGraphicsItem *group = view->flagIcons.value(cells.at(i));
        QVERIFY(group);
        QCOMPARE(group->zValue(), 5.0);
        QCOMPARE(group->pos(), cells.at(i)->pos() + view->tilesItem->pos());
        QCOMPARE(group->childItems().size(), 2);
    }
    // Icons by flag: cell 2 opaque, cell 3 half opaque, cell 4 impenetrable.
    const auto iconOf = [&](int cell, int which) {
        const auto *item = static_cast<QGraphicsPixmapItem *>(
            view->flagIcons.value(cells.at(cell))->childItems().at(which));
        return item->pixmap().toImage();
    };
    // QImage comparison also looks at the pixel format, so the resource is converted to the format
    // of the pixmap's image first.
    QCOMPARE(iconOf(2, 0),
             QImage(":images/resources/iconEyeClosed.png").convertToFormat(iconOf(2, 0).format()));
    QCOMPARE(iconOf(3, 0),
             QImage(":images/resources/eye-half.png").convertToFormat(iconOf(3, 0).format()));
    QCOMPARE(iconOf(0, 0),
             QImage(":images/resources/eye.png").convertToFormat(iconOf(0, 0).format()));
    QCOMPARE(
        iconOf(4, 1),
        QImage(":images/resources/iconImpenetrable.png").convertToFormat(iconOf(4, 1).format()));
    QCOMPARE(
        iconOf(5, 1),
        QImage(":images/resources/iconPenetrableHalf.png").convertToFormat(iconOf(5, 1).format()));
    QCOMPARE(iconOf(0, 1),
             QImage(":images/resources/iconPenetrable.png").convertToFormat(iconOf(0, 1).format()));
}

void TestPropMapView::hoverAndPaint()
{
    PropMapView *view = canvas();
    // Taken before any hover, as the baseline for the check at the end that redrawing adds no
    // items.
    const int itemsBefore = view->getScene()->items().size();
    moveTo(viewportPointOf(4));
    QCOMPARE(view->hoverIndex, 4);
    QCOMPARE(tintOf(4), QColor(192, 0, 0, 255)); // passable: red while hovered
    moveTo(viewportPointOf(1));
    QCOMPARE(view->hoverIndex, 1);
    QCOMPARE(tintOf(1), QColor(0, 0, 210, 255)); // impassable: blue
    QCOMPARE(tintOf(4), QColor()); // the old hover is gone
    // 41 scene units right of a centre, level with it, is outside that diamond.
    const QPointF centre = view->tilesItem->childItems().at(4)->pos() + view->tilesItem->pos();
    // Tiles 4 and 2 are at the same height and 80 units apart, so the border lies at 40 and 41 is
    // just past it.
    moveTo(view->mapFromScene(centre + QPointF(41 * 1.0, 0)));
    QVERIFY(view->hoverIndex != 4);

    // Impassable brush, click on cell 0: painted, redrawn alone with its tint.
    m_editor->gridFlagBrush = 1;
    moveTo(viewportPointOf(0));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, viewportPointOf(0));
    QCOMPARE(flags(), QList<int>({ 1, 1, 2, 4, 8, 16 }));
    // The resting colour for an impassable cell, red, and not the blue of a hovered one, although
    // the pointer is still on the cell.
    QCOMPARE(tintOf(0), QColor(192, 0, 0, 255));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, viewportPointOf(0));
    // Moves redraw the icons in place: no icon group piles up.
    for (int i = 0; i < 20; ++i)
        moveTo(viewportPointOf(i % 6));
    QCOMPARE(view->getScene()->items().size(), itemsBefore);
    QCOMPARE(view->flagIcons.size(), 6);
}

void TestPropMapView::dragPaintsThePreviousCell()
{
    PropMapView *view = canvas();
    m_editor->gridFlagBrush = 4; // opaque
    moveTo(viewportPointOf(0));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, viewportPointOf(0));
    QCOMPARE(flags().at(0), 2);
    // The first move inside cell 3 paints cell 0 again; cell 3 from the second move on.
    moveTo(viewportPointOf(3));
    QCOMPARE(flags().at(3), 4);
    // One pixel further is still in cell 3 but is a new position, so a second move event is
    // delivered and the cell is painted: 4 becomes 2.
    moveTo(viewportPointOf(3) + QPoint(1, 0));
    QCOMPARE(flags().at(3), 2);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, viewportPointOf(3));
    QCOMPARE(flags(), QList<int>({ 2, 1, 2, 2, 8, 16 }));
}

void TestPropMapView::shortFlagMapIsPadded()
{
    // A view whose flag map holds one word for six cells: the others read 0.
    m_editor.reset();
    m_def.mutable_views(0)->mutable_grid_data()->clear_flagmap();
    m_def.mutable_views(0)->mutable_grid_data()->add_flagmap(1);
    openEditor();
    QCOMPARE(canvas()->flagIcons.size(), 6);
    m_editor->gridFlagBrush = 1;
    moveTo(viewportPointOf(5));
    QTest::mouseClick(canvas()->viewport(), Qt::LeftButton, {}, viewportPointOf(5));
    // Painting cell 5 writes a word for all six cells: the stored 1 stays in cell 0 and the four
    // between are filled with 0.
    QCOMPARE(flags(), QList<int>({ 1, 0, 0, 0, 0, 1 }));
}

void TestPropMapView::refreshForgetsTheHoveredCell()
{
    PropMapView *view = canvas();
    moveTo(viewportPointOf(5));
    QCOMPARE(view->hoverIndex, 5);
    // The footprint shrinks (the owner refreshes): a press before the next move paints nothing.
    definition().mutable_views(0)->mutable_grid_data()->set_width(1);
    definition().mutable_views(0)->mutable_grid_data()->set_depth(1);
    m_editor->refreshViews();
    QVERIFY(!view->hoverItem);
    QCOMPARE(view->hoverIndex, -1);
    m_editor->gridFlagBrush = 1;
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, viewportPointOf(0));
    // Shrinking the footprint leaves the six stored words alone, and the press, with no hovered
    // cell to act on, changes none of them.
    QCOMPARE(flags(), QList<int>({ 0, 1, 2, 4, 8, 16 }));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, viewportPointOf(0));
}

QTEST_MAIN(TestPropMapView)
#include "tst_propmapview.moc"
