#include "placedobject.h"

#include "charactersheetlookup.h"
#include "imagegeometry.h"
#include "objectid.h"
#include "propgrid.h"
#include "scenemodel.h"
#include "uniqueids.h"

#include <QDebug>

namespace {

std::string newIdRef()
{
    return ObjectIdGenerator::instance()->newHexIdStd();
}

} // namespace

PlacedObject::PlacedObject(PropDefPtr def, const QString &packId,
                           const ruravor::PropInstance *stored, ruravor::PropInstance *taken,
                           bool keepIdRef, bool actor,
                           const ruravor::CharacterInstance *characterInstance,
                           const QString &definitionId, const Placement &placement,
                           const QString &family)
{
    if (!isPlaceable(def.get())) {
        // A definition without views cannot be drawn or saved sensibly: treat it as missing.
        qDebug() << "ERROR: MISSING PROPDEF!!!";
        return;
    }
    propDef = std::move(def);
    contentPackId = packId;
    familyName = family.isNull() ? GetPropFamilyName(propDef.get()) : family;
    displayName = definitionName();
    isActor = actor;
    construct(stored, taken, keepIdRef, characterInstance, definitionId, placement);
}

PlacedObject::~PlacedObject()
{
    // However it goes, the model never keeps a freed object to be found by its number.
    if (m_model)
        m_model->forget(this);
    delete instanceData;
}

bool PlacedObject::isPlaceable(const ruravor::PropDef *def)
{
    return def && def->views_size() > 0 && PropGridFault(*def).isEmpty();
}

int PlacedObject::editorLayer(const ruravor::PropDef &def, bool actor)
{
    if (actor)
        return ruravor::MAPLAYER_CHARACTERS;
    const int layer = def.maplayer();
    if (layer == ruravor::MAPLAYER_CHARACTERS || layer == ruravor::MAPLAYER_REGIONS
        || layer == ruravor::MAPLAYER_PATHS)
        return ruravor::MAPLAYER_PROPS;
    return layer;
}

PlacedObject::PropDefPtr PlacedObject::sharedPropDef(const ruravor::PropDef *def)
{
    return def ? std::make_shared<const ruravor::PropDef>(*def) : nullptr;
}

void PlacedObject::construct(const ruravor::PropInstance *stored, ruravor::PropInstance *taken,
                             bool keepIdRef, const ruravor::CharacterInstance *characterInstance,
                             const QString &definitionId, const Placement &placement)
{
    const ruravor::PropDef *spawner = placement.playerSpawner;
    isPlayerSpawner = spawner && spawner->ui_name() == propDef->ui_name();
    orientation = ruravor::ORIENTATION_S;
    mapLayer = editorLayer(*propDef, isActor);

    if (!stored) {
        // A new object names its definition by identifier, never by its image's family.
        propDefId = definitionId;
        if (propDefId.isEmpty() && isActor)
            propDefId =
                QLatin1String(isPlayerSpawner ? PlayerSpawnerPropDefId : PlayerIconPropDefId);
        if (propDefId.isEmpty())
            propDefId = familyName;
        instanceData = new ruravor::PropInstance;
        instanceData->set_name(propDefId.toStdString());
        instanceData->set_orientation(ruravor::ORIENTATION_S);
        writeLod(0);
        if (isActor) {
            QString nameToCheck;
            if (!characterInstance) {
                ruravor::CharacterInstance *character = instanceData->mutable_character_instance();
                if (!placement.firstTeam.isEmpty())
                    character->set_team_id(placement.firstTeam.toStdString());
                nameToCheck = QString::fromStdString(character->char_name());
            } else {
                nameToCheck = QString::fromStdString(characterInstance->char_name());
                instanceData->mutable_character_instance()->MergeFrom(*characterInstance);
            }
            applyActorNaming(nameToCheck);
            if (isPlayerSpawner) {
                instanceData->mutable_character_instance()->set_pc_spawn_number(0);
                instanceData->mutable_character_instance()->set_enabled_at_start(true);
            }
        }
        if (!keepIdRef || isActor || instanceData->has_interactionroot())
            instanceData->mutable_idref()->set_id(newIdRef());
        for (const ruravor::CustomProperty &property : propDef->properties())
            *instanceData->add_properties() = property;
    } else {
        if (taken) {
            instanceData = new ruravor::PropInstance;
            instanceData->Swap(taken);
        } else {
            instanceData = new ruravor::PropInstance(*stored);
        }
        propDefId = QString::fromStdString(instanceData->name());
        const ruravor::Vector &point = instanceData->gridpoint();
        position = QVector3(point.x(), point.y(), point.z());
        orientation = instanceData->orientation();
        writeLod(instanceData->lod());
        if (isActor) {
            applyActorNaming(
                QString::fromStdString(instanceData->mutable_character_instance()->char_name()));
        }
        if (!keepIdRef) {
            instanceData->mutable_idref()->set_id(newIdRef());
        } else if (!instanceData->has_idref() && (isActor || instanceData->has_interactionroot())) {
            instanceData->mutable_idref()->set_id(newIdRef());
        }
        if (instanceData->has_displayname())
            displayName = QString::fromStdString(instanceData->displayname());
    }

    if (isActor) {
        ruravor::CharacterInstance *character = instanceData->mutable_character_instance();
        if (isPlayerSpawner) {
            if (!character->has_character_mod() || !character->character_mod().has_archetypename())
                character->mutable_character_mod()->set_archetypename("Player");
        } else if (spawner) {
            // Without the spawner definition nobody can tell spawns apart: keep what is stored.
            character->set_pc_spawn_number(-1);
        }
    }

    // A stored orientation stays as the file has it, even without a view of its own: only what
    // is drawn falls back, so an unchanged save writes it back unchanged.
    propView = stored ? keptOrientationView() : getPropViewForOrientation(orientation);
    uniqueId = NextUniqueId();
}

void PlacedObject::applyActorNaming(const QString &nameToCheck)
{
    if (!nameToCheck.isEmpty())
        return;
    ruravor::CharacterInstance *character = instanceData->mutable_character_instance();
    if (character->has_character_sheet_id()) {
        const std::shared_ptr<const ruravor::Character> sheet =
            sharedCharacterSheetByName(QString::fromStdString(character->character_sheet_id()));
        if (sheet && sheet->has_char_name() && !sheet->char_name().empty())
            return;
    }
    character->set_char_name("New Actor");
}

void PlacedObject::writeOrientation(int value)
{
    orientation = value;
    if (instanceData && ruravor::Orientation_IsValid(value))
        instanceData->set_orientation(static_cast<ruravor::Orientation>(value));
}

void PlacedObject::writeLod(int level)
{
    lod = level;
    if (instanceData)
        instanceData->set_lod(level);
}

void PlacedObject::keepStoredName(const ruravor::PropInstance &stored)
{
    const ruravor::CharacterInstance &before = stored.character_instance();
    if (!before.char_name().empty() || !instanceData->has_character_instance())
        return;
    ruravor::CharacterInstance *after = instanceData->mutable_character_instance();
    if (before.has_char_name())
        after->set_char_name(std::string());
    else
        after->clear_char_name();
}

void PlacedObject::setUniqueId(int id)
{
    SceneModel::setUniqueId(this, id);
}

void PlacedObject::setGridPoint(const QVector3 &value)
{
    position = value;
    if (!instanceData)
        return;
    ruravor::Vector *point = instanceData->mutable_gridpoint();
    point->set_x(float(value.x));
    point->set_y(float(value.y));
    point->set_z(float(value.z));
}

bool PlacedObject::turnTo(int value)
{
    if (!instanceData || !ruravor::Orientation_IsValid(value))
        return false;
    if (value != orientation) {
        writeOrientation(value);
        propView = getPropViewForOrientation(value);
    }
    return true;
}

int PlacedObject::orientationFor(int wanted) const
{
    if (!instanceData || !ruravor::Orientation_IsValid(wanted) || wanted == orientation)
        return orientation;
    const ruravor::PropView *view = viewShownFor(wanted);
    return view ? int(view->orientation()) : wanted;
}

bool PlacedObject::turnBackTo(int value)
{
    if (!instanceData || !ruravor::Orientation_IsValid(value))
        return false;
    writeOrientation(value);
    propView = keptOrientationView();
    return true;
}

bool PlacedObject::replacePropDef(PropDefPtr def)
{
    if (!instanceData || !isPlaceable(def.get()))
        return false;
    propDef = std::move(def);
    familyName = GetPropFamilyName(propDef.get());
    propView = keptOrientationView();
    mapLayer = editorLayer(*propDef, isActor);
    return true;
}

void PlacedObject::setPropDefId(const QString &identifier)
{
    if (!instanceData)
        return;
    propDefId = identifier;
    instanceData->set_name(identifier.toStdString());
}

const ruravor::PropView *PlacedObject::viewShownFor(int wanted) const
{
    return viewShownFor(propDef.get(), wanted);
}

const ruravor::PropView *PlacedObject::viewShownFor(const ruravor::PropDef *propDef, int wanted)
{
    if (!isPlaceable(propDef))
        return nullptr;
    for (const ruravor::PropView &view : propDef->views()) {
        if (view.orientation() == wanted)
            return &view;
    }
    int opposite = 2;
    switch (wanted) {
    case 0:
        opposite = 2;
        break;
    case 1:
        opposite = 3;
        break;
    case 2:
        opposite = 0;
        break;
    case 3:
        opposite = 1;
        break;
    }
    for (const ruravor::PropView &view : propDef->views()) {
        if (view.orientation() == opposite)
            return &view;
    }
    return &propDef->views(0);
}

ruravor::PropView PlacedObject::keptOrientationView() const
{
    const ruravor::PropView *view = viewShownFor(orientation);
    return view ? *view : ruravor::PropView();
}

ruravor::PropView PlacedObject::getPropViewForOrientation(int wanted)
{
    const ruravor::PropView *view = viewShownFor(wanted);
    if (!view)
        return ruravor::PropView();
    if (view->orientation() != wanted)
        writeOrientation(view->orientation());
    return *view;
}

QStringList PlacedObject::getTags() const
{
    QStringList tags;
    if (instanceData) {
        for (const std::string &tag : instanceData->generaltags())
            tags.append(QString::fromStdString(tag));
    }
    return tags;
}

QString PlacedObject::definitionName() const
{
    const QString name = propDef ? QString::fromStdString(propDef->ui_name()) : QString();
    return name.isEmpty() ? familyName : name;
}

bool PlacedObject::getFxScript() const
{
    if (!propDef)
        return false;
    for (const ruravor::CustomProperty &property : propDef->properties()) {
        if (property.property_id() == "fxScript")
            return true;
    }
    return false;
}

QPair<int, int> PlacedObject::getFootprintSize() const
{
    if (!propView.has_grid_data())
        return { 0, 0 };
    return { propView.grid_data().width(), propView.grid_data().depth() };
}
