#pragma once

class QKeyEvent;
class QWidget;

// Whether the key is Return or Enter pressed while the dialog's focus is in a field (a text,
// number or choice box; with itemViewsAreFields also a list or tree). Such a key only finishes
// the field's edit; a dialog closes on its own buttons.
bool IsReturnInField(const QKeyEvent *event, const QWidget *dialog, bool itemViewsAreFields = true);
