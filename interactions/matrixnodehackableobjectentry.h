#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class InteractionEditor;
class QListWidgetItem;

namespace Ui {
class MatrixNodeHackableObjectEntry;
}

// One object a matrix node links: a choice of the dialog's linkable objects, each entry
// carrying its object's identifier, and a button that takes the row away.
class MatrixNodeHackableObjectEntry : public QWidget
{
    Q_OBJECT

public:
    // Shows the object of objectId; an empty identifier shows the first object.
    MatrixNodeHackableObjectEntry(InteractionEditor *editor, const QString &objectId,
                                  QListWidgetItem *item, QWidget *parent = nullptr);
    ~MatrixNodeHackableObjectEntry() override;

    // The chosen object's identifier; invalid when no entry is current.
    QVariant getSelectedObjectId() const;

private slots:
    void on_removeButton_clicked();

private:
    Ui::MatrixNodeHackableObjectEntry *ui = nullptr;
    QListWidgetItem *listItem = nullptr;
    InteractionEditor *interactionEditor = nullptr;
};
