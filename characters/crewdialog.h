#pragma once

#include <memory>
#include <vector>

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QVariant>

class PackContext;
class QKeyEvent;
class QListWidgetItem;
class QMenu;
class QSignalMapper;
class QtProperty;
class QtVariantEditorFactory;
class QtVariantPropertyManager;
class SceneDataTrigger;
class SceneDocument;
class TriggerModel;

namespace Ui {
class crewdialog;
}

namespace google::protobuf {
class FieldDescriptor;
}

namespace ruravor {
class CrewEntry;
class CrewNode;
class StoryDef;
class TsBlock;
} // namespace ruravor

// The crew advancement editor of a story: its crews, each crew's advancement nodes with their
// character variants, and the crew's prerequisites. It edits copies; the story's crew list is
// replaced by them only when the dialog is accepted. The prerequisites are written in the
// function library of the scene it is given (none: no library).
class crewdialog : public QDialog
{
    Q_OBJECT

public:
    // pack is the one it edits in: its characters folder and variants (none without one).
    crewdialog(QWidget *parent, ruravor::StoryDef *story, SceneDocument *scene, PackContext *pack);
    ~crewdialog() override;

    // Runs the dialog on the story; true when it was accepted and the crews were replaced.
    static bool editStoryCrews(QWidget *parent, ruravor::StoryDef *story, SceneDocument *scene,
                               PackContext *pack);

    using FieldMap = QMap<QString, const google::protobuf::FieldDescriptor *>;

    // Whether the crews differ from the story's (values equal to their defaults count as unset).
    bool hasChanges();

public slots:
    // Cancel, Escape and the close button: asks before edited crews are dropped.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void refreshCrewData();
    void refreshNodeData();
    void update_trigger_list(ruravor::TsBlock *block);
    void on_crewList_itemSelectionChanged();
    void on_addCrewBtn_clicked();
    void on_removeCrewBtn_clicked();
    void on_crewNodeList_itemSelectionChanged();
    void on_addNodeBtn_clicked();
    void on_removeNodeBtn_clicked();
    void on_buttonBox_accepted();
    void crewVariantManager_valueChanged(QtProperty *property, const QVariant &value);
    void nodeVariantManager_valueChanged(QtProperty *property, const QVariant &value);
    void save_triggers();
    void initCrewVariantMenu();
    void on_addVariantBtn_clicked();
    void on_removeVariantBtn_clicked();
    void on_variantList_itemSelectionChanged();

private:
    // The variant menu's choice: not a slot by name, since no widget carries that name.
    void on_crewVariantMenuSelected(const QString &itemName);
    // The copy at a row of crewList; null outside the copies.
    ruravor::CrewEntry *crewAt(int row) const;
    void renumberNodes();
    // Shows the current crew's prerequisites, made empty in the copy when it has none.
    void showCrewPrerequisites();

    Ui::crewdialog *ui = nullptr;
    std::unique_ptr<TriggerModel> triggerModel;
    SceneDataTrigger *triggerEditor = nullptr;
    ruravor::StoryDef *story = nullptr;
    // Held guarded: the prerequisites' trees read it, and it may go before the dialog.
    QPointer<SceneDocument> scene;
    PackContext *const packContext;
    ruravor::CrewEntry *currentCrew = nullptr;
    ruravor::CrewNode *currentNode = nullptr;
    // One allocation per copy, so that currentCrew survives adding and removing others.
    std::vector<std::unique_ptr<ruravor::CrewEntry>> crews;
    QtVariantPropertyManager *crewVariantManager = nullptr;
    QtVariantEditorFactory *crewVariantFactory = nullptr;
    FieldMap *crewFieldMap = nullptr;
    QListWidgetItem *currentCrewItem = nullptr;
    QtVariantPropertyManager *nodeVariantManager = nullptr;
    QtVariantEditorFactory *nodeVariantFactory = nullptr;
    FieldMap *nodeFieldMap = nullptr;
    QListWidgetItem *currentNodeItem = nullptr;
    QListWidgetItem *currentVariantItem = nullptr;
    QMenu *variantMenu = nullptr;
    QSignalMapper *variantMapper = nullptr;
    // The crew whose prerequisites the trigger editor holds; only they are saved from it.
    ruravor::CrewEntry *prerequisitesCrew = nullptr;
};
