#pragma once

#include "typingsteps.h"

#include <functional>
#include <memory>
#include <string>

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

class DocumentView;
class InteractionDocument;
class PackContext;
class PropInstance;
class PropertyBrowser;
class QKeyEvent;
class QListWidgetItem;
class QMenu;
class SceneDataTrigger;
class SceneDocument;
class TriggerModel;

struct RecoveryCopy;

namespace Ui {
class InteractionEditor;
}

namespace ruravor {
class InteractionBehaviorRoot;
class PropInstance;
} // namespace ruravor

// Edits the interaction of one placed prop or actor as one of fourteen types, with the
// settings every type shares. The dialog never writes the prop: after an accepted exec() the
// caller runs buildInteractionBehavior() and stores a copy of behavior when interactionType
// is not 0. Objects are referred to by their identifiers throughout; names are only shown.
class InteractionEditor : public QDialog
{
    Q_OBJECT

public:
    // On a prop of that scene, whose names and objects the lists offer; the items,
    // conversations and scenes listed are those of pack (none without one).
    InteractionEditor(SceneDocument *scene, PropInstance *prop, PackContext *pack, QWidget *parent);
    ~InteractionEditor() override;

    // The editor on the interaction of a prop the dock shows: Apply is one step of the dock's
    // scene. With recovered, beside the window, the copy's interaction as the first step over
    // the stored one; false with why when the copy does not fit.
    static bool editProp(PropertyBrowser &dock, PropInstance *prop, const RecoveryCopy *recovered,
                         QString *why);

    // The scene the edited prop is in; null once it has gone.
    SceneDocument *scene() const;

    // Makes behavior the stored interaction with the user's changes: what the user did not
    // change, the fields this dialog does not show included, stays as it was stored.
    void buildInteractionBehavior();
    // Whether Apply would change the stored interaction: the form's last edit taken first.
    bool hasChanges();
    // Shows the one tab page of the current type, filled from the state.
    void showInteractionTabs();
    // The form shows the loaded values and prerequisites.
    void showLoadedState();

    // The name under which an object is listed: a prop's display name, an actor's character
    // name (or its sheet's). Worked out once per object and dialog.
    QString getInteractableName(PropInstance *object);
    // The first interactable object with that identifier; null for none and for "".
    PropInstance *getPropByID(const std::string &id) const;
    // Takes the row of the given list entry away.
    void removeMatrixNodeInteractable(QListWidgetItem *item);

    // Shown name (unique within the dialog) to identifier of the objects a matrix node can link.
    const QMap<QString, QString> &linkableObjects() const { return objectIdsByName; }

    // Read by the caller after buildInteractionBehavior(): the type (0 for none) and the
    // interaction to store.
    int interactionType() const { return m_interactionType; }
    const ruravor::InteractionBehaviorRoot *behavior() const { return m_behavior.get(); }

    // Cancel, Escape and the close button ask before they drop changes.
    void done(int result) override;
    // Asked before an accepted dialog closes: false keeps it open (what it applies to is gone).
    void setMayApply(std::function<bool()> check) { m_mayApply = std::move(check); }
    // The prop the interaction is applied to; null once it has left the scene.
    PropInstance *editedProp() const { return prop; }
    void setEditedProp(PropInstance *object) { prop = object; }
    // The scene's objects of those numbers (or all of them) are going: the editor lets go of
    // them, its own prop too, so that it reads none of them afterwards.
    void forgetObjects(const QList<int> &uniqueIds);
    void forgetAllObjects();

protected:
    // Return in a field keeps the dialog open.
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_InteractionTypeBox_currentIndexChanged(int index);
    void on_InteractionDistanceBox_valueChanged(int value);
    void on_EnableAtStartBox_clicked(bool checked);
    void on_LANIdentifierBox_currentIndexChanged(int index);
    void on_LANEquipBox_currentIndexChanged(int index);
    void on_SummonIconBox_textChanged(const QString &text);
    void on_MaxSummonForceBox_valueChanged(int value);
    void on_AlarmRadiusBox_valueChanged(int value);
    void on_ItemDestroyOnPickupBox_clicked(bool checked);
    void on_conversationTurnCheckBox_clicked(bool checked);
    void on_doorStateCheckBox_clicked(bool checked);
    void on_doorAIOnlyCheckBox_clicked(bool checked);
    void on_doorSoundComboBox_currentIndexChanged(int index);
    void on_dimensionComboBox_currentIndexChanged(int index);
    void on_genericIconComboBox_currentIndexChanged(int index);
    void on_displayTimeBox_valueChanged(double value);
    void on_fadeTimeBox_valueChanged(double value);
    void on_inspectText_textChanged();
    void on_disableAfterInteractingCheckbox_clicked(bool checked);
    void on_sceneNameBox_currentIndexChanged(int index);
    void on_transitionTextEdit_textChanged();
    void on_usePreqreqForNodeCheckbox_clicked(bool checked);
    void on_itemNameButton_clicked();
    void on_conversationSelectButton_clicked();
    void on_matrixNodeAddButton_clicked();
    // Appends a row showing the object of that identifier; an empty one shows the first.
    void addMatrixNodeInteractable(const QString &objectId = QString());

private:
    int m_interactionType = 0;
    std::unique_ptr<ruravor::InteractionBehaviorRoot> m_behavior;
    std::function<bool()> m_mayApply;
    // Reached from the pick menus' entries.
    void on_itemNameSelected(const QString &newItem);
    void on_conversationItemSelected(const QString &newItem);

    void loadBehavior(const ruravor::InteractionBehaviorRoot &stored);
    // The interaction as the state describes it, every field of the current type written.
    void writeState(ruravor::InteractionBehaviorRoot *out);
    void populateChoiceLists();
    void populateItemMenu();
    void populateDimensionList();
    void populateDoorSoundList();
    void populateConversationMenu();
    void populateSceneList();
    void populateInteractableObjects();
    void populateEquipmentList();
    void showSummonProperties();
    void showMatrixNodeRows();
    void showConversationName();
    // An interaction stored with the conversation's object id (an older form) shows that
    // conversation, and Apply stores its file name: the one form validation and the game read.
    void adoptConversationFileName();

    QPointer<SceneDocument> sceneDocument;
    PackContext *const m_pack;
    PropInstance *prop = nullptr;
    QMap<QString, QString> objectIdsByName;

    // Each text field and volume box that the form keeps as it stands.
    void followPlainFields();
    // What the form shows, as the slots keep it; a fresh one is the form of a new interaction.
    struct Form
    {
        bool enabledAtStart = true;
        int interactionDistance = 1;
        QString lanIdentifier; // identifier of the LAN's matrix spawn point, also of a missing one
        QString lanEquipment;
        QString summonIcon;
        int alarmRadius = 15;
        int maxSummonForce = 1;
        QString itemName;
        bool destroyOnPickup = true;
        QString conversationId;
        bool turnToFace = false;
        bool doorState = false;
        bool doorAiOnly = false;
        QString doorSound;
        QString doorSoundBundle;
        QString spawnDimension;
        QStringList hackingObjects; // identifiers of the linked objects as loaded
        QString transitionScene;
        float inspectDisplayTime = 0;
        float inspectFadeTime = 0;
        QString inspectText;
        bool disableAfterInteracting = false;
        int interactionIcon = 0;
        QString transitionText;
        QString constantFx = QStringLiteral("matrixcontrolnode");
        QString offlineFx;
        QString offlineSound;
        float offlineVolume = 1.0f;
        QString lockedFx;
        QString lockedSound;
        float lockedVolume = 1.0f;
        QString hackableFx = QStringLiteral("MatrixControlNodeHacked");
        QString hackableSound = QStringLiteral("MatrixNodeHackReady");
        float hackableVolume = 1.0f;
        QString hackedFx;
        QString hackedSound;
        float hackedVolume = 1.0f;
        QString matrixLabelText;
        bool usePrereqForNode = false;
        QString rolloverText;
    };
    Form form;

    Ui::InteractionEditor *ui = nullptr;
    QList<PropInstance *> interactableObjects;
    QHash<const PropInstance *, QString> interactableNames;
    // The rows are made from hackingObjects once; after that they are the user's.
    bool matrixRowsMade = false;
    QMenu *itemMenu = nullptr;
    QMenu *conversationMenu = nullptr;
    QMap<QString, QString> conversationIdsByName; // ui name to file identifier
    QHash<QString, QString> conversationFilesByObjectId;
    QString conversationStoredAs; // the object id the interaction held, when it held one
    std::unique_ptr<TriggerModel> prerequisitesModel;
    SceneDataTrigger *prerequisitesEditor = nullptr;
    // The state as the dialog opened, written out: what differs from it at Apply is what the
    // user changed.
    std::unique_ptr<ruravor::InteractionBehaviorRoot> openedState;
    int openedType = 0;

    // The document the form is bound to (interactioneditordocument.cpp): each edit the user
    // makes is a step of its history once the event has been handled, and an undo, a redo or a
    // recovery shows the document again. Its stack alone says whether Apply would change
    // anything; its recovery copy is the editor's.
    void openDocument(bool differsFromStored);
    // Takes what the form shows into the document, as one step when it changed.
    void commitForm();
    // Fills the form from a state, the stored interaction kept as Apply's base.
    void showState(int type, const ruravor::InteractionBehaviorRoot &shown);
    ruravor::InteractionBehaviorRoot formState();
    std::unique_ptr<TriggerModel> newPrerequisites();
    InteractionDocument *document = nullptr;
    DocumentView *m_view = nullptr;
    // The form's state last taken into or shown from the document: an edit is a change from it.
    QByteArray syncedForm;
    int syncedType = 0;
    bool showing = false;
    TypingSteps typing;
};
