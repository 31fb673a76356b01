/*
 * Decides whether the user is in a field by walking from the dialog's focus widget up through its
 * parents, and tells Return or Enter in a field by that same walk.
 */
#include "fieldkeys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

// The walk stops short of the dialog itself, so a list or table that holds the dialog doesn't
// count. No dialog or no focus widget gives false.
bool IsFieldFocused(const QWidget *dialog)
{
    if (!dialog)
        return false;
    // A spin box's or an editable list's own line edit has the focus: a parent is the field.
    for (const QWidget *widget = dialog->focusWidget(); widget && widget != dialog;
         widget = widget->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(widget)
            || qobject_cast<const QAbstractSpinBox *>(widget)
            || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QTextEdit *>(widget)
            || qobject_cast<const QPlainTextEdit *>(widget)
            || qobject_cast<const QAbstractItemView *>(widget))
            return true;
    }
    return false;
}

bool IsReturnInField(const QKeyEvent *event, const QWidget *dialog)
{
    return event && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && IsFieldFocused(dialog);
}
