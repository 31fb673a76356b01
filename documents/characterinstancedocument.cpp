/*
 * Holds one character in either of two roles. By default it is a file: planSave works out target
 * and conflicts, and write stores the content. Once setActor has run it belongs to a scene:
 * planSave clears the target, and the recovery parts carry the actor and name the scene's file.
 * settle and recovery both put content in place through restoreParts.
 */
#include "characterinstancedocument.h"

#include "characterfileplan.h"
#include "contentfile.h"
#include "documentfilewriter.h"
#include "recoverystore.h"

#include <QDateTime>
#include <QDir>
#include <QUndoStack>

const QString CharacterInstanceDocument::Kind = QStringLiteral("Character");

namespace {

// The full protobuf type name labels a recovery part, and restoreParts compares it to recognise
// the actor.
QString typeOf(const google::protobuf::Message &message)
{
    return QString::fromStdString(message.GetDescriptor()->full_name());
}

QByteArray encoded(const google::protobuf::Message &message)
{
    // The partial form also encodes a message whose required fields are not all set; restoreParts
    // parses the actor with the matching partial call.
    return QByteArray::fromStdString(message.SerializePartialAsString());
}

} // namespace

CharacterInstanceDocument::CharacterInstanceDocument(QObject *parent)
    : TypedMessageDocument<ruravor::CharacterInstance>(Kind, parent)
{
}

void CharacterInstanceDocument::setActor(const ruravor::CharacterInstance &content,
                                         const ruravor::PropInstance &actor,
                                         const QString &sceneFile)
{
    // The actor's state is in place before setOpened, so an override reached from there already
    // answers for an actor. The empty path passed on says that there is no file of its own.
    m_isActor = true;
    m_actor = actor;
    m_sceneFile = sceneFile.isEmpty() ? QString() : QDir::cleanPath(sceneFile);
    // Recorded for the copy only: the scene's file is the scene's document's to watch.
    m_sceneStamp = m_sceneFile.isEmpty() ? FileStamp() : FileStamp::withHash(m_sceneFile);
    setOpened(content, QString());
}

void CharacterInstanceDocument::settle(const ruravor::CharacterInstance &content)
{
    // The count includes steps that were undone, so a history taken back to its start still gets
    // an edit.
    if (undoStack()->count() > 0) {
        edit(tr("Edit Character"),
             [&content](ruravor::CharacterInstance &shown) { shown = content; });
        return;
    }
    QString why;
    // A single part is passed, so restoreParts replaces the content and leaves m_actor as it is.
    restoreParts({ RecoverySource::part(typeOf(content), filePath(), encoded(content)) }, &why);
    noteChanged();
}

QString CharacterInstanceDocument::displayName() const
{
    const QString name = QString::fromStdString(content().char_name());
    if (!name.isEmpty())
        return name;
    if (m_isActor) {
        const QString actor = QString::fromStdString(m_actor.displayname());
        return actor.isEmpty() ? QString::fromStdString(m_actor.name()) : actor;
    }
    return TypedMessageDocument<ruravor::CharacterInstance>::displayName();
}

SavePlan CharacterInstanceDocument::planSave(const SavePlan::Pack &pack, const QString &asked) const
{
    // The base plan comes first because PlanCharacterFileSave reads the target from it.
    SavePlan plan = TypedMessageDocument<ruravor::CharacterInstance>::planSave(pack, asked);
    // An actor's character is saved with its scene, never to a file of its own.
    if (m_isActor) {
        plan.target.clear();
        return plan;
    }
    PlanCharacterFileSave(&plan, *this, ruravor::CharacterInstance::descriptor(), ".ch_inst",
                          tr("the Character Template \"%1\""), tr("Confirm Overwrite"));
    return plan;
}

void CharacterInstanceDocument::write(const QString &mainPath, DocumentFileWriter &writer)
{
    WriteInFormOfFile(writer, mainPath, content());
}

QList<RecoveryPart> CharacterInstanceDocument::recoveryParts() const
{
    QList<RecoveryPart> parts = MessageDocument::recoveryParts();
    if (!m_isActor)
        return parts;
    // Both parts stand for the scene's file, as it was when the editor opened.
    parts.append(RecoverySource::part(typeOf(m_actor), m_sceneFile, encoded(m_actor)));
    for (RecoveryPart &part : parts) {
        part.originalPath = m_sceneFile;
        // A scene file that did not exist is recorded with size -1 and a null date, which keeps it
        // distinct from an empty file.
        part.originalSize = m_sceneStamp.exists ? m_sceneStamp.size : -1;
        part.originalModified = m_sceneStamp.exists
            ? QDateTime::fromMSecsSinceEpoch(m_sceneStamp.modified)
            : QDateTime();
        part.originalHash = m_sceneStamp.hash;
    }
    return parts;
}

bool CharacterInstanceDocument::restoreParts(const QList<RecoveryPart> &parts, QString *why)
{
    if (!MessageDocument::restoreParts(parts, why))
        return false;
    // A copy of an actor's character brings the actor it was made for.
    if (m_isActor && parts.size() > 1 && parts.at(1).typeName == typeOf(m_actor)) {
        // Parsed into a temporary, so bytes that fail to parse leave the former actor untouched;
        // the restored content still counts as success.
        ruravor::PropInstance actor;
        const QByteArray &bytes = parts.at(1).bytes;
        if (actor.ParsePartialFromArray(bytes.constData(), int(bytes.size())))
            m_actor = actor;
    }
    return true;
}
