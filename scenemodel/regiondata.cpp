/*
 * Turns a stored region message into editable fields and back. The stored rectangle is flat: its x
 * and y become x and z here, its width and height the x and z of the size, and the y of both is 0.
 * Colours pass through helpers that convert between unit values and channels of 0 to 255.
 */
#include "regiondata.h"

#include "objectid.h"
#include "ruravor.pb.h"
#include "uniqueids.h"

#include <cmath>

namespace {

// Scales a unit value to a channel and cuts the fraction: 0.5 gives 127.5 and so 127. Values out
// of range are clamped, so 2.0 (510) gives 255 and -0.1 gives 0.
int colorChannel(double unitValue)
{
    const double value = std::trunc(unitValue * 255);
    // NaN is caught first, because converting it to int is undefined.
    return std::isnan(value) ? 0 : int(qBound(0.0, value, 255.0));
}

void readColor(const ruravor::ColorValue &value, QColor *color)
{
    color->setRgb(colorChannel(value.r()), colorChannel(value.g()), colorChannel(value.b()),
                  colorChannel(value.a()));
}

void writeColor(const QColor &color, ruravor::ColorValue *value)
{
    value->set_r(float(color.red() / 255.0));
    value->set_g(float(color.green() / 255.0));
    value->set_b(float(color.blue() / 255.0));
    value->set_a(float(color.alpha() / 255.0));
}

} // namespace

RegionData::RegionData(const ruravor::RegionDef *stored, bool keepIdRef)
    : SceneObject(SceneObjectKind::Region)
{
    // The number is taken for new and stored regions alike, before the early return. It is
    // separate from idRef, the identifier that toRegionDef writes.
    setUniqueId(NextUniqueId());
    if (!stored) {
        idRef = ObjectIdGenerator::instance()->newHexId();
        return;
    }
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
        // A hex string wins over the channels. One that QColor cannot parse leaves the colour
        // invalid, and toRegionDef then writes opaque black.
        if (value.has_hex()) {
            highlightColor = QColor(QString::fromStdString(value.hex()));
        } else {
            // An absent alpha means opaque: channels 1, 0, 0 without one give 255, 0, 0, 255.
            highlightColor.setRgb(colorChannel(value.r()), colorChannel(value.g()),
                                  colorChannel(value.b()),
                                  value.has_a() ? colorChannel(value.a()) : 255);
        }
    }
    // The stored identifier is kept only on request, so that a copy can have its own. A stored
    // region without one gets a new one either way.
    if (keepIdRef && stored->has_idref())
        idRef = QString::fromStdString(stored->idref().id());
    else
        idRef = ObjectIdGenerator::instance()->newHexId();
    // From here on, a field the message lacks leaves its member at the header's default, such as
    // grey 128 for the lights or true for loopCombatMusic.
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
}

// The constructor does not call this, so position is valid only after a call, and again after each
// change of anchor or size. An anchor x of 3 with a size x of 4 gives 7; y is left alone.
void RegionData::placeFarCorner()
{
    position.x = anchorPosition.x + size.x;
    position.z = anchorPosition.z + size.z;
}

// Builds a new message that the caller owns. Fields that were optional on reading are written
// regardless, so defaults become explicit in the result.
ruravor::RegionDef *RegionData::toRegionDef() const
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
    // The destination and teleport settings go out only for a teleporter. With the flag off the
    // members still hold them, but a region read back from the message starts without them.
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
    // Only channels are written, so a colour read from hex is stored as channels afterwards. A
    // region with no highlight colour comes back with a valid one, opaque black.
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
