// The Scene Data dock's items: triggers, variables, tags, events and goals made, edited, renamed.
#include "addproperty.h"
#include "commandtriggermove.h"
#include "editorwindow.h"
#include "mapclipboard.h"
#include "namerule.h"
#include "nameservice.h"
#include "renamequestion.h"
#include "ruravor.pb.h"
#include "scenedatamodel.h"
#include "scenedatasortfilterproxymodel.h"
#include "scenedatatree.h"
#include "scenedatatrigger.h"
#include "scenedataview.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenetreeview.h"
#include "scenewindow.h"
#include "scratchpad.h"
#include "scratchpaddocument.h"
#include "stringconversion.h"
#include "triggerdata.h"

#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QMessageBox>
#include <QMetaType>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardItemModel>

// The dock's item operations: create, copy, paste, duplicate, in-place renames and deletion.

namespace {

// The number in the scene's model of the entry a variable, event, goal or tag row shows.
int rowId(const QStandardItem *row)
{
    return row ? row->data(SceneTreeView::ObjectRole).toInt() : 0;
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

// The scratchpad's entry of that name takes the variable's value, as a step of its own.
void copyToScratchpad(const QString &name, const ruravor::TsVariant &variable)
{
    Scratchpad::document()->edit(
        SceneDataView::tr("Rename Scene Variable"), [&](ruravor::ScratchpadDef &scratchpad) {
            for (ruravor::TsVariant &entry : *scratchpad.mutable_scene_variables()) {
                if (entry.has_variableref_value()
                    && FromStdString(entry.variableref_value().name()) == name)
                    copyValue(variable, &entry);
            }
        });
}

} // namespace

QList<const TriggerData *> SceneDataView::selectedTriggers() const
{
    QList<const TriggerData *> triggers;
    SceneDocument *document = scene();
    if (!document)
        return triggers;
    for (const QModelIndex &index : sceneDataTree->selectionModel()->selectedIndexes()) {
        if (index.data(SceneTreeView::KindRole).toInt() != int(SceneDataKind::Trigger)
            || index.data(SceneTreeView::ObjectRowRole).toInt() <= 0)
            continue;
        if (const TriggerData *data = document->sceneModel()->findTrigger(
                index.data(SceneTreeView::ObjectRole).toString()))
            triggers.append(data);
    }
    return triggers;
}

void SceneDataView::on_actionCreate_Trigger_triggered()
{
    SceneDocument *document = scene();
    if (!document)
        return;
    // The first of "NewTrigger 1", "NewTrigger 2", ... that no trigger is called.
    QSet<QString> taken;
    for (const TriggerData *data : document->sceneModel()->triggers())
        taken.insert(data->name());
    QString name;
    for (int number = 1; name.isEmpty() || taken.contains(name); ++number)
        name = QStringLiteral("NewTrigger %1").arg(number);
    std::unique_ptr<ruravor::TsTriggerDef> made = document->scripts().boundTrigger(nullptr);
    made->set_name(ToStdString(name));
    document->pushStep(
        CommandSceneRecords::addTriggers(document, tr("Create Trigger"), { made.get() }));
    if (QStandardItem *row = m_model->triggerRow(FromStdString(made->idref().id())))
        selectItem(row);
}

void SceneDataView::on_actionCreate_Trigger_Event_triggered()
{
    if (SceneDocument *document = scene()) {
        document->pushStep(CommandSceneRecords::addEntry(document, tr("Create Event"),
                                                         SceneObjectKind::Event, "New Event"));
    }
}

void SceneDataView::on_actionCreate_Tag_triggered()
{
    if (SceneDocument *document = scene()) {
        document->pushStep(CommandSceneRecords::sceneTag(document, tr("Create Tag"),
                                                         QStringLiteral("New Tag"), true));
    }
}

void SceneDataView::on_actionCreate_Scene_Goal_triggered()
{
    SceneDocument *document = scene();
    if (!document)
        return;
    ruravor::SceneGoal goal;
    goal.set_name("New Scene Goal");
    goal.set_type(ruravor::GoalType_Primary);
    goal.set_status(ruravor::GoalStatus_Hidden);
    document->pushStep(CommandSceneRecords::addEntry(
        document, tr("Create Goal"), SceneObjectKind::Goal, goal.SerializePartialAsString()));
}

void SceneDataView::on_actionCreate_Variable_triggered()
{
    SceneDocument *document = scene();
    if (!document)
        return;
    AddProperty dialog(this, QStringLiteral("^[a-zA-Z0-9_\\-]+$"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    ruravor::TsVariant made;
    ruravor::TsVariant *variable = &made;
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
    document->pushStep(CommandSceneRecords::addEntry(document, tr("Create Variable"),
                                                     SceneObjectKind::Variable,
                                                     made.SerializePartialAsString()));
}

void SceneDataView::on_actionCopy_Trigger_triggered()
{
    MapClipboard *held = MapClipboard::instance();
    if (!held)
        return;
    const QList<const TriggerData *> selected = selectedTriggers();
    QList<std::shared_ptr<const ruravor::TsTriggerDef>> &clipboard = held->triggers();
    clipboard.clear();
    for (const TriggerData *data : selected)
        clipboard.append(std::make_shared<const ruravor::TsTriggerDef>(data->stored()));
}

void SceneDataView::on_actionPaste_Trigger_triggered()
{
    MapClipboard *held = MapClipboard::instance();
    SceneDocument *document = scene();
    if (!held || !document || held->triggers().isEmpty())
        return;
    // The clipboard is read whole first: a paste may change nothing of it.
    const QList<std::shared_ptr<const ruravor::TsTriggerDef>> copied = held->triggers();
    std::vector<const ruravor::TsTriggerDef *> defs;
    for (const std::shared_ptr<const ruravor::TsTriggerDef> &def : copied)
        defs.push_back(def.get());
    document->pushStep(CommandSceneRecords::addTriggers(
        document, copied.size() == 1 ? tr("Paste Trigger") : tr("Paste Triggers"), defs));
}

void SceneDataView::on_actionDuplicate_Trigger_triggered()
{
    SceneDocument *document = scene();
    if (!document)
        return;
    const QList<const TriggerData *> selected = selectedTriggers();
    if (selected.isEmpty())
        return;
    std::vector<const ruravor::TsTriggerDef *> copies;
    for (const TriggerData *data : selected)
        copies.push_back(&data->stored());
    document->pushStep(CommandSceneRecords::addTriggers(
        document, selected.size() == 1 ? tr("Duplicate Trigger") : tr("Duplicate Triggers"),
        copies));
}

void SceneDataView::moveTriggerRows(const QList<QStandardItem *> &rows, int place)
{
    SceneDocument *document = scene();
    if (!document)
        return;
    QStringList moved;
    for (const QStandardItem *row : rows) {
        if (SceneDataKind(row->data(SceneTreeView::KindRole).toInt()) == SceneDataKind::Trigger)
            moved.append(row->data(SceneTreeView::ObjectRole).toString());
    }
    QStringList before;
    for (const TriggerData *data : document->sceneModel()->triggers())
        before.append(data->objectId());
    QStringList after = CommandTriggerMove::movedOrder(before, moved, place);
    // A drop where the rows stand already is no step.
    if (after != before)
        document->pushStep(new CommandTriggerMove(document, std::move(before), std::move(after)));
}

void SceneDataView::treeItemChanged(QStandardItem *row)
{
    SceneDocument *document = scene();
    if (!row || !document || row->data(SceneTreeView::ObjectRowRole).toInt() <= 0)
        return;
    switch (SceneDataKind(row->data(SceneTreeView::KindRole).toInt())) {
    case SceneDataKind::Variable:
    case SceneDataKind::Event: {
        if (itemChangeGuard)
            return;
        const bool isVariable =
            SceneDataKind(row->data(SceneTreeView::KindRole).toInt()) == SceneDataKind::Variable;
        const SceneObjectKind kind =
            isVariable ? SceneObjectKind::Variable : SceneObjectKind::Event;
        SceneModel *model = document->sceneModel();
        const int id = rowId(row);
        const QString stored = model->dataName(kind, id);
        const QString name = row->text();
        // The row shows the model already: it followed a change made there.
        if (name == stored)
            break;
        itemChangeGuard = true;
        // A variable or event needs a name: an emptied row goes back to the name it had.
        if (name.trimmed().isEmpty()) {
            row->setText(stored);
            itemChangeGuard = false;
            return;
        }
        // The field in place refuses as it is typed; a text set on the row itself is refused
        // here by the same rule, and the row keeps its name.
        const QString refused =
            nameRefusal(isVariable ? SceneNameKind::Variable : SceneNameKind::Event,
                        QPersistentModelIndex(row->index()), name);
        if (!refused.isEmpty()) {
            row->setText(stored);
            itemChangeGuard = false;
            refuseRename(refused);
            break;
        }
        NameRef entry;
        entry.kind = isVariable ? NameRef::Kind::SceneVariable : NameRef::Kind::SceneEvent;
        entry.name = stored;
        entry.holder = document;
        entry.id = id;
        NameRename renamed = NameService::instance()->rename(document, entry, name);
        NameService::push(&renamed);
        const QStringList &changed = renamed.changes;
        const QStringList &failures = renamed.failures;
        if (const ruravor::TsVariant *variable = isVariable ? model->variable(id) : nullptr)
            copyToScratchpad(name, *variable);
        rememberedName = name;
        itemChangeGuard = false;
        reportRename(stored, name, changed, failures);
        break;
    }
    case SceneDataKind::Tag: {
        if (itemChangeGuard)
            return;
        // The model keeps the tag's name until the rename is done.
        const QString oldName = document->sceneModel()->dataName(SceneObjectKind::Tag, rowId(row));
        const QString newName = row->text();
        if (oldName.isEmpty() || newName == oldName)
            break;
        rememberedName = newName;
        // The rename may remove this very row, which is still inside its change signal.
        const QPersistentModelIndex index(row->index());
        QMetaObject::invokeMethod(
            this, [this, oldName, newName, index] { renameTag(oldName, newName, index); },
            Qt::QueuedConnection);
        break;
    }
    default:
        // A trigger row is renamed by its model, a goal row through its panel or Rename...
        break;
    }
}

void SceneDataView::applyVariableEdit(int id, const ruravor::TsVariant &variable)
{
    SceneDocument *document = scene();
    if (!document)
        return;
    SceneModel *model = document->sceneModel();
    const QString stored = model->dataName(SceneObjectKind::Variable, id);
    const QString name = FromStdString(variable.variableref_value().name());
    {
        // The value first, under the name it has; a new name then goes as a rename in place.
        ruravor::TsVariant kept(variable);
        kept.mutable_variableref_value()->set_name(ToStdString(stored));
        document->pushStep(CommandSceneRecords::replaceEntry(document, tr("Edit Variable"),
                                                             SceneObjectKind::Variable, id,
                                                             kept.SerializePartialAsString()));
        copyToScratchpad(stored, kept);
    }
    if (name != stored) {
        if (QStandardItem *row = m_model->nameRow(id))
            row->setText(name);
    }
}

void SceneDataView::applyGoalEdit(int id, const ruravor::SceneGoal &goal)
{
    SceneDocument *document = scene();
    if (!document)
        return;
    SceneModel *model = document->sceneModel();
    const QString stored = model->dataName(SceneObjectKind::Goal, id);
    const QString name = FromStdString(goal.name());
    if (name == stored) {
        // The goal's own record alone: one step, made before the change.
        itemChangeGuard = true;
        document->pushStep(CommandSceneRecords::replaceEntry(
            document, tr("Edit Goal"), SceneObjectKind::Goal, id, goal.SerializePartialAsString()));
        itemChangeGuard = false;
        rememberedName = name;
        return;
    }
    const QStandardItem *goalRow = m_model->nameRow(id);
    const QString refused = nameRefusal(
        SceneNameKind::Goal,
        goalRow ? QPersistentModelIndex(goalRow->index()) : QPersistentModelIndex(), name);
    if (!refused.isEmpty()) {
        // The goal's other fields change as one step; its name stays.
        ruravor::SceneGoal kept(goal);
        kept.set_name(ToStdString(stored));
        itemChangeGuard = true;
        document->pushStep(CommandSceneRecords::replaceEntry(
            document, tr("Edit Goal"), SceneObjectKind::Goal, id, kept.SerializePartialAsString()));
        itemChangeGuard = false;
        refuseRename(refused);
        return;
    }
    // A rename is a step of the names it changes throughout the scene.
    NameRef entry;
    entry.kind = NameRef::Kind::SceneGoal;
    entry.name = stored;
    entry.holder = document;
    entry.id = id;
    itemChangeGuard = true;
    NameRename renamed = NameService::instance()->rename(document, entry, name, &goal);
    NameService::push(&renamed);
    itemChangeGuard = false;
    rememberedName = name;
    reportRename(stored, name, renamed.changes, renamed.failures);
}

bool SceneDataView::nameTaken(const QStandardItem *row, const QString &name) const
{
    const QStandardItem *group = row ? row->parent() : nullptr;
    for (int i = 0; group && i < group->rowCount(); ++i) {
        if (group->child(i) != row && group->child(i)->text() == name)
            return true;
    }
    return false;
}

QString SceneDataView::nameRefusal(SceneNameKind kind, const QPersistentModelIndex &row,
                                   const QString &name) const
{
    const QStandardItem *item = row.isValid() ? m_model->itemFromIndex(row) : nullptr;
    SceneDocument *document = scene();
    return NameRule::sceneName(kind, name, [&](const QString &other) {
        // A tag may be carried where no row lists it yet.
        return nameTaken(item, other)
            || (kind == SceneNameKind::Tag && document
                && !document->names().hasTag(other).isNull());
    });
}

void SceneDataView::refuseRename(const QString &why)
{
    showNotice(QMessageBox::Warning, tr("Rename Refused"), why);
}

void SceneDataView::showNotice(int icon, const QString &title, const QString &text)
{
    // Shown once the row's edit is done: the tree is still inside it when the rename runs.
    QMetaObject::invokeMethod(
        this,
        [this, icon, title, text] {
            QMessageBox box(QMessageBox::Icon(icon), title, text, QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        },
        Qt::QueuedConnection);
}

void SceneDataView::reportRename(const QString &oldName, const QString &newName,
                                 const QStringList &changed, const QStringList &failures)
{
    if (changed.isEmpty() && failures.isEmpty())
        return;
    QString text;
    if (!changed.isEmpty())
        text = tr("\"%1\" is now \"%2\" in:").arg(oldName, newName) + QStringLiteral("\n")
            + changed.join(QLatin1Char('\n'));
    if (!failures.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += tr("These still name \"%1\":").arg(oldName) + QStringLiteral("\n")
            + failures.join(QLatin1Char('\n'));
    }
    showNotice(failures.isEmpty() ? QMessageBox::Information : QMessageBox::Warning, tr("Renamed"),
               text);
}

void SceneDataView::renameTag(const QString &oldName, const QString &newName,
                              const QPersistentModelIndex &row)
{
    SceneDocument *document = scene();
    if (!document)
        return;
    QStandardItem *item = row.isValid() ? m_model->itemFromIndex(row) : nullptr;
    itemChangeGuard = true;
    // A tag needs a name: an emptied row goes back to the tag it stands for.
    if (newName.trimmed().isEmpty()) {
        if (item)
            item->setText(oldName);
        rememberedName = oldName;
        itemChangeGuard = false;
        return;
    }
    // Two tags of one name would become one: the row goes back to its name.
    const QString refused = nameRefusal(SceneNameKind::Tag, row, newName);
    if (!refused.isEmpty()) {
        if (item)
            item->setText(oldName);
        rememberedName = oldName;
        itemChangeGuard = false;
        refuseRename(refused);
        return;
    }
    // The objects that carry the tag carry the new name; no second tag is made.
    NameRef tag;
    tag.kind = NameRef::Kind::SceneTag;
    tag.name = oldName;
    tag.holder = document;
    NameRename renamed = NameService::instance()->rename(document, tag, newName);
    NameService::push(&renamed);
    itemChangeGuard = false;
    if (renamed.ok) {
        reportRename(oldName, newName, renamed.changes, QStringList());
    }
}

QStringList SceneDataView::nameUses(SceneDocument *document, SceneNameKind kind,
                                    const QString &name, const QStringList &carriers)
{
    QStringList users;
    QStringList labels;
    for (const SceneNameUse &use : document->names().findSceneNameUses(kind, name)) {
        const QString line = QStringLiteral("%1 (%2)").arg(use.label, use.file);
        if (!users.contains(line))
            users.append(line);
        labels.append(use.label);
    }
    for (const QString &carrier : carriers) {
        if (!labels.contains(carrier) && !users.contains(carrier))
            users.append(carrier);
    }
    return users;
}

QStringList SceneDataView::tagCarriers(SceneDocument *document, const QString &name)
{
    QStringList texts;
    for (const SceneNameUses::Use &owner :
         document->sceneModel()->nameUses().uses(SceneNameKind::Tag, name)) {
        if (owner.user.kind == SceneNameUser::Scene)
            continue;
        const QString label = document->names().nameUserLabel(owner.user);
        if (!texts.contains(label))
            texts.append(label);
    }
    return texts;
}

void SceneDataView::on_actionDelete_Item_triggered()
{
    if (!scene() || !scene()->confirmDelete())
        return;
    deleteRows(selectedRows(), true);
}

QList<QPersistentModelIndex> SceneDataView::selectedRows() const
{
    // Held as persistent indexes of the document's model: a removal may take another
    // selected row with it (a tag of the same name).
    QList<QPersistentModelIndex> rows;
    for (const QModelIndex &index : sceneDataTree->selectionModel()->selectedIndexes()) {
        if (QStandardItem *item = sceneDataTree->itemAt(index))
            rows.append(QPersistentModelIndex(item->index()));
    }
    return rows;
}

void SceneDataView::deleteRows(QList<QPersistentModelIndex> rows, bool confirmed)
{
    SceneDocument *document = scene();
    if (!document)
        return;

    // One step for the whole delete, named after what it deletes.
    QSet<int> kinds;
    int items = 0;
    for (const QPersistentModelIndex &index : std::as_const(rows)) {
        if (index.data(SceneTreeView::ObjectRowRole).toInt() > 0) {
            kinds.insert(index.data(SceneTreeView::KindRole).toInt());
            ++items;
        }
    }
    QString text = tr("Delete Items");
    if (kinds.size() == 1) {
        switch (SceneDataKind(*kinds.cbegin())) {
        case SceneDataKind::Trigger:
            text = items == 1 ? tr("Delete Trigger") : tr("Delete Triggers");
            break;
        case SceneDataKind::Variable:
            text = items == 1 ? tr("Delete Variable") : tr("Delete Variables");
            break;
        case SceneDataKind::Event:
            text = items == 1 ? tr("Delete Event") : tr("Delete Events");
            break;
        case SceneDataKind::Tag:
            text = items == 1 ? tr("Delete Tag") : tr("Delete Tags");
            break;
        case SceneDataKind::Goal:
            text = items == 1 ? tr("Delete Goal") : tr("Delete Goals");
            break;
        default:
            break;
        }
    }
    // One step for the whole delete, each removal a command of it.
    document->beginMacro(text);

    m_deleting = true;
    m_currentMoved = false;
    // What each row names, read before anything goes: held as indexes, every removal would
    // walk all of them, and a row that goes with another is found missing by its key.
    struct Doomed
    {
        SceneDataKind kind;
        QString name;
        QVariant key;
    };
    std::vector<Doomed> doomed;
    doomed.reserve(size_t(rows.size()));
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const QStandardItem *row = it->isValid() ? m_model->itemFromIndex(*it) : nullptr;
        if (row && row->data(SceneTreeView::ObjectRowRole).toInt() > 0)
            doomed.push_back({ SceneDataKind(row->data(SceneTreeView::KindRole).toInt()),
                               row->text(), row->data(SceneTreeView::ObjectRole) });
    }
    rows.clear();
    // Each row that goes walks every row the tree holds open, through the filter: for many,
    // the filter lets go of the model meanwhile and takes it back once, as a refresh does,
    // before any box shows.
    constexpr size_t ManyRows = 32;
    QAbstractItemModel *source = proxyModel->sourceModel();
    bool detached = false;
    if (source && doomed.size() > ManyRows) {
        proxyModel->setSourceModel(nullptr);
        detached = true;
    }
    const auto reattach = [&] {
        if (!detached)
            return;
        detached = false;
        proxyModel->setSourceModel(source);
        proxyModel->invalidate();
        sceneDataTree->expandAll();
        m_currentMoved = true;
    };
    bool recountPending = false;
    // What goes, gathered into one command: pushed before anything counts the names the
    // triggers going used, and at the end.
    QStringList triggersGoing;
    QList<QPair<SceneObjectKind, int>> entriesGoing;
    QStringList tagsGoing;
    const auto removeGathered = [&] {
        document->pushStep(
            CommandSceneRecords::removeAll(document, text, triggersGoing, entriesGoing, tagsGoing));
        triggersGoing.clear();
        entriesGoing.clear();
        tagsGoing.clear();
        recountPending = false;
    };
    const auto going = [&](SceneObjectKind kind, int id) {
        return entriesGoing.contains(qMakePair(kind, id));
    };
    // A name still in use stays: the refusal lists its uses, with Find Uses one click away.
    const auto refuseInUse = [this, document, &reattach](
                                 const QString &title, const QString &kind, SceneNameKind nameKind,
                                 const QString &name, const QStringList &carriers, int counted) {
        reattach();
        const QStringList users = nameUses(document, nameKind, name, carriers);
        // The uses, not their users: one trigger that reads the name twice counts 2. Each
        // user listed has one at least.
        const int count = qMax(counted, int(users.size()));
        QString text = (count == 1 ? tr("The %1 \"%2\" exists on %3 object in the scene. Please "
                                        "remove the %1 from those objects if you want to delete "
                                        "the %1 from the scene's list.")
                                   : tr("The %1 \"%2\" exists on %3 objects in the scene. Please "
                                        "remove the %1 from those objects if you want to delete "
                                        "the %1 from the scene's list."))
                           .arg(kind, name)
                           .arg(count);
        // A long list is cut short here: Find Uses shows every use.
        constexpr int Shown = 12;
        if (!users.isEmpty()) {
            text += QStringLiteral("\n\n") + users.mid(0, Shown).join(QLatin1Char('\n'));
            if (users.size() > Shown)
                text +=
                    QLatin1Char('\n') + tr("... and %n more", nullptr, int(users.size()) - Shown);
        }
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        QPushButton *find = box.addButton(tr("Find Uses"), QMessageBox::ActionRole);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        box.exec();
        if (box.clickedButton() == find)
            showNameUses(nameKind, name);
    };
    const auto uses = [&](SceneNameKind kind, const QString &name) {
        // Triggers removed so far must not count.
        if (recountPending)
            removeGathered();
        return document->sceneModel()->nameUses().count(kind, name);
    };
    // Asked once, before the first row that goes; No ends the delete.
    bool declined = false;
    const auto goAhead = [&] {
        if (!confirmed && !declined) {
            reattach();
            confirmed = document->confirmDelete();
            declined = !confirmed;
        }
        return confirmed;
    };
    const auto present = [document](SceneObjectKind kind, int id) {
        return document->sceneModel()->dataList(kind).entry(id) != nullptr;
    };
    for (auto it = doomed.cbegin(); it != doomed.cend() && !declined; ++it) {
        const QString &name = it->name;
        switch (it->kind) {
        case SceneDataKind::Trigger: {
            const QString id = it->key.toString();
            if (!document->sceneModel()->findTrigger(id) || triggersGoing.contains(id)
                || !goAhead())
                break;
            // A trigger opened from the analysis dock may be shown while its row is not
            // current.
            if (id == m_shownTriggerId)
                clearEditorWidget();
            triggersGoing.append(id);
            recountPending = true;
            break;
        }
        case SceneDataKind::Variable: {
            if (!present(SceneObjectKind::Variable, it->key.toInt())
                || going(SceneObjectKind::Variable, it->key.toInt()))
                break;
            const int count = uses(SceneNameKind::Variable, name);
            if (count > 0) {
                refuseInUse(tr("Cannot remove Variable"), tr("variable"), SceneNameKind::Variable,
                            name, QStringList(), count);
                break;
            }
            if (goAhead())
                entriesGoing.append({ SceneObjectKind::Variable, it->key.toInt() });
            break;
        }
        case SceneDataKind::Event: {
            if (!present(SceneObjectKind::Event, it->key.toInt())
                || going(SceneObjectKind::Event, it->key.toInt()))
                break;
            const int count = uses(SceneNameKind::Event, name);
            if (count > 0) {
                refuseInUse(tr("Cannot remove Event"), tr("event"), SceneNameKind::Event, name,
                            QStringList(), count);
                break;
            }
            if (goAhead())
                entriesGoing.append({ SceneObjectKind::Event, it->key.toInt() });
            break;
        }
        case SceneDataKind::Goal: {
            if (!present(SceneObjectKind::Goal, it->key.toInt())
                || going(SceneObjectKind::Goal, it->key.toInt()))
                break;
            const int count = uses(SceneNameKind::Goal, name);
            if (count > 0) {
                refuseInUse(tr("Cannot remove Goal"), tr("goal"), SceneNameKind::Goal, name,
                            QStringList(), count);
                break;
            }
            if (goAhead())
                entriesGoing.append({ SceneObjectKind::Goal, it->key.toInt() });
            break;
        }
        case SceneDataKind::Tag: {
            if (!present(SceneObjectKind::Tag, it->key.toInt()) || tagsGoing.contains(name))
                break;
            // The scripts of the triggers going no longer count.
            if (recountPending)
                removeGathered();
            const SceneNameUses &tagUses = document->sceneModel()->nameUses();
            const int owners = tagUses.count(SceneNameKind::Tag, name);
            const bool ownOnly = owners == 0
                || (owners == 1
                    && tagUses.contains(SceneNameKind::Tag, name, SceneNameUser::scene()));
            const bool scriptUses =
                !document->names().findSceneNameUses(SceneNameKind::Tag, name).isEmpty();
            if (ownOnly && !scriptUses) {
                if (goAhead())
                    tagsGoing.append(name);
                break;
            }
            refuseInUse(tr("Cannot remove Tag"), tr("tag"), SceneNameKind::Tag, name,
                        tagCarriers(document, name), owners);
            break;
        }
        default:
            break;
        }
    }
    // Removed while the filter has let go of the model, so no removal walks the open rows.
    removeGathered();
    reattach();
    document->endMacro();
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

void SceneDataView::renameCurrentName()
{
    SceneDocument *document = scene();
    const QModelIndex current = sceneDataTree->currentIndex();
    SceneNameKind kind;
    QStandardItem *row = sceneDataTree->itemAt(current);
    if (!document || !row || !SceneNameKindOf(current, &kind))
        return;
    const QString oldName = row->text();
    const QString kindText = NameRule::kindText(kind);
    const QPersistentModelIndex held(row->index());
    // The rule of the row's own edit in place, asked as the name is typed.
    const auto refusal = [&](const QString &name) { return nameRefusal(kind, held, name); };
    const QString newName =
        AskNewName(tr("New name of the %1 \"%2\":").arg(kindText, oldName), oldName, refusal);
    if (newName.isEmpty())
        return;
    const QStringList uses =
        nameUses(document, kind, oldName,
                 kind == SceneNameKind::Tag ? tagCarriers(document, oldName) : QStringList());
    if (!ConfirmWithUses(tr("Rename"),
                         tr("Rename the %1 \"%2\" to \"%3\"?").arg(kindText, oldName, newName),
                         tr("These will name \"%1\" instead:").arg(newName), uses))
        return;
    row = held.isValid() ? m_model->itemFromIndex(held) : nullptr;
    if (!row)
        return;
    // The row's own rename in place does the work: the step, the scripts, the report.
    clearEditorWidget();
    rememberedName = oldName;
    if (kind == SceneNameKind::Goal) {
        // A goal is renamed as its panel renames it.
        const int id = rowId(row);
        ruravor::SceneGoal renamed;
        if (const ruravor::SceneGoal *goal = document->sceneModel()->goal(id))
            renamed = *goal;
        renamed.set_name(ToStdString(newName));
        applyGoalEdit(id, renamed);
    } else {
        row->setText(newName);
    }
    // After a tag's rename, which runs from the event loop.
    QMetaObject::invokeMethod(
        this, [this] { sceneDataTree_currentChanged(sceneDataTree->currentIndex(), {}); },
        Qt::QueuedConnection);
}

void SceneDataView::deleteCurrentRow()
{
    const QModelIndex current = sceneDataTree->currentIndex();
    QStandardItem *row = sceneDataTree->itemAt(current);
    if (!row || current.data(SceneTreeView::ObjectRowRole).toInt() <= 0)
        return;
    // The selection the current row is part of goes together, as one step; otherwise the row
    // alone. A name in use is refused with its uses before any question.
    if (sceneDataTree->selectionModel()->isSelected(current)) {
        const QList<QPersistentModelIndex> rows = selectedRows();
        if (rows.size() > 1) {
            deleteRows(rows, false);
            return;
        }
    }
    sceneDataTree->selectionModel()->select(
        current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    deleteRows({ QPersistentModelIndex(row->index()) }, false);
}
