/*
 * Reorders the scene's triggers, keeping the whole order for each direction. The orders hold
 * identifiers; each undo or redo looks up the unique numbers the triggers have at that moment and
 * hands those to the model. An identifier with no trigger is passed over.
 */
#include "commandtriggermove.h"

#include "scenedocument.h"
#include "scenemodel.h"
#include "triggerdata.h"

#include <algorithm>

CommandTriggerMove::CommandTriggerMove(SceneDocument *document, QStringList before,
                                       QStringList after)
    : m_document(document)
    , m_before(std::move(before))
    , m_after(std::move(after))
{
    setText(QObject::tr("Move Trigger"));
}

QStringList CommandTriggerMove::movedOrder(const QStringList &order, const QStringList &moved,
                                           int place)
{
    QStringList kept;
    QStringList taken;
    for (const QString &id : order)
        (moved.contains(id) ? taken : kept).append(id);
    // place counts among the triggers left, not in the full order: A B C D with B and D moved to
    // place 1 leaves A C and gives A B D C.
    const int at = std::clamp(place, 0, int(kept.size()));
    for (int i = 0; i < taken.size(); ++i)
        kept.insert(at + i, taken.at(i));
    return kept;
}

void CommandTriggerMove::apply(const QStringList &order)
{
    SceneModel *model = m_document->sceneModel();
    QList<int> ids;
    for (const QString &objectId : order) {
        if (const TriggerData *data = model->findTrigger(objectId))
            ids.append(data->uniqueId());
    }
    model->reorder(SceneObjectKind::Trigger, ids);
    m_document->dataUndo().keepTriggersRecorded({});
}

void CommandTriggerMove::redo()
{
    apply(m_after);
}

void CommandTriggerMove::undo()
{
    apply(m_before);
}
