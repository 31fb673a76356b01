/*
 * Keeps one placed prop or actor as editor state beside the protobuf message that stores it. The
 * constructor fills both from a stored instance or makes them new from a definition, and the
 * setters then write member and message together. The view is a copy chosen by viewShownFor, which
 * falls back to another orientation where the wanted one has no view. turnTo stores that fallback,
 * while loading and turnBackTo keep the orientation they were given. An object whose definition
 * cannot be placed has no instance data, and moving or turning it checks for that.
 */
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
        // The object stays without instance data and takes no number from NextUniqueId.
        return;
    }
    m_propDef = std::move(def);
    m_contentPackId = packId;
    // Only a null family is looked up; an empty one that is not null is taken as given.
    m_familyName = family.isNull() ? GetPropFamilyName(m_propDef.get()) : family;
    // definitionName falls back to the family name, so that has to be set first.
    m_displayName = definitionName();
    m_isActor = actor;
    construct(stored, taken, keepIdRef, characterInstance, definitionId, placement);
}

PlacedObject::~PlacedObject()
{
    // However it goes, the model never keeps a freed object to be found by its number.
    if (m_model)
        m_model->forget(this);
    delete m_instanceData;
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
    // A prop whose definition claims one of these layers is put with the props; the characters
    // layer is given to actors only.
    if (layer == ruravor::MAPLAYER_CHARACTERS || layer == ruravor::MAPLAYER_REGIONS
        || layer == ruravor::MAPLAYER_PATHS)
        return ruravor::MAPLAYER_PROPS;
    return layer;
}

PlacedObject::PropDefPtr PlacedObject::sharedPropDef(const ruravor::PropDef *def)
{
    // A copy, so the result does not depend on how long the caller's definition lives.
    return def ? std::make_shared<const ruravor::PropDef>(*def) : nullptr;
}

void PlacedObject::construct(const ruravor::PropInstance *stored, ruravor::PropInstance *taken,
                             bool keepIdRef, const ruravor::CharacterInstance *characterInstance,
                             const QString &definitionId, const Placement &placement)
{
    const ruravor::PropDef *spawner = placement.playerSpawner;
    // Names are compared, not pointers, so another copy of the spawner definition counts too.
    // Without a spawner definition no object counts as one.
    m_isPlayerSpawner = spawner && spawner->ui_name() == m_propDef->ui_name();
    m_orientation = ruravor::ORIENTATION_S;
    m_mapLayer = editorLayer(*m_propDef, m_isActor);

    if (!stored) {
        // A new object names its definition by identifier, never by its image's family.
        m_propDefId = definitionId;
        if (m_propDefId.isEmpty() && m_isActor)
            m_propDefId =
                QLatin1String(m_isPlayerSpawner ? PlayerSpawnerPropDefId : PlayerIconPropDefId);
        if (m_propDefId.isEmpty())
            m_propDefId = m_familyName;
        m_instanceData = new ruravor::PropInstance;
        m_instanceData->set_name(m_propDefId.toStdString());
        m_instanceData->set_orientation(ruravor::ORIENTATION_S);
        writeLod(0);
        if (m_isActor) {
            QString nameToCheck;
            if (!characterInstance) {
                ruravor::CharacterInstance *character =
                    m_instanceData->mutable_character_instance();
                // The first team is a default for a character made here; one that was passed in
                // keeps its own team.
                if (!placement.firstTeam.isEmpty())
                    character->set_team_id(placement.firstTeam.toStdString());
                nameToCheck = QString::fromStdString(character->char_name());
            } else {
                nameToCheck = QString::fromStdString(characterInstance->char_name());
                m_instanceData->mutable_character_instance()->MergeFrom(*characterInstance);
            }
            applyActorNaming(nameToCheck);
            // Runs after the merge, so a new spawner gets these values whatever the passed
            // character held.
            if (m_isPlayerSpawner) {
                m_instanceData->mutable_character_instance()->set_pc_spawn_number(0);
                m_instanceData->mutable_character_instance()->set_enabled_at_start(true);
            }
        }
        // keepIdRef can leave a new prop without an id, but an actor gets one regardless.
        if (!keepIdRef || m_isActor || m_instanceData->has_interactionroot())
            m_instanceData->mutable_idref()->set_id(newIdRef());
        for (const ruravor::CustomProperty &property : m_propDef->properties())
            *m_instanceData->add_properties() = property;
    } else {
        // Swap takes the content without copying it and leaves taken empty. As stored may be that
        // same message, everything below reads m_instanceData, and stored is only tested for null
        // from here on.
        if (taken) {
            m_instanceData = new ruravor::PropInstance;
            m_instanceData->Swap(taken);
        } else {
            m_instanceData = new ruravor::PropInstance(*stored);
        }
        m_propDefId = QString::fromStdString(m_instanceData->name());
        const ruravor::Vector &point = m_instanceData->gridpoint();
        m_position = QVector3(point.x(), point.y(), point.z());
        m_orientation = m_instanceData->orientation();
        writeLod(m_instanceData->lod());
        if (m_isActor) {
            // mutable_character_instance adds an empty character where the file had none, and
            // applyActorNaming may write a name into it; keepStoredName can take that name back.
            applyActorNaming(
                QString::fromStdString(m_instanceData->mutable_character_instance()->char_name()));
        }
        // Without keepIdRef the stored id is replaced, so that a copy does not share it with its
        // source. With it a stored id stays, and one is made only where an actor or an object with
        // an interaction root has none.
        if (!keepIdRef) {
            m_instanceData->mutable_idref()->set_id(newIdRef());
        } else if (!m_instanceData->has_idref()
                   && (m_isActor || m_instanceData->has_interactionroot())) {
            m_instanceData->mutable_idref()->set_id(newIdRef());
        }
        // A stored display name wins over the definition's name, even when it is empty.
        if (m_instanceData->has_displayname())
            m_displayName = QString::fromStdString(m_instanceData->displayname());
    }

    if (m_isActor) {
        ruravor::CharacterInstance *character = m_instanceData->mutable_character_instance();
        if (m_isPlayerSpawner) {
            // Only a missing archetype is filled in; a stored one stays.
            if (!character->has_character_mod() || !character->character_mod().has_archetypename())
                character->mutable_character_mod()->set_archetypename("Player");
        } else if (spawner) {
            // Without the spawner definition nobody can tell spawns apart: keep what is stored.
            character->set_pc_spawn_number(-1);
        }
    }

    // A stored m_orientation stays as the file has it, even without a view of its own: only what
    // is drawn falls back, so an unchanged save writes it back unchanged.
    m_propView = stored ? keptOrientationView() : getPropViewForOrientation(m_orientation);
    m_uniqueId = NextUniqueId();
}

void PlacedObject::applyActorNaming(const QString &nameToCheck)
{
    // Gives the default name only to an actor with no name of its own and no character sheet that
    // supplies one. A sheet that cannot be found or has an empty name does not count.
    if (!nameToCheck.isEmpty())
        return;
    ruravor::CharacterInstance *character = m_instanceData->mutable_character_instance();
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
    m_orientation = value;
    // The message takes only values its enum knows, while the member takes any, so callers check
    // the value first if the two must agree.
    if (m_instanceData && ruravor::Orientation_IsValid(value))
        m_instanceData->set_orientation(static_cast<ruravor::Orientation>(value));
}

void PlacedObject::writeLod(int level)
{
    m_lod = level;
    if (m_instanceData)
        m_instanceData->set_lod(level);
}

// Takes back the name that applyActorNaming filled in, so that an unnamed actor is stored as it
// was read. An empty name and an absent one are told apart: the first is set to empty again, the
// second is cleared. stored must be the message as it was before construction, and this object
// must have instance data.
void PlacedObject::keepStoredName(const ruravor::PropInstance &stored)
{
    const ruravor::CharacterInstance &before = stored.character_instance();
    if (!before.char_name().empty() || !m_instanceData->has_character_instance())
        return;
    ruravor::CharacterInstance *after = m_instanceData->mutable_character_instance();
    if (before.has_char_name())
        after->set_char_name(std::string());
    else
        after->clear_char_name();
}

void PlacedObject::setUniqueId(int id)
{
    // Left to the model, which finds objects by their number and would otherwise look under the
    // old one.
    SceneModel::setUniqueId(this, id);
}

void PlacedObject::setGridPoint(const QVector3 &value)
{
    m_position = value;
    if (!m_instanceData)
        return;
    ruravor::Vector *point = m_instanceData->mutable_gridpoint();
    point->set_x(float(value.x));
    point->set_y(float(value.y));
    point->set_z(float(value.z));
}

bool PlacedObject::turnTo(int value)
{
    if (!m_instanceData || !ruravor::Orientation_IsValid(value))
        return false;
    // Turning to the present orientation changes nothing, so a stored orientation without a view
    // is not swapped for its fallback.
    if (value != m_orientation) {
        writeOrientation(value);
        // May write the orientation a second time, with that of the view it fell back to; true
        // therefore does not mean that the object now has exactly value.
        m_propView = getPropViewForOrientation(value);
    }
    return true;
}

// Tells which orientation turnTo would leave, without changing the object. It has to follow the
// same checks and the same fallback as turnTo.
int PlacedObject::orientationFor(int wanted) const
{
    if (!m_instanceData || !ruravor::Orientation_IsValid(wanted) || wanted == m_orientation)
        return m_orientation;
    const ruravor::PropView *view = viewShownFor(wanted);
    return view ? int(view->orientation()) : wanted;
}

bool PlacedObject::turnBackTo(int value)
{
    if (!m_instanceData || !ruravor::Orientation_IsValid(value))
        return false;
    writeOrientation(value);
    // getPropViewForOrientation would overwrite the restored value with the fallback's
    // orientation.
    m_propView = keptOrientationView();
    return true;
}

bool PlacedObject::replacePropDef(PropDefPtr def)
{
    if (!m_instanceData || !isPlaceable(def.get()))
        return false;
    // The stored orientation is kept and the view chosen anew from it. The identifier and the
    // display name stay too; setPropDefId changes the identifier.
    m_propDef = std::move(def);
    m_familyName = GetPropFamilyName(m_propDef.get());
    m_propView = keptOrientationView();
    m_mapLayer = editorLayer(*m_propDef, m_isActor);
    return true;
}

void PlacedObject::setPropDefId(const QString &identifier)
{
    if (!m_instanceData)
        return;
    m_propDefId = identifier;
    m_instanceData->set_name(identifier.toStdString());
}

const ruravor::PropView *PlacedObject::viewShownFor(int wanted) const
{
    return viewShownFor(m_propDef.get(), wanted);
}

// Looks for the wanted orientation, then the opposite one, then takes the first view. With views 0
// and 3, wanting 1 gives view 3 and wanting 2 gives view 0. The pointer leads into the definition
// and is good only as long as that lives.
const ruravor::PropView *PlacedObject::viewShownFor(const ruravor::PropDef *definition, int wanted)
{
    if (!isPlaceable(definition))
        return nullptr;
    for (const ruravor::PropView &view : definition->views()) {
        if (view.orientation() == wanted)
            return &view;
    }
    // Also serves values outside 0 to 3, which no case below handles.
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
    for (const ruravor::PropView &view : definition->views()) {
        if (view.orientation() == opposite)
            return &view;
    }
    // isPlaceable has made sure that there is at least one view.
    return &definition->views(0);
}

ruravor::PropView PlacedObject::keptOrientationView() const
{
    const ruravor::PropView *view = viewShownFor(m_orientation);
    return view ? *view : ruravor::PropView();
}

// Unlike keptOrientationView this writes a fallback's orientation into the object. A new object
// starts at ORIENTATION_S, so with a definition that lacks this view it is stored with the
// orientation it is drawn in.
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
    if (m_instanceData) {
        for (const std::string &tag : m_instanceData->generaltags())
            tags.append(QString::fromStdString(tag));
    }
    return tags;
}

QString PlacedObject::definitionName() const
{
    const QString name = m_propDef ? QString::fromStdString(m_propDef->ui_name()) : QString();
    return name.isEmpty() ? m_familyName : name;
}

bool PlacedObject::getFxScript() const
{
    if (!m_propDef)
        return false;
    for (const ruravor::CustomProperty &property : m_propDef->properties()) {
        // Only the presence of the property counts, not its value.
        if (property.property_id() == "fxScript")
            return true;
    }
    return false;
}

QPair<int, int> PlacedObject::getFootprintSize() const
{
    // Measured on the view now shown, so the size can change with a turn; a view without grid data
    // covers no cells.
    if (!m_propView.has_grid_data())
        return { 0, 0 };
    return { m_propView.grid_data().width(), m_propView.grid_data().depth() };
}
