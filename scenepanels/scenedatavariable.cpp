#include "scenedatavariable.h"

#include "editorwindow.h"
#include "propertybrowser.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "stringconversion.h"
#include "ui_scenedatavariable.h"

#include <QStandardItem>

namespace {

void *rowPointer(const QStandardItem *row)
{
    const QVariant value = row->data(SceneDocument::ObjectRole);
    return value.metaType().id() == QMetaType::VoidStar ? value.value<void *>() : nullptr;
}

} // namespace

SceneDataVariable::SceneDataVariable(QStandardItem *row, QWidget *parent)
    : SceneDataWidget(parent)
    , ui(new Ui::SceneDataVariable)
    , row(row)
    , kind(row ? row->data(SceneDocument::KindRole).toInt() : -1)
    , variable(new ruravor::TsVariant)
    , goal(new ruravor::SceneGoal)
{
    ui->setupUi(this);
    switch (SceneDataKind(kind)) {
    case SceneDataKind::Variable:
        if (const auto *stored = static_cast<const ruravor::TsVariant *>(rowPointer(row)))
            *variable = *stored;
        ui->propertyBrowser->showSingleItem(variable, true);
        break;
    case SceneDataKind::Goal:
        if (const auto *stored = static_cast<const ruravor::SceneGoal *>(rowPointer(row)))
            *goal = *stored;
        ui->propertyBrowser->showGoal(goal);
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
    connect(EditorWindow::events(), &EditorWindowEvents::sceneReferencesCounted, this, [this] {
        if (shownRow.isValid())
            fillUsedInList();
    });
    ui->propertyBrowser->setFilterFrameVisible(false);
    connect(ui->propertyBrowser, &PropertyBrowser::selectedItemChanged, this,
            &SceneDataVariable::itemPropertyChanged);
}

SceneDataVariable::~SceneDataVariable()
{
    // The sheet points at the working copies: it goes first.
    delete ui->propertyBrowser;
    delete ui;
    delete variable;
    delete goal;
}

void SceneDataVariable::fillUsedInList()
{
    ui->usedInList->clear();
    const SceneDocument *scene = SceneDocument::active();
    if (!scene || !row)
        return;
    SceneNameKind nameKind;
    switch (SceneDataKind(kind)) {
    case SceneDataKind::Variable:
        nameKind = SceneNameKind::Variable;
        break;
    case SceneDataKind::Event:
        nameKind = SceneNameKind::Event;
        break;
    case SceneDataKind::Tag:
        nameKind = SceneNameKind::Tag;
        break;
    case SceneDataKind::Goal:
        nameKind = SceneNameKind::Goal;
        break;
    default:
        return;
    }
    for (const SceneNameUser &user : scene->nameUses().users(nameKind, row->text()))
        ui->usedInList->addItem(scene->nameUserLabel(user));
}

void SceneDataVariable::itemPropertyChanged()
{
    if (!row)
        return;
    // The row takes a copy of its own and frees the one it held once it holds the copy.
    if (kind == int(SceneDataKind::Variable)) {
        auto *previous = static_cast<ruravor::TsVariant *>(rowPointer(row));
        auto *copy = new ruravor::TsVariant(*variable);
        row->setData(QVariant::fromValue(static_cast<void *>(copy)), SceneDocument::ObjectRole);
        if (previous != copy)
            delete previous;
        row->setText(FromStdString(copy->variableref_value().name()));
    } else if (kind == int(SceneDataKind::Goal)) {
        auto *previous = static_cast<ruravor::SceneGoal *>(rowPointer(row));
        auto *copy = new ruravor::SceneGoal(*goal);
        row->setData(QVariant::fromValue(static_cast<void *>(copy)), SceneDocument::ObjectRole);
        if (previous != copy)
            delete previous;
        row->setText(FromStdString(copy->name()));
    }
}
