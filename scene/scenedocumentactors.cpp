// The scene's actors (SceneActorList): added, placed, cloned, moved, removed and redrawn.
#include "charactersheetlookup.h"
#include "contentpack.h"
#include "objectid.h"
#include "propinstance.h"
#include "qvector3.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenemodel.h"
#include "sceneplacement.h"
#include "stringconversion.h"

namespace {

QStringList generalTags(const PropInstance *prop)
{
    QStringList tags;
    if (prop->instanceData()) {
        for (const std::string &tag : prop->instanceData()->generaltags())
            tags.append(FromStdString(tag));
    }
    return tags;
}

// The model refuses an object under a number another holds, and an actor it refused would be
// nobody's to free: such an actor goes at once, said loudly (numbers replayed wrongly).
bool takesItsNumber(const SceneModel *model, PropInstance *actor)
{
    if (!model->placedObject(actor->uniqueId()))
        return true;
    qCritical("SceneActorList: object number %d is held by another object; the actor is not "
              "placed",
              actor->uniqueId());
    delete actor;
    return false;
}

} // namespace

SceneActorList::SceneActorList(SceneDocument &scene)
    : m_scene(scene)
    , m_model(scene.m_model)
{
}

PropInstance *SceneActorList::findActorById(const QString &id) const
{
    for (int row = 0; row < actorCount(); ++row) {
        PropInstance *actor = getActorAt(row);
        if (actor && actor->instanceData() && actor->instanceData()->has_idref()
            && FromStdString(actor->instanceData()->idref().id()) == id)
            return actor;
    }
    return nullptr;
}

namespace {

QList<PropInstance *> listedProps(const SceneModel *model, SceneModel::PropList list)
{
    QList<PropInstance *> props;
    const QList<int> &ids = model->propList(list);
    props.reserve(ids.size());
    for (const int id : ids) {
        // A prop is listed just before the model registers it.
        if (auto *prop = static_cast<PropInstance *>(model->placedObject(id)))
            props.append(prop);
    }
    return props;
}

} // namespace

QList<PropInstance *> SceneActorList::getInteractableProps() const
{
    return listedProps(m_model, SceneModel::PropList::Interactable);
}

QList<PropInstance *> SceneActorList::lightProps() const
{
    return listedProps(m_model, SceneModel::PropList::Lit);
}

PropInstance *SceneActorList::findInteractablePropById(const QString &id) const
{
    for (PropInstance *prop : getInteractableProps()) {
        if (!prop)
            continue;
        const QString propId = prop->instanceData() && prop->instanceData()->has_idref()
            ? FromStdString(prop->instanceData()->idref().id())
            : QString();
        if (propId == id)
            return prop;
    }
    return nullptr;
}

void SceneActorList::clearInteractableProps()
{
    QList<int> changed;
    for (PropInstance *prop : getInteractableProps()) {
        if (prop->instanceData())
            prop->instanceData()->clear_interactionroot();
        changed.append(prop->uniqueId());
    }
    m_model->clearPropList(SceneModel::PropList::Interactable);
    m_model->clearPropList(SceneModel::PropList::Lit);
    m_model->placedObjectsChanged(changed);
}

void SceneActorList::clearActors()
{
    // The rows go in one removal, and the actors after them: row by row cost closing a
    // large scene a fifth of its time.
    QList<PropInstance *> actors;
    QList<PlacedObject *> placed;
    actors.reserve(actorCount());
    for (int row = 0; row < actorCount(); ++row) {
        PropInstance *actor = getActorAt(row);
        actors.append(actor);
        placed.append(actor);
    }
    m_model->removePlacedObjects(placed);
    qDeleteAll(actors);
}

QString SceneActorList::actorLabel(const PropInstance *prop) const
{
    QString character;
    const ruravor::PropInstance *message = prop->instanceData();
    if (message && message->has_character_instance()) {
        const ruravor::CharacterInstance &instance = message->character_instance();
        character = FromStdString(instance.char_name());
        if (character.isEmpty() && instance.has_character_sheet_id()) {
            const QString sheet = FromStdString(instance.character_sheet_id());
            // Many actors share a sheet: read each one once.
            auto cached = sheetNames.constFind(sheet);
            if (cached == sheetNames.constEnd()) {
                const std::shared_ptr<const ruravor::Character> loaded =
                    sharedCharacterSheetByName(sheet);
                cached = sheetNames.insert(sheet,
                                           loaded ? FromStdString(loaded->char_name()) : QString());
            }
            character = *cached;
        }
    }
    // The name the definition gives every prop it draws (the actor icon's, a spawner's) is the
    // editor's, not the actor's: an actor goes by its character and the name the user gave it.
    QString given = prop->displayName();
    if (given == prop->familyName() || given == prop->definitionName())
        given.clear();
    if (!character.isEmpty() && !given.isEmpty() && given != character)
        return QStringLiteral("%1 : %2").arg(character, given);
    if (!character.isEmpty())
        return character;
    if (!given.isEmpty())
        return given;
    // Nobody named it: a player's spawn is what its definition calls it.
    return prop->isPlayerSpawner() ? prop->definitionName() : QStringLiteral("New Actor");
}

PropInstance *SceneActorList::addActor(const QVector3 &position, ruravor::PropDef *definition,
                                       const ruravor::PropInstance *message,
                                       const ruravor::CharacterInstance *characterInstance)
{
    return placeActor(position, definition, message, nullptr, characterInstance);
}

PropInstance *SceneActorList::addTakenActor(const QVector3 &position, ruravor::PropDef *definition,
                                            ruravor::PropInstance *message)
{
    return placeActor(position, definition, message, message, nullptr);
}

PropInstance *SceneActorList::placeActor(const QVector3 &position, ruravor::PropDef *definition,
                                         const ruravor::PropInstance *message,
                                         ruravor::PropInstance *taken,
                                         const ruravor::CharacterInstance *characterInstance)
{
    const ruravor::PropDef *used = definition ? definition : m_scene.m_libraries->playerIcon();
    if (!used) {
        // Callers refuse before this; without a definition no actor can be drawn.
        qWarning("No actor definition: the player icon definition is missing");
        return nullptr;
    }
    // The stored name as keepStoredName reads it, kept before a take empties the message.
    ruravor::PropInstance storedName;
    if (taken && taken->character_instance().has_char_name())
        storedName.mutable_character_instance()->set_char_name(
            taken->character_instance().char_name());
    const QString packId = m_scene.activePackId();
    PropInstance::PropDefPtr shared;
    if (m_scene.loadDefinitions) {
        PropInstance::PropDefPtr &loaded = (*m_scene.loadDefinitions)[used];
        if (!loaded)
            loaded = PropInstance::sharedPropDef(used);
        shared = loaded;
    } else {
        shared = PropInstance::sharedPropDef(used);
    }
    auto *actor = taken
        ? new PropInstance(shared, packId, taken, PropInstance::TakeStored(), true, true,
                           PlacementIn(m_scene, false))
        : new PropInstance(shared, packId, message, true, true, characterInstance, QString(),
                           PlacementIn(m_scene, !message && !characterInstance));
    if (!takesItsNumber(m_model, actor))
        return nullptr;
    if (message && actor->instanceData())
        actor->keepStoredName(taken ? storedName : *message);
    actor->setGridPoint(position);
    // The actor is new and holds no tag yet: there is nothing to remove first.
    m_scene.m_names.updateTagRefs({}, generalTags(actor), actor->instanceData(),
                                  SceneNameUser::object(actor->uniqueId()));
    // The map view shows it as the model tells.
    m_model->addPlacedObject(actor);
    return actor;
}

PropInstance *SceneActorList::cloneActor(PropInstance *source, bool keepIdentifiers)
{
    if (!source)
        return nullptr;
    PropInstance *copy = source->clone(keepIdentifiers, true);
    if (!copy)
        return nullptr;
    // A restored actor takes its number before its tags count under it.
    if (keepIdentifiers)
        copy->setUniqueId(source->uniqueId());
    if (!takesItsNumber(m_model, copy))
        return nullptr;
    const QStringList tags = generalTags(copy);
    m_scene.m_names.updateTagRefs(tags, tags, copy->instanceData(),
                                  SceneNameUser::object(copy->uniqueId()));
    m_model->addPlacedObject(copy);
    return copy;
}

void SceneActorList::moveActorRow(PropInstance *actor, int row)
{
    if (!actor || actor->sceneModel() != m_model || row < 0 || row >= actorCount())
        return;
    m_model->moveObject(SceneObjectKind::PlacedObject, actor->uniqueId(), row);
}

int SceneActorList::actorPosition(const PropInstance *actor) const
{
    if (!actor || actor->sceneModel() != m_model)
        return -1;
    return m_model->position(SceneObjectKind::PlacedObject, actor->uniqueId());
}

void SceneActorList::removeActor(PropInstance *actor)
{
    if (!actor)
        return;
    // The map and the docks let go of it as the model tells them.
    m_model->removePlacedObject(actor);
    detachActor(actor);
    delete actor;
}

void SceneActorList::detachActor(PropInstance *actor)
{
    removeInteractableProp(actor);
    m_scene.m_names.updateTagRefs(generalTags(actor), {}, nullptr,
                                  SceneNameUser::object(actor->uniqueId()));
}

void SceneActorList::attachActor(PropInstance *actor)
{
    m_scene.m_names.updateTagRefs({}, generalTags(actor), actor->instanceData(),
                                  SceneNameUser::object(actor->uniqueId()));
    updateActorAppearance(actor);
}

void SceneActorList::updateActorAppearance(PropInstance *prop)
{
    if (!prop || !prop->instanceData())
        return;
    // The map view draws an interactive actor's warning badge from its data.
    const bool interactive = prop->instanceData()->has_interactionroot();
    const bool listed = m_model->isListed(SceneModel::PropList::Interactable, prop->uniqueId());
    m_model->setListed(SceneModel::PropList::Interactable, prop->uniqueId(), interactive);
    if (!listed && interactive) {
        if (!prop->instanceData()->has_idref())
            prop->instanceData()->mutable_idref()->set_id(
                ToStdString(ObjectIdGenerator::instance()->newHexId()));
    }
    // Scene Contents shows or hides its row, and the view the badge, as the model tells.
    if (listed != interactive && prop->sceneModel() == m_model)
        m_model->placedObjectChanged(prop->uniqueId());
    if (prop->instanceData()->has_light())
        m_model->setListed(SceneModel::PropList::Lit, prop->uniqueId(), true);
}

void SceneActorList::removeInteractableProp(PropInstance *prop)
{
    if (!prop)
        return;
    m_model->setListed(SceneModel::PropList::Interactable, prop->uniqueId(), false);
    m_model->setListed(SceneModel::PropList::Lit, prop->uniqueId(), false);
}

void SceneActorList::forgetMapProps(const QSet<PropInstance *> &props,
                                    const QHash<int, QStringList> &tags)
{
    // The model let go of the registered ones already.
    for (PropInstance *prop : props)
        removeInteractableProp(prop);

    if (tags.isEmpty())
        return;
    // A tag nothing refers to any more goes, as removeTagRefs does it, all in one signal.
    QList<QPair<QString, SceneNameUser>> uses;
    for (auto owner = tags.cbegin(); owner != tags.cend(); ++owner) {
        for (const QString &tag : owner.value())
            uses.append({ tag, SceneNameUser::object(owner.key()) });
    }
    m_model->removeTagUses(uses);
}
