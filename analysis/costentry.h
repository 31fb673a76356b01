#pragma once

#include <QColor>
#include <QList>
#include <QMultiMap>
#include <QString>
#include <Qt>

class QStandardItem;

// The four cost categories of the analysis, in the order of the tree's top-level rows.
enum CostCategory {
    GeneralTriggers = 0,
    MovementTriggers = 1,
    SceneActors = 2,
    MapData = 3,
};

// The machine-readable value of a detail-tree cell: the target of a Name cell, the points of
// the CPU, Memory and Total cells, the category of a Type cell. The tree sorts on it.
constexpr int CostValueRole = Qt::UserRole + 1;

// One row of the detail tree: Name, CPU, Memory, Total, Type and Description cells.
using CostRow = QList<QStandardItem *>;

// One rated item as an analysis adds it, in points (costs × 100). Kept as a value: the tree
// is built from it, so nothing held here has to be freed.
struct CostEntry
{
    QString name;
    float cpuPoints = 0.0f;
    float memoryPoints = 0.0f;
    int category = GeneralTriggers;
    QString description;
    QString target;
};

// A category's entries by group name; a group holds any number of entries, newest first.
using CostEntryMap = QMultiMap<QString, CostEntry>;

// The Type text and the colour of a category's rows and pie slice; empty and invalid for a
// value outside the four categories.
QString costCategoryTypeText(int category);
QColor costCategoryColor(int category);
