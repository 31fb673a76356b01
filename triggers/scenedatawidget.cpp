/*
 * Sets up the generated base form and frees it with the panel.
 */
#include "scenedatawidget.h"

#include "ui_scenedatawidget.h"

SceneDataWidget::SceneDataWidget(QWidget *parent)
    : QWidget(parent)
    , baseUi(new Ui::SceneDataWidget)
{
    baseUi->setupUi(this);
}

SceneDataWidget::~SceneDataWidget()
{
    delete baseUi;
}
