/*
 * Builds a tree of five heading rows with object rows beneath them, and keeps it in step with the
 * scene's model by listening to its signals. Two hashes lead from the model's numbers to the rows,
 * one for triggers and one for the four named kinds, and the handlers find existing rows through
 * them, so a row and its hash entry have to come and go together. A name typed into a trigger row
 * travels the other way: setData pushes a step on the document, and the row's text follows when
 * the model reports the change.
 */
#include "scenedatamodel.h"

#include "commandtriggerrename.h"
#include "scenedocument.h"
#include "triggerdata.h"

#include <algorithm>

#include <QIcon>

using SceneTreeView::KindRole;
using SceneTreeView::ObjectRole;
using SceneTreeView::ObjectRowRole;

namespace {

// The row comes back without a parent: the caller has to set its ObjectRole and insert it under a
// heading, which hands it over to the model.
QStandardItem *objectRow(const QString &text, const char *icon, SceneDataKind kind, bool editable,
                         bool draggable)
{
    auto *item = new QStandardItem(SceneTreeView::rowIcon(QString::fromLatin1(icon)), text);
    // One flags value, set once.
    Qt::ItemFlags flags = (item->flags() | Qt::ItemIsSelectable)
        & ~(Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    flags |= editable ? Qt::ItemIsEditable : Qt::ItemFlags();
    // A row gets one of the two flags, not both: a draggable row is no drop target, while a row
    // that cannot be dragged carries the drop flag.
    flags |= draggable ? Qt::ItemIsDragEnabled : Qt::ItemIsDropEnabled;
    item->setFlags(flags);
    item->setData(int(kind), KindRole);
    // The dock tests this role for a value above 0 to know an object's row; a row without it reads
    // as 0, as an empty variant does.
    item->setData(1, ObjectRowRole);
    return item;
}

// Whether the scene itself uses the tag the row shows.
void markSceneTag(QStandardItem *row, const SceneNameUses &uses)
{
    row->setData(uses.contains(SceneNameKind::Tag, row->text(), SceneNameUser::scene()),
                 SceneTreeView::SceneTagRole);
}

// The four kinds that share m_dataRows. Other kinds are turned away by this test before dataList
// or dataName is asked about them.
bool isDataKind(SceneObjectKind kind)
{
    return kind == SceneObjectKind::Variable || kind == SceneObjectKind::Event
        || kind == SceneObjectKind::Goal || kind == SceneObjectKind::Tag;
}

} // namespace

SceneDataModel::SceneDataModel(SceneDocument *document, QObject *parent)
    : SceneItemModel(parent)
    , m_document(document)
    , m_model(document->sceneModel())
{
    using SceneTreeView::groupRow;
    m_triggers = groupRow(QStringLiteral("Triggers"), SceneDataKind::Trigger, false);
    m_variables = groupRow(QStringLiteral("Variables"), SceneDataKind::Variable, false);
    m_tags = groupRow(QStringLiteral("Tags"), SceneDataKind::Tag, false);
    m_events = groupRow(QStringLiteral("Events"), SceneDataKind::Event, false);
    m_goals = groupRow(QStringLiteral("Goals"), SceneDataKind::Goal, true);
    for (QStandardItem *group : { m_triggers, m_variables, m_tags, m_events, m_goals })
        appendRow(group);
    // The headings must exist by now, since the rows are inserted under them.
    fill();
    SceneModel *model = m_model;
    connect(model, &SceneModel::objectsAdded, this, &SceneDataModel::added);
    // A trigger's row goes while the trigger is still there, a name's once it is gone.
    connect(model, &SceneModel::objectsAboutToBeRemoved, this,
            [this](SceneObjectKind kind, const QList<int> &ids) {
                if (kind == SceneObjectKind::Trigger)
                    removed(kind, ids);
            });
    connect(model, &SceneModel::objectsRemoved, this,
            [this](SceneObjectKind kind, const QList<int> &ids) {
                if (isDataKind(kind))
                    removed(kind, ids);
            });
    connect(model, &SceneModel::objectsChanged, this, &SceneDataModel::changed);
    connect(model, &SceneModel::objectMoved, this, &SceneDataModel::moved);
    connect(model, &SceneModel::objectRenumbered, this, &SceneDataModel::renumbered);
}

bool SceneDataModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    QStandardItem *item = itemFromIndex(index);
    // Only a name for a direct child of the Triggers heading is caught here; for other rows and
    // roles the base class stores the value in the item at once.
    if (!item || item->parent() != m_triggers || (role != Qt::EditRole && role != Qt::DisplayRole))
        return QStandardItemModel::setData(index, value, role);
    const QString id = item->data(ObjectRole).toString();
    const TriggerData *data = m_model ? m_model->findTrigger(id) : nullptr;
    const QString name = value.toString();
    // Typing the same name again pushes no step, yet the result is still true: false means the
    // trigger is no longer in the model.
    if (data && data->name() != name)
        m_document->pushStep(new CommandTriggerRename(m_document, id, name));
    return data != nullptr;
}

QStandardItem *SceneDataModel::group(SceneDataKind kind) const
{
    switch (kind) {
    case SceneDataKind::Trigger:
        return m_triggers;
    case SceneDataKind::Variable:
        return m_variables;
    case SceneDataKind::Tag:
        return m_tags;
    case SceneDataKind::Event:
        return m_events;
    case SceneDataKind::Goal:
        return m_goals;
    default:
        return nullptr;
    }
}

// Goes from the identifier to the trigger and from there to its number, the key of the hash, so a
// trigger the model no longer finds has no row here even while one is still kept.
QStandardItem *SceneDataModel::triggerRow(const QString &objectId) const
{
    const TriggerData *data = m_model ? m_model->findTrigger(objectId) : nullptr;
    return data ? m_triggerRows.value(data->uniqueId()) : nullptr;
}

// Null for a kind the tree has no rows for, on which removed() returns at once.
QHash<int, QStandardItem *> *SceneDataModel::rowsOf(SceneObjectKind kind)
{
    if (kind == SceneObjectKind::Trigger)
        return &m_triggerRows;
    return isDataKind(kind) ? &m_dataRows : nullptr;
}

void SceneDataModel::fill()
{
    addTriggerRows(m_model->order(SceneObjectKind::Trigger));
    for (const SceneObjectKind kind : { SceneObjectKind::Variable, SceneObjectKind::Tag,
                                        SceneObjectKind::Event, SceneObjectKind::Goal })
        addDataRows(kind, m_model->dataList(kind).ids());
}

void SceneDataModel::added(SceneObjectKind kind, const QList<int> &ids)
{
    if (kind == SceneObjectKind::Trigger)
        addTriggerRows(ids);
    else if (isDataKind(kind))
        addDataRows(kind, ids);
}

void SceneDataModel::addTriggerRows(const QList<int> &ids)
{
    for (const int id : ids) {
        const TriggerData *data = m_model->trigger(id);
        // Passes over a number the model has no trigger for, and one that has a row already: a
        // second row would push the first out of the hash, and no later signal could reach it.
        if (!data || m_triggerRows.contains(id))
            continue;
        QStandardItem *row = objectRow(data->name(), ":/images/resources/function.png",
                                       SceneDataKind::Trigger, true, true);
        row->setDropEnabled(false);
        row->setData(data->objectId(), ObjectRole);
        // Its place in the saving order; the rows above it are the triggers before it.
        const int place = m_model->position(SceneObjectKind::Trigger, id);
        // insertRow takes no place past the end, so with 3 rows a position of 5 becomes 3, and a
        // position of -1 also gives 3.
        m_triggers->insertRow(
            place >= 0 ? std::min(place, m_triggers->rowCount()) : m_triggers->rowCount(), row);
        m_triggerRows.insert(id, row);
    }
}

void SceneDataModel::addDataRows(SceneObjectKind kind, const QList<int> &ids)
{
    QStandardItem *group = kind == SceneObjectKind::Variable ? m_variables
        : kind == SceneObjectKind::Event                     ? m_events
        : kind == SceneObjectKind::Tag                       ? m_tags
                                                             : m_goals;
    const QList<int> &order = m_model->dataList(kind).ids();
    for (const int id : ids) {
        if (m_dataRows.contains(id))
            continue;
        QStandardItem *row = nullptr;
        const QString name = m_model->dataName(kind, id);
        switch (kind) {
        case SceneObjectKind::Variable:
            row = objectRow(name, ":/images/resources/counter.png", SceneDataKind::Variable, true,
                            false);
            break;
        case SceneObjectKind::Event:
            row = objectRow(name, ":/images/resources/megaphone.png", SceneDataKind::Event, true,
                            false);
            break;
        case SceneObjectKind::Tag:
            row = objectRow(name, ":/images/resources/price-tag.png", SceneDataKind::Tag, true,
                            false);
            // Whether the scene's own use brought the tag.
            markSceneTag(row, m_model->nameUses());
            break;
        default:
            row =
                objectRow(name, ":/images/resources/medal.png", SceneDataKind::Goal, false, false);
            break;
        }
        // The number itself, where a trigger's row keeps its identifier string: readers have to
        // convert this role according to the row's kind.
        row->setData(id, ObjectRole);
        // The row goes after the rows of the entries before it; appending is the usual case.
        int place = 0;
        if (!order.isEmpty() && order.constLast() != id) {
            // Only entries that have a row count, as the others take up no place: with the order
            // 4, 7, 9 and rows for 4 and 9, entry 7 counts the 4, stops at itself and goes in at
            // place 1.
            for (const int before : order) {
                if (before == id)
                    break;
                place += m_dataRows.contains(before) ? 1 : 0;
            }
        } else {
            place = group->rowCount();
        }
        group->insertRow(place, row);
        m_dataRows.insert(id, row);
    }
}

// One call carries one kind, so the rows found share a heading. Their places are gathered before
// any row goes, because each removal would shift the numbers of the rows below it.
void SceneDataModel::removed(SceneObjectKind kind, const QList<int> &ids)
{
    QHash<int, QStandardItem *> *rows = rowsOf(kind);
    if (!rows)
        return;
    QList<int> places;
    QStandardItem *group = nullptr;
    for (const int id : ids) {
        // Leaves the hash before the row leaves the tree, so that no later lookup returns a
        // deleted item.
        QStandardItem *row = rows->take(id);
        if (row && row->parent()) {
            group = row->parent();
            places.append(row->row());
        }
    }
    SceneTreeView::removeRowsOf(group, places);
}

void SceneDataModel::changed(SceneObjectKind kind, const QList<int> &ids)
{
    if (kind == SceneObjectKind::Trigger) {
        for (const int id : ids) {
            QStandardItem *row = m_triggerRows.value(id);
            const TriggerData *data = m_model->trigger(id);
            // setText works on the item and does not pass through this class's setData, so showing
            // a rename does not push another step.
            if (row && data && row->text() != data->name())
                row->setText(data->name());
        }
        return;
    }
    if (!isDataKind(kind))
        return;
    for (const int id : ids) {
        QStandardItem *row = m_dataRows.value(id);
        const QString name = m_model->dataName(kind, id);
        // The text is set before the tag is marked: markSceneTag looks the tag up by the row's
        // text and would otherwise test the old name.
        if (row && row->text() != name)
            row->setText(name);
        // A renamed tag, or one another was renamed onto, is the scene's own as the scene uses
        // it now.
        if (row && kind == SceneObjectKind::Tag)
            markSceneTag(row, m_model->nameUses());
    }
}

void SceneDataModel::moved(SceneObjectKind kind, int id, int position)
{
    QStandardItem *row = kind == SceneObjectKind::Trigger ? m_triggerRows.value(id) : nullptr;
    if (!row || position < 0 || position >= m_triggers->rowCount() || row->row() == position)
        return;
    // The row is taken out before it is put back, so position counts the rows without it: moving A
    // to 2 in A, B, C, D leaves B, C, D and then gives B, C, A, D. The item itself is kept, so its
    // hash entry stays good.
    m_triggers->insertRow(position, m_triggers->takeRow(row->row()));
}

void SceneDataModel::renumbered(SceneObjectKind kind, int oldId, int newId)
{
    // Only the hash key changes. The trigger's row holds the identifier string, not the number,
    // and needs no update.
    QHash<int, QStandardItem *> *rows = kind == SceneObjectKind::Trigger ? &m_triggerRows : nullptr;
    if (QStandardItem *row = rows ? rows->take(oldId) : nullptr)
        rows->insert(newId, row);
}
