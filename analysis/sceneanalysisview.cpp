#include "sceneanalysisview.h"

SceneAnalysisView::SceneAnalysisView(QWidget *parent)
    : QWidget(parent)
{
}
