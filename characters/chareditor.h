#pragma once

#include "chartemplatesave.h"
#include "statisticrow.h"
#include "typingsteps.h"
#include "vulnerabilityrow.h"

#include <functional>
#include <memory>

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class CharacterInstanceDocument;
class CharacterSheetDocument;
class ContentPackItem;
class Document;
class DocumentChangeBar;
class DocumentView;
class EquipmentSheetDocument;
class MessageDocument;
class PropertyBrowser;
class PropInstance;
class QComboBox;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QKeyEvent;
class QListWidgetItem;
class QMenu;
class QSpinBox;
class QTreeWidgetItem;
class QtBrowserItem;
class QtProperty;
class QtVariantEditorFactory;
class QtVariantProperty;
class QtVariantPropertyManager;
class PackContext;
class SceneDocument;
class Ui_CharEditor;

struct RecoveryCopy;

namespace ruravor {
class Character;
class CharacterInstance;
class CharacterMod;
class CustomProperty;
class Equipment;
class EquipmentSheet;
class PropInstance;
} // namespace ruravor

// A document over the character of prop: an actor's (placed in scene, edited in pack), or with
// a contentPackId the character-instance of a file of that pack, not named yet.
CharacterInstanceDocument *CharacterDocumentFor(const ruravor::PropInstance &prop,
                                                const QString &contentPackId,
                                                const SceneDocument *scene,
                                                const PackContext *pack);

// The character editor: a dialog over one character instance document (a pack's file or
// an actor's character) and its character sheet. Every value the instance changes relative to
// its sheet is shown as an override (bold label, modifier, revert button) and stored in the
// instance's character_mod.
//
// The form writes a working copy through its widgets' slots; each field's slot makes its edit
// one step on the document's history (typing in one field in a row is one step), and an undo,
// a redo or a recovery shows the document again. Signals are not blocked while the dialog
// fills its widgets: setting a widget runs its change slot exactly as a user's edit does, and
// the slots store the overrides and set the markers; a fill makes no step.
class CharEditor : public QDialog
{
    Q_OBJECT

public:
    // Over a document, which the dialog owns from now on; id names it where it has no name.
    // The character prefabs offered are those of scene's libraries (none without one); the
    // sheets, items and lists those of pack, the pack it is edited in (empty lists without one).
    CharEditor(CharacterInstanceDocument *document, const QString &id, QWidget *parent,
               SceneDocument *scene, PackContext *pack);
    // Over the character of prop: an actor's of scene, or with a contentPackId a file's of
    // that pack that the caller names with setFile.
    CharEditor(const ruravor::PropInstance *prop, const QString &id, QWidget *parent,
               const QString &contentPackId, SceneDocument *scene, PackContext *pack);
    ~CharEditor() override;

    // Runs the dialog on a character-instance item of the content-pack model; the exec()
    // result, 0 for an item without a loadable character instance.
    static int editCharacterInstance(ContentPackItem *item, const QString &contentPackId,
                                     SceneDocument *scene, PackContext *pack);
    // Opens a recovery copy of a character-instance file over the file (made new where it is
    // gone) in a dialog beside the window; false with why when the copy does not fit.
    static bool reopenFile(const RecoveryCopy &copy, QString *why, SceneDocument *scene,
                           PackContext *pack);
    // The editor on the character of an actor the dock shows: Apply is one step of the dock's
    // scene. With recovered, over the actor as it is now with the copy's edits, beside the
    // window; false with why when the copy does not fit.
    static bool editActor(PropertyBrowser &dock, PropInstance *prop, const RecoveryCopy *recovered,
                          QString *why);

    CharacterInstanceDocument *document() const { return m_document; }
    // The character sheet shown, as the file it was read from: watched, its change on disk
    // told above the statistics (the form shows the sheet read again); empty for a sheet made
    // up when none loads, or one inside an archive.
    CharacterSheetDocument *sheetDocument() const { return m_sheetDocument; }

    // What the form shows, the last edit included, owned by the dialog; null when the set-up
    // stopped early.
    ruravor::CharacterInstance *getCharacterInstance() const { return characterInstance; }

    // Saves an instance as a hiring template under a name, over the editor's own file when it
    // has one: the template dialog's result, 1 when it was accepted. The template dialog by
    // default; tests answer in its place.
    using TemplateSaver =
        std::function<int(ruravor::CharacterInstance *instance, const QString &name,
                          PackContext *pack, const CharTemplateSave::OwnFile &own)>;
    static TemplateSaver saveAsTemplate;

    // Random portrait codes are drawn from here; tests seed it.
    static QRandomGenerator portraitCodeRandom;

    // Makes every sub-message of the modifier present and every unset int32 field whose schema
    // default is not 0 an explicit 0, so that an absent difference reads as no change.
    static void normaliseCharacterMod(ruravor::CharacterMod *mod);
    // "Harrowmere:Core/HumanMale" gives "HumanMale"; a reference without "/" stays as it is.
    static QString prefabDisplayName(const QString &reference);
    // The text after the last "_pcref_" of a portrait name; empty without one.
    static QString portraitCodeFromName(const QString &name);

    // Whether the document holds unsaved edits.
    bool hasChanges() const;

    // Where an accepted editor that is not waited for hands its character: false keeps the
    // editor open with its edits (after the taker has said why).
    using Apply = std::function<bool(const ruravor::CharacterInstance &edited)>;
    void setApply(Apply apply) { m_apply = std::move(apply); }

    // The base of the "HP" row: the sheet's hp when it is 1 or more, else 10 x effective body.
    int defaultHP() const;
    // floor((quickness + intelligence) / 2 + 0.5), both as sheet value plus modifier.
    int reactionValue() const;

public slots:
    void calculateKarma();
    // Cancel, Escape and the close button: asks before unsaved edits are dropped.
    void reject() override;
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void attributeSpinBoxValueChanged(const QString &name);
    void attributeRevertClicked(const QString &name);
    void skillSpinBoxValueChanged(const QString &name);
    void skillRevertClicked(const QString &name);
    void specializationSpinBoxValueChanged(const QString &name);
    void specializationRevertClicked(const QString &name);
    void vulnerabilityComboBoxValueChanged(const QString &name);
    void vulnerabilityRevertClicked(const QString &name);
    void on_spawnTypeRevert_clicked();
    void on_spawnTypeComboBox_currentIndexChanged(int index);
    void setSpawnTypeCombobox(ruravor::SpawnType spawnType);
    void setPerceptionCombobox(int perception);
    void on_perceptionRevert_clicked();
    void on_perceptionComboBox_currentIndexChanged(int index);
    void on_fearlessCheckBox_stateChanged(int state);
    void on_strictCheckBox_stateChanged(int state);
    void on_archetypeRevert_clicked();
    void on_attitudeRevert_clicked();
    void on_attackStyleRevert_clicked();
    void on_archetypeComboBox_currentIndexChanged(int index);
    void on_attitudeComboBox_currentIndexChanged(int index);
    void on_attackStyleComboBox_currentIndexChanged(int index);
    void on_charSheetComboBox_currentIndexChanged(int index);
    void on_charSheetRevert_clicked();
    void on_charSheetSave_clicked();
    void on_equipSheetComboBox_currentIndexChanged(int index);
    void on_equipSheetAdd_clicked();
    void on_equipSheetRemove_clicked();
    void on_equipSheetTree_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void on_equipList_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void on_equipAdd_clicked();
    void on_equipRemove_clicked();
    void on_equipSheetSave_clicked();
    void on_characterPrefabButton_clicked();
    void on_equipmentItemMenuSelected(const QString &itemName);
    void on_characterPrefabMenuSelected(const QString &reference);
    void on_characterNameLineEdit_textChanged(const QString &text);
    void on_characterNameRevert_clicked();
    void on_characterDescriptionTextEdit_textChanged();
    void on_characterDescriptionRevert_clicked();
    void on_prefabRevert_clicked();
    void on_PortraitSelectionBtn_clicked();
    void on_PortraitClearButton_clicked();
    void on_portraitRevert_clicked();
    void variantManager_valueChanged(QtProperty *property, const QVariant &value);
    void on_propertyBrowser_currentItemChanged(QtBrowserItem *current);
    void on_propertyFilter_textChanged(const QString &text);
    void on_propertyAdd_clicked();
    void on_propertyRemove_clicked();
    void on_buttonBox_accepted();
    void on_CharEditor_finished(int result);
    void on_buttonBox_rejected();
    void on_saveAsTemplateButton_clicked();
    void on_cyberwareBodyComboBox_currentIndexChanged(int index);
    void on_cyberwareEyesComboBox_currentIndexChanged(int index);
    void on_cyberwareJackComboBox_currentIndexChanged(int index);
    void on_cyberwareArmLeftComboBox_currentIndexChanged(int index);
    void on_cyberwareArmRightComboBox_currentIndexChanged(int index);
    void on_cyberwareLegLeftComboBox_currentIndexChanged(int index);
    void on_cyberwareLegRightComboBox_currentIndexChanged(int index);
    void on_PortraitCodeLineEdit_textChanged(const QString &text);
    void on_PortraitCodeRandomButton_clicked();
    void on_randomizerComboBox_currentIndexChanged(int index);
    void on_randomRevert_clicked();
    void on_noPickupCheckbox_stateChanged(int state);
    void on_combatShoveCheckbox_stateChanged(int state);
    void on_revivableOverrideCheckbox_stateChanged(int state);
    void on_revivableValueCheckbox_stateChanged(int state);
    void on_turnPrioritySpinbox_valueChanged(int value);

private:
    using AttributeRow = StatisticRow<ruravor::Attributes>;
    using SkillRow = StatisticRow<ruravor::Skills>;
    using SpecializationRow = StatisticRow<ruravor::Specializations>;
    // What a custom-property row writes into its message.
    enum class PropertyKind { Int, Float, String, Enum, Bool, Vector3, Dimension };
    // A cyberware slot: its combo box, its field of the instance and its item category.
    struct CyberwareSlot
    {
        QComboBox *comboBox;
        const std::string &(ruravor::CharacterInstance::*getter)() const;
        bool (ruravor::CharacterInstance::*hasField)() const;
        void (ruravor::CharacterInstance::*clear)();
        std::string *(ruravor::CharacterInstance::*mutableField)();
        QString category;
    };

    // --- Building and teardown ---
    void buildStatisticRows();
    void buildCharacterPrefabMenu();
    void buildEquipmentItemMenu();
    void showCyberware(const ruravor::CharacterInstance &instance);
    void rebuildPropertyBrowser();
    void rebuildEquipmentSheetTree();
    void rebuildEquipmentList();
    void closeEditor();
    // Shows the instance in every widget; first: as the dialog opens, which takes the name and
    // description the revert buttons go back to.
    void showInstance(const ruravor::CharacterInstance &shown, bool first);
    // The document changed by an undo, a redo or a recovery: the form shows it.
    void documentChanged();
    // The step's text for an edit made in that widget.
    QString editText(const QObject *widget) const;

    // An edit the user makes in one field, opened by the field's slot: what the slots write into
    // the form while it lasts (the field's own and what it sets off in other widgets) becomes one
    // step of the document's history when the outermost one ends.
    class FieldEdit
    {
    public:
        FieldEdit(CharEditor *editor, const QObject *field);
        ~FieldEdit();
        FieldEdit(const FieldEdit &) = delete;
        FieldEdit &operator=(const FieldEdit &) = delete;

    private:
        CharEditor *m_editor;
    };
    // The form's edit made in field as one step; nothing while the form is filled or shows the
    // document.
    void takeEdit(const QObject *field);

    // --- Sheets by name ---
    // A sheet file the lists offer: the name shown (the sheet's unique_id), the name an instance
    // refers to it by (the file's base name, which the file index finds) and where it lies.
    struct SheetFile
    {
        QString name;
        QString reference;
        QString path;
        QString packId;
    };
    // The file's base name without its form and type suffixes ("npc.ch_sht.txt" gives "npc").
    static QString sheetReference(const QString &path, const char *typeSuffix);
    ruravor::Character *loadCharacterSheet(const QString &name);
    // Loads a listed file; the sheet's pack and file become the dialog's on success.
    ruravor::Character *loadCharacterSheetFile(const SheetFile &file);
    // The sheet document opened at what file holds (sheet, read from it); no file for an
    // empty one.
    void openSheetDocument(const ruravor::Character &sheet, const SheetFile &file);
    // The sheet's file read again (the watch, or Reload on its bar): the form shows it over
    // the instance's overrides, which stay as they are.
    void sheetDocumentChanged();
    // An attached equipment sheet as a document over the file it was read from, watched as
    // the character sheet is, its bar above the sheets; forgotten as it is taken off.
    void watchEquipmentSheet(ruravor::EquipmentSheet *sheet, const SheetFile &file);
    void forgetEquipmentSheet(const ruravor::EquipmentSheet *sheet);
    static ruravor::EquipmentSheet *loadEquipmentSheetFile(const SheetFile &file);
    // The entry of a list for a reference: the file the index finds for it, else the first of
    // that base name in any letter case; -1 when none is listed.
    static int sheetFileIndex(const QList<SheetFile> &files, const QString &reference,
                              const char *typeSuffix);
    // Refills charSheetComboBox from characterSheetFiles, sorted, keeping its entry and quiet.
    void fillCharacterSheetBox(const QString &selectedPath);
    // Enables equipSheetAdd for a listed sheet the instance does not carry yet.
    void updateEquipmentSheetAdd();

    // --- Display ---
    void setRevertEnabled(bool enabled, QWidget *button);
    void setSheetModified(bool modified);
    void resetSheetWidgets();
    void populateFromInstance(const ruravor::CharacterInstance &instance, bool first);
    void refreshFromSheet();
    void updateModifiedState();
    void updateAppearanceEnabled();
    // Selects an archetype, listing first one that no loaded pack holds, so that it is shown
    // and kept as it is stored.
    void showArchetype(const QString &name);
    // Shows a value in a statistic spin box, widening its range where the value lies outside.
    static void showRowValue(QSpinBox *spinBox, int value);
    template<class Message>
    void numericRowChanged(const QMap<QString, StatisticRow<Message>> &rows, const QString &name,
                           const char *failure, Message *(ruravor::CharacterMod::*mutableRecord)(),
                           const Message &(ruravor::Character::*sheetRecord)() const,
                           bool attributes);
    template<class Message>
    void numericRowReverted(const QMap<QString, StatisticRow<Message>> &rows, const QString &name,
                            const char *failure,
                            const Message &(ruravor::Character::*sheetRecord)() const,
                            bool attributes);
    int sheetVulnerabilityLevel(const VulnerabilityRow &row) const;
    ruravor::CharacterMod *mod();

    // --- Prefab and portrait ---
    QString prefabReferenceForName(const QString &name) const;
    void setPrefabModified(bool modified);
    void updatePortraitCodeVisibility();
    void showPortrait(const QString &path, const QString &name);
    // Shows a portrait by its name: its picture when a loaded pack holds it, else the name
    // alone, which is kept as it is stored.
    void showPortraitNamed(const QString &name);
    void setPortraitModified(bool modified);
    void updatePortraitModified();
    void generatePortraitCode();
    // The prefab reference that applies when the instance names none.
    QString sheetPrefabReference() const;
    void showPrefab(const QString &reference, bool instanceOwn);

    // --- Cyberware ---
    void applyCyberware();
    void cyberwareChanged(const CyberwareSlot &slot, int index);
    QList<CyberwareSlot> cyberwareSlots() const;

    // Runs the template dialog on what the form shows; true once a template was written.
    bool writeTemplate();

    // --- Sheets: save ---
    void saveCharacterSheet(ruravor::Character *sheet);
    void saveEquipmentSheet(ruravor::EquipmentSheet &sheet);
    // The active pack when a kind may be saved into it, else the controller's refusal.
    bool activePackWritable(const QString &kind);
    // A typed sheet name as a path below the pack's "/data/chars/"; empty, after a box, when
    // the name could leave that folder or name one that does not exist.
    QString sheetPath(const QString &folder, const QString &name, const QString &suffix);
    // Asks for a sheet's name below "/data/chars/" of the active pack: the file's path and the
    // typed name, or empty.
    QString chooseSheetFile(const QString &title, const QString &initialName, bool binary,
                            const char *typeSuffix, QString *typedName);
    // Saves a sheet's document of a new name at path through the document controller; read is
    // the sheet document that was read (null for none). True once written.
    bool saveSheet(MessageDocument *sheet, const QString &path, const Document *read,
                   const QString &heading);

    // --- Custom properties ---
    QtVariantProperty *dynamicPropertiesGroup(bool create);
    QtVariantProperty *addUniqueProperty(QtVariantPropertyManager *manager, QtProperty *group,
                                         int type, QString &name);
    void bindPropertyRow(QtVariantProperty *row, ruravor::CustomProperty *message,
                         PropertyKind kind);
    void forgetPropertyRow(QtProperty *row);

    Ui_CharEditor *ui = nullptr;
    CharacterInstanceDocument *m_document = nullptr;
    // Whose libraries list the character prefabs; held guarded, as the dialog may outlive it.
    QPointer<SceneDocument> m_scene;
    PackContext *const m_pack;
    // Set while the form is filled or the document is written, when no edit is taken; taking
    // once the dialog has opened at its document.
    bool filling = false;
    bool committing = false;
    bool taking = false;
    // The open field edits, and the field the outermost was opened for.
    int fieldEditDepth = 0;
    QPointer<const QObject> editedField;
    TypingSteps typing;
    // The document before the typing run of the last step began.
    std::unique_ptr<ruravor::CharacterInstance> runBase;
    QGraphicsScene *portraitScene = nullptr;
    QMenu *equipmentItemMenu = nullptr;
    QMenu *characterPrefabMenu = nullptr;
    QStringList hiringSetIds;
    bool isContentPackInstance = false;
    QString instanceId;
    ruravor::CharacterInstance *characterInstance = nullptr;
    ruravor::Character *characterSheet = nullptr;
    QString sheetContentPackId;
    // Ids that did not load keep their place as sheets holding only their unique_id.
    QList<ruravor::EquipmentSheet *> equipmentSheets;
    QSet<const ruravor::EquipmentSheet *> missingEquipmentSheets;
    QList<ruravor::Equipment *> equipmentItems;
    QString initialName;
    QString initialDescription;
    bool initialNameSet = false;
    bool initialDescriptionSet = false;
    // The entries of charSheetComboBox and equipSheetComboBox, in their order.
    QList<SheetFile> characterSheetFiles;
    QList<SheetFile> equipmentSheetFiles;
    // The file of characterSheet; empty for a sheet made up when none loads.
    SheetFile currentSheetFile;
    // currentSheetFile as it was read, to tell a change on disk before it is written over.
    CharacterSheetDocument *m_sheetDocument = nullptr;
    DocumentChangeBar *m_sheetBar = nullptr;
    struct WatchedSheet
    {
        EquipmentSheetDocument *document = nullptr;
        DocumentChangeBar *bar = nullptr;
    };
    QHash<const ruravor::EquipmentSheet *, WatchedSheet> watchedEquipmentSheets;
    bool openingSheet = false;
    // What equipment_sheet_id holds for each sheet of equipmentSheets.
    QHash<const ruravor::EquipmentSheet *, QString> equipmentSheetReferences;
    QMap<QString, int> perceptionLevels;
    QtVariantPropertyManager *variantManager = nullptr;
    QtVariantEditorFactory *variantFactory = nullptr;
    bool contentRefreshNeeded = false;
    QMap<QString, AttributeRow> attributeRows;
    QMap<QString, SkillRow> skillRows;
    QMap<QString, SpecializationRow> specializationRows;
    QMap<QString, VulnerabilityRow> vulnerabilityRows;
    QMap<QtProperty *, ruravor::CustomProperty *> propertyMessages;
    QMap<QtProperty *, PropertyKind> propertyKinds;
    QGraphicsPixmapItem *portraitItem = nullptr;
    // The prefab reference shown on characterPrefabButton (the button shows its display name).
    QString shownPrefabReference;
    DocumentView *m_view = nullptr;
    Apply m_apply;
};
