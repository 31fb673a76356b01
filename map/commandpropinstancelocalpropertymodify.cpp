/*
 * Changes one property of a placed prop, either a built-in one known by its label or a custom one
 * known by its id. The constructor records the old value and which optional fields were present,
 * and it must do so before the first redo. redo and undo both go through apply, which branches on
 * the property name, and then report the prop as changed. Where an old value alone can't express
 * the former state, as with tags, a missing name or a colour, apply uses the extra members saved
 * beside it.
 */
#include "commandpropinstancelocalpropertymodify.h"

#include "commandcontext.h"
#include "commandcustomproperties.h"
#include "propinstance.h"
#include "scenedocument.h"

#include <QColor>
#include <QStandardItem>

namespace {

// The constructor and apply both compare the property name with these labels. Text that matches
// none of them is taken as the id of a custom property, so callers must pass exactly these words.
const QString PropName = QStringLiteral("Prop Name");
const QString Tags = QStringLiteral("Tags");
const QString LightColor = QStringLiteral("Light Color");
const QString LightRadius = QStringLiteral("Light Radius");
const QString LightIntensity = QStringLiteral("Light Intensity");
const QString HideOnTablets = QStringLiteral("Hide Prop on Tablets");

QStringList tagsOf(const ruravor::PropInstance &message)
{
    QStringList tags;
    for (const std::string &tag : message.generaltags())
        tags.append(QString::fromStdString(tag));
    return tags;
}

} // namespace

CommandPropInstanceLocalPropertyModify::CommandPropInstanceLocalPropertyModify(
    SceneDocument *scene, PropInstance *prop, const QString &name, const QVariant &value,
    QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_scene(scene)
    , m_propId(prop ? prop->uniqueId() : -1)
    , m_propertyName(name)
    , m_newValue(value)
{
    setText(QObject::tr("Edit %1").arg(name));
    // Without a prop the id is -1 and the old value stays an invalid QVariant.
    if (!prop || !prop->instanceData())
        return;
    const ruravor::PropInstance &message = *prop->instanceData();
    // Presence is read now because mutable_light() and the setters in apply create what is
    // missing.
    m_hadLight = message.has_light();
    m_hadColor = m_hadLight && message.light().has_color();
    m_hadDisplayName = message.has_displayname();
    if (name == PropName) {
        m_oldValue = prop->displayName();
    } else if (name == Tags) {
        // The list serves the undo; the joined text is only what oldValue() reports.
        m_oldTags = tagsOf(message);
        m_oldValue = m_oldTags.join(QStringLiteral(", "));
    } else if (name == LightColor) {
        // With no light or colour stored, the protobuf getters give default messages and create
        // nothing. m_hadColor is what tells such a default from a stored colour.
        const ruravor::ColorValue &color = message.light().color();
        m_oldHex = QString::fromStdString(color.hex());
        m_oldValue = QColor::fromRgbF(color.r(), color.g(), color.b());
    } else if (name == LightRadius) {
        m_oldValue = message.light().range();
    } else if (name == LightIntensity) {
        m_oldValue = message.light().intensity();
    } else if (name == HideOnTablets) {
        m_oldValue = message.tablet_optional();
    } else if (const ruravor::CustomProperty *property =
                   CommandCustomProperties::find(message, name)) {
        m_oldValue = CommandCustomProperties::valueOf(*property);
    }
}

void CommandPropInstanceLocalPropertyModify::redo()
{
    apply(m_newValue, false);
    CommandContext::placedObjectsChanged(m_scene, { m_propId });
}

void CommandPropInstanceLocalPropertyModify::undo()
{
    apply(m_oldValue, true);
    CommandContext::placedObjectsChanged(m_scene, { m_propId });
}

// Serves both directions: value is what to store, and undoing makes the name, tag and colour
// branches bring back the exact old state. The prop is looked up by id each time, and one that is
// not found or has no instance data is left alone.
void CommandPropInstanceLocalPropertyModify::apply(const QVariant &value, bool undoing)
{
    PropInstance *prop = CommandContext::placedProp(m_scene, m_propId);
    if (!prop || !prop->instanceData())
        return;
    ruravor::PropInstance *message = prop->instanceData();

    if (m_propertyName == PropName) {
        // Set on the prop first, since the message then stores the name as the prop reports it.
        prop->setDisplayName(value.toString());
        // A prop that stored no name of its own stores none again: it shows its definition's.
        if (undoing && !m_hadDisplayName)
            message->clear_displayname();
        else
            message->set_displayname(prop->displayName().toStdString());
    } else if (m_propertyName == Tags) {
        QStringList newTags;
        if (undoing) {
            newTags = m_oldTags;
        } else {
            // Simplify first, then drop what is empty: a piece of blanks is no tag.
            for (const QString &piece : value.toString().split(QLatin1Char(','))) {
                // Example: "a, ,b  c" splits into three pieces and leaves the two tags "a" and "b
                // c".
                const QString tag = piece.simplified();
                if (!tag.isEmpty())
                    newTags.append(tag);
            }
        }
        // Read from the message, not from m_oldTags: on an undo the tags being replaced are the
        // ones redo wrote.
        const QStringList oldTags = tagsOf(*message);
        message->clear_generaltags();
        for (const QString &tag : std::as_const(newTags))
            message->add_generaltags(tag.toStdString());
        if (SceneDocument *scene = m_scene) {
            scene->names().updateTagRefs(oldTags, newTags, message,
                                         SceneNameUser::object(prop->uniqueId()));
            // The recount comes after the update, so that it sees the new references.
            scene->names().recountReferences(false);
        }
    } else if (m_propertyName == LightColor) {
        if (undoing && !m_hadColor) {
            // The whole old colour comes back, absence included; a light made here stays.
            message->mutable_light()->clear_color();
        } else {
            const QColor color = value.value<QColor>();
            // The mutable getters create the light and the colour when the prop has none.
            ruravor::ColorValue *stored = message->mutable_light()->mutable_color();
            // The channels run from 0 to 1, the scale the constructor reads back with fromRgbF:
            // 255, 128, 0 is stored as about 1.0, 0.5, 0.0. Alpha is not stored.
            stored->set_r(float(color.redF()));
            stored->set_g(float(color.greenF()));
            stored->set_b(float(color.blueF()));
            // Readers prefer the hex text: it must not hide the new channels.
            if (undoing && !m_oldHex.isEmpty())
                stored->set_hex(m_oldHex.toStdString());
            else
                stored->clear_hex();
        }
    } else if (m_propertyName == LightRadius || m_propertyName == LightIntensity) {
        if (m_propertyName == LightRadius) {
            message->mutable_light()->set_range(value.toFloat());
        } else {
            message->mutable_light()->set_intensity(value.toFloat());
        }
    } else if (m_propertyName == HideOnTablets) {
        message->set_tablet_optional(value.toBool());
    } else {
        // Only the first property with this id is written; when none matches, the message stays as
        // it is.
        auto *properties = message->mutable_properties();
        for (ruravor::CustomProperty &property : *properties) {
            if (property.property_id() == m_propertyName.toStdString()) {
                // The kind comes from the stored property, not from the type inside the QVariant.
                // Kind 0 skips the write.
                const int kind = CommandCustomProperties::kindOf(property);
                if (kind)
                    CommandCustomProperties::write(&property, kind, value);
                break;
            }
        }
    }
}
