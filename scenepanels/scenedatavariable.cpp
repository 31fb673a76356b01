/*
 * Shows one variable, event, tag or goal and lists where its name is used. The row is read for its
 * kind and number at construction; after that the number finds the entry in the model, and
 * shownRow tells whether the row still exists. Variable edits change a private copy that is
 * emitted whole, goal edits are passed on from the sheet, and each new count of the names refills
 * the list.
 */
#include "scenedatavariable.h"

#include "propertybrowser.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenetreeview.h"
#include "ui_scenedatavariable.h"

#include <QStandardItem>

SceneDataVariable::SceneDataVariable(SceneDocument *document, QStandardItem *row, QWidget *parent)
    : SceneDataWidget(parent)
    , ui(new Ui::SceneDataVariable)
    , m_document(document)
    , row(row)
    , kind(row ? row->data(SceneTreeView::KindRole).toInt() : -1)
    , variable(new ruravor::TsVariant)
{
    ui->setupUi(this);
    SceneModel *model = document ? document->sceneModel() : nullptr;
    // A trigger's ObjectRole is an identifier string, not a number, so id stays 0, which the other
    // methods take as no entry.
    if (row && kind != int(SceneDataKind::Trigger))
        id = row->data(SceneTreeView::ObjectRole).toInt();
    switch (SceneDataKind(kind)) {
    case SceneDataKind::Variable:
        // A variable the model does not find leaves the copy at its default value.
        if (const ruravor::TsVariant *stored = model ? model->variable(id) : nullptr)
            *variable = *stored;
        ui->propertyBrowser->showSingleItem(variable, true);
        break;
    case SceneDataKind::Goal:
        // The sheet reads the model's goal and hands each edit to the dock, which renames its
        // uses with it.
        ui->propertyBrowser->showGoal(model, id);
        connect(ui->propertyBrowser, &PropertyBrowser::goalEdited, this,
                [this](int edited, const ruravor::SceneGoal &goal) {
                    if (shownRow.isValid())
                        emit goalEdited(edited, goal);
                });
        break;
    case SceneDataKind::Event:
    case SceneDataKind::Tag:
        ui->propertyBrowser->hide();
        break;
    default:
        break;
    }
    fillUsedInList();
    // The list follows every count of the uses, as edits make them.
    if (row && row->model())
        shownRow = QPersistentModelIndex(row->index());
    if (document)
        connect(document, &SceneDocument::namesCounted, this, [this] {
            if (shownRow.isValid())
                fillUsedInList();
        });
    ui->propertyBrowser->setFilterFrameVisible(false);
    // Connected after the sheet has been filled, so that signals it sends while being filled are
    // not taken for edits.
    connect(ui->propertyBrowser, &PropertyBrowser::selectedItemChanged, this,
            &SceneDataVariable::itemPropertyChanged);
}

SceneDataVariable::~SceneDataVariable()
{
    // The sheet points at the working copy: it goes first.
    delete ui->propertyBrowser;
    delete ui;
    delete variable;
}

// On false the output is left unset, so callers must test the result before reading it.
bool SceneDataVariable::objectKind(SceneObjectKind *objectKind) const
{
    switch (SceneDataKind(kind)) {
    case SceneDataKind::Variable:
        *objectKind = SceneObjectKind::Variable;
        return true;
    case SceneDataKind::Event:
        *objectKind = SceneObjectKind::Event;
        return true;
    case SceneDataKind::Tag:
        *objectKind = SceneObjectKind::Tag;
        return true;
    case SceneDataKind::Goal:
        *objectKind = SceneObjectKind::Goal;
        return true;
    default:
        return false;
    }
}

bool SceneDataVariable::shows(SceneObjectKind entryKind, int entryId) const
{
    SceneObjectKind shown;
    return id && entryId == id && objectKind(&shown) && shown == entryKind;
}

// Clears first, so a panel without a scene, a row or a fitting kind ends up with an empty list.
void SceneDataVariable::fillUsedInList()
{
    ui->usedInList->clear();
    const SceneDocument *scene = m_document;
    SceneObjectKind shownKind;
    if (!scene || !row || !objectKind(&shownKind))
        return;
    SceneNameKind nameKind;
    switch (shownKind) {
    case SceneObjectKind::Variable:
        nameKind = SceneNameKind::Variable;
        break;
    case SceneObjectKind::Event:
        nameKind = SceneNameKind::Event;
        break;
    case SceneObjectKind::Tag:
        nameKind = SceneNameKind::Tag;
        break;
    default:
        nameKind = SceneNameKind::Goal;
        break;
    }
    // Looked up by number at each refill, not taken from the row's text, so after a rename the
    // list follows the name the model holds now.
    const QString name = scene->sceneModel()->dataName(shownKind, id);
    for (const SceneNameUser &user : scene->sceneModel()->nameUses().users(nameKind, name))
        ui->usedInList->addItem(scene->names().nameUserLabel(user));
}

void SceneDataVariable::itemPropertyChanged()
{
    // An edit that arrives once the row is gone is dropped, as its number may no longer stand for
    // an entry.
    if (!shownRow.isValid() || !id)
        return;
    if (kind == int(SceneDataKind::Variable))
        emit variableEdited(id, *variable);
}
