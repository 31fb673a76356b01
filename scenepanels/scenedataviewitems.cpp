#include "addproperty.h"
#include "editorwindow.h"
#include "ruravor.pb.h"
#include "scenedatasortfilterproxymodel.h"
#include "scenedatatree.h"
#include "scenedatatrigger.h"
#include "scenedataview.h"
#include "scenedocument.h"
#include "scenewindow.h"
#include "scratchpad.h"
#include "stringconversion.h"
#include "triggermodel.h"

#include <QMessageBox>
#include <QMetaType>
#include <QSet>
#include <QStandardItemModel>

// The dock's item operations: create, copy, paste, duplicate, in-place renames and deletion.

namespace {

constexpr int EventCategory = 21;
constexpr int GoalCategory = 23;
constexpr int SceneVariableCategory = 30;

template<typename T> T *rowObject(const QStandardItem *row)
{
    const QVariant value = row ? row->data(SceneDocument::ObjectRole) : QVariant();
    return value.metaType().id() == QMetaType::VoidStar ? static_cast<T *>(value.value<void *>())
                                                        : nullptr;
}

// The first typed value field the entry has, taken from the variable.
void copyValue(const ruravor::TsVariant &from, ruravor::TsVariant *to)
{
    if (to->has_bool_value())
        to->set_bool_value(from.bool_value());
    else if (to->has_int_value())
        to->set_int_value(from.int_value());
    else if (to->has_float_value())
        to->set_float_value(from.float_value());
    else if (to->has_string_value())
        to->set_string_value(from.string_value());
}

} // namespace

QList<TriggerModel *> SceneDataView::selectedTriggers() const
{
    QList<TriggerModel *> models;
    SceneDocument *document = scene();
    if (!document)
        return models;
    for (const QModelIndex &index : sceneDataTree->selectionModel()->selectedIndexes()) {
        if (index.data(SceneDocument::KindRole).toInt() != int(SceneDataKind::Trigger)
            || index.data(SceneDocument::ObjectRowRole).toInt() <= 0)
            continue;
        if (TriggerModel *model =
                document->triggers.value(index.data(SceneDocument::ObjectRole).toString()))
            models.append(model);
    }
    return models;
}

void SceneDataView::on_actionCreate_Trigger_triggered()
{
    SceneDocument *document = scene();
    if (!document)
        return;
    // The first of "NewTrigger 1", "NewTrigger 2", ... that no trigger is called.
    QSet<QString> taken;
    for (int row = 0; row < document->triggersGroup->rowCount(); ++row)
        taken.insert(document->triggersGroup->child(row)->text());
    QString name;
    for (int number = 1; name.isEmpty() || taken.contains(name); ++number)
        name = QStringLiteral("NewTrigger %1").arg(number);
    TriggerModel *model = document->addTrigger(nullptr);
    QStandardItem *row = document->dataModel->itemFromIndex(model->sceneDataItem);
    if (!row)
        return;
    model->name = name;
    row->setText(name);
    selectItem(row);
}

void SceneDataView::on_actionCreate_Trigger_Event_triggered()
{
    if (SceneDocument *document = scene()) {
        document->addEvent(QStringLiteral("New Event"));
        SceneWindow::setModified();
    }
}

void SceneDataView::on_actionCreate_Tag_triggered()
{
    if (SceneDocument *document = scene()) {
        document->updateTagRefs({}, { QStringLiteral("New Tag") }, nullptr, document->sceneItem,
                                QString());
        SceneWindow::setModified();
    }
}

void SceneDataView::on_actionCreate_Scene_Goal_triggered()
{
    SceneDocument *document = scene();
    if (!document)
        return;
    auto *goal = new ruravor::SceneGoal;
    goal->set_name("New Scene Goal");
    goal->set_type(ruravor::GoalType_Primary);
    goal->set_status(ruravor::GoalStatus_Hidden);
    document->addGoal(goal);
    SceneWindow::setModified();
}

void SceneDataView::on_actionCreate_Variable_triggered()
{
    SceneDocument *document = scene();
    if (!document)
        return;
    AddProperty dialog(this, QStringLiteral("^[a-zA-Z0-9_\\-]+$"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    auto *variable = new ruravor::TsVariant;
    ruravor::TsVariableRef *ref = variable->mutable_variableref_value();
    ref->set_name(ToStdString(dialog.getPropertyName()));
    ref->set_scope(ruravor::TsVariableScope_Scene);
    switch (dialog.getPropertyType()) {
    case QMetaType::Bool:
        variable->set_bool_value(false);
        ref->set_typename_("bool");
        break;
    case QMetaType::Double:
        variable->set_float_value(0);
        ref->set_typename_("float");
        break;
    case QMetaType::QString:
        variable->set_string_value(std::string());
        ref->set_typename_("string");
        break;
    default:
        variable->set_int_value(0);
        ref->set_typename_("int");
        break;
    }
    document->addVariable(variable);
    SceneWindow::setModified();
}

void SceneDataView::on_actionCopy_Trigger_triggered()
{
    EditorWindow *window = SceneWindow::window();
    if (!window)
        return;
    const QList<TriggerModel *> selected = selectedTriggers();
    QList<TriggerModel *> *clipboard = window->getTriggerClipboard();
    while (!clipboard->isEmpty())
        delete clipboard->takeLast();
    for (const TriggerModel *model : selected)
        clipboard->append(TriggerModel::duplicate(model));
}

void SceneDataView::on_actionPaste_Trigger_triggered()
{
    EditorWindow *window = SceneWindow::window();
    SceneDocument *document = scene();
    if (!window || !document)
        return;
    for (const TriggerModel *model : std::as_const(*window->getTriggerClipboard()))
        document->addTriggerCopy(model);
}

void SceneDataView::on_actionDuplicate_Trigger_triggered()
{
    SceneDocument *document = scene();
    if (!document)
        return;
    for (const TriggerModel *model : selectedTriggers())
        document->addTriggerCopy(model);
}

void SceneDataView::triggerRowsMoved()
{
    SceneDocument *document = scene();
    if (!document)
        return;
    // The moved rows are the same items, but the models' links to them did not survive the
    // move, and the scene saves its triggers in row order.
    for (int row = 0; row < document->triggersGroup->rowCount(); ++row) {
        if (TriggerModel *model = document->getTriggerAt(row))
            model->setSceneDataItem(document->triggersGroup->child(row));
    }
    SceneWindow::setModified();
}

void SceneDataView::treeItemChanged(QStandardItem *row)
{
    SceneDocument *document = scene();
    if (!row || !document || row->data(SceneDocument::ObjectRowRole).toInt() <= 0)
        return;
    switch (SceneDataKind(row->data(SceneDocument::KindRole).toInt())) {
    case SceneDataKind::Trigger:
        SceneWindow::setModified();
        break;
    case SceneDataKind::Variable: {
        if (itemChangeGuard)
            return;
        itemChangeGuard = true;
        const QString name = row->text();
        // A variable needs a name: an emptied row goes back to the name it had.
        if (name.trimmed().isEmpty()) {
            row->setText(rememberedName);
            itemChangeGuard = false;
            return;
        }
        auto *variable = rowObject<ruravor::TsVariant>(row);
        if (variable) {
            variable->mutable_variableref_value()->set_name(ToStdString(name));
            document->rebuildReferenceCounts(SceneVariableCategory, rememberedName, name);
            if (ruravor::ScratchpadDef *scratchpad = Scratchpad::activeScratchpad) {
                for (ruravor::TsVariant &entry : *scratchpad->mutable_scene_variables()) {
                    if (entry.has_variableref_value()
                        && FromStdString(entry.variableref_value().name()) == name)
                        copyValue(*variable, &entry);
                }
            }
        }
        rememberedName = name;
        SceneWindow::setModified();
        itemChangeGuard = false;
        break;
    }
    case SceneDataKind::Event: {
        if (itemChangeGuard)
            return;
        const QString name = row->text();
        // An event needs a name: an emptied row goes back to the name it had.
        if (name.trimmed().isEmpty()) {
            itemChangeGuard = true;
            row->setText(rememberedName);
            itemChangeGuard = false;
            return;
        }
        document->rebuildReferenceCounts(EventCategory, rememberedName, name);
        rememberedName = name;
        SceneWindow::setModified();
        break;
    }
    case SceneDataKind::Tag: {
        if (itemChangeGuard)
            return;
        // The row keeps the tag's name in its object role until the rename is done.
        QString oldName = row->data(SceneDocument::ObjectRole).toString();
        if (oldName.isEmpty())
            oldName = rememberedName;
        const QString newName = row->text();
        if (newName == oldName)
            break;
        rememberedName = newName;
        // The rename may remove this very row, which is still inside its change signal.
        const QPersistentModelIndex index(row->index());
        QMetaObject::invokeMethod(
            this, [this, oldName, newName, index] { renameTag(oldName, newName, index); },
            Qt::QueuedConnection);
        break;
    }
    case SceneDataKind::Goal: {
        if (itemChangeGuard)
            return;
        itemChangeGuard = true;
        const auto *goal = rowObject<ruravor::SceneGoal>(row);
        const QString name = goal ? FromStdString(goal->name()) : row->text();
        row->setText(name);
        document->rebuildReferenceCounts(GoalCategory, rememberedName, name);
        rememberedName = name;
        SceneWindow::setModified();
        itemChangeGuard = false;
        break;
    }
    default:
        break;
    }
}

void SceneDataView::renameTag(const QString &oldName, const QString &newName,
                              const QPersistentModelIndex &row)
{
    SceneDocument *document = scene();
    if (!document)
        return;
    QStandardItem *item = row.isValid() ? document->dataModel->itemFromIndex(row) : nullptr;
    itemChangeGuard = true;
    // A tag needs a name: an emptied row goes back to the tag it stands for.
    if (newName.trimmed().isEmpty()) {
        if (item)
            item->setText(oldName);
        rememberedName = oldName;
        itemChangeGuard = false;
        return;
    }
    // The objects that carry the tag carry the new name; no second tag is made.
    const bool renamed = document->renameTag(oldName, newName, item);
    itemChangeGuard = false;
    if (renamed)
        SceneWindow::setModified();
}

void SceneDataView::on_actionDelete_Item_triggered()
{
    if (!SceneDocument::confirmDelete())
        return;
    SceneDocument *document = scene();
    if (!document)
        return;
    // Held as persistent indexes of the document's model: a removal may take another
    // selected row with it (a tag of the same name).
    QList<QPersistentModelIndex> rows;
    for (const QModelIndex &index : sceneDataTree->selectionModel()->selectedIndexes()) {
        if (QStandardItem *item = sceneDataTree->itemAt(index))
            rows.append(QPersistentModelIndex(item->index()));
    }

    m_deleting = true;
    m_currentMoved = false;
    bool recountPending = false;
    const auto refuse = [this](const QString &title, const QString &text, const QString &name,
                               int count) {
        QMessageBox::warning(this, title, text.arg(name).arg(count), QMessageBox::Ok);
    };
    const auto uses = [&](const QMultiMap<QString, QStandardItem *> &table, const QString &name) {
        // Triggers removed so far must not count.
        if (recountPending) {
            document->recountReferences(false);
            recountPending = false;
        }
        return int(table.count(name));
    };
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (!it->isValid())
            continue;
        QStandardItem *row = document->dataModel->itemFromIndex(*it);
        if (!row || row->data(SceneDocument::ObjectRowRole).toInt() <= 0)
            continue;
        const QString name = row->text();
        switch (SceneDataKind(row->data(SceneDocument::KindRole).toInt())) {
        case SceneDataKind::Trigger: {
            TriggerModel *model =
                document->triggers.value(row->data(SceneDocument::ObjectRole).toString());
            if (!model)
                break;
            // A trigger opened from the analysis dock may be shown while its row is not
            // current.
            auto *shown = qobject_cast<SceneDataTrigger *>(editorWidget);
            if (shown && shown->trigger() == model)
                clearEditorWidget();
            document->removeTrigger(model, false);
            recountPending = true;
            break;
        }
        case SceneDataKind::Variable: {
            const int count = uses(document->variableRefCounts, name);
            if (count == 0) {
                document->removeVariableRow(row);
                SceneWindow::setModified();
            } else {
                refuse(tr("Cannot remove Variable"),
                       tr("The variable \"%1\" exists on %2 objects in the scene. Please remove "
                          "the variable from those objects if you want to delete the variable "
                          "from the scene's list."),
                       name, count);
            }
            break;
        }
        case SceneDataKind::Event: {
            const int count = uses(document->eventRefCounts, name);
            if (count == 0) {
                document->removeEventRow(row);
                SceneWindow::setModified();
            } else {
                refuse(tr("Cannot remove Event"),
                       tr("The event \"%1\" exists on %2 objects in the scene. Please remove the "
                          "event from those objects if you want to delete the event from the "
                          "scene's list."),
                       name, count);
            }
            break;
        }
        case SceneDataKind::Goal: {
            const int count = uses(document->goalRefCounts, name);
            if (count == 0) {
                document->removeGoalRow(row);
                SceneWindow::setModified();
            } else {
                refuse(tr("Cannot remove Goal"),
                       tr("The goal \"%1\" exists on %2 objects in the scene. Please remove the "
                          "goal from those objects if you want to delete the goal from the "
                          "scene's list."),
                       name, count);
            }
            break;
        }
        case SceneDataKind::Tag: {
            const QList<QStandardItem *> owners = document->tagRefCounts.values(name);
            const bool ownOnly =
                owners.isEmpty() || (owners.size() == 1 && owners.first() == document->sceneItem);
            if (ownOnly && document->removeTagRefs(name, document->sceneItem, QString())) {
                SceneWindow::setModified();
                break;
            }
            refuse(tr("Cannot remove Tag"),
                   tr("The tag \"%1\" exists on %2 objects in the scene. Please remove the tag "
                      "from those objects if you want to delete the tag from the scene's list."),
                   name, int(document->tagRefCounts.count(name)));
            break;
        }
        default:
            break;
        }
    }
    if (recountPending)
        document->recountReferences(true);
    m_deleting = false;
    if (m_currentMoved)
        sceneDataTree_currentChanged(sceneDataTree->currentIndex(), QModelIndex());
}

void SceneDataView::on_actionDelete_Subfolder_triggered()
{
    const QModelIndexList selected = sceneDataTree->selectionModel()->selectedIndexes();
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        if (proxyModel->rowCount(*it) > 0) {
            QMessageBox::warning(this, tr("Cannot remove Subfolder"),
                                 tr("This subfolder still contains items. Please move them to "
                                    "other folders before deleting."),
                                 QMessageBox::Ok);
            return;
        }
    }
}
