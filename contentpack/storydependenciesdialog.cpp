/*
 * Wraps the dependencies widget in a dialog: setProject and refresh pass straight through to it,
 * and applying runs its apply, save and accept steps in that order, once per dialog.
 */
#include "storydependenciesdialog.h"

#include "ui_storydependenciesdialog.h"

StoryDependenciesDialog::StoryDependenciesDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::StoryDependenciesDialog)
{
    ui->setupUi(this);
}

StoryDependenciesDialog::~StoryDependenciesDialog()
{
    delete ui;
}

void StoryDependenciesDialog::setProject(ruravor::ProjectDef *project)
{
    ui->dependenciesWidget->setProject(false, project);
}

bool StoryDependenciesDialog::refresh(bool fromCheckStates)
{
    return ui->dependenciesWidget->refresh(fromCheckStates);
}

void StoryDependenciesDialog::applyDependencies()
{
    if (applied)
        return;
    applied = true;
    StoryDependenciesWidget *widget = ui->dependenciesWidget;
    widget->applyDependencies();
    // Saving reads packageRefs, which the call above has just rebuilt.
    widget->saveDependenciesToActiveProject(widget->project);
    widget->dependenciesApplied = false;
    accept();
}
