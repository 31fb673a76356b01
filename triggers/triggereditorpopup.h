#pragma once

#include <QDialog>

class SceneDataTrigger;
class SceneDocument;
class TriggerModel;

namespace ruravor {
class TsTriggerDef;
}

namespace Ui {
class TriggerEditorPopup;
}

// A modal "Trigger Editor" for one script outside the scene data dock. The caller fills
// triggerModel before exec() and reads it back after OK; Cancel leaves the caller's data as it
// was, since every edit lands in the popup's own model.
class TriggerEditorPopup : public QDialog
{
    Q_OBJECT

public:
    // An empty caption leaves its category out. scene: the scene the script belongs to, whose
    // library and names the editor offers.
    TriggerEditorPopup(SceneDocument *scene, const ruravor::TsTriggerDef *def,
                       const QString &eventsCaption, const QString &conditionsCaption,
                       const QString &actionsCaption, const QString &elseActionsCaption,
                       QWidget *parent = nullptr);
    ~TriggerEditorPopup() override;

    SceneDataTrigger *triggerEditor() const { return editor; }

    TriggerModel *triggerModel = nullptr; // owned

private:
    Ui::TriggerEditorPopup *ui = nullptr;
    SceneDataTrigger *editor = nullptr;
};
