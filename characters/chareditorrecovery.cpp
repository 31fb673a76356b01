// The character editor's recovery copies: a character-instance file's edits, or an actor's.
#include "chareditor.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "editorwindow.h"
#include "openscenefile.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "ui_chareditor.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The partial form also writes a message that lacks required fields, so an unfinished edit can
// still be kept.
QByteArray encoded(const google::protobuf::Message &message)
{
    return QByteArray::fromStdString(message.SerializePartialAsString());
}

} // namespace

// Sets up what a recovery copy holds. The callbacks read the dialog's members when they are
// called, so each copy has the values of that moment.
void CharEditor::registerRecovery(const QString &contentPackId)
{
    recoveryPackId = contentPackId;
    // Copied now, before edits can reach the actor; startRecovered replaces it when the edits come
    // from a recovery copy.
    if (!isContentPackInstance && sourcePropInstance)
        recoveryActor = std::make_unique<ruravor::PropInstance>(*sourcePropInstance);
    recovery = new RecoverySource(
        tr("Character"),
        [this] {
            const QString name = ui->characterNameLineEdit->text();
            recovery->setTitle(name.isEmpty() ? instanceId : name);
            if (isContentPackInstance) {
                recovery->setPack(recoveryPackId,
                                  ContentPackRegistry()->value(recoveryPackId).rootPath);
                return QList<RecoveryPart> { RecoverySource::part(
                    QString::fromStdString(characterInstance->GetTypeName()), recoveryFile,
                    encoded(*characterInstance)) };
            }
            // Over an actor: the edited actor, then the actor as opened, which tells which
            // of the scene's props it is.
            if (const EditorWindow *window = EditorWindow::instance())
                recovery->setPack(window->getActiveProjectId(), window->getActiveProjectPath());
            const QString scene = OpenSceneFile();
            // An empty list, so nothing to keep, when the actor as opened or the scene's file is
            // unknown.
            if (!recoveryActor || scene.isEmpty())
                return QList<RecoveryPart>();
            return QList<RecoveryPart> {
                RecoverySource::part(QString::fromStdString(propInstance->GetTypeName()), scene,
                                     encoded(*propInstance)),
                RecoverySource::part(QString::fromStdString(recoveryActor->GetTypeName()), scene,
                                     encoded(*recoveryActor)),
            };
        },
        this);
    // A hidden dialog counts as unmodified, whatever it still holds.
    recovery->setModifiedCheck([this] { return isVisible() && hasChanges(); });
}

// Opens the editor on recovered edits of a character-instance file and returns the dialog's
// result, or Rejected when it could not take up the instance; opened is not called then.
int CharEditor::openRecoveredFile(const ruravor::CharacterInstance &recovered, const QString &file,
                                  const QString &packId, const std::function<void()> &opened)
{
    const bool exists = !file.isEmpty() && QFileInfo(file).isFile();
    std::unique_ptr<ruravor::CharacterInstance> original(
        exists ? LoadCharacterInstance(file, ContentPackRegistry()->value(packId)) : nullptr);
    // The file name up to the first ".ch_inst": "guard.ch_inst.txt" gives "guard".
    const QString id = QFileInfo(file).fileName().section(QLatin1String(".ch_inst"), 0, 0);
    // The form shows the instance it is handed: the recovered one.
    ruravor::PropInstance prop;
    *prop.mutable_character_instance() = recovered;
    // The dialog is handed pointers to prop and shown, so both are declared before it and outlive
    // it.
    ruravor::CharacterInstance shown(recovered);
    CharEditor dialog(&prop, &shown, id, EditorWindow::dialogParent(), packId);
    if (!dialog.openedInstance)
        return QDialog::Rejected;
    // Set before writeNow() below, because the recovery callback names this file in the copy.
    dialog.recoveryFile = QDir::cleanPath(file);
    // Compared with the file, or with nothing for a file gone since: it starts modified.
    *dialog.openedInstance = original ? *original : ruravor::CharacterInstance();
    normaliseCharacterMod(dialog.openedInstance->mutable_character_mod());
    // The new copy is written before opened is called, so the edits are already kept under this
    // dialog by then.
    dialog.recovery->writeNow();
    if (opened)
        opened();
    return dialog.exec();
}

// The counterpart for an actor: the editor shows the recovered edits, while the actor as opened
// becomes what they are compared with. It does nothing before registerRecovery has run.
void CharEditor::startRecovered(const ruravor::PropInstance &opened)
{
    if (!openedInstance || !recovery)
        return;
    // Replaced before writeNow(), which stores this actor as the second part of the copy.
    recoveryActor = std::make_unique<ruravor::PropInstance>(opened);
    *openedInstance = opened.character_instance();
    normaliseCharacterMod(openedInstance->mutable_character_mod());
    recovery->writeNow();
}
