#pragma once

class QKeyEvent;
class QWidget;

// Return or Enter pressed while a field of the dialog has the focus (a spin box, a line edit,
// a drop-down, a text box): the field has taken the value already, and the key is accepted here
// so that it does not go on to the dialog's default button. False for any other key or focus,
// which the dialog handles as usual.
bool fieldReturnKey(QWidget *dialog, QKeyEvent *event);
