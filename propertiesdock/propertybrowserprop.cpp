// The property browser's page of a placed prop or actor, and its character and interaction editors.
#include "addproperty.h"
#include "characterinstancedocument.h"
#include "charactersheetlookup.h"
#include "commandcharinstanceadd.h"
#include "commandcharinstancemodify.h"
#include "commandcontext.h"
#include "commandpropinstancelocalpropertymodify.h"
#include "commandpropinstancelocalpropertyremove.h"
#include "commandpropinstancelod.h"
#include "commandpropinstancemove.h"
#include "commandpropinstancerotate.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackfiles.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "documentregistry.h"
#include "documentreopen.h"
#include "documentview.h"
#include "editorwindow.h"
#include "openscenefile.h"
#include "packcontext.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "qtpropertybrowser.h"
#include "recoverystore.h"
#include "reporter.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "ui_propertybrowser.h"
#include "windowhelpers.h"

#include <algorithm>
#include <cmath>
#include <google/protobuf/util/message_differencer.h>
#include <memory>

#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStandardItem>
#include <QTimer>

namespace {

// What each row of the prop and actor page edits.
enum PropField {
    // Each row is bound to one of these numbers, and selectedPropValueChanged reads it back to
    // choose the edit. The order carries meaning in two places below, so a new entry cannot go
    // just anywhere.
    GridPosition,
    Orientation,
    LevelOfDetail,
    PropName,
    PropTags,
    // The three light entries must stay together and in this order: the handler finds the
    // property's name by subtracting LightColor, so LightRadius gives 1 and picks "Light Radius".
    LightColor,
    LightRadius,
    LightIntensity,
    // From here through CrewId the entries edit the character inside the prop, and the handler
    // tests them as one range. An entry for the object itself must stay outside that range, or its
    // edit would go to the character's switch.
    PcSpawnSlot,
    SpawnAtStart,
    AmbientActor,
    CullOnLowEnd,
    SpawnTypeField,
    SceneDimension,
    ActorName,
    ActorType,
    Team,
    Prefab,
    CharacterSheet,
    ScaleCharacterSheet,
    AiPatrolRoute,
    ActorTags,
    AiIgnores,
    Uninjurable,
    Unkillable,
    HidesFloaties,
    HasFist,
    PersistentBody,
    NeverDrain,
    CrewId,
    CustomValue,
};

// The title is also the key by which the group is found and removed again, so building, adding and
// removing must all take it from here.
QString dynamicPropertiesName()
{
    return PropertyBrowser::tr("Dynamic Properties");
}

// Names the local-property command applies to the object itself; a custom property with one of
// them cannot be edited or removed through its id.
bool isBuiltInPropertyName(const QString &name)
{
    // The comparison is exact and minds case: "Tags" is built in, while "tags" is an ordinary
    // custom property.
    static const QStringList names {
        QStringLiteral("Prop Name"),       QStringLiteral("Tags"),
        QStringLiteral("Light Color"),     QStringLiteral("Light Radius"),
        QStringLiteral("Light Intensity"), QStringLiteral("Hide Prop on Tablets"),
    };
    return names.contains(name);
}

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

QStringList listOf(const google::protobuf::RepeatedPtrField<std::string> &values)
{
    QStringList list;
    list.reserve(values.size());
    for (const std::string &value : values)
        list.append(fromStd(value));
    return list;
}

QColor colorOf(const ruravor::ColorValue &value)
{
    // A hex text wins over the separate channels, and text that cannot be parsed gives an invalid
    // colour. Without hex, a missing alpha means 255, fully opaque.
    if (value.has_hex())
        return QColor::fromString(fromStd(value.hex()));
    const int alpha = value.has_a() ? CommandContext::toColorChannel(value.a()) : 255;
    return QColor(CommandContext::toColorChannel(value.r()),
                  CommandContext::toColorChannel(value.g()),
                  CommandContext::toColorChannel(value.b()), alpha);
}

QString prefabReference(const ruravor::CharacterPrefabData &entry)
{
    // The reference must be spelled as the character stores it, since the Prefab row finds its
    // current entry by comparing text. Bundle "Harrowmere", group "Core" and name "HumanMale" give
    // "Harrowmere:Core/HumanMale"; with no bundle the result is "Core/HumanMale".
    if (entry.bundle_group().empty())
        return QStringLiteral("%1/%2").arg(fromStd(entry.prefab_group()),
                                           fromStd(entry.prefab_name()));
    return QStringLiteral("%1:%2/%3")
        .arg(fromStd(entry.bundle_group()), fromStd(entry.prefab_group()),
             fromStd(entry.prefab_name()));
}

// The sheet names of every loaded character sheet, sorted; the row's index addresses them.
QStringList characterSheetNames(PackContext *window)
{
    QStringList names;
    ContentPack *pack = window ? window->getContentPack() : nullptr;
    if (!pack)
        return names;
    const QList<ContentPackItem *> items = pack->getItems(ruravor::Character::descriptor());
    names.reserve(items.size());
    for (ContentPackItem *item : items) {
        // Items that do not load, or hold another message, are left out. An index into the result
        // therefore cannot be used as an index into the pack's items.
        if (!item->ensureLoaded())
            continue;
        const auto *sheet = dynamic_cast<const ruravor::Character *>(item->message);
        if (!sheet)
            continue;
        QString name = fromStd(sheet->unique_id());
        // The endings are removed wherever they stand in the id, so "guard.ch_sht.txt" becomes
        // "guard".
        name.remove(QStringLiteral(".ch_sht"));
        name.remove(QStringLiteral(".txt"));
        name.remove(QStringLiteral(".bytes"));
        names.append(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The equipment of every sheet whose path names one of the actor's sheet ids, then the actor's
// own. An empty id would name every file, so it names none.
QStringList equipmentNames(const ruravor::CharacterInstance &character)
{
    QStringList names;
    QStringList ids;
    for (const std::string &id : character.equipment_sheet_id())
        if (!id.empty())
            ids.append(fromStd(id));
    if (!ids.isEmpty()) {
        const QMap<QString, ProjectFile> files =
            GetContentPackFiles(QStringLiteral("/data/chars"), QStringLiteral("*.eq_sht.*"), false);
        for (const ProjectFile &file : files) {
            // This is a plain substring test on the whole path: id "guard" also takes in a file
            // named "guard_elite.eq_sht.txt". Names are not made unique, so a piece found in two
            // sheets is listed twice.
            const bool named = std::any_of(ids.cbegin(), ids.cend(), [&](const QString &id) {
                return file.path.contains(id);
            });
            if (!named)
                continue;
            const ContentPackLocation location = ContentPackRegistry()->value(file.packId);
            std::unique_ptr<ruravor::EquipmentSheet> sheet(LoadEquipmentSheet(file.path, location));
            if (!sheet)
                continue;
            for (const ruravor::Equipment &equipment : sheet->equipment())
                names.append(fromStd(equipment.prefab_name()));
        }
    }
    for (const ruravor::Equipment &equipment : character.equipment())
        names.append(fromStd(equipment.prefab_name()));
    return names;
}

// The entry an enum row shows at an index, or null text outside the list.
QString enumEntry(QtProperty *property, int index)
{
    const auto *row = static_cast<QtVariantProperty *>(property);
    // The text comes from the row's own list, so an index is read against the same names the user
    // chose from, even if the scene's lists have changed since. Callers test the result with
    // isNull and drop the edit.
    const QStringList names = row->attributeValue(QStringLiteral("enumNames")).toStringList();
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

// Of equal entries the last one is taken. A missing value gives -1, which the callers raise to 0
// with std::max, so that the row shows its first entry.
int lastIndexOf(const QStringList &list, const QString &value)
{
    return int(list.lastIndexOf(value));
}

// A step of the scene the dock edits goes on that scene's history; without a scene it is
// dropped.
void pushOn(SceneDocument *scene, QUndoCommand *command)
{
    // The caller gives up the command in both cases and must not touch it after the call.
    if (scene)
        scene->pushStep(command);
    else
        delete command;
}

} // namespace

// Value and attributes are set before the row joins its shown parent, which would otherwise
// redraw it for each of them. A negative field makes a row that edits nothing.
QtVariantProperty *PropertyBrowser::addPropRow(QtProperty *parent, int propertyType,
                                               const QString &name, int field,
                                               const QVariant &value, const QVariantMap &attributes)
{
    QString unique = name;
    // Created without a parent so that it can be filled unseen; it joins the parent at the end.
    QtVariantProperty *row = addSubProperty(nullptr, propertyType, unique, true);
    if (!row)
        return nullptr;
    // The "Current Equipment" row passes -1: with no binding, rowTarget finds nothing for it and
    // the change handler returns at once.
    if (field >= 0)
        bindRow(row, field);
    // Attributes must come before the value. An enum row refuses an index its names do not cover,
    // and setting the names puts it back on the first entry, so index 2 given before a list of
    // four names would be lost.
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
        row->setAttribute(it.key(), it.value());
    // An invalid value means that the row keeps the manager's default, which for an enum row with
    // names is its first entry.
    if (value.isValid())
        row->setValue(value);
    if (parent)
        parent->addSubProperty(row);
    return row;
}

void PropertyBrowser::showPropInstance(PropInstance *prop)
{
    if (!prop || !prop->instanceData()) {
        resetBrowser();
        return;
    }
    clearSelectedItem();
    holdShownPlaced(prop);
    beginPage(PropPage, QString());
    const ruravor::PropInstance &message = *prop->instanceData();

    QtVariantProperty *family = nullptr;
    if (!m_readOnly) {
        // The group has to exist before buildPropSection runs, because that method looks it up by
        // the same header text instead of being handed it.
        family = addGroup(propHeader(prop), MainGroupColor);
        buildPropSection(prop);
    }
    // A prop that is not an actor still gets the actor rows if its interaction has a summon point.
    // A read-only browser shows the actor rows for every prop and leaves out the prop's own
    // section.
    const bool actorSection = m_readOnly || prop->isActor()
        || (message.has_interactionroot() && message.interactionroot().has_summonpoint());
    if (actorSection) {
        buildActorSection(prop);
    } else if (family) {
        // These are the object's own tags. On a page with the actor section the "Tags" row is
        // built there, from the character's tags.
        addPropRow(family, QMetaType::QString, QStringLiteral("Tags"), PropTags,
                   listOf(message.generaltags()).join(QStringLiteral(", ")));
    }
    // No empty group is shown; on_addProperty_clicked makes the group when the first property is
    // added.
    if (message.properties_size() > 0)
        buildCustomRows(prop);

    finishPage(&PropertyBrowser::selectedPropValueChanged);
    // Custom properties can be added or removed only on a plain prop's page in a browser that is
    // not read-only. On an actor's page both buttons are hidden, though existing custom rows are
    // still listed.
    if (actorSection) {
        ui->addProperty->setVisible(false);
        ui->removeProperty->setVisible(false);
        setButtonsEnabled(false, false, !prop->isPlayerSpawner(), true);
    } else {
        ui->addProperty->setVisible(!m_readOnly);
        ui->removeProperty->setVisible(!m_readOnly);
        setButtonsEnabled(true, false, false, true);
    }
}

void PropertyBrowser::setScene(SceneDocument *scene)
{
    // Only the target of later edits changes here; the page on show is not rebuilt.
    m_scene = scene;
}

SceneDocument *PropertyBrowser::scene() const
{
    return m_scene;
}

QString PropertyBrowser::propHeader(const PropInstance *prop) const
{
    // A prop's page is headed by what its definition calls it; an actor's by its name in the
    // scene's lists, not by the definition the editor draws it with.
    if (!prop->isActor())
        return prop->definitionName();
    const SceneDocument *scene = this->scene();
    // Without a scene there is no list to take a label from, so the character's own name serves.
    // If that is empty too, a spawner is headed Player Spawn "New Actor".
    QString name = scene ? scene->actors().actorLabel(prop)
                         : fromStd(prop->instanceData()->character_instance().char_name());
    if (name.isEmpty())
        name = QStringLiteral("New Actor");
    return prop->isPlayerSpawner() ? tr("Player Spawn \"%1\"").arg(name)
                                   : tr("Actor \"%1\"").arg(name);
}

void PropertyBrowser::buildPropSection(PropInstance *prop)
{
    const ruravor::PropInstance &message = *prop->instanceData();
    // Depends on the header giving the same text as when showPropInstance added the group, so
    // nothing may rename the prop between the two calls.
    QtVariantProperty *family = findGroup(propHeader(prop));
    addPropRow(family, QMetaType::QString, QStringLiteral("Prop Name"), PropName,
               prop->displayName());

    const ruravor::Vector &point = message.gridpoint();
    addPropRow(family, QtVariantPropertyManager::vector3TypeId(), QStringLiteral("Grid Position"),
               GridPosition, QVariant::fromValue(QVector3(point.x(), point.y(), point.z())),
               { { QStringLiteral("singleStep"), 0.01 } });
    // The stored number is the index: 0 is North, 1 East, 2 South and 3 West. The handler passes
    // the index on as the new orientation, so the list cannot be reordered.
    addPropRow(family, QtVariantPropertyManager::enumTypeId(), QStringLiteral("Orientation"),
               Orientation, int(message.orientation()),
               { { QStringLiteral("enumNames"),
                   QStringList { tr("North"), tr("East"), tr("South"), tr("West") } } });
    addPropRow(family, QMetaType::Int, QStringLiteral("Level of Detail"), LevelOfDetail,
               message.lod(),
               { { QStringLiteral("minimum"), 0 }, { QStringLiteral("maximum"), 3 } });

    // The light rows end the section. Rows meant for props without a light must be added above
    // this return.
    if (!message.has_light())
        return;
    const ruravor::Light &light = message.light();
    QtVariantProperty *group = addGroup(QStringLiteral("Point Light"), QColor());
    addPropRow(group, QMetaType::QColor, QStringLiteral("Light Color"), LightColor,
               colorOf(light.color()));
    // The radius is rounded to the nearest whole number: a range of 2.4 becomes 2.9 and is cut to
    // 2, while 2.5 becomes 3.
    addPropRow(group, QMetaType::Int, QStringLiteral("Light Radius"), LightRadius,
               CommandContext::toCell(std::floor(light.range() + 0.5)));
    addPropRow(group, QMetaType::Double, QStringLiteral("Light Intensity"), LightIntensity,
               double(light.intensity()),
               { { QStringLiteral("minimum"), 0.0 }, { QStringLiteral("maximum"), 8.0 } });
}

void PropertyBrowser::buildActorSection(PropInstance *prop)
{
    const ruravor::PropInstance &message = *prop->instanceData();
    const ruravor::CharacterInstance &character = message.character_instance();
    const bool spawner = prop->isPlayerSpawner();
    SceneDocument *scene = this->scene();
    PackContext *window = m_pack;

    // The sheet is loaded for this call only and freed at its end. It stays null when the
    // character names no sheet or the sheet does not load, so each use below tests it first.
    std::unique_ptr<ruravor::Character> sheet;
    if (character.has_character_sheet_id())
        sheet.reset(loadCharacterSheetByName(fromStd(character.character_sheet_id())));

    QtVariantProperty *group = addGroup(tr("Actor Properties"), SecondGroupColor);
    auto boolRow = [&](const QString &name, int field, bool value) {
        addPropRow(group, QMetaType::Bool, name, field, value);
    };
    auto enumRow = [&](const QString &name, int field, const QStringList &names, int index) {
        // An index outside the list leaves the row on its first entry.
        addPropRow(group, QtVariantPropertyManager::enumTypeId(), name, field,
                   index >= 0 ? QVariant(index) : QVariant(),
                   { { QStringLiteral("enumNames"), names } });
    };

    if (spawner) {
        addPropRow(group, QMetaType::Int, QStringLiteral("PC Spawn Slot"), PcSpawnSlot,
                   character.pc_spawn_number(), { { QStringLiteral("minimum"), 0 } });
    } else {
        boolRow(QStringLiteral("Spawn at Map Start"), SpawnAtStart, character.enabled_at_start());
        boolRow(QStringLiteral("Ambient Actor"), AmbientActor, character.is_prop_character());
        boolRow(QStringLiteral("Cull on Low End Mobile"), CullOnLowEnd,
                character.cull_on_low_end_mobile());
    }

    QStringList spawnTypes;
    const google::protobuf::EnumDescriptor *spawnType = ruravor::SpawnType_descriptor();
    // The position in the list doubles as the enum's number. A number without a name is shown as
    // digits instead of being skipped, which would move the later entries to wrong numbers.
    for (int value = 0; value <= 2; ++value) {
        const google::protobuf::EnumValueDescriptor *entry = spawnType->FindValueByNumber(value);
        spawnTypes << (entry ? fromStd(entry->name()).remove(QStringLiteral("SpawnType_"))
                             : QString::number(value));
    }
    const int storedSpawn = int(character.spawn_type());
    // A stored number outside 0 to 2 has no entry here, so the row shows entry 0; the message
    // itself is not changed by that.
    enumRow(QStringLiteral("Spawn Type"), SpawnTypeField, spawnTypes,
            storedSpawn >= 0 && storedSpawn <= 2 ? storedSpawn : 0);

    QStringList dimensionNames;
    if (scene) {
        for (const ruravor::DimensionInformation *dimension : scene->names().getFactionList())
            dimensionNames << fromStd(dimension->dimension_name());
    }
    // Without a scene the list is empty. A dimension the scene does not know shows as the first
    // entry, and the stored name stays until the row is edited.
    enumRow(QStringLiteral("Scene Dimension"), SceneDimension, dimensionNames,
            std::max(0, lastIndexOf(dimensionNames, fromStd(character.dimension_name()))));

    QString actorName = fromStd(character.char_name());
    // A name taken from the sheet is only shown. The character's own name stays empty until the
    // row is edited.
    if (actorName.isEmpty() && sheet && !sheet->char_name().empty())
        actorName = fromStd(sheet->char_name());
    addPropRow(group, QMetaType::QString, QStringLiteral("Actor Name"), ActorName, actorName);

    const QStringList archetypes = window ? window->getAiArchetypeNames() : QStringList();
    int archetype = -1;
    // The character's own archetype goes before the sheet's. If it is set but missing from the
    // list, the sheet is not asked: the index stays -1 and the row rests on its first entry.
    if (character.has_character_mod() && character.character_mod().has_archetypename())
        archetype = archetypes.indexOf(fromStd(character.character_mod().archetypename()));
    else if (sheet && sheet->has_archetypename())
        archetype = archetypes.indexOf(fromStd(sheet->archetypename()));
    enumRow(QStringLiteral("Actor Type"), ActorType, archetypes, archetype);

    const QStringList teams = scene ? scene->names().getTeamNames() : QStringList();
    enumRow(QStringLiteral("Team"), Team, teams,
            std::max(0, lastIndexOf(teams, fromStd(character.team_id()))));

    if (!spawner) {
        QStringList prefabs;
        if (scene && scene->editorLibraries()->prefabLibrary()) {
            for (const ruravor::CharacterPrefabData &entry :
                 scene->editorLibraries()->prefabLibrary()->entries())
                prefabs << prefabReference(entry);
        }
        // The prefab shown is the character's own, else the sheet's, else the fixed default.
        // Whichever it is must match a library entry letter for letter; otherwise the row shows
        // the first entry.
        QString currentPrefab = fromStd(character.prefab_name());
        if (currentPrefab.isEmpty() && sheet)
            currentPrefab = fromStd(sheet->prefab_name());
        if (currentPrefab.isEmpty())
            currentPrefab = QStringLiteral("Harrowmere:Core/HumanMale");
        enumRow(QStringLiteral("Prefab"), Prefab, prefabs,
                std::max(0, lastIndexOf(prefabs, currentPrefab)));

        const QStringList sheets = characterSheetNames(window);
        // A sheet that is not among the loaded ones gives -1, so the row shows the first name even
        // though the character stores another id.
        enumRow(QStringLiteral("Character Sheet"), CharacterSheet, sheets,
                int(sheets.indexOf(fromStd(character.character_sheet_id()))));

        // Only a list to look at: choosing an entry changes nothing.
        addPropRow(group, QtVariantPropertyManager::enumTypeId(),
                   QStringLiteral("Current Equipment"), -1, QVariant(),
                   { { QStringLiteral("enumNames"), equipmentNames(character) } });

        boolRow(QStringLiteral("Scale Character Sheet"), ScaleCharacterSheet,
                character.scale_character_sheet());

        // "None" takes index 0, so each route sits one place after its row in the scene: route row
        // 2 is entry 3. Of routes with the same name the last one is shown.
        QStringList routes { QStringLiteral("None") };
        int routeIndex = 0;
        if (scene) {
            const QString wanted = fromStd(character.patrolroute());
            for (int row = 0; row < scene->mapObjects().patrolRouteCount(); ++row) {
                RouteData *route = scene->mapObjects().getPatrolRouteAt(row);
                // A missing route still takes its place with an empty text, which keeps the step
                // of one between rows and entries.
                routes << (route ? route->name : QString());
                if (route && route->name == wanted)
                    routeIndex = row + 1;
            }
        }
        enumRow(QStringLiteral("AI Patrol Route"), AiPatrolRoute, routes, routeIndex);
    }

    // The tags are joined here and split at commas again when edited, so a tag that itself holds a
    // comma would come back as two.
    addPropRow(group, QMetaType::QString, QStringLiteral("Tags"), ActorTags,
               listOf(character.generaltags()).join(QStringLiteral(", ")));
    boolRow(QStringLiteral("AI Ignores Actor"), AiIgnores, character.ai_ignores());
    boolRow(QStringLiteral("Actor cannot be injured\n(Takes no AP or HP damge)"), Uninjurable,
            character.uninjurable());
    boolRow(QStringLiteral("Actor cannot be killed\n(Modifies vulnerablity type 'Death' to level "
                           "'Immune' or 'Normal'"),
            Unkillable, character.unkillable());
    boolRow(QStringLiteral("Actor hides floaties"), HidesFloaties, character.hide_floaties());
    boolRow(QStringLiteral("Actor has fist"), HasFist, character.has_fist());
    boolRow(QStringLiteral("Actor's body persists after death"), PersistentBody,
            character.persistent_body());
    boolRow(QStringLiteral("AI Never Use Draining Abilities"), NeverDrain,
            character.ai_never_use_draining_abilities());
    addPropRow(group, QMetaType::QString, QStringLiteral("Crew ID"), CrewId,
               fromStd(character.crew_id()));
}

void PropertyBrowser::buildCustomRows(PropInstance *prop)
{
    QtVariantProperty *group = addGroup(dynamicPropertiesName(), DynamicGroupColor);
    QSet<QString> seenIds;
    for (const ruravor::CustomProperty &custom : prop->instanceData()->properties()) {
        int type = QMetaType::UnknownType;
        QVariant value;
        // The row's type follows the first kind of value found set. A property with none of the
        // four gets no row at all, and so cannot be edited here.
        if (custom.has_int_value()) {
            type = QMetaType::Int;
            value = custom.int_value();
        } else if (custom.has_bool_value()) {
            type = QMetaType::Bool;
            value = custom.bool_value();
        } else if (custom.has_float_value()) {
            type = QMetaType::Double;
            value = double(custom.float_value());
        } else if (custom.has_string_value()) {
            type = QMetaType::QString;
            value = fromStd(custom.string_value());
        } else {
            continue;
        }
        // The id is kept apart from the name passed to addSubProperty, since later edits and
        // removals address the property by its stored id.
        const QString id = fromStd(custom.property_id());
        QString name = id;
        QtVariantProperty *row = addSubProperty(nullptr, type, name, false);
        if (!row)
            continue;
        if (type == QMetaType::Double)
            row->setAttribute(QStringLiteral("singleStep"), 0.01);
        row->setValue(value);
        // The commands address the first property of an id, and the built-in names mean the
        // object itself: any other row could only edit or remove the wrong value. Disabled
        // before it joins the shown group, which would otherwise update its row again.
        if (seenIds.contains(id) || isBuiltInPropertyName(id))
            row->setEnabled(false);
        else
            bindRow(row, CustomValue, -1, id);
        // The id is noted for disabled rows too. With "speed" stored twice, the first row is bound
        // and can be edited; the second is shown greyed out.
        seenIds.insert(id);
        group->addSubProperty(row);
    }
}

void PropertyBrowser::selectedPropValueChanged(QtProperty *property, const QVariant &value)
{
    const RowTarget *target = rowTarget(property);
    PropInstance *prop = selectedPropInstance();
    if (!target || !prop || !prop->instanceData())
        return;
    // Field and key are copied out before anything is pushed, because a step may rebuild the page
    // and with it the record that target points to.
    const int field = target->field;
    const QString key = target->key;
    ruravor::PropInstance *message = prop->instanceData();
    SceneDocument *scene = this->scene();
    // The flag stays up until the method returns, early returns and the closing signal included,
    // and then goes back to its former value.
    const QScopedValueRollback editing(m_editingProp, true);

    if (field >= PcSpawnSlot && field <= CrewId) {
        // The command creates the field when the message has none.
        ruravor::CharacterInstance copy = message->character_instance();
        // A case that cannot make sense of the new value clears this. The copy is then dropped
        // whole, so a half-made change in it never reaches the scene.
        bool write = true;
        QStringList newTags;
        switch (field) {
        case PcSpawnSlot:
            copy.set_pc_spawn_number(value.toInt());
            break;
        case SpawnAtStart:
            copy.set_enabled_at_start(value.toBool());
            break;
        case AmbientActor:
            copy.set_is_prop_character(value.toBool());
            break;
        case CullOnLowEnd:
            copy.set_cull_on_low_end_mobile(value.toBool());
            break;
        case ScaleCharacterSheet:
            copy.set_scale_character_sheet(value.toBool());
            break;
        case SpawnTypeField:
            write = ruravor::SpawnType_IsValid(value.toInt());
            if (write)
                copy.set_spawn_type(ruravor::SpawnType(value.toInt()));
            break;
        case SceneDimension: {
            const int index = value.toInt();
            // Entry 0 is stored as the word "Default" whatever the list shows there; the other
            // entries are stored by the text of the row.
            const QString name = index > 0 ? enumEntry(property, index) : QStringLiteral("Default");
            write = !name.isNull();
            copy.set_dimension_name(name.toStdString());
            break;
        }
        case ActorName:
            copy.set_char_name(value.toString().toStdString());
            break;
        case ActorType: {
            const QString name = enumEntry(property, value.toInt());
            qDebug() << value.toString() << name;
            write = !name.isNull();
            // Asking for the mutable part creates it in the copy if the character had none. That
            // does no harm for a bad index, because the copy is then not used.
            copy.mutable_character_mod()->set_archetypename(name.toStdString());
            break;
        }
        case Team: {
            const QString name = enumEntry(property, value.toInt());
            write = !name.isNull();
            copy.set_team_id(name.toStdString());
            break;
        }
        case ActorTags: {
            // Spaces around a tag are cut, runs inside it become one space and empty pieces are
            // dropped: " guard ,, big  dog" gives "guard" and "big dog".
            for (const QString &piece : value.toString().split(QLatin1Char(','))) {
                const QString tag = piece.simplified();
                if (!tag.isEmpty())
                    newTags.append(tag);
            }
            // The old tags must be read before they are cleared: the scene's name lists need both
            // sets to move their references from one to the other. This happens before the command
            // is pushed, while the message still holds the old tags.
            const QStringList oldTags = listOf(copy.generaltags());
            copy.clear_generaltags();
            for (const QString &tag : std::as_const(newTags))
                copy.add_generaltags(tag.toStdString());
            if (scene)
                scene->names().updateTagRefs(oldTags, newTags, message,
                                             SceneNameUser::object(prop->uniqueId()));
            break;
        }
        case AiIgnores:
            copy.set_ai_ignores(value.toBool());
            break;
        case CrewId:
            copy.set_crew_id(value.toString().toStdString());
            break;
        case Uninjurable:
            copy.set_uninjurable(value.toBool());
            break;
        case Unkillable:
            copy.set_unkillable(value.toBool());
            break;
        case HidesFloaties:
            copy.set_hide_floaties(value.toBool());
            break;
        case HasFist:
            copy.set_has_fist(value.toBool());
            break;
        case PersistentBody:
            copy.set_persistent_body(value.toBool());
            break;
        case NeverDrain:
            copy.set_ai_never_use_draining_abilities(value.toBool());
            break;
        case AiPatrolRoute: {
            const int index = value.toInt();
            // Entry 0 writes the word "None", not an empty name. When the page is built again,
            // that word matches no route of another name and leads back to entry 0.
            const QString name = index > 0 ? enumEntry(property, index) : QStringLiteral("None");
            write = !name.isNull();
            copy.set_patrolroute(name.toStdString());
            break;
        }
        case Prefab:
        case CharacterSheet: {
            const QString name = enumEntry(property, value.toInt());
            write = !name.isNull();
            if (field == Prefab)
                copy.set_prefab_name(name.toStdString());
            else
                copy.set_character_sheet_id(name.toStdString());
            break;
        }
        default:
            break;
        }
        // A refused value leaves without a step and without selectedItemChanged.
        if (!write)
            return;
        // The map's hover text follows the model's notice of the change.
        pushOn(scene, new CommandCharInstanceModify(scene, prop, copy, nullptr));
        // Tags are kept on the character and on the object around it. The first command wrote the
        // character's, and this second one passes the typed text to the object's own "Tags"
        // property.
        if (field == ActorTags) {
            pushOn(scene,
                   new CommandPropInstanceLocalPropertyModify(scene, prop, QStringLiteral("Tags"),
                                                              value, nullptr));
        }
    } else {
        switch (field) {
        case GridPosition: {
            const QVector3 target = value.value<QVector3>();
            // Every selected object goes to that cell, as the orientation turns them all.
            const QList<MapObjectRef> objects = CommandContext::selectedMapObjects();
            // The new places are worked out before anything moves, so that the placement can still
            // be refused. Without a scene the list is empty.
            const QList<SceneMap::Standing> standings = scene
                ? SceneMap::movedStandings(*scene->sceneModel(), objects, target, true, false)
                : QList<SceneMap::Standing>();
            QRect extent;
            if (!CommandContext::acceptPlacement(scene, standings, prop->displayName(), &extent)) {
                // The row goes back to where the prop stands, once this edit has ended.
                QTimer::singleShot(0, this, [this, prop] {
                    // By the time the timer fires the selection may have changed, so the prop is
                    // only compared by address and never read. The timer belongs to this browser
                    // and does not fire once it is gone.
                    if (selectedPropInstance() == prop)
                        refreshSelectedItem();
                });
                return;
            }
            auto *move = new CommandPropInstanceMove(scene, objects, target, true);
            // The command gets the map's extent from before the move together with the one
            // acceptPlacement filled in, so this must run before the command is pushed.
            if (scene)
                move->setMapExtent({ scene->sceneMap()->extent(), extent });
            pushOn(scene, move);
            break;
        }
        case Orientation: {
            const QList<MapObjectRef> objects = CommandContext::selectedMapObjects();
            QRect extent;
            // As with a move, the turned places are checked first, and extent is meaningful only
            // when the placement is accepted.
            if (!CommandContext::acceptPlacement(
                    scene,
                    CommandPropInstanceRotate::turnedStandings(scene, objects, value.toInt()),
                    prop->displayName(), &extent)) {
                // The row goes back to the way the prop faces, once this edit has ended.
                QTimer::singleShot(0, this, [this, prop] {
                    if (selectedPropInstance() == prop)
                        refreshSelectedItem();
                });
                return;
            }
            // This is the rotate command's own static function, not the helper above; it gets the
            // scene and the whole selection.
            CommandPropInstanceRotate::pushOn(scene, objects, value.toInt(), extent);
            break;
        }
        case LevelOfDetail:
            // Applies to every selected object, like moving and turning. The name, tag, light and
            // custom edits below change only the prop on the page.
            pushOn(scene,
                   new CommandPropInstanceLOD(scene, CommandContext::selectedMapObjects(),
                                              value.toInt()));
            break;
        case PropName:
            pushOn(scene,
                   new CommandPropInstanceLocalPropertyModify(
                       scene, prop, QStringLiteral("Prop Name"), value, nullptr));
            break;
        case PropTags:
            pushOn(scene,
                   new CommandPropInstanceLocalPropertyModify(scene, prop, QStringLiteral("Tags"),
                                                              value, nullptr));
            break;
        case LightColor:
        case LightRadius:
        case LightIntensity: {
            static const QStringList names { QStringLiteral("Light Color"),
                                             QStringLiteral("Light Radius"),
                                             QStringLiteral("Light Intensity") };
            pushOn(scene,
                   new CommandPropInstanceLocalPropertyModify(
                       scene, prop, names.at(field - LightColor), value, nullptr));
            break;
        }
        case CustomValue:
            // The key bound to the row is the stored property id, and it tells the command which
            // custom property to change.
            pushOn(scene,
                   new CommandPropInstanceLocalPropertyModify(scene, prop, key, value, nullptr));
            break;
        default:
            // A number that no case handles changed nothing, so the closing signal is skipped.
            return;
        }
    }
    emit selectedItemChanged();
}

void PropertyBrowser::on_propertyBrowser_currentItemChanged(QtBrowserItem *current)
{
    bool removable = false;
    if (current && current->parent()) {
        // Only a direct child of the dynamic group that is bound as a custom value can be removed.
        // Rows disabled for a repeated or built-in id were never bound, so the button stays off
        // for them, as it does when nothing is selected.
        QtProperty *group = findGroup(dynamicPropertiesName());
        const RowTarget *target = rowTarget(current->property());
        removable = group && current->parent()->property() == group && target
            && target->field == CustomValue;
    }
    ui->removeProperty->setEnabled(removable);
}

void PropertyBrowser::on_addProperty_clicked()
{
    if (m_pageKind != PropPage || !selectedPropInstance())
        return;
    // The pattern asks for a letter or underscore first, then letters, digits or underscores:
    // "speed_2" fits, "2speed" does not.
    auto *dialog = new AddProperty(this, QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The answers are read out before the dialog is deleted.
    QString name = dialog->getPropertyName();
    const int type = dialog->getPropertyType();
    delete dialog;
    // The dialog's event loop may have changed the page.
    if (!accepted || m_pageKind != PropPage || !selectedPropInstance())
        return;
    QtVariantProperty *group = findGroup(dynamicPropertiesName());
    if (!group)
        group = addGroup(dynamicPropertiesName(), DynamicGroupColor);
    // No command is pushed here: the new property is just a row until its value is edited, when
    // the change handler sends it to the scene under this key.
    if (QtVariantProperty *row = addSubProperty(group, type, name, false))
        bindRow(row, CustomValue, -1, name);
}

void PropertyBrowser::on_removeProperty_clicked()
{
    QtProperty *property = currentProperty();
    QtVariantProperty *group = findGroup(dynamicPropertiesName());
    const RowTarget *target = rowTarget(property);
    // The button's state is not relied on. The row must still be a bound custom value inside the
    // group, or nothing is removed.
    if (!property || !group || !target || target->field != CustomValue
        || !group->subProperties().contains(property))
        return;
    // Copied because forgetRow below drops the record the target points to, while the command
    // needs the id.
    const QString id = target->key;
    group->removeSubProperty(property);
    if (m_pageKind == PropPage && selectedPropInstance()) {
        // Marks the removal as this page's own edit while the command runs, as the change handler
        // does for its edits.
        const QScopedValueRollback editing(m_editingProp, true);
        pushOn(scene(),
               new CommandPropInstanceLocalPropertyRemove(scene(), selectedPropInstance(), id,
                                                          nullptr));
    }
    // The binding goes before the row is freed; otherwise the browser would keep a record under a
    // dead pointer.
    forgetRow(property);
    delete property;
    // With the last row gone the group goes too. Its entry in m_groups must go with it, or
    // findGroup would later hand out a deleted group.
    if (group->subProperties().isEmpty()) {
        ui->propertyBrowser->removeProperty(group);
        m_groups.remove(dynamicPropertiesName());
        forgetRow(group);
        delete group;
    }
    ui->removeProperty->setEnabled(false);
}

void PropertyBrowser::on_editChar_clicked()
{
    // On any other page this passes null, which editCharacter answers with false without opening
    // anything.
    editCharacter(m_pageKind == PropPage ? selectedPropInstance() : nullptr);
}

PropInstance *PropertyBrowser::inSameScene(const QPointer<SceneDocument> &scene, int id,
                                           const QPointer<SceneModel> &model,
                                           const QString &sceneFile)
{
    // The prop is looked up afresh by its id, so a caller that kept only the id never touches a
    // deleted prop. It counts as the same one only while it has data, belongs to the same model
    // and the scene still has the same file. Paths are cleaned first, so "maps/./a" equals
    // "maps/a".
    PropInstance *now = scene ? scene->mapObjects().findPropInstanceByUniqueId(id) : nullptr;
    return model && now && now->instanceData() && now->sceneModel() == model
            && QDir::cleanPath(OpenSceneFile(scene)) == QDir::cleanPath(sceneFile)
        ? now
        : nullptr;
}

bool PropertyBrowser::editCharacter(PropInstance *prop, const RecoveryCopy *recovered, QString *why)
{
    // The editor itself is a function set in m_editors. A missing prop, missing data or an unset
    // function gives false, and why is then left unwritten.
    return prop && prop->instanceData() && m_editors.character
        && m_editors.character(*this, prop, recovered, why);
}

void PropertyBrowser::on_editInteractions_clicked()
{
    editInteractions(selectedPropInstance());
}

bool PropertyBrowser::editInteractions(PropInstance *prop, const RecoveryCopy *recovered,
                                       QString *why)
{
    return prop && prop->instanceData() && m_editors.interactions
        && m_editors.interactions(*this, prop, recovered, why);
}

namespace {

template<typename Message> std::unique_ptr<Message> parsedPart(const RecoveryPart &part)
{
    auto message = std::make_unique<Message>();
    // The type name is checked first, because the bytes of one message can often be parsed as
    // another without an error. Partial parsing accepts a message whose required fields are not
    // all set.
    if (part.typeName != QString::fromStdString(Message::descriptor()->full_name())
        || !message->ParsePartialFromArray(part.bytes.constData(), int(part.bytes.size())))
        return nullptr;
    return message;
}

} // namespace

PropInstance *PropertyBrowser::recoveredProp(const ruravor::PropInstance &opened,
                                             const QString &sceneFile, QString *why) const
{
    SceneDocument *scene = this->scene();
    const QString open = OpenSceneFile(scene);
    // The prop is looked for only in the scene file the copy came from, and that must be the one
    // open now. Here why is written without a test, so the caller must pass a string.
    if (!scene || open.isEmpty() || open != QDir::cleanPath(sceneFile)) {
        *why = tr("its scene \"%1\" is not open; open it and start again")
                   .arg(QDir::toNativeSeparators(sceneFile));
        return nullptr;
    }
    // The prop is recognised by its whole content, not by an id: a single field changed since the
    // editor opened it means no match. Of several equal props the first one found is taken.
    const auto same = [&opened](const PropInstance *prop) {
        return prop && prop->instanceData()
            && google::protobuf::util::MessageDifferencer::Equals(*prop->instanceData(), opened);
    };
    // Actors are searched before the map's props, and the walk ends at the first row that gives no
    // actor.
    for (int row = 0; PropInstance *actor = scene->actors().getActorAt(row); ++row) {
        if (same(actor))
            return actor;
    }
    for (PropInstance *prop : std::as_const(scene->sceneMap()->propInstances())) {
        if (same(prop))
            return prop;
    }
    *why = tr("the prop it was made for is no longer in the scene as it was");
    return nullptr;
}

namespace {

// The actors' characters and the props' interactions come back over the window's dock.
const DocumentViewKind propertyDockKinds([](DocumentViewHost &host) {
    // A host whose dock is missing or of another class registers nothing.
    if (auto *dock = qobject_cast<PropertyBrowser *>(host.propertyDock()))
        dock->registerRecoveryKinds();
});

} // namespace

void PropertyBrowser::registerRecoveryKinds()
{
    // The functions registered below can outlive the dock, so they hold it by a pointer that turns
    // null and test it before use.
    const QPointer<PropertyBrowser> self(this);
    // The prop a copy of an editor on a prop was made for: its second part, the prop as the
    // editor opened it.
    const auto propOf = [self](const RecoveryCopy &copy, QString *why) -> PropInstance * {
        // Exactly two parts are expected: the edited message first, then the prop as it was when
        // opened. Any other count, or a second part of another type, ends with the message below.
        std::unique_ptr<ruravor::PropInstance> opened =
            copy.parts.size() == 2 ? parsedPart<ruravor::PropInstance>(copy.parts.at(1)) : nullptr;
        if (!opened || !self) {
            *why = tr("the copy does not name the prop it was made for");
            return nullptr;
        }
        PropInstance *prop = self->recoveredProp(*opened, copy.parts.first().originalPath, why);
        // The prop is shown first, so the editor opens over the page it belongs to.
        if (prop)
            CommandContext::showPropInstanceProperties(prop);
        return prop;
    };
    DocumentRegistry *registry = DocumentRegistry::instance();
    // After the scene, whose props they find.
    constexpr int modalRank = 2;
    registry->registerKind(
        { CharacterInstanceDocument::Kind,
          QString::fromStdString(ruravor::CharacterInstance::descriptor()->full_name()), modalRank,
          [self, propOf](const RecoveryCopy &copy, QString *why) {
              // An actor's character names its actor; a file's stands alone.
              if (copy.parts.size() < 2)
                  return self && self->m_editors.characterFile
                      && self->m_editors.characterFile(copy, why, self->scene(), self->m_pack);
              // Finding the prop also shows it, which can run other code, so self is tested again
              // before the editor is opened.
              PropInstance *prop = propOf(copy, why);
              return prop && self && self->editCharacter(prop, &copy, why);
          } });
    registry->registerKind(
        { tr("Interaction"),
          QString::fromStdString(ruravor::InteractionBehaviorRoot::descriptor()->full_name()),
          modalRank, [self, propOf](const RecoveryCopy &copy, QString *why) {
              // Unlike a character, an interaction cannot stand alone: a copy without its prop is
              // refused by propOf, which also fills in why.
              PropInstance *prop = propOf(copy, why);
              return prop && self && self->editInteractions(prop, &copy, why);
          } });
}
