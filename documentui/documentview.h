#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

class Document;
class DocumentChangeBar;
class EditorWindowTitle;
class QWidget;

struct RecoveryCopy;

// What every editor of a document has from the frame, made once here: the change bar that tells
// of another program's change of its file (Reload / Keep Mine while it holds edits), the focus
// that Edit > Undo and the Undo History follow (SetViewDocument), the title's modified mark
// ("<editor> - <name>[*]"), the close question through the document controller with the view's
// own Save, and, for an editor open beside the window, its close before the window's. An editor
// says which document it shows and how it draws it; it makes one of these as it is built.
class DocumentView : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // The title's first part ("Prop Editor"); empty: the view keeps a title of its own.
        QString editor;
        // The document's name in the title; by default its displayName().
        std::function<QString()> name;
        // Whether the mark shows, read after each edit; by default the document's isModified()
        // (a form whose edit becomes a step once read gives its own).
        std::function<bool()> modified;
        // Where the change bar goes, at the top of its layout; by default the view itself.
        QWidget *barHost = nullptr;
        // The view's own Save for the close question (a save that also shows what it wrote);
        // by default the controller's save.
        std::function<bool()> save;
        // Whether the view tells of changes on disk; off for a document that stands for no
        // file of its own (an actor's character, an interaction: the scene's file is the
        // scene's to tell of).
        bool changeBar = true;
    };

    // Owned by view; made once the document holds what the view opens at. document may be null (the
    // view then has none of this).
    DocumentView(QWidget *view, Document *document, Options options);
    ~DocumentView() override;

    // The base of the view or of a widget inside it; null for none.
    static DocumentView *of(const QWidget *widget);

    Document *document() const;
    QWidget *view() const { return m_view; }
    DocumentChangeBar *bar() const { return m_bar; }

    // The answer of the close question, or Unmodified when none was needed.
    enum class Closing {
        Unmodified, // nothing unsaved: the view may close
        Saved, // Save, and the save was made
        Discarded, // Discard: the edits go with the view
        Kept, // Cancel, or a save not made: the view stays open
    };
    // Asks before the view closes with unsaved edits.
    Closing close();
    // Whether the view may close: Unmodified, Saved or Discarded.
    static bool mayClose(Closing closing) { return closing != Closing::Kept; }

    // For an editor open beside the window whose Save changes what the window's close asks
    // about (the open scene): the editor closes first when the window does, its question first.
    // ask, for an editor whose own close keeps its document, is its question at the window's
    // close instead.
    void closeBeforeWindow(QWidget *window, const std::function<bool()> &ask = {});

    // The title and mark now (after a change that ends behind a box of the view's own).
    void refreshTitle();

private:
    QPointer<QWidget> m_view;
    QPointer<Document> m_document;
    Options m_options;
    DocumentChangeBar *m_bar = nullptr;
    EditorWindowTitle *m_title = nullptr;
};

// What the kinds' reopens need of the window they open in: the window gives it to every
// registration as it registers them all (none without a window: command line, tests).
class SceneDocument;

class DocumentViewHost
{
public:
    virtual ~DocumentViewHost();
    // The window that editors reopened beside it belong to.
    virtual QWidget *viewWindow() = 0;
    // A scene's copy opened in a scene document of its own, which the window then shows; false
    // with why, or when the user kept the scene shown.
    virtual bool reopenScene(const RecoveryCopy &copy, QString *why) = 0;
    // The scene the window shows (null: none), which a recovered scratchpad's values belong over.
    virtual SceneDocument *shownScene() = 0;
    // Test Scene with the scratchpad's values (its Go), when the open scene may be tested.
    virtual void testScene() = 0;
    // The dock of a placed object's values, over whose prop the editors of a prop reopen.
    virtual QWidget *propertyDock() = 0;
};

// A kind of editor's registration with the documents' registry (how its documents come back from
// a recovery copy, DocumentRegistry::registerKind), made by a static object in the editor's own
// source beside its opener, so that no list elsewhere names the kinds. The window registers them
// all once its recovery store exists; a kind that needs the window (the scene, the scratchpad's
// test run, the Properties dock's props) takes it as the registration's host.
class DocumentViewKind
{
public:
    explicit DocumentViewKind(void (*registration)());
    explicit DocumentViewKind(void (*registration)(DocumentViewHost &host));
    // Registers every kind, those that need a host only with one; again, each replaces its
    // earlier registration.
    static void registerAll(DocumentViewHost *host = nullptr);
};
