#pragma once

#include "scenedatawidget.h"

class TriggerDisplayTree;
class TriggerModel;
class TriggerTreeItem;

namespace Ui {
class SceneDataTrigger;
}

// Edits one trigger script: its calls as a tree of categories and sentences, and above it the
// trigger's two options. Every editor of scripts embeds it. The widget never owns the model:
// once setTrigger(other) returns, or the widget is gone, nothing of it refers to the model it
// showed before. Edits land in the model at once.
class SceneDataTrigger : public SceneDataWidget
{
    Q_OBJECT

public:
    SceneDataTrigger(TriggerModel *trigger, bool hideOptions, QWidget *parent = nullptr);
    ~SceneDataTrigger() override;

    // Shows another trigger (or none) and shows or hides the options row.
    void setTrigger(TriggerModel *trigger, bool hideOptions);
    TriggerModel *trigger() const { return shownTrigger; }
    TriggerDisplayTree *treeView() const;

    // After a change of the model's calls or flags: marks the scene modified when the model is
    // one of the scene's triggers, and has the widget showing the model emit triggerChanged().
    // Every change reports here once.
    static void reportChange(TriggerModel *model);

signals:
    // Once per change of the shown trigger: hosts that edit a script of their own document mark
    // it modified from here.
    void triggerChanged();

private slots:
    void on_activeAtMapStartBox_clicked(bool isChecked);
    void on_retainTriggerBox_clicked(bool isChecked);

private:
    // Takes the shown model off the tree and forgets it.
    void releaseTrigger();

    Ui::SceneDataTrigger *ui = nullptr;
    TriggerModel *shownTrigger = nullptr;
    TriggerTreeItem *delegate = nullptr;
};
