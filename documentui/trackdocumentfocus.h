#pragma once

#include <QObject>
#include <QPointer>

class Document;
class QAction;
class QUndoStack;
class QWidget;

// The one place that picks what Edit > Undo and Redo and the Undo History act on: the undo
// group's active stack, from the widget that has the focus. A view of a document
// (SetViewDocument) gives its document's stack; a dock of no document (Story Data, the Asset
// Library) the steps no document holds (DocumentRegistry::fileSteps); the rest of the home
// window (the window itself, its tool bars) the home document. Focus leaving the application
// keeps the stack the user was in; from a box, or with that stack gone, it comes home.
class DocumentFocus : public QObject
{
    Q_OBJECT

public:
    DocumentFocus(QWidget *home, Document *homeDocument);

    // The undo group's own actions, held by the home window: their texts name the step.
    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }

    // While a step is being made (a drag of the map, a step whose first change is still to
    // come) Undo and Redo are off and the active stack stays as it is: undoing then would
    // take back the step before under the one being made. Released, both follow the focus.
    void setHeld(bool held);
    bool isHeld() const { return m_held; }
    // The document the home window's own widgets work on, now that another one is shown.
    void setHomeDocument(Document *document);

    // The document and stack that focus on the widget gives; both null for a widget of no
    // history (a box, another window).
    struct Target
    {
        Document *document = nullptr;
        QUndoStack *stack = nullptr;
    };
    Target targetOf(const QWidget *focus) const;

private:
    void follow(QWidget *focus);
    void watchHome();
    void offer();

    QPointer<QWidget> m_home;
    QPointer<Document> m_homeDocument;
    // The document Undo was handed to (DocumentRegistry::handUndoTo): it stands for the home
    // window and the docks until the focus goes to another view or a step is made on the home
    // document or among the file steps.
    QPointer<Document> m_handed;
    int m_homeCount = 0;
    int m_fileCount = 0;
    QMetaObject::Connection m_homeSteps;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    bool m_held = false;
};
