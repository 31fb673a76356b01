#pragma once

#include "packfiledocuments.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class Document;
class MessageDocument;
class QUndoCommand;
class QWidget;

namespace google::protobuf {
class Message;
} // namespace google::protobuf
struct ContentPackLocation;

namespace ruravor {
class ProjectDef;
class StoryDef;
} // namespace ruravor

// The documents of the active pack's project file and story file. Content Pack Properties,
// Dependencies, the story's roster and a publish change them through here: one step of the
// document's history each, written at once through the document controller (so another
// program's change asks, and a failed write is told in the one box), and Edit > Undo is handed
// to the document changed. An Undo or Redo of such a step is written the same way, and the
// pack is opened again after a project step as after the dialog's OK.
class PackDocuments : public QObject
{
    Q_OBJECT

public:
    static PackDocuments *instance();

    // The documents of the pack at location, a folder pack (an archive has none); those open
    // for its files already stay, with their history.
    void open(const ContentPackLocation &location);
    // The pack's documents, opened when they are not (the project file as registered).
    void openPack(const QString &packId);
    void close();
    // Closes every document without asking (the window's close asked already).
    void forget();

    ProjectDocument *project() const { return m_project; }
    // Null while the pack has no story file.
    StoryDocument *story() const { return m_story; }

    // Makes the project what whole holds as one step named text and writes it; true once the
    // file holds it (also when nothing changed). A document that took the step and could not
    // be written stays modified, with its recovery copy.
    // readAs: what the change was made from; when the document holds something else now
    // (read again after another program changed the file), that change is asked about first.
    // handUndo: Edit > Undo goes to the document (a user's change; not what follows from one).
    bool saveProject(const ruravor::ProjectDef &whole, const QString &text,
                     QWidget *parent = nullptr, const ruravor::ProjectDef *readAs = nullptr,
                     bool handUndo = true);
    bool saveStory(const ruravor::StoryDef &whole, const QString &text, QWidget *parent = nullptr,
                   const ruravor::StoryDef *readAs = nullptr, bool handUndo = true);
    // Writes the document through the controller; true once written or unmodified.
    bool write(Document *document, QWidget *parent = nullptr);

    // Whether the window may close: the documents that hold unwritten steps are asked about
    // (Save, Discard, Cancel).
    bool mayClose(QWidget *parent = nullptr);

    // The two kinds' recovery: a copy of the active pack's file comes back as the first step
    // of its document and is written as any step is.
    static void registerDocumentKinds();

private:
    explicit PackDocuments(QObject *parent);
    void follow(Document *document);
    void stepped(Document *document);
    void replace(Document *old);
    bool stepAndWrite(MessageDocument *document, const google::protobuf::Message &whole,
                      const QString &text, const google::protobuf::Message *readAs, bool handUndo,
                      QWidget *parent);

    QPointer<ProjectDocument> m_project;
    QPointer<StoryDocument> m_story;
    // Documents of a pack left with unwritten steps the user did not give up: asked about
    // again when the window closes.
    QList<QPointer<Document>> m_kept;
    // Set while a step is pushed here, which its caller writes.
    bool m_pushing = false;
    // The steps made here, whose Undo and Redo are written; each document's last index.
    QSet<const QUndoCommand *> m_own;
    QHash<Document *, int> m_index;
};
