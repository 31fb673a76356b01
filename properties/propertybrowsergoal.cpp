#include "propertybrowser.h"

void PropertyBrowser::showGoal(ruravor::SceneGoal *goal)
{
    Q_UNUSED(goal)
    resetBrowser();
}

void PropertyBrowser::selectedGoalValueChanged(QtProperty *property, const QVariant &value)
{
    Q_UNUSED(property)
    Q_UNUSED(value)
}
