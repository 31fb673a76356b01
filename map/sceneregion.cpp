#include "sceneregion.h"

#include "commandcontext.h"
#include "imagecache.h"
#include "mapitemindex.h"
#include "mapview.h"
#include "objectid.h"
#include "objectnamesrevision.h"
#include "ruravor.pb.h"
#include "uniqueids.h"

#include <cmath>

#include <QBrush>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QPen>
#include <QStandardItem>

namespace {

const QColor TeleporterColor(255, 149, 0);
const QColor PlainBrushColor(180, 0, 180);

// The top vertex of cell (a, b).
QPointF corner(int a, int b)
{
    return QPointF(CommandContext::gridToScene(a, b)) - QPointF(0, 20);
}

QPixmap resourcePixmap(const QString &name)
{
    return ResourcePixmap(QStringLiteral(":images/resources/") + name);
}

QPen outlinePen(const QColor &color)
{
    return QPen(QBrush(color), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void readColor(const ruravor::ColorValue &value, QColor *color)
{
    color->setRgb(
        CommandContext::toColorChannel(value.r()), CommandContext::toColorChannel(value.g()),
        CommandContext::toColorChannel(value.b()), CommandContext::toColorChannel(value.a()));
}

void writeColor(const QColor &color, ruravor::ColorValue *value)
{
    value->set_r(float(color.red() / 255.0));
    value->set_g(float(color.green() / 255.0));
    value->set_b(float(color.blue() / 255.0));
    value->set_a(float(color.alpha() / 255.0));
}

bool samePosition(const QVector3 &a, const QVector3 &b)
{
    return std::abs(a.x - b.x) <= 1e-12 && std::abs(a.y - b.y) <= 1e-12
        && std::abs(a.z - b.z) <= 1e-12;
}

} // namespace

SceneRegion::SceneRegion(SceneDocument *owner, const ruravor::RegionDef *stored, bool keepIdRefs)
    : scene(owner)
{
    const QVariant self = QVariant::fromValue(static_cast<void *>(this));
    anchorItem = new QGraphicsPixmapItem(resourcePixmap(QStringLiteral("playerIcon.png")));
    anchorItem->setOffset(-15, -73);
    iconItem = new QGraphicsPixmapItem(resourcePixmap(QStringLiteral("ed_region_interactive.png")));
    iconItem->setOffset(-16, -36);
    outlineItem = new QGraphicsPolygonItem;
    outlineItem->setPen(outlinePen(Qt::magenta));
    outlineItem->setBrush(QBrush(PlainBrushColor, Qt::BDiagPattern));
    for (QGraphicsLineItem *&line : frameLines) {
        line = new QGraphicsLineItem;
        line->setPen(QPen(QBrush(Qt::cyan), 2, Qt::DashDotLine, Qt::SquareCap, Qt::BevelJoin));
    }
    for (QGraphicsItem *item : items()) {
        item->setData(35, int(ruravor::MAPLAYER_REGIONS));
        item->setData(34, self);
    }

    if (!stored) {
        idRef = ObjectIdGenerator::instance()->newHexId();
    } else {
        name = QString::fromStdString(stored->name());
        anchorPosition = QVector3(stored->position().x(), 0, stored->position().y());
        size = QVector3(stored->position().width(), 0, stored->position().height());
        enabledAtStart = stored->enabledatstart();
        isCamera = stored->is_camera_region();
        isTeleporter = stored->is_teleporter_region();
        destinationRegion = QString::fromStdString(stored->linked_teleporter_region());
        teleportPcOnly = stored->teleport_pc_only();
        teleportFacing = stored->teleport_facing();
        teleportSoundEffect = QString::fromStdString(stored->teleport_sound_fx());
        teleportSoundVolume = stored->teleport_sound_volume();
        teleportSourceFx = QString::fromStdString(stored->teleport_source_fx());
        teleportDestinationFx = QString::fromStdString(stored->teleport_destination_fx());
        visibleAtStart = stored->visible_at_start();
        isCloset = stored->is_closet();
        if (stored->has_highlight_color()) {
            const ruravor::ColorValue &value = stored->highlight_color();
            if (value.has_hex()) {
                highlightColor = QColor(QString::fromStdString(value.hex()));
            } else {
                highlightColor.setRgb(CommandContext::toColorChannel(value.r()),
                                      CommandContext::toColorChannel(value.g()),
                                      CommandContext::toColorChannel(value.b()),
                                      value.has_a() ? CommandContext::toColorChannel(value.a())
                                                    : 255);
            }
        }
        if (keepIdRefs && stored->has_idref())
            idRef = QString::fromStdString(stored->idref().id());
        else
            idRef = ObjectIdGenerator::instance()->newHexId();
        if (stored->has_ambient_light_color())
            readColor(stored->ambient_light_color(), &ambientLightColor);
        if (stored->has_directional_light_color())
            readColor(stored->directional_light_color(), &directionalLightColor);
        if (stored->has_directional_light_dir()) {
            lightDirection[0] = stored->directional_light_dir().x();
            lightDirection[1] = stored->directional_light_dir().y();
            lightDirection[2] = stored->directional_light_dir().z();
        }
        if (stored->has_ambience_template())
            ambienceTemplate = QString::fromStdString(stored->ambience_template());
        if (stored->has_combat_music())
            combatMusic = QString::fromStdString(stored->combat_music());
        if (stored->has_default_music())
            defaultMusic = QString::fromStdString(stored->default_music());
        if (stored->has_loop_combat_music())
            loopCombatMusic = stored->loop_combat_music();
        if (stored->has_loop_default_music())
            loopDefaultMusic = stored->loop_default_music();
        if (stored->has_no_fow_in_region())
            noFowInRegion = stored->no_fow_in_region();
        rebuildGeometry();
    }
    updateAppearance(true);
    for (QGraphicsItem *item : items())
        item->setData(38, name);
    setUniqueId(NextUniqueId());
}

SceneRegion::~SceneRegion()
{
    MapView::mapObjectGone(this);
    for (QGraphicsItem *item : items())
        MapItemIndex::itemGone(item);
    qDeleteAll(items());
}

QList<QGraphicsItem *> SceneRegion::items() const
{
    return { anchorItem,    iconItem,      outlineItem,  frameLines[0],
             frameLines[1], frameLines[2], frameLines[3] };
}

ruravor::RegionDef *SceneRegion::toRegionDef() const
{
    auto *def = new ruravor::RegionDef;
    def->set_name(name.toStdString());
    ruravor::Rect *rect = def->mutable_position();
    rect->set_x(float(anchorPosition.x));
    rect->set_y(float(anchorPosition.z));
    rect->set_width(float(size.x));
    rect->set_height(float(size.z));
    def->set_enabledatstart(enabledAtStart);
    def->set_is_camera_region(isCamera);
    def->set_is_teleporter_region(isTeleporter);
    if (isTeleporter) {
        def->set_linked_teleporter_region(destinationRegion.toStdString());
        def->set_teleport_pc_only(teleportPcOnly);
        def->set_teleport_facing(teleportFacing);
        def->set_teleport_sound_fx(teleportSoundEffect.toStdString());
        def->set_teleport_sound_volume(teleportSoundVolume);
        def->set_teleport_source_fx(teleportSourceFx.toStdString());
        def->set_teleport_destination_fx(teleportDestinationFx.toStdString());
    }
    def->set_visible_at_start(visibleAtStart);
    def->set_is_closet(isCloset);
    if (highlightColor.isValid())
        writeColor(highlightColor, def->mutable_highlight_color());
    else
        writeColor(QColor(0, 0, 0, 255), def->mutable_highlight_color());
    def->mutable_idref()->set_id(idRef.toStdString());
    writeColor(ambientLightColor, def->mutable_ambient_light_color());
    writeColor(directionalLightColor, def->mutable_directional_light_color());
    ruravor::Vector *direction = def->mutable_directional_light_dir();
    direction->set_x(lightDirection[0]);
    direction->set_y(lightDirection[1]);
    direction->set_z(lightDirection[2]);
    def->set_ambience_template(ambienceTemplate.toStdString());
    def->set_combat_music(combatMusic.toStdString());
    def->set_default_music(defaultMusic.toStdString());
    def->set_loop_combat_music(loopCombatMusic);
    def->set_loop_default_music(loopDefaultMusic);
    def->set_no_fow_in_region(noFowInRegion);
    return def;
}

void SceneRegion::setName(const QString &value)
{
    if (value != name)
        ObjectNamesChanged();
    name = value;
    for (QGraphicsItem *item : items())
        item->setData(38, name);
    if (row)
        row->setData(name, Qt::DisplayRole);
}

void SceneRegion::setEnabledAtStart(bool value)
{
    enabledAtStart = value;
}

void SceneRegion::setTeleportPcOnly(bool value)
{
    teleportPcOnly = value;
}

void SceneRegion::setTeleportFacing(int value)
{
    teleportFacing = value;
}

void SceneRegion::setTeleportSoundVolume(float value)
{
    teleportSoundVolume = value;
}

void SceneRegion::setTeleportSoundEffect(const QString &value)
{
    teleportSoundEffect = value;
}

void SceneRegion::setTeleportSourceFx(const QString &value)
{
    teleportSourceFx = value;
}

void SceneRegion::setTeleportDestinationFx(const QString &value)
{
    teleportDestinationFx = value;
}

void SceneRegion::setDestinationRegion(const QString &value)
{
    destinationRegion = value;
}

void SceneRegion::setCamera(bool value)
{
    isCamera = value;
    updateAppearance(false);
    updateGraphics();
}

void SceneRegion::setTeleporter(bool value)
{
    isTeleporter = value;
    updateAppearance(false);
    updateGraphics();
}

void SceneRegion::setSize(const QVector3 &value)
{
    size = value;
    updateGraphics();
}

void SceneRegion::setAnchorPosition(const QVector3 &value)
{
    anchorPosition = value;
    position.x = value.x + size.x;
    position.z = value.z + size.z;
    if (CommandContext::sceneMapView(scene)) {
        anchorItem->setPos(CommandContext::cellToScene(anchorPosition));
        iconItem->setPos(CommandContext::cellToScene(position));
    }
    rebuildGeometry();
}

void SceneRegion::setPosition(const QVector3 &value)
{
    position = value;
    if (CommandContext::sceneMapView(scene)) {
        iconItem->setPos(CommandContext::cellToScene(position));
        size.x = value.x - anchorPosition.x;
        size.z = value.z - anchorPosition.z;
    }
    rebuildGeometry();
}

void SceneRegion::updateGraphics()
{
    position.x = anchorPosition.x + size.x;
    position.z = anchorPosition.z + size.z;
    MapView *view = CommandContext::sceneMapView(scene);
    if (view) {
        QGraphicsScene *graphics = CommandContext::graphicsScene(view);
        if (graphics && anchorItem->scene() != graphics) {
            for (QGraphicsItem *item : items())
                graphics->addItem(item);
        }
        anchorItem->setPos(CommandContext::cellToScene(anchorPosition));
        iconItem->setPos(CommandContext::cellToScene(position));
    }
    rebuildGeometry();
}

void SceneRegion::rebuildGeometry()
{
    if (!CommandContext::sceneMapView(scene))
        return;
    const int a0 = CommandContext::toCell(anchorPosition.x);
    const int b0 = CommandContext::toCell(anchorPosition.z);
    const int a1 = CommandContext::toCell(position.x);
    const int b1 = CommandContext::toCell(position.z);
    const QVector3 unit(1, 1, 1);
    setItemDepth(anchorItem, anchorPosition, unit);
    setItemDepth(iconItem, position, unit);
    if (isCamera) {
        frameLines[0]->setLine(QLineF(corner(a0, b0), corner(a1, b0)));
        frameLines[1]->setLine(QLineF(corner(a1, b0), corner(a1, b1)));
        frameLines[2]->setLine(QLineF(corner(a1, b1), corner(a0, b1)));
        frameLines[3]->setLine(QLineF(corner(a0, b1), corner(a0, b0)));
        setItemDepth(frameLines[0], anchorPosition, unit);
        setItemDepth(frameLines[1], position, unit);
        setItemDepth(frameLines[2], position, unit);
        setItemDepth(frameLines[3], anchorPosition, unit);
    } else {
        outlineItem->setPolygon(
            QPolygonF({ corner(a0, b0), corner(a1, b0), corner(a1, b1), corner(a0, b1) }));
        setItemDepth(outlineItem, anchorPosition, QVector3(size.x, 0.2, size.z));
    }
    // Every caller moved or reshaped the items first.
    for (QGraphicsItem *item : items())
        MapItemIndex::itemChanged(item);
}

void SceneRegion::updateAppearance(bool keepRowIcon)
{
    QString anchor;
    QString icon;
    if (isCamera) {
        outlineItem->hide();
        for (QGraphicsLineItem *line : frameLines)
            line->show();
        anchor = QStringLiteral("cameraRangeAnchor.png");
        icon = QStringLiteral("ed_region_camera.png");
    } else {
        outlineItem->show();
        for (QGraphicsLineItem *line : frameLines)
            line->hide();
        const QColor color = isTeleporter ? TeleporterColor : QColor(Qt::magenta);
        outlineItem->setPen(outlinePen(color));
        outlineItem->setBrush(
            QBrush(isTeleporter ? TeleporterColor : PlainBrushColor, Qt::BDiagPattern));
        anchor = isTeleporter ? QStringLiteral("teleporterRegionAnchor.png")
                              : QStringLiteral("playerIcon.png");
        icon = isTeleporter ? QStringLiteral("ed_region_teleporter.png")
                            : QStringLiteral("ed_region_interactive.png");
    }
    anchorItem->setPixmap(resourcePixmap(anchor));
    iconItem->setPixmap(resourcePixmap(icon));
    for (QGraphicsItem *item : items())
        MapItemIndex::itemChanged(item);
    if (!keepRowIcon && row)
        row->setData(QIcon(QStringLiteral(":/images/resources/") + icon), Qt::DecorationRole);
}

void SceneRegion::setItemDepth(QGraphicsItem *item, const QVector3 &p, const QVector3 &q)
{
    const float k = 44.721f;
    const float x = k * float(p.x) + k * (float(q.x) - 1.0f) / 2.0f;
    const float y = 0.81649658f * (k * float(p.y) + k * float(q.z) / 2.0f);
    const float z = k * float(p.z) + k * (float(q.y) - 1.0f) / 2.0f;
    float d = -0.61237258f * x - 0.5f * y - 0.61237210f * z;
    if (item == outlineItem)
        d += 20000.0f;
    item->setZValue(-d);
}

void SceneRegion::setUniqueId(int id)
{
    uniqueId = id;
    for (QGraphicsItem *item : items())
        item->setData(36, id);
}

void SceneRegion::setHighlightState(int state)
{
    CommandContext::applyHighlightEffect(anchorItem, state);
    CommandContext::applyHighlightEffect(iconItem, state);
    if (isCamera) {
        for (QGraphicsLineItem *line : frameLines) {
            QPen pen = line->pen();
            pen.setColor(CommandContext::highlightColor(Qt::cyan, state));
            line->setPen(pen);
        }
    } else {
        const QColor color = CommandContext::highlightColor(
            isTeleporter ? TeleporterColor : QColor(Qt::magenta), state);
        QPen pen = outlineItem->pen();
        pen.setColor(color);
        outlineItem->setPen(pen);
        QBrush brush = outlineItem->brush();
        brush.setColor(color);
        outlineItem->setBrush(brush);
    }
}

void SceneRegion::setDimState(int state)
{
    for (QGraphicsItem *item : items())
        CommandContext::setItemOpacity(item, state);
}
