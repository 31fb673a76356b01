#include "fieldkeys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

bool IsReturnInField(const QKeyEvent *event, const QWidget *dialog, bool itemViewsAreFields)
{
    if (!event || !dialog || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
        return false;
    for (const QWidget *widget = dialog->focusWidget(); widget && widget != dialog;
         widget = widget->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(widget)
            || qobject_cast<const QAbstractSpinBox *>(widget)
            || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QTextEdit *>(widget)
            || qobject_cast<const QPlainTextEdit *>(widget)
            || (itemViewsAreFields && qobject_cast<const QAbstractItemView *>(widget)))
            return true;
    }
    return false;
}
