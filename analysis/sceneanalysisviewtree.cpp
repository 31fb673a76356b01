#include "sceneanalysisview.h"

#include <algorithm>
#include <cmath>

#include <QStandardItem>
#include <QStandardItemModel>

namespace {

// A detail-tree cell that keeps its text, value and category in members rather than in a
// list of role values: a large scene's tree has hundreds of thousands of cells, made and freed
// again at every analysis. A points cell shows its value formatted; every cell shows its
// category's colour. Cells that hold points sort by them, the others by their text, so a sort
// chosen from the header orders names and descriptions as the user reads them.
class CostItem : public QStandardItem
{
public:
    // A cell showing a text, with its value under CostValueRole (none for a description).
    CostItem(const QString &text, const QVariant &value, int category)
        : m_text(text)
        , m_value(value)
        , m_category(category)
    {
    }
    // A cell showing points.
    CostItem(float points, int category)
        : m_value(points)
        , m_category(category)
        , m_showsPoints(true)
    {
    }

    QStandardItem *clone() const override { return new CostItem(*this); }

    QVariant data(int role) const override
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_showsPoints ? SceneAnalysisView::formatCostValue(m_value.toFloat()) : m_text;
        case Qt::BackgroundRole: {
            const QColor color = costCategoryColor(m_category);
            return color.isValid() ? QVariant(color) : QVariant();
        }
        case CostValueRole:
            return m_value;
        default:
            return QStandardItem::data(role);
        }
    }

    void setData(const QVariant &value, int role) override
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            m_text = value.toString();
            m_showsPoints = false;
            break;
        case CostValueRole:
            m_value = value;
            break;
        default:
            QStandardItem::setData(value, role);
            return;
        }
        emitDataChanged();
    }

    bool operator<(const QStandardItem &other) const override
    {
        const auto *cost = dynamic_cast<const CostItem *>(&other);
        if (cost && m_value.typeId() == QMetaType::Float
            && cost->m_value.typeId() == QMetaType::Float)
            return sortKey(m_value.toFloat()) < sortKey(cost->m_value.toFloat());
        return text() < other.text();
    }

    // NaN shows as "----" and sorts with the empty values.
    static float sortKey(float value) { return std::isnan(value) ? -INFINITY : value; }

private:
    CostItem(const CostItem &other) = default;

    QString m_text;
    QVariant m_value;
    int m_category = -1;
    bool m_showsPoints = false;
};

float totalKey(const CostRow &row)
{
    return CostItem::sortKey(row.at(3)->data(CostValueRole).toFloat());
}

// Rows in the order the summary's sort gives them: by total, highest first, ties as they
// came. Rows that the model's sort then leaves in place keep the model's record of where each
// item is; rows it has to move lose it, and removing thousands of them later turns slow.
template<typename Rows, typename RowOf> void sortByTotal(Rows &rows, RowOf rowOf)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
        return totalKey(rowOf(b)) < totalKey(rowOf(a));
    });
}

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
    const CostRow row { new CostItem(name, target, category),
                        new CostItem(cpuPoints, category),
                        new CostItem(memoryPoints, category),
                        new CostItem(cpuPoints + memoryPoints, category),
                        new CostItem(costCategoryTypeText(category), category, category),
                        new CostItem(description, QVariant(), category) };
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
    QList<QPair<CostRow, QList<CostRow>>> groups;
    for (int i = 0; i < groupRows.size(); ++i) {
        QList<CostRow> &children = childRows[i];
        sortByTotal(children, [](const CostRow &row) -> const CostRow & { return row; });
        groups.append({ groupRows.at(i), children });
    }
    sortByTotal(groups, [](const auto &group) -> const CostRow & { return group.first; });
    for (const auto &group : std::as_const(groups)) {
        for (const CostRow &child : group.second)
            group.first.first()->appendRow(child);
        categoryItem->appendRow(group.first);
    }

    const int row = categoryItem->row();
    const float shownTotal = shownCpu + shownMemory;
    const QPair<int, float> cells[3] = { { 1, shownCpu }, { 2, shownMemory }, { 3, shownTotal } };
    for (const auto &cell : cells) {
        if (QStandardItem *item = detailModel->item(row, cell.first))
            item->setData(cell.second, CostValueRole);
    }
}
