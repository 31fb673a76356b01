#pragma once

#include "recoverystore.h"

#include <QList>
#include <QPointer>
#include <QUndoCommand>

class Document;

// A step that swaps the whole content of a document between two states, each as the parts of
// a recovery copy hold it. It serves documents small enough to encode at every edit, and the
// recovery of any document (the copy's state over the file's). Pushed after the change was
// made: its first redo does nothing. Steps of one merge id follow each other into one (a word
// typed is one step), unless the document was saved in between.
class ContentStepCommand : public QUndoCommand
{
public:
    ContentStepCommand(Document *document, const QString &text, QList<RecoveryPart> before,
                       QList<RecoveryPart> after, int mergeId = -1);

    void undo() override;
    void redo() override;
    int id() const override { return m_mergeId; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    void put(const QList<RecoveryPart> &parts);

    QPointer<Document> m_document;
    QList<RecoveryPart> m_before;
    QList<RecoveryPart> m_after;
    int m_mergeId;
    bool m_done = true;
};
