/*
 * Table-driven Qt tests for free functions that work on images, line segments, prop names, paths,
 * content pack references and colour names. A slot ending in _data fills a table, and the slot of
 * the same name without that ending runs once for each row, fetching the columns by name. Two
 * helpers build small images and prop definitions in memory, so only the path test touches the
 * disk, in a temporary folder. No state passes from one test to another.
 */
#include "contentpackfiles.h"
#include "imagegeometry.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <memory>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A transparent image with the given pixels set to the given alpha.
QImage withAlpha(QSize size, const QList<QPoint> &points, int alpha = 255)
{
    // A new QImage holds uninitialised pixels, so the fill has to come before the points are set;
    // otherwise leftover alpha could count as opaque.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (const QPoint &point : points)
        image.setPixel(point, qRgba(10, 20, 30, alpha));
    return image;
}

// Adds one view per file in list order, so the first file becomes view 0. An empty list gives a
// definition without views.
ruravor::PropDef propWithImages(const QStringList &files)
{
    ruravor::PropDef definition;
    for (const QString &file : files)
        definition.add_views()->mutable_texture()->set_filename(file.toStdString());
    return definition;
}

} // namespace

class TestImageGeometry : public QObject
{
    Q_OBJECT

private slots:
    void propImageOffset_data();
    void propImageOffset();
    void firstOpaquePixel_data();
    void firstOpaquePixel();
    void opaqueBounds_data();
    void opaqueBounds();
    void intersectSegments_data();
    void intersectSegments();
    void propFamilyName_data();
    void propFamilyName();
    void firstExistingPath();
    void replaceContentPackPrefix_data();
    void replaceContentPackPrefix();
    void colorFromName();
};

// The expected offsets fit one rule for the 100 by 50 test image: take the centre of the uv
// rectangle, mirror it as 1 - c on a flipped axis, and multiply by minus the size less one. The
// whole image gives -0.5 * 99 = -49.5 and -0.5 * 49 = -24.5.
void TestImageGeometry::propImageOffset_data()
{
    QTest::addColumn<bool>("textured");
    QTest::addColumn<QRectF>("uv");
    QTest::addColumn<bool>("flipH");
    QTest::addColumn<bool>("flipV");
    QTest::addColumn<QPointF>("offset");

    QTest::newRow("no texture") << false << QRectF() << false << false << QPointF(0, 0);
    QTest::newRow("whole image") << true << QRectF(0, 0, 1, 1) << false << false
                                 << QPointF(-49.5, -24.5);
    QTest::newRow("whole image, both flips")
        << true << QRectF(0, 0, 1, 1) << true << true << QPointF(-49.5, -24.5);
    QTest::newRow("left half") << true << QRectF(0, 0, 0.5, 1) << false << false
                               << QPointF(-24.75, -24.5);
    // The centre 0.25 mirrors to 0.75, and 0.75 * 99 = 74.25.
    QTest::newRow("left half, mirrored")
        << true << QRectF(0, 0, 0.5, 1) << true << false << QPointF(-74.25, -24.5);
    // The centre 0.75 + 0.125 = 0.875 flips to 0.125, and 0.125 * 49 = 6.125.
    QTest::newRow("bottom quarter, flipped vertically")
        << true << QRectF(0, 0.75, 1, 0.25) << false << true << QPointF(-49.5, -6.125);
}

void TestImageGeometry::propImageOffset()
{
    QFETCH(bool, textured);
    QFETCH(QRectF, uv);
    QFETCH(bool, flipH);
    QFETCH(bool, flipV);
    ruravor::PropView view;
    // mutable_texture() creates the sub-message as soon as it is called, so the row without a
    // texture must not reach it.
    if (textured) {
        ruravor::TextureRef *texture = view.mutable_texture();
        texture->set_flip_horizontal(flipH);
        texture->set_flip_vertical(flipV);
        ruravor::Rect *rect = texture->mutable_uv_rect();
        rect->set_x(float(uv.x()));
        rect->set_y(float(uv.y()));
        rect->set_width(float(uv.width()));
        rect->set_height(float(uv.height()));
    }
    QTEST(GetPropImageOffset(view, QImage(100, 50, QImage::Format_ARGB32)), "offset");
}

void TestImageGeometry::firstOpaquePixel_data()
{
    QTest::addColumn<QList<QPoint>>("opaque");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<QLine>("line");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QPoint>("at");

    // The four direct neighbours of (5, 5), which itself stays transparent: a search that looked
    // around its point would find one of them.
    const QList<QPoint> cross = { { 4, 5 }, { 5, 4 }, { 5, 6 }, { 6, 5 } };
    QTest::newRow("one point, opaque")
        << QList<QPoint> { { 3, 3 } } << 255 << QLine(3, 3, 3, 3) << true << QPoint(3, 3);
    QTest::newRow("one point tests that pixel only")
        << cross << 255 << QLine(5, 5, 5, 5) << false << QPoint();
    QTest::newRow("starting outside the image")
        << QList<QPoint> { { 5, 5 } } << 255 << QLine(-5, 5, 9, 5) << true << QPoint(5, 5);
    QTest::newRow("ending outside the image")
        << QList<QPoint> { { 9, 2 } } << 255 << QLine(0, 2, 30, 2) << true << QPoint(9, 2);
    QTest::newRow("nothing on the line")
        << QList<QPoint> { { 5, 5 } } << 255 << QLine(0, 4, 9, 4) << false << QPoint();
    QTest::newRow("first along the direction, upwards")
        << QList<QPoint> { { 2, 3 }, { 2, 7 } } << 255 << QLine(2, 9, 2, 0) << true << QPoint(2, 7);
    QTest::newRow("last point included")
        << QList<QPoint> { { 2, 0 } } << 255 << QLine(2, 9, 2, 0) << true << QPoint(2, 0);
    // (0,0) to (4,2) visits (0,0) (1,1) (2,1) (3,2) (4,2).
    QTest::newRow("gentle slope steps on a tie")
        << QList<QPoint> { { 1, 1 } } << 255 << QLine(0, 0, 4, 2) << true << QPoint(1, 1);
    // At x = 1 the exact height is 0.5 and the walk has already stepped to row 1; at x = 2 it is
    // still on row 1. Neither of these pixels is visited.
    QTest::newRow("gentle slope misses the other row")
        << QList<QPoint> { { 1, 0 }, { 2, 2 } } << 255 << QLine(0, 0, 4, 2) << false << QPoint();
    // From (4, 2) the exact height at x = 1 is again 0.5, but the walk comes down from row 1 and
    // stays there, so it meets (1, 1) and not (1, 0).
    QTest::newRow("gentle slope backwards waits on a tie")
        << QList<QPoint> { { 1, 1 }, { 1, 0 } } << 255 << QLine(4, 2, 0, 0) << true << QPoint(1, 1);
    QTest::newRow("steep slope") << QList<QPoint> { { 1, 1 } } << 255 << QLine(0, 0, 2, 4) << true
                                 << QPoint(1, 1);
    QTest::newRow("alpha at the threshold is not opaque")
        << QList<QPoint> { { 5, 5 } } << 15 << QLine(0, 5, 9, 5) << false << QPoint();
    QTest::newRow("alpha above the threshold")
        << QList<QPoint> { { 5, 5 } } << 16 << QLine(0, 5, 9, 5) << true << QPoint(5, 5);
}

void TestImageGeometry::firstOpaquePixel()
{
    QFETCH(QList<QPoint>, opaque);
    QFETCH(int, alpha);
    QFETCH(QLine, line);
    QFETCH(bool, found);
    const QImage image = withAlpha(QSize(10, 10), opaque, alpha);
    // A value no row expects, so that a search which finds nothing can be shown to leave the
    // output point untouched.
    QPoint at(-100, -100);
    QCOMPARE(FindFirstOpaquePixel(image, line, &at, 15), found);
    if (found)
        QTEST(at, "at");
    else
        QCOMPARE(at, QPoint(-100, -100));
    QCOMPARE(FindFirstOpaquePixel(image, line, nullptr, 15), found);
}

void TestImageGeometry::opaqueBounds_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QRect>("bounds");

    QTest::newRow("one pixel") << withAlpha({ 10, 10 }, { { 7, 3 } }) << 0
                               << QRect(QPoint(7, 3), QPoint(7, 3));
    QTest::newRow("two blobs apart")
        << withAlpha({ 10, 10 }, { { 8, 1 }, { 1, 6 } }) << 0 << QRect(QPoint(1, 1), QPoint(8, 6));
    QTest::newRow("nothing visible") << withAlpha({ 10, 10 }, {}) << 0 << QRect();
    QTest::newRow("at the threshold") << withAlpha({ 10, 10 }, { { 2, 2 } }, 15) << 15 << QRect();
    QTest::newRow("null image") << QImage() << 0 << QRect();
    // Pixels of a format without alpha count as 255, so they pass even 254, the highest threshold
    // that an alpha can exceed.
    QImage opaque(6, 4, QImage::Format_RGB32);
    opaque.fill(Qt::black);
    QTest::newRow("no alpha channel") << opaque << 254 << QRect(0, 0, 6, 4);
}

void TestImageGeometry::opaqueBounds()
{
    QFETCH(QImage, image);
    QFETCH(int, threshold);
    QTEST(GetOpaqueBounds(image, threshold), "bounds");
}

// Each row lists four points: the first two are the ends of one segment, the last two those of the
// other.
void TestImageGeometry::intersectSegments_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<bool>("meet");
    QTest::addColumn<QPointF>("at");

    QTest::newRow("crossing") << QList<QPointF> { { 0, 0 }, { 10, 10 }, { 0, 10 }, { 10, 0 } }
                              << true << QPointF(5, 5);
    QTest::newRow("meeting at an end")
        << QList<QPointF> { { 0, 0 }, { 5, 5 }, { 5, 5 }, { 10, 0 } } << true << QPointF(5, 5);
    QTest::newRow("collinear") << QList<QPointF> { { 0, 0 }, { 5, 5 }, { 2, 2 }, { 8, 8 } } << false
                               << QPointF();
    QTest::newRow("parallel") << QList<QPointF> { { 0, 0 }, { 5, 0 }, { 0, 1 }, { 5, 1 } } << false
                              << QPointF();
    // The lines y = x and x + y = 10 cross at (5, 5), past the first segment's end at (1, 1).
    QTest::newRow("lines cross beyond the segments")
        << QList<QPointF> { { 0, 0 }, { 1, 1 }, { 0, 10 }, { 10, 0 } } << false << QPointF();
    // The first segment has no length. Its point (1, 1) does lie on the second one, yet this does
    // not count as a meeting.
    QTest::newRow("degenerate") << QList<QPointF> { { 1, 1 }, { 1, 1 }, { 0, 2 }, { 2, 0 } }
                                << false << QPointF();
}

void TestImageGeometry::intersectSegments()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(bool, meet);
    std::unique_ptr<QPointF> crossing(
        IntersectSegments(points.at(0), points.at(1), points.at(2), points.at(3)));
    // The pointer is null when there is no crossing. QCOMPARE leaves the function on a mismatch,
    // so the dereference below is reached only with a point to read.
    QCOMPARE(bool(crossing), meet);
    if (meet)
        QTEST(*crossing, "at");
}

// The rows agree with these steps: take the piece of the path after the first slash, remove each
// .png, split at underscores, drop the fourth part, join the rest and take off one trailing
// underscore. For props/a_b_c_d_.png this gives a_b_c_d_, then a_b_c_, then a_b_c.
void TestImageGeometry::propFamilyName_data()
{
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QString>("family");

    QTest::newRow("orientation dropped")
        << QStringList { "props/tiles_crates_big_ne.png" } << "tiles_crates_big";
    QTest::newRow("fourth part dropped, fifth kept")
        << QStringList { "props/a_b_c_d_e.png" } << "a_b_c_e";
    QTest::newRow("first view only")
        << QStringList { "props/a_b_c_n.png", "props/x_y_z_s.png" } << "a_b_c";
    QTest::newRow("short name kept") << QStringList { "props/a_b.png" } << "a_b";
    QTest::newRow("trailing separator removed") << QStringList { "props/a_b_c_d_.png" } << "a_b_c";
    QTest::newRow("no separator") << QStringList { "props/crate.png" } << "crate";
    QTest::newRow("three parts and a trailing separator")
        << QStringList { "props/a_b_c_.png" } << "a_b_c";
    QTest::newRow("empty fourth part") << QStringList { "props/a_b_c__e.png" } << "a_b_c_e";
    // Three underscores split into four empty parts; without the fourth they join to two
    // underscores, and just one of those is taken off.
    QTest::newRow("separators only") << QStringList { "props/___" } << "_";
    QTest::newRow("unicode") << QStringList {
        QString::fromUtf8("props/\u00fcn\u00ef_\u00e7\u00f8d_\u65e5\u672c_ne.png")
    } << QString::fromUtf8("\u00fcn\u00ef_\u00e7\u00f8d_\u65e5\u672c");
    QTest::newRow("only the first folder") << QStringList { "props/a_b_c_d/x_y.png" } << "a_b_c";
    QTest::newRow("leading slash") << QStringList { "/props/a_b.png" } << "props";
    QTest::newRow("empty folder") << QStringList { "props//a.png" } << "";
    QTest::newRow("every .png removed, once") << QStringList { "props/a.png_b_c_d.png" } << "a_b_c";
    QTest::newRow("a .png made by a removal stays")
        << QStringList { "props/a.p.pngng_b" } << "a.png_b";
    QTest::newRow("no folder") << QStringList { "a_b_c_d.png" } << "";
    QTest::newRow("no views") << QStringList {} << "";
}

void TestImageGeometry::propFamilyName()
{
    QFETCH(QStringList, images);
    const ruravor::PropDef definition = propWithImages(images);
    const QString family = GetPropFamilyName(&definition);
    QTEST(family, "family");
    // Empty and null differ: a definition without a usable name gives an empty string, while a
    // null pointer gives a null one.
    QVERIFY(!family.isNull());
    QVERIFY(GetPropFamilyName(nullptr).isNull());
}

void TestImageGeometry::firstExistingPath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString a = dir.path() + "/a", b = dir.path() + "/b", missing = dir.path() + "/none";
    writeFile(a + "/sub/x.txt", "a");
    writeFile(b + "/sub/x.txt", "b");
    writeFile(b + "/only-b.txt", "b");
    // This file exists one level above a and b, so the null results below show that leaving the
    // folders is refused, not just that nothing was found.
    writeFile(dir.path() + "/outside.txt", "secret");

    QCOMPARE(FindFirstExistingPath({ missing, a, b }, "sub/x.txt"), a + "/sub/x.txt");
    QCOMPARE(FindFirstExistingPath({ a, b }, "only-b.txt"), b + "/only-b.txt");
    QCOMPARE(FindFirstExistingPath({ a, b }, "sub"), a + "/sub");
    QVERIFY(FindFirstExistingPath({ a, b }, "nothing.txt").isNull());
    QVERIFY(FindFirstExistingPath({}, "sub/x.txt").isNull());
    // Names never lead out of the folders.
    QVERIFY(FindFirstExistingPath({ a }, "../outside.txt").isNull());
    QVERIFY(FindFirstExistingPath({ a }, "sub/../../outside.txt").isNull());
    QVERIFY(FindFirstExistingPath({ a }, dir.path() + "/outside.txt").isNull());
}

void TestImageGeometry::replaceContentPackPrefix_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("replaced");

    QTest::newRow("with a pack") << "oldPack||Core/Item"
                                 << "newPack||Core/Item";
    QTest::newRow("without a pack") << "Core/Item"
                                    << "newPack||Core/Item";
    QTest::newRow("two separators keep the last part") << "a||b||Item"
                                                       << "newPack||Item";
    QTest::newRow("empty") << ""
                           << "newPack||";
}

void TestImageGeometry::replaceContentPackPrefix()
{
    QFETCH(QString, reference);
    QTEST(ReplaceContentPackPrefix(reference, "newPack"), "replaced");
    // Changing the prefix must not alter what stripping leaves: a||b||Item and newPack||Item both
    // come down to Item.
    QCOMPARE(StripContentPackPrefix(ReplaceContentPackPrefix(reference, "newPack")),
             StripContentPackPrefix(reference));
}

void TestImageGeometry::colorFromName()
{
    QCOMPARE(ColorFromName("red"), QColor(255, 0, 0));
    QCOMPARE(ColorFromName("#00ff80"), QColor(0, 255, 128));
    QVERIFY(!ColorFromName("no such colour").isValid());
    QVERIFY(!ColorFromName("").isValid());
}

// The guiless main creates a QCoreApplication, which needs no display and is enough for QImage and
// QColor. The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestImageGeometry)
#include "tst_imagegeometry.moc"
