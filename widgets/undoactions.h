#pragma once

#include <functional>

class QAction;
class QBoxLayout;
class QDialogButtonBox;
class QUndoStack;
class QWidget;

// Undo and Redo of an editor window's own history: Ctrl+Z, and Ctrl+Shift+Z or Ctrl+Y, only
// while the focus is inside the window (the window behind keeps its own keys), enabled as the
// history allows, their tool tips naming the step. run takes a step back (true) or forward;
// without it the history does so itself.
struct UndoActions
{
    QAction *undo = nullptr;
    QAction *redo = nullptr;
};
UndoActions MakeUndoActions(QWidget *window, QUndoStack *history,
                            std::function<void(bool back)> run = {});
// The window's text fields leave Undo and Redo to the window's history: each of their edits
// is a step of the document, which the keys then take back or forward as a whole.
void LeaveFieldUndoToHistory(QWidget *window);
// Buttons for both in the layout, right after the widget.
void AddUndoButtons(QBoxLayout *layout, QWidget *after, const UndoActions &actions);
// Buttons for both at the start of a dialog's button row.
void AddUndoButtons(QDialogButtonBox *box, const UndoActions &actions);
