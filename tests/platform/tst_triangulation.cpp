/*
 * Checks p2t::CDT on small outlines whose triangulation can be worked out by hand. Corner lists
 * become points through polyline(), the triangulator works on pointers to them, and the resulting
 * triangles are judged by pointer, by signed area or by position in the outline. In each test the
 * points are declared before the triangulator, so they outlive it and the triangles read from it.
 * Bad input has to end in a false result, no triangles and an error text.
 */
#include "triangulation/cdt.h"

#include <cmath>
#include <deque>
#include <limits>

#include <QtTest>

namespace {

using Points = std::deque<p2t::Point>;

// The points live in a deque because emplace_back() there leaves the addresses of earlier elements
// valid. A vector could reallocate while growing and leave the returned pointers dangling.
// refused() depends on this too when it appends more points after the outline.
std::vector<p2t::Point *> polyline(Points &storage, const QList<QPointF> &corners)
{
    std::vector<p2t::Point *> list;
    for (const QPointF &corner : corners) {
        storage.emplace_back(corner.x(), corner.y());
        list.push_back(&storage.back());
    }
    return list;
}

// Half the cross product of the edges a-b and a-c, positive when the corners run anticlockwise
// with y up. For (0,0), (4,0), (2,2) it gives (4 * 2 - 2 * 0) / 2 = 4; swapping two corners gives
// -4.
double signedArea(const p2t::Triangle &t)
{
    const p2t::Point &a = *t.GetPoint(0), &b = *t.GetPoint(1), &c = *t.GetPoint(2);
    return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
}

// Shoelace sum, with the modulo joining the last corner back to the first. The L shape below sums
// to -40 because it runs clockwise, and fabs() makes that 20 whichever way the outline is given.
double polygonArea(const QList<QPointF> &corners)
{
    double sum = 0;
    for (int i = 0; i < corners.size(); ++i) {
        const QPointF &p = corners[i], &q = corners[(i + 1) % corners.size()];
        sum += p.x() * q.y() - q.x() * p.y();
    }
    return std::fabs(sum) / 2.0;
}

} // namespace

// The data columns carry the corner lists by meta-type, so the type is declared before addColumn()
// and QFETCH use it.
Q_DECLARE_METATYPE(QList<QPointF>)

class TestTriangulation : public QObject
{
    Q_OBJECT

private slots:
    void squareWithCentre();
    void insideOnly_data();
    void insideOnly();
    void fixedOrder();
    void refused_data();
    void refused();
};

void TestTriangulation::squareWithCentre()
{
    Points storage;
    std::vector<p2t::Point *> outline =
        polyline(storage, { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 } });
    p2t::Point centre(2, 2);
    p2t::CDT cdt(outline);
    cdt.AddPoint(&centre);
    QVERIFY(cdt.Triangulate());
    const std::vector<p2t::Triangle *> triangles = cdt.GetTriangles();
    // Five points, four of them on the boundary, give 2 * 5 - 4 - 2 = 4 triangles.
    QCOMPARE(int(triangles.size()), 4);
    for (const p2t::Triangle *triangle : triangles) {
        QVERIFY(signedArea(*triangle) > 0);
        bool holdsCentre = false;
        for (int i = 0; i < 3; ++i) {
            const p2t::Point *point = triangle->GetPoint(i);
            // Compared by address, not by coordinates: the triangles have to refer to the very
            // points handed in.
            holdsCentre = holdsCentre || point == &centre;
            QVERIFY(point == &centre
                    || std::find(outline.begin(), outline.end(), point) != outline.end());
        }
        QVERIFY(holdsCentre);
    }
    // Each triangle starts at its corner that came first (the square's corners, then the
    // centre), and they are sorted by those positions: (0 1 c), (0 c 3), (1 2 c), (2 3 c).
    const QList<const p2t::Point *> expected = { outline[0], outline[1], &centre,    outline[0],
                                                 &centre,    outline[3], outline[1], outline[2],
                                                 &centre,    outline[2], outline[3], &centre };
    QList<const p2t::Point *> got;
    for (const p2t::Triangle *triangle : triangles)
        got << triangle->GetPoint(0) << triangle->GetPoint(1) << triangle->GetPoint(2);
    QCOMPARE(got, expected);
}

void TestTriangulation::insideOnly_data()
{
    QTest::addColumn<QList<QPointF>>("corners");
    // Clockwise with y up, as a traced outline arrives.
    QTest::newRow("L shape clockwise")
        << QList<QPointF> { { 0, 0 }, { 0, 6 }, { 2, 6 }, { 2, 2 }, { 6, 2 }, { 6, 0 } };
    // This one and the star run anticlockwise, so both directions are covered.
    QTest::newRow("U shape") << QList<QPointF> { { 0, 0 }, { 6, 0 }, { 6, 5 }, { 4, 5 },
                                                 { 4, 2 }, { 2, 2 }, { 2, 5 }, { 0, 5 } };
    QTest::newRow("star") << QList<QPointF> { { 0, 3 }, { 2, 2 }, { 3, 0 }, { 4, 2 },
                                              { 6, 3 }, { 4, 4 }, { 3, 6 }, { 2, 4 } };
}

void TestTriangulation::insideOnly()
{
    QFETCH(QList<QPointF>, corners);
    Points storage;
    p2t::CDT cdt(polyline(storage, corners));
    QVERIFY(cdt.Triangulate());
    double area = 0;
    for (const p2t::Triangle *triangle : cdt.GetTriangles()) {
        QVERIFY(signedArea(*triangle) > 0);
        area += signedArea(*triangle);
    }
    // A simple polygon with n corners and no added points splits into n - 2 triangles, so the L
    // shape gives 4. The area check catches triangles outside the outline: the U covers 30 - 6 =
    // 24, and a filled notch would make it 30.
    QCOMPARE(int(cdt.GetTriangles().size()), int(corners.size()) - 2);
    QCOMPARE(area, polygonArea(corners));
}

void TestTriangulation::fixedOrder()
{
    // Co-circular points everywhere: the order must still follow the input alone.
    QList<QPointF> corners;
    // The four loops walk round an 11 by 11 square, taking each corner once: 12 + 11 + 11 + 10 =
    // 44 points.
    for (int i = 0; i < 12; ++i)
        corners << QPointF(i, 0);
    for (int i = 1; i < 12; ++i)
        corners << QPointF(11, i);
    for (int i = 10; i >= 0; --i)
        corners << QPointF(i, 11);
    for (int i = 10; i >= 1; --i)
        corners << QPointF(0, i);
    QList<QList<int>> runs;
    for (int run = 0; run < 3; ++run) {
        // Every run allocates its points anew, so their addresses may differ between runs. An
        // order that depended on pointer values could then show up as a difference.
        Points storage;
        std::vector<p2t::Point *> outline = polyline(storage, corners);
        p2t::CDT cdt(outline);
        QVERIFY(cdt.Triangulate());
        // Triangles are recorded as positions in the outline, since pointers from separate runs
        // can't be compared.
        QList<int> indices;
        for (const p2t::Triangle *triangle : cdt.GetTriangles())
            for (int i = 0; i < 3; ++i)
                indices << int(std::find(outline.begin(), outline.end(), triangle->GetPoint(i))
                               - outline.begin());
        runs << indices;
    }
    QCOMPARE(runs[1], runs[0]);
    QCOMPARE(runs[2], runs[0]);
}

void TestTriangulation::refused_data()
{
    QTest::addColumn<QList<QPointF>>("corners");
    QTest::addColumn<QList<QPointF>>("added");
    const QList<QPointF> square = { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 } };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("two points") << QList<QPointF> { { 0, 0 }, { 1, 0 } } << QList<QPointF> {};
    QTest::newRow("repeated point")
        << QList<QPointF> { { 0, 0 }, { 4, 0 }, { 4, 0 }, { 4, 4 } } << QList<QPointF> {};
    QTest::newRow("collinear") << QList<QPointF> { { 0, 0 }, { 1, 1 }, { 2, 2 } }
                               << QList<QPointF> {};
    // The first edge, (0,0) to (4,4), and the third, (4,0) to (0,4), meet at (2,2), which is no
    // corner of the outline.
    QTest::newRow("crossing edges")
        << QList<QPointF> { { 0, 0 }, { 4, 4 }, { 4, 0 }, { 0, 4 } } << QList<QPointF> {};
    // The corner (2,0) lies in the middle of the bottom edge from (0,0) to (4,0), so the outline
    // touches itself without crossing.
    QTest::newRow("vertex on an edge")
        << QList<QPointF> { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 3, 4 }, { 2, 0 }, { 1, 4 }, { 0, 4 } }
        << QList<QPointF> {};
    QTest::newRow("added point on an edge") << square << QList<QPointF> { { 2, 0 } };
    QTest::newRow("added point on a corner") << square << QList<QPointF> { { 4, 4 } };
    // Ordering comparisons with NaN are false, so range checks alone can let it through.
    QTest::newRow("not a number") << QList<QPointF> { { 0, 0 }, { 4, 0 }, { nan, 4 } }
                                  << QList<QPointF> {};
}

void TestTriangulation::refused()
{
    QFETCH(QList<QPointF>, corners);
    QFETCH(QList<QPointF>, added);
    Points storage;
    p2t::CDT cdt(polyline(storage, corners));
    for (const QPointF &point : added) {
        storage.emplace_back(point.x(), point.y());
        cdt.AddPoint(&storage.back());
    }
    QVERIFY(!cdt.Triangulate());
    QVERIFY(cdt.GetTriangles().empty());
    QVERIFY(!cdt.error().empty());
}

QTEST_MAIN(TestTriangulation)
#include "tst_triangulation.moc"
