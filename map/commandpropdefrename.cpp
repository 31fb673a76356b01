/*
 * Moves props and actors from one definition identifier to another in two parts: the reference of
 * each object, then the other strings in the map props' messages. The first redo searches the
 * scene for both parts and stores what it finds by unique number; later redos and undos replay
 * those records without searching again. Each run ends by reporting the numbers of both parts
 * through placedChanged.
 */
#include "commandpropdefrename.h"

#include "contentindex.h"
#include "propinstance.h"
#include "scenedocument.h"
#include "scenemap.h"

CommandPropDefRename::CommandPropDefRename(SceneDocument *scene, const QString &oldId,
                                           const QString &newId, PropDefPtr definition,
                                           QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_oldId(oldId)
    , m_newId(newId)
    , m_definition(std::move(definition))
    , m_scene(scene)
{
    setText(QObject::tr("Rename Prop Definition"));
}

QList<int> CommandPropDefRename::instancesOf(const SceneDocument *scene, const QString &identifier)
{
    QList<int> ids;
    if (scene) {
        for (PropInstance *prop : std::as_const(scene->sceneMap()->propInstances))
            if (prop && prop->instanceData
                && prop->propDefId.compare(identifier, Qt::CaseInsensitive) == 0)
                ids.append(prop->uniqueId);
        // The loop ends at the first row for which getActorAt answers null.
        for (int row = 0; PropInstance *actor = scene->actors().getActorAt(row); ++row)
            if (actor->instanceData
                && actor->propDefId.compare(identifier, Qt::CaseInsensitive) == 0)
                ids.append(actor->uniqueId);
    }
    return ids;
}

void CommandPropDefRename::redo()
{
    SceneDocument *scene = m_scene.get();
    if (!scene)
        return;
    // A flag marks the search as done, since an empty list is a valid result too. Numbers are kept
    // rather than pointers because an object can be rebuilt under the same number, as undoing and
    // redoing its add step does.
    if (!m_recorded) {
        m_ids = instancesOf(scene, m_oldId);
        m_recorded = true;
    }
    for (int id : std::as_const(m_ids)) {
        PropInstance *prop = m_scene.prop(id);
        if (!prop || prop->propDefId != m_oldId)
            continue;
        m_oldDefinitions.insert(id, prop->propDef);
        prop->setPropDefId(m_newId);
        if (m_definition)
            prop->setPropDef(m_definition);
    }
    // Must follow the loop above: the messages are recorded with the references already switched,
    // and undo depends on that.
    if (!m_stringsRecorded) {
        recordStrings();
        m_stringsRecorded = true;
    }
    for (auto it = m_strings.cbegin(); it != m_strings.cend(); ++it)
        putStrings(it.key(), it->second);
    m_scene.placedChanged(m_ids + m_strings.keys());
}

QHash<int, ruravor::PropInstance> CommandPropDefRename::renamedStrings(const SceneDocument *scene,
                                                                       const QString &oldId,
                                                                       const QString &newId)
{
    QHash<int, ruravor::PropInstance> renamed;
    if (!scene)
        return renamed;
    // The rest of a map prop's strings that name the definition follow it too (a label, a
    // custom property value, a script's text), as in the maps on disk.
    for (PropInstance *prop : std::as_const(scene->sceneMap()->propInstances)) {
        if (!prop || !prop->instanceData)
            continue;
        // Edits a copy, so the search leaves the scene as it is and can run without a rename.
        ruravor::PropInstance message = *prop->instanceData;
        if (ContentIndex::replaceReferences(&message, QStringLiteral("pb"), oldId, newId) == 0)
            continue;
        // Its own name is the instances' part of the rename.
        message.set_name(prop->instanceData->name());
        // With its own name put back, a prop whose name was the sole mention serializes as before
        // and is left out. The partial form also accepts messages that lack required fields.
        if (message.SerializePartialAsString() != prop->instanceData->SerializePartialAsString())
            renamed.insert(prop->uniqueId, message);
    }
    return renamed;
}

void CommandPropDefRename::recordStrings()
{
    const QHash<int, ruravor::PropInstance> renamed =
        renamedStrings(m_scene.get(), m_oldId, m_newId);
    for (auto it = renamed.cbegin(); it != renamed.cend(); ++it) {
        if (const PropInstance *prop = m_scene.prop(it.key()))
            m_strings.insert(it.key(), { *prop->instanceData, *it });
    }
}

// Replaces the whole message, not just the changed strings, so it relies on undo stack order:
// edits made to the prop after this step must already be undone, or they would be lost.
void CommandPropDefRename::putStrings(int id, const ruravor::PropInstance &message)
{
    PropInstance *prop = m_scene.prop(id);
    if (!prop || !prop->instanceData)
        return;
    // Compared before the message is overwritten. The shown name is touched only when the label
    // differs, so a name that did not come from the message survives.
    const bool relabelled = prop->instanceData->displayname() != message.displayname();
    *prop->instanceData = message;
    if (relabelled)
        prop->displayName = QString::fromStdString(message.displayname());
}

void CommandPropDefRename::undo()
{
    if (!m_scene.get())
        return;
    // Strings go back before references, the reverse of redo. The stored messages date from after
    // the switch, so writing them last could bring back what setPropDefId had changed in them.
    for (auto it = m_strings.cbegin(); it != m_strings.cend(); ++it)
        putStrings(it.key(), it->first);
    for (int id : std::as_const(m_ids)) {
        PropInstance *prop = m_scene.prop(id);
        if (!prop || prop->propDefId != m_newId)
            continue;
        prop->setPropDefId(m_oldId);
        if (const PropDefPtr old = m_oldDefinitions.value(id))
            prop->setPropDef(old);
    }
    m_scene.placedChanged(m_ids + m_strings.keys());
}
