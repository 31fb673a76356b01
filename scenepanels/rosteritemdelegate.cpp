/*
 * Uses the view's request for an editor as the cue to run a modal popup and returns no widget.
 * createEditor fetches the row's block from the scene dialog, runConditionsPopup turns it into a
 * tree and back, and applyPrerequisites updates the cell and hands the block to the dialog. The
 * table and its scene dialog must be set first, otherwise nothing opens.
 */
#include "rosteritemdelegate.h"

#include "rosteroverridetable.h"
#include "ruravor.pb.h"
#include "scenepropertydialog.h"
#include "triggereditorpopup.h"
#include "triggermodel.h"

#include <QScopedValueRollback>
#include <QStandardItemModel>

RosterItemDelegate::RosterItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void RosterItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget *RosterItemDelegate::createEditor(QWidget *, const QStyleOptionViewItem &,
                                          const QModelIndex &index) const
{
    if (index.column() != PrerequisitesColumn || !table || !table->sceneDialog || m_busy)
        return nullptr;
    // Resets the flag on each way out, after the popup's event loop has ended.
    QScopedValueRollback<bool> busy(m_busy, true);
    const QString id = index.data(Qt::WhatsThisRole).toString();
    const std::unique_ptr<ruravor::TsBlock> edited =
        runConditionsPopup(table->sceneDialog->overridePrerequisites(id));
    if (edited)
        applyPrerequisites(index, *edited);
    return nullptr;
}

std::unique_ptr<ruravor::TsBlock>
RosterItemDelegate::runConditionsPopup(const ruravor::TsBlock *block) const
{
    TriggerEditorPopup popup(table && table->sceneDialog ? table->sceneDialog->scene() : nullptr,
                             nullptr, QString(), tr("Hiring Prerequisites:"), QString(), QString());
    popup.triggerModel->loadBlock(popup.triggerModel->conditionsItem, block);
    if (popup.exec() != QDialog::Accepted)
        return nullptr;
    return std::unique_ptr<ruravor::TsBlock>(
        popup.triggerModel->toBlock(popup.triggerModel->conditionsItem));
}

void RosterItemDelegate::applyPrerequisites(const QModelIndex &index,
                                            const ruravor::TsBlock &block) const
{
    // itemFromIndex needs an index of this very model; one from a proxy would not match.
    if (!table || !table->sceneDialog || index.model() != table->model)
        return;
    const QString id = index.data(Qt::WhatsThisRole).toString();
    QStandardItem *cell = table->model->itemFromIndex(index);
    // A block without calls resets the icon but leaves the check box alone, so clearing the
    // prerequisites does not withdraw the override.
    if (block.ops_size() > 0) {
        cell->setIcon(QIcon(scriptBlockIcon()));
        if (QStandardItem *check = table->model->item(index.row(), 0))
            check->setCheckState(Qt::Checked);
    } else {
        cell->setIcon(QIcon(scriptIcon()));
    }
    // An empty block is handed over too, replacing the earlier one.
    table->sceneDialog->setOverridePrerequisites(id, block);
}

void RosterItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &) const
{
    if (editor)
        editor->setGeometry(option.rect);
}
