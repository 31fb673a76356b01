#include "scenecontentsview.h"

SceneContentsView::SceneContentsView(QWidget *parent)
    : QWidget(parent)
{
}
