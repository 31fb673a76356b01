/*
 * Shows a scene goal as four editable rows and writes each edit straight back into it. showGoal
 * keeps the pointer in selectedGoal, fills the rows from the message and then passes the change
 * slot to finishPage. The slot finds the edited row by its GoalField tag and changes the same
 * message, so the goal must stay valid while its page is shown.
 */
#include "propertybrowser.h"
#include "propertybrowser/qtpropertybrowser.h"
#include "ruravor.pb.h"
#include "scenedatastep.h"
#include "stringconversion.h"

namespace {

// Tags given to addRow and read back through RowTarget::field, so each row finds its case in the
// change slot.
enum GoalField {
    GoalName,
    GoalType,
    DefaultStatus,
    Description,
};

} // namespace

void PropertyBrowser::showGoal(ruravor::SceneGoal *goal)
{
    if (!goal) {
        resetBrowser();
        return;
    }
    clearSelectedItem();
    selectedGoal = goal;

    // An unnamed object still gets its group: the rows hang below it.
    beginPage(GoalPage, QString());
    QtVariantProperty *group = addGroup(FromStdString(goal->name()), MainGroupColor);
    addRow(group, QMetaType::QString, QStringLiteral("Goal Name"), GoalName)
        ->setValue(FromStdString(goal->name()));
    QtVariantProperty *type = addRow(group, QtVariantPropertyManager::enumTypeId(),
                                     QStringLiteral("Goal Type"), GoalType);
    // The names must be set before the value, because an enum property refuses an index outside
    // its list of names. The index doubles as the GoalType number, so "Secondary" stands for 1.
    type->setAttribute(QStringLiteral("enumNames"),
                       QStringList { QStringLiteral("Primary"), QStringLiteral("Secondary") });
    type->setValue(int(goal->type()));
    QtVariantProperty *status = addRow(group, QtVariantPropertyManager::enumTypeId(),
                                       QStringLiteral("Default Status"), DefaultStatus);
    // The order must follow the GoalStatus numbers: a status of 2 shows as "Success".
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
    ruravor::SceneGoal *goal = selectedGoal;
    // Drops changes of properties without a row target, and those that arrive with no goal
    // selected or another page showing.
    if (!target || !goal || pageKind() != GoalPage)
        return;

    // Created before the first change and destroyed on return, so the edit and the signal both
    // happen during its lifetime.
    const SceneDataStep step(tr("Edit Goal"));
    switch (GoalField(target->field)) {
    case GoalName:
        goal->set_name(ToStdString(value.toString()));
        break;
    case GoalType:
        // A number the enum does not define leaves the goal's type alone.
        if (ruravor::GoalType_IsValid(value.toInt()))
            goal->set_type(ruravor::GoalType(value.toInt()));
        break;
    case DefaultStatus:
        if (ruravor::GoalStatus_IsValid(value.toInt()))
            goal->set_status(ruravor::GoalStatus(value.toInt()));
        break;
    case Description:
        goal->set_description(ToStdString(value.toString()));
        break;
    }

    emit selectedItemChanged();
}
