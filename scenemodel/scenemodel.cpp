#include "scenemodel.h"

SceneModel::SceneModel(QObject *parent)
    : QObject(parent)
{
}

SceneModel::~SceneModel() = default;
