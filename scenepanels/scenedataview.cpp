#include "scenedataview.h"

SceneDataView::SceneDataView(QWidget *parent)
    : QWidget(parent)
{
}
