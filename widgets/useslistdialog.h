#pragma once

#include <QDialog>
#include <QString>

class QListWidget;

// The frame of a "Find Uses" window: a title naming what is looked for, a hint, the list of uses
// and Close. It does not block the window and goes when closed; what a double-click opens is
// the subclass's.
class UsesListDialog : public QDialog
{
    Q_OBJECT

public:
    QListWidget *usesList() const { return list; }

protected:
    UsesListDialog(const QString &name, QWidget *parent);

    QListWidget *list = nullptr;
};
