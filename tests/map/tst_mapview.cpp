/*
 * Runs the map view, its tiles and their badges against a content pack written to a temporary
 * folder, checking geometry, zoom, drawing, picking, loading and saving. initTestCase writes the
 * pack's pictures and definitions and opens it in one main window, which stays open until
 * cleanupTestCase. Most tests then build a MapView of their own and fill it either from a map file
 * written on the spot or with tiles from makeTile. Files, the main window and its active scene are
 * shared between tests, so a test that changes a picture or adds a tag use puts it back. Functions
 * ending in _data supply the rows for the test of the same name.
 */
#include "appfixtures.h"
#include "contentpackregistry.h"
#include "imagecache.h"
#include "mainwindow.h"
#include "maphighlight.h"
#include "mapitemkeys.h"
#include "mapview.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenetreeview.h"
#include "testfiles.h"
#include "tile.h"

#include <climits>
#include <cstdlib>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QApplication>
#include <QGraphicsColorizeEffect>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Id of the pack written by initTestCase. Instances and maps are created with this same id, which
// is how their definitions and pictures are looked up in that pack.
const QString PackId = QStringLiteral("mappack01");

// A 1 x 1 definition with one view per orientation given, drawn from art/props/<image>.png.
ruravor::PropDef propDef(const QString &image, int layer, const QList<int> &orientations = { 2 })
{
    ruravor::PropDef def;
    def.set_ui_name(image.toStdString());
    def.set_ui_group("Test");
    def.set_maplayer(ruravor::MapLayer(layer));
    for (int orientation : orientations) {
        ruravor::PropView *view = def.add_views();
        view->set_orientation(ruravor::Orientation(orientation));
        view->mutable_texture()->set_filename(("props/" + image + ".png").toStdString());
        view->mutable_grid_data()->set_width(1);
        view->mutable_grid_data()->set_depth(1);
    }
    return def;
}

// A map holding one prop of the named definition, facing south at (x, z).
ruravor::MapDef onePropMap(const char *name, float x, float z)
{
    ruravor::MapDef map;
    ruravor::PropInstance *prop = map.add_props();
    prop->set_name(name);
    prop->set_orientation(ruravor::ORIENTATION_S);
    prop->mutable_gridpoint()->set_x(x);
    prop->mutable_gridpoint()->set_z(z);
    return map;
}

// The folder is created first because QImage::save does not create missing directories. A failed
// QVERIFY returns from this helper only: the test is marked as failed, but its caller carries on.
void writeImage(const QString &path, const QColor &colour, const QSize &size = QSize(40, 40))
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(path));
}

// Answers every message box that opens while it lives with its default button, keeping texts.
class BoxCollector
{
public:
    // The slot captures this without a context object. That holds because the sender is a member:
    // destroying the collector destroys the timer and its connection with it.
    BoxCollector()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const QWidgetList widgets = QApplication::topLevelWidgets();
            for (QWidget *widget : widgets) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                // Closing a box hides it, so the visibility check keeps a box that still exists on
                // a later tick from being recorded twice. The tests rely on this when they expect
                // exactly one text.
                if (box && box->isVisible()) {
                    texts.append(box->text());
                    // Ends the box with the Cancel code directly, without a click on a button.
                    box->done(QMessageBox::Cancel);
                }
            }
        });
        m_timer.start(5);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Counts pixels that differ at all from the view's grey of 90, 90, 90. The comparison is exact, so
// a pixel only partly covered by a dot or an overlay counts as well.
int nonBackgroundPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(90, 90, 90))
                ++count;
    return count;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. Before a test with a _data partner it runs that partner, then calls the
// test once for each row.
class TestMapView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void gridConversion_data();
    void gridConversion();
    void emptyMapBoundsAndCentre();
    void zoomSteps_data();
    void zoomSteps();
    void zoomLimits();
    void backgroundDots_data();
    void backgroundDots();
    void extentOutlineInARect_data();
    void extentOutlineInARect();
    void compassFollowsResize();
    void tileDepth_data();
    void tileDepth();
    void overdrawTintAndBrightening();
    void missingImageReportedOnce();
    void turnedPicturesAreKeptPerDefinition();
    void sharedShapeIsThePictureItemsOwn();
    void highlightAndOpacity();
    void highlightOfAFarReachingItem();
    void tileDrawsItsHighlightAsTheEffectDid_data();
    void tileDrawsItsHighlightAsTheEffectDid();
    void missingDefinitionsFailTheLoad();
    void saveKeepsFieldsAndStaysInPack_data();
    void saveKeepsFieldsAndStaysInPack();
    void loadPlacesPropsAndSavesThem();
    void pickFollowsTheImageShape();
    void badgeShownLateTakesThePropsLook();
    void badgeMadeLateMatchesOneMadeEarly_data();
    void badgeMadeLateMatchesOneMadeEarly();
    void closingLetsTheSceneGoOfItsProps();

private:
    // Builds a path inside the pack's folder. An empty argument gives the folder itself with a
    // trailing slash, which is how the save test lists the whole pack.
    QString packPath(const QString &relative) const
    {
        return m_home.path() + QStringLiteral("/packs/Harbour/") + relative;
    }
    // A tile of a new owner placed from def, turned south.
    Tile *makeTile(std::unique_ptr<PropInstance> &owner, const ruravor::PropDef &def,
                   MapView *view);
    // The red prop with an east view of the green picture.
    ruravor::PropDef redWithGreenEast() const
    {
        ruravor::PropDef def = m_red;
        ruravor::PropView *east = def.add_views();
        east->CopyFrom(def.views(0));
        east->set_orientation(ruravor::ORIENTATION_E);
        east->mutable_texture()->set_filename("props/green.png");
        return def;
    }

    // Declared before the window, so it is destroyed after it: the folder is still on disk while
    // the window shuts down.
    QTemporaryDir m_home;
    std::unique_ptr<MainWindow> m_window;
    // Templates built once and copied by tests that need a variant. The definition in
    // m_missingImage names a picture that is never written, and it has no definition file in the
    // pack either.
    ruravor::PropDef m_red, m_green, m_missingImage;
};

// The order matters: the temporary home is set before the main window exists, and the pack's files
// are on disk before the pack is opened. Definitions that later tests add to the folder need a
// refreshContentPack call to be seen.
void TestMapView::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());

    writeFile(packPath("project.cpack.txt"), textOf(packProject(PackId, "Harbour")));
    writeImage(packPath("art/props/red.png"), QColor(255, 0, 0));
    writeImage(packPath("art/props/green.png"), QColor(0, 255, 0));
    m_red = propDef("red", ruravor::MAPLAYER_PROPS);
    m_green = propDef("green", ruravor::MAPLAYER_PROPS);
    m_missingImage = propDef("nowhere", ruravor::MAPLAYER_PROPS);
    writeFile(packPath("data/props/red.pb.txt"), textOf(m_red));
    writeFile(packPath("data/props/green.pb.txt"), textOf(m_green));
    // Two definitions that cannot be placed, each for a different reason. This one parses but has
    // no views; the text of broken ends inside a string and does not parse.
    // missingDefinitionsFailTheLoad expects both to be reported like a name with no file.
    ruravor::PropDef hollow;
    hollow.set_ui_name("hollow");
    writeFile(packPath("data/props/hollow.pb.txt"), textOf(hollow));
    writeFile(packPath("data/props/broken.pb.txt"), "ui_name: \"unterminated");

    m_window.reset(new MainWindow(QString()));
    m_window->openContentPack(m_home.path() + QStringLiteral("/packs/Harbour"), false);
    // Stops here if the pack did not become the active project, since the tests depend on its id
    // and path.
    QCOMPARE(m_window->getActiveProjectId(), PackId);
}

// The window goes before the registry is emptied, so the pack's entries are still there while its
// scene, map and tiles are torn down.
void TestMapView::cleanupTestCase()
{
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

// The tile is given a bare pointer to its owner, so the owner must outlive it. Callers declare the
// owner before the tile, and reverse destruction then removes the tile first. The returned tile
// belongs to the caller until it is added to a scene.
Tile *TestMapView::makeTile(std::unique_ptr<PropInstance> &owner, const ruravor::PropDef &def,
                            MapView *view)
{
    owner = std::make_unique<PropInstance>(PropInstance::sharedPropDef(&def), PackId, nullptr, true,
                                           false, nullptr);
    // The owner is turned before the tile is built from it, so the tile starts out facing south.
    owner->setOrientation(ruravor::ORIENTATION_S);
    return new Tile(owner.get(), true, view);
}

// Cell centres lie at ((z - x) * 40, (x + z) * 20), which makes each cell a diamond 80 wide and 40
// high. The rows probe the borders between neighbours: a diamond owns its top corner but not its
// bottom one, so (0, -20) is still cell 0, 0 while (0, 20) already belongs to cell 1, 1.
void TestMapView::gridConversion_data()
{
    QTest::addColumn<QPoint>("scene");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("z");
    QTest::newRow("origin") << QPoint(0, 0) << 0 << 0;
    QTest::newRow("top corner") << QPoint(0, -20) << 0 << 0;
    QTest::newRow("just above bottom") << QPoint(0, 19) << 0 << 0;
    QTest::newRow("bottom corner") << QPoint(0, 20) << 1 << 1;
    // The left corner of cell 0, 0 is at the same time the top corner of cell 1, 0, whose centre
    // is (-40, 20), and it goes to the latter by the same rule.
    QTest::newRow("left corner") << QPoint(-40, 0) << 1 << 0;
    // Negative cells must round down rather than toward zero. The point (0, -40) is the centre of
    // cell -1, -1, and cutting off fractions near it would pull points into cell 0, 0.
    QTest::newRow("above") << QPoint(0, -40) << -1 << -1;
    QTest::newRow("right") << QPoint(80, 0) << -1 << 1;
}

void TestMapView::gridConversion()
{
    QFETCH(QPoint, scene);
    QFETCH(int, x);
    QFETCH(int, z);
    const QVector3 cell = MapView::sceneToGridCell(scene);
    QCOMPARE(cell.x, double(x));
    QCOMPARE(cell.y, 0.0);
    QCOMPARE(cell.z, double(z));
    // Each cell's centre maps back into the same cell.
    const QPoint centre = MapView::gridToScene(x, z);
    QCOMPARE(MapView::sceneToGridCell(centre).x, double(x));
    QCOMPARE(MapView::sceneToGridCell(centre).z, double(z));
    // By the formula, cell 2, 5 gives (5 - 2) * 40 = 120 across and (2 + 5) * 20 = 140 down. Cell
    // -3, -3 gives 0 and -120, so equal coordinates stay on the vertical axis.
    QCOMPARE(MapView::gridToScene(2, 5), QPoint(120, 140));
    QCOMPARE(MapView::gridToScene(-3, -3), QPoint(0, -120));
}

void TestMapView::emptyMapBoundsAndCentre()
{
    MapView view;
    view.resize(400, 300);
    view.initializeMap();
    // With nothing placed, the minimum is the largest int and the maximum the smallest, so the two
    // are reversed. A size must not be computed from them as max - min + 1, which would overflow;
    // the counts below are a fixed 2 instead.
    QCOMPARE(view.minX(), INT_MAX);
    QCOMPARE(view.minZ(), INT_MAX);
    QCOMPARE(view.maxX(), INT_MIN);
    QCOMPARE(view.numX(), 2);
    QCOMPARE(view.numZ(), 2);
    QVERIFY(view.mapReady());
    const QPointF centre = view.mapToScene(view.viewport()->rect().center());
    // The centre of an integer rectangle is rounded to a whole pixel, so the scene's origin may
    // miss it slightly; one unit of slack on each axis allows for that.
    QVERIFY2(qAbs(centre.x()) <= 1 && qAbs(centre.y()) <= 1,
             qPrintable(QString::number(centre.x())));
    // A map of its own, of no scene, is given no pack: it has no folder until one is read.
    QCOMPARE(view.sceneMap()->mapsFolder(), QString());
}

// Steps are 10 percent at the higher values and 1 percent near the bottom. The change shows around
// 20: going out from 20 gives 19 and going in from 19 gives 20, so a step there can be undone,
// while 25 moves by 10 either way. At 200 and at 1 a further step changes nothing.
void TestMapView::zoomSteps_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("in from 100") << 100 << "in" << 110;
    QTest::newRow("in from 25") << 25 << "in" << 35;
    QTest::newRow("out from 25") << 25 << "out" << 15;
    QTest::newRow("in from 19") << 19 << "in" << 20;
    QTest::newRow("out from 20") << 20 << "out" << 19;
    QTest::newRow("in at 200 stays") << 200 << "in" << 200;
    QTest::newRow("out at 1 stays") << 1 << "out" << 1;
    QTest::newRow("wheel up") << 50 << "wheel+" << 60;
    // The handler only asks whether the vertical delta is positive, so a wheel event with a delta
    // of 0 zooms out, here from 50 to 40.
    QTest::newRow("wheel delta 0 is out") << 50 << "wheel0" << 40;
}

void TestMapView::zoomSteps()
{
    QFETCH(int, start);
    QFETCH(QString, how);
    QFETCH(int, expected);
    MapView view;
    view.initializeMap();
    view.setZoom(start);
    // The view reports its zoom in the main window's spin box, though it is not that window's own
    // map view. The box keeps its value from one row to the next, so it is set to the start value
    // together with the view and read back at the end.
    QSpinBox *box = m_window->getZoomSpinBox();
    box->setValue(start);
    if (how == QLatin1String("in")) {
        view.increaseZoom();
    } else if (how == QLatin1String("out")) {
        view.decreaseZoom();
    } else {
        // A delta of 120 is one notch of an ordinary mouse wheel. The event goes to the viewport
        // because a scroll area receives its mouse and wheel input there.
        const int delta = how == QLatin1String("wheel+") ? 120 : 0;
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
    }
    QCOMPARE(box->value(), expected);
}

// Out-of-range requests are clamped rather than refused: 500 becomes 200 percent and -4 becomes 1
// percent. The scale 2.0 is exact in binary and compared directly, while 0.01 is not and needs a
// fuzzy comparison.
void TestMapView::zoomLimits()
{
    MapView view;
    view.setZoom(500);
    QCOMPARE(view.zoomPercent(), 200.0);
    QCOMPARE(view.transform().m11(), 2.0);
    view.setZoom(-4);
    QCOMPARE(view.zoomPercent(), 1.0);
    QVERIFY(qFuzzyCompare(view.transform().m11(), 0.01));
    // Halving would give a scale of 0.005, below the 1 percent floor, so the transform must stay
    // as it is.
    view.scaleView(0.5); // already at the floor
    QVERIFY(qFuzzyCompare(view.transform().m11(), 0.01));
}

// The dots are drawn from 30 percent upwards, so 30 and 29 sit on the two sides of the limit. A
// view that has not been initialised draws no map background at all.
void TestMapView::backgroundDots_data()
{
    QTest::addColumn<bool>("initialized");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("dots");
    QTest::newRow("30 %") << true << 30 << true;
    QTest::newRow("29 %") << true << 29 << false;
    QTest::newRow("100 %") << true << 100 << true;
    QTest::newRow("not initialised") << false << 100 << false;
}

void TestMapView::backgroundDots()
{
    QFETCH(bool, initialized);
    QFETCH(int, zoom);
    QFETCH(bool, dots);
    MapView view;
    view.resize(300, 200);
    view.setShowFileInfo(false);
    view.setShowCompass(false);
    if (initialized)
        view.initializeMap();
    // The compass and the file info lie over the viewport and would be counted as non-background
    // pixels. The flags take visible effect through the two position calls, so those must follow
    // before the grab.
    view.setShowFileInfo(false);
    view.setShowCompass(false);
    view.positionCompass();
    view.positionFileInfoWidget();
    view.setZoom(zoom);
    const QImage image = view.viewport()->grab().toImage();
    // Without initialisation the middle of the view must not have the map's grey. The pixel count
    // is skipped here, since with another background it would say nothing about dots.
    if (!initialized) {
        QVERIFY(image.pixelColor(150, 100) != QColor(90, 90, 90));
        return;
    }
    QCOMPARE(image.pixelColor(150, 100).rgb() != 0, true);
    QCOMPARE(nonBackgroundPixels(image) > 0, dots);
}

// The map's outline is drawn only where it is exposed: the parts of its edges inside a rectangle,
// each a piece of an edge, end to end as long as the outline crosses it.
void TestMapView::extentOutlineInARect_data()
{
    // A square extent projects to a diamond with four equal edges. The expected shares of the
    // perimeter depend on that symmetry, and the test must use the same extent. A negative share
    // means that the length is not checked for the row.
    const QRect extent(0, 0, 5, 5);
    const QRectF bounds = MapView::extentOutline(extent).boundingRect();
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<int>("edges");
    QTest::addColumn<double>("share");
    QTest::newRow("all of it") << bounds.adjusted(-10, -10, 10, 10) << 4 << 1.0;
    // The rectangle's right side runs through the diamond's top and bottom corners. The two left
    // edges lie wholly inside, giving half the perimeter; the two right edges only touch it at a
    // point, and such empty pieces are not returned.
    QTest::newRow("left half") << QRectF(bounds.left() - 10, bounds.top() - 10,
                                         bounds.width() / 2 + 10, bounds.height() + 20)
                               << 2 << 0.5;
    // A strip two units high takes in the left and right corners, where two edges meet each time,
    // so all four edges leave a short piece.
    QTest::newRow("a strip across the middle")
        << QRectF(bounds.left() - 10, bounds.center().y() - 1, bounds.width() + 20, 2) << 4 << -1.0;
    // The rectangle lies within the outline but meets no edge. Testing only whether it overlaps
    // the diamond's bounds would wrongly return lines here.
    QTest::newRow("inside, touching no edge")
        << QRectF(bounds.center() - QPointF(5, 5), QSizeF(10, 10)) << 0 << 0.0;
    QTest::newRow("beside the map")
        << QRectF(bounds.right() + 50, bounds.top(), 100, 100) << 0 << 0.0;
}

void TestMapView::extentOutlineInARect()
{
    QFETCH(QRectF, rect);
    QFETCH(int, edges);
    QFETCH(double, share);
    const QRect extent(0, 0, 5, 5);
    const QPolygonF corners = MapView::extentOutline(extent);
    double perimeter = 0;
    // The index wraps round, so the side from the last corner back to the first is measured too.
    for (int i = 0; i < corners.size(); ++i)
        perimeter += QLineF(corners[i], corners[(i + 1) % corners.size()]).length();
    const QVector<QLineF> lines = MapView::extentOutlineIn(extent, rect);
    QCOMPARE(int(lines.size()), edges);
    double length = 0;
    for (const QLineF &line : lines) {
        length += line.length();
        for (const QPointF &end : { line.p1(), line.p2() }) {
            // The small margin allows for rounding when an edge is cut at the rectangle's border.
            QVERIFY(rect.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(end));
            // On the outline: on one of its edges.
            bool onEdge = false;
            for (int i = 0; i < corners.size(); ++i) {
                const QLineF edge(corners[i], corners[(i + 1) % corners.size()]);
                // Going from one end of the edge to the other by way of the point is longer than
                // the edge unless the point lies on it. A difference of about zero therefore shows
                // that the point is on the segment itself, not just on its extended line.
                const double along = QLineF(edge.p1(), end).length()
                    + QLineF(end, edge.p2()).length() - edge.length();
                onEdge = onEdge || qAbs(along) < 1e-6;
            }
            QVERIFY(onEdge);
        }
    }
    if (share >= 0)
        QVERIFY2(qAbs(length - share * perimeter) < 1e-6,
                 qPrintable(QString("%1 of %2").arg(length).arg(perimeter)));
}

// At 400 by 300 the label's corner is at 327, 227, which is 73 pixels short of the right and
// bottom edges. The wait for exposure makes sure the resize has been handled before the position
// is read.
void TestMapView::compassFollowsResize()
{
    MapView view;
    view.show();
    view.resize(400, 300);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.compassLabel()->pos(), QPoint(327, 227));
    // Mouse input passes through the label, so the part of the map beneath the compass can still
    // be clicked.
    QVERIFY(view.compassLabel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    view.setShowCompass(false);
    view.positionCompass();
    QVERIFY(view.compassLabel()->isHidden());
}

// Depth rises equally with x and z and by less with height. Ten cells along both axes give 547
// rather than 20 * 27 = 540, so the step is a little over 27 and its fraction is dropped only from
// the final sum.
void TestMapView::tileDepth_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<int>("layer");
    QTest::addColumn<int>("depth");
    QTest::newRow("origin") << 0.0 << 0.0 << 0.0 << 4 << 0;
    QTest::newRow("x") << 1.0 << 0.0 << 0.0 << 4 << 27;
    QTest::newRow("z") << 0.0 << 0.0 << 1.0 << 4 << 27;
    QTest::newRow("height") << 0.0 << 1.0 << 0.0 << 4 << 18;
    QTest::newRow("far") << 10.0 << 0.0 << 10.0 << 4 << 547;
    // The same place on layer 0 lies about 30000 lower than on layer 4. A gap that wide keeps the
    // ground beneath the props even when the ground cell is much nearer the front.
    QTest::newRow("far ground") << 10.0 << 0.0 << 10.0 << 0 << -29452;
    // Converting NaN or an oversized double to int is undefined in C++, so the depth has to be
    // limited before the conversion: NaN gives 0 and 1e30 gives the largest int.
    QTest::newRow("NaN saturates to 0") << qQNaN() << 0.0 << 0.0 << 4 << 0;
    QTest::newRow("huge saturates") << 1e30 << 0.0 << 0.0 << 4 << 2147483647;
}

void TestMapView::tileDepth()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(int, layer);
    QFETCH(int, depth);
    MapView view;
    std::unique_ptr<PropInstance> owner;
    ruravor::PropDef def = m_red;
    def.set_maplayer(ruravor::MapLayer(layer));
    std::unique_ptr<Tile> tile(makeTile(owner, def, &view));
    tile->setPosition(x, y, z, false);
    QCOMPARE(tile->zValue(), double(depth));
    // The badge keeps this depth whatever the tile's position is, so the check holds for each row,
    // and for the tile of the "Lights" group below.
    QCOMPARE(tile->getBadge()->zValue(), 999999.0);
    QCOMPARE(MapItemKeys::layer(tile.get()), layer);
    QCOMPARE(MapItemKeys::owner(tile.get()), static_cast<void *>(owner.get()));
    QCOMPARE(MapItemKeys::owner(tile->getBadge()), static_cast<void *>(owner.get()));

    // The "Lights" group always draws on top.
    def.set_ui_group("Lights");
    std::unique_ptr<PropInstance> lightOwner;
    std::unique_ptr<Tile> light(makeTile(lightOwner, def, &view));
    light->setPosition(x, y, z, false);
    QCOMPARE(light->zValue(), 999999.0);
}

// Needs a shown view, because the brightening is checked on real screen pixels while the tint is
// checked on the tile's own pixmap.
void TestMapView::overdrawTintAndBrightening()
{
    MapView view;
    view.resize(300, 200);
    view.initializeMap();
    view.setShowCompass(false);
    view.setShowFileInfo(false);
    view.positionCompass();
    view.positionFileInfoWidget();
    std::unique_ptr<PropInstance> a;
    std::unique_ptr<PropInstance> b;
    Tile *first = makeTile(a, m_red, &view);
    Tile *second = makeTile(b, m_red, &view);
    QVERIFY(!first->pixmap().isNull());
    view.mapScene()->addItem(first);
    view.mapScene()->addItem(second);
    first->setPosition(0, 0, 0, false);
    second->setPosition(0, 0, 0, false);
    // The pictures are 40 pixels wide, so a shift of 20 lays the left half of the second tile over
    // the right half of the first. A sample 5 pixels in then meets one tile, and one 30 pixels in
    // meets both.
    second->moveBy(20, 0); // overlap the left half only
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.centerOn(first->sceneBoundingRect().center());

    view.setOverdrawMode(true);
    QVERIFY(first->isOverdrawMode());
    const QImage tint = first->pixmap().toImage();
    const QColor pixel = tint.pixelColor(5, 5);
    // Overdraw replaces the picture's colour with one translucent orange, whatever it was before.
    // With an alpha of 220 the tile is not quite opaque.
    QCOMPARE(pixel.red(), 255);
    QCOMPARE(pixel.green(), 168);
    QCOMPARE(pixel.blue(), 0);
    QCOMPARE(pixel.alpha(), 220);

    // Stacked tiles brighten each other: the painter's composition mode reaches the items.
    const QImage shot = view.viewport()->grab().toImage();
    const QRect single = view.mapFromScene(first->sceneBoundingRect()).boundingRect();
    const QPoint onlyFirst(single.left() + 5, single.center().y());
    const QPoint both(single.left() + 30, single.center().y());
    const QColor one = shot.pixelColor(onlyFirst);
    const QColor two = shot.pixelColor(both);
    // Green is compared because the tint's red is already 255 and has hardly any room to rise
    // where the tiles overlap.
    QVERIFY2(two.green() > one.green(),
             qPrintable(QStringLiteral("%1 vs %2").arg(one.name(), two.name())));

    view.setOverdrawMode(false);
    // Leaving the mode must bring the original picture back, not merely stop the blending.
    QCOMPARE(first->pixmap().toImage().pixelColor(5, 5), QColor(255, 0, 0));
    // Deleting an item takes it out of its scene. It is done here because the owners are locals
    // that go before the view, and the view's scene would otherwise still hold tiles whose owners
    // are gone.
    delete first;
    delete second;
}

// Tiles of one definition turned one way draw one picture, made once; another definition, or
// images read again from the pack, draw their own.
void TestMapView::turnedPicturesAreKeptPerDefinition()
{
    MapView view;
    const ruravor::PropDef def = redWithGreenEast();
    // Reads one pixel inside the picture. The test images have a single flat colour, so one sample
    // tells which of them a tile is drawing.
    const auto colourOf = [](const Tile &tile) { return tile.pixmap().toImage().pixelColor(5, 5); };
    std::unique_ptr<PropInstance> a, c;
    std::unique_ptr<Tile> first(makeTile(a, def, &view));
    // Of the very same definition.
    auto b = std::make_unique<PropInstance>(a->propDef(), PackId, nullptr, true, false, nullptr);
    std::unique_ptr<Tile> second(new Tile(b.get(), true, &view));
    for (Tile *tile : { first.get(), second.get() })
        tile->setOrientation(ruravor::ORIENTATION_E, false);
    QCOMPARE(colourOf(*first), QColor(0, 255, 0));
    // Equal cache keys mean that both pixmaps share the same data. Comparing colours would also
    // pass for two separate copies.
    QCOMPARE(second->pixmap().cacheKey(), first->pixmap().cacheKey());
    QCOMPARE(second->getImageFileName(), QStringLiteral("green.png"));
    second->setOrientation(ruravor::ORIENTATION_S, false);
    QCOMPARE(colourOf(*second), QColor(255, 0, 0));
    QCOMPARE(second->getPixmapKey(), QStringLiteral("Hf|Vf|red.png"));

    // A definition of its own, though the same in all but the east view's image.
    ruravor::PropDef other = def;
    other.mutable_views(1)->mutable_texture()->set_filename("props/red.png");
    std::unique_ptr<Tile> third(makeTile(c, other, &view));
    third->setOrientation(ruravor::ORIENTATION_E, false);
    QCOMPARE(colourOf(*third), QColor(255, 0, 0));

    // The pack's image changed and read again: a turn shows the new one.
    writeImage(packPath("art/props/green.png"), QColor(0, 0, 255));
    // second was left facing south, so turning it east again has to look the picture up anew. With
    // the caches emptied that lookup reads the changed file and gives blue.
    ClearImageCaches();
    second->setOrientation(ruravor::ORIENTATION_E, false);
    QCOMPARE(colourOf(*second), QColor(0, 0, 255));
    // The green picture is written back and the caches cleared once more, so later tests find the
    // pack as initTestCase made it.
    writeImage(packPath("art/props/green.png"), QColor(0, 255, 0));
    ClearImageCaches();
}

// Tiles of one picture share its shape: each tile's is still what a plain pixmap item of its
// picture at its offset gives, through turns, moves within a cell and overdraw.
void TestMapView::sharedShapeIsThePictureItemsOwn()
{
    MapView view;
    const ruravor::PropDef def = redWithGreenEast();
    std::unique_ptr<PropInstance> a;
    std::unique_ptr<Tile> first(makeTile(a, def, &view));
    auto b = std::make_unique<PropInstance>(a->propDef(), PackId, nullptr, true, false, nullptr);
    std::unique_ptr<Tile> second(new Tile(b.get(), true, &view));
    // Computes the reference from scratch with an ordinary pixmap item given the tile's current
    // picture, offset and shape mode. A shape wrongly kept from an earlier state of the tile would
    // differ from it.
    const auto ownShape = [](const Tile &tile) {
        QGraphicsPixmapItem plain(tile.pixmap());
        plain.setOffset(tile.offset());
        plain.setShapeMode(tile.shapeMode());
        return plain.shape();
    };
    const auto check = [&] {
        for (const Tile *tile : { first.get(), second.get() }) {
            // An empty shape on both sides would compare equal, so the tile's shape must first be
            // shown to contain something.
            QVERIFY(!tile->shape().isEmpty());
            QCOMPARE(tile->shape(), ownShape(*tile));
        }
    };
    check();
    second->setPosition(3, 0, 5, false);
    check();
    // The fractions move the tile within its cell. A shape shared between tiles must then be
    // shifted by each tile's own offset.
    second->setPosition(3.25, 0, 5.5, false);
    check();
    second->setOrientation(ruravor::ORIENTATION_E, false);
    check();
    // Overdraw swaps the picture for a tinted one, and the shape has to fit that picture too. Only
    // the first tile changes, so the second also shows that the shared shape was not altered for
    // the others.
    first->setOverdrawMode(true);
    check();
    first->setOverdrawMode(false);
    second->setOrientation(ruravor::ORIENTATION_S, false);
    check();
}

// Two owners, two moves and a switch to overdraw each give the missing picture a chance to be
// reported, yet a single warning is expected. The warning is remembered for the picture, not for
// the tile that asked for it.
void TestMapView::missingImageReportedOnce()
{
    MapView view;
    std::unique_ptr<PropInstance> a;
    std::unique_ptr<PropInstance> b;
    BoxCollector boxes;
    std::unique_ptr<Tile> first(makeTile(a, m_missingImage, &view));
    std::unique_ptr<Tile> second(makeTile(b, m_missingImage, &view));
    first->setPosition(1, 0, 1, false);
    second->setPosition(2, 0, 2, false);
    first->setOverdrawMode(true);
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(boxes.texts.first(),
             QStringLiteral("Warning: Cannot load image for prop:nowhere.png"));
    QVERIFY(first->pixmap().isNull());

    // A definition without views cannot be placed: its owner draws nothing and does not fail.
    ruravor::PropDef hollow;
    std::unique_ptr<PropInstance> c;
    std::unique_ptr<Tile> empty(makeTile(c, hollow, &view));
    QVERIFY(!c->propDef());
    empty->setPosition(0, 0, 0, false);
    QVERIFY(empty->pixmap().isNull());
}

void TestMapView::highlightAndOpacity()
{
    QGraphicsRectItem item;
    ApplyHighlightEffect(&item, 2);
    auto *effect = qobject_cast<QGraphicsColorizeEffect *>(item.graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->color(), QColor(0, 140, 0));
    ApplyHighlightEffect(&item, 1);
    QCOMPARE(qobject_cast<QGraphicsColorizeEffect *>(item.graphicsEffect())->color(),
             QColor(0, 0, 210));
    // States outside 1 to 4 clear the highlight. State 4 is applied first each time, so there is
    // an effect to remove and the check cannot pass on an item that never had one.
    for (int state : { 0, 5, -1 }) {
        ApplyHighlightEffect(&item, 4);
        ApplyHighlightEffect(&item, state);
        QVERIFY(!item.graphicsEffect());
    }
    SetGraphicsItemOpacity(&item, 1);
    QCOMPARE(item.opacity(), 0.15);
    // State 1 dims to 0.15 and state 0 restores full opacity. Any other number, such as 7 here,
    // leaves the opacity as it was.
    SetGraphicsItemOpacity(&item, 7);
    QCOMPARE(item.opacity(), 0.15);
    SetGraphicsItemOpacity(&item, 0);
    QCOMPARE(item.opacity(), 1.0);
    // Both functions accept a null item and do nothing, so a caller need not check for one.
    ApplyHighlightEffect(nullptr, 2);
    SetGraphicsItemOpacity(nullptr, 1);

    // Items of an unknown layer or without an owner lead nowhere.
    MapItemKeys::setLayer(&item, 11);
    HighlightMapItem(&item, 2);
    MapItemKeys::setLayer(&item, 4);
    // The owner is stored as item data, which can hold any type. Text in that slot reads back as
    // no owner instead of being taken for an address.
    item.setData(MapItemKeys::Owner, QStringLiteral("not a pointer"));
    QVERIFY(!MapItemKeys::owner(&item));
    HighlightMapItem(&item, 2);
    QVERIFY(!item.graphicsEffect());
    // An item that was never given an id answers -1.
    QCOMPARE(MapItemKeys::uniqueId(&item), -1);
}

// A highlighted item whose extent reaches far beyond the view (a child 120,000 pixels away)
// is coloured where it shows, without a source image of its whole extent.
void TestMapView::highlightOfAFarReachingItem()
{
    // The scene's rectangle is set explicitly and contains both the item and its distant child, so
    // the view can be centred on the item.
    QGraphicsScene scene(-500000, -500000, 1000000, 1000000);
    QPixmap red(40, 40);
    red.fill(Qt::red);
    // With a child it is no plain pixmap item, so the effect draws it as any other item.
    auto *item = new QGraphicsPixmapItem(red);
    scene.addItem(item);
    auto *far = new QGraphicsPixmapItem(red, item);
    // Item and child together span about 120,040 pixels each way, far too much to hold as one
    // image. Drawing has to be limited to the exposed part.
    far->setOffset(120000, 120000);
    ApplyHighlightEffect(item, 2);
    QGraphicsView view(&scene);
    view.resize(400, 300);
    view.centerOn(20, 20);
    const QImage shown = view.viewport()->grab().toImage();
    const QColor centre = shown.pixelColor(view.mapFromScene(QPointF(20, 20)));
    // The source is pure red, so green leading both other channels by more than 60 shows that the
    // highlight was really applied at that point.
    QVERIFY2(centre.green() > centre.red() + 60 && centre.green() > centre.blue() + 60,
             qPrintable(centre.name()));
}

// A tile draws its highlight itself, pixel for pixel as the colourize effect drew it on the
// tile, at every zoom, dimmed or not, wholly in view or in part.
void TestMapView::tileDrawsItsHighlightAsTheEffectDid_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<int>("state");
    QTest::addColumn<QPointF>("centre"); // of the view, in the scene
    // Each zoom gets six rows: the four highlight states, one dimmed to 0.15 and one cut by the
    // edge of the view.
    for (const double zoom : { 1.0, 0.5, 0.3, 0.01, 2.0 }) {
        for (const int state : { 1, 2, 3, 4 })
            QTest::addRow("zoom %g, state %d", zoom, state) << zoom << 1.0 << state << QPointF();
        QTest::addRow("zoom %g, dimmed", zoom) << zoom << 0.15 << 2 << QPointF();
        // At zoom 1 the view centres on (160, 110), half its size of 320 by 220, which puts the
        // scene's origin in its top left corner. The tile reaches from about -29 to 54 across and
        // -52 to 9 down, so only part of it is drawn.
        QTest::addRow("zoom %g, at the view's edge", zoom)
            << zoom << 1.0 << 3 << QPointF(160 / zoom, 110 / zoom);
    }
}

void TestMapView::tileDrawsItsHighlightAsTheEffectDid()
{
    QFETCH(double, zoom);
    QFETCH(double, opacity);
    QFETCH(int, state);
    QFETCH(QPointF, centre);
    // Colours, greys and every alpha, at an offset of fractions of a pixel, as a tile's image is.
    QImage image(83, 61, QImage::Format_ARGB32);
    // The first ten columns are greys up to 180 whose alpha falls from 255 to 15 over the 61 rows.
    // The rest vary in hue, saturation and alpha; saturation ends at 40 + 60 * 3 = 220, so the
    // values stay within the range QColor accepts.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y,
                                x < 10 ? QColor(x * 20, x * 20, x * 20, 255 - y * 4)
                                       : QColor::fromHsv((x * 7) % 360, 40 + y * 3, 255 - x,
                                                         (x * 5 + y * 11) % 256));
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    // What the tile was before: a pixmap item of another type, so the effect drew its device
    // pixels.
    class EffectTile : public QGraphicsPixmapItem
    {
    public:
        using QGraphicsPixmapItem::QGraphicsPixmapItem;
        int type() const override { return UserType + 99; }
    };
    QList<int> states;
    QList<bool> effects;
    // Builds the same scene twice, differing only in the item's class, and returns what the view
    // shows. The item belongs to the local scene, and the view is destroyed before that scene.
    const auto shown = [&](bool tileDraws) {
        QGraphicsScene scene(-2000, -2000, 4000, 4000);
        QGraphicsPixmapItem *item = tileDraws
            ? static_cast<QGraphicsPixmapItem *>(new Tile(QStringLiteral("tile")))
            : new EffectTile;
        item->setPixmap(pixmap);
        item->setOffset(-41.37, -58.81);
        item->setPos(12, 7);
        item->setOpacity(opacity);
        scene.addItem(item);
        // Called after the picture, place and opacity are set. For a Tile this records the state
        // and leaves the drawing to the tile; for another item it installs a colourize effect.
        ApplyHighlightEffect(item, state);
        states << HighlightStateOf(item);
        effects << (item->graphicsEffect() != nullptr);
        QGraphicsView view(&scene);
        // With no frame and no scroll bars the viewport is exactly 320 by 220, the size on which
        // the edge rows are based.
        view.setFrameStyle(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(320, 220);
        view.setTransform(QTransform::fromScale(zoom, zoom));
        view.centerOn(centre);
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage before = shown(false);
    const QImage now = shown(true);
    QCOMPARE(states, QList<int>({ state, state }));
    // Proves that the two images were made in different ways. If the tile had been given an effect
    // too, equal pixels would show nothing.
    QCOMPARE(effects, QList<bool>({ true, false }));
    QCOMPARE(now.size(), before.size());
    int differing = 0;
    for (int y = 0; y < now.height(); ++y) {
        for (int x = 0; x < now.width(); ++x)
            differing += now.pixel(x, y) != before.pixel(x, y);
    }
    QCOMPARE(differing, 0);
}

void TestMapView::missingDefinitionsFailTheLoad()
{
    ruravor::MapDef map;
    // Five props but four distinct missing names: b stands twice and is listed once. A has no
    // file, hollow has no views and broken cannot be parsed, and the load treats these cases
    // alike.
    for (const char *name : { "b", "A", "b", "hollow", "broken" }) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name(name);
        prop->set_orientation(ruravor::ORIENTATION_S);
        prop->mutable_gridpoint()->set_x(1);
    }
    const QString path = packPath("data/maps/gaps.qvm.txt");
    writeFile(path, textOf(map));
    MapView view;
    BoxCollector boxes;
    QVERIFY(!view.loadMap(path, PackId));
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(boxes.texts.first(),
             QStringLiteral("Error in Map: %1\n\nMissing 4 prop definition(s), please refresh "
                            "content pack(s) and reload.\n\nUndefined props:\n\tA\n\tb\n\tbroken\n"
                            "\thollow\n")
                 .arg(path));
    // The failed load leaves the view not ready, so it is not taken for an empty map that loaded.
    QVERIFY(!view.mapReady());

    // Must come before the call that logs. Qt Test also fails the test if the expected message
    // never appears, so this line checks the warning as well as silencing it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^LoadMap .*FAILED!!!$"));
    MapView other;
    QVERIFY(!other.loadMap(packPath("data/maps/none.qvm.txt"), PackId));
    QVERIFY(other.sceneMap()->propInstances().isEmpty());
}

void TestMapView::saveKeepsFieldsAndStaysInPack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");
    // Why the map may not be written.
    QTest::addColumn<QString>("why");
    const QString notPlain = QStringLiteral("\"%1\" is not a plain file name.");
    // Of these names only the first may be written. The others would lead out of the map's folder
    // or into a sub-folder, or are empty; the backslash is refused because it separates folders on
    // Windows.
    QTest::newRow("plain name") << "market" << true << QString();
    QTest::newRow("parent folder") << "../market" << false << notPlain.arg("../market");
    QTest::newRow("dots") << ".." << false << notPlain.arg("..");
    QTest::newRow("sub-folder") << "a/market" << false << notPlain.arg("a/market");
    QTest::newRow("backslash") << "a\\market" << false << notPlain.arg("a\\market");
    QTest::newRow("empty") << "" << false << "The map has no name.";
}

void TestMapView::saveKeepsFieldsAndStaysInPack()
{
    QFETCH(QString, name);
    QFETCH(bool, saved);
    QFETCH(QString, why);
    ruravor::MapDef map;
    map.set_name("Market");
    map.set_description("Stalls by the water");
    // A lower bound and a count that no prop supports. With no props to compute bounds from, a
    // save must keep these values and must not add the missing numz.
    map.set_minx(-7);
    map.set_numx(1);
    map.add_properties()->set_property_id("weather");
    const QString folder = packPath("data/maps/city");
    // The folder is shared by the rows. Without the clean start, a market.qvm.bytes left by an
    // earlier run would satisfy the existence check below.
    QDir(folder).removeRecursively();
    writeFile(folder + QStringLiteral("/market.qvm.txt"), textOf(map));

    MapView view;
    QVERIFY(view.loadMap(folder + QStringLiteral("/market.qvm.txt"), PackId));
    QVERIFY(view.mapReady());
    const QStringList before = fileTree(packPath(""));
    // What a scene's save checks and writes of its map.
    const QString pack = m_window->getActiveProjectPath();
    const auto write = [&pack](const SceneMap *map, const QString &mapName, bool asText,
                               QString *reason) {
        // The name and folder are checked first, and a refusal stops the expression before save is
        // called. This is why the file tree is unchanged after a rejected name.
        return map->mayWrite(mapName, pack, reason)
            && map->save(map->savePath(mapName, asText), asText, reason);
    };
    QString reason;
    QCOMPARE(write(view.sceneMap(), name, false, &reason), saved);
    if (!saved) {
        QCOMPARE(reason, why);
        QCOMPARE(fileTree(packPath("")), before);
        return;
    }
    // The map was read as text but is saved as bytes: the asText argument decides the format, not
    // the file it came from.
    const QString file = folder + QStringLiteral("/market.qvm.bytes");
    QVERIFY(QFile::exists(file));
    ruravor::MapDef written;
    QVERIFY(written.ParseFromString(readFile(file).toStdString()));
    QCOMPARE(written.name(), std::string("Market"));
    QCOMPARE(written.description(), std::string("Stalls by the water"));
    QCOMPARE(written.properties_size(), 1);
    // Nothing stands on it: its bounds stay as the file states them.
    QCOMPARE(written.minx(), -7);
    QCOMPARE(written.numx(), 1);
    QVERIFY(!written.has_numz());
    QCOMPARE(written.props_size(), 0);

    // A map loaded from outside the pack is never written back there.
    QTemporaryDir elsewhere;
    // The id is that of the open pack, but the file lies in another folder. The refusal must
    // therefore come from comparing paths, not ids, and the file is read back to show that it was
    // left untouched.
    writeFile(elsewhere.path() + QStringLiteral("/market.qvm.txt"), textOf(map));
    MapView outside;
    QVERIFY(outside.loadMap(elsewhere.path() + QStringLiteral("/market.qvm.txt"), PackId));
    QVERIFY(!write(outside.sceneMap(), QStringLiteral("market"), true, &reason));
    QVERIFY(reason.contains(QStringLiteral("lies outside the pack's data/maps folder")));
    QCOMPARE(readFile(elsewhere.path() + QStringLiteral("/market.qvm.txt")), textOf(map));
}

void TestMapView::loadPlacesPropsAndSavesThem()
{
    ruravor::MapDef map;
    map.set_name("Quay");
    // The same places as the first five rows of tileDepth_data, so the depths can be compared with
    // that table. Small whole numbers survive the change to float exactly.
    const double positions[][3] = {
        { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 10, 0, 10 }
    };
    int number = 0;
    for (const auto &p : positions) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name("red");
        prop->set_orientation(ruravor::ORIENTATION_S);
        prop->mutable_gridpoint()->set_x(float(p[0]));
        prop->mutable_gridpoint()->set_y(float(p[1]));
        prop->mutable_gridpoint()->set_z(float(p[2]));
        // Fields the view does not show, which a save must write back as they were read.
        prop->mutable_idref()->set_id(QStringLiteral("quay%1").arg(++number).toStdString());
        prop->add_generaltags(QStringLiteral("tag%1").arg(number).toStdString());
        prop->set_displayname(QStringLiteral("Crate %1").arg(number).toStdString());
    }
    const QString folder = packPath("data/maps");
    writeFile(folder + QStringLiteral("/quay.qvm.txt"), textOf(map));
    MapView view;
    QVERIFY(view.loadMap(folder + QStringLiteral("/quay.qvm.txt"), PackId));
    QCOMPARE(view.sceneMap()->propInstances().size(), 5);
    QList<double> depths;
    for (PropInstance *instance : std::as_const(view.sceneMap()->propInstances()))
        depths.append(view.tileOf(instance)->zValue());
    // Also fixes the order: the instances are kept in the order in which the file lists the props.
    QCOMPARE(depths, (QList<double> { 0, 27, 27, 18, 547 }));
    QCOMPARE(view.minX(), 0);
    QCOMPARE(view.numX(), 11); // cells 0 to 10, the last prop's footprint ending in its own

    // Picking passes over dimmed layers.
    const QPointF onProp =
        view.tileOf(view.sceneMap()->propInstances().first())->sceneBoundingRect().center();
    QVERIFY(view.itemAtScenePoint(onProp));
    // Switching the layer off dims its tiles to 0.15 instead of hiding them, so they can still be
    // seen but not picked. The second call undoes the first.
    view.toggleLayerVisibility(ruravor::MAPLAYER_PROPS);
    QCOMPARE(view.tileOf(view.sceneMap()->propInstances().first())->opacity(), 0.15);
    QVERIFY(!view.itemAtScenePoint(onProp));
    view.toggleLayerVisibility(ruravor::MAPLAYER_PROPS);
    QCOMPARE(view.tileOf(view.sceneMap()->propInstances().first())->opacity(), 1.0);

    QString why;
    // mayWrite comes before save, as a scene's own save does it, and the text is written over the
    // file that was loaded.
    QVERIFY(
        view.sceneMap()->mayWrite(QStringLiteral("quay"), m_window->getActiveProjectPath(), &why));
    QVERIFY2(view.sceneMap()->save(folder + QStringLiteral("/quay.qvm.txt"), true, &why),
             qPrintable(why));
    ruravor::MapDef written;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(folder + QStringLiteral("/quay.qvm.txt")).toStdString(), &written));
    QCOMPARE(written.props_size(), 5);
    QCOMPARE(written.name(), std::string("Quay"));
    QCOMPARE(written.numz(), 11);
    // The save may order the props differently, so the written lines are sorted. Those read from
    // the source map need no sorting, since their ids run from quay1 to quay5.
    QStringList read, saved;
    for (const ruravor::PropInstance &prop : map.props())
        read.append(QString::fromStdString(prop.idref().id() + ' ' + prop.generaltags(0) + ' '
                                           + prop.displayname()));
    for (const ruravor::PropInstance &prop : written.props())
        saved.append(QString::fromStdString(prop.idref().id() + ' ' + prop.generaltags(0) + ' '
                                            + prop.displayname()));
    saved.sort();
    QCOMPARE(saved, read);
}

void TestMapView::pickFollowsTheImageShape()
{
    // Columns of alpha 0, 100, 127, 128, 200 and 255, eight pixels each.
    QImage image(48, 30, QImage::Format_ARGB32);
    // The values lie close to half opacity on both sides, at 127 and 128, and at the extremes. Six
    // values at eight pixels each fill the 48 columns, which is why x / 8 is a valid index.
    const int alphas[] = { 0, 100, 127, 128, 200, 255 };
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            image.setPixelColor(x, y, QColor(0, 0, 255, alphas[x / 8]));
    QDir().mkpath(packPath("art/props"));
    QVERIFY(image.save(packPath("art/props/comb.png")));
    writeFile(packPath("data/props/comb.pb.txt"), textOf(propDef("comb", ruravor::MAPLAYER_PROPS)));
    writeFile(packPath("data/maps/comb.qvm.txt"), textOf(onePropMap("comb", 0.3f, 0.6f)));
    // The definition was written after the pack was opened. Without the refresh it would be
    // unknown and the map would fail to load.
    m_window->refreshContentPack();
    MapView view;
    QVERIFY(view.loadMap(packPath("data/maps/comb.qvm.txt"), PackId));
    Tile *tile = view.tileOf(view.sceneMap()->propInstances().first());

    // The pick agrees with the scene's own shape test everywhere, on and between pixel edges.
    const QRectF area = tile->sceneBoundingRect().adjusted(-2, -2, 2, 2);
    int hits = 0;
    for (double x = area.left(); x < area.right(); x += 0.5) {
        for (double y = area.top(); y < area.bottom(); y += 0.5) {
            const QPointF point(x, y);
            // The scene's own search by exact shape is the reference. Half-unit steps give two
            // samples per pixel each way, so a pick that rounds to the wrong pixel shows up.
            const bool inShape = view.mapScene()->items(point).contains(tile);
            QVERIFY2((view.itemAtScenePoint(point) == tile) == inShape,
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            hits += inShape;
        }
    }
    // Guards against a run in which both tests find nothing anywhere and so agree.
    QVERIFY(hits > 0);
}

void TestMapView::badgeShownLateTakesThePropsLook()
{
    // A prop with cover markers, dimmed, hovered and selected, before its badge first shows.
    ruravor::PropDef def = propDef("cover", ruravor::MAPLAYER_PROPS);
    def.set_coveramount(ruravor::COVERAMOUNT_LIGHT);
    writeImage(packPath("art/props/cover.png"), QColor(0, 0, 255));
    writeFile(packPath("data/props/cover.pb.txt"), textOf(def));
    writeFile(packPath("data/maps/cover.qvm.txt"), textOf(onePropMap("cover", 2, 3)));
    m_window->refreshContentPack();
    MapView view;
    QVERIFY(view.loadMap(packPath("data/maps/cover.qvm.txt"), PackId));
    PropInstance *prop = view.sceneMap()->propInstances().first();
    Tile *tile = view.tileOf(prop);
    // Creates the markers as children of the tile before there is a badge. This is the difficult
    // order, since a child added later normally lies above earlier ones of equal depth.
    view.setCoverShown(true);
    QVERIFY(!tile->childItems().isEmpty());
    // Dimming, highlight and hover text are set while no badge exists. The tile has to remember
    // them and apply them when the badge is made.
    view.setDimState(prop->uniqueId(), 1);
    view.setHighlightState(prop->uniqueId(), 3);
    tile->setBadgeHoverText(QStringLiteral("Crate [renamed]"));

    // Makes the badge on first use. From here on badgeItem returns it, while before it returns
    // null.
    tile->setWarningBadgeVisible(true);
    QGraphicsPixmapItem *badge = tile->badgeItem();
    QCOMPARE(badge->parentItem(), tile);
    QCOMPARE(badge->scene(), view.mapScene());
    QVERIFY(badge->isVisible());
    QCOMPARE(badge->opacity(), 0.15);
    auto *effect = qobject_cast<QGraphicsColorizeEffect *>(badge->graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->color(), GetHighlightColor(QColor(), 3));
    QCOMPARE(badge->zValue(), 999999.0);
    QCOMPARE(MapItemKeys::owner(badge), static_cast<void *>(prop));
    QCOMPARE(MapItemKeys::hoverText(badge), QStringLiteral("Crate [renamed]"));
    // Stacked under the markers of the same depth, as when it was made with the tile.
    QCOMPARE(tile->childItems().first(), badge);

    // Picked where it shows, above the tile.
    const QPointF onBadge = badge->sceneBoundingRect().center();
    // A visible badge wins over the tile beneath it, and the view's pick gives the same item as
    // its plain search.
    QCOMPARE(view.itemAtScenePoint(onBadge), view.sceneItemAt(onBadge));
    QVERIFY(view.itemAtScenePoint(onBadge) != tile);

    view.setHighlightState(prop->uniqueId(), 0);
    QVERIFY(!badge->graphicsEffect());
    tile->setWarningBadgeVisible(false);
    // Hiding keeps the badge as a child of the tile, so showing it again does not need a new one.
    QCOMPARE(badge->parentItem(), tile);
    QVERIFY(!badge->isVisible());
}

void TestMapView::badgeMadeLateMatchesOneMadeEarly_data()
{
    // A dim of -1 means the state is never set, which differs from setting 0. The highlights are
    // applied in order, so 4 followed by 0 must end without an effect, and the dim state 7 must
    // change nothing.
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("dim");
    QTest::addColumn<QList<int>>("highlights");
    QTest::newRow("untouched") << QString() << -1 << QList<int>();
    QTest::newRow("dimmed and highlighted") << QString() << 1 << QList<int> { 3 };
    QTest::newRow("undimmed, highlight cleared") << QString() << 0 << QList<int> { 4, 0 };
    QTest::newRow("ignored dim state") << QString() << 7 << QList<int> { 2 };
    QTest::newRow("light") << QStringLiteral("Lights") << 1 << QList<int> { 1 };
}

void TestMapView::badgeMadeLateMatchesOneMadeEarly()
{
    QFETCH(QString, group);
    QFETCH(int, dim);
    QFETCH(QList<int>, highlights);
    MapView view;
    std::unique_ptr<PropInstance> earlyOwner;
    std::unique_ptr<PropInstance> lateOwner;
    ruravor::PropDef def = m_red;
    def.set_ui_group(group.toStdString());
    std::unique_ptr<Tile> early(makeTile(earlyOwner, def, &view));
    std::unique_ptr<Tile> late(makeTile(lateOwner, def, &view));
    // getBadge makes the badge if there is none, while badgeItem only reports what exists. This
    // gives one tile its badge before the changes and leaves the other without.
    early->getBadge();
    QVERIFY(!late->badgeItem());
    for (Tile *tile : { early.get(), late.get() }) {
        tile->setPosition(3.25, 1.5, 2.75, false);
        if (dim >= 0)
            tile->setBadgeDimState(dim);
        for (const int state : highlights)
            tile->setBadgeHighlightState(state);
        if (!highlights.isEmpty())
            tile->setBadgeHoverText(QStringLiteral("Crate [renamed]"));
    }
    // Setting the badge's states must not create it; otherwise both tiles would take the same path
    // and the comparison would prove nothing.
    QVERIFY(!late->badgeItem());

    const QGraphicsPixmapItem *a = early->getBadge();
    const QGraphicsPixmapItem *b = late->getBadge();
    QCOMPARE(b->parentItem(), late.get());
    QCOMPARE(b->offset(), a->offset());
    QCOMPARE(b->zValue(), a->zValue());
    QCOMPARE(b->opacity(), a->opacity());
    QCOMPARE(b->isVisible(), a->isVisible());
    QCOMPARE(b->pixmap().size(), a->pixmap().size());
    QCOMPARE(MapItemKeys::hoverText(b), MapItemKeys::hoverText(a));
    QCOMPARE(MapItemKeys::layer(b), MapItemKeys::layer(a));
    QCOMPARE(MapItemKeys::owner(b), static_cast<void *>(lateOwner.get()));
    const auto *effectA = qobject_cast<QGraphicsColorizeEffect *>(a->graphicsEffect());
    const auto *effectB = qobject_cast<QGraphicsColorizeEffect *>(b->graphicsEffect());
    // Negating the pointers compares only whether each badge has an effect. Colours are compared
    // afterwards, when both are known to have one.
    QCOMPARE(!effectB, !effectA);
    if (effectA)
        QCOMPARE(effectB->color(), effectA->color());
}

void TestMapView::closingLetsTheSceneGoOfItsProps()
{
    SceneDocument *scene = m_window->getActiveScene();
    QVERIFY(scene && sceneGroup(scene, SceneDataKind::Tag)
            && sceneGroup(scene, SceneDataKind::InteractableProp));
    const auto tagTexts = [scene] {
        QStringList texts;
        for (int row = 0; row < int(scene->names().tags().size()); ++row)
            texts.append(scene->names().getTagAt(row));
        texts.sort();
        return texts;
    };
    // The scene belongs to the shared main window and may already contain entries. The counts are
    // taken first and the checks below look only at the difference.
    const QStringList tagsBefore = tagTexts();
    const int refsBefore = scene->sceneModel()->nameUses().total(SceneNameKind::Tag);
    const int interactableBefore = sceneGroup(scene, SceneDataKind::InteractableProp)->rowCount();
    const qsizetype lightsBefore = scene->actors().lightProps().size();
    // The scene itself refers to one of the tags.
    scene->sceneModel()->addTagUse(QStringLiteral("quay"), SceneNameUser::scene());

    // Props with shared and single tags, interactable ones and lights.
    ruravor::MapDef map;
    // The cases differ on purpose: crate is shared by three props, lamp by two, one prop has no
    // tags and one names net twice. Uses have to be removed as often as they were added, or a name
    // would stay behind or vanish too early.
    const QList<QStringList> tags = { { "crate", "quay" }, { "crate" },        { "lamp" }, {},
                                      { "net", "net" },    { "crate", "lamp" } };
    for (int i = 0; i < tags.size(); ++i) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name(i % 2 ? "green" : "red");
        prop->set_orientation(ruravor::ORIENTATION_S);
        prop->mutable_gridpoint()->set_x(float(i));
        prop->mutable_gridpoint()->set_z(float(i % 3));
        for (const QString &tag : tags.at(i))
            prop->add_generaltags(tag.toStdString());
        // True for props 0 and 3, while the light condition below is true for props 1 and 5. This
        // gives the two additional entries expected in each list.
        if (i % 3 == 0)
            prop->mutable_interactionroot()->set_isenabled(true);
        if (i % 4 == 1)
            prop->mutable_light()->set_range(4);
    }
    const QString closing = packPath(QStringLiteral("data/maps/closing.qvm.txt"));
    writeFile(closing, textOf(map));
    QVERIFY(m_window->openMapWindow(closing, PackId, false));
    QCOMPARE(tagTexts(), (tagsBefore + QStringList { "crate", "lamp", "net", "quay" }));
    QCOMPARE(sceneGroup(scene, SceneDataKind::InteractableProp)->rowCount(),
             interactableBefore + 2);
    QCOMPARE(scene->actors().lightProps().size(), lightsBefore + 2);

    // What only the closed map referred to goes; the scene's own tag stays.
    m_window->closeMapWindow();
    // The scene keeps its map object after the close, only emptied of its props.
    QVERIFY(scene->sceneMap()->propInstances().isEmpty());
    QCOMPARE(tagTexts(), (tagsBefore + QStringList { "quay" }));
    const SceneNameUses &uses = scene->sceneModel()->nameUses();
    // The count was taken before the scene's own use was added, so that single use is what remains
    // of the difference.
    QCOMPARE(uses.total(SceneNameKind::Tag), refsBefore + 1);
    QCOMPARE(uses.count(SceneNameKind::Tag, QStringLiteral("lamp")), 0);
    QVERIFY(uses.contains(SceneNameKind::Tag, QStringLiteral("quay"), SceneNameUser::scene()));
    QCOMPARE(sceneGroup(scene, SceneDataKind::InteractableProp)->rowCount(), interactableBefore);
    QCOMPARE(scene->actors().lightProps().size(), lightsBefore);

    // Takes back the use added above, leaving the shared scene as it was found.
    scene->sceneModel()->removeTagUses(QStringLiteral("quay"), SceneNameUser::scene());
}

// A close turns glibc's fast bins off while the map's blocks are freed: they must be on again
// afterwards, or every later free of the session merges its block at once.
QTEST_MAIN(TestMapView)
#include "tst_mapview.moc"
