#include "trackdocumentfocus.h"

#include "document.h"
#include "documentregistry.h"
#include "documentsave.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QUndoGroup>
#include <QUndoStack>
#include <QWidget>

DocumentFocus::DocumentFocus(QWidget *home, Document *homeDocument)
    : QObject(home)
    , m_home(home)
    , m_homeDocument(homeDocument)
{
    DocumentRegistry *registry = DocumentRegistry::instance();
    QUndoGroup *group = registry->undoGroup();
    if (!group->stacks().contains(registry->fileSteps()))
        group->addStack(registry->fileSteps());
    // "&Undo Move Prop": the menu's key, then the step.
    m_undo = group->createUndoAction(home, tr("&Undo"));
    m_redo = group->createRedoAction(home, tr("&Redo"));
    // Enabled as the group says, and never while a step is being made.
    disconnect(group, &QUndoGroup::canUndoChanged, m_undo, &QAction::setEnabled);
    disconnect(group, &QUndoGroup::canRedoChanged, m_redo, &QAction::setEnabled);
    connect(group, &QUndoGroup::canUndoChanged, this, &DocumentFocus::offer);
    connect(group, &QUndoGroup::canRedoChanged, this, &DocumentFocus::offer);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { follow(now); });
    connect(registry, &DocumentRegistry::undoHandedTo, this, [this](Document *document) {
        m_handed = document;
        if (m_homeDocument)
            m_homeCount = m_homeDocument->undoStack()->count();
        follow(QApplication::focusWidget());
    });
    // A new file step (a rename or delete of a file no document has open, made from a dock)
    // is what Undo takes back next, even from a document handed Undo before and while the
    // focus has not come back from the step's question.
    QUndoStack *fileSteps = registry->fileSteps();
    m_fileCount = fileSteps->count();
    connect(fileSteps, &QUndoStack::indexChanged, this, [this, fileSteps] {
        const bool pushed = fileSteps->count() > m_fileCount;
        m_fileCount = fileSteps->count();
        if (!pushed || m_held)
            return;
        m_handed = nullptr;
        DocumentRegistry::instance()->setActiveDocument(nullptr);
        DocumentRegistry::instance()->undoGroup()->setActiveStack(fileSteps);
        offer();
    });
    watchHome();
    follow(QApplication::focusWidget() ? QApplication::focusWidget() : home);
}

void DocumentFocus::watchHome()
{
    disconnect(m_homeSteps);
    if (!m_homeDocument)
        return;
    // A new step on the home document takes Undo home again; an undo, a redo or the history
    // cleared by a reload does not.
    QUndoStack *homeStack = m_homeDocument->undoStack();
    m_homeCount = homeStack->count();
    m_homeSteps = connect(homeStack, &QUndoStack::indexChanged, this, [this, homeStack] {
        const int count = homeStack->count();
        const bool pushed = count > m_homeCount;
        m_homeCount = count;
        if (pushed && m_handed) {
            m_handed = nullptr;
            follow(QApplication::focusWidget());
        }
    });
}

DocumentFocus::Target DocumentFocus::targetOf(const QWidget *focus) const
{
    if (!focus)
        return {};
    if (Document *document = ViewDocument(focus))
        return { document, document->undoStack() };
    for (const QWidget *at = focus; at; at = at->parentWidget()) {
        if (qobject_cast<const QDockWidget *>(at))
            return { nullptr, DocumentRegistry::instance()->fileSteps() };
        if (at->isWindow())
            break;
    }
    if (m_home && m_homeDocument && focus->window() == m_home)
        return { m_homeDocument, m_homeDocument->undoStack() };
    return {};
}

void DocumentFocus::follow(QWidget *focus)
{
    // A step being made keeps the stack it is made on.
    if (m_held)
        return;
    DocumentRegistry *registry = DocumentRegistry::instance();
    if (!focus) {
        // Focus gone from the application keeps the history the user was in; from a box, or
        // with the history gone (its editor closed), it comes home.
        if (registry->undoGroup()->activeStack())
            return;
        focus = m_home;
    }
    Target target = targetOf(focus);
    if (m_handed) {
        // A dock (which has no history of its own) and the home window stand for the
        // document handed Undo.
        const bool dock = !target.document && target.stack == registry->fileSteps();
        if (dock || (target.document == m_homeDocument && m_homeDocument))
            target = { m_handed, m_handed->undoStack() };
        // Working in a view of the document handed Undo is no work in another one.
        else if (target.stack && target.document != m_handed)
            m_handed = nullptr;
    }
    registry->setActiveDocument(target.document);
    registry->undoGroup()->setActiveStack(target.stack);
    offer();
}

void DocumentFocus::setHeld(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    if (!held)
        follow(QApplication::focusWidget());
    offer();
}

void DocumentFocus::setHomeDocument(Document *document)
{
    m_homeDocument = document;
    watchHome();
    // A step held open belonged to the document that went.
    m_held = false;
    QWidget *focus = QApplication::focusWidget();
    follow(focus ? focus : m_home.data());
    offer();
}

void DocumentFocus::offer()
{
    const QUndoGroup *group = DocumentRegistry::instance()->undoGroup();
    m_undo->setEnabled(!m_held && group->canUndo());
    m_redo->setEnabled(!m_held && group->canRedo());
}
