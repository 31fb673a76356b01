#include "charactersheetlookup.h"
#include "contentpack.h"
#include "editorcontext.h"
#include "mapview.h"
#include "objectid.h"
#include "patrolroute.h"
#include "propertybrowser/qvector3.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "sceneregion.h"
#include "stringconversion.h"
#include "tile.h"

#include <algorithm>
#include <functional>

#include <QGraphicsScene>
#include <QIcon>
#include <QStandardItem>

namespace {

QIcon spawnerIcon(const PropInstance *prop)
{
    return SceneDocument::rowIcon(
        prop->isPlayerSpawner ? QStringLiteral(":/images/resources/system_playerspawner.png")
                              : QStringLiteral(":/images/resources/system_actorspawner.png"));
}

QStandardItem *actorRow(const QString &label, PropInstance *actor, bool acceptsDrops)
{
    auto *row = new QStandardItem(spawnerIcon(actor), label);
    // One flags value, set once.
    Qt::ItemFlags flags = (row->flags() | Qt::ItemIsSelectable)
        & ~(Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    if (acceptsDrops)
        flags |= Qt::ItemIsDropEnabled;
    row->setFlags(flags);
    row->setData(QVariant::fromValue(static_cast<void *>(actor)), SceneDocument::ObjectRole);
    row->setData(int(SceneDataKind::Actor), SceneDocument::KindRole);
    row->setData(1, SceneDocument::ObjectRowRole);
    return row;
}

QStringList generalTags(const PropInstance *prop)
{
    QStringList tags;
    if (prop->instanceData) {
        for (const std::string &tag : prop->instanceData->generaltags())
            tags.append(FromStdString(tag));
    }
    return tags;
}

} // namespace

PropInstance *SceneDocument::findActorById(const QString &id) const
{
    for (int row = 0; row < actorsGroup->rowCount(); ++row) {
        PropInstance *actor = getActorAt(row);
        if (actor && actor->instanceData && actor->instanceData->has_idref()
            && FromStdString(actor->instanceData->idref().id()) == id)
            return actor;
    }
    return nullptr;
}

PropInstance *SceneDocument::findInteractablePropById(const QString &id) const
{
    for (PropInstance *prop : interactableProps) {
        if (!prop)
            continue;
        const QString propId = prop->instanceData && prop->instanceData->has_idref()
            ? FromStdString(prop->instanceData->idref().id())
            : QString();
        if (propId == id)
            return prop;
    }
    return nullptr;
}

void SceneDocument::clearInteractableProps()
{
    for (int i = int(interactableProps.size()) - 1; i >= 0; --i) {
        PropInstance *prop = interactableProps.at(i);
        if (prop->interactableRow) {
            interactablePropsGroup->removeRow(prop->interactableRow->row());
            prop->interactableRow = nullptr;
        }
        if (prop->instanceData)
            prop->instanceData->clear_interactionroot();
        interactableProps.removeAt(i);
    }
    lightProps.clear();
}

void SceneDocument::clearActors()
{
    // The rows go in one removal, and the actors after them: row by row cost closing a
    // large scene a fifth of its time.
    QList<PropInstance *> actors;
    QList<PlacedObject *> placed;
    actors.reserve(actorsGroup->rowCount());
    for (int row = 0; row < actorsGroup->rowCount(); ++row) {
        PropInstance *actor = getActorAt(row);
        actors.append(actor);
        placed.append(actor);
    }
    m_model->removePlacedObjects(placed);
    removeAllRows(actorsGroup);
    for (PropInstance *actor : std::as_const(actors)) {
        if (actor)
            actor->contentsRow = nullptr;
        delete actor;
    }
}

QString SceneDocument::actorLabel(const PropInstance *prop)
{
    QString character;
    const ruravor::PropInstance *message = prop->instanceData;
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
        if (character.isEmpty())
            character = QStringLiteral("New Actor");
    }
    // An actor drawn with the editor's actor icon is named after the icon (its family or its
    // title) until the user names it: that name is the editor's, and the actor goes by its
    // character alone.
    if (playerIconPropDef && prop->propDef
        && prop->propDef->ui_name() == playerIconPropDef->ui_name()
        && (prop->displayName == prop->familyName
            || prop->displayName == FromStdString(playerIconPropDef->ui_name())))
        return character;
    return QStringLiteral("%1 : %2").arg(character, prop->displayName);
}

void SceneDocument::relabelContents()
{
    // Character sheets may have been edited since their names were read.
    sheetNames.clear();
    auto relabel = [](QStandardItem *row, const QString &label) {
        if (row && row->text() != label)
            row->setText(label);
    };
    for (int row = 0; row < actorsGroup->rowCount(); ++row) {
        if (PropInstance *actor = getActorAt(row))
            relabel(actorsGroup->child(row), actorLabel(actor));
    }
    for (PropInstance *prop : std::as_const(interactableProps)) {
        if (prop && prop->instanceData)
            relabel(prop->interactableRow,
                    prop->instanceData->has_character_instance() ? actorLabel(prop)
                                                                 : prop->displayName);
    }
    for (int row = 0; row < regionsGroup->rowCount(); ++row) {
        if (SceneRegion *region = getRegionAt(row))
            relabel(regionsGroup->child(row), region->name);
    }
    for (int row = 0; row < pathsGroup->rowCount(); ++row) {
        if (PatrolRoute *route = getPatrolRouteAt(row))
            relabel(pathsGroup->child(row), route->name);
    }
}

PropInstance *SceneDocument::addActor(const QVector3 &position, ruravor::PropDef *definition,
                                      const ruravor::PropInstance *message,
                                      const ruravor::CharacterInstance *characterInstance)
{
    return placeActor(position, definition, message, nullptr, characterInstance);
}

PropInstance *SceneDocument::addTakenActor(const QVector3 &position, ruravor::PropDef *definition,
                                           ruravor::PropInstance *message)
{
    return placeActor(position, definition, message, message, nullptr);
}

PropInstance *SceneDocument::placeActor(const QVector3 &position, ruravor::PropDef *definition,
                                        const ruravor::PropInstance *message,
                                        ruravor::PropInstance *taken,
                                        const ruravor::CharacterInstance *characterInstance)
{
    const ruravor::PropDef *used = definition ? definition : playerIconPropDef;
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
    const QString packId = EditorContext::instance()->activeProjectId();
    PropInstance::PropDefPtr shared;
    if (loadDefinitions) {
        PropInstance::PropDefPtr &loaded = (*loadDefinitions)[used];
        if (!loaded)
            loaded = PropInstance::sharedPropDef(used);
        shared = loaded;
    } else {
        shared = PropInstance::sharedPropDef(used);
    }
    auto *actor = taken
        ? new PropInstance(shared, packId, taken, PropInstance::TakeStored(), true, true)
        : new PropInstance(shared, packId, message, true, true, characterInstance);
    if (message && actor->instanceData)
        actor->keepStoredName(taken ? storedName : *message);
    actor->setGridPoint(position);
    actor->contentsRow = actorRow(actorLabel(actor), actor, false);
    // The row is new and holds no tag yet: there is nothing to remove first.
    updateTagRefs({}, generalTags(actor), actor->instanceData,
                  SceneNameUser::object(actor->uniqueId), QString());
    actorsGroup->appendRow(actor->contentsRow);
    m_model->addPlacedObject(actor);
    // Shown on the view with its overdraw mode.
    placeActorsOnMapView(mapView, actor, true);
    return actor;
}

PropInstance *SceneDocument::cloneActor(PropInstance *source, bool keepIdentifiers)
{
    if (!source)
        return nullptr;
    PropInstance *copy = source->clone(keepIdentifiers, true);
    if (!copy)
        return nullptr;
    // A restored actor takes its number before its tags count under it.
    if (keepIdentifiers)
        copy->setUniqueId(source->uniqueId);
    copy->contentsRow = actorRow(actorLabel(copy), copy, true);
    const QStringList tags = generalTags(copy);
    updateTagRefs(tags, tags, copy->instanceData, SceneNameUser::object(copy->uniqueId), QString());
    actorsGroup->appendRow(copy->contentsRow);
    m_model->addPlacedObject(copy);
    placeActorsOnMapView(mapView, copy, true);
    return copy;
}

void SceneDocument::moveActorRow(PropInstance *actor, int row)
{
    if (!actor || !actor->contentsRow || actor->contentsRow->parent() != actorsGroup || row < 0
        || row >= actorsGroup->rowCount() || row == actor->contentsRow->row())
        return;
    const QList<QStandardItem *> taken = actorsGroup->takeRow(actor->contentsRow->row());
    actorsGroup->insertRow(row, taken);
}

void SceneDocument::removeActor(PropInstance *actor)
{
    if (!actor)
        return;
    // The map and the docks let go of it as the model tells them.
    m_model->removePlacedObject(actor);
    EditorContext::instance()->clearPropertyBrowser();
    detachActor(actor);
    delete actor;
    placeActorsOnMapView(mapView, nullptr, true);
}

void SceneDocument::detachActor(PropInstance *actor)
{
    removeInteractableProp(actor);
    updateTagRefs(generalTags(actor), {}, nullptr, SceneNameUser::object(actor->uniqueId),
                  QString());
    if (actor->contentsRow) {
        actorsGroup->removeRow(actor->contentsRow->row());
        actor->contentsRow = nullptr;
    }
}

void SceneDocument::attachActor(PropInstance *actor, int place)
{
    actor->contentsRow = actorRow(actorLabel(actor), actor, true);
    updateTagRefs({}, generalTags(actor), actor->instanceData,
                  SceneNameUser::object(actor->uniqueId), QString());
    if (place >= 0 && place <= actorsGroup->rowCount())
        actorsGroup->insertRow(place, actor->contentsRow);
    else
        actorsGroup->appendRow(actor->contentsRow);
    updateActorAppearance(actor);
}

int SceneDocument::actorPlace(const PropInstance *actor) const
{
    return actor && actor->contentsRow && actor->contentsRow->parent() == actorsGroup
        ? actor->contentsRow->row()
        : -1;
}

void SceneDocument::addActorsToMapView(MapView *view)
{
    placeActorsOnMapView(view, nullptr, false);
}

void SceneDocument::placeActorsOnMapView(MapView *view, const PropInstance *changed,
                                         bool onlyChanged)
{
    if (!view)
        return;
    for (int row = 0; row < actorsGroup->rowCount(); ++row) {
        PropInstance *actor = getActorAt(row);
        if (!actor)
            continue;
        // Placing an actor that already stands on this view draws it again in the same place:
        // adding or removing one actor leaves the others as they are.
        if (onlyChanged && actor != changed && actor->mapView == view && view->mapScene
            && actor->shownTile() && actor->shownTile()->scene() == view->mapScene)
            continue;
        view->showTile(actor);
        actor->setPosition(actor->position, true);
        actor->setOrientation(actor->orientation);
    }
}

void SceneDocument::updateActorAppearance(PropInstance *prop)
{
    if (!prop || !prop->instanceData)
        return;
    const bool interactive = prop->instanceData->has_interactionroot();
    if (prop->shownTile())
        prop->shownTile()->setWarningBadgeVisible(interactive);
    const bool listed = interactableProps.contains(prop);
    if (listed && !interactive) {
        interactableProps.removeOne(prop);
        if (prop->interactableRow) {
            interactablePropsGroup->removeRow(prop->interactableRow->row());
            prop->interactableRow = nullptr;
        }
    } else if (!listed && interactive) {
        interactableProps.append(prop);
        if (!prop->instanceData->has_idref())
            prop->instanceData->mutable_idref()->set_id(
                ToStdString(ObjectIdGenerator::instance()->newHexId()));
        const QString text =
            prop->instanceData->has_character_instance() ? actorLabel(prop) : prop->displayName;
        QIcon icon;
        if (prop->propDef && prop->propDef->views_size() > 0) {
            icon = QIcon(ContentPack::getThumbnail(
                EditorContext::instance()->activeProjectPath(),
                FromStdString(prop->propDef->views(0).texture().filename()), false, false, 200));
        } else if (prop->isActor || prop->isPlayerSpawner) {
            icon = spawnerIcon(prop);
        } else {
            icon =
                SceneDocument::rowIcon(QStringLiteral(":/images/resources/ed_visibility_prop.png"));
        }
        auto *row = new QStandardItem(icon, text);
        row->setEditable(false);
        row->setSelectable(true);
        row->setDragEnabled(false);
        row->setDropEnabled(false);
        row->setData(QVariant::fromValue(static_cast<void *>(prop)), ObjectRole);
        row->setData(int(SceneDataKind::InteractableProp), KindRole);
        row->setData(1, ObjectRowRole);
        prop->interactableRow = row;
        interactablePropsGroup->appendRow(row);
    }
    if (prop->instanceData->has_light() && !lightProps.contains(prop))
        lightProps.append(prop);
}

void SceneDocument::removeInteractableProp(PropInstance *prop)
{
    if (!prop)
        return;
    if (interactableProps.removeOne(prop) && prop->interactableRow) {
        interactablePropsGroup->removeRow(prop->interactableRow->row());
        prop->interactableRow = nullptr;
    }
    lightProps.removeOne(prop);
}

void SceneDocument::forgetMapProps(const QSet<PropInstance *> &props,
                                   const QHash<int, QStringList> &tags)
{
    QList<int> interactableRows;
    interactableProps.removeIf([&](PropInstance *prop) {
        if (!props.contains(prop))
            return false;
        if (prop->interactableRow) {
            interactableRows.append(prop->interactableRow->row());
            prop->interactableRow = nullptr;
        }
        return true;
    });
    removeRowsOf(interactablePropsGroup, interactableRows);
    lightProps.removeIf([&](PropInstance *prop) { return props.contains(prop); });

    if (tags.isEmpty())
        return;
    // A tag nothing refers to any more loses its row, as removeTagRefs does it.
    SceneNameUses &uses = m_model->nameUses();
    QSet<QString> emptied;
    for (auto owner = tags.cbegin(); owner != tags.cend(); ++owner) {
        for (const QString &tag : owner.value()) {
            if (!tag.isEmpty()
                && uses.remove(SceneNameKind::Tag, tag, SceneNameUser::object(owner.key())))
                emptied.insert(tag);
        }
    }
    QList<int> tagRows;
    for (int row = 0; row < tagsGroup->rowCount() && !emptied.isEmpty(); ++row) {
        if (emptied.remove(getTagAt(row)))
            tagRows.append(row);
    }
    removeRowsOf(tagsGroup, tagRows);
}

void SceneDocument::removeRowsOf(QStandardItem *group, QList<int> rows)
{
    if (!group)
        return;
    // From the bottom up, each run of neighbouring rows at once.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype end = i + 1;
        while (end < rows.size() && rows.at(end) == rows.at(end - 1) - 1)
            ++end;
        group->removeRows(rows.at(end - 1), int(end - i));
        i = end;
    }
}
