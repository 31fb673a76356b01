#include "propinstance.h"

#include "charactersheetlookup.h"
#include "commandcontext.h"
#include "imagegeometry.h"
#include "maphighlight.h"
#include "mapview.h"
#include "objectid.h"
#include "scenedocument.h"
#include "tile.h"
#include "uniqueids.h"

#include <cmath>
#include <limits>

#include <QDebug>
#include <QGraphicsPixmapItem>
#include <QPixmap>

namespace {

QString newIdRef()
{
    return ObjectIdGenerator::instance()->newHexId();
}

// Grid values come from files: round halves upward, saturating, NaN as 0.
int roundCell(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::floor(value + 0.5);
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

const ruravor::PropDef *playerSpawnerDefinition()
{
    SceneDocument *scene = CommandContext::scene();
    return scene ? scene->playerSpawnerPropDef : nullptr;
}

} // namespace

PropInstance::PropInstance(PropDefPtr def, const QString &packId,
                           const ruravor::PropInstance *stored, bool keepIdRef, bool actor,
                           const ruravor::CharacterInstance *characterInstance,
                           const QString &definitionId)
{
    init(std::move(def), packId, stored, nullptr, keepIdRef, actor, characterInstance,
         definitionId);
}

PropInstance::PropInstance(PropDefPtr def, const QString &packId, ruravor::PropInstance *stored,
                           TakeStored, bool keepIdRef, bool actor)
{
    init(std::move(def), packId, stored, stored, keepIdRef, actor, nullptr, QString());
}

void PropInstance::init(PropDefPtr def, const QString &packId, const ruravor::PropInstance *stored,
                        ruravor::PropInstance *taken, bool keepIdRef, bool actor,
                        const ruravor::CharacterInstance *characterInstance,
                        const QString &definitionId)
{
    if (!isPlaceable(def.get())) {
        // A definition without views cannot be drawn or saved sensibly: treat it as missing.
        qDebug() << "ERROR: MISSING PROPDEF!!!";
        return;
    }
    propDef = std::move(def);
    contentPackId = packId;
    familyName = GetPropFamilyName(propDef.get());
    displayName = familyName;
    isActor = actor;
    construct(stored, taken, keepIdRef, characterInstance, definitionId);
}

PropInstance::PropInstance(const ruravor::PropDef *def, const QString &packId,
                           const ruravor::PropInstance *stored, bool keepIdRef, bool actor,
                           const ruravor::CharacterInstance *characterInstance,
                           const QString &definitionId)
    : PropInstance(sharedPropDef(def), packId, stored, keepIdRef, actor, characterInstance,
                   definitionId)
{
}

PropInstance::~PropInstance()
{
    MapView::mapObjectGone(this);
    delete tile;
    delete instanceData;
}

bool PropInstance::isPlaceable(const ruravor::PropDef *def)
{
    return def && def->views_size() > 0;
}

int PropInstance::editorLayer(const ruravor::PropDef &def, bool actor)
{
    if (actor)
        return ruravor::MAPLAYER_CHARACTERS;
    const int layer = def.maplayer();
    if (layer == ruravor::MAPLAYER_CHARACTERS || layer == ruravor::MAPLAYER_REGIONS
        || layer == ruravor::MAPLAYER_PATHS)
        return ruravor::MAPLAYER_PROPS;
    return layer;
}

PropInstance::PropDefPtr PropInstance::sharedPropDef(const ruravor::PropDef *def)
{
    return def ? std::make_shared<const ruravor::PropDef>(*def) : nullptr;
}

void PropInstance::construct(const ruravor::PropInstance *stored, ruravor::PropInstance *taken,
                             bool keepIdRef, const ruravor::CharacterInstance *characterInstance,
                             const QString &definitionId)
{
    const ruravor::PropDef *spawner = playerSpawnerDefinition();
    isPlayerSpawner = spawner && spawner->ui_name() == propDef->ui_name();
    orientation = ruravor::ORIENTATION_S;
    mapLayer = editorLayer(*propDef, isActor);

    if (!stored) {
        // A new instance names its definition by identifier, never by its image's family.
        propDefId = definitionId;
        if (propDefId.isEmpty() && isActor)
            propDefId =
                QLatin1String(isPlayerSpawner ? PlayerSpawnerPropDefId : PlayerIconPropDefId);
        if (propDefId.isEmpty())
            propDefId = familyName;
        instanceData = new ruravor::PropInstance;
        instanceData->set_name(propDefId.toStdString());
        instanceData->set_orientation(ruravor::ORIENTATION_S);
        setLOD(0, true);
        if (isActor) {
            QString nameToCheck;
            if (!characterInstance) {
                ruravor::CharacterInstance *character = instanceData->mutable_character_instance();
                SceneDocument *scene = CommandContext::scene();
                const QStringList teams = scene ? scene->getTeamNames() : QStringList();
                if (!teams.isEmpty())
                    character->set_team_id(teams.first().toStdString());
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
            instanceData->mutable_idref()->set_id(newIdRef().toStdString());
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
        setLOD(instanceData->lod(), true);
        if (isActor) {
            applyActorNaming(
                QString::fromStdString(instanceData->mutable_character_instance()->char_name()));
        }
        if (!keepIdRef) {
            instanceData->mutable_idref()->set_id(newIdRef().toStdString());
        } else if (!instanceData->has_idref() && (isActor || instanceData->has_interactionroot())) {
            instanceData->mutable_idref()->set_id(newIdRef().toStdString());
        }
        displayName = instanceData->has_displayname()
            ? QString::fromStdString(instanceData->displayname())
            : QString::fromStdString(propDef->ui_name());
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
    tile = new Tile(this, true);
    tile->mapLayer = mapLayer;
    if (tile->orientation != int(propView.orientation()))
        showView();
    setUniqueId(NextUniqueId());
}

void PropInstance::applyActorNaming(const QString &nameToCheck)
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

void PropInstance::writeOrientation(int value)
{
    orientation = value;
    if (instanceData && ruravor::Orientation_IsValid(value))
        instanceData->set_orientation(static_cast<ruravor::Orientation>(value));
}

PropInstance *PropInstance::clone(bool keepIdRef, bool actor) const
{
    if (!instanceData)
        return nullptr;
    const ruravor::PropInstance copy(*instanceData);
    auto *instance = new PropInstance(propDef, contentPackId, &copy, keepIdRef, actor, nullptr);
    if (instance->instanceData)
        instance->keepStoredName(copy);
    return instance;
}

void PropInstance::keepStoredName(const ruravor::PropInstance &stored)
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

void PropInstance::setMapView(MapView *view)
{
    mapView = view;
    if (tile)
        tile->mapView = view;
}

void PropInstance::setUniqueId(int id)
{
    uniqueId = id;
    if (tile)
        tile->setData(36, id);
}

void PropInstance::setPosition(QVector3 value, bool skipTileRefresh)
{
    if (!instanceData)
        return;
    position = value;
    ruravor::Vector *point = instanceData->mutable_gridpoint();
    point->set_x(float(value.x));
    point->set_y(float(value.y));
    point->set_z(float(value.z));
    // The view depends on the orientation and the definition only, which keep it current.
    tile->setPosition(value.x, value.y, value.z, skipTileRefresh);
    sceneAnchor = tile->getCellOrigin();
}

void PropInstance::setGridPoint(const QVector3 &value)
{
    position = value;
    if (!instanceData)
        return;
    ruravor::Vector *point = instanceData->mutable_gridpoint();
    point->set_x(float(value.x));
    point->set_y(float(value.y));
    point->set_z(float(value.z));
}

void PropInstance::setOrientation(int value)
{
    if (!instanceData || !ruravor::Orientation_IsValid(value))
        return;
    // Applying the orientation the instance already has only draws it again.
    if (value != orientation) {
        writeOrientation(value);
        propView = getPropViewForOrientation(value);
    }
    showView();
}

void PropInstance::restoreOrientation(int value)
{
    if (!instanceData || !ruravor::Orientation_IsValid(value))
        return;
    writeOrientation(value);
    propView = keptOrientationView();
    showView();
}

bool PropInstance::setPropDef(PropDefPtr def)
{
    if (!instanceData || !isPlaceable(def.get()))
        return false;
    propDef = std::move(def);
    tile->propDef = propDef.get();
    familyName = GetPropFamilyName(propDef.get());
    propView = keptOrientationView();
    mapLayer = editorLayer(*propDef, isActor);
    tile->setMapLayer(mapLayer);
    tile->mapView = mapView;
    setOrientation(orientation);
    return true;
}

void PropInstance::setPropDefId(const QString &identifier)
{
    if (!instanceData)
        return;
    propDefId = identifier;
    instanceData->set_name(identifier.toStdString());
}

void PropInstance::setLOD(int level, bool skipDisplayUpdate)
{
    lod = level;
    if (instanceData)
        instanceData->set_lod(level);
    if (mapView)
        mapView->propLodChanged(this);
    if (skipDisplayUpdate || !mapView)
        return;
    if (level > mapView->lodMode) {
        setDimState(1);
    } else if (mapLayer < 0 || mapLayer >= mapView->layerStates.size()
               || mapView->layerStates.at(mapLayer) == 0) {
        setDimState(0);
    }
}

void PropInstance::setDimState(int state)
{
    if (!tile)
        return;
    SetGraphicsItemOpacity(tile, state);
    tile->setBadgeDimState(state);
}

void PropInstance::setHighlightState(int state)
{
    if (!tile)
        return;
    ApplyHighlightEffect(tile, state);
    tile->setBadgeHighlightState(state);
}

void PropInstance::updateCoverIndicators(bool show)
{
    if (!propDef || !tile || propDef->coveramount() == ruravor::COVERAMOUNT_NONE)
        return;
    for (QGraphicsPixmapItem *marker : std::as_const(coverIndicators)) {
        marker->hide();
        delete marker;
    }
    coverIndicators.clear();
    if (!show)
        return;
    QString prefix = QStringLiteral(":/images/resources/cover_");
    switch (propDef->coveramount()) {
    case ruravor::COVERAMOUNT_LIGHT:
        prefix += QStringLiteral("light");
        break;
    case ruravor::COVERAMOUNT_MEDIUM:
        prefix += QStringLiteral("med");
        break;
    default:
        prefix += QStringLiteral("heavy");
        break;
    }
    const QPixmap xImage(prefix + QStringLiteral("_x.png"));
    const QPixmap zImage(prefix + QStringLiteral("_z.png"));
    const int ix = roundCell(position.x);
    const int iz = roundCell(position.z);
    const auto footprint = getFootprintSize();
    for (int i = 0; i < footprint.first; ++i) {
        for (int j = 0; j < footprint.second; ++j) {
            const QPointF p = MapView::gridToScene(ix + i, iz + j);
            const struct
            {
                const QPixmap &image;
                QPointF point;
            } markers[] = { { xImage, p + QPointF(-20, 10) },
                            { zImage, p + QPointF(20, 10) },
                            { xImage, p + QPointF(20, -10) },
                            { zImage, p + QPointF(-20, -10) } };
            for (const auto &m : markers) {
                auto *marker = new QGraphicsPixmapItem(m.image, tile);
                marker->setOffset(-(m.image.width() / 2), -(m.image.height() / 2));
                marker->setZValue(999999);
                marker->setPos(m.point - tile->pos());
                marker->setVisible(true);
                coverIndicators.append(marker);
            }
        }
    }
}

const ruravor::PropView *PropInstance::viewShownFor(int wanted) const
{
    if (!isPlaceable(propDef.get()))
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

ruravor::PropView PropInstance::keptOrientationView() const
{
    const ruravor::PropView *view = viewShownFor(orientation);
    return view ? *view : ruravor::PropView();
}

void PropInstance::showView()
{
    if (tile)
        tile->setOrientation(propView.orientation(), false);
}

ruravor::PropView PropInstance::getPropViewForOrientation(int wanted)
{
    const ruravor::PropView *view = viewShownFor(wanted);
    if (!view)
        return ruravor::PropView();
    if (view->orientation() != wanted)
        writeOrientation(view->orientation());
    return *view;
}

QStringList PropInstance::getTags() const
{
    QStringList tags;
    if (instanceData) {
        for (const std::string &tag : instanceData->generaltags())
            tags.append(QString::fromStdString(tag));
    }
    return tags;
}

bool PropInstance::getFxScript() const
{
    if (!propDef)
        return false;
    for (const ruravor::CustomProperty &property : propDef->properties()) {
        if (property.property_id() == "fxScript")
            return true;
    }
    return false;
}

QPair<int, int> PropInstance::getFootprintSize() const
{
    if (!propView.has_grid_data())
        return { 0, 0 };
    return { propView.grid_data().width(), propView.grid_data().depth() };
}
