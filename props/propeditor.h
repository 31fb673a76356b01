#pragma once

#include "contentindex.h"
#include "propdefdocument.h"
#include "saveresult.h"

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
struct ContentRenameFileChange;
class QAction;
class QUndoStack;
class PropMapView;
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
class DocumentView;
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

// The prop-definition editor: a view of one prop definition document, with its four
// orientation views (image, footprint grid and flags, render box, mesh), its general fields
// and custom properties. Every change is a step of the document's history. Saving writes the
// document into a content pack and accepts the dialog; deleting removes its file and its
// placed instances from the maps and closes the dialog.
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

    // A view of the document, which outlives it.
    PropEditor(PropDefDocument *document, QWidget *parent);
    ~PropEditor() override;

    // Runs the editor on the item's definition; the item takes the saved definition when the
    // dialog is accepted. The dialog's result (Accepted, Rejected or Deleted); 0 for a null
    // item.
    static int editPropDef(ContentPackItem *item);
    // Deletes the item's definition as the editor's Delete button does, asking first; true
    // when its file went.
    static bool deletePropDef(ContentPackItem *item);
    // Renames the item's definition file to identifier through the name service, the open map's
    // props following as an edit of the map; true when it was renamed.
    static bool renamePropDef(ContentPackItem *item, const QString &identifier);
    // Runs the editor on a new definition of the pack, which takes what was saved. The
    // dialog's result.
    static int newPropDef(ruravor::PropDef *definition, const QString &packId, QWidget *parent);
    // Recovery copies of prop definitions open in the editor.
    static void registerDocumentKind();
    // The resources of the editor's form and canvases.
    static void registerResources();

    PropDefDocument *document() const { return m_document; }
    const ruravor::PropDef &definition() const;

    // The last view of the orientation, or null; the index of the first one, or -1.
    ruravor::PropView *findView(int orientation) const;
    int findViewIndex(int orientation) const;
    // Points the open map's props and the scene's actors that name this definition's
    // identifier at a copy of it; a new definition has none.
    void refreshPlacedProps();
    void refreshViews();
    // Imports a chosen or dropped image into the views.
    void importImage(QString path);

    // A W0 x D0 flag map (cell (w, d) at w * D0 + d; missing entries read 0) laid out again
    // for W1 x D1, each cell keeping its place.
    static QList<int> resizedFlagmap(const QList<int> &flags, int w0, int d0, int w1, int d1);
    // Removes every placed prop that means the definition in the file from the maps of the
    // writable packs (but those skipped): the props whose name resolves to that file, in any
    // letter case and sub-folder, never those that resolve to another pack's definition of the
    // same name. Each map is written in its own form. The maps that could not be read or written
    // back (failures: each with the reason); changes receives each map written, as it was and
    // as it is.
    static QStringList removePropFromMaps(const QString &definitionFile,
                                          const QStringList &skipped = {},
                                          QList<ContentRenameFileChange> *changes = nullptr,
                                          QList<SaveResult> *failures = nullptr);

    // Whether the document has changes not saved.
    bool isModified() const;
    // The document's history: every change to the definition or its identifier rows is a step.
    QUndoStack *undoStack() const;
    // Paints a cell of a view's grid: the cells of one stroke are one step.
    void paintFlag(PropMapView *view, int cell, int value);
    // A stroke of flag painting has ended: the next paints a step of its own.
    void notePaintedFlags();

    // The identifier a save writes under.
    QString savedIdentifier() const;

    QtProperty *addUniqueProperty(QtVariantPropertyManager *manager, QtProperty *parent,
                                  int propertyType, QString name);
    QtVariantProperty *findProperty(QtVariantPropertyManager *manager, const QString &name) const;
    // Measures a view's box from its image; false in *measured (the view untouched) when the
    // image cannot be loaded or is too small to measure.
    ruravor::Dimension calcViewBounds(ruravor::PropView *view, bool *measured);

    Ui::PropEditor *ui = nullptr;
    // The document's definition, which the rows are bound into; changed only within an edit.
    ruravor::PropDef *propDef = nullptr;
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
    // The name first, then the save; true once saved (the dialog is accepted).
    bool trySavePropDef();
    void on_deletePropButton_clicked();

private:
    // Makes change, which writes the definition or the identifier rows, as one step of the
    // document named text (field: the row typed into). While the editor opens it is no step:
    // the sheets write what they show.
    void edit(const QString &text, const std::function<void()> &change,
              const QString &field = QString());

    // The history.
    void createUndoActions();
    // The document changed by a step undone or done again, or a recovery: the sheets, the
    // previews and the title show it.
    void showDocument();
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
    QString packId() const;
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
    // Takes a chosen image (and its "@2x" twin) into the active pack's art folder at the next
    // save; asks before a different image of that name is replaced. False when the import is
    // cancelled.
    bool copyIntoPack(const QString &source, const QString &destination);
    // Whether the pack holds the image, or takes it in at the next save.
    bool imageThere(const QString &path) const;
    // The bytes of the image the pack will hold at path.
    QByteArray imageBytes(const QString &path) const;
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

    // Saving and deleting: through the document controller, which asks and writes.
    bool savePropDef();
    bool activePackRefuses(const QString &text);
    // The first line of the box that tells of a failed save.
    static QString saveFailureHeading();
    // The files of the open map (its text and binary forms); none without a window or map.
    static QStringList openMapFiles();
    // Opens the item's definition in the document; false when it is none or did not load.
    static bool openItem(ContentPackItem *item, PropDefDocument *document);
    // The files of the open scenes, whose actors they hold in memory.
    static QStringList openSceneFiles();

    PropDefDocument *m_document = nullptr;
    QSet<QString> m_reportedImages;
    // The frame's part of the view: its bar, focus, title and close question.
    DocumentView *m_view = nullptr;
    // The custom property behind each custom row, whatever its kind.
    QMap<QtProperty *, ruravor::CustomProperty *> m_customRowEntries;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    // Edits of this view under way: the document's change is already on show.
    int m_editDepth = 0;
    // Counts the strokes of flag painting: the cells of one merge into its step.
    int m_flagStroke = 0;
    // Set while the sheets are filled from the document: nothing is written back.
    bool m_restoring = false;
    // Set while the editor opens: what the sheets write is where the history starts.
    bool m_opening = true;
};
