// The interaction editor's behavior: read into the form, built back from it, and compared.
#include "interactiondocument.h"
#include "interactioneditor.h"
#include "matrixnodehackableobjectentry.h"
#include "objectid.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "triggermodel.h"
#include "ui_interactioneditor.h"

#include <google/protobuf/util/message_differencer.h>
#include <vector>

#include <QListWidget>
#include <QStandardItem>

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// Writes into target the fields in which after differs from before, and nothing else. A
// sub-message both have is compared field by field; a required field that target lacks is
// taken from after, so the result stays complete.
void takeChanges(Message *target, const Message &before, const Message &after)
{
    // The fields are listed from after's descriptor and read in before and target through after's
    // reflection, so the three messages must be of the same type; reflection doesn't work across
    // types.
    const google::protobuf::Descriptor *type = after.GetDescriptor();
    const google::protobuf::Reflection *reflection = after.GetReflection();
    std::vector<const FieldDescriptor *> changed;
    for (int i = 0; i < type->field_count(); ++i) {
        const FieldDescriptor *field = type->field(i);
        // Only a sub-message that before and after both have is walked field by field. One that
        // just one side has falls through to the comparison below and is added or removed whole.
        // MutableMessage creates the sub-message in target when it is missing, which is how target
        // can come to lack required fields further down.
        if (!field->is_repeated() && field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE
            && reflection->HasField(before, field) && reflection->HasField(after, field)) {
            takeChanges(reflection->MutableMessage(target, field),
                        reflection->GetMessage(before, field),
                        reflection->GetMessage(after, field));
            continue;
        }
        // The differencer compares the values of named fields only, so presence is compared
        // here: a field written empty is not a field left out.
        const bool present = !field->is_repeated() && reflection->HasField(after, field);
        // HasField may not be called on a repeated field, so present is false for a repeated one
        // and the presence test is skipped; only its contents decide.
        google::protobuf::util::MessageDifferencer differencer;
        // A field is taken for any of three reasons: it was set or cleared, its value differs, or
        // it is required and target has none. With a radius of 2 in before and 3 in after, target
        // gets 3 whatever it held; with 2 in both, target keeps its own value, even if that is 5.
        if ((!field->is_repeated() && reflection->HasField(before, field) != present)
            || !differencer.CompareWithFields(before, after, { field }, { field })
            || (field->is_required() && present && !reflection->HasField(*target, field)))
            changed.push_back(field);
    }
    // The fields of nested messages are already written by the recursive calls, so there may be
    // nothing left to swap at this level.
    if (changed.empty())
        return;
    // SwapFields changes both of its messages and after is const, so a copy gives up the values.
    // It receives target's old ones and is thrown away with them. A field that after lacks is
    // swapped in as absent, which clears it in target.
    const std::unique_ptr<Message> source(after.New());
    source->CopyFrom(after);
    reflection->SwapFields(target, source.get(), changed);
}

} // namespace

// The type is decided by the first sub-message found in this order; only its fields are read.
void InteractionEditor::loadBehavior(const ruravor::InteractionBehaviorRoot &stored)
{
    *m_behavior = stored;
    // Stays 1 when none of the sub-messages below is found: a root with just an icon, a text and a
    // radius loads as type 1. The numbers set in this chain are the ones writeState switches on,
    // so a new type has to be added to both.
    m_interactionType = 1;
    if (stored.has_interaction_info_text())
        form.rolloverText = FromStdString(stored.interaction_info_text());

    // A root with both a jackpoint and a doorpoint loads as type 3. The door part isn't read into
    // the form, but it is still in m_behavior, which was copied whole above.
    if (stored.has_jackpoint()) {
        m_interactionType = 3;
        const ruravor::InteractionBehaviorJackPoint &jack = stored.jackpoint();
        // A LAN that is no longer in the scene stays linked; the page shows it as missing.
        form.lanIdentifier = FromStdString(jack.lanidentifier());
        if (jack.has_lanequipment())
            form.lanEquipment = FromStdString(jack.lanequipment());
    } else if (stored.has_summonpoint()) {
        m_interactionType = 7;
        form.summonIcon = FromStdString(stored.summonpoint().summon_icon());
        form.maxSummonForce = stored.summonpoint().max_summon_force();
    } else if (stored.has_alarmpoint()) {
        m_interactionType = 8;
        form.alarmRadius = stored.alarmpoint().soundradius();
    } else if (stored.has_pickupitem()) {
        m_interactionType = 9;
        form.itemName = FromStdString(stored.pickupitem().itemname());
        form.destroyOnPickup = stored.pickupitem().destroyonpickup();
    } else if (stored.has_conversationpoint()) {
        m_interactionType = 10;
        const ruravor::InteractionBehaviorConversation &conversation = stored.conversationpoint();
        form.conversationId = FromStdString(conversation.conversationid());
        form.turnToFace = conversation.has_turntoface() && conversation.turntoface();
    } else if (stored.has_doorpoint()) {
        m_interactionType = 11;
        const ruravor::InteractionBehaviorDoor &door = stored.doorpoint();
        form.doorState = door.doorstate();
        form.doorAiOnly = door.has_aionlydoor() && door.aionlydoor();
        form.doorSound = FromStdString(door.doorsound());
        form.doorSoundBundle = FromStdString(door.doorsoundbundle());
    } else if (stored.has_transitionpoint()) {
        m_interactionType = 12;
        form.transitionScene = FromStdString(stored.transitionpoint().scene_name());
        form.transitionText = FromStdString(stored.transitionpoint().confirmation_text());
    } else if (stored.has_matrixspawnpoint()) {
        m_interactionType = 4;
        form.spawnDimension = FromStdString(stored.matrixspawnpoint().dimension());
    } else if (stored.has_matrixnode()) {
        m_interactionType = 5;
        const ruravor::InteractionBehaviorMatrixNode &node = stored.matrixnode();
        // Ids are looked up among interactableObjects, so populateInteractableObjects must have
        // run first; with that list empty no link would reach the form. An id that isn't found
        // gets no entry in form.hackingObjects.
        for (const std::string &id : node.hacking_objects()) {
            if (getPropByID(id))
                form.hackingObjects.append(FromStdString(id));
        }
        // Each optional field is copied only when it is set, so a field the message leaves out
        // keeps the value the form started with instead of the accessor's default.
        if (node.has_prerequisites_control_state())
            form.usePrereqForNode = node.prerequisites_control_state();
        if (node.has_constant_matrix_fx())
            form.constantFx = FromStdString(node.constant_matrix_fx());
        if (node.has_state_change_offline_fx())
            form.offlineFx = FromStdString(node.state_change_offline_fx());
        if (node.has_state_change_offline_sound())
            form.offlineSound = FromStdString(node.state_change_offline_sound());
        if (node.has_state_change_offline_sound_volume())
            form.offlineVolume = node.state_change_offline_sound_volume();
        if (node.has_state_change_locked_fx())
            form.lockedFx = FromStdString(node.state_change_locked_fx());
        if (node.has_state_change_locked_sound())
            form.lockedSound = FromStdString(node.state_change_locked_sound());
        if (node.has_state_change_locked_sound_volume())
            form.lockedVolume = node.state_change_locked_sound_volume();
        if (node.has_state_change_hackable_fx())
            form.hackableFx = FromStdString(node.state_change_hackable_fx());
        if (node.has_state_change_hackable_sound())
            form.hackableSound = FromStdString(node.state_change_hackable_sound());
        if (node.has_state_change_hackable_sound_volume())
            form.hackableVolume = node.state_change_hackable_sound_volume();
        if (node.has_state_change_hacked_fx())
            form.hackedFx = FromStdString(node.state_change_hacked_fx());
        if (node.has_state_change_hacked_sound())
            form.hackedSound = FromStdString(node.state_change_hacked_sound());
        if (node.has_state_change_hacked_sound_volume())
            form.hackedVolume = node.state_change_hacked_sound_volume();
        // The older single link joins the list; it leaves the message once the list is
        // written.
        if (node.has_hackingobjectid()) {
            // With A and B in the list, a single link to B adds nothing and a single link to C
            // gives A, B, C. The duplicate check is for this link alone; the list itself is taken
            // over as stored.
            const QString id = FromStdString(node.hackingobjectid());
            if (getPropByID(node.hackingobjectid()) && !form.hackingObjects.contains(id))
                form.hackingObjects.append(id);
        }
    } else if (stored.has_matrixlabel()) {
        // Only the text is read. The object id inside a label isn't kept in the form, because
        // writeState takes it again from the prop.
        m_interactionType = 6;
        form.matrixLabelText = FromStdString(stored.matrixlabel().label_text());
    } else if (stored.has_dummyinteraciton()) {
        m_interactionType = 2;
    } else if (stored.has_inspectinteraction()) {
        m_interactionType = 13;
        const ruravor::InteractionBehaviorInspect &inspect = stored.inspectinteraction();
        if (inspect.has_dispalytime())
            form.inspectDisplayTime = inspect.dispalytime();
        if (inspect.has_fadetime())
            form.inspectFadeTime = inspect.fadetime();
        if (inspect.has_inspecttext())
            form.inspectText = FromStdString(inspect.inspecttext());
        if (inspect.has_disableafterinteracting())
            form.disableAfterInteracting = inspect.disableafterinteracting();
    }

    // The icon is kept as a plain int, 0 when none is stored, and is checked against the enum only
    // when writeState writes type 1.
    form.interactionIcon = stored.has_interactionicon() ? int(stored.interactionicon()) : 0;
    // Read without a presence check, so a root that lacks the radius or the enabled flag puts the
    // message's defaults into the form, not the form's own.
    form.interactionDistance = stored.interactionradius();
    form.enabledAtStart = stored.isenabled();
    if (stored.has_prerequisites())
        prerequisitesModel->loadBlock(prerequisitesModel->conditionsItem, &stored.prerequisites());
}

// Builds the result in m_behavior by difference: the form is written to a fresh message, that is
// compared with openedState, and only what differs is carried over. Stored fields that the form
// doesn't cover survive this way, which plain assignment of the written message would lose.
void InteractionEditor::buildInteractionBehavior()
{
    // Type 0 means no interaction, so the shared fields such as prerequisites and radius go as
    // well, and the prop is not given an id.
    if (m_interactionType == 0) {
        m_behavior->Clear();
        return;
    }
    // A label names its own prop: a prop without an id is given one here, before the label
    // is written, and the scene keeps that id rather than making another.
    if (m_interactionType == 6 && prop && prop->instanceData()
        && prop->instanceData()->idref().id().empty())
        prop->instanceData()->mutable_idref()->set_id(
            ToStdString(ObjectIdGenerator::instance()->newHexId()));
    // Must come after the id is set above, since writeState copies the prop's id into the label.
    ruravor::InteractionBehaviorRoot current;
    writeState(&current);
    // Another type replaces the interaction: the stored type's part goes, and a warp, which no
    // type shows, with it.
    if (m_interactionType != openedType) {
        // Every type's part is cleared, not just the one loaded, because a stored root can hold
        // several. The shared fields stay and are merged below. The icon needs no line here: if
        // openedState has one and the new type writes none, takeChanges sees the difference and
        // clears it.
        m_behavior->clear_jackpoint();
        m_behavior->clear_summonpoint();
        m_behavior->clear_alarmpoint();
        m_behavior->clear_pickupitem();
        m_behavior->clear_conversationpoint();
        m_behavior->clear_doorpoint();
        m_behavior->clear_transitionpoint();
        m_behavior->clear_matrixnode();
        m_behavior->clear_matrixspawnpoint();
        m_behavior->clear_dummyinteraciton();
        m_behavior->clear_inspectinteraction();
        m_behavior->clear_warpinteraction();
        m_behavior->clear_matrixlabel();
    }
    // Copies the ids into a vector so that two lists compare with one operator. Order counts: A, B
    // against B, A is an edit. A root without a matrix node yields an empty list, as the accessor
    // then returns the default message.
    const auto links = [](const ruravor::InteractionBehaviorRoot &root) {
        return std::vector<std::string>(root.matrixnode().hacking_objects().begin(),
                                        root.matrixnode().hacking_objects().end());
    };
    // The list the user edited holds the older single link now.
    if (m_interactionType == 5 && links(current) != links(*openedState))
        m_behavior->mutable_matrixnode()->clear_hackingobjectid();
    // Suppose a node was stored without an offline volume. The form's starting volume is written
    // to both compared states, they agree, and m_behavior still has no such field. Comparing with
    // the stored message instead would add every default the form fills in.
    takeChanges(m_behavior.get(), *openedState, current);
}

// The form is committed first, so text still being typed counts as a change. Without a document
// the answer is false.
bool InteractionEditor::hasChanges()
{
    commitForm();
    return document && document->isModified();
}

// Writes the form as a complete message of the current type. It isn't const because it may correct
// the icon in the form. For type 5 the links come from the row widgets and not from
// form.hackingObjects, so the rows must exist before it is called.
void InteractionEditor::writeState(ruravor::InteractionBehaviorRoot *out)
{
    // Whatever the caller's message held is dropped first, so type 0 yields an empty message.
    out->Clear();
    if (m_interactionType == 0)
        return;

    // The fields of a type are set even when the form's values are empty. Two states of the same
    // type therefore have the same fields present, apart from prerequisites and the list of links,
    // and comparing them shows just the values that were edited.
    switch (m_interactionType) {
    case 1:
        // An unknown number can't be stored in the enum field. The form takes the generic icon
        // too, so that the form and the message agree.
        if (!ruravor::InteractionIcon_IsValid(form.interactionIcon))
            form.interactionIcon = ruravor::InteractionIcon_Generic;
        out->set_interactionicon(ruravor::InteractionIcon(form.interactionIcon));
        break;
    case 2:
        // Calling the mutable accessor is enough to make the sub-message present, and its presence
        // is all that loadBehavior tests for this type.
        out->mutable_dummyinteraciton();
        break;
    case 3: {
        ruravor::InteractionBehaviorJackPoint *jack = out->mutable_jackpoint();
        jack->set_lanidentifier(ToStdString(form.lanIdentifier));
        jack->set_lanequipment(ToStdString(form.lanEquipment));
        break;
    }
    case 4:
        out->mutable_matrixspawnpoint()->set_dimension(ToStdString(form.spawnDimension));
        break;
    case 5: {
        ruravor::InteractionBehaviorMatrixNode *node = out->mutable_matrixnode();
        const QListWidget *list = ui->matrixNodeLinkedObjectList;
        for (int row = 0; row < list->count(); ++row) {
            // The cast gives null for a row whose widget is missing or of another class, and such
            // a row is treated like one without a choice. Links are written in row order.
            const auto *entry =
                qobject_cast<MatrixNodeHackableObjectEntry *>(list->itemWidget(list->item(row)));
            const QString id = entry ? entry->getSelectedObjectId().toString() : QString();
            // A row without a chosen object links nothing.
            if (!id.isEmpty())
                node->add_hacking_objects(ToStdString(id));
        }
        node->set_prerequisites_control_state(form.usePrereqForNode);
        node->set_constant_matrix_fx(ToStdString(form.constantFx));
        node->set_state_change_offline_fx(ToStdString(form.offlineFx));
        node->set_state_change_offline_sound(ToStdString(form.offlineSound));
        node->set_state_change_offline_sound_volume(form.offlineVolume);
        node->set_state_change_locked_fx(ToStdString(form.lockedFx));
        node->set_state_change_locked_sound(ToStdString(form.lockedSound));
        node->set_state_change_locked_sound_volume(form.lockedVolume);
        node->set_state_change_hackable_fx(ToStdString(form.hackableFx));
        node->set_state_change_hackable_sound(ToStdString(form.hackableSound));
        node->set_state_change_hackable_sound_volume(form.hackableVolume);
        node->set_state_change_hacked_fx(ToStdString(form.hackedFx));
        node->set_state_change_hacked_sound(ToStdString(form.hackedSound));
        node->set_state_change_hacked_sound_volume(form.hackedVolume);
        break;
    }
    case 6: {
        ruravor::InteractionBehaviorDummyMatrixLabel *label = out->mutable_matrixlabel();
        // Without a prop the label is written with an empty id rather than skipped, so the field
        // is present either way.
        label->set_hackingobjectid(prop && prop->instanceData() ? prop->instanceData()->idref().id()
                                                                : std::string());
        label->set_label_text(ToStdString(form.matrixLabelText));
        break;
    }
    case 7: {
        ruravor::InteractionBehaviorSummonPoint *summon = out->mutable_summonpoint();
        // A fixed value, with no counterpart in the form. Two states written here both carry it,
        // so comparing them reports no change and a different stored value is kept while the type
        // stays the same. The alarm's inactive flag works alike.
        summon->set_hascharacter(true);
        summon->set_summon_icon(ToStdString(form.summonIcon));
        summon->set_max_summon_force(form.maxSummonForce);
        break;
    }
    case 8: {
        ruravor::InteractionBehaviorAlarm *alarm = out->mutable_alarmpoint();
        alarm->set_isactive(false);
        alarm->set_soundradius(form.alarmRadius);
        break;
    }
    case 9: {
        ruravor::InteractionBehaviorPickup *pickup = out->mutable_pickupitem();
        pickup->set_itemname(ToStdString(form.itemName));
        pickup->set_destroyonpickup(form.destroyOnPickup);
        break;
    }
    case 10: {
        ruravor::InteractionBehaviorConversation *conversation = out->mutable_conversationpoint();
        conversation->set_conversationid(ToStdString(form.conversationId));
        conversation->set_turntoface(form.turnToFace);
        break;
    }
    case 11: {
        ruravor::InteractionBehaviorDoor *door = out->mutable_doorpoint();
        door->set_doorstate(form.doorState);
        door->set_aionlydoor(form.doorAiOnly);
        door->set_doorsound(ToStdString(form.doorSound));
        door->set_doorsoundbundle(ToStdString(form.doorSoundBundle));
        break;
    }
    case 12: {
        ruravor::InteractionBehaviorTransition *transition = out->mutable_transitionpoint();
        transition->set_scene_name(ToStdString(form.transitionScene));
        transition->set_confirmation_text(ToStdString(form.transitionText));
        break;
    }
    case 13: {
        ruravor::InteractionBehaviorInspect *inspect = out->mutable_inspectinteraction();
        inspect->set_dispalytime(form.inspectDisplayTime);
        inspect->set_fadetime(form.inspectFadeTime);
        inspect->set_inspecttext(ToStdString(form.inspectText));
        inspect->set_disableafterinteracting(form.disableAfterInteracting);
        break;
    }
    default:
        break;
    }

    QStandardItem *conditions = prerequisitesModel->conditionsItem;
    // An empty list leaves the field out instead of writing an empty block. Deleting the last
    // condition thus shows up as a field that has gone, and takeChanges removes the stored block.
    if (conditions && conditions->rowCount() > 0) {
        // The block returned by toBlock is owned here; its contents are copied into the message
        // and it is freed at the end of the scope.
        const std::unique_ptr<ruravor::TsBlock> block(prerequisitesModel->toBlock(conditions));
        if (block)
            *out->mutable_prerequisites() = *block;
    }
    // These shared fields are written for every type but 0, whichever case ran above.
    out->set_interaction_info_text(ToStdString(form.rolloverText));
    out->set_interactionradius(form.interactionDistance);
    out->set_isenabled(form.enabledAtStart);
}
