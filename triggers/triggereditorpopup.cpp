/*
 * Wraps a trigger editor around a model of its own, built from the given definition and captions.
 */
#include "triggereditorpopup.h"

#include "scenedatatrigger.h"
#include "triggermodel.h"
#include "ui_triggereditorpopup.h"

TriggerEditorPopup::TriggerEditorPopup(SceneDocument *scene, const ruravor::TsTriggerDef *def,
                                       const QString &eventsCaption,
                                       const QString &conditionsCaption,
                                       const QString &actionsCaption,
                                       const QString &elseActionsCaption, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TriggerEditorPopup)
{
    ui->setupUi(this);
    triggerModel = new TriggerModel(scene, def, eventsCaption, conditionsCaption, actionsCaption,
                                    elseActionsCaption);
    // The model has to exist by now, as the editor shows it from its constructor; true hides the
    // options row.
    editor = new SceneDataTrigger(triggerModel, true, this);
    ui->gridLayout->addWidget(editor);
}

TriggerEditorPopup::~TriggerEditorPopup()
{
    // The editor shows the model: it goes first.
    delete editor;
    // Left to its parent, the editor would be destroyed after this body, with the model already
    // gone.
    delete triggerModel;
    delete ui;
}
