// The scene analysis dock's detail tree: its categories and cost rows, and their totals.
#include "sceneanalysisview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QHash>
#include <QSet>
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

    static constexpr int Type = QStandardItem::UserType + 1;
    int type() const override { return Type; }
    QStandardItem *clone() const override { return new CostItem(*this); }
    // The text of a cell that shows no points, without going through a variant.
    const QString &plainText() const { return m_text; }
    bool showsPoints() const { return m_showsPoints; }
    // Whether the cell was given flags of its own; without, it has QStandardItem's defaults.
    bool hasOwnFlags() const { return m_ownFlags; }
    // Whether the cell is known to have no children: set on the Name cells of rows the fills
    // make without children, cleared as soon as rows are put below the cell in a model.
    bool isLeaf() const { return m_leaf; }
    void setLeaf(bool leaf) { m_leaf = leaf; }

    // Takes the contents a new text cell would have; tells the model only of a change, so
    // that an analysis that finds what it found before leaves the tree as it is.
    void assignText(const QString &text, const QVariant &value, int category)
    {
        if (!m_showsPoints && m_category == category && m_text == text
            && m_text.isNull() == text.isNull() && m_value.metaType() == value.metaType()
            && (!value.isValid() || m_value == value))
            return;
        m_text = text;
        m_value = value;
        m_category = category;
        m_showsPoints = false;
        emitDataChanged();
    }
    // Takes the contents a new points cell would have, as assignText does.
    void assignPoints(float points, int category)
    {
        if (m_showsPoints && m_category == category && m_value.typeId() == QMetaType::Float) {
            const float held = m_value.toFloat();
            if (std::memcmp(&held, &points, sizeof points) == 0)
                return;
        }
        m_text.clear();
        m_value = points;
        m_category = category;
        m_showsPoints = true;
        emitDataChanged();
    }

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
        case FlagsRole:
            // setFlags() stores the flags under this role; an invalid value takes them away.
            m_ownFlags = value.isValid();
            QStandardItem::setData(value, role);
            return;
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

    // The role under which QStandardItem keeps its flags.
    static constexpr int FlagsRole = Qt::UserRole - 1;

    QString m_text;
    QVariant m_value;
    int m_category = -1;
    bool m_showsPoints = false;
    bool m_ownFlags = false;
    bool m_leaf = false;
};

// The detail tree's model. The view asks every row's flags at every layout of the tree, and a
// large scene's tree has tens of thousands of rows; a cost cell without flags of its own
// answers with the defaults instead of looking them up among its roles, and a row known to
// have no children says so, which spares the view looking for children and expansion.
class DetailModel : public QStandardItemModel
{
public:
    DetailModel()
    {
        // Before the rows go in, so that no view ever hears of children below a leaf.
        connect(this, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &parent) {
                    if (CostItem *cell = costCell(parent))
                        cell->setLeaf(false);
                });
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (const CostItem *cell = costCell(index); cell && !cell->hasOwnFlags())
            return cell->isLeaf() ? defaultFlags() | Qt::ItemNeverHasChildren : defaultFlags();
        return QStandardItemModel::flags(index);
    }

private:
    // The cost cell at an index; null for another cell, an empty one or the root.
    CostItem *costCell(const QModelIndex &index) const
    {
        if (!index.isValid() || index.model() != this)
            return nullptr;
        // A standard item model's index points at the parent item of its cell.
        const auto *parent = static_cast<const QStandardItem *>(index.internalPointer());
        QStandardItem *cell = parent ? parent->child(index.row(), index.column()) : nullptr;
        return cell && cell->type() == CostItem::Type ? static_cast<CostItem *>(cell) : nullptr;
    }

    static Qt::ItemFlags defaultFlags()
    {
        static const Qt::ItemFlags flags = QStandardItem().flags();
        return flags;
    }
};

// Rows in the order the summary's sort gives them: by total, highest first, ties as they
// came. Rows that the model's sort then leaves in place keep the model's record of where each
// item is; rows it has to move lose it, and removing thousands of them later turns slow.
template<typename Rows, typename TotalOf> void sortByTotal(Rows &rows, TotalOf totalOf)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto &a, const auto &b) { return totalOf(b) < totalOf(a); });
}

float entryTotal(const CostEntry &entry)
{
    return CostItem::sortKey(entry.cpuPoints + entry.memoryPoints);
}

// A group row as a fill wants it, with the entries shown below it (none for a single entry).
struct GroupRow
{
    CostEntry row;
    QList<const CostEntry *> children;
};

// Whether a row was made by makeCostRow, so that its cells can take other contents.
bool isCostRow(const QStandardItem *parent, int row)
{
    for (int column = 0; column < 6; ++column) {
        const QStandardItem *cell = parent->child(row, column);
        if (!cell || cell->type() != CostItem::Type)
            return false;
    }
    return true;
}

// The text shown in a row's Name cell.
QString nameOf(const QStandardItem *parent, int row)
{
    const QStandardItem *cell = parent->child(row, 0);
    if (!cell)
        return QString();
    if (cell->type() == CostItem::Type) {
        const auto *cost = static_cast<const CostItem *>(cell);
        if (!cost->showsPoints())
            return cost->plainText();
    }
    return cell->text();
}

// The Type texts of the categories, looked up once per fill rather than once per row.
struct TypeTexts
{
    QString texts[4];
    TypeTexts()
    {
        for (int category = 0; category < 4; ++category)
            texts[category] = costCategoryTypeText(category);
    }
    QString of(int category) const
    {
        return category >= 0 && category < 4 ? texts[category] : costCategoryTypeText(category);
    }
};

// Gives a cost row the contents makeCostRow would give it for an entry.
void assignRow(QStandardItem *parent, int row, const CostEntry &entry, const TypeTexts &types)
{
    auto cell = [&](int column) { return static_cast<CostItem *>(parent->child(row, column)); };
    cell(0)->assignText(entry.name, entry.target, entry.category);
    cell(1)->assignPoints(entry.cpuPoints, entry.category);
    cell(2)->assignPoints(entry.memoryPoints, entry.category);
    cell(3)->assignPoints(entry.cpuPoints + entry.memoryPoints, entry.category);
    cell(4)->assignText(types.of(entry.category), entry.category, entry.category);
    cell(5)->assignText(entry.description, QVariant(), entry.category);
}

// A row for an entry, without children.
CostRow rowFor(const CostEntry &entry)
{
    const CostRow row =
        SceneAnalysisView::makeCostRow(entry.name, entry.cpuPoints, entry.memoryPoints,
                                       entry.category, entry.description, entry.target);
    static_cast<CostItem *>(row.first())->setLeaf(true);
    return row;
}

CostRow groupRowFor(const GroupRow &group)
{
    const CostRow row = rowFor(group.row);
    // Children go under their group row before it joins the model, so the view hears of each
    // group once; no model hears of them either, so the row is no leaf from here on.
    if (!group.children.isEmpty())
        static_cast<CostItem *>(row.first())->setLeaf(false);
    for (const CostEntry *child : group.children)
        row.first()->appendRow(rowFor(*child));
    return row;
}

// A group's children by position: few per group, so rows are rewritten rather than matched.
void syncChildren(QStandardItem *group, const QList<const CostEntry *> &children,
                  const TypeTexts &types)
{
    const int wanted = int(children.size());
    int row = 0;
    for (; row < wanted && row < group->rowCount(); ++row) {
        if (!isCostRow(group, row)) {
            group->removeRow(row);
            group->insertRow(row, rowFor(*children.at(row)));
            continue;
        }
        if (QStandardItem *child = group->child(row); child->rowCount() > 0)
            child->removeRows(0, child->rowCount());
        assignRow(group, row, *children.at(row), types);
    }
    if (group->rowCount() > wanted)
        group->removeRows(wanted, group->rowCount() - wanted);
    for (; row < wanted; ++row)
        group->appendRow(rowFor(*children.at(row)));
}

// Brings a category's rows to the given groups, in their order. Rows whose group is still
// wanted are kept and rewritten where they differ: an analysis after a small edit changes a
// few rows of a large tree instead of freeing and making every row again. Where the rows
// differ too much for that to pay (many removals apart or rows out of order), the rest is made
// afresh, as a full rebuild would.
void syncGroups(QStandardItem *category, const QList<GroupRow> &groups)
{
    constexpr int MaxRemovedRuns = 16;
    constexpr int MaxMoves = 16;
    constexpr int MaxChangedRows = 16;
    const TypeTexts types;

    // Most often the rows differ only in a few places: the rows that match from the top and
    // from the bottom are rewritten, the few between them made afresh.
    const int existingRows = category->rowCount();
    const int wantedRows = int(groups.size());
    auto matches = [&](int row, int group) {
        return isCostRow(category, row) && nameOf(category, row) == groups.at(group).row.name;
    };
    int top = 0;
    while (top < existingRows && top < wantedRows && matches(top, top))
        ++top;
    int bottom = 0;
    while (bottom < existingRows - top && bottom < wantedRows - top
           && matches(existingRows - 1 - bottom, wantedRows - 1 - bottom))
        ++bottom;
    const int removed = existingRows - top - bottom;
    const int added = wantedRows - top - bottom;
    if (removed + added <= MaxChangedRows) {
        if (removed > 0)
            category->removeRows(top, removed);
        for (int i = 0; i < wantedRows; ++i) {
            const GroupRow &group = groups.at(i);
            if (i >= top && i < top + added) {
                category->insertRow(i, groupRowFor(group));
            } else {
                assignRow(category, i, group.row, types);
                syncChildren(category->child(i), group.children, types);
            }
        }
        return;
    }

    QHash<QString, int> wanted;
    wanted.reserve(groups.size());
    for (int i = 0; i < groups.size(); ++i)
        wanted.insert(groups.at(i).row.name, i);

    // The rows kept: cost rows of a wanted group, the first row of each name.
    const int existing = category->rowCount();
    QSet<QString> kept;
    QList<bool> keep(existing, false);
    for (int row = 0; row < existing; ++row) {
        const QString name = nameOf(category, row);
        if (wanted.contains(name) && !kept.contains(name) && isCostRow(category, row)) {
            kept.insert(name);
            keep[row] = true;
        }
    }
    QList<QPair<int, int>> removals;
    for (int row = existing - 1; row >= 0; --row) {
        if (keep.at(row))
            continue;
        if (!removals.isEmpty() && removals.last().first == row + 1)
            removals.last() = { row, removals.last().second + 1 };
        else
            removals.append({ row, 1 });
    }
    if (removals.size() > MaxRemovedRuns || kept.isEmpty()) {
        if (existing > 0)
            category->removeRows(0, existing);
        kept.clear();
    } else {
        for (const auto &run : std::as_const(removals))
            category->removeRows(run.first, run.second);
    }

    int moves = 0;
    for (int i = 0; i < groups.size(); ++i) {
        const GroupRow &group = groups.at(i);
        if (i < category->rowCount() && nameOf(category, i) == group.row.name) {
            assignRow(category, i, group.row, types);
            syncChildren(category->child(i), group.children, types);
            continue;
        }
        int from = -1;
        if (kept.contains(group.row.name)) {
            for (int row = i + 1; row < category->rowCount(); ++row) {
                if (nameOf(category, row) == group.row.name) {
                    from = row;
                    break;
                }
            }
        }
        if (from >= 0 && ++moves > MaxMoves) {
            // Too far out of order: what is left is made afresh.
            category->removeRows(i, category->rowCount() - i);
            kept.clear();
            from = -1;
        }
        if (from >= 0) {
            category->insertRow(i, category->takeRow(from));
            assignRow(category, i, group.row, types);
            syncChildren(category->child(i), group.children, types);
        } else {
            category->insertRow(i, groupRowFor(group));
        }
    }
    if (category->rowCount() > groups.size())
        category->removeRows(int(groups.size()), category->rowCount() - int(groups.size()));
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

QStandardItemModel *SceneAnalysisView::newDetailModel()
{
    return new DetailModel;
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
    QStandardItem *items[4] = { generalTriggersItem, movementTriggersItem, sceneActorsItem,
                                mapDataItem };
    beginCategory(category);
    items[category]->removeRows(0, items[category]->rowCount());
}

void SceneAnalysisView::beginCategory(CostCategory category)
{
    CostEntryMap *entries[4] = { generalTriggerEntries, movementTriggerEntries, sceneActorEntries,
                                 mapDataEntries };
    entries[category]->clear();
    categoryTotals[category] = { 0.0f, 0.0f };
    sumTotals();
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
    QList<GroupRow> groups;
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
        GroupRow row;
        row.row.name = group;
        row.row.cpuPoints = groupCpu;
        row.row.memoryPoints = groupMemory;
        row.row.category = oldest->category;
        if (!gathers) {
            row.row.description = oldest->description;
            row.row.target = oldest->target;
        }
        if (gathers) {
            for (; it != groupEnd; ++it)
                row.children.append(&it.value());
            sortByTotal(row.children, [](const CostEntry *entry) { return entryTotal(*entry); });
        }
        groups.append(row);
        it = groupEnd;
    }
    sumTotals();

    sortByTotal(groups, [](const GroupRow &group) { return entryTotal(group.row); });
    syncGroups(categoryItem, groups);

    const int row = categoryItem->row();
    const float shownTotal = shownCpu + shownMemory;
    const QPair<int, float> cells[3] = { { 1, shownCpu }, { 2, shownMemory }, { 3, shownTotal } };
    for (const auto &cell : cells) {
        if (QStandardItem *item = detailModel->item(row, cell.first))
            item->setData(cell.second, CostValueRole);
    }
}
