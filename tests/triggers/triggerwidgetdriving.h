#pragma once

// Driving the trigger widgets as a user does: the pointer over a tree, a right-click, the texts
// a menu and a sentence show, a trigger shown in the editor in a window of its own.
#include "scenedatatrigger.h"

#include <QPoint>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QMenu;
class QStandardItem;
class QWidget;
class TriggerFunctionWidget;
class TriggerListItemWidget;
class TriggerModel;

namespace ruravor {
class TsBlock;
class TsFunction;
} // namespace ruravor

ruravor::TsFunction *boundFunction(TriggerModel *model, QStandardItem *row);
QString calls(const ruravor::TsBlock &block);
// The pointer moving over the tree (sent to the tree: with more than one window shown, a
// moved cursor may land on another one).
void hoverAt(QAbstractItemView *tree, QPoint pos);
void rightClick(QWidget *widget, QPoint pos = QPoint(2, 2));
// A right-click on the widget and its menu closed unused: the menu's entries are made the first
// time it is asked for.
void openMenuOnce(QWidget *widget);
QStringList entryTexts(const QMenu *menu);
QStringList labelTexts(const TriggerFunctionWidget *widget);

// A trigger shown in the editor widget as a user sees it, in a window of its own.
class ShownTrigger
{
public:
    explicit ShownTrigger(TriggerModel *model);

    // Moves the pointer onto the row, which opens its editor.
    TriggerListItemWidget *open(QStandardItem *row);

    SceneDataTrigger widget;
};
