// The property browser's page of a scene goal.
#include "propertybrowser.h"
#include "qtpropertybrowser.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "stringconversion.h"

#include <QMetaMethod>

namespace {

// Shows one goal of a scene as rows and writes each change of a row back to the scene. showGoal
// binds every row to one of these numbers, and selectedGoalValueChanged gets the number back from
// the row to know which field to set on a copy of the goal. The copy goes to a connected host, to
// the scene's history or straight to the model, in that order of choice. Afterwards the model is
// read again, so the page ends on what was really stored.
enum GoalField {
    GoalName,
    GoalType,
    DefaultStatus,
    Description,
};

} // namespace

void PropertyBrowser::showGoal(SceneModel *model, int id)
{
    const ruravor::SceneGoal *goal = model ? model->goal(id) : nullptr;
    if (!goal) {
        resetBrowser();
        return;
    }
    clearSelectedItem();
    holdShown(SceneObjectKind::Goal, id, model);

    // An unnamed object still gets its group: the rows hang below it.
    beginPage(GoalPage, QString());
    QtVariantProperty *group = addGroup(FromStdString(goal->name()), MainGroupColor);
    addRow(group, QMetaType::QString, QStringLiteral("Goal Name"), GoalName)
        ->setValue(FromStdString(goal->name()));
    QtVariantProperty *type = addRow(group, QtVariantPropertyManager::enumTypeId(),
                                     QStringLiteral("Goal Type"), GoalType);
    // The row's value is the enum's number used as an index into this list, so the order here must
    // follow the enum: index 1 reads "Secondary" and is stored as GoalType 1.
    type->setAttribute(QStringLiteral("enumNames"),
                       QStringList { QStringLiteral("Primary"), QStringLiteral("Secondary") });
    type->setValue(int(goal->type()));
    QtVariantProperty *status = addRow(group, QtVariantPropertyManager::enumTypeId(),
                                       QStringLiteral("Default Status"), DefaultStatus);
    status->setAttribute(QStringLiteral("enumNames"),
                         QStringList { QStringLiteral("Hidden"), QStringLiteral("Started"),
                                       QStringLiteral("Success"), QStringLiteral("Failure") });
    status->setValue(int(goal->status()));
    addRow(group, QMetaType::QString, QStringLiteral("Description"), Description)
        ->setValue(FromStdString(goal->description()));

    finishPage(&PropertyBrowser::selectedGoalValueChanged);
    setButtonsEnabled(false, false, false, false);
}

void PropertyBrowser::selectedGoalValueChanged(QtProperty *property, const QVariant &value)
{
    const RowTarget *target = rowTarget(property);
    const ruravor::SceneGoal *stored = selectedGoal();
    if (!target || !stored || pageKind() != GoalPage)
        return;

    // Work goes on in a copy; the model's own goal stays as it was until the step or setGoal
    // replaces it.
    ruravor::SceneGoal goal(*stored);
    switch (GoalField(target->field)) {
    case GoalName:
        goal.set_name(ToStdString(value.toString()));
        break;
    case GoalType:
        // The cast is made only for a number the enum knows; any other leaves the copy's type as
        // it was.
        if (ruravor::GoalType_IsValid(value.toInt()))
            goal.set_type(ruravor::GoalType(value.toInt()));
        break;
    case DefaultStatus:
        if (ruravor::GoalStatus_IsValid(value.toInt()))
            goal.set_status(ruravor::GoalStatus(value.toInt()));
        break;
    case Description:
        goal.set_description(ToStdString(value.toString()));
        break;
    }

    // The page may be shown again while the edit is made: it holds the goal by number alone.
    const int id = m_shownPlacedId;
    // Whoever takes the edit may destroy the model or the browser, so both are held by pointers
    // that turn null.
    const QPointer<SceneModel> model = m_placedModel;
    const QPointer<PropertyBrowser> self(this);
    if (isSignalConnected(QMetaMethod::fromSignal(&PropertyBrowser::goalEdited))) {
        // The host may close the page with its panel.
        emit goalEdited(id, goal);
        if (!self)
            return;
    } else {
        if (SceneDocument *document = scene())
            document->pushStep(CommandSceneRecords::replaceEntry(document, tr("Edit Goal"),
                                                                 SceneObjectKind::Goal, id,
                                                                 goal.SerializePartialAsString()));
        else if (model)
            model->setGoal(id, goal);
    }
    // A refused edit changes nothing in the model: the page shows what it holds.
    const ruravor::SceneGoal *now = model ? model->goal(id) : nullptr;
    // Compared as bytes against what was asked for. If a rename from "A" to "B" is refused, the
    // model still says "A" and the page is rebuilt, provided it still shows this goal.
    if (now && now->SerializeAsString() != goal.SerializeAsString() && m_shownPlacedId == id
        && m_pageKind == GoalPage)
        showGoal(model, id);

    emit selectedItemChanged();
}
