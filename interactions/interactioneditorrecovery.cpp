// The interaction editor's recovery copies.
#include "contentfile.h"
#include "contentpackregistry.h"
#include "editorwindow.h"
#include "interactioneditor.h"
#include "openscenefile.h"
#include "propinstance.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "stringconversion.h"
#include "triggermodel.h"
#include "ui_interactioneditor.h"

#include <QDir>

namespace {

// Partial serialising skips the check for required fields, so a half-filled interaction can still
// be written to a copy.
QByteArray encoded(const google::protobuf::Message &message)
{
    return QByteArray::fromStdString(message.SerializePartialAsString());
}

} // namespace

void InteractionEditor::registerRecovery()
{
    // A copy of the prop's message, so that the parts can still be built once the editor has let
    // go of the prop itself.
    if (prop && prop->instanceData)
        recoveryProp = std::make_unique<ruravor::PropInstance>(*prop->instanceData);
    // The function runs anew for each copy and reads the pages as they stand then. Without a prop
    // message or a scene file it gives no parts, as both parts are filed under the scene.
    recovery = new RecoverySource(
        tr("Interaction"),
        [this] {
            const QString scene = OpenSceneFile();
            if (!recoveryProp || scene.isEmpty())
                return QList<RecoveryPart>();
            const QString name = FromStdString(recoveryProp->displayname());
            recovery->setTitle(name.isEmpty() ? FromStdString(recoveryProp->name()) : name);
            if (const EditorWindow *window = EditorWindow::instance())
                recovery->setPack(window->getActiveProjectId(), window->getActiveProjectPath());
            // The type too: "none" writes an empty interaction.
            recovery->setExtra({ QString::number(interactionType) });
            ruravor::InteractionBehaviorRoot edited;
            writeState(&edited);
            return QList<RecoveryPart> {
                RecoverySource::part(QString::fromStdString(edited.GetTypeName()), scene,
                                     encoded(edited)),
                RecoverySource::part(QString::fromStdString(recoveryProp->GetTypeName()), scene,
                                     encoded(*recoveryProp)),
            };
        },
        this);
}

void InteractionEditor::noteRecovery(bool changed)
{
    // Changes may be reported before registerRecovery has made the source.
    if (!recovery)
        return;
    if (!changed) {
        // With the noted state gone, the next change counts as an edit even when it leads to the
        // state noted last.
        notedState.clear();
        recovery->noteClean();
        return;
    }
    ruravor::InteractionBehaviorRoot edited;
    writeState(&edited);
    // The type goes in front of the bytes, so that a change of type alone still counts.
    const QByteArray state = QByteArray::number(interactionType) + encoded(edited);
    if (state == notedState)
        return;
    notedState = state;
    recovery->noteEdit();
}

void InteractionEditor::startRecovered(const ruravor::InteractionBehaviorRoot &edited, int type)
{
    // What Apply keeps of the stored interaction (the fields no page shows) stays the stored.
    const ruravor::InteractionBehaviorRoot stored = *behavior;
    // Type 0 has no interaction to load. Otherwise the pages take the recovered values first, and
    // only then does the stored message return to behavior.
    if (type != 0)
        loadBehavior(edited);
    *behavior = stored;
    interactionType = type;
    showLoadedState();
    if (recovery)
        recovery->writeNow();
}
