/*
 * Lays out the hint, the list and the Close button, leaving the list empty and its double-clicks
 * unconnected for the subclass.
 */
#include "useslistdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

UsesListDialog::UsesListDialog(const QString &name, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Uses of \"%1\"").arg(name));
    // The dialog deletes itself on closing, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Double-click an entry to open it."), this));
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("usesList"));
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}
