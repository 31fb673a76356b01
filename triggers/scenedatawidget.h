#pragma once

#include <QWidget>

namespace Ui {
class SceneDataWidget;
}

// The common base of the editor panels the scene data dock shows under its tree.
class SceneDataWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SceneDataWidget(QWidget *parent = nullptr);
    ~SceneDataWidget() override;

private:
    Ui::SceneDataWidget *baseUi = nullptr;
};
