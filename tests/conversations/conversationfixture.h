#pragma once

#include "modaldriver.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>
#include <memory>

#include <QModelIndex>
#include <QObject>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

class ContentPackItem;
class ConversationEditor;
class LongTextField;
class MainWindow;
class QTreeView;

// Answers the message boxes that come one after another with the given buttons (by text,
// without "&"; an empty text or one the box lacks takes its default button) and records each
// as "title | text". A dialog that is no message box is recorded by its class and left to
// the driver's reject. Kept apart from DialogScript and answerBox, which reject a box that
// lacks the named button rather than press its default one.
class BoxAnswers
{
public:
    explicit BoxAnswers(const QStringList &buttons = {});
    // "title | text" of each box, and its informative text.
    QStringList seen;
    QStringList details;

private:
    void arm();
    void answer(QWidget *modal);

    QStringList m_buttons;
    QObject m_context;
    std::unique_ptr<ModalDriver> m_driver;
};

// Root link R1 to A (links to B and C), root link R2 to D. B's link to D is shown as a
// reference before D itself; C's link back to A is a reference after A.
extern const char *const Numbered;
// One node with three links that end the dialogue.
extern const char *const Three;
// Two nodes spoken by the example scene's Dock Guard.
extern const char *const Spoken;

template<typename Message> Message parsed(const char *text)
{
    Message message;
    if (!google::protobuf::TextFormat::ParseFromString(text, &message))
        qFatal("fixture does not parse");
    return message;
}

// The message in the file, text or binary by its name.
template<typename Message> Message readMessageFile(const QString &path)
{
    Message message;
    const QByteArray bytes = readFile(path);
    if (path.endsWith(QLatin1String(".bytes")))
        message.ParseFromArray(bytes.constData(), int(bytes.size()));
    else
        google::protobuf::TextFormat::ParseFromString(bytes.toStdString(), &message);
    return message;
}

inline ruravor::Conversation readConversation(const QString &path)
{
    return readMessageFile<ruravor::Conversation>(path);
}

template<typename T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

void typeAtEnd(LongTextField *edit, const QString &text);
// The texts of the nodes in the order they were written, with their indices.
QStringList nodeTexts(const ruravor::Conversation &conversation);
// Each link of the node as "text>next", with "*" for an auxiliary link.
QStringList linksOf(const ruravor::ConversationNode &node);

// A window on copies of the example packs, the story pack active with the three conversations
// above added, and the steps the conversation editor's tests take in it.
class ConversationWindow
{
protected:
    // Each test's own window and packs (its init), and their end (its cleanup).
    void openWindow();
    void closeWindow();

    QString story() const { return m_work->path() + "/packs/story"; }
    QString convos() const { return story() + "/data/convos/"; }
    // A new editor on the conversation item of the active pack with that file id.
    ConversationEditor *open(const QString &id);
    // File > New Conversation, answering its question for the name with the one given.
    ConversationEditor *newConversation(const QString &name);
    ContentPackItem *packItem(const QString &id) const;
    ContentPackItem *packItemOfFile(const QString &path) const;
    QTreeView *tree(ConversationEditor *editor) const;
    // The row whose text starts with the text, anywhere in the tree.
    QModelIndex row(ConversationEditor *editor, const QString &text) const;
    void select(ConversationEditor *editor, const QString &text);
    void press(ConversationEditor *editor, const char *button);
    // Save, answering the boxes that come with the buttons given; the boxes seen.
    QStringList save(ConversationEditor *editor, const QStringList &more = {});
    // A modified editor asks on close: Cancel keeps it open, Discard closes it.
    void checkAskedOnClose(ConversationEditor *editor);

    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};
