#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

// One slice of the pie: its amount, the first line of its tool tip and its fill colour.
struct PieSlice
{
    double value = 0.0;
    QString label;
    QColor color;
};

// A small antialiased pie of weighted slices in the widget's top-left square, with a tool tip
// that names the slice under the pointer. Its owner sets total and the slices.
class PieChartWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PieChartWidget(QWidget *parent = nullptr);
    ~PieChartWidget() override;

    void addSlice(double value, const QString &label, const QColor &color);
    // The slice drawn under a point in widget coordinates; a default slice (empty label, value
    // 0) outside the disc, where no slice is drawn, and while total is not above 0.
    PieSlice sliceAt(int x, int y) const;
    // The tool tip for a point: empty where sliceAt finds no slice.
    QString toolTipAt(int x, int y) const;

    const int margin = 2;
    float diameter = 0.0f;
    // The amount a full circle stands for.
    double total = 0.0;
    QList<PieSlice> slices;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateDiameter();
    // Whether slices can be drawn: a positive, finite total.
    bool hasTotal() const;
};
