// The scene analysis dock itself: its scene, the refresh, the summary bars and the detail tree.
#include "sceneanalysisview.h"

#include "editorcontext.h"
#include "editorwindow.h"
#include "piechartwidget.h"
#include "scenedocument.h"
#include "ui_sceneanalysisview.h"

#include <cmath>

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

const QString greenBarStyle = QStringLiteral(
    "QProgressBar {border: 2px solid grey; border-radius: 5px; background-color: #FFFFFF; "
    "text-align: center;} QProgressBar::chunk {background-color: #00FF00; width: 10px;}");
const QString yellowBarStyle = QStringLiteral(
    "QProgressBar {border: 2px solid grey; border-radius: 5px; background-color: #FFFFFF; "
    "text-align: center;} QProgressBar::chunk {background-color: #FFFF00; width: 10px;}");
const QString redBarStyle = QStringLiteral(
    "QProgressBar {border: 2px solid grey; border-radius: 5px; background-color: #FFFFFF; "
    "text-align: center;} QProgressBar::chunk {background-color: #FF0000; width: 10px;}");

// A bar number: truncated toward zero, within what a progress bar holds.
int barNumber(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 2147483520.0f)
        return 2147483520;
    return int(value);
}

// Fitting the columns measures a few hundred cells at every summary, most of them showing the
// texts they showed last time; laying a text out costs far more than finding its size again.
// Sizes are kept by text for as long as nothing else they depend on changes. A cell whose
// size depends on more than its text (wrapped, with an icon or a check box, or under a style
// sheet) is measured every time.
class CellSizeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!index.isValid() || index.data(Qt::SizeHintRole).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        constexpr auto Uncached = QStyleOptionViewItem::WrapText
            | QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator;
        const QWidget *widget = cell.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        if ((cell.features & Uncached) || style->inherits("QStyleSheetStyle"))
            return QStyledItemDelegate::sizeHint(option, index);

        const qreal dpi = cell.fontMetrics.fontDpi();
        if (style != m_style || cell.features != m_features || cell.state != m_state
            || cell.font != m_font || dpi != m_dpi || widget != m_widget
            || m_sizes.size() > MaxSizes) {
            m_sizes.clear();
            m_style = style;
            m_features = cell.features;
            m_state = cell.state;
            m_font = cell.font;
            m_dpi = dpi;
            m_widget = widget;
        }
        auto found = m_sizes.constFind(cell.text);
        if (found == m_sizes.cend())
            found = m_sizes.insert(cell.text, QStyledItemDelegate::sizeHint(option, index));
        return found.value();
    }

private:
    static constexpr qsizetype MaxSizes = 8192;
    mutable QHash<QString, QSize> m_sizes;
    mutable const QStyle *m_style = nullptr;
    mutable QStyleOptionViewItem::ViewItemFeatures m_features;
    mutable QStyle::State m_state;
    mutable QFont m_font;
    mutable qreal m_dpi = 0.0;
    mutable const QWidget *m_widget = nullptr;
};

} // namespace

SceneAnalysisView::SceneAnalysisView(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_SceneAnalysisView)
{
    analysisEnabled = false;
    ui->setupUi(this);
    detailModel = newDetailModel();
    // The number cells sort by the points they hold, not by their text.
    detailModel->setSortRole(CostValueRole);

    const QString names[4] = { tr("General Triggers"), tr("Movement Triggers"), tr("Scene Actors"),
                               tr("Map Data") };
    QStandardItem **items[4] = { &generalTriggersItem, &movementTriggersItem, &sceneActorsItem,
                                 &mapDataItem };
    QList<CostRow> rows;
    for (int category = 0; category < 4; ++category) {
        rows.append(makeCostRow(names[category], 0.0f, 0.0f, category, QString(), QString()));
        *items[category] = rows.last().first();
    }
    detailModel->setColumnCount(6);
    detailModel->setHorizontalHeaderLabels(
        { tr("Name"), tr("CPU"), tr("Memory"), tr("Total"), tr("Type"), tr("Description") });
    for (const CostRow &row : std::as_const(rows))
        detailModel->appendRow(row);

    // The tree sorts as soon as it has a model: by total, so the categories keep their order.
    ui->detailTree->header()->setSortIndicator(3, Qt::DescendingOrder);
    // Columns fit the rows in view and a few hundred more, not every row of a large scene.
    ui->detailTree->header()->setResizeContentsPrecision(200);
    ui->detailTree->setItemDelegate(new CellSizeDelegate(ui->detailTree));
    ui->detailTree->setModel(detailModel);
    connect(ui->detailTree, &QTreeView::doubleClicked, this, &SceneAnalysisView::handleTreeClick);
    connect(detailModel, &QAbstractItemModel::rowsInserted, this,
            &SceneAnalysisView::noteInsertedRows);
    connect(detailModel, &QAbstractItemModel::modelReset, this, [this] { expandCheckAll = true; });
    connect(ui->detailTree, &QTreeView::collapsed, this, [this] { expandCheckAll = true; });
    ui->cpuBar->setStyleSheet(greenBarStyle);
    ui->memoryBar->setStyleSheet(greenBarStyle);

    lodFilter = 3;
    propCount = vfxPropCount = totalActionCount = movementOrderCount = 0;
    frequentEvent = false;
    cpuTotal = memoryTotal = 0.0f;
    for (QPair<float, float> &pair : categoryTotals)
        pair = { 0.0f, 0.0f };

    generalTriggerEntries = new CostEntryMap;
    movementTriggerEntries = new CostEntryMap;
    pendingMovementEntries = new CostEntryMap;
    sceneActorEntries = new CostEntryMap;
    mapDataEntries = new CostEntryMap;

    analysisEnabled = true;
    refresh();
}

SceneAnalysisView::~SceneAnalysisView()
{
    delete ui;
    delete generalTriggerEntries;
    delete movementTriggerEntries;
    delete pendingMovementEntries;
    delete sceneActorEntries;
    delete mapDataEntries;
    ui = nullptr;
    delete detailModel;
}

EditorWindow *SceneAnalysisView::mainWindow()
{
    // Never creates a window: without one (tests, the command line) there is nothing to rate.
    return EditorWindow::instance();
}

SceneDocument *SceneAnalysisView::activeScene() const
{
    return m_scene;
}

void SceneAnalysisView::setScene(SceneDocument *scene)
{
    m_scene = scene;
    watchSceneModel(scene ? scene->sceneModel() : nullptr);
}

void SceneAnalysisView::refresh()
{
    if (!analysisEnabled)
        return;
    // A reload or the user's own refresh: the map's props are measured afresh.
    cellsStale = true;
    analyzeTriggers(true);
    analyzeMapData(true);
    analyzeActors(true);
    updateSummary();
}

void SceneAnalysisView::updateSummary()
{
    if (!analysisEnabled)
        return;
    setBarValue(ui->cpuBar, cpuTotal, 0.0f, 0.0f);
    setBarValue(ui->memoryBar, 0.0f, memoryTotal, 0.0f);

    PieChartWidget *pie = ui->pieWidget;
    pie->total = double(cpuTotal + memoryTotal);
    pie->slices.clear();
    const QString labels[4] = { tr("General Triggers"), tr("Movement Triggers"), tr("Actors"),
                                tr("Map Data") };
    for (int category = 0; category < 4; ++category)
        pie->addSlice(double(categoryTotals[category].first + categoryTotals[category].second),
                      labels[category], costCategoryColor(category));
    // Repaints even when no slice is added (a cleared pie).
    pie->update();

    fitDetailTree(ui->detailTree);
}

QString SceneAnalysisView::barStyleFor(float value, float maximum)
{
    if (maximum < 1.0f)
        maximum = 1000.0f;
    if (value < maximum * 0.33f)
        return greenBarStyle;
    if (value < maximum * 0.66f)
        return yellowBarStyle;
    return redBarStyle;
}

void SceneAnalysisView::setBarValue(QProgressBar *bar, float cpuPoints, float memoryPoints,
                                    float maximum)
{
    if (!analysisEnabled || !bar)
        return;
    if (maximum < 1.0f)
        maximum = 1000.0f;
    const float value = cpuPoints + memoryPoints;
    const QString style = barStyleFor(value, maximum);
    if (value > maximum)
        maximum = value;
    // Setting an unchanged style sheet would still polish the bar again.
    if (bar->styleSheet() != style)
        bar->setStyleSheet(style);
    // A new value repaints the bar at once, and with it all else waiting to be painted; the
    // bar is painted with the rest of the window instead.
    const bool updates = bar->updatesEnabled();
    bar->setUpdatesEnabled(false);
    bar->setMaximum(barNumber(maximum));
    bar->setValue(barNumber(value));
    bar->setUpdatesEnabled(updates);
}

void SceneAnalysisView::fitDetailTree(QTreeView *tree)
{
    // The fills put every level's rows in this order already; sorting a large tree again
    // costs more than the rest of the summary, so only an order that differs is sorted.
    auto topLevelInOrder = [this] {
        float previous = INFINITY;
        for (int row = 0; row < detailModel->rowCount(); ++row) {
            const QStandardItem *total = detailModel->item(row, 3);
            float value = total ? total->data(CostValueRole).toFloat() : 0.0f;
            if (std::isnan(value))
                value = -INFINITY;
            if (value > previous)
                return false;
            previous = value;
        }
        return true;
    };
    const QHeaderView *header = tree->header();
    if (header->sortIndicatorSection() != 3 || header->sortIndicatorOrder() != Qt::DescendingOrder
        || !topLevelInOrder())
        tree->sortByColumn(3, Qt::DescendingOrder);
    // Every row with children shows expanded. The fills keep the rows they find again, and
    // those stay expanded; laying out the whole tree again for the few new ones costs more than
    // finding them. Rows without children are left alone: the view keeps a tracked index for
    // every expanded row, and each such index slows every later insert, removal and layout.
    QModelIndexList collapsed;
    auto noteCollapsed = [&](const QModelIndex &index) {
        if (detailModel->hasChildren(index) && !tree->isExpanded(index)
            && !collapsed.contains(index))
            collapsed.append(index);
    };
    if (expandCheckAll || tree != ui->detailTree) {
        QModelIndexList parents { QModelIndex() };
        while (!parents.isEmpty()) {
            const QModelIndex parent = parents.takeLast();
            const int rows = detailModel->rowCount(parent);
            for (int row = 0; row < rows; ++row) {
                const QModelIndex index = detailModel->index(row, 0, parent);
                if (!detailModel->hasChildren(index))
                    continue;
                if (!tree->isExpanded(index))
                    collapsed.append(index);
                parents.append(index);
            }
        }
    } else {
        // Only rows put in since the last summary, and the rows above them, can be collapsed.
        for (const QPersistentModelIndex &inserted : std::as_const(insertedRows)) {
            for (QModelIndex index = inserted; index.isValid(); index = index.parent())
                noteCollapsed(index);
        }
    }
    insertedRows.clear();
    expandCheckAll = false;
    // Expanding a row lays out the rows below it at once, unless a layout of the whole tree is
    // pending; for many rows, the first is expanded with a layout put off, the rest only noted.
    constexpr qsizetype MaxSingleExpands = 32;
    for (qsizetype i = 0; i < collapsed.size(); ++i) {
        if (i == 0 && collapsed.size() > MaxSingleExpands)
            tree->expandRecursively(collapsed.at(i), 0);
        else
            tree->expand(collapsed.at(i));
    }
    for (int column = 0; column < 6; ++column)
        tree->resizeColumnToContents(column);
}

void SceneAnalysisView::noteInsertedRows(const QModelIndex &parent, int first, int last)
{
    constexpr qsizetype MaxTrackedRows = 64;
    if (expandCheckAll)
        return;
    if (insertedRows.size() + (last - first + 2) > MaxTrackedRows) {
        insertedRows.clear();
        expandCheckAll = true;
        return;
    }
    if (parent.isValid())
        insertedRows.append(parent);
    for (int row = first; row <= last; ++row)
        insertedRows.append(detailModel->index(row, 0, parent));
}

void SceneAnalysisView::on_refreshButton_clicked()
{
    refresh();
}

void SceneAnalysisView::on_lodButton_clicked()
{
    --lodFilter;
    if (lodFilter < 0)
        lodFilter = 3;
    ui->lodButton->setIcon(
        QIcon(QStringLiteral(":/images/resources/ed_lod_%1.png").arg(lodFilter)));
    analyzeMapData(false);
}
