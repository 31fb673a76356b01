/*
 * A row widget that lets the user pick one linkable object for a matrix node. The editor supplies
 * the choices once, in the constructor, and the row hands its list item back to the editor when it
 * is to be removed.
 */
#include "matrixnodehackableobjectentry.h"

#include "interactioneditor.h"
#include "ui_matrixnodehackableobjectentry.h"

MatrixNodeHackableObjectEntry::MatrixNodeHackableObjectEntry(InteractionEditor *editor,
                                                             const QString &objectId,
                                                             QListWidgetItem *item, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MatrixNodeHackableObjectEntry)
    , listItem(item)
    , interactionEditor(editor)
{
    ui->setupUi(this);
    if (editor) {
        const QMap<QString, QString> &objects = editor->linkableObjects();
        for (auto it = objects.cbegin(); it != objects.cend(); ++it)
            ui->comboBox->addItem(it.key(), it.value());
    }
    // An identifier that is not among the choices gives index -1: no entry is current, and
    // getSelectedObjectId returns an invalid value.
    if (!objectId.isEmpty())
        ui->comboBox->setCurrentIndex(ui->comboBox->findData(objectId));
}

MatrixNodeHackableObjectEntry::~MatrixNodeHackableObjectEntry()
{
    delete ui;
}

QVariant MatrixNodeHackableObjectEntry::getSelectedObjectId() const
{
    return ui->comboBox->currentData();
}

void MatrixNodeHackableObjectEntry::on_removeButton_clicked()
{
    if (interactionEditor)
        interactionEditor->removeMatrixNodeInteractable(listItem);
}
