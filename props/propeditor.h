#pragma once

#include "contentindex.h"
#include "propeditorstep.h"

#include <functional>
#include <string>

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class ContentPackItem;
class QAction;
class QUndoStack;
class PropMapView;
class RecoverySource;
class QCheckBox;
class QGraphicsItemGroup;
class QGraphicsPixmapItem;
class QImage;
class QLineEdit;
class QToolButton;
class QtBrowserItem;
class QtProperty;
class QtTreePropertyBrowser;
class QtVariantEditorFactory;
class EditorWindowTitle;
class QtVariantProperty;
class QtVariantPropertyManager;

namespace Ui {
class PropEditor;
}

namespace ruravor {
class CustomProperty;
class Dimension;
class PropDef;
class PropView;
} // namespace ruravor

// The prop-definition editor: one definition's four orientation views (image, footprint grid
// and flags, render box, mesh), its general fields and custom properties. It edits the
// definition it is given in place; a caller that wants Cancel to drop the edits hands it a
// copy. Saving writes the definition into a content pack and accepts the dialog; deleting
// removes its file and its placed instances from the maps and closes the dialog.
class PropEditor : public QDialog
{
    Q_OBJECT

public:
    using PropertyHandler = void (PropEditor::*)(QtProperty *, QVariant);

    // One orientation's panel: its canvas, texture line and property sheet.
    struct ViewPanel
    {
        int orientation = 0;
        PropMapView *view = nullptr;
        QLineEdit *textureLineEdit = nullptr;
        QCheckBox *flipCheckBox = nullptr;
        QtTreePropertyBrowser *propertyBrowser = nullptr;
        QtVariantPropertyManager *variantManager = nullptr;
        QtVariantEditorFactory *variantFactory = nullptr;
    };

    // The footprint sides the handlers take; a larger stored footprint is kept, without tiles.
    static constexpr int MaxFootprintSide = 100;
    // The most footprint cells a typed size makes, and that the canvas shows to edit one by one.
    static constexpr qint64 MaxFootprintCells = qint64(MaxFootprintSide) * MaxFootprintSide;
    // The largest render box side and render offset, in tiles, that the view rows take.
    static constexpr double MaxRenderSide = MaxFootprintSide;
    // The dialog's result after a completed delete: the definition is gone, nothing to take.
    static constexpr int Deleted = 2;

    PropEditor(ruravor::PropDef *definition, const QString &identifier,
               const QString &contentPackId, QWidget *parent);
    ~PropEditor() override;

    // Runs the editor on a copy of the item's definition; the item takes the saved
    // definition when the dialog is accepted. The dialog's result (Accepted, Rejected or
    // Deleted); 0 for a null item.
    static int editPropDef(ContentPackItem *item);
    // The resources of the editor's form and canvases.
    static void registerResources();
    // Runs the editor on file (empty or missing for a definition never saved) of the pack with
    // a recovery copy's definition and identifier rows, so that it starts modified; opened is
    // called once the editor has written a copy of its own. The dialog's result.
    static int openRecovered(const ruravor::PropDef &recovered, const QStringList &identifierRows,
                             const QString &file, const QString &packId,
                             const std::function<void()> &opened);

    // The last view of the orientation, or null; the index of the first one, or -1.
    ruravor::PropView *findView(int orientation) const;
    int findViewIndex(int orientation) const;
    // Points the open map's props and the scene's actors that name this definition's
    // identifier at a copy of it; a new definition has none.
    void refreshPlacedProps();
    void refreshViews();
    // Imports a chosen or dropped image into the views.
    void importImage(QString path);

    // The "_"-separated parts of a file name or identifier, without folders, orientation
    // token or suffix.
    static QStringList splitPropName(QString name);
    // Tileset, category and internal name joined with "_", each empty part left out.
    static QString composeIdentifier(const QString &tileset, const QString &category,
                                     const QString &internalName);
    // A W0 x D0 flag map (cell (w, d) at w * D0 + d; missing entries read 0) laid out again
    // for W1 x D1, each cell keeping its place.
    static QList<int> resizedFlagmap(const QList<int> &flags, int w0, int d0, int w1, int d1);
    // Removes every placed prop named identifier from the maps in each writable pack's
    // "/data/maps" and its sub-folders (but those skipped), each map in its own form and written
    // only when it changed. The maps that could not be read or written back.
    static QStringList removePropFromMaps(const QString &identifier, const QStringList &packIds,
                                          const QStringList &skipped = {});

    // Remembers the state on disk of the file the definition was opened from.
    void noteOpenedFile(const QString &path);
    // Whether the definition or its identifier rows differ from what the dialog opened with.
    bool isModified() const;
    // The editor's own history: every change to the definition or its identifier rows is a step.
    QUndoStack *undoStack() const { return m_undoStack; }
    // A stroke of flag painting on a view's grid has ended: one step.
    void notePaintedFlags();

    // The identifier a save writes under: the one the dialog was opened with while the
    // Tileset, Category and Internal Name rows are as they were, else the rows composed.
    QString savedIdentifier() const;

    QtProperty *addUniqueProperty(QtVariantPropertyManager *manager, QtProperty *parent,
                                  int propertyType, QString name);
    QtVariantProperty *findProperty(QtVariantPropertyManager *manager, const QString &name) const;
    // Measures a view's box from its image; false in *measured (the view untouched) when the
    // image cannot be loaded or is too small to measure.
    ruravor::Dimension calcViewBounds(ruravor::PropView *view, bool *measured);

    Ui::PropEditor *ui = nullptr;
    ruravor::PropDef *propDef = nullptr;
    QString propDefId;
    QString contentPackId;
    // The file the definition was opened from; a save of its own pack writes back there.
    QString propDefPath;
    QtVariantPropertyManager *variantManager = nullptr;
    QtVariantEditorFactory *variantFactory = nullptr;
    int gridFlagBrush = 0;
    bool showProp = true;
    bool showTiles = true;
    bool showBox = true;
    QMap<QtProperty *, PropertyHandler> propertyHandlers;
    QMap<QtProperty *, void *> propertyFields;
    QMap<QtProperty *, ruravor::CustomProperty *> customPropertyMessages;
    QMap<QtProperty *, void (ruravor::CustomProperty::*)(int)> customIntSetters;
    QMap<QtProperty *, void (ruravor::CustomProperty::*)(float)> customFloatSetters;
    QMap<int, ViewPanel> viewPanels;
    QMap<QtProperty *, ViewPanel> propertyViewPanels;

public slots:
    // Cancel, Escape and the close button: asks before unsaved edits are dropped.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private slots:
    void on_passableFlagButton_clicked();
    void on_impassableFlagButton_clicked();
    void on_opacityNoneFlagButton_clicked();
    void on_opacityHalfFlagButton_clicked();
    void on_opacityFullFlagButton_clicked();
    void on_penetrableFlagButton_clicked();
    void on_penetrableHalfFlagButton_clicked();
    void on_impenetrableFlagButton_clicked();
    void on_showPropButton_clicked();
    void on_showTilesButton_clicked();
    void on_showBoxButton_clicked();
    void on_northExtensionButton_clicked();
    void on_eastExtensionButton_clicked();
    void on_southExtensionButton_clicked();
    void on_westExtensionButton_clicked();
    void on_propertyBrowserExtensionButton_clicked();
    void variantManager_valueChanged(QtProperty *property, const QVariant &value);
    void on_addProperty_clicked();
    void on_removeProperty_clicked();
    void on_filterProperty_textChanged(const QString &text);
    void on_propertyBrowser_currentItemChanged(QtBrowserItem *item);
    void on_textureBrowseButton_clicked();
    void on_northTextureRemove_clicked();
    void on_eastTextureRemove_clicked();
    void on_southTextureRemove_clicked();
    void on_westTextureRemove_clicked();
    void on_northTextureFlipCheckBox_toggled(bool checked);
    void on_eastTextureFlipCheckBox_toggled(bool checked);
    void on_southTextureFlipCheckBox_toggled(bool checked);
    void on_westTextureFlipCheckBox_toggled(bool checked);
    void on_calcBoundsButton_clicked();
    void trySavePropDef();
    void on_deletePropButton_clicked();

private:
    friend class PropEditorStep;
    // While it lives, changes to the definition or the identifier rows add up to one step of
    // the history, recorded when the outermost one ends; field names the row typed into.
    class EditScope
    {
    public:
        EditScope(PropEditor *editor, const QString &text, const QString &field = QString());
        ~EditScope();
        EditScope(const EditScope &) = delete;
        EditScope &operator=(const EditScope &) = delete;

    private:
        PropEditor *m_editor;
        QString m_text;
        QString m_field;
    };

    // The history.
    void createUndoActions();
    PropEditorStep::State currentState() const;
    // Starts the history afresh at the current state; a history that starts from unsaved edits
    // (a recovered copy) is never clean.
    void startHistory(bool clean);
    // Pushes what changed since the last step, if anything.
    void recordStep(const QString &text, const QString &field);
    // Puts a state of the history back: the definition, the sheets and the previews.
    void restoreState(const PropEditorStep::State &state);
    void rebuildSheets();

    // The general sheet and custom properties.
    void setupPropDefProperties();
    void scrollViewsOnSmallScreens();
    QtProperty *dynamicPropertiesGroup(bool create);
    void addCustomPropertyRow(QtProperty *group, ruravor::CustomProperty *custom);
    void dropRowBindings(QtProperty *row);
    void setName(QtProperty *property, QVariant value);
    void setStringField(QtProperty *property, QVariant value);
    void setTags(QtProperty *property, QVariant value);
    void setMapLayer(QtProperty *property, QVariant value);
    void setCoverAmount(QtProperty *property, QVariant value);
    void setCustomInt(QtProperty *property, QVariant value);
    void setCustomFloat(QtProperty *property, QVariant value);
    void setCustomBool(QtProperty *property, QVariant value);
    void setCustomVector(QtProperty *property, QVariant value);
    void setCustomDimension(QtProperty *property, QVariant value);
    QString generalValue(const QString &label) const;
    void setGeneralValue(const QString &label, const QString &value);
    QStringList identifierRows() const;
    // Widens a sheet's name column to its longest row name, and the sheet with it.
    static void fitSheet(QtTreePropertyBrowser *browser, QtVariantPropertyManager *manager,
                         int valueWidth);

    // The view sheets.
    void setupViewProperties(ViewPanel &panel, const QString &groupName);
    void setGridTilesWidth(QtProperty *property, QVariant value);
    void setGridTilesDepth(QtProperty *property, QVariant value);
    void resizeGrid(QtProperty *property, int size, bool width);
    void setRenderBounds(QtProperty *property, QVariant value);
    void setRenderOffset(QtProperty *property, QVariant value);
    void setNormalsPreset(QtProperty *property, QVariant value);
    void setLighting(QtProperty *property, QVariant value);
    QtVariantProperty *viewRow(int orientation, const QString &label) const;
    QToolButton *removeButton(int orientation) const;
    // A field has the keyboard focus: a key there belongs to the field, not to the dialog.
    bool fieldHasFocus() const;

    // The previews.
    QGraphicsPixmapItem *createImageItem(const ViewPanel &panel, ruravor::PropView *view);
    QGraphicsItemGroup *createBoxItem(const ViewPanel &panel, ruravor::PropView *view);
    QGraphicsItemGroup *createTilesItem(const ViewPanel &panel, ruravor::PropView *view);
    void selectBrush(int brush);
    void toggleShow(bool &flag, QToolButton *button);
    void togglePanel(QWidget *panel, QToolButton *button);

    // Images and meshes; a file that cannot be loaded is reported once per dialog.
    bool loadImage(const QString &fileName, bool flipH, bool flipV, QImage *image);
    void regenerateMesh(ruravor::PropView *view);

    // The view images.
    void importViewImages(const QString &path);
    // Copies a chosen image (and its "@2x" twin) into the active pack's art folder; asks before
    // a different image of that name is replaced. False when the import is cancelled.
    bool copyIntoPack(const QString &source, const QString &destination);
    // Makes an image lying in the active pack known to the file index, so it can be loaded.
    void registerPackImage(const QString &path);
    // The refusal of an image name, with an example of the rule.
    QString invalidImageNameText(const QString &fileName) const;
    void setViewFromImage(const QString &path, int orientation, bool flip);
    // The identifier rows from an image's name; asks before a definition's identifier changes.
    void applyImageNames(const QString &imagePath);
    ruravor::PropView *addView(int orientation);
    void setViewTextureFlip(ruravor::PropView *view, bool flip);
    void removeViewAt(int index);

    // Saving and deleting.
    void savePropDef();
    bool activePackRefuses(const QString &text);
    bool ownPackUsable() const;
    // Every map of the pack but those skipped, in every sub-folder and form, with each string
    // naming oldId naming newId. The maps not updated.
    QStringList renamePropDefInMaps(const QString &packRoot, const QString &oldId,
                                    const QString &newId, const QStringList &skipped);
    // Renames the opened file to identifier with the editor's definition through the one rename
    // of file identifiers, after removing the replaced files (brought back on a failure). False
    // when nothing was renamed: the dialog stays open.
    bool renameWithReferences(const QString &opened, const QString &identifier,
                              const QStringList &replaced);
    // The files of the open map (its text and binary forms); none without a window or map.
    static QStringList openMapFiles();
    // The file of the open scene, whose actors the scene holds in memory; none without one.
    static QStringList openSceneFiles();
    // Points the open map's props and scene's actors of oldId at newId, as an undoable edit.
    void renameOpenInstances(const QString &oldId, const QString &newId);

    QSet<QString> m_reportedImages;
    // The opened file as it was when the dialog opened: a save asks when it has changed since.
    FileStamp m_openedStamp;
    bool m_openedStampTaken = false;
    // "Prop Editor - <name>[*]", kept current.
    EditorWindowTitle *titleTracker = nullptr;
    // The definition and the identifier rows as the dialog opened them.
    std::string m_openedState;
    QStringList m_openedIdentifierRows;
    // The custom property behind each custom row, whatever its kind.
    QMap<QtProperty *, ruravor::CustomProperty *> m_customRowEntries;
    // Unsaved edits outlive a crash as a recovery copy.
    RecoverySource *m_recovery = nullptr;

    QUndoStack *m_undoStack = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    // The state the last step ends in: the next step starts from it.
    PropEditorStep::State m_stackState;
    int m_editDepth = 0;
    // Steps are recorded once the editor has opened the definition.
    bool m_historyStarted = false;
    // Set while a step is put back: the sheets are refilled without writing the definition.
    bool m_restoring = false;
};
