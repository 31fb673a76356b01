#pragma once

class QKeyEvent;
class QWidget;

// The one rule of what is a field, for every editor: a text, number or choice box, or a list,
// table or tree. Whether the dialog's focus is in one.
bool IsFieldFocused(const QWidget *dialog);

// Whether the key is Return or Enter pressed while the dialog's focus is in a field. Such a key
// only finishes the field's edit; a dialog closes on its own buttons.
bool IsReturnInField(const QKeyEvent *event, const QWidget *dialog);
