#pragma once

#include "scenemodel.h"
#include "typingsteps.h"

#include <functional>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>

class RouteData;
class PropInstance;
class QtBrowserItem;
class QtProperty;
class QtVariantEditorFactory;
class QtVariantProperty;
class QtVariantPropertyManager;
class RegionData;
class PackContext;
class SceneDocument;
class ScratchpadDocument;
struct RecoveryCopy;

namespace Ui {
class PropertyBrowser;
}

namespace google::protobuf {
class Message;
}

namespace ruravor {
class InteractionBehaviorRoot;
class PropInstance;
class SceneGoal;
class TsVariant;
} // namespace ruravor

class PropertyBrowser;

// The character and interaction editors the prop page opens live above the dock: the window
// hands them to it when it makes it. Without them the buttons open nothing.
struct PlacedObjectEditors
{
    // An editor on the character of a placed actor or the interaction of a placed prop; with
    // recovered, on a recovery copy's edits of it. False (with why) when it did not open.
    using Open = std::function<bool(PropertyBrowser &dock, PropInstance *prop,
                                    const RecoveryCopy *recovered, QString *why)>;
    Open character;
    Open interactions;
    // The editor over a recovery copy of a character-instance file.
    std::function<bool(const RecoveryCopy &copy, QString *why, SceneDocument *scene,
                       PackContext *pack)>
        characterFile;
};

// The property sheet of one shown object (a placed prop or actor, a region, a patrol route, a
// goal, a variable, the map lighting, a scratchpad or any message). Every page is rebuilt from
// scratch with a fresh manager and factory; each row is tied by pointer to what it edits, so a
// row's display name (made unique with a suffix) never decides where an edit goes.
class PropertyBrowser : public QWidget
{
    Q_OBJECT

public:
    enum PageKind {
        NoPage = -1, // also the variable page
        PropPage = 0,
        RegionPage = 2,
        PatrolRoutePage = 3,
        GoalPage = 4,
        ScratchpadPage = 5,
        LightingPage = 6, // also the message page
    };

    explicit PropertyBrowser(QWidget *parent = nullptr);
    ~PropertyBrowser() override;

    // The scene whose objects the dock shows and edits (none: their pages stay empty). Not
    // owned: the one who shows the scene sets it.
    void setScene(SceneDocument *scene);
    SceneDocument *scene() const;
    // The pack its editors work in (the actors' sheets, archetypes and character editor); none
    // leaves those lists empty. Not owned: set by whoever makes the dock.
    void setPack(PackContext *pack) { m_pack = pack; }
    PackContext *pack() const { return m_pack; }

    // Room for the dock before a page sizes it.
    QSize sizeHint() const override { return QSize(260, 160); }

    // Page entry points; a null object empties the dock.
    void showPropInstance(PropInstance *prop);
    void showRegion(RegionData *region);
    void showPatrolRoute(RouteData *route);
    // The goal of that number in the model, looked up on each use: an undo that removes it
    // empties the page, and a change of it shows again.
    void showGoal(SceneModel *model, int id);
    // The values of the document, shown again whenever it changes; each edit is a step of it.
    void showScratchpad(ScratchpadDocument *values);
    // The lighting of the model's settings; edits go through the model, and a change of the
    // settings by anything else (an undo) shows again.
    void showMapLighting(SceneModel *model);
    void showProtobufMessage(google::protobuf::Message *message);
    void showSingleItem(ruravor::TsVariant *variable, bool hideNameAndScope);

    void setFilterFrameVisible(bool visible);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Forgets the shown object and disables the buttons; the sheet stays as it is.
    void clearSelectedItem();
    // Whether the object is the shown one, of any page.
    bool isShowing(const void *object) const;
    // Empties the sheet and leaves a fresh, unconnected manager and factory.
    void resetBrowser();

    // Adds a row under parent whose name is unique on the page; name receives the name chosen.
    // A custom row (fixedRow false) added on the prop page outside a page build also gives the
    // shown prop that custom property through the undo stack.
    QtVariantProperty *addSubProperty(QtProperty *parent, int propertyType, QString &name,
                                      bool fixedRow);

    int pageKind() const { return m_pageKind; }
    QtVariantPropertyManager *variantManager() const { return m_variantManager; }

    // The shown prop or actor, looked up by its number in the scene's model: null when none is
    // shown. The dock empties itself when the model says the object goes.
    PropInstance *selectedPropInstance() const;
    // The shown region or route, looked up by its number like the prop.
    RegionData *selectedRegion() const;
    RouteData *activePatrolRoute() const;
    const ruravor::SceneGoal *selectedGoal() const;
    // The shown variable or scratchpad: after a page is built only that page's pointer is set.
    // Never owned.
    ruravor::TsVariant *selectedVariable() const { return m_selectedVariable; }
    ScratchpadDocument *selectedScratchpad() const { return m_selectedScratchpad; }

    static const QColor MainGroupColor;
    static const QColor SecondGroupColor;
    static const QColor DynamicGroupColor;

signals:
    void selectedItemChanged();
    // An edit of the goal page when a host takes it (to rename the goal's uses with it);
    // without one the page sets the goal in the model as one step.
    void goalEdited(int id, const ruravor::SceneGoal &goal);

public slots:
    void refreshSelectedItem();
    void on_editChar_clicked();
    void on_editInteractions_clicked();

public:
    void setPlacedObjectEditors(PlacedObjectEditors editors) { m_editors = std::move(editors); }
    // The character and interaction editors on a prop; Apply is one step of the scene's
    // history. With recovered, on a recovery copy's edits of it (for an interaction, of that
    // type); opened is called once the editor has written a copy of its own. False with why
    // when the copy does not fit.
    bool editCharacter(PropInstance *prop, const RecoveryCopy *recovered = nullptr,
                       QString *why = nullptr);
    // With a recovery copy of an editor on prop: beside the window, the copy's interaction as
    // the first step over the stored one; false with why when the copy does not fit.
    bool editInteractions(PropInstance *prop, const RecoveryCopy *recovered = nullptr,
                          QString *why = nullptr);
    // How a recovery copy of an actor's character or of a prop's interaction, or of a
    // character-instance file, opens again: the editor over the prop of the open scene it was
    // made for, or over the file.
    void registerRecoveryKinds();
    // The prop of the open scene that a copy made in sceneFile was made for: the one that is
    // still as the editor opened it. Null with why when there is none.
    PropInstance *recoveredProp(const ruravor::PropInstance &opened, const QString &sceneFile,
                                QString *why) const;
    // The prop or actor numbered id of scene while that scene (its model and its file) is still
    // the open one: a dialog's event loop may have taken it away, or opened another scene.
    static PropInstance *inSameScene(const QPointer<SceneDocument> &scene, int id,
                                     const QPointer<SceneModel> &model, const QString &sceneFile);

public slots:

    // Value slots, one per page.
    void selectedPropValueChanged(QtProperty *property, const QVariant &value);
    void selectedRegionValueChanged(QtProperty *property, const QVariant &value);
    void selectedPathValueChanged(QtProperty *property, const QVariant &value);
    void selectedGoalValueChanged(QtProperty *property, const QVariant &value);
    void selectedScratchpadValueChanged(QtProperty *property, const QVariant &value);
    void selectedMapLightingValueChanged(QtProperty *property, const QVariant &value);
    void selectedProtobufChanged(QtProperty *property, const QVariant &value);
    void singleItemValueChanged(QtProperty *property, const QVariant &value);

private slots:
    void on_addProperty_clicked();
    void on_removeProperty_clicked();
    void on_propertyBrowser_currentItemChanged(QtBrowserItem *current);

protected:
    using ValueSlot = void (PropertyBrowser::*)(QtProperty *, const QVariant &);

    // What one row edits: a page-defined field, and where the field is one of many, its index
    // or key (a list position, a custom property's id, a message field number).
    struct RowTarget
    {
        int field = -1;
        int index = -1;
        QString key;
    };

    // Starts a page: sets its kind, retires the old manager for a new one, and makes the top
    // group (none for an empty name). The caller has forgotten the old object and set its own.
    QtVariantProperty *beginPage(int kind, const QString &groupName,
                                 const QColor &background = MainGroupColor);
    // A top-level group of the page, made (and coloured when the colour is valid) when missing.
    QtVariantProperty *addGroup(const QString &name, const QColor &background);
    QtVariantProperty *findGroup(const QString &name) const;
    // A fixed row tied to its target.
    QtVariantProperty *addRow(QtProperty *parent, int propertyType, const QString &name, int field,
                              int index = -1, const QString &key = QString());
    void bindRow(QtProperty *row, int field, int index = -1, const QString &key = QString());
    // Null for a row that edits nothing (a component row, a group, another manager's row).
    const RowTarget *rowTarget(QtProperty *row) const;
    // Takes a removed row's name and target off the page's records.
    void forgetRow(QtProperty *row);
    // Ends a page: a fresh factory bound to the manager, the sheet settings, the value slot.
    void finishPage(ValueSlot slot);
    void setButtonsEnabled(bool addProperty, bool removeProperty, bool editChar,
                           bool editInteractions);
    bool isBuildingPage() const { return m_building; }
    QtProperty *currentProperty() const;

    Ui::PropertyBrowser *ui;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The labels' column as wide as its labels, between half and two thirds of the sheet.
    void fitLabelColumn();
    bool m_fitPending = false;
    // Each label line's width in m_labelFont: a page shown again measures none of its labels.
    QHash<QString, int> m_labelWidths;
    QFont m_labelFont;
    void replaceManager();
    void replaceFactory();
    void retire(QObject *object);
    void noteNames(QtProperty *property);
    // A name is unique among all rows of the page's manager, also those a page made on the
    // manager itself (the message page): the records are rebuilt when the manager's row count
    // is not the one they were made for.
    void noteManagerNames();
    bool isCustomPropertyId(const QString &id) const;

    // Prop page helpers (its own file).
    QtVariantProperty *addPropRow(QtProperty *parent, int propertyType, const QString &name,
                                  int field, const QVariant &value,
                                  const QVariantMap &attributes = QVariantMap());
    void buildPropSection(PropInstance *prop);
    // The header of a prop's page.
    QString propHeader(const PropInstance *prop) const;
    void buildActorSection(PropInstance *prop);
    void buildCustomRows(PropInstance *prop);

    // Shows prop's page by its number; the model it is registered in tells when it goes.
    void holdShownPlaced(PropInstance *prop);
    // Holds the kind and number of the shown object, and listens to its model.
    void holdShown(SceneObjectKind kind, int id, SceneModel *model);
    void placedObjectsGoing(SceneObjectKind kind, const QList<int> &ids);
    // A region or route put back under the number (a route: the object id) it had when it
    // left the dock shows again: an undo replaces the object it restores.
    void shownObjectsBack(SceneObjectKind kind, const QList<int> &ids);
    void shownObjectRenumbered(SceneObjectKind kind, int oldId, int newId);
    void shownObjectsChanged(SceneObjectKind kind, const QList<int> &ids);
    void sceneNamesChanged(SceneObjectKind kind, const QList<int> &ids);
    void shownSettingsChanged();

    QPointer<SceneDocument> m_scene;
    PackContext *m_pack = nullptr;
    PlacedObjectEditors m_editors;
    ruravor::TsVariant *m_selectedVariable = nullptr;
    ScratchpadDocument *m_selectedScratchpad = nullptr;
    int m_shownPlacedId = 0;
    SceneObjectKind m_shownKind = SceneObjectKind::PlacedObject;
    QPointer<SceneModel> m_placedModel;
    // The region or route the dock let go of as it went, by number and object id.
    SceneObjectKind m_goneKind = SceneObjectKind::PlacedObject;
    int m_goneId = 0;
    QString m_goneIdRef;
    // The lighting page shows m_placedModel's; m_editingLighting while its own edit applies.
    bool m_lightingShown = false;
    bool m_editingLighting = false;
    // While a row of the prop page applies its own edit: the page already shows the value.
    bool m_editingProp = false;
    // While a row of the scratchpad page applies its own edit; typing in one row is one step.
    bool m_editingScratchpad = false;
    TypingSteps m_scratchpadTyping;
    int m_pageKind = NoPage;
    bool m_readOnly = false;
    bool m_building = false;
    QtVariantPropertyManager *m_variantManager = nullptr;
    QtVariantEditorFactory *m_variantFactory = nullptr;
    // Managers and factories handed to deleteLater; whatever is left goes with the dock.
    QList<QPointer<QObject>> m_retired;
    QSet<QString> m_rowNames;
    qsizetype m_notedRows = 0;
    QHash<QString, QtVariantProperty *> m_groups;
    QHash<QtProperty *, RowTarget> m_rowTargets;
};
