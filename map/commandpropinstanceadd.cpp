/*
 * Places one prop or actor on redo and takes it off on undo. The first redo builds the object from
 * the definition; undo saves its message and shown name, and later redos rebuild it from those
 * under the same unique number. Props are constructed here and then handed to the map, while
 * actors are created by the scene itself. The initial light, definition identifier and map extent
 * have to be set before the step is pushed, because pushing onto a QUndoStack runs redo at once.
 */
#include "commandpropinstanceadd.h"

#include "commandcontext.h"
#include "heldmapobjects.h"
#include "imagegeometry.h"
#include "propdefrefreshes.h"
#include "propinstance.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "sceneplacement.h"

#include <QDebug>
#include <QStandardItem>

CommandPropInstanceAdd::CommandPropInstanceAdd(SceneDocument *scene, const ruravor::PropDef *def,
                                               const QString &packId, const QVector3 &at,
                                               bool actor,
                                               const ruravor::CharacterInstance *characterInstance,
                                               QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_isActor(actor)
    , m_propDef(PropInstance::sharedPropDef(def))
    , m_propFamilyName(GetPropFamilyName(def))
    , m_contentPackId(packId)
    , m_position(at)
    , m_scene(scene)
{
    setText(actor ? QObject::tr("Add Actor") : QObject::tr("Add Prop"));
    // Copied because the caller's instance need not live until redo runs.
    if (characterInstance)
        m_characterInstance = std::make_unique<ruravor::CharacterInstance>(*characterInstance);
    connect(PropDefRefreshes::instance(), &PropDefRefreshes::refreshed, this,
            &CommandPropInstanceAdd::handlePropDefRefresh);
}

CommandPropInstanceAdd::~CommandPropInstanceAdd() = default;

void CommandPropInstanceAdd::setInitialLight(const ruravor::Light &light)
{
    m_initialLight = std::make_unique<ruravor::Light>(light);
}

void CommandPropInstanceAdd::setDefinitionId(const QString &identifier)
{
    m_propDefId = identifier;
}

void CommandPropInstanceAdd::redo()
{
    SceneDocument *scene = m_scene;
    if (!scene)
        return;
    // Checked before the map grows, so this early return has nothing to roll back.
    if (!m_isActor && !PropInstance::isPlaceable(m_propDef.get())) {
        qWarning() << "Cannot place" << m_propFamilyName << "- its definition has no views";
        return;
    }
    m_extent.apply(scene->sceneMap(), true);
    PropInstance *created = nullptr;
    if (m_isActor) {
        // The scene copies the definition it is given; it never writes to it.
        auto *def = const_cast<ruravor::PropDef *>(m_propDef.get());
        // Once undo has saved a message, the actor is rebuilt from it and the character instance
        // is no longer passed.
        created = m_created
            ? scene->actors().addActor(m_position, def, m_created.get(), nullptr)
            : scene->actors().addActor(m_position, def, nullptr, m_characterInstance.get());
        if (created && !m_created && !m_propDefId.isEmpty())
            created->setPropDefId(m_propDefId);
    } else {
        created = new PropInstance(m_propDef, m_contentPackId, m_created.get(), true, false,
                                   nullptr, m_propDefId, PlacementIn(*scene, false));
    }
    if (!created || !created->instanceData()) {
        qWarning() << "Cannot place" << m_propFamilyName;
        // A prop that has not been handed to the map still belongs to this method; an actor came
        // from the scene, so it is not deleted here.
        if (!m_isActor)
            delete created;
        m_extent.apply(scene->sceneMap(), false);
        return;
    }
    // A redo brings back the object of the first one, so later steps still find it.
    if (m_propDefId.isEmpty())
        m_propDefId = created->propDefId();
    // If the first redo yields number 57, every later one sets 57 again, whatever number the
    // rebuilt object started with. Zero means none has been recorded yet.
    if (m_createdId)
        created->setUniqueId(m_createdId);
    else
        m_createdId = created->uniqueId();
    // Also replaces the light in a saved message, so it has to come after the object is built.
    if (m_initialLight)
        *created->instanceData()->mutable_light() = *m_initialLight;
    // The name it was shown under: a message without one of its own reads as another. A
    // prop is not on show yet; an actor is, and its tile takes the name from the model.
    if (m_created && !m_createdName.isEmpty() && created->displayName() != m_createdName) {
        created->setDisplayName(m_createdName);
        if (m_isActor)
            scene->sceneModel()->placedObjectsChanged({ created->uniqueId() });
    }
    // The views show the prop as the model adds it.
    if (!m_isActor)
        scene->mapObjects().placeMapProp(created, m_position,
                                         m_created ? created->orientation() : -1);
    scene->actors().updateActorAppearance(created);
    scene->sceneModel()->finishPlacedObjectsEdit();
}

void CommandPropInstanceAdd::undo()
{
    SceneDocument *scene = m_scene;
    if (!scene)
        return;
    PropInstance *created = scene->mapObjects().findPropInstanceByUniqueId(m_createdId);
    // Leaves the map extent alone too when the object is not found or is of the other kind.
    if (!created || created->isActor() != m_isActor)
        return;
    // Saved before the removal below, while the object can still be read, and taken anew at each
    // undo so that the next redo restores its latest state.
    m_created = std::make_unique<ruravor::PropInstance>(*created->instanceData());
    m_createdName = created->displayName();
    m_extent.apply(scene->sceneMap(), false);
    if (m_isActor)
        scene->actors().removeActor(created);
    else
        scene->mapObjects().takeMapObjects(
            { MapObjectRef { SceneObjectKind::PlacedObject, m_createdId } });
    scene->sceneModel()->finishPlacedObjectsEdit();
}

void CommandPropInstanceAdd::handlePropDefRefresh()
{
    // A step of a map that is gone never runs again.
    if (!m_scene)
        return;
    // The family name stands in until an identifier is set or learned from the first redo.
    const QString identifier = m_propDefId.isEmpty() ? m_propFamilyName : m_propDefId;
    // Affects the next redo only; an object already placed is not touched here. When the lookup
    // fails, the former definition stays in use and the identifier is noted for the warning.
    if (auto refreshed = CommandContext::findPropDef(m_scene, identifier))
        m_propDef = refreshed;
    else
        CommandContext::notePropDefMissing(identifier);
}
