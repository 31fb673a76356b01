/*
 * Draws weighted slices as a pie and tells which slice lies under a point. Painting and hit
 * testing walk the same list in the same order, skip the same slices and turn values into degrees
 * by the same formula, so a change to one must be made in the other or tool tips name the wrong
 * slice. A mouse move goes through toolTipAt to sliceAt, while addSlice schedules a repaint.
 */
#include "piechartwidget.h"

#include <cmath>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

bool isDrawn(const PieSlice &slice)
{
    // Zero, negative and NaN slices take no room.
    return slice.value > 0.0;
}

} // namespace

PieChartWidget::PieChartWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PieChartWidget"));
    resize(80, 73);
    setWindowTitle(QCoreApplication::translate("PieChartWidget", "Form"));
    updateDiameter();
    setMouseTracking(true);
}

PieChartWidget::~PieChartWidget() = default;

void PieChartWidget::addSlice(double value, const QString &label, const QColor &color)
{
    slices.append({ value, label, color });
    update();
}

bool PieChartWidget::hasTotal() const
{
    return total > 0.0 && std::isfinite(total);
}

PieSlice PieChartWidget::sliceAt(int x, int y) const
{
    if (slices.isEmpty() || !hasTotal())
        return PieSlice();
    // Measured from the centre of the disc as it is drawn at the widget's size (a hidden
    // widget gets its resize event only when shown), y growing upward.
    const int d = qMin(width() - 2 * margin, height() - 2 * margin);
    const double radius = 0.5 * d;
    const double dx = double(x) - (margin + radius);
    const double dy = (margin + radius) - double(y);
    const double r = std::sqrt(dx * dx + dy * dy);
    // With a width or height below 4 pixels the radius is negative, so every point counts as
    // outside.
    if (r > radius)
        return PieSlice();
    double angle = 0.0;
    if (r > 0.0) {
        // acos gives 0 to 180 degrees, so points below the centre are mirrored: straight down, 90
        // becomes 270. The bound keeps a rounded ratio within the domain of acos.
        angle = std::acos(qBound(-1.0, dx / r, 1.0)) * 57.29577951308232;
        if (dy < 0)
            angle = 360.0 - angle;
    }
    double start = 0.0;
    for (const PieSlice &slice : slices) {
        if (!isDrawn(slice))
            continue;
        const double span = slice.value * 360.0 / total;
        // The end is exclusive: with a total of 200, slices of 50 and 150 cover 0 to 90 and 90 to
        // 360, and an angle of 90 belongs to the second.
        if (start <= angle && angle < start + span)
            return slice;
        start += span;
    }
    return PieSlice();
}

QString PieChartWidget::toolTipAt(int x, int y) const
{
    const PieSlice slice = sliceAt(x, y);
    if (!isDrawn(slice))
        return QString();
    return slice.label
        + QStringLiteral("\n%1% (%2/%3)")
              .arg(QString::number(slice.value / total * 100.0, 'f', 0),
                   QString::number(slice.value, 'f', 0), QString::number(total, 'f', 0));
}

void PieChartWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const QString tip = toolTipAt(point.x(), point.y());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(point), tip);
    // The parent sees the move too.
    event->ignore();
}

void PieChartWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(QColor(255, 255, 255, 255));
    painter.setPen(QPen(Qt::darkGray, 3.0));
    painter.translate(margin, margin);
    const int d = int(diameter);
    painter.drawEllipse(QRect(0, 0, d, d));
    if (hasTotal()) {
        painter.setPen(Qt::transparent);
        double start = 0.0;
        for (const PieSlice &slice : std::as_const(slices)) {
            if (!isDrawn(slice))
                continue;
            // The circle is full once the values reach the total; further slices would paint over
            // the first ones.
            if (start >= 360.0)
                break;
            const double span = slice.value * 360.0 / total;
            painter.setBrush(slice.color);
            // drawPie takes sixteenths of a degree, counterclockwise from three o'clock, so a span
            // of 90 is passed as 1440.
            painter.drawPie(QRectF(0, 0, d, d), int(16.0 * start), int(16.0 * qMin(span, 360.0)));
            start += span;
        }
    }
    painter.restore();
}

void PieChartWidget::resizeEvent(QResizeEvent *event)
{
    updateDiameter();
    QWidget::resizeEvent(event);
}

void PieChartWidget::updateDiameter()
{
    // At 80 by 73 pixels this is the smaller of 76 and 69.
    diameter = float(qMin(width() - 2 * margin, height() - 2 * margin));
}
