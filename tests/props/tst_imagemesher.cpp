/*
 * Checks how an image becomes a triangle mesh laid on a box, first stage by stage and then as
 * whole runs. The stages are tracing islands of pixels, simplifying and clipping their outlines,
 * splitting triangles along rays, and building vertices and normals. Stage tests convert plain
 * point lists with listOf and pointsOf, since the mesher's lists hold pointers into a PointArena.
 * Whole runs call meshViewImage on a PropView and read the packed buffers back with verticesOf and
 * indicesOf. Several tests hold a faster form against a plain one, and the last goes through the
 * image cache and the reporter.
 */
#include "bench/meshimages.h"
#include "clipcleaning.h"
#include "imagecache.h"
#include "imagemesher.h"
#include "mat4d.h"
#include "meshbuilder.h"
#include "outlinesimplify.h"
#include "outlinetrace.h"
#include "projectfileindex.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "silhouetteclip.h"
#include "trianglesplit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <zlib.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPolygonF>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVector3D>
#include <QtTest>

using namespace imagemesher;

// Declared for the test tables, whose addColumn and QFETCH carry values by their metatype.
Q_DECLARE_METATYPE(QList<QPointF>)
Q_DECLARE_METATYPE(ruravor::NormalsPreset)

namespace {

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

void paint(QImage &image, const QRect &pixels, int alpha = 255)
{
    // QRect's bottom and right are inclusive, hence the <=: a rectangle at (3, 2) of size 1 x 1
    // paints just that pixel. setPixel replaces and does not blend, so an alpha of 0 cuts a hole
    // into what was painted before.
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            image.setPixel(x, y, qRgba(90, 120, 30, alpha));
}

QList<QPointF> pointsOf(const PointList &points)
{
    // Copies coordinates only. A test that cares which point objects were kept has to compare the
    // PointList itself.
    QList<QPointF> list;
    for (const p2t::Point *point : points)
        list << QPointF(point->x, point->y);
    return list;
}

PointList listOf(PointArena &arena, const QList<QPointF> &points)
{
    // The points belong to the arena, so the list must not be used after the arena is gone.
    PointList list;
    for (const QPointF &point : points)
        list.push_back(arena.make(point.x(), point.y()));
    return list;
}

bool samePoints(const QList<QPointF> &a, const QList<QPointF> &b)
{
    if (a.size() != b.size())
        return false;
    // The tolerance is far below the 0.001 by which the tracer moves a corner where pixels touch
    // diagonally, so that shift still counts as a difference.
    for (int i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].x() - b[i].x()) > 1e-9 || std::fabs(a[i].y() - b[i].y()) > 1e-9)
            return false;
    return true;
}

// Every island of the image traced, filled and kept as traced, as the mesher's scan does.
struct Scan
{
    // One entry per pixel in row order, at y * width + x. Zero means that no traced island has
    // claimed the pixel yet.
    imagemesher::Mask mask;
    QList<QList<QPointF>> outlines;
};

Scan scanImage(const QImage &image, bool limitedFill, int threshold = 15)
{
    Scan scan;
    const int width = image.width(), height = image.height();
    scan.mask.assign(std::size_t(width) * height, 0);
    AlphaReader alpha(image, threshold);
    PointArena arena;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Marked pixels are skipped, so an island is traced once, from the leftmost pixel of
            // its top row. Islands inside a hole are marked as enclosed by the fill of the island
            // around them and get no outline of their own.
            if (scan.mask[std::size_t(y) * width + x] || !alpha.opaque(x, y))
                continue;
            PointList outline;
            QRect visited;
            // A failed trace ends the scan, and the outlines found so far are returned.
            if (!traceOutline(alpha, scan.mask, QPoint(x, y), arena, outline, &visited))
                return scan;
            // The limited fill stays within the traced rectangle grown by one pixel on each side.
            // That rim gives the fill a way around the island without crossing the whole image,
            // which matters when there are thousands of small islands.
            if (limitedFill)
                fillFromBorder(scan.mask, width, height, visited.adjusted(-1, -1, 1, 1));
            else
                fillFromBorder(scan.mask, width, height);
            // Copied out as plain coordinates, since the arena ends with this function.
            scan.outlines << pointsOf(outline);
        }
    }
    return scan;
}

QList<QPointF> square(double side, bool clockwiseInImage)
{
    // One point per unit of length, 4 * n in all, as the tracer would give. Clockwise with n = 2:
    // (0,0) (1,0) (2,0) (2,1) (2,2) (1,2) (0,2) (0,1). The other way round starts at (0,1) and
    // ends at (0,0), so the two forms differ in their first point as well as their direction.
    QList<QPointF> points;
    const int n = int(side);
    if (clockwiseInImage) {
        for (int i = 0; i < n; ++i)
            points << QPointF(i, 0);
        for (int i = 0; i < n; ++i)
            points << QPointF(n, i);
        for (int i = n; i > 0; --i)
            points << QPointF(i, n);
        for (int i = n; i > 0; --i)
            points << QPointF(0, i);
    } else {
        for (int i = 1; i <= n; ++i)
            points << QPointF(0, i);
        for (int i = 1; i <= n; ++i)
            points << QPointF(i, n);
        for (int i = n - 1; i >= 0; --i)
            points << QPointF(n, i);
        for (int i = n - 1; i >= 0; --i)
            points << QPointF(i, 0);
    }
    return points;
}

double signedArea(const p2t::Point &a, const p2t::Point &b, const p2t::Point &c)
{
    // Positive for counter-clockwise corners with y up: (0,0), (1,0), (0,1) gives 0.5.
    return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
}

ruravor::PropView viewWithBounds(float width, float height, float depth)
{
    // The uv rectangle is left unset, which puts the anchor at the image's top-left corner. Tests
    // that want it in the middle set a width and height of 1.
    ruravor::PropView view;
    view.mutable_texture()->set_filename("art/ts/box.png");
    ruravor::Dimension *bounds = view.mutable_render()->mutable_bounds();
    bounds->set_width(width);
    bounds->set_height(height);
    bounds->set_depth(depth);
    return view;
}

struct Vertex
{
    // Position in 0 to 2, texture coordinates in 3 and 4, normal in 5 to 7, the order that
    // writeMeshVertex puts them in.
    float v[8];
};

QList<Vertex> verticesOf(const ruravor::PropView &view)
{
    QList<Vertex> vertices;
    const std::string &bytes = view.mesh().meshdata().vbuf_pt0n();
    // Copied with memcpy because the bytes of a string need not be aligned for floats. A tail
    // shorter than 32 bytes is left out, so tests that care about the exact size check it on the
    // string.
    for (std::size_t at = 0; at + 32 <= bytes.size(); at += 32) {
        Vertex vertex;
        std::memcpy(vertex.v, bytes.data() + at, 32);
        vertices << vertex;
    }
    return vertices;
}

QList<int> indicesOf(const ruravor::PropView &view)
{
    QList<int> indices;
    const std::string &bytes = view.mesh().meshdata().ibuf16_triangles();
    // Low byte first. The casts to an unsigned byte matter where char is signed: 0xff would widen
    // to -1 and set all the higher bits, while the bytes ff ff have to give 65535.
    for (std::size_t at = 0; at + 2 <= bytes.size(); at += 2)
        indices << (std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8));
    return indices;
}

// A sprite of the box that the view's render bounds describe, as the camera draws it, with the
// box centre at the image point the view's anchor names.
QImage boxSprite(const ruravor::PropView &view, QSize size)
{
    // The height is scaled by meshBoundsHeight before halving, as the mesher does for the mesh
    // bounds, so the sprite fits the box that the vertices are checked against.
    const double hx = view.render().bounds().width() / 2.0;
    const double hy = meshBoundsHeight(view.render().bounds().height()) / 2.0;
    const double hz = view.render().bounds().depth() / 2.0;
    Mat4d boxToView;
    cameraViewToBox().inverted(&boxToView);
    PointArena arena;
    // The anchor is the middle of the uv rectangle, measured in pixels up to the last one. For a
    // full rectangle and an image of 81 x 91 it is (0.5 * 80, 0.5 * 90) = (40, 45).
    const double anchorX = view.texture().uv_rect().x() * (size.width() - 1)
        + 0.5 * view.texture().uv_rect().width() * (size.width() - 1);
    const double anchorY = (view.texture().uv_rect().y() + 0.5 * view.texture().uv_rect().height())
        * (size.height() - 1);
    QPolygonF hexagon;
    // Six of the box's eight corners make the outline. The two left out are (hx, hy, hz), nearest
    // to the camera, and (-hx, -hy, -hz), furthest from it; both fall inside the hexagon. The
    // order walks around the outline, since drawPolygon joins the points as they come.
    for (const auto &c : { std::array<double, 3> { -hx, hy, hz },
                           { -hx, -hy, hz },
                           { hx, -hy, hz },
                           { hx, -hy, -hz },
                           { hx, hy, -hz },
                           { -hx, hy, -hz } }) {
        const p2t::Point *p = boxPointToView(arena, c[0], c[1], c[2], boxToView);
        // View y grows upwards and image rows grow downwards, so y is subtracted from the anchor.
        hexagon << QPointF(p->x + anchorX, anchorY - p->y);
    }
    QImage image = transparentImage(size.width(), size.height());
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 100, 50));
    painter.drawPolygon(hexagon);
    return image;
}

// Remembers the boxes it is asked to show.
class RecordingReporter : public HeadlessReporter
{
public:
    void warningBox(const QString &title, const QString &text) override
    {
        // Title and text are joined by a bar, so a box with an empty title is stored with the bar
        // in front.
        boxes << title + QLatin1Char('|') + text;
    }
    QStringList boxes;
};

// A valid PNG whose header claims a size far beyond the image reader's allocation limit.
QByteArray oversizedPng()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    transparentImage(1, 1).save(&buffer, "PNG");
    // The header chunk: length at 8, type at 12, width and height at 16 and 20, CRC at 29.
    const quint32 side = 30000;
    // PNG numbers are stored high byte first: 30000 is 0x7530, so each side becomes 00 00 75 30.
    // At four bytes a pixel such an image would need 3.6 GB.
    for (const int at : { 16, 20 })
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((side >> (24 - 8 * i)) & 0xff);
    // The checksum covers the chunk's four type bytes and thirteen data bytes, 17 from offset 12.
    // Without a new one the reader would reject the header for its checksum and the size limit
    // would not be reached.
    const quint32 crc = quint32(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.constData() + 12), 17));
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = char((crc >> (24 - 8 * i)) & 0xff);
    return bytes;
}

QString goldenPath(const QString &name)
{
    return QStringLiteral(DUSKWIREL_TEST_DATA "/imagemesher/") + name;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and a slot with a _data partner once for
// each row. The class has no fields, so tests share nothing except the image cache, the file index
// and the reporter, which the last test sets up and clears itself.
class TestImageMesher : public QObject
{
    Q_OBJECT

private slots:
    void tracer_data();
    void tracer();
    void fillMarksRingAndHole();
    void indexedFormsMatchPlainForms();
    void segments_data();
    void segments();
    void selfIntersection();
    void sorting_data();
    void sorting();
    void simplify_data();
    void simplify();
    void simplifyFailureKeepsPoints();
    void clip_data();
    void clip();
    void clipMultipleSolutionsKeepsOutline();
    void clipWithoutTheSweepGivesTheSweepsOutline_data();
    void clipWithoutTheSweepGivesTheSweepsOutline();
    void cleaningMatchesTheLibrary_data();
    void cleaningMatchesTheLibrary();
    void cleaningMatchesTheLibraryOnRandomPolygons();
    void split_data();
    void split();
    void splitMisses();
    void sixteenBitLimit();
    void records();
    void texturesAndLift();
    void indexOverflowRun();
    void normalization_data();
    void normalization();
    void normalizationFollowsTheLength();
    void normals_data();
    void normals();
    void disjointNormalsFollowTheLastTriangle();
    void goldenBuffersHoldTheirImages_data();
    void goldenBuffersHoldTheirImages();
    void golden_data();
    void golden();
    void boxSprites_data();
    void boxSprites();
    void outOfRange_data();
    void outOfRange();
    void runsAreRepeatable();
    void opacityFollowsThePixelValues_data();
    void opacityFollowsThePixelValues();
    void largeImagesKeepTheirMeshes_data();
    void largeImagesKeepTheirMeshes();
    void entryReportsImagesItCannotLoad();
};

void TestImageMesher::tracer_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QList<QPointF>>("expected");

    // Outlines run along pixel corners, not centres: pixel (3, 2) covers 3 to 4 across and 2 to 3
    // down and gives those four corners.
    QImage single = transparentImage(6, 5);
    paint(single, QRect(3, 2, 1, 1));
    QTest::newRow("one pixel") << single
                               << QList<QPointF> { { 3, 2 }, { 4, 2 }, { 4, 3 }, { 3, 3 } };

    // A corner between two pixels stays in the outline although it lies on a straight line, here
    // (3, 1) and (3, 2). Dropping such points is the simplification's work.
    QImage pair = transparentImage(6, 5);
    paint(pair, QRect(2, 1, 2, 1));
    QTest::newRow("side by side") << pair << QList<QPointF> { { 2, 1 }, { 3, 1 }, { 4, 1 },
                                                              { 4, 2 }, { 3, 2 }, { 2, 2 } };

    // The two pixels share the corner (2, 2), which the outline passes twice. Each pass is moved
    // by 0.001 towards its own side, to (2.001, 1.999) and (1.999, 2.001), so the outline neither
    // touches itself there nor falls into two.
    QImage diagonal = transparentImage(6, 5);
    paint(diagonal, QRect(1, 1, 1, 1));
    paint(diagonal, QRect(2, 2, 1, 1));
    QTest::newRow("diagonal contact")
        << diagonal << QList<QPointF> { { 1, 1 }, { 2, 1 }, { 2.001, 1.999 }, { 3, 2 },
                                        { 3, 3 }, { 2, 3 }, { 1.999, 2.001 }, { 1, 2 } };

    // An island that fills the image: the outline has to run along x = 3 and y = 2, one past the
    // last column and row, without reading pixels there. It has 3 + 2 + 3 + 2 = 10 points.
    QImage edge = transparentImage(3, 2);
    paint(edge, QRect(0, 0, 3, 2));
    QList<QPointF> border;
    for (int x = 0; x < 3; ++x)
        border << QPointF(x, 0);
    for (int y = 0; y < 2; ++y)
        border << QPointF(3, y);
    for (int x = 3; x > 0; --x)
        border << QPointF(x, 2);
    for (int y = 2; y > 0; --y)
        border << QPointF(0, y);
    QTest::newRow("whole image") << edge << border;

    // The threshold is exclusive: with 15, an alpha of 15 is transparent and 16 is opaque. Only
    // the second pixel may give an outline.
    QImage faint = transparentImage(4, 4);
    paint(faint, QRect(0, 0, 1, 1), 15);
    paint(faint, QRect(2, 2, 1, 1), 16);
    QTest::newRow("alpha 15 and 16")
        << faint << QList<QPointF> { { 2, 2 }, { 3, 2 }, { 3, 3 }, { 2, 3 } };
}

void TestImageMesher::tracer()
{
    QFETCH(QImage, image);
    QFETCH(QList<QPointF>, expected);
    const Scan scan = scanImage(image, true);
    QCOMPARE(scan.outlines.size(), 1);
    QVERIFY2(samePoints(scan.outlines.first(), expected),
             qPrintable(QString("got %1 points").arg(scan.outlines.first().size())));
    // Clockwise as the image is seen: positive shoelace sum with y down.
    double sum = 0;
    const QList<QPointF> &points = scan.outlines.first();
    for (int i = 0; i < points.size(); ++i) {
        const QPointF &p = points[i], &q = points[(i + 1) % points.size()];
        sum += p.x() * q.y() - q.x() * p.y();
    }
    QVERIFY(sum > 0);
}

void TestImageMesher::fillMarksRingAndHole()
{
    // A 5 x 5 ring with a one-pixel island in its hole, in a 9 x 9 image.
    QImage image = transparentImage(9, 9);
    paint(image, QRect(2, 2, 5, 5));
    paint(image, QRect(3, 3, 3, 3), 0);
    paint(image, QRect(4, 4, 1, 1));
    const Scan scan = scanImage(image, true);
    QCOMPARE(scan.outlines.size(), 1);
    // Four sides of five pixels give 20 corner points, all on the outer edge; the hole adds none.
    QCOMPARE(scan.outlines.first().size(), 20);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const QRect ring(2, 2, 5, 5);
            // Pixel (2, 2) lies on the ring and is boundary. The hole from (3, 3) to (5, 5) is
            // enclosed, and so is the opaque pixel (4, 4) in its middle, which is why the scan
            // finds one outline and not two.
            int expected = MaskFree;
            if (ring.contains(x, y))
                expected = QRect(3, 3, 3, 3).contains(x, y) ? MaskEnclosed : MaskBoundary;
            QCOMPARE(int(scan.mask[y * 9 + x]), expected);
        }
    }
}

void TestImageMesher::indexedFormsMatchPlainForms()
{
    // Random speckle with blobs: the limited fill gives the whole image's masks and outlines,
    // and the indexed edge search the plain one's answers.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 12; ++round) {
        // Sides of 20 to 79 pixels, with 20 to 69 percent of them opaque. That range gives
        // scattered pixels as well as large joined shapes with holes and diagonal contacts.
        const int width = 20 + random.bounded(60), height = 20 + random.bounded(60);
        QImage image = transparentImage(width, height);
        const int density = 20 + random.bounded(50);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (random.bounded(100) < density)
                    image.setPixel(x, y, qRgba(1, 2, 3, 255));
        const Scan limited = scanImage(image, true);
        const Scan whole = scanImage(image, false);
        // The masks are compared before the outlines, since a wrong mask makes the scan skip
        // islands or trace them twice.
        QVERIFY(limited.mask == whole.mask);
        QCOMPARE(limited.outlines.size(), whole.outlines.size());
        for (int i = 0; i < limited.outlines.size(); ++i)
            QVERIFY(samePoints(limited.outlines[i], whole.outlines[i]));

        for (const QList<QPointF> &traced : limited.outlines) {
            PointArena arena;
            // simplifyOutline changes its list in place, so each search gets its own list with its
            // own points.
            PointList indexed = listOf(arena, traced), plain = listOf(arena, traced);
            QCOMPARE(outlineSelfIntersects(indexed, EdgeSearch::Indexed),
                     outlineSelfIntersects(plain, EdgeSearch::Plain));
            // The return values must agree too: when an outline cannot be simplified, both forms
            // have to refuse it.
            QCOMPARE(simplifyOutline(indexed, 8, EdgeSearch::Indexed),
                     simplifyOutline(plain, 8, EdgeSearch::Plain));
            QCOMPARE(pointsOf(indexed), pointsOf(plain));
        }
    }
}

void TestImageMesher::segments_data()
{
    // The cases fix which contacts count, and they are not symmetric. Segment a ending where b
    // starts does not count, because neighbouring edges of an outline always touch like that. Both
    // ending at the same point does count. Segments that share their start do not, even when they
    // overlap from there on.
    QTest::addColumn<QList<QPointF>>("ends"); // a1, a2, b1, b2
    QTest::addColumn<bool>("meets");
    const auto row = [](const char *name, QList<QPointF> ends, bool meets) {
        QTest::newRow(name) << ends << meets;
    };
    row("head to tail, collinear", { { 0, 0 }, { 1, 0 }, { 1, 0 }, { 2, 0 } }, false);
    row("overlap from a shared start", { { 0, 0 }, { 2, 0 }, { 0, 0 }, { 1, 0 } }, false);
    row("overlap", { { 0, 0 }, { 2, 0 }, { 1, 0 }, { 3, 0 } }, true);
    row("identical", { { 0, 0 }, { 2, 0 }, { 0, 0 }, { 2, 0 } }, true);
    row("identical reversed", { { 0, 0 }, { 2, 0 }, { 2, 0 }, { 0, 0 } }, true);
    row("T contact", { { 0, 0 }, { 2, 0 }, { 1, 0 }, { 1, 1 } }, true);
    row("a ends where b starts", { { 0, 0 }, { 1, 1 }, { 1, 1 }, { 2, 0 } }, false);
    row("both end at one point", { { 0, 0 }, { 1, 1 }, { 2, 0 }, { 1, 1 } }, true);
    row("parallel", { { 0, 0 }, { 2, 0 }, { 0, 1 }, { 2, 1 } }, false);
    row("crossing", { { 0, 0 }, { 2, 2 }, { 0, 2 }, { 2, 0 } }, true);
    row("apart", { { 0, 0 }, { 1, 1 }, { 3, 0 }, { 2, 1 } }, false);
    // The point (1.5, 0.5) is not on the line from (0, 0) to (2, 2). It counts as meeting because
    // a segment of length zero is judged by b's bounding box.
    row("zero length in b's box", { { 1.5, 0.5 }, { 1.5, 0.5 }, { 0, 0 }, { 2, 2 } }, true);
    row("zero length on b's end", { { 2, 2 }, { 2, 2 }, { 0, 0 }, { 2, 2 } }, false);
}

void TestImageMesher::segments()
{
    QFETCH(QList<QPointF>, ends);
    QFETCH(bool, meets);
    PointArena arena;
    const PointList p = listOf(arena, ends);
    QCOMPARE(segmentsIntersect(*p[0], *p[1], *p[2], *p[3]), meets);
}

void TestImageMesher::selfIntersection()
{
    PointArena arena;
    for (const EdgeSearch search : { EdgeSearch::Indexed, EdgeSearch::Plain }) {
        // The order of these corners makes a bow tie, whose two diagonals cross at (1, 1).
        QVERIFY(outlineSelfIntersects(listOf(arena, { { 0, 0 }, { 2, 2 }, { 2, 0 }, { 0, 2 } }),
                                      search));
        QVERIFY(!outlineSelfIntersects(listOf(arena, { { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } }),
                                       search));
        // Two points make an edge there and an edge back along the same line, which counts as
        // crossing. One point or none has no edges to compare.
        QVERIFY(outlineSelfIntersects(listOf(arena, { { 0, 0 }, { 2, 0 } }), search));
        QVERIFY(!outlineSelfIntersects(listOf(arena, { { 0, 0 } }), search));
        QVERIFY(!outlineSelfIntersects(PointList(), search));
    }
}

void TestImageMesher::sorting_data()
{
    QTest::addColumn<QList<QPointF>>("outline");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("two points") << QList<QPointF> { { 0, 0 }, { 1, 0 } } << false;
    // The first three points lie on one line, which is enough to refuse an outline. The row with
    // its last three points on a line is accepted, so it is the start that matters.
    QTest::newRow("collinear start") << QList<QPointF> { { 0, 0 }, { 1, 1 }, { 2, 2 } } << false;
    QTest::newRow("triangle") << QList<QPointF> { { 0, 0 }, { 2, 0 }, { 1, 1 } } << true;
    QTest::newRow("crossed") << QList<QPointF> { { 0, 0 }, { 2, 2 }, { 2, 0 }, { 0, 2 } } << false;
    QTest::newRow("last three collinear")
        << QList<QPointF> { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 2, 2 } } << true;
    QTest::newRow("unit square") << QList<QPointF> { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }
                                 << true;
    // This outline starts (0,0), (1,0), (2,0), three points in a row, and is refused. Its eight
    // points cannot be simplified either, so a lone 2 x 2 island ends up without a mesh, as the
    // golden table expects.
    QTest::newRow("2 x 2 island") << square(2, true) << false;
    QTest::newRow("2 x 1 island") << QList<QPointF> { { 0, 0 }, { 1, 0 }, { 2, 0 },
                                                      { 2, 1 }, { 1, 1 }, { 0, 1 } }
                                  << false;
}

void TestImageMesher::sorting()
{
    QFETCH(QList<QPointF>, outline);
    QFETCH(bool, accepted);
    PointArena arena;
    PointList points = listOf(arena, outline);
    QCOMPARE(acceptOutline(points), accepted);
    // Small accepted outlines must come back in the order given. No accepted row has more than
    // four points at present, so a longer one would be checked for acceptance only.
    if (accepted && outline.size() <= 4)
        QCOMPARE(pointsOf(points), outline);
}

void TestImageMesher::simplify_data()
{
    QTest::addColumn<QList<QPointF>>("outline");
    QTest::addColumn<QList<QPointF>>("expected");

    QTest::newRow("10 x 10 square")
        << square(10, true) << QList<QPointF> { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    // The first point of an outline is kept even when it is no corner. This square starts at (0,
    // 1) and ends at (0, 0), so the result keeps (0, 1) and loses the true corner.
    QTest::newRow("10 x 10 square, other way")
        << square(10, false) << QList<QPointF> { { 0, 1 }, { 0, 10 }, { 10, 10 }, { 10, 0 } };

    // The notch runs from (4, 0) down to (4, 2), across to (6, 2) and back up. It is small enough
    // to be cut away, so the result is that of the plain square. The remaining 30 points are the
    // square's own from (10, 0) on.
    QList<QPointF> notched = {
        { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 4, 1 }, { 4, 2 },
        { 5, 2 }, { 6, 2 }, { 6, 1 }, { 6, 0 }, { 7, 0 }, { 8, 0 }, { 9, 0 }
    };
    const QList<QPointF> rest = square(10, true).mid(10);
    QTest::newRow("notched square")
        << notched + rest << QList<QPointF> { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };

    // Ten steps of one pixel, (i, i) to (i + 1, i), become one slanted edge. That edge ends at
    // (10, 9), the end of the last tread, and the short upright to (10, 10) stays.
    QList<QPointF> staircase;
    for (int i = 0; i < 10; ++i)
        staircase << QPointF(i, i) << QPointF(i + 1, i);
    staircase << QPointF(10, 10) << QPointF(0, 10);
    QTest::newRow("staircase triangle")
        << staircase << QList<QPointF> { { 0, 0 }, { 10, 9 }, { 10, 10 }, { 0, 10 } };

    // The corner (0, 1) is dropped, which leaves a triangle of 10 * 1 / 2 = 5 square pixels where
    // the strip had 10. The golden mesh of the 10 x 1 image shows the same loss.
    QList<QPointF> strip;
    for (int i = 0; i <= 10; ++i)
        strip << QPointF(i, 0);
    for (int i = 10; i >= 0; --i)
        strip << QPointF(i, 1);
    QTest::newRow("10 x 1 rectangle") << strip << QList<QPointF> { { 0, 0 }, { 10, 0 }, { 10, 1 } };
}

void TestImageMesher::simplify()
{
    QFETCH(QList<QPointF>, outline);
    QFETCH(QList<QPointF>, expected);
    for (const EdgeSearch search : { EdgeSearch::Indexed, EdgeSearch::Plain }) {
        PointArena arena;
        PointList points = listOf(arena, outline);
        // Copies the pointers and not the points, so the loop below can tell a kept point from a
        // new one at the same place.
        const PointList given = points;
        QVERIFY(simplifyOutline(points, 8, search));
        QCOMPARE(pointsOf(points), expected);
        // Kept points are the very objects given, in their order.
        std::size_t at = 0;
        // The position in the given list moves forwards only, so a point kept out of order would
        // not be found and the test would fail.
        for (const p2t::Point *point : points) {
            while (at < given.size() && given[at] != point)
                ++at;
            QVERIFY(at < given.size());
        }
    }
}

void TestImageMesher::simplifyFailureKeepsPoints()
{
    // Five to eight points near the first always fail; so does a too short outline.
    for (const QList<QPointF> &outline :
         { QList<QPointF> { { 0, 0 }, { 2, 0 }, { 3, 2 }, { 2, 4 }, { 0, 3 } }, square(2, true),
           QList<QPointF> { { 0, 0 }, { 5, 0 }, { 5, 5 } } }) {
        PointArena arena;
        PointList points = listOf(arena, outline);
        const PointList given = points;
        QVERIFY(!simplifyOutline(points, 8));
        // PointList equality compares pointers here: a refused outline must still hold the same
        // objects in the same order, because the mesher may go on with it as it was.
        QVERIFY(points == given);
    }
    PointArena arena;
    PointList points = listOf(arena, square(10, true));
    const PointList given = points;
    // The same square is simplified without trouble at 8; a limit of 0 has to be refused and leave
    // all 40 points.
    QVERIFY(!simplifyOutline(points, 0));
    QVERIFY(points == given);
}

void TestImageMesher::clip_data()
{
    QTest::addColumn<QList<QPointF>>("outline");
    QTest::addColumn<QList<QPointF>>("silhouette");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QList<QPointF>>("expected"); // as a set; the library picks the start

    const QList<QPointF> big = { { -100, -100 }, { 100, -100 }, { 100, 100 }, { -100, 100 } };
    // The clipper works on whole numbers of a ten-thousandth of a pixel, and coordinates are cut
    // and not rounded: 10.00015 becomes 10.0001, and -30.00015 becomes -30.0001, towards zero and
    // not downwards.
    QTest::newRow("inside, truncated toward zero")
        << QList<QPointF> { { 10.00015, 10.00005 }, { 50.00015, 10 }, { -30.00015, -40.00005 } }
        << big << int(ClipOutcome::Clipped)
        << QList<QPointF> { { 10.0001, 10 }, { 50.0001, 10 }, { -30.0001, -40 } };
    // The point (1, 0) between (0, 0) and (2, 0) adds nothing to the shape and is gone after the
    // clip.
    QTest::newRow("collinear points go")
        << QList<QPointF> { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } } << big
        << int(ClipOutcome::Clipped) << QList<QPointF> { { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } };
    // The silhouette begins at x = 2, so the 4 x 4 square keeps its right half, with two new
    // corners on the cut.
    QTest::newRow("cut by the silhouette")
        << QList<QPointF> { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 } }
        << QList<QPointF> { { 2, -1 }, { 6, -1 }, { 6, 6 }, { 2, 6 } } << int(ClipOutcome::Clipped)
        << QList<QPointF> { { 2, 0 }, { 4, 0 }, { 4, 4 }, { 2, 4 } };
    QTest::newRow("outside") << QList<QPointF> { { 200, 200 }, { 201, 200 }, { 201, 201 } } << big
                             << int(ClipOutcome::Emptied) << QList<QPointF> {};
    // Fewer than three points enclose no area, so this is emptied even though both points lie
    // within the silhouette.
    QTest::newRow("two points") << QList<QPointF> { { 0, 0 }, { 1, 0 } } << big
                                << int(ClipOutcome::Emptied) << QList<QPointF> {};
    // No silhouette is not the same as an empty one: the outline passes through as it is, and the
    // outcome says that no clip was made.
    QTest::newRow("no silhouette")
        << QList<QPointF> { { 0, 0 }, { 1, 0 }, { 1, 1 } } << QList<QPointF> {}
        << int(ClipOutcome::Unclipped) << QList<QPointF> { { 0, 0 }, { 1, 0 }, { 1, 1 } };
}

void TestImageMesher::clip()
{
    QFETCH(QList<QPointF>, outline);
    QFETCH(QList<QPointF>, silhouette);
    QFETCH(int, outcome);
    QFETCH(QList<QPointF>, expected);
    PointArena arena;
    PointList points = listOf(arena, outline);
    // clipOutline rewrites the list in place, so the points are read after the call and not
    // before.
    QCOMPARE(int(clipOutline(arena, points, listOf(arena, silhouette))), outcome);
    QList<QPointF> got = pointsOf(points);
    const auto less = [](const QPointF &a, const QPointF &b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    };
    // Sorting both lists by x and then y takes the starting point out of the comparison, and with
    // it the winding. The order of the points is covered by the test that compares the clip with
    // and without the sweep.
    std::sort(got.begin(), got.end(), less);
    std::sort(expected.begin(), expected.end(), less);
    QVERIFY2(samePoints(got, expected), qPrintable(QString::number(got.size())));
}

void TestImageMesher::clipMultipleSolutionsKeepsOutline()
{
    // A U whose bend lies outside the silhouette: two pieces, so the outline stays as it was.
    PointArena arena;
    PointList points = listOf(
        arena, { { 0, 0 }, { 1, 0 }, { 1, 4 }, { 3, 4 }, { 3, 0 }, { 4, 0 }, { 4, 5 }, { 0, 5 } });
    const PointList given = points;
    // Qt Test lets the warning pass and fails the test if it does not come, so this line also
    // checks that the mesher reports the case.
    QTest::ignoreMessage(QtWarningMsg, "clipping polygon caused multiple solutions");
    QCOMPARE(
        clipOutline(arena, points, listOf(arena, { { -1, -1 }, { 5, -1 }, { 5, 3 }, { -1, 3 } })),
        ClipOutcome::MultipleSolutions);
    QVERIFY(points == given);
}

// Many islands of every shape: ellipses, boxes and triangles that overlap, touch at corners
// and leave holes, on a 300 x 300 image.
QImage randomShapes(quint32 seed)
{
    QImage image = transparentImage(300, 300);
    QRandomGenerator random(seed);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(10, 200, 10));
    for (int i = 0; i < 40; ++i) {
        // Boxes and ellipses are 2 to 41 pixels wide and high and start anywhere up to 279, so
        // some run off the image and give islands cut by its border. Of the 40 rounds 14 draw a
        // box and 26 an ellipse, and every fifth adds a triangle, 8 in all.
        const QRect rect(random.bounded(280), random.bounded(280), 2 + random.bounded(40),
                         2 + random.bounded(40));
        if (i % 3)
            painter.drawEllipse(rect);
        else
            painter.drawRect(rect);
        if (i % 5 == 0)
            painter.drawPolygon(QPolygon({ QPoint(random.bounded(300), random.bounded(300)),
                                           QPoint(random.bounded(300), random.bounded(300)),
                                           QPoint(random.bounded(300), random.bounded(300)) }));
    }
    return image;
}

void TestImageMesher::clipWithoutTheSweepGivesTheSweepsOutline_data()
{
    QTest::addColumn<QList<QImage>>("images");
    QTest::addColumn<QList<QPointF>>("silhouette"); // in units of the image's side
    // Hexagons as a box seen by the camera would give them, in fractions of the image's size. On a
    // 300 pixel image the point (0.5, -0.1) becomes (150, -30), above the top edge.
    const QList<QPointF> around = { { -0.1, 0.3 }, { 0.5, -0.1 }, { 1.1, 0.3 },
                                    { 1.1, 0.7 },  { 0.5, 1.1 },  { -0.1, 0.7 } };
    QList<QPointF> reversed = around;
    // The same silhouette walked the other way round: the result must not depend on the winding
    // the caller happens to pass.
    std::reverse(reversed.begin(), reversed.end());
    // This one lies within the image, so outlines fall inside it, outside it and across its edge,
    // and the form that may skip the sweep has to tell them apart.
    const QList<QPointF> cutting = { { 0.1, 0.35 }, { 0.5, 0.05 }, { 0.9, 0.35 },
                                     { 0.9, 0.65 }, { 0.5, 0.95 }, { 0.1, 0.65 } };
    QList<QImage> shapes;
    for (quint32 seed = 1; seed <= 12; ++seed)
        shapes << randomShapes(seed);
    QTest::newRow("2,000 islands inside") << QList<QImage> { meshimages::manyIslands() } << around;
    QTest::newRow("ragged island inside") << QList<QImage> { meshimages::raggedIsland() } << around;
    QTest::newRow("random shapes inside") << shapes << around;
    QTest::newRow("random shapes inside, other winding") << shapes << reversed;
    QTest::newRow("random shapes, some cut") << shapes << cutting;
}

void TestImageMesher::clipWithoutTheSweepGivesTheSweepsOutline()
{
    // Every outline the mesher traces, clipped with the sweep skipped where it may be and
    // with the sweep always: the same outcome and the same points in the same order, so the
    // simplification and the triangulation after it, and the meshes, do not change.
    QFETCH(QList<QImage>, images);
    QFETCH(QList<QPointF>, silhouette);
    int outlines = 0;
    for (const QImage &image : std::as_const(images)) {
        QList<QPointF> scaled;
        for (const QPointF &point : silhouette)
            scaled << QPointF(point.x() * image.width(), point.y() * image.height());
        const Scan scan = scanImage(image, true);
        // The buffers are kept from one outline to the next, and each form has its own pair of
        // hands on them. Anything left over from an earlier outline would show up as a difference
        // in a later one.
        ClipBuffers shortcutBuffers, sweepBuffers;
        for (const QList<QPointF> &outline : scan.outlines) {
            PointArena arena;
            const PointList clip = listOf(arena, scaled);
            PointList shortcut = listOf(arena, outline);
            PointList swept = listOf(arena, outline);
            const ClipOutcome expected =
                clipOutline(arena, swept, clip, sweepBuffers, ClipSweep::Always);
            QCOMPARE(clipOutline(arena, shortcut, clip, shortcutBuffers, ClipSweep::WhenNeeded),
                     expected);
            // Compared in order and not as a set. The simplification keeps the first point it is
            // given, so a different start alone would change the mesh.
            QCOMPARE(pointsOf(shortcut), pointsOf(swept));
            ++outlines;
        }
    }
    // Guards against a scan that finds nothing: without outlines the loops above would pass
    // without having compared anything.
    QVERIFY(outlines >= images.size());
}

using IntPath = ClipperLib::Path;
Q_DECLARE_METATYPE(IntPath)

void TestImageMesher::cleaningMatchesTheLibrary_data()
{
    QTest::addColumn<IntPath>("path");
    // A product of two such lengths is 2 to the power of 90, far more than a 64-bit integer holds.
    // The row checks that the fast cleaning still agrees with the library at that size.
    const ClipperLib::cInt far = ClipperLib::cInt(1) << 45;
    QTest::newRow("pixel square") << IntPath {
        { 0, 0 }, { 10000, 0 }, { 10000, 10000 }, { 0, 10000 }
    };
    QTest::newRow("nudged corners")
        << IntPath { { 0, 0 }, { 10000, 10 }, { 20000, 0 }, { 20000, 10000 }, { 10, 10000 } };
    // One unit off the line is less than the cleaning distance of 1.415. The next row's two units
    // are more than that distance but less than twice it, which separates a test against the
    // distance from one against its double.
    QTest::newRow("point almost on the line")
        << IntPath { { 0, 0 }, { 5000, 1 }, { 10000, 0 }, { 10000, 10000 }, { 0, 10000 } };
    QTest::newRow("point off the line by less than twice the distance")
        << IntPath { { 0, 0 }, { 5000, 2 }, { 10000, 0 }, { 10000, 10000 }, { 0, 10000 } };
    QTest::newRow("end beyond the middle")
        << IntPath { { 0, 0 }, { 10000, 0 }, { 5000, 1 }, { 5000, 10000 } };
    QTest::newRow("spike back along the edge")
        << IntPath { { 0, 0 }, { 10000, 0 }, { 5000, 0 }, { 5000, 10000 } };
    // (0, 0) and (1, 1) are 1.4142 apart, just under the distance of 1.415, so diagonal neighbours
    // count as close.
    QTest::newRow("neighbour close")
        << IntPath { { 0, 0 }, { 1, 1 }, { 10000, 0 }, { 10000, 10000 } };
    QTest::newRow("last point close to the first")
        << IntPath { { 0, 0 }, { 10000, 0 }, { 10000, 10000 }, { 1, 0 } };
    QTest::newRow("neighbours close to each other")
        << IntPath { { 0, 0 }, { 5000, 5000 }, { 1, 2 }, { 0, 10000 }, { -10000, 0 } };
    QTest::newRow("triangle") << IntPath { { 0, 0 }, { 3, 0 }, { 0, 3 } };
    QTest::newRow("beyond the exact range") << IntPath { { 0, 0 }, { far, 0 }, { far, far } };
    QTest::newRow("two points") << IntPath { { 0, 0 }, { 10000, 0 } };
    QTest::newRow("empty") << IntPath {};
}

void TestImageMesher::cleaningMatchesTheLibrary()
{
    QFETCH(IntPath, path);
    IntPath expected = path;
    // The library's own function gives the expected path. Both calls change their argument in
    // place, so the library works on a copy.
    ClipperLib::CleanPolygon(expected, 1.415);
    cleanClippedPolygon(path, 1.415);
    QVERIFY(path == expected);
}

void TestImageMesher::cleaningMatchesTheLibraryOnRandomPolygons()
{
    // Small coordinates make close and almost collinear points common.
    QRandomGenerator random(7);
    for (int round = 0; round < 3000; ++round) {
        IntPath path(3 + random.bounded(6));
        // Odd rounds use coordinates from 0 to 11, where most points are close to others or nearly
        // on a line. Even rounds go up to 399, where more of them stay.
        const int span = round % 2 ? 12 : 400;
        for (ClipperLib::IntPoint &point : path)
            point = { random.bounded(span), random.bounded(span) };
        IntPath expected = path;
        ClipperLib::CleanPolygon(expected, 1.415);
        IntPath cleaned = path;
        cleanClippedPolygon(cleaned, 1.415);
        // The seed is fixed, so the round number in the message is enough to find the failing
        // polygon again.
        QVERIFY2(cleaned == expected, qPrintable(QString::number(round)));
    }
}

void TestImageMesher::split_data()
{
    QTest::addColumn<QList<QPointF>>("corners");
    QTest::addColumn<bool>("disjoint");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("newPoints");

    // The ray runs down from (2, 5); p0, p1, p2 counter-clockwise.
    const QList<QPointF> cornerAtP1 = { { -4, -3 }, { 4, -1.5 }, { -4, 0 } };
    const QList<QPointF> cornerAtP2 = { { -4, 0 }, { -4, -3 }, { 4, -1.5 } };
    const QList<QPointF> cornerAtP0 = { { 4, -1.5 }, { -4, 0 }, { -4, -3 } };
    // From a corner on the ray through the opposite edge.
    const QList<QPointF> fromP0 = { { 2, 5 }, { 1, 3 }, { 3, 3 } };
    const QList<QPointF> fromP2 = { { 1, 3 }, { 3, 3 }, { 2, 5 } };
    const QList<QPointF> fromP1 = { { 3, 3 }, { 2, 5 }, { 1, 3 } };
    for (const bool disjoint : { false, true }) {
        const char *mode = disjoint ? "disjoint" : "shared";
        // Two cut points serve both sides in shared mode. In disjoint mode each side gets its own,
        // which makes four.
        QTest::addRow("a and b, %s", mode) << cornerAtP1 << disjoint << 3 << (disjoint ? 4 : 2);
        QTest::addRow("a and c, %s", mode) << cornerAtP2 << disjoint << 3 << (disjoint ? 4 : 2);
        QTest::addRow("b and c, %s", mode) << cornerAtP0 << disjoint << 3 << (disjoint ? 4 : 2);
        QTest::addRow("a alone, %s", mode) << fromP0 << disjoint << 2 << (disjoint ? 4 : 1);
        QTest::addRow("b alone, %s", mode) << fromP2 << disjoint << 2 << (disjoint ? 4 : 1);
        QTest::addRow("c alone, %s", mode) << fromP1 << disjoint << 2 << (disjoint ? 5 : 1);
    }
}

void TestImageMesher::split()
{
    QFETCH(QList<QPointF>, corners);
    QFETCH(bool, disjoint);
    QFETCH(int, pieces);
    QFETCH(int, newPoints);

    PointArena arena;
    PointList points = listOf(arena, corners);
    // A p2t::Triangle keeps pointers to its corners, so the points in the arena have to live as
    // long as it does.
    p2t::Triangle triangle(*points[0], *points[1], *points[2]);
    p2t::Point origin(2, 5);
    TriangleList list;
    PieceStore store;
    PointList made;
    QCOMPARE(
        int(splitTriangleAlongRay(triangle, origin, disjoint, 0, -1, list, store, made, arena)),
        pieces);
    QCOMPARE(int(list.size()), pieces);
    QCOMPARE(int(made.size()), newPoints);

    // For the first row the area is 12: the piece right of the cut takes 0.75 and the two on the
    // left 11.25 together. An equal sum, with each piece wound the right way, means that the
    // pieces neither overlap nor leave a gap.
    const double area = signedArea(*points[0], *points[1], *points[2]);
    double sum = 0;
    for (const p2t::Triangle *piece : list) {
        const double pieceArea =
            signedArea(*piece->GetPoint(0), *piece->GetPoint(1), *piece->GetPoint(2));
        QVERIFY(pieceArea > 0); // the triangle's winding
        sum += pieceArea;
    }
    QVERIFY(std::fabs(sum - area) < 1e-9);

    // Pieces on the two sides of the cut (x = 2) share point objects only in shared mode.
    bool sharedAcross = false;
    for (const p2t::Triangle *one : list) {
        for (const p2t::Triangle *other : list) {
            // The side is judged by the mean x of the corners, as corners on the cut itself belong
            // to both sides.
            const auto side = [](const p2t::Triangle *t) {
                return (t->GetPoint(0)->x + t->GetPoint(1)->x + t->GetPoint(2)->x) / 3.0 > 2.0;
            };
            if (one == other || side(one) == side(other))
                continue;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    sharedAcross = sharedAcross || one->GetPoint(i) == other->GetPoint(j);
        }
    }
    // Shared points let both sides use one vertex with one normal. Disjoint pieces need separate
    // objects, because the mesh builder gives a vertex to each point object and the faces of a box
    // need normals of their own.
    QCOMPARE(sharedAcross, !disjoint);
}

void TestImageMesher::splitMisses()
{
    PointArena arena;
    TriangleList list;
    PieceStore store;
    PointList made;
    // All cases use the same lists, so the check at the end shows that none of the misses left a
    // piece or a point behind.
    const auto misses = [&](const QList<QPointF> &corners, const QPointF &origin, double dx,
                            double dy) {
        PointList p = listOf(arena, corners);
        const p2t::Triangle triangle(*p[0], *p[1], *p[2]);
        const p2t::Point o(origin.x(), origin.y());
        return splitTriangleAlongRay(triangle, o, false, dx, dy, list, store, made, arena) == 0;
    };
    const QList<QPointF> below = { { 0, -4 }, { 4, -4 }, { 2, -2 } };
    QVERIFY(misses(below, { 2, 0 }, 2, 1)); // behind the origin
    QVERIFY(misses(below, { 2, 0 }, 0, 1)); // the ray leaves upwards
    QVERIFY(misses({ { 0, 0 }, { 4, -2 }, { 4, 2 } }, { -2, -1 }, 2, 1)); // along an edge
    QVERIFY(misses({ { 2, 2 }, { 4, 0 }, { 6, 2 } }, { 2, 5 }, 0, -1)); // touches a corner only
    QVERIFY(list.empty() && made.empty());
}

void TestImageMesher::sixteenBitLimit()
{
    // Fresh points give fresh vertices: 65,536 of them fit, the next one does not.
    PointArena arena;
    PointList outline;
    p2t::Point centre(1000, 1000);
    MeshBuilder builder(arena, outline, &centre, 0, 0, 10, 10, ruravor::NORMALS_PRESET_FLOOR);
    p2t::Point *a = nullptr, *b = nullptr;
    // 21,845 triangles of three fresh points make 65,535 vertices, one short of the limit. The
    // last a and b stay in use, so the triangles after the loop add a single vertex each.
    for (int i = 0; i < 21845; ++i) {
        a = arena.make(i, 0);
        b = arena.make(i, 1);
        QVERIFY(builder.emitMeshTriangle(p2t::Triangle(*a, *b, *arena.make(i, 2))));
    }
    QCOMPARE(int(builder.vertices().size()), 65535);
    QVERIFY(builder.emitMeshTriangle(p2t::Triangle(*a, *b, *arena.make(-1, -1))));
    QCOMPARE(int(builder.vertices().size()), 65536);
    // The new vertex is the triangle's third point. It comes first in the stored triangle because
    // the corners are stored in reverse, and 65535 is the largest index 16 bits can hold.
    QCOMPARE(int(builder.triangles().back().index[0]), 65535);
    // A refusal, not a wrapped index: index 65536 would become 0 and point at the first vertex.
    QVERIFY(!builder.emitMeshTriangle(p2t::Triangle(*a, *b, *arena.make(-2, -2))));

    // The first triangle is stored as (0, 1, 2) for its points 2, 1, 0.
    MeshBuilder first(arena, outline, &centre, 0, 0, 10, 10, ruravor::NORMALS_PRESET_FLOOR);
    p2t::Point p0(0, 0), p1(1, 0), p2(0, 1);
    QVERIFY(first.emitMeshTriangle(p2t::Triangle(p0, p1, p2)));
    // Vertex 0 is p2 = (0, 1), the last corner passed in. The vertices are numbered as the
    // reversed corners arrive, so the first triangle still reads 0, 1, 2.
    QCOMPARE(first.vertices()[0].position_y, 1.0f);
    const MeshTriangle &stored = first.triangles().front();
    QCOMPARE(QList<int>({ stored.index[0], stored.index[1], stored.index[2] }),
             QList<int>({ 0, 1, 2 }));
}

void TestImageMesher::records()
{
    MeshVertex vertex;
    vertex.position_x = 1, vertex.position_y = 2, vertex.position_z = 3;
    vertex.texcoord0_u = 0.5f, vertex.texcoord0_v = 0.25f;
    vertex.normal_x = 0, vertex.normal_y = 1, vertex.normal_z = 0;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::ReadWrite);
    // The record writers leave byte order and precision to the stream. Without single precision
    // QDataStream would write each float as eight bytes, and a vertex would take 64 instead of 32.
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    writeMeshVertex(vertex, stream);
    // Eight floats in the order position, texture coordinates, normal. 1.0 is 3f800000, so it
    // reads 00 00 80 3f with the low byte first.
    QCOMPARE(bytes.toHex(' '),
             QByteArray("00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 3f "
                        "00 00 80 3e 00 00 00 00 00 00 80 3f 00 00 00 00"));

    QByteArray indices;
    QDataStream indexStream(&indices, QIODevice::ReadWrite);
    indexStream.setByteOrder(QDataStream::LittleEndian);
    MeshTriangle triangle;
    triangle.index[0] = 0, triangle.index[1] = 1, triangle.index[2] = 2;
    writeMeshTriangle(triangle, indexStream);
    // Only the first index changes, so the second record is ff ff followed by the same 1 and 2.
    triangle.index[0] = 65535;
    writeMeshTriangle(triangle, indexStream);
    QCOMPARE(indices.toHex(' '), QByteArray("00 00 01 00 02 00 ff ff 01 00 02 00"));

    // The height shrinks by about the square root of 2/3, or 0.8165.
    QCOMPARE(meshBoundsHeight(100.0f), 81.649658203125f);
}

void TestImageMesher::normalization_data()
{
    QTest::addColumn<QList<float>>("vector");
    QTest::addColumn<QList<float>>("expected");
    QTest::newRow("null") << QList<float> { 0, 0, 0 } << QList<float> { 0, 0, 0 };
    QTest::newRow("along z") << QList<float> { 0, 0, 2 } << QList<float> { 0, 0, 1 };
    // Within Qt's fuzzy tolerance of one: kept as it is; of zero: zero.
    QTest::newRow("nearly one") << QList<float> { 0.999996f, 0, 0 }
                                << QList<float> { 0.999996f, 0, 0 };
    QTest::newRow("nearly zero") << QList<float> { 3e-6f, 0, 0 } << QList<float> { 0, 0, 0 };
    QTest::newRow("3 4 0") << QList<float> { 3, 4, 0 } << QList<float> { 0.6f, 0.8f, 0 };
    // Lengths with exact quotients, worked out by hand.
    QTest::newRow("-1 2 2") << QList<float> { -1, 2, 2 }
                            << QList<float> { -1.0f / 3, 2.0f / 3, 2.0f / 3 };
    QTest::newRow("long, along -z") << QList<float> { 0, 0, -250 } << QList<float> { 0, 0, -1 };
    // At 1e-4 the vector is ten times longer than Qt's fuzzy zero and is scaled up to one, while
    // the 3e-6 of the row above collapses to zero.
    QTest::newRow("short, along y") << QList<float> { 0, 1e-4f, 0 } << QList<float> { 0, 1, 0 };
    QTest::newRow("just past one") << QList<float> { 1.0001f, 0, 0 } << QList<float> { 1, 0, 0 };
}

void TestImageMesher::normalization()
{
    QFETCH(QList<float>, vector);
    QFETCH(QList<float>, expected);
    // normalizeVector changes its arguments in place, so it gets copies and the input stays
    // available for Qt's own function below.
    float x = vector[0], y = vector[1], z = vector[2];
    normalizeVector(x, y, z);
    QCOMPARE(QList<float>({ x, y, z }), expected);
    // The mesher's function has to agree with Qt's as well as with the table, so a change in
    // either shows up here.
    const QVector3D qt = QVector3D(vector[0], vector[1], vector[2]).normalized();
    QCOMPARE(QList<float>({ x, y, z }), QList<float>({ qt.x(), qt.y(), qt.z() }));
}

void TestImageMesher::normalizationFollowsTheLength()
{
    // Vectors of every length the lift gives, against the quotients worked out in double
    // precision: within a float's rounding of them, and unit long.
    QRandomGenerator random(20005);
    for (int i = 0; i < 20005; ++i) {
        // The scale runs from 1e-7 to 1e3, spread evenly over the powers of ten, so short vectors
        // come up as often as long ones.
        const float scale = float(std::pow(10.0, random.bounded(10.0) - 7.0));
        const float in[3] = { float(random.bounded(2.0) - 1.0) * scale,
                              float(random.bounded(2.0) - 1.0) * scale,
                              float(random.bounded(2.0) - 1.0) * scale };
        // Each factor is widened before it is multiplied, so the reference length carries no float
        // rounding of its own.
        const double length =
            std::sqrt(double(in[0]) * in[0] + double(in[1]) * in[1] + double(in[2]) * in[2]);
        // Lengths at the edges of the tolerances go either way with a float's rounding.
        if (std::fabs(length - 1) < 2e-5 || length < 2e-5)
            continue;
        float out[3] = { in[0], in[1], in[2] };
        normalizeVector(out[0], out[1], out[2]);
        // 3e-7 is about two and a half steps of a float near one. Each component is checked
        // against its quotient, and the length below against one, since small errors could add up.
        for (int c = 0; c < 3; ++c)
            QVERIFY2(std::fabs(double(out[c]) - in[c] / length) <= 3e-7,
                     qPrintable(QStringLiteral("%1 of (%2, %3, %4)")
                                    .arg(out[c], 0, 'g', 9)
                                    .arg(in[0], 0, 'g', 9)
                                    .arg(in[1], 0, 'g', 9)
                                    .arg(in[2], 0, 'g', 9)));
        const double unit =
            std::sqrt(double(out[0]) * out[0] + double(out[1]) * out[1] + double(out[2]) * out[2]);
        QVERIFY(std::fabs(unit - 1) <= 1e-6);
    }
}

void TestImageMesher::texturesAndLift()
{
    // The image's top-left and bottom-right corners, anchor at the top-left corner.
    PointArena arena;
    PointList outline;
    // The view position of the box corner (0.5, 0.4, 0.25), found with the inverse camera matrix.
    // Lifting a vertex from there onto a box with these half sizes has to lead back to the same
    // corner.
    p2t::Point *centre = boxPointToView(arena, 0.5, 0.4, 0.25, [] {
        Mat4d inverse;
        cameraViewToBox().inverted(&inverse);
        return inverse;
    }());
    MeshBuilder builder(arena, outline, centre, 0, 0, 10, 10, ruravor::NORMALS_PRESET_FLOOR);
    p2t::Point topLeft(0, 0), bottomRight(10, -10);
    QVERIFY(builder.emitMeshTriangle(p2t::Triangle(topLeft, bottomRight, *centre)));
    // A reference to the builder's own vertices, so after the lift it shows the new positions
    // without being fetched again.
    const std::vector<MeshVertex> &v = builder.vertices();
    // Stored from point 2 backwards: the centre, the bottom-right, the top-left corner.
    QCOMPARE(QList<float>({ v[2].texcoord0_u, v[2].texcoord0_v }), QList<float>({ 0, 1 }));
    // The point (10, -10) in an image of 10 x 10 gives u = 10 / 10 = 1 and v = 1 - 10 / 10 = 0: v
    // is 1 at the top of the image and 0 at the bottom.
    QCOMPARE(QList<float>({ v[1].texcoord0_u, v[1].texcoord0_v }), QList<float>({ 1, 0 }));
    builder.liftMeshVertices(cameraViewToBox(), 0.5, 0.4, 0.25);
    QVERIFY(std::fabs(v[0].position_x - 0.5f) < 1e-5f);
    QVERIFY(std::fabs(v[0].position_y - 0.4f) < 1e-5f);
    QVERIFY(std::fabs(v[0].position_z - 0.25f) < 1e-5f);
}

void TestImageMesher::indexOverflowRun()
{
    // Isolated pixels give four vertices each: 16,384 of them fill the 16-bit range exactly.
    QImage image = transparentImage(257, 257);
    // Every second pixel of every second row: 128 * 128 = 16,384 islands that touch nowhere, not
    // even at a corner. Four vertices each make 65,536.
    for (int y = 0; y < 256; y += 2)
        for (int x = 0; x < 256; x += 2)
            paint(image, QRect(x, y, 1, 1));
    ruravor::PropView view;
    view.mutable_texture()->set_filename("dots.png");
    ImageMeshResult result = meshViewImage(&view, image, "dots.png", 15);
    QCOMPARE(result.status, ImageMeshResult::Meshed);
    QCOMPARE(result.vertexCount, 65536);

    // The image is 257 pixels wide to leave room for this one. It touches no other dot, so it adds
    // four vertices more than the indices can name.
    paint(image, QRect(256, 256, 1, 1));
    QTest::ignoreMessage(QtWarningMsg, "16 bit index overflow");
    result = meshViewImage(&view, image, "dots.png", 15);
    QCOMPARE(result.status, ImageMeshResult::Abandoned);
    QCOMPARE(result.reason, ImageMeshResult::IndexOverflow);
    // The view still held the first run's mesh data. After an overflow the bounds are there but
    // the old buffers are gone, unlike the out-of-range case, which leaves the view as it was.
    QVERIFY(view.mesh().has_bounds());
    QVERIFY(!view.mesh().has_meshdata());
}

void TestImageMesher::normals_data()
{
    QTest::addColumn<ruravor::NormalsPreset>("preset");
    // The fixed presets give one normal to the whole mesh. An empty list marks those whose normal
    // differs from vertex to vertex and is worked out in the test.
    QTest::addColumn<QList<float>>("expected"); // empty: the position's direction rule
    QTest::newRow("floor") << ruravor::NORMALS_PRESET_FLOOR << QList<float> { 0, 1, 0 };
    QTest::newRow("box") << ruravor::NORMALS_PRESET_BOX << QList<float> {};
    QTest::newRow("sphere") << ruravor::NORMALS_PRESET_SPHERE << QList<float> {};
    QTest::newRow("column") << ruravor::NORMALS_PRESET_COLUMN << QList<float> {};
    QTest::newRow("wall n") << ruravor::NORMALS_PRESET_WALL_N << QList<float> { -1, 0, 0 };
    QTest::newRow("wall e") << ruravor::NORMALS_PRESET_WALL_E << QList<float> { 0, 0, 1 };
    QTest::newRow("wall s") << ruravor::NORMALS_PRESET_WALL_S << QList<float> { 1, 0, 0 };
    QTest::newRow("wall w") << ruravor::NORMALS_PRESET_WALL_W << QList<float> { 0, 0, -1 };
}

void TestImageMesher::normals()
{
    QFETCH(ruravor::NormalsPreset, preset);
    QFETCH(QList<float>, expected);
    ruravor::PropView view = viewWithBounds(1, 1, 1);
    view.set_normals_preset(preset);
    view.mutable_texture()->mutable_uv_rect()->set_width(1);
    view.mutable_texture()->mutable_uv_rect()->set_height(1);
    const QImage image = boxSprite(view, QSize(81, 91));
    const ImageMeshResult result = meshViewImage(&view, image, "box.png", 15);
    QCOMPARE(result.status, ImageMeshResult::Meshed);
    for (const Vertex &vertex : verticesOf(view)) {
        QList<float> normal = { vertex.v[5], vertex.v[6], vertex.v[7] };
        if (expected.isEmpty()) {
            // The expected normal points from the box centre through the vertex. For a column the
            // height is left out, so the normals stay level and turn around the upright axis.
            const QVector3D qt =
                QVector3D(vertex.v[0], preset == ruravor::NORMALS_PRESET_COLUMN ? 0 : vertex.v[1],
                          vertex.v[2])
                    .normalized();
            QCOMPARE(normal, QList<float>({ qt.x(), qt.y(), qt.z() }));
        } else {
            QCOMPARE(normal, expected);
        }
    }
}

void TestImageMesher::disjointNormalsFollowTheLastTriangle()
{
    // A 140 x 120 box sprite: the cuts along the box edges leave thin slivers, whose cross
    // products are shorter than Qt's fuzzy zero.
    ruravor::PropView view = viewWithBounds(1, 1, 1);
    view.set_normals_preset(ruravor::NORMALS_PRESET_BOX_DISJOINT);
    view.mutable_texture()->mutable_uv_rect()->set_width(1);
    view.mutable_texture()->mutable_uv_rect()->set_height(1);
    const QImage image = boxSprite(view, QSize(140, 120));
    QCOMPARE(meshViewImage(&view, image, "box.png", 15).status, ImageMeshResult::Meshed);
    const QList<Vertex> vertices = verticesOf(view);
    const QList<int> indices = indicesOf(view);

    // Triangles are taken in order and each writes the normal of its three vertices, so a vertex
    // shared by several keeps that of the last. Position i in the index list belongs to triangle i
    // / 3: positions 6, 7 and 8 to triangle 2.
    QList<int> lastTriangle(vertices.size(), -1);
    for (int i = 0; i < indices.size(); ++i)
        lastTriangle[indices[i]] = i / 3;
    int slivers = 0;
    for (int i = 0; i < vertices.size(); ++i) {
        // A vertex that no triangle uses would have no normal to check, and should not be in the
        // buffer.
        QVERIFY(lastTriangle[i] >= 0);
        QVector3D p[3];
        for (int corner = 0; corner < 3; ++corner) {
            const float *v = vertices[indices[lastTriangle[i] * 3 + corner]].v;
            p[corner] = QVector3D(v[0], v[1], v[2]);
        }
        // Both edges start at the middle corner and are taken in this order because the triangles
        // are stored in reverse. The other order would turn the normal away from the viewer.
        const QVector3D cross = QVector3D::crossProduct(p[2] - p[1], p[0] - p[1]);
        const QVector3D qt = cross.normalized();
        const float *n = vertices[i].v + 5;
        const QString where = QStringLiteral("vertex %1: %2 %3 %4, Qt %5 %6 %7")
                                  .arg(i)
                                  .arg(n[0])
                                  .arg(n[1])
                                  .arg(n[2])
                                  .arg(qt.x())
                                  .arg(qt.y())
                                  .arg(qt.z());
        // Qt returns zero for cross products shorter than 1e-5, so a zero here marks a sliver and
        // not a missing result.
        if (!qt.isNull()) {
            // Qt's normal of the stored order, bit for bit.
            QVERIFY2(QVector3D(n[0], n[1], n[2]) == qt, qPrintable(where));
            continue;
        }
        // A sliver too small for Qt's function still faces somewhere: a unit vector along
        // its cross product, worked out in double precision.
        QVERIFY(!cross.isNull());
        ++slivers;
        const double length =
            std::sqrt(double(cross.x()) * cross.x() + double(cross.y()) * cross.y()
                      + double(cross.z()) * cross.z());
        QVERIFY2(std::fabs(n[0] - cross.x() / length) < 1e-6
                     && std::fabs(n[1] - cross.y() / length) < 1e-6
                     && std::fabs(n[2] - cross.z() / length) < 1e-6,
                 qPrintable(where));
    }
    // Makes sure the image still gives slivers. Without any, the stricter check above would not
    // have run and the test would prove less than it seems to.
    QVERIFY(slivers > 0);

    // Only a true zero stays zero: a collinear triangle, and the shortest nonzero vector.
    QCOMPARE(faceNormal(QVector3D(1, 1, 0), QVector3D(2, 2, 0)), QVector3D(0, 0, 0));
    // The square of the smallest float is zero in single precision, so a length worked out in
    // floats would be lost. The true cross product points along y.
    QCOMPARE(
        faceNormal(QVector3D(0, 0, std::numeric_limits<float>::denorm_min()), QVector3D(1, 0, 0)),
        QVector3D(0, 1, 0));
}

void TestImageMesher::goldenBuffersHoldTheirImages_data()
{
    QTest::addColumn<QString>("golden");
    QTest::addColumn<QSize>("size");
    // The area is that of the opaque pixels, except where the simplification takes some away.
    QTest::addColumn<double>("area"); // of the triangles, in square pixels
    QTest::newRow("one") << "one" << QSize(1, 1) << 1.0;
    QTest::newRow("ten") << "ten" << QSize(10, 10) << 100.0;
    QTest::newRow("large") << "large" << QSize(4096, 4096) << 4096.0 * 4096.0;
    // The simplification cuts a one-pixel line down to one triangle.
    QTest::newRow("wide") << "wide" << QSize(10, 1) << 5.0;
    QTest::newRow("tall") << "tall" << QSize(1, 10) << 10.0;
    QTest::newRow("two") << "two" << QSize(6, 4) << 2.0;
}

void TestImageMesher::goldenBuffersHoldTheirImages()
{
    // The stored buffers, read back and checked against the camera's own numbers rather than
    // against the mesher: each vertex is a pixel corner of the image (its texture coordinates
    // say which), lifted onto a box of size zero with the anchor at the top-left corner, with
    // the floor normal; the triangles face the viewer and cover the opaque pixels.
    QFETCH(QString, golden);
    QFETCH(QSize, size);
    QFETCH(double, area);
    QFile vbuf(goldenPath(golden + ".vbuf")), ibuf(goldenPath(golden + ".ibuf"));
    QVERIFY(vbuf.open(QIODevice::ReadOnly) && ibuf.open(QIODevice::ReadOnly));
    ruravor::PropView stored;
    // The file bytes are put into a view so that the same readers serve stored and fresh meshes.
    stored.mutable_mesh()->mutable_meshdata()->set_vbuf_pt0n(vbuf.readAll().toStdString());
    stored.mutable_mesh()->mutable_meshdata()->set_ibuf16_triangles(ibuf.readAll().toStdString());
    const QList<Vertex> vertices = verticesOf(stored);
    const QList<int> indices = indicesOf(stored);
    QVERIFY(!vertices.isEmpty() && indices.size() % 3 == 0);

    // right and up are the steps in box space for one pixel across and one up: unit vectors of the
    // camera times the length of a pixel. view is the direction the camera looks in, at right
    // angles to both.
    const double scale = 0.0175178602204214;
    const double right[3] = { -0.7071065 * scale, 0, 0.7071071 * scale };
    const double up[3] = { -0.3535536 * scale, 0.8660254 * scale, -0.3535533 * scale };
    const float view[3] = { -0.6123726f, -0.5f, -0.6123721f };
    QList<QPointF> corners;
    for (const Vertex &vertex : vertices) {
        // Goes back from texture coordinates to a pixel corner. The two comparisons after it check
        // that the stored value is exactly the nearest float to that fraction, so rounding here
        // cannot hide an error.
        const int px = qRound(vertex.v[3] * size.width());
        const int py = qRound(size.height() - vertex.v[4] * size.height());
        QCOMPARE(vertex.v[3], float(double(px) / size.width()));
        QCOMPARE(vertex.v[4], float(double(size.height() - py) / size.height()));
        // Kept with y up, the way the view plane has it, for the winding check below.
        corners << QPointF(px, -py);

        float q[3], lifted[3];
        // The pixel corner's place on the plane through the anchor, before it is moved along the
        // view.
        for (int c = 0; c < 3; ++c)
            q[c] = float(px * right[c] - py * up[c]);
        // How far along the view the point meets each of the planes x = 0, y = 0 and z = 0, the
        // faces of a box of size zero. The largest is where it reaches the box, as the ray has
        // then passed all three. Multiplying by -2 is the division by the view's y of -0.5.
        const double t = std::max({ (0.0 - q[0]) / double(view[0]), (0.0 - q[1]) * -2.0,
                                    (0.0 - q[2]) / double(view[2]) });
        // The values are compared exactly, so the casts matter: the step is rounded to a float
        // first, then added in double and rounded again. Another grouping can change the last bit.
        for (int c = 0; c < 3; ++c)
            lifted[c] = float(double(q[c]) + double(float(t * view[c])));
        QCOMPARE(QList<float>({ vertex.v[0], vertex.v[1], vertex.v[2] }),
                 QList<float>({ lifted[0], lifted[1], lifted[2] }));
        QCOMPARE(QList<float>({ vertex.v[5], vertex.v[6], vertex.v[7] }),
                 QList<float>({ 0, 1, 0 }));
    }

    double covered = 0;
    for (int i = 0; i < indices.size(); i += 3) {
        // Checked before use, since the next lines take corners by these indices.
        QVERIFY(indices[i] < vertices.size() && indices[i + 1] < vertices.size()
                && indices[i + 2] < vertices.size());
        const QPointF a = corners[indices[i]], b = corners[indices[i + 1]],
                      c = corners[indices[i + 2]];
        // Stored in reverse: clockwise in the view plane, y up.
        const double twiceArea =
            (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
        QVERIFY(twiceArea < 0);
        // Clockwise areas are negative, so subtracting adds them up. The 1 x 1 image has two
        // triangles of half a square pixel each.
        covered -= twiceArea / 2;
    }
    // Together with the winding check this rules out gaps and double cover: an overlap would raise
    // the sum above the number of opaque pixels.
    QCOMPARE(covered, area);
}

void TestImageMesher::golden_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("vertexCount");
    QTest::addColumn<int>("triangleCount");
    QTest::addColumn<QString>("golden"); // empty: no mesh data

    QImage one = transparentImage(1, 1);
    paint(one, QRect(0, 0, 1, 1));
    QTest::newRow("1 x 1") << one << 4 << 2 << "one";
    QImage ten = transparentImage(10, 10);
    paint(ten, QRect(0, 0, 10, 10));
    QTest::newRow("10 x 10") << ten << 4 << 2 << "ten";
    QImage large = transparentImage(4096, 4096);
    large.fill(qRgba(10, 10, 10, 255));
    QTest::newRow("4096 x 4096") << large << 4 << 2 << "large";
    QImage wide = transparentImage(10, 1);
    paint(wide, QRect(0, 0, 10, 1));
    QTest::newRow("10 x 1") << wide << 3 << 1 << "wide";
    QImage tall = transparentImage(1, 10);
    paint(tall, QRect(0, 0, 1, 10));
    QTest::newRow("1 x 10") << tall << 4 << 2 << "tall";
    QImage two = transparentImage(6, 4);
    paint(two, QRect(1, 1, 1, 1));
    paint(two, QRect(4, 2, 1, 1));
    QTest::newRow("two pixels") << two << 8 << 4 << "two";
    // A hole does not show in the mesh: the ring has the outer edge of the full 10 x 10 image, so
    // it is held against that image's stored buffers.
    QImage ring = transparentImage(10, 10);
    paint(ring, QRect(0, 0, 10, 10));
    paint(ring, QRect(3, 3, 4, 4), 0);
    QTest::newRow("ring") << ring << 4 << 2 << "ten";
    // The eight points of this outline are too few to simplify, and their first three lie on a
    // line, so the island is left out and no mesh data is written.
    QImage island = transparentImage(5, 5);
    paint(island, QRect(1, 1, 2, 2));
    QTest::newRow("2 x 2 island") << island << 0 << 0 << "";
    QTest::newRow("transparent") << transparentImage(7, 3) << 0 << 0 << "";
    QImage faint = transparentImage(3, 3);
    paint(faint, QRect(1, 1, 1, 1), 15);
    QTest::newRow("alpha 15") << faint << 0 << 0 << "";
}

void TestImageMesher::golden()
{
    QFETCH(QImage, image);
    QFETCH(int, vertexCount);
    QFETCH(int, triangleCount);
    QFETCH(QString, golden);

    // No render bounds and no uv rectangle: no clip, and the rays from the image's top-left
    // corner cut nothing in it.
    ruravor::PropView view;
    view.mutable_texture()->set_filename("art/ts/golden.png");
    const ImageMeshResult result = meshViewImage(&view, image, "golden.png", 15);
    // The mesh and its bounds are written even when there are no triangles. Their width is zero
    // because the view has no render bounds.
    QVERIFY(view.has_mesh() && view.mesh().has_bounds());
    QCOMPARE(view.mesh().bounds().width(), 0.0f);
    if (golden.isEmpty()) {
        QCOMPARE(result.status, ImageMeshResult::NoTriangles);
        QVERIFY(!view.mesh().has_meshdata());
        return;
    }
    QCOMPARE(result.status, ImageMeshResult::Meshed);
    const ruravor::MeshData &data = view.mesh().meshdata();
    QCOMPARE(int(data.vbuf_pt0n().size()), vertexCount * 32);
    QCOMPARE(int(data.ibuf16_triangles().size()), triangleCount * 6);
    // A message with nothing but the two buffers must serialize to the same bytes, which shows
    // that the mesher fills no other field.
    ruravor::MeshData onlyBuffers;
    onlyBuffers.set_vbuf_pt0n(data.vbuf_pt0n());
    onlyBuffers.set_ibuf16_triangles(data.ibuf16_triangles());
    QCOMPARE(data.SerializeAsString(), onlyBuffers.SerializeAsString());

    const QList<int> indices = indicesOf(view);
    for (const int index : indices)
        QVERIFY(index < vertexCount);
    // The first pixel takes two triangles, so the indices from position 6 on belong to the second.
    // They start at vertex 4, as islands share no vertices.
    if (QTest::currentDataTag() == QLatin1String("two pixels"))
        for (int i = 6; i < indices.size(); ++i)
            QVERIFY(indices[i] >= 4);
    for (const Vertex &vertex : verticesOf(view))
        QCOMPARE(QList<float>({ vertex.v[5], vertex.v[6], vertex.v[7] }),
                 QList<float>({ 0, 1, 0 }));

    const QByteArray vertices = QByteArray::fromStdString(data.vbuf_pt0n());
    const QByteArray triangles = QByteArray::fromStdString(data.ibuf16_triangles());
    // With this variable set the files are written from the current result, and the comparison
    // below then holds by itself. The test of the stored buffers against their images runs
    // earlier, so it sees the new files on the next run.
    if (qEnvironmentVariableIsSet("DUSKWIREL_UPDATE_GOLDEN")) {
        QDir().mkpath(goldenPath(QString()));
        QFile vbuf(goldenPath(golden + ".vbuf")), ibuf(goldenPath(golden + ".ibuf"));
        QVERIFY(vbuf.open(QIODevice::WriteOnly) && ibuf.open(QIODevice::WriteOnly));
        vbuf.write(vertices);
        ibuf.write(triangles);
    }
    QFile vbuf(goldenPath(golden + ".vbuf")), ibuf(goldenPath(golden + ".ibuf"));
    QVERIFY(vbuf.open(QIODevice::ReadOnly) && ibuf.open(QIODevice::ReadOnly));
    // Compared as hex text, so that a failure shows the bytes that differ.
    QCOMPARE(vertices.toHex(' '), vbuf.readAll().toHex(' '));
    QCOMPARE(triangles.toHex(' '), ibuf.readAll().toHex(' '));
}

void TestImageMesher::boxSprites_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<ruravor::NormalsPreset>("preset");
    // Three presets for two widths, six rows: a cube and a box twice as wide, whose visible faces
    // differ in size.
    for (const float width : { 1.0f, 2.0f }) {
        QTest::addRow("%g x 1 x 1, floor", width) << width << ruravor::NORMALS_PRESET_FLOOR;
        QTest::addRow("%g x 1 x 1, box", width) << width << ruravor::NORMALS_PRESET_BOX;
        QTest::addRow("%g x 1 x 1, disjoint", width)
            << width << ruravor::NORMALS_PRESET_BOX_DISJOINT;
    }
}

void TestImageMesher::boxSprites()
{
    QFETCH(float, width);
    QFETCH(ruravor::NormalsPreset, preset);
    ruravor::PropView view = viewWithBounds(width, 1, 1);
    view.set_normals_preset(preset);
    ruravor::Rect *uv = view.mutable_texture()->mutable_uv_rect();
    uv->set_width(1);
    uv->set_height(1);
    // A margin around the box, and the sprite a little larger than the box: the clip trims it.
    ruravor::PropView larger = viewWithBounds(width * 1.05f, 1.05f, 1.05f);
    larger.mutable_texture()->mutable_uv_rect()->CopyFrom(*uv);
    const QImage image = boxSprite(larger, QSize(161, 121));
    const ImageMeshResult result = meshViewImage(&view, image, "box.png", 15);
    QCOMPARE(result.status, ImageMeshResult::Meshed);
    // The camera sees three faces, each with four corners, so at least two triangles per face.
    QVERIFY(result.triangleCount >= 6);

    // Taken from the mesh's own bounds, whose height is already scaled, so it is halved without
    // meshBoundsHeight.
    const double hx = view.mesh().bounds().width() / 2.0;
    const double hy = view.mesh().bounds().height() / 2.0;
    const double hz = view.mesh().bounds().depth() / 2.0;
    const double tolerance = 1e-4;
    Mat4d boxToView;
    cameraViewToBox().inverted(&boxToView);
    QList<QPointF> seen;
    for (const Vertex &vertex : verticesOf(view)) {
        const double x = vertex.v[0], y = vertex.v[1], z = vertex.v[2];
        QVERIFY(std::fabs(x) <= hx + tolerance && std::fabs(y) <= hy + tolerance
                && std::fabs(z) <= hz + tolerance);
        // On a face the camera sees: x = hx, y = hy or z = hz.
        QVERIFY2(std::fabs(x - hx) < tolerance || std::fabs(y - hy) < tolerance
                     || std::fabs(z - hz) < tolerance,
                 qPrintable(QString("%1 %2 %3").arg(x).arg(y).arg(z)));
        const auto &m = boxToView.m;
        // The vertex as a row vector times the matrix, which takes it back to the view plane. The
        // depth is dropped, since only the winding as seen is checked.
        seen << QPointF(x * m[0][0] + y * m[1][0] + z * m[2][0],
                        x * m[0][1] + y * m[1][1] + z * m[2][1]);
    }
    const QList<int> indices = indicesOf(view);
    for (int i = 0; i + 2 < indices.size(); i += 3) {
        const QPointF a = seen[indices[i]], b = seen[indices[i + 1]], c = seen[indices[i + 2]];
        const double twiceArea =
            (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
        // Clockwise as the viewer sees it. The small allowance covers triangles that are almost
        // flat in this view.
        QVERIFY2(twiceArea <= 1e-6, qPrintable(QString::number(twiceArea)));
    }
    if (preset == ruravor::NORMALS_PRESET_BOX_DISJOINT) {
        // Face normals of the stored order point towards the viewer (slivers along the cuts
        // may tilt), most of them along a face's axis.
        int alongAxis = 0;
        const QList<Vertex> vertices = verticesOf(view);
        for (const Vertex &vertex : vertices) {
            const float *n = vertex.v + 5;
            // The product with the view direction is negative for a normal that points back at the
            // camera. One turned away would be positive and fail.
            QVERIFY(-0.6123726 * n[0] - 0.5 * n[1] - 0.6123721 * n[2] < 1e-6);
            alongAxis += int(std::fabs(n[0]) > 0.999f || std::fabs(n[1]) > 0.999f
                             || std::fabs(n[2]) > 0.999f);
        }
        // At least 80 percent, in whole numbers: of 40 vertices, 32 must have a normal along an
        // axis.
        QVERIFY2(alongAxis * 10 >= vertices.size() * 8, qPrintable(QString::number(alongAxis)));
    }
}

void TestImageMesher::outOfRange_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("uvX");
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("infinite width") << inf << 0.0f;
    QTest::newRow("NaN width") << std::numeric_limits<float>::quiet_NaN() << 0.0f;
    QTest::newRow("huge width") << 1e30f << 0.0f;
    // 3e37 is a valid float by itself, but multiplied by the 20 pixels of the image it passes the
    // largest one, about 3.4e38. The check therefore has to look at results and not just at
    // inputs.
    QTest::newRow("huge uv rectangle") << 1.0f << 3e37f;
    QTest::newRow("infinite uv rectangle") << 1.0f << inf;
}

void TestImageMesher::outOfRange()
{
    QFETCH(float, width);
    QFETCH(float, uvX);
    ruravor::PropView view = viewWithBounds(width, 1, 1);
    view.mutable_texture()->mutable_uv_rect()->set_x(uvX);
    // Recognizable old contents, so that a run which clears or overwrites part of the mesh before
    // giving up would be noticed.
    view.mutable_mesh()->set_meshfile("kept");
    view.mutable_mesh()->mutable_meshdata()->set_vbuf_pt0n("old");
    const std::string before = view.SerializeAsString();
    QImage image = transparentImage(20, 20);
    paint(image, QRect(2, 2, 10, 10));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("out of range, mesh left as it was: \"box.png\""));
    const ImageMeshResult result = meshViewImage(&view, image, "box.png", 15);
    QCOMPARE(result.status, ImageMeshResult::Abandoned);
    QCOMPARE(result.reason, ImageMeshResult::OutOfRange);
    // Serialized bytes are compared because one row has a width of NaN, which is not equal to
    // itself as a number.
    QVERIFY(view.SerializeAsString() == before);
}

void TestImageMesher::runsAreRepeatable()
{
    QImage image = transparentImage(90, 70);
    // Three islands of different shapes, so the order in which islands are handled is part of the
    // result.
    paint(image, QRect(5, 5, 30, 20));
    paint(image, QRect(50, 30, 12, 33));
    paint(image, QRect(40, 10, 3, 3));
    const auto mesh = [&image](float width) {
        ruravor::PropView view = viewWithBounds(width, 1.5f, 1);
        view.mutable_texture()->mutable_uv_rect()->set_width(1);
        view.mutable_texture()->mutable_uv_rect()->set_height(1);
        const ImageMeshResult result = meshViewImage(&view, image, "box.png", 15);
        // Each run makes a mesh: equal empty outputs would prove nothing.
        if (result.status != ImageMeshResult::Meshed || result.vertexCount <= 0
            || !view.mesh().has_meshdata())
            return std::string();
        return view.SerializeAsString();
    };
    const std::string first = mesh(1.2f);
    QVERIFY(!first.empty());
    // Two runs with other box widths come between the equal ones. Anything that the mesher kept
    // from them would change the last result.
    QVERIFY(!mesh(2.0f).empty());
    QVERIFY(!mesh(0.5f).empty());
    QVERIFY(mesh(1.2f) == first);
}

void TestImageMesher::opacityFollowsThePixelValues_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("threshold");
    for (const QImage::Format format : { QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                                         QImage::Format_RGB32, QImage::Format_Indexed8 })
        for (const int threshold : { -1, 0, 15, 16, 254, 255 })
            QTest::addRow("format %d, threshold %d", int(format), threshold)
                << int(format) << threshold;
}

void TestImageMesher::opacityFollowsThePixelValues()
{
    // Pixels of many alphas at the ends of lines and on either side of every eighth column:
    // the mesh must be that of the image whose opaque pixels are exactly those whose
    // QImage::pixel alpha is above the threshold.
    QFETCH(int, format);
    QFETCH(int, threshold);
    // 37 columns are no multiple of eight, so the last pixels of a line fall into a group that is
    // not full.
    QImage source = transparentImage(37, 15);
    const int alphas[] = { 0, 1, 15, 16, 128, 254, 255 };
    const int columns[] = { 0, 7, 9, 16, 23, 31, 36 };
    // Rows 1, 3, 5, 7 and 9 each shift the alphas by one place, so a column meets five different
    // values and not the same one each time.
    for (int row = 0; row < 5; ++row)
        for (int k = 0; k < 7; ++k)
            source.setPixel(columns[k], 1 + 2 * row, qRgba(0, 0, 0, alphas[(k + row) % 7]));
    paint(source, QRect(10, 11, 16, 1), 255);
    paint(source, QRect(3, 13, 10, 1), 200);
    // The reference below reads the converted image, so whatever the conversion does to the alphas
    // counts for both sides. RGB32 has no alpha, and each of its pixels reads as opaque.
    const QImage image = source.convertToFormat(QImage::Format(format));
    QImage reference = transparentImage(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > threshold)
                reference.setPixel(x, y, qRgba(0, 0, 0, 255));

    const auto mesh = [](const QImage &picture, int limit) {
        ruravor::PropView view;
        view.mutable_texture()->set_filename("art/ts/alpha.png");
        meshViewImage(&view, picture, "alpha.png", limit);
        return view.SerializeAsString();
    };
    // The reference holds just the alphas 0 and 255, so a threshold of 15 splits it cleanly
    // whatever limit the other image was meshed with.
    QVERIFY(mesh(image, threshold) == mesh(reference, 15));
}

void TestImageMesher::largeImagesKeepTheirMeshes_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<float>("side"); // of the render bounds
    QTest::addColumn<ruravor::NormalsPreset>("preset");
    QTest::addColumn<QByteArray>("digest"); // of the view's mesh as written
    // Boxes whose silhouette covers the image. (A box that cuts through islands gives normals
    // whose last bits follow the compiler's optimisation, so its digest cannot be pinned.)
    QTest::newRow("ragged island")
        << meshimages::raggedIsland() << 120.0f << ruravor::NORMALS_PRESET_FLOOR
        << QByteArray("fe3c0aaa5e38578f");
    QTest::newRow("2,000 islands")
        << meshimages::manyIslands() << 120.0f << ruravor::NORMALS_PRESET_FLOOR
        << QByteArray("e1ab4b93b55842ca");
}

void TestImageMesher::largeImagesKeepTheirMeshes()
{
    // Meshes of large images, pinned by digest: faster forms of the outline steps must give
    // the same meshes, point for point.
    QFETCH(QImage, image);
    QFETCH(float, side);
    QFETCH(ruravor::NormalsPreset, preset);
    QFETCH(QByteArray, digest);
    ruravor::PropView view = viewWithBounds(side, side, side);
    view.set_normals_preset(preset);
    view.mutable_texture()->mutable_uv_rect()->set_width(1);
    view.mutable_texture()->mutable_uv_rect()->set_height(1);
    const ImageMeshResult result = meshViewImage(&view, image, "large.png", 15);
    QCOMPARE(result.status, ImageMeshResult::Meshed);
    // The whole serialized mesh goes into the digest, bounds as well as buffers. A change in the
    // order of points or in the last bit of a float therefore shows, though not where it is.
    const QByteArray mesh = QByteArray::fromStdString(view.mesh().SerializeAsString());
    // The first 16 hex digits of the SHA-1, the length stored in the table.
    QCOMPARE(QCryptographicHash::hash(mesh, QCryptographicHash::Sha1).toHex().left(16), digest);
}

void TestImageMesher::entryReportsImagesItCannotLoad()
{
    QTemporaryDir pack;
    QImage sprite = transparentImage(30, 30);
    paint(sprite, QRect(5, 5, 20, 20));
    QVERIFY(QDir().mkpath(pack.path() + "/art/ts"));
    QVERIFY(sprite.save(pack.path() + "/art/ts/ts_good_n.png"));
    QFile broken(pack.path() + "/art/ts/ts_broken_n.png");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();
    QFile huge(pack.path() + "/art/ts/ts_huge_n.png");
    QVERIFY(huge.open(QIODevice::WriteOnly));
    huge.write(oversizedPng());
    huge.close();
    // The cache and the file index outlive a single test, so they are emptied before the pack is
    // indexed and again at the end.
    ClearImageCaches();
    ProjectFileIndex::instance()->clearFiles();
    IndexContentPackFiles(pack.path(), pack.path(), "pack01", false, false);
    RecordingReporter reporter;
    // The reporter lives on the stack and is replaced by null at the end, before it goes out of
    // scope.
    Reporter::setInstance(&reporter);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("exceeds the current allocation limit"));

    ruravor::PropView good = viewWithBounds(1, 1, 1);
    good.mutable_texture()->set_filename("art/ts/ts_good_n.png");
    // A working image first: it shows that the pack was indexed properly, so the failures below
    // come from the files and not from the setup.
    generateImageMesh(&good, 15);
    QVERIFY(reporter.boxes.isEmpty());
    QVERIFY(!good.mesh().meshdata().ibuf16_triangles().empty());

    // Each failure: one box naming the bare file, the view as it was. The cache hands out its
    // broken-image picture for a file it could not read; that is no image either.
    for (const char *name :
         { "art/ts/gone_n.png", "art/ts/ts_broken_n.png", "art/ts/ts_broken_n.png",
           "art/ts/ts_huge_n.png", "art/ts/ts_huge_n.png" }) {
        // The broken and the oversized file are each asked for twice. The second request comes
        // after the cache has seen the first, and has to be reported just the same.
        reporter.boxes.clear();
        // A copy of the good view, so it already carries a real mesh that a failed run could
        // damage.
        ruravor::PropView view = good;
        view.mutable_texture()->set_filename(name);
        const std::string before = view.SerializeAsString();
        generateImageMesh(&view, 15);
        QCOMPARE(
            reporter.boxes,
            QStringList("|Warning: Cannot load image for prop view:" + QFileInfo(name).fileName()));
        QVERIFY(view.SerializeAsString() == before);
    }
    Reporter::setInstance(nullptr);
    ProjectFileIndex::instance()->clearFiles();
    ClearImageCaches();
}

QTEST_MAIN(TestImageMesher)
#include "tst_imagemesher.moc"
