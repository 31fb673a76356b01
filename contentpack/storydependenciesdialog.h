#pragma once

#include <QDialog>

namespace Ui {
class StoryDependenciesDialog;
}

namespace ruravor {
class ProjectDef;
}

// Edits the active content pack's dependencies; OK writes them into its project file when
// they changed and reloads the pack.
class StoryDependenciesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StoryDependenciesDialog(QWidget *parent = nullptr);
    ~StoryDependenciesDialog() override;

    void setProject(ruravor::ProjectDef *project);
    bool refresh(bool fromCheckStates);

public slots:
    void applyDependencies();

private:
    Ui::StoryDependenciesDialog *ui;
    bool applied = false;
};
