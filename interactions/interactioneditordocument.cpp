// The interaction editor's form bound to its document: steps, undo and the recovery copy.
#include "interactiondocument.h"
#include "interactioneditor.h"
#include "messagebytes.h"
#include "openscenefile.h"
#include "packcontext.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "triggermodel.h"
#include "ui_interactioneditor.h"
#include "undoactions.h"

#include <QApplication>
#include <QUndoStack>

SceneDocument *InteractionEditor::scene() const
{
    return sceneDocument;
}

// The caller owns the new model. Each call gives an empty one, which showState uses to replace the
// list in place.
std::unique_ptr<TriggerModel> InteractionEditor::newPrerequisites()
{
    return std::make_unique<TriggerModel>(sceneDocument, nullptr, QString(),
                                          tr("Prerequisites for Interaction:"), QString(),
                                          QString());
}

ruravor::InteractionBehaviorRoot InteractionEditor::formState()
{
    ruravor::InteractionBehaviorRoot state;
    writeState(&state);
    return state;
}

// The form and the type must be loaded before this runs, since the form's present state becomes
// the document's opened state.
void InteractionEditor::openDocument(bool differsFromStored)
{
    ruravor::PropInstance opened;
    if (prop && prop->instanceData())
        opened = *prop->instanceData();
    document = new InteractionDocument(opened, OpenSceneFile(scene()), this);
    // Saved into the pack its scene is edited in.
    if (const SceneDocument *shown = scene())
        document->setPack(shown->activePackId(), shown->activePackPath());
    else if (m_pack)
        document->setPack(m_pack->getActiveProjectId(), m_pack->getActiveProjectPath());
    const ruravor::InteractionBehaviorRoot shown = formState();
    document->setOpened(m_interactionType, shown, differsFromStored);
    // The first commitForm compares against this, so an untouched form adds no step.
    syncedForm = MessageBytes(shown);
    syncedType = m_interactionType;
    // While showing is set, the change comes from commitForm or showState itself, and rebuilding
    // the form would disturb the field being typed in.
    connect(document, &Document::changed, this, [this] {
        if (!showing)
            showState(document->type(), document->behavior());
    });

    QUndoStack *history = document->undoStack();
    // Pending input becomes a step first, so undo takes back what was just typed rather than the
    // step before it.
    const UndoActions undo = MakeUndoActions(this, history, [this, history](bool back) {
        commitForm();
        if (back)
            history->undo();
        else
            history->redo();
    });
    AddUndoButtons(ui->buttonBox, undo);
    LeaveFieldUndoToHistory(this);
}

// Turns the difference between the form and the last synced state into one undo step; an unchanged
// form adds none.
void InteractionEditor::commitForm()
{
    if (!document || showing)
        return;
    const ruravor::InteractionBehaviorRoot state = formState();
    const QByteArray bytes = MessageBytes(state);
    if (m_interactionType == syncedType && bytes == syncedForm)
        return;
    // Typing in one field in a row is one step; a change of type never joins a run.
    const QWidget *focused = QApplication::focusWidget();
    QUndoStack *history = document->undoStack();
    // A null widget is passed when the type changed or the focus is outside this editor.
    const int mergeId = typing.mergeId(
        m_interactionType == syncedType && focused && isAncestorOf(focused) ? focused : nullptr,
        history);
    const QString text =
        m_interactionType != syncedType ? tr("Change Interaction Type") : tr("Edit Interaction");
    syncedForm = bytes;
    syncedType = m_interactionType;
    showing = true;
    document->edit(text, m_interactionType, state, mergeId);
    typing.taken(history);
    showing = false;
}

// Rebuilds the whole form from a document state, as after undo or redo.
void InteractionEditor::showState(int type, const ruravor::InteractionBehaviorRoot &shown)
{
    showing = true;
    // What Apply keeps of the stored interaction (the fields no page shows) stays the stored.
    const ruravor::InteractionBehaviorRoot stored = *m_behavior;
    form = Form();
    // A fresh list of prerequisites: a state without them shows none.
    const std::unique_ptr<TriggerModel> previous = std::move(prerequisitesModel);
    // The old model lives on in previous until this method returns, so it outlasts the switch to
    // the new one.
    prerequisitesModel = newPrerequisites();
    if (type != 0)
        loadBehavior(shown);
    *m_behavior = stored;
    // Set after loading because loadBehavior works out a type of its own; the type passed in wins.
    m_interactionType = type;
    matrixRowsMade = false;
    showLoadedState();
    // Read back from the form instead of using shown: writeState may normalize values, and the
    // next commitForm would take that for an edit.
    const ruravor::InteractionBehaviorRoot now = formState();
    syncedForm = MessageBytes(now);
    syncedType = m_interactionType;
    showing = false;
}
