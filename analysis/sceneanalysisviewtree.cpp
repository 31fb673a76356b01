#include "sceneanalysisview.h"

#include <cmath>

#include <QStandardItem>
#include <QStandardItemModel>

namespace {

// A detail-tree cell. Cells that hold points sort by them; the others by their text, so a
// sort chosen from the header orders names and descriptions as the user reads them.
class CostItem : public QStandardItem
{
public:
    using QStandardItem::QStandardItem;

    QStandardItem *clone() const override { return new CostItem(*this); }

    bool operator<(const QStandardItem &other) const override
    {
        const QVariant mine = data(CostValueRole);
        const QVariant theirs = other.data(CostValueRole);
        if (mine.typeId() == QMetaType::Float && theirs.typeId() == QMetaType::Float)
            return sortKey(mine.toFloat()) < sortKey(theirs.toFloat());
        return text() < other.text();
    }

private:
    CostItem(const CostItem &other) = default;

    // NaN shows as "----" and sorts with the empty values.
    static float sortKey(float value) { return std::isnan(value) ? -INFINITY : value; }
};

} // namespace

QString costCategoryTypeText(int category)
{
    switch (category) {
    case GeneralTriggers:
        return SceneAnalysisView::tr("Triggers");
    case MovementTriggers:
        return SceneAnalysisView::tr("Movement");
    case SceneActors:
        return SceneAnalysisView::tr("Actors");
    case MapData:
        return SceneAnalysisView::tr("Map Data");
    default:
        return QString();
    }
}

QColor costCategoryColor(int category)
{
    switch (category) {
    case GeneralTriggers:
        return QColor(255, 191, 239, 255);
    case MovementTriggers:
        return QColor(255, 230, 191, 255);
    case SceneActors:
        return QColor(191, 255, 191, 255);
    case MapData:
        return QColor(199, 255, 255, 255);
    default:
        return QColor();
    }
}

QString SceneAnalysisView::formatCostValue(float points)
{
    if (!(points > 0.0f))
        return QStringLiteral("----");
    if (points < 0.001f)
        return QStringLiteral("< 0.001");
    const int decimals = points < 10.0f ? 3 : points < 100.0f ? 2 : points < 1000.0f ? 1 : 0;
    return QString::number(double(points), 'f', decimals);
}

CostRow SceneAnalysisView::makeCostRow(const QString &name, float cpuPoints, float memoryPoints,
                                       int category, const QString &description,
                                       const QString &target)
{
    auto *nameCell = new CostItem(name);
    nameCell->setData(target, CostValueRole);
    auto *cpuCell = new CostItem(formatCostValue(cpuPoints));
    cpuCell->setData(cpuPoints, CostValueRole);
    auto *memoryCell = new CostItem(formatCostValue(memoryPoints));
    memoryCell->setData(memoryPoints, CostValueRole);
    const float total = cpuPoints + memoryPoints;
    auto *totalCell = new CostItem(formatCostValue(total));
    totalCell->setData(total, CostValueRole);
    auto *typeCell = new CostItem(costCategoryTypeText(category));
    typeCell->setData(category, CostValueRole);
    auto *descriptionCell = new CostItem(description);

    const CostRow row { nameCell, cpuCell, memoryCell, totalCell, typeCell, descriptionCell };
    const QColor color = costCategoryColor(category);
    for (QStandardItem *cell : row)
        cell->setData(color, Qt::BackgroundRole);
    return row;
}

void SceneAnalysisView::addCostEntry(const QString &group, const QString &name, float cpuCost,
                                     float memoryCost, int category, const QString &description,
                                     const QString &target, CostEntryMap *entries)
{
    CostEntry entry;
    entry.name = name;
    entry.cpuPoints = cpuCost * 100.0f;
    entry.memoryPoints = memoryCost * 100.0f;
    entry.category = category;
    entry.description = description;
    entry.target = target;
    // A multi-map insert puts the newest entry of a group first.
    entries->insert(group, entry);
}

void SceneAnalysisView::clearCategory(CostCategory category)
{
    CostEntryMap *entries[4] = { generalTriggerEntries, movementTriggerEntries, sceneActorEntries,
                                 mapDataEntries };
    QStandardItem *items[4] = { generalTriggersItem, movementTriggersItem, sceneActorsItem,
                                mapDataItem };
    entries[category]->clear();
    categoryTotals[category] = { 0.0f, 0.0f };
    sumTotals();
    items[category]->removeRows(0, items[category]->rowCount());
}

void SceneAnalysisView::sumTotals()
{
    // Summed afresh rather than taken out and put back, so that rounding never accumulates
    // over the many runs of an editing session.
    cpuTotal = memoryTotal = 0.0f;
    for (const QPair<float, float> &pair : categoryTotals) {
        cpuTotal += pair.first;
        memoryTotal += pair.second;
    }
}

void SceneAnalysisView::fillCategoryTree(QStandardItem *categoryItem, CostEntryMap *entries)
{
    float shownCpu = 0.0f;
    float shownMemory = 0.0f;
    QList<CostRow> groupRows;
    QList<QList<CostRow>> childRows;
    for (auto it = entries->cbegin(); it != entries->cend();) {
        const QString group = it.key();
        // The entries of one group follow each other, newest first.
        auto groupEnd = it;
        int count = 0;
        float groupCpu = 0.0f;
        float groupMemory = 0.0f;
        const CostEntry *oldest = nullptr;
        for (; groupEnd != entries->cend() && groupEnd.key() == group; ++groupEnd, ++count) {
            const CostEntry &entry = groupEnd.value();
            groupCpu += entry.cpuPoints;
            groupMemory += entry.memoryPoints;
            if (entry.category >= 0 && entry.category < 4) {
                QPair<float, float> &pair = categoryTotals[entry.category];
                pair.first += entry.cpuPoints;
                pair.second += entry.memoryPoints;
                shownCpu = pair.first;
                shownMemory = pair.second;
            }
            oldest = &entry;
        }
        const bool gathers = count > 1;
        groupRows.append(makeCostRow(group, groupCpu, groupMemory, oldest->category,
                                     gathers ? QString() : oldest->description,
                                     gathers ? QString() : oldest->target));
        QList<CostRow> children;
        if (gathers) {
            for (; it != groupEnd; ++it) {
                const CostEntry &entry = it.value();
                children.append(makeCostRow(entry.name, entry.cpuPoints, entry.memoryPoints,
                                            entry.category, entry.description, entry.target));
            }
        }
        childRows.append(children);
        it = groupEnd;
    }
    sumTotals();

    // Children are put under their group row before it joins the model, so the view hears of
    // each group once.
    for (int i = 0; i < groupRows.size(); ++i) {
        for (const CostRow &child : std::as_const(childRows.at(i)))
            groupRows.at(i).first()->appendRow(child);
        categoryItem->appendRow(groupRows.at(i));
    }

    const int row = categoryItem->row();
    const float shownTotal = shownCpu + shownMemory;
    const QPair<int, float> cells[3] = { { 1, shownCpu }, { 2, shownMemory }, { 3, shownTotal } };
    for (const auto &cell : cells) {
        if (QStandardItem *item = detailModel->item(row, cell.first)) {
            item->setText(formatCostValue(cell.second));
            item->setData(cell.second, CostValueRole);
        }
    }
}
