// The property browser's page of a region.
#include "commandcontext.h"
#include "contentpackfiles.h"
#include "objectnamesrevision.h"
#include "propertybrowser.h"
#include "qtpropertybrowser.h"
#include "regiondata.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenemap.h"
#include "scenemapstep.h"
#include "stringconversion.h"

#include <QDebug>
#include <QFileInfo>
#include <QStandardItem>
#include <QTimer>

namespace {

// Fills the dock's rows from one region's stored values and turns a later change of a row into an
// undoable edit. showRegion tags each row with a RegionField number; selectedRegionValueChanged
// gets that number back through rowTarget and uses it to choose what to store. Ambience, music and
// destination rows hold only a list position, so filling and editing must build those lists in the
// same order, with "None" at 0. Both methods look the region up among the open scene's rows before
// reading it. Whatever needs the scene is worked out before the command, so the edit itself
// carries finished values.
enum RegionField {
    RegionName,
    RegionType,
    EnabledAtStart,
    VisibleAtStart,
    HoldingCloset,
    HighlightColor,
    AnchorPosition,
    RegionSize,
    AmbientLightColor,
    DirectionalLightColor,
    LightDirection,
    AmbientAudio,
    DefaultMusic,
    LoopDefaultMusic,
    CombatMusic,
    LoopCombatMusic,
    NoFogOfWar,
    DestinationRegion,
    TeleportPcOnly,
    TeleportFacing,
    TeleportSoundEffect,
    TeleportSoundVolume,
    TeleportSourceFx,
    TeleportDestinationFx,
};

// Folds the two type flags into the index of the "Region Type" row: 0 normal, 1 camera, 2
// teleporter. The numbers must match the order of that row's enumNames and the tests in the
// RegionType edit.
int regionKind(const RegionData *region)
{
    // Camera is tested first, so a region with both flags set counts as 1.
    if (region->isCamera)
        return 1;
    return region->isTeleporter ? 2 : 0;
}

// A scene emptied without emptying the dock takes the shown region along; only the open
// scene's rows tell, without touching the region, that it is still there.
bool isInOpenScene(const SceneDocument *scene, const RegionData *region)
{
    // With no scene there are no rows to search, and the region is taken as present.
    if (!scene)
        return true;
    for (int row = 0; row < scene->mapObjects().regionCount(); ++row) {
        // Only the addresses are compared. The pointer may refer to a region that is already gone,
        // so nothing may be read through it here.
        if (scene->mapObjects().getRegionAt(row) == region)
            return true;
    }
    return false;
}

// One entry per ambience file, in file-name order; twin text and binary files give two.
QStringList ambienceEntries()
{
    QStringList entries;
    const QMap<QString, ProjectFile> files =
        GetContentPackFiles(QStringLiteral("/data/ambience"), QStringLiteral("*.ambi*"), false);
    for (const ProjectFile &file : files) {
        QString entry = QFileInfo(file.path).fileName();
        // Each removal strips its text wherever it occurs, so "cave.ambi.txt" and
        // "cave.ambi.bytes" both end up as "cave".
        entry.remove(QStringLiteral(".ambi"));
        entry.remove(QStringLiteral(".txt"));
        entry.remove(QStringLiteral(".bytes"));
        entries.append(entry);
    }
    return entries;
}

// "Silence" and every sound of the scene's music library, in stored order.
QStringList musicEntries(const SceneDocument *scene)
{
    // "Silence" is a real choice that is stored by name, unlike "None", which callers put in front
    // and which is stored as an empty string. Without a scene or a music library it is the only
    // entry.
    QStringList entries { QStringLiteral("Silence") };
    if (!scene || !scene->editorLibraries()->musicLibrary())
        return entries;
    for (const ruravor::AudioBundle &bundle :
         scene->editorLibraries()->musicLibrary()->audio_bundles()) {
        // Bundles are flattened into one list, so a sound held by two bundles appears twice.
        for (const std::string &sound : bundle.sounds())
            entries.append(FromStdString(sound));
    }
    return entries;
}

QStringList regionNames(const SceneDocument *scene)
{
    QStringList names;
    if (!scene)
        return names;
    for (int row = 0; row < scene->mapObjects().regionCount(); ++row) {
        // A row without a region still adds an empty name. Skipping it would shift the later
        // names, and a list index would no longer be the scene row plus one.
        if (const RegionData *region = scene->mapObjects().getRegionAt(row))
            names.append(region->name);
        else
            names.append(QString());
    }
    return names;
}

QVariant vectorValue(double x, double y, double z)
{
    return QVariant::fromValue(QVector3(x, y, z));
}

// The text stored for a choice of a list whose first entry means "none".
QString chosenEntry(const QStringList &entries, int index)
{
    // Undoes the shift made by the leading "None". With entries "Silence" and "Tavern", index 1
    // gives "Silence", 2 gives "Tavern", and both 0 and 3 give an empty string.
    return index < 1 || index > entries.size() ? QString() : entries.at(index - 1);
}

} // namespace

// Rebuilds the whole page from the region's current values. A null region, or one that the open
// scene no longer lists, empties the browser instead. The order of calls matters: the page is
// begun, groups and rows are added and filled, and only then is the change handler passed to
// finishPage.
void PropertyBrowser::showRegion(RegionData *region)
{
    if (!region || !isInOpenScene(scene(), region)) {
        resetBrowser();
        return;
    }
    // Showing the region again (its type changed) rebuilds it without forgetting it first.
    if (region != selectedRegion()) {
        // Clearing comes before holding, so that what is forgotten is the previous object and not
        // the one about to be shown.
        clearSelectedItem();
        holdShown(SceneObjectKind::Region, region->uniqueId(), region->sceneModel());
    }
    SceneDocument *scene = this->scene();

    // An unnamed object still gets its group: the rows hang below it.
    beginPage(RegionPage, QString());
    QtVariantProperty *group = addGroup(region->name, MainGroupColor);
    addRow(group, QMetaType::QString, QStringLiteral("Region Name"), RegionName)
        ->setValue(region->name);
    QtVariantProperty *type = addRow(group, QtVariantPropertyManager::enumTypeId(),
                                     QStringLiteral("Region Type"), RegionType);
    // The names have to be set before the value: an enum property refuses an index outside its
    // current names, and setting names resets it to the first one.
    type->setAttribute(QStringLiteral("enumNames"),
                       QStringList { QStringLiteral("Normal"), QStringLiteral("Camera"),
                                     QStringLiteral("Teleporter") });
    type->setValue(regionKind(region));
    addRow(group, QMetaType::Bool, QStringLiteral("Enabled at Start"), EnabledAtStart)
        ->setValue(region->enabledAtStart);
    addRow(group, QMetaType::Bool, QStringLiteral("Visible at Start"), VisibleAtStart)
        ->setValue(region->visibleAtStart);
    addRow(group, QMetaType::Bool, QStringLiteral("Is Holding Closet Camera Region"), HoldingCloset)
        ->setValue(region->isCloset);
    addRow(group, QMetaType::QColor, QStringLiteral("Highlight Color"), HighlightColor)
        ->setValue(region->highlightColor);
    QtVariantProperty *anchor = addRow(group, QtVariantPropertyManager::vector3TypeId(),
                                       QStringLiteral("Anchor Position"), AnchorPosition);
    anchor->setAttribute(QStringLiteral("singleStep"), 0.01);
    anchor->setValue(QVariant::fromValue(region->anchorPosition));
    QtVariantProperty *size = addRow(group, QtVariantPropertyManager::vector3TypeId(),
                                     QStringLiteral("Region Size"), RegionSize);
    size->setAttribute(QStringLiteral("singleStep"), 0.01);
    size->setValue(QVariant::fromValue(region->size));

    // The camera and teleport groups follow the flags themselves, not regionKind, so a region with
    // both flags set gets both groups although its type row says "Camera".
    if (region->isCamera) {
        QtVariantProperty *camera =
            addGroup(QStringLiteral("Camera Region Properties"), SecondGroupColor);
        addRow(camera, QMetaType::QColor, QStringLiteral("Ambient Light Color"), AmbientLightColor)
            ->setValue(region->ambientLightColor);
        addRow(camera, QMetaType::QColor, QStringLiteral("Directional Light Color"),
               DirectionalLightColor)
            ->setValue(region->directionalLightColor);
        QtVariantProperty *direction = addRow(camera, QtVariantPropertyManager::vector3TypeId(),
                                              QStringLiteral("Light Direction"), LightDirection);
        direction->setAttribute(QStringLiteral("singleStep"), 0.01);
        direction->setValue(vectorValue(region->lightDirection[0], region->lightDirection[1],
                                        region->lightDirection[2]));

        const QStringList ambience = ambienceEntries();
        QtVariantProperty *audio = addRow(camera, QtVariantPropertyManager::enumTypeId(),
                                          QStringLiteral("Ambient Audio"), AmbientAudio);
        audio->setAttribute(QStringLiteral("enumNames"),
                            QStringList { QStringLiteral("None") } + ambience);
        // lastIndexOf gives -1 for a name that is not found, and adding 1 turns that into "None".
        // For the entries "cave", "cave", "forest" and a stored "cave" it gives 1, so row 2 is
        // selected; either twin stores the same name.
        audio->setValue(int(ambience.lastIndexOf(region->ambienceTemplate)) + 1);

        const QStringList music = musicEntries(scene);
        const QStringList musicNames = QStringList { QStringLiteral("None") } + music;
        QtVariantProperty *defaultMusic = addRow(camera, QtVariantPropertyManager::enumTypeId(),
                                                 QStringLiteral("Default Music"), DefaultMusic);
        defaultMusic->setAttribute(QStringLiteral("enumNames"), musicNames);
        // The search runs over the list that already includes "None", so no shift is needed here.
        // An empty or unknown name gives -1, which qMax raises to 0. Of equal names the first is
        // selected.
        defaultMusic->setValue(qMax(0, int(musicNames.indexOf(region->defaultMusic))));
        addRow(camera, QMetaType::Bool, QStringLiteral("Loop Default Music"), LoopDefaultMusic)
            ->setValue(region->loopDefaultMusic);
        QtVariantProperty *combatMusic = addRow(camera, QtVariantPropertyManager::enumTypeId(),
                                                QStringLiteral("Combat Music"), CombatMusic);
        combatMusic->setAttribute(QStringLiteral("enumNames"), musicNames);
        combatMusic->setValue(qMax(0, int(musicNames.indexOf(region->combatMusic))));
        addRow(camera, QMetaType::Bool, QStringLiteral("Loop Combat Music"), LoopCombatMusic)
            ->setValue(region->loopCombatMusic);
        addRow(camera, QMetaType::Bool, QStringLiteral("No FoW In Region (Mobile)"), NoFogOfWar)
            ->setValue(region->noFowInRegion);
    }

    if (region->isTeleporter) {
        QtVariantProperty *teleport =
            addGroup(QStringLiteral("Teleport Region Properties"), SecondGroupColor);
        QtVariantProperty *destination =
            addRow(teleport, QtVariantPropertyManager::enumTypeId(),
                   QStringLiteral("Destination Region"), DestinationRegion);
        destination->setAttribute(QStringLiteral("enumNames"),
                                  QStringList { QStringLiteral("None") } + regionNames(scene));
        // Stays 0, shown as "None", when no region in the scene carries the stored id.
        int destinationRow = 0;
        if (scene) {
            for (int row = 0; row < scene->mapObjects().regionCount(); ++row) {
                const RegionData *other = scene->mapObjects().getRegionAt(row);
                // The link is kept by idRef, not by name or row, so renaming the destination
                // leaves it intact. The loop does not stop at a match, so if two regions share the
                // id, the later row is shown.
                if (other && other->idRef == region->destinationRegion)
                    destinationRow = row + 1;
            }
        }
        destination->setValue(destinationRow);
        addRow(teleport, QMetaType::Bool, QStringLiteral("Teleport PC Only"), TeleportPcOnly)
            ->setValue(region->teleportPcOnly);
        QtVariantProperty *facing = addRow(teleport, QtVariantPropertyManager::enumTypeId(),
                                           QStringLiteral("Teleport Facing"), TeleportFacing);
        facing->setAttribute(QStringLiteral("enumNames"),
                             QStringList { QStringLiteral("No Facing"), QStringLiteral("East"),
                                           QStringLiteral("SouthEast"), QStringLiteral("South"),
                                           QStringLiteral("SouthWest"), QStringLiteral("West"),
                                           QStringLiteral("NorthWest"), QStringLiteral("North"),
                                           QStringLiteral("NorthEast") });
        // Stored facings start at -1 for "No Facing", while rows start at 0. A stored 2 therefore
        // selects row 3, "South", and the edit subtracts the 1 again.
        facing->setValue(region->teleportFacing + 1);
        addRow(teleport, QMetaType::QString, QStringLiteral("Teleport Sound Effect"),
               TeleportSoundEffect)
            ->setValue(region->teleportSoundEffect);
        QtVariantProperty *volume =
            addRow(teleport, QMetaType::Double, QStringLiteral("Teleport Sound Volume"),
                   TeleportSoundVolume);
        volume->setAttribute(QStringLiteral("singleStep"), 0.01);
        // The row is limited to 0 through 1. Showing a region does not write the limited number
        // back; the stored volume changes only through an edit.
        volume->setAttribute(QStringLiteral("minimum"), 0.0);
        volume->setAttribute(QStringLiteral("maximum"), 1.0);
        volume->setValue(double(region->teleportSoundVolume));
        addRow(teleport, QMetaType::QString, QStringLiteral("Teleport Source FX"), TeleportSourceFx)
            ->setValue(region->teleportSourceFx);
        addRow(teleport, QMetaType::QString, QStringLiteral("Teleport Destination FX"),
               TeleportDestinationFx)
            ->setValue(region->teleportDestinationFx);
    }

    // The handler is handed over last, after the rows have their starting values, so that filling
    // the page is not taken for user edits.
    finishPage(&PropertyBrowser::selectedRegionValueChanged);
    setButtonsEnabled(false, false, false, false);
}

// Turns one changed row into one command. It first checks that the change belongs to the shown
// region, then resolves list positions and placement against the scene, then builds an edit from
// the results and pushes it, and finally tells the listeners.
void PropertyBrowser::selectedRegionValueChanged(QtProperty *property, const QVariant &value)
{
    const RowTarget *target = rowTarget(property);
    RegionData *region = selectedRegion();
    // The field number in a row target means a RegionField only on a region page, so the page kind
    // is checked before the cast below.
    if (!target || !region || pageKind() != RegionPage)
        return;
    if (!isInOpenScene(scene(), region)) {
        resetBrowser();
        return;
    }
    QtVariantProperty *row = variantManager()->variantProperty(property);
    SceneDocument *scene = this->scene();
    const RegionField field = RegionField(target->field);
    // Both comparisons need the old values, so they are made before the command is pushed;
    // afterwards the region would already match the row.
    const bool typeChanged = field == RegionType && value.toInt() != regionKind(region);
    const bool renamed = field == RegionName && value.toString() != region->name;
    // What the row and the scene say is read now; the command sets it on the region.
    const QVariant typed = row->value();
    // Left unset when the chosen row has no region. The edit then keeps the stored destination,
    // whereas choosing "None" sets an empty string and clears it.
    std::optional<QString> destination;
    QString chosen;
    // Both start from the stored values, and the switch replaces only the one that was edited. The
    // placement check and the edit can then always use the pair.
    QVector3 anchor = region->anchorPosition;
    QVector3 size = region->size;
    // Starts as the map's present extent. Only the placement check below is given its address, so
    // for the other fields the command receives the extent unchanged.
    QRect extent = scene->sceneMap()->extent();
    switch (field) {
    case DestinationRegion: {
        const int index = value.toInt();
        if (index <= 0)
            destination = QString();
        else if (const RegionData *other = scene->mapObjects().getRegionAt(index - 1))
            destination = other->idRef;
        break;
    }
    case AmbientAudio:
        // The list is built afresh, so the index is right only if the entries come in the same
        // order as when the row was filled.
        chosen = value.toInt() < 1 ? QString() : chosenEntry(ambienceEntries(), value.toInt());
        break;
    case DefaultMusic:
    case CombatMusic:
        chosen = chosenEntry(musicEntries(scene), value.toInt());
        break;
    case AnchorPosition:
    case RegionSize: {
        // Height is dropped: the edited vector gets y 0 whatever was typed. The vector fields take
        // their value from the row itself, while the other fields use the signal's argument.
        const QVector3 cells = typed.value<QVector3>();
        if (field == AnchorPosition)
            anchor = QVector3(cells.x, 0, cells.z);
        else
            size = QVector3(cells.x, 0, cells.z);
        // The opposite corner is anchor plus size, so moving the anchor moves the whole region.
        // Anchor (2, 0, 3) with size (4, 0, 5) gives (6, 0, 8); changing the anchor's x to 10
        // gives (14, 0, 8).
        const QVector3 corner(anchor.x + size.x, 0, anchor.z + size.z);
        // Off the map only once the map is larger, which is part of this step.
        if (!CommandContext::acceptPlacement(
                scene, { { anchor, SceneMap::regionCellsNeeded(anchor, corner) } }, region->name,
                &extent)) {
            // The row goes back to what the region has, once this edit has ended.
            QTimer::singleShot(0, this, &PropertyBrowser::refreshSelectedItem);
            // Leaves before any command is made, so a refused placement adds no undo step and
            // emits no signal.
            return;
        }
        break;
    }
    default:
        break;
    }

    // Captures values only, neither the scene nor the shown region, and writes to whichever
    // RegionData it is handed. The inner name "region" hides the outer pointer, so the cases
    // cannot reach the shown object by mistake. A new RegionField needs a case here, or its edits
    // store nothing.
    auto edit = [field, value, typed, destination, chosen, anchor, size](RegionData &stored) {
        RegionData *region = &stored;
        switch (field) {
        case RegionName:
            region->name = value.toString();
            break;
        case EnabledAtStart:
            region->enabledAtStart = value.toBool();
            break;
        case VisibleAtStart:
            region->visibleAtStart = value.toBool();
            break;
        case HoldingCloset:
            region->isCloset = value.toBool();
            break;
        case HighlightColor:
            region->highlightColor = value.value<QColor>();
            break;
        case RegionType: {
            const int kind = value.toInt();
            // At most one flag ends up set, and kind 0 clears both. The camera and teleport
            // settings themselves are left alone, so they reappear when the type is switched back.
            region->isCamera = kind == 1;
            region->isTeleporter = kind == 2;
            break;
        }
        case DestinationRegion:
            if (destination)
                region->destinationRegion = *destination;
            break;
        case TeleportPcOnly:
            region->teleportPcOnly = value.toBool();
            break;
        case TeleportFacing:
            region->teleportFacing = value.toInt() - 1;
            break;
        case TeleportSoundEffect:
            region->teleportSoundEffect = value.toString();
            break;
        case TeleportSoundVolume:
            region->teleportSoundVolume = value.toFloat();
            break;
        case TeleportSourceFx:
            region->teleportSourceFx = value.toString();
            break;
        case TeleportDestinationFx:
            region->teleportDestinationFx = value.toString();
            break;
        case AnchorPosition:
        case RegionSize:
            // Both are written whichever was edited; the other one still holds the value read
            // before the command.
            region->anchorPosition = anchor;
            region->size = size;
            break;
        case AmbientLightColor:
            region->ambientLightColor = value.value<QColor>();
            break;
        case DirectionalLightColor:
            region->directionalLightColor = value.value<QColor>();
            break;
        case LightDirection: {
            // All three components are kept here, unlike anchor and size, and are narrowed from
            // the row's vector to the float array.
            const QVector3 direction = typed.value<QVector3>();
            region->lightDirection[0] = float(direction.x);
            region->lightDirection[1] = float(direction.y);
            region->lightDirection[2] = float(direction.z);
            break;
        }
        case AmbientAudio:
            // The name is stored, not the list position, so the choice does not depend on how many
            // entries the list has later.
            region->ambienceTemplate = chosen;
            break;
        case DefaultMusic:
            region->defaultMusic = chosen;
            break;
        case CombatMusic:
            region->combatMusic = chosen;
            break;
        case LoopDefaultMusic:
            region->loopDefaultMusic = value.toBool();
            break;
        case LoopCombatMusic:
            region->loopCombatMusic = value.toBool();
            break;
        case NoFogOfWar:
            region->noFowInRegion = value.toBool();
            break;
        }
    };
    // One undo step, made only when the region's stored values change; it marks the scene.
    CommandSceneMapChange::pushWithExtent(
        scene,
        CommandSceneMapChange::editRegion(
            scene, field == RegionName ? tr("Rename Region") : tr("Edit Region"), region, edit),
        extent);
    // Comes after the push, so that whoever reacts to the new names finds the region already
    // renamed.
    if (renamed)
        ObjectNamesChanged();

    // Sent for each edit that gets this far, even when the stored values turn out to be unchanged.
    emit selectedItemChanged();
    // The camera and teleport groups come and go with the type; the page cannot be rebuilt
    // from inside its own manager's signal.
    if (typeChanged)
        QTimer::singleShot(30, this, &PropertyBrowser::refreshSelectedItem);
}
