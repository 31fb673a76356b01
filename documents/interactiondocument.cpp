/*
 * Keeps a placed object's interaction and its type number as a document with a history and
 * recovery copies but no file to save. Edits and recovery encode the state before and after and
 * push both sides as one step; restoreParts sets the members from such a list. A step's list holds
 * the interaction and the type, while a recovery copy holds the interaction and the prop, with the
 * type as its extra. recover turns the second layout into the first.
 */
#include "interactiondocument.h"

#include "contentstepcommand.h"
#include "messagebytes.h"
#include "stringconversion.h"

#include <QCoreApplication>

namespace {

// The type rides along in a step's state; a copy keeps it as its extra, as copies always have.
const QString typePartName = QStringLiteral("interaction type");

} // namespace

InteractionDocument::InteractionDocument(const ruravor::PropInstance &prop,
                                         const QString &scenePath, QObject *parent)
    : Document(QCoreApplication::translate("InteractionDocument", "Interaction"), parent)
    , m_prop(prop)
    , m_scenePath(scenePath)
{
    // The copy describes the scene's file as it was when the editor opened.
    if (!scenePath.isEmpty())
        recordFile(scenePath);
}

void InteractionDocument::setOpened(int type, const ruravor::InteractionBehaviorRoot &behavior,
                                    bool differsFromStored)
{
    m_type = type;
    m_behavior = behavior;
    // Opening is no step: with the history emptied, undo cannot go behind the opened state.
    undoStack()->clear();
    setNeverSaved(differsFromStored);
    noteChanged();
}

void InteractionDocument::edit(const QString &text, int type,
                               const ruravor::InteractionBehaviorRoot &behavior, int mergeId)
{
    // Encoded before the members change, because the step needs the old side as bytes.
    QList<RecoveryPart> before = stepParts();
    m_type = type;
    m_behavior = behavior;
    QList<RecoveryPart> after = stepParts();
    // The type is compared along with the interaction: going from type 1 to 2 with the same
    // behavior gives the parts "1" and "2", and so a step.
    if (sameParts(before, after))
        return;
    push(new ContentStepCommand(this, text, std::move(before), std::move(after), mergeId));
    noteChanged();
}

QString InteractionDocument::displayName() const
{
    const QString name = FromStdString(m_prop.displayname());
    return name.isEmpty() ? FromStdString(m_prop.name()) : name;
}

bool InteractionDocument::recover(const RecoveryCopy &copy, QString *why)
{
    // The copy's first part is the interaction; its extra the type, as a step carries it.
    QList<RecoveryPart> parts = copy.parts.mid(0, 1);
    // The extra is the text recoveryExtra wrote: "3" becomes a part with the bytes "3", which
    // restoreParts reads back as the number 3. A copy without an extra counts as type 0.
    parts.append(RecoverySource::part(typePartName, m_scenePath,
                                      copy.extra.value(0, QStringLiteral("0")).toLatin1()));
    const QList<RecoveryPart> before = stepParts();
    // restoreParts changes the members only after the parse has succeeded, so a copy it refuses
    // leaves the document as it was.
    if (!restoreParts(parts, why))
        return false;
    recordOriginals(copy.parts);
    QList<RecoveryPart> after = stepParts();
    if (!sameParts(before, after))
        push(new ContentStepCommand(this,
                                    QCoreApplication::translate("Document", "Recover Unsaved Work"),
                                    before, std::move(after)));
    noteChanged();
    // Written at once, since ReopenRecovered discards the old copy as soon as this returns true.
    recovery()->writeNow();
    return true;
}

void InteractionDocument::write(const QString &, DocumentFileWriter &)
{
    // Never saved to a file: Apply stores the interaction in the scene.
}

QList<RecoveryPart> InteractionDocument::recoveryParts() const
{
    if (m_scenePath.isEmpty())
        return {};
    return {
        RecoverySource::part(QString::fromStdString(m_behavior.GetTypeName()), m_scenePath,
                             MessageBytes(m_behavior)),
        RecoverySource::part(QString::fromStdString(m_prop.GetTypeName()), m_scenePath,
                             MessageBytes(m_prop)),
    };
}

QList<RecoveryPart> InteractionDocument::stepParts() const
{
    // The interaction has to stay first, as restoreParts looks for it only there. recoveryParts
    // keeps the same order, which lets recover take just the first part of a copy.
    return {
        RecoverySource::part(QString::fromStdString(m_behavior.GetTypeName()), m_scenePath,
                             MessageBytes(m_behavior)),
        RecoverySource::part(typePartName, m_scenePath, QByteArray::number(m_type)),
    };
}

bool InteractionDocument::restoreParts(const QList<RecoveryPart> &parts, QString *why)
{
    ruravor::InteractionBehaviorRoot read;
    const QString type = QString::fromStdString(read.GetTypeName());
    if (parts.isEmpty() || parts.first().typeName != type) {
        *why = tr("the copy holds no %1").arg(type);
        return false;
    }
    // The message may be split between lead and bytes; only joined in this order do they parse.
    const QByteArray bytes = parts.first().lead + parts.first().bytes;
    // A partial parse accepts missing required fields, which MessageBytes also lets through when
    // it writes.
    if (!read.ParsePartialFromArray(bytes.constData(), int(bytes.size()))) {
        *why = tr("the copy's %1 does not parse").arg(type);
        return false;
    }
    m_behavior = std::move(read);
    // The type is found by its part's name, wherever it stands. Without such a part m_type keeps
    // its value, and text that is no number gives 0.
    for (const RecoveryPart &part : parts) {
        if (part.typeName == typePartName)
            m_type = part.bytes.toInt();
    }
    return true;
}

QStringList InteractionDocument::recoveryExtra() const
{
    // "none" writes an empty interaction: the type says which.
    return { QString::number(m_type) };
}
