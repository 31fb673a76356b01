/*
 * Walks up from the focused widget to see whether the key was meant for an entry field. The walk
 * is needed because the focus may sit on a child inside the field; it stops at the dialog.
 */
#include "fieldreturnkey.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

bool fieldReturnKey(QWidget *dialog, QKeyEvent *event)
{
    // Qt reports the main Return key and the keypad's Enter as two different keys.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    for (QWidget *widget = QApplication::focusWidget(); widget && widget != dialog;
         widget = widget->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QLineEdit *>(widget)
            || qobject_cast<QComboBox *>(widget) || qobject_cast<QTextEdit *>(widget)
            || qobject_cast<QPlainTextEdit *>(widget)) {
            event->accept();
            return true;
        }
    }
    return false;
}
