/*
 * Checks a pie chart widget three ways: by asking which slice lies under a point, by reading back
 * drawn pixels, and by sending it a mouse move and reading the tip. A shared helper loads a fresh
 * pie with a total and coloured slices, so each test starts from known state. The expected results
 * fix the geometry: slices run counterclockwise from the three o'clock direction, each taking
 * value / total of the circle, in a disc 4 pixels smaller than the widget's height.
 */
#include "piechartwidget.h"

#include <QImage>
#include <QMouseEvent>
#include <QToolTip>
#include <QtTest>

// The pie as the user sees it: where the slices are drawn, which slice the pointer is over and
// what its tip says.
class TestPieChartWidget : public QObject
{
    Q_OBJECT

private slots:
    void startsEmptyWithItsDiameter();
    // QtTest calls the slot with the _data suffix first, then runs its partner once per row, so
    // the two names must stay paired.
    void sliceAt_data();
    void sliceAt();
    void drawnWhereHit();
    void toolTip_data();
    void toolTip();
};

namespace {

// The total is set apart from the values, so a test can pair real slices with a total of 0.
// Colours go by index and repeat after four: slice 0 is red and slice 1 blue, which drawnWhereHit
// relies on.
void fill(PieChartWidget &pie, double total, const QList<double> &values)
{
    const QColor colors[] = { Qt::red, Qt::blue, Qt::green, Qt::yellow };
    pie.total = total;
    pie.slices.clear();
    for (int i = 0; i < values.size(); ++i)
        pie.addSlice(values.at(i), QStringLiteral("slice %1").arg(i), colors[i % 4]);
}

} // namespace

void TestPieChartWidget::startsEmptyWithItsDiameter()
{
    PieChartWidget pie;
    QCOMPARE(pie.size(), QSize(80, 73));
    QCOMPARE(pie.diameter, 69.0f);
    QCOMPARE(pie.total, 0.0);
    QVERIFY(pie.hasMouseTracking());
    QCOMPARE(pie.objectName(), QStringLiteral("PieChartWidget"));
    // Nothing to hit before the owner gives it slices, nor while the total is 0.
    QCOMPARE(pie.sliceAt(36, 36).label, QString());
    QCOMPARE(pie.sliceAt(36, 36).value, 0.0);
    // With a total of 4 the point (60, 36) would hit slice 0; the zero total alone makes it a
    // miss.
    fill(pie, 0.0, { 1.0, 3.0 });
    QCOMPARE(pie.sliceAt(60, 36).label, QString());
    QCOMPARE(pie.toolTipAt(60, 36), QString());
    // Qt holds back a hidden widget's resize event until it is shown, so the diameter is read
    // after the show: 50 - 4 = 46.
    pie.resize(200, 50);
    pie.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pie));
    QCOMPARE(pie.diameter, 46.0f);
}

void TestPieChartWidget::sliceAt_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("total");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("expected");

    // 80 x 73: a disc of 69 at (2, 2), centred on (36.5, 36.5).
    const QSize small(80, 73);
    QTest::newRow("right of the centre: first slice")
        << small << 4.0 << QList<double> { 1, 3 } << QPoint(60, 36) << "slice 0";
    QTest::newRow("above the centre: second slice")
        << small << 4.0 << QList<double> { 1, 3 } << QPoint(36, 10) << "slice 1";
    QTest::newRow("below the centre: second slice")
        << small << 4.0 << QList<double> { 1, 3 } << QPoint(37, 60) << "slice 1";
    QTest::newRow("widget corner, outside the disc")
        << small << 4.0 << QList<double> { 1, 3 } << QPoint(2, 2) << "";
    QTest::newRow("right edge, outside the disc")
        << small << 4.0 << QList<double> { 1, 3 } << QPoint(78, 36) << "";
    // The point is 9.5 right of the centre and 16.5 above it, about 60 degrees. Slice 0 spans
    // nothing, so slice 1 covers 0 to 120 degrees.
    QTest::newRow("zero slice takes no room, 60 degrees")
        << small << 3.0 << QList<double> { 0, 1, 2 } << QPoint(46, 20) << "slice 1";
    QTest::newRow("zero slice takes no room, 150 degrees")
        << small << 3.0 << QList<double> { 0, 1, 2 } << QPoint(20, 27) << "slice 2";
    // 200 x 50: the disc of 46 sits in the left square, centred on (25, 25).
    const QSize wide(200, 50);
    QTest::newRow("wide: the widget's centre is off the disc")
        << wide << 4.0 << QList<double> { 1, 3 } << QPoint(100, 25) << "";
    QTest::newRow("wide: the disc's centre")
        << wide << 4.0 << QList<double> { 1, 3 } << QPoint(25, 25) << "slice 0";
    QTest::newRow("wide: inside the first quarter")
        << wide << 4.0 << QList<double> { 1, 3 } << QPoint(40, 20) << "slice 0";
    // Exactly 90 degrees, the border of the two slices: it belongs to the one that starts there.
    QTest::newRow("wide: straight up starts the second slice")
        << wide << 4.0 << QList<double> { 1, 3 } << QPoint(25, 3) << "slice 1";
    // 24 pixels from the centre, against a radius of 23.
    QTest::newRow("wide: just outside the disc on the right")
        << wide << 4.0 << QList<double> { 1, 3 } << QPoint(49, 25) << "";
}

void TestPieChartWidget::sliceAt()
{
    QFETCH(QSize, size);
    QFETCH(double, total);
    QFETCH(QList<double>, values);
    QFETCH(QPoint, point);
    QFETCH(QString, expected);
    PieChartWidget pie;
    pie.resize(size);
    fill(pie, total, values);
    const PieSlice slice = pie.sliceAt(point.x(), point.y());
    QCOMPARE(slice.label, expected);
    // A miss is an empty label together with a zero value.
    if (expected.isEmpty())
        QCOMPARE(slice.value, 0.0);
}

void TestPieChartWidget::drawnWhereHit()
{
    QWidget window;
    auto *pie = new PieChartWidget(&window);
    window.resize(220, 60);
    // No layout manages the pie, so it keeps this size whatever size the window ends up with.
    pie->setGeometry(0, 0, 200, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // With nothing to show: the white disc and its grey outline.
    QImage empty = pie->grab().toImage();
    QCOMPARE(QColor(empty.pixel(25, 25)), QColor(Qt::white));
    QVERIFY(qAbs(QColor(empty.pixel(25, 2)).red() - 128) <= 2);

    fill(*pie, 4.0, { 1, 3 });
    const QImage image = pie->grab().toImage();
    for (const QPoint &point :
         { QPoint(40, 20), QPoint(12, 35), QPoint(100, 25), QPoint(25, 30) }) {
        const PieSlice hit = pie->sliceAt(point.x(), point.y());
        const QColor drawn(image.pixel(point));
        // Outside the disc the background depends on the style, so only the two slice colours are
        // ruled out; inside, the pixel must match the hit slice exactly.
        if (hit.label.isEmpty())
            QVERIFY2(drawn != QColor(Qt::red) && drawn != QColor(Qt::blue),
                     qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
        else
            QCOMPARE(drawn, hit.color);
    }
}

void TestPieChartWidget::toolTip_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("tip");
    QTest::newRow("over the actors slice") << QPoint(60, 36) << "Actors\n25% (12/50)";
    QTest::newRow("over the rest") << QPoint(20, 50) << "Map Data\n75% (38/50)";
    QTest::newRow("outside the disc") << QPoint(78, 70) << "";
}

void TestPieChartWidget::toolTip()
{
    QFETCH(QPoint, point);
    QFETCH(QString, tip);
    PieChartWidget pie;
    pie.total = 50.0;
    // The fractions show rounding: 12.4 of 50 is 24.8%, shown as 25% (12/50), and 37.6 is 75.2%,
    // shown as 75% (38/50).
    pie.addSlice(12.4, QStringLiteral("Actors"), Qt::green);
    pie.addSlice(37.6, QStringLiteral("Map Data"), Qt::cyan);
    QCOMPARE(pie.toolTipAt(point.x(), point.y()), tip);

    // The pointer moving over the widget shows the same tip.
    pie.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pie));
    QMouseEvent move(QEvent::MouseMove, QPointF(point), pie.mapToGlobal(QPointF(point)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the move before it returns, so the tip can be read at once.
    QApplication::sendEvent(&pie, &move);
    QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), tip);
    QToolTip::hideText();
}

QTEST_MAIN(TestPieChartWidget)
#include "tst_piechartwidget.moc"
