#pragma once

#include "sceneitemmodel.h"
#include "scenemodel.h"
#include "scenetreeview.h"

#include <QHash>
#include <QList>
#include <QPointer>

class SceneDocument;

// Scene Data's rows over a scene's model: the triggers in the order the scene saves them, then
// its variables, tags, events and goals, each under its group. Made from what the model holds,
// then made, dropped, moved and relabelled as it tells. A trigger row edited in place renames
// the trigger as a step of the scene's history; the row shows the name once the model has it.
class SceneDataModel : public SceneItemModel
{
    Q_OBJECT

public:
    explicit SceneDataModel(SceneDocument *document, QObject *parent = nullptr);

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The heading row of a group (Trigger, Variable, Tag, Event, Goal); null for another kind.
    QStandardItem *group(SceneDataKind kind) const;
    // The row of the trigger of that identifier; null when there is none.
    QStandardItem *triggerRow(const QString &objectId) const;
    // The row of a variable, event, tag or goal by its number in the scene's model; null when
    // it has none.
    QStandardItem *nameRow(int id) const { return m_dataRows.value(id); }

private:
    void fill();
    void added(SceneObjectKind kind, const QList<int> &ids);
    void removed(SceneObjectKind kind, const QList<int> &ids);
    void changed(SceneObjectKind kind, const QList<int> &ids);
    void moved(SceneObjectKind kind, int id, int position);
    void renumbered(SceneObjectKind kind, int oldId, int newId);
    void addTriggerRows(const QList<int> &ids);
    void addDataRows(SceneObjectKind kind, const QList<int> &ids);
    // The rows kept for a kind: the triggers', or the one table of the scene's names.
    QHash<int, QStandardItem *> *rowsOf(SceneObjectKind kind);

    SceneDocument *m_document;
    QPointer<SceneModel> m_model;
    QStandardItem *m_triggers = nullptr;
    QStandardItem *m_variables = nullptr;
    QStandardItem *m_tags = nullptr;
    QStandardItem *m_events = nullptr;
    QStandardItem *m_goals = nullptr;
    // By trigger number; the scene's names share one table, their numbers being one series.
    QHash<int, QStandardItem *> m_triggerRows;
    QHash<int, QStandardItem *> m_dataRows;
};
