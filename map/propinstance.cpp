#include "propinstance.h"

#include "commandcontext.h"
#include "maphighlight.h"
#include "mapview.h"
#include "scenedocument.h"
#include "tile.h"

#include <cmath>
#include <limits>

#include <QGraphicsPixmapItem>
#include <QPixmap>

namespace {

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

// Only a new actor without a character joins a team: the others skip the scene's team list.
PlacedObject::Placement placementInScene(bool joinsTeam)
{
    PlacedObject::Placement placement;
    if (SceneDocument *scene = CommandContext::scene()) {
        placement.playerSpawner = scene->playerSpawnerPropDef;
        const QStringList teams = joinsTeam ? scene->getTeamNames() : QStringList();
        if (!teams.isEmpty())
            placement.firstTeam = teams.first();
    }
    return placement;
}

} // namespace

PropInstance::PropInstance(PropDefPtr def, const QString &packId,
                           const ruravor::PropInstance *stored, bool keepIdRef, bool actor,
                           const ruravor::CharacterInstance *characterInstance,
                           const QString &definitionId)
    : PlacedObject(std::move(def), packId, stored, nullptr, keepIdRef, actor, characterInstance,
                   definitionId, placementInScene(!stored && actor && !characterInstance))
{
    makeTile();
}

PropInstance::PropInstance(PropDefPtr def, const QString &packId, ruravor::PropInstance *stored,
                           TakeStored, bool keepIdRef, bool actor)
    : PlacedObject(std::move(def), packId, stored, stored, keepIdRef, actor, nullptr, QString(),
                   placementInScene(!stored && actor))
{
    makeTile();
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
    // Only an instance placed on a view can be in its selection or hover; a copy an undo step
    // holds never was, and thousands of those go at once.
    MapView::mapObjectGone(this, mapView != nullptr);
    delete tile;
}

void PropInstance::makeTile()
{
    if (!instanceData)
        return;
    tile = new Tile(this, true);
    tile->mapLayer = mapLayer;
    if (tile->orientation != int(propView.orientation()))
        showView();
    setUniqueId(uniqueId);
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

void PropInstance::setMapView(MapView *view)
{
    mapView = view;
    if (tile)
        tile->mapView = view;
}

void PropInstance::setUniqueId(int id)
{
    PlacedObject::setUniqueId(id);
    if (tile)
        tile->setData(36, id);
}

void PropInstance::setPosition(QVector3 value, bool skipTileRefresh)
{
    if (!instanceData)
        return;
    setGridPoint(value);
    // The view depends on the orientation and the definition only, which keep it current.
    tile->setPosition(value.x, value.y, value.z, skipTileRefresh);
    sceneAnchor = tile->getCellOrigin();
}

void PropInstance::setOrientation(int value)
{
    // Applying the orientation the instance already has only draws it again.
    if (turnTo(value))
        showView();
}

void PropInstance::restoreOrientation(int value)
{
    if (turnBackTo(value))
        showView();
}

bool PropInstance::setPropDef(PropDefPtr def)
{
    if (!replacePropDef(std::move(def)))
        return false;
    tile->propDef = propDef.get();
    tile->setMapLayer(mapLayer);
    tile->mapView = mapView;
    setOrientation(orientation);
    return true;
}

void PropInstance::setLOD(int level, bool skipDisplayUpdate)
{
    writeLod(level);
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

void PropInstance::showView()
{
    if (tile)
        tile->setOrientation(propView.orientation(), false);
}
