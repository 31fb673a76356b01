// The prop editor itself: the definition it opens, its views, brushes and flags.
#include "propeditor.h"

#include "closequestion.h"
#include "commandcontext.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "documentcontroller.h"
#include "documentregistry.h"
#include "documentreopen.h"
#include "documentsave.h"
#include "documentview.h"
#include "editorcontext.h"
#include "editorwindow.h"
#include "fieldkeys.h"
#include "imagecache.h"
#include "imagegeometry.h"
#include "imagemesher.h"
#include "mapview.h"
#include "packcontext.h"
#include "propdefinstances.h"
#include "propinstance.h"
#include "propmapview.h"
#include "qttreepropertybrowser.h"
#include "qtvarianteditorfactory.h"
#include "qtvariantpropertymanager.h"
#include "recoverystore.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "stringconversion.h"
#include "ui_propeditor.h"
#include "windowhelpers.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPen>
#include <QPushButton>
#include <QScrollArea>
#include <QUndoStack>
#include <QtEndian>

namespace {

// Pixels per unit along an isometric edge, and the shares of the screen axes.
const double TileEdge = 44.721;
const double EdgeCosine = 0.894388560484095;
const double EdgeSine = 0.44729085247923717;
const double HeightFactor = 0.894427191;
// Box units to pixels for the mesh outline.
const float MeshScale = 57.084597514612696f;
const int MeshAlphaThreshold = 15;

QPointF projectToScreen(double x, double y, double z)
{
    return QPointF(EdgeCosine * TileEdge * (z - x),
                   EdgeSine * TileEdge * (x + z) - HeightFactor * TileEdge * y);
}

QPointF projectMeshVertex(float x, float y, float z)
{
    return QPointF(MeshScale * (-0.7071065f * x + 0.7071071f * z),
                   MeshScale * (0.3535536f * x - 0.8660254f * y + 0.3535533f * z));
}

float readFloat(const std::string &bytes, std::size_t at)
{
    return qFromLittleEndian<float>(bytes.data() + at);
}

const QPixmap &blankTile()
{
    // Never destroyed: no pixmap may outlive the application in a static destructor.
    static const QPixmap *tile = [] {
        PropEditor::registerResources();
        return new QPixmap(QStringLiteral(":images/resources/blankTile.png"));
    }();
    return *tile;
}

} // namespace

void PropEditor::registerResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(editor);
        Q_INIT_RESOURCE(props);
        return true;
    }();
    Q_UNUSED(registered);
}

PropEditor::PropEditor(PropDefDocument *document, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::PropEditor)
    , propDef(document->mutableDefinition())
    , m_document(document)
{
    registerResources();
    ui->setupUi(this);
    // "Prop Editor - <name>[*]", the bar above the views; Save Changes saves and accepts.
    DocumentView::Options options;
    options.editor = QStringLiteral("Prop Editor");
    options.name = [this] { return FromStdString(propDef->ui_name()); };
    options.save = [this] { return trySavePropDef(); };
    m_view = new DocumentView(this, m_document, options);
    scrollViewsOnSmallScreens();
    createUndoActions();
    setFocus(Qt::OtherFocusReason);
    setFocusPolicy(Qt::StrongFocus);

    ui->removeProperty->setEnabled(false);
    setupPropDefProperties();
    // The filter works once the sheet it filters exists.
    ui->filterProperty->setEnabled(true);
    const QString name = FromStdString(propDef->ui_name());
    ui->propLabel->setText(name);

    const struct
    {
        PropMapView *view;
        QLineEdit *line;
        QCheckBox *flip;
        QtTreePropertyBrowser *browser;
        const char *title;
    } panels[4] = {
        { ui->northView, ui->northTextureLineEdit, ui->northTextureFlipCheckBox,
          ui->northPropertyBrowser, QT_TR_NOOP("North Prop View") },
        { ui->eastView, ui->eastTextureLineEdit, ui->eastTextureFlipCheckBox,
          ui->eastPropertyBrowser, QT_TR_NOOP("East Prop View") },
        { ui->southView, ui->southTextureLineEdit, ui->southTextureFlipCheckBox,
          ui->southPropertyBrowser, QT_TR_NOOP("South Prop View") },
        { ui->westView, ui->westTextureLineEdit, ui->westTextureFlipCheckBox,
          ui->westPropertyBrowser, QT_TR_NOOP("West Prop View") },
    };
    for (int orientation = 0; orientation < 4; ++orientation) {
        ViewPanel panel;
        panel.orientation = orientation;
        panel.view = panels[orientation].view;
        panel.textureLineEdit = panels[orientation].line;
        panel.flipCheckBox = panels[orientation].flip;
        panel.propertyBrowser = panels[orientation].browser;
        panel.view->propEditor = this;
        setupViewProperties(panel, tr(panels[orientation].title));
        viewPanels.insert(orientation, panel);
    }
    refreshViews();
    setFocus(Qt::OtherFocusReason);
    for (QToolButton *button :
         { ui->northExtensionButton, ui->eastExtensionButton, ui->southExtensionButton,
           ui->westExtensionButton, ui->propertyBrowserExtensionButton })
        button->setAutoRaise(false);
    gridFlagBrush = 0;
    ui->passableFlagButton->setAutoRaise(false);

    // The sheets have marked their fields present and made the meshes again from the images:
    // the next step starts from the definition as shown.
    m_opening = false;
    connect(m_document, &Document::changed, this, [this] {
        // A change of this view's own is on show already.
        if (m_editDepth == 0)
            showDocument();
    });
    m_view->refreshTitle();
}

// The four views and their sheets scroll, so that on a small screen the definition's sheet and
// the dialog's buttons stay in sight.
void PropEditor::scrollViewsOnSmallScreens()
{
    auto *views = new QWidget;
    auto *row = new QHBoxLayout(views);
    row->setContentsMargins(0, 0, 0, 0);
    ui->gridLayout_15->removeWidget(ui->widget_3);
    ui->gridLayout_15->removeWidget(ui->widget_12);
    row->addWidget(ui->widget_3);
    row->addWidget(ui->widget_12);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("viewsScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(views);
    scroll->setMinimumSize(320, 240);
    ui->gridLayout_15->addWidget(scroll, 0, 0, 1, 2);
    // The views take the room the sheet does not need.
    ui->gridLayout_15->setColumnStretch(0, 1);
    ui->gridLayout_15->setColumnStretch(2, 0);
}

PropEditor::~PropEditor()
{
    // The document outlives its view: nothing of this one hears it any more.
    disconnect(m_document, nullptr, this, nullptr);
    SetViewDocument(this, nullptr);
    // The browsers go with the form's widgets; unhook them before their managers go.
    const auto release = [](QtTreePropertyBrowser *browser, QtVariantPropertyManager *manager,
                            QtVariantEditorFactory *factory) {
        browser->clear();
        if (manager) {
            browser->unsetFactoryForManager(manager);
            delete manager;
        }
        delete factory;
    };
    release(ui->propertyBrowser, variantManager, variantFactory);
    for (const ViewPanel &panel : std::as_const(viewPanels))
        release(panel.propertyBrowser, panel.variantManager, panel.variantFactory);
    viewPanels.clear();
    delete ui;
}

int PropEditor::editPropDef(ContentPackItem *item)
{
    if (!item) {
        qDebug() << "ERROR: trying to edit null prop!";
        return 0;
    }
    QWidget *parent = EditorWindow::dialogParent();
    PropDefDocument document;
    if (!openItem(item, &document))
        return 0;
    int result;
    {
        PropEditor dialog(&document, parent);
        result = dialog.exec();
    }
    if (result == QDialog::Accepted) {
        if (item->ensureLoaded() && item->message)
            item->message->CopyFrom(document.definition());
        else
            item->load();
    }
    // Placed props got copies of their own (refreshPlacedProps): nothing refers to this one.
    return result;
}

bool PropEditor::openItem(ContentPackItem *item, PropDefDocument *document)
{
    if (item->type != ruravor::PropDef::descriptor() || !item->ensureLoaded() || !item->message)
        return false;
    document->setPack(item->packId);
    // An archive's definition has no file of its own: a save makes a local copy.
    const QString path = item->zipped ? QString() : item->getFilePath();
    document->setOpened(*static_cast<ruravor::PropDef *>(item->message), item->id, path);
    return true;
}

bool PropEditor::deletePropDef(ContentPackItem *item)
{
    PropDefDocument document;
    if (!item || !openItem(item, &document))
        return false;
    // The editor's own delete, with its question, without showing the editor.
    PropEditor dialog(&document, EditorWindow::dialogParent());
    dialog.on_deletePropButton_clicked();
    return dialog.result() == Deleted;
}

int PropEditor::newPropDef(ruravor::PropDef *definition, const QString &packId, QWidget *parent)
{
    PropDefDocument document;
    document.setPack(packId);
    document.setNew(*definition);
    int result;
    {
        PropEditor dialog(&document, parent);
        result = dialog.exec();
    }
    definition->CopyFrom(document.definition());
    return result;
}

namespace {

// Registered with the documents' registry as the window starts.
const DocumentViewKind propEditorKind(&PropEditor::registerDocumentKind);

} // namespace

void PropEditor::registerDocumentKind()
{
    DocumentKind kind;
    kind.name = tr("Prop Definition");
    kind.typeName = QString::fromStdString(ruravor::PropDef::descriptor()->full_name());
    kind.reopen = [](const RecoveryCopy &copy, QString *why) {
        auto document = std::make_unique<PropDefDocument>();
        PropDefDocument *opened = document.get();
        RecoveredEditor editor;
        editor.load = [opened](const QString &file, QString *unread) {
            return opened->load(file, unread);
        };
        editor.makeNew = [opened](const QString &file) {
            opened->setNew(ruravor::PropDef(), file);
        };
        // Beside the window, as the other recovered editors: none waits for another to close.
        editor.show = [&document] {
            auto *view = new PropEditor(document.get(), EditorWindow::dialogParent());
            document.release()->setParent(view);
            view->setAttribute(Qt::WA_DeleteOnClose);
            // Its Save may rename the definition in the open scene, which the window's close
            // asks about.
            view->m_view->closeBeforeWindow(EditorWindow::dialogParent());
            connect(view, &QDialog::finished, [](int result) {
                if (result != QDialog::Rejected && EditorContext::instance()->hasWindow()) {
                    if (ContentPack *pack = PackContext::instance()->getContentPack())
                        pack->refresh();
                }
            });
            view->show();
        };
        return ReopenRecovered(*opened, copy, editor, why);
    };
    DocumentRegistry::instance()->registerKind(kind);
}

const ruravor::PropDef &PropEditor::definition() const
{
    return m_document->definition();
}

ruravor::PropView *PropEditor::findView(int orientation) const
{
    if (!propDef)
        return nullptr;
    for (int i = propDef->views_size() - 1; i >= 0; --i) {
        if (propDef->views(i).orientation() == orientation)
            return propDef->mutable_views(i);
    }
    return nullptr;
}

int PropEditor::findViewIndex(int orientation) const
{
    if (!propDef)
        return -1;
    for (int i = 0; i < propDef->views_size(); ++i) {
        if (propDef->views(i).orientation() == orientation)
            return i;
    }
    return -1;
}

void PropEditor::refreshPlacedProps()
{
    const QString identifier = m_document->identifier();
    if (identifier.isEmpty())
        return;
    // One copy for all of them: the placed props never refer to the document's definition.
    const PropInstance::PropDefPtr shared = PropInstance::sharedPropDef(propDef);
    for (SceneDocument *scene : OpenScenes()) {
        const QList<int> ids = PropDefInstances(scene, identifier);
        for (int id : ids)
            if (PropInstance *instance = scene->mapObjects().findPropInstanceByUniqueId(id))
                instance->setPropDef(shared);
        CommandContext::placedObjectsChanged(scene, ids);
    }
}

bool PropEditor::isModified() const
{
    return m_document->isModified();
}

QUndoStack *PropEditor::undoStack() const
{
    return m_document->undoStack();
}

QString PropEditor::savedIdentifier() const
{
    return m_document->savedIdentifier();
}

QString PropEditor::packId() const
{
    return m_document->packId();
}

void PropEditor::reject()
{
    const CloseQuestion close(this);
    if (!close.mayAsk())
        return;
    // Save Changes goes through the editor's own save, which accepts the dialog; one refused
    // leaves it open.
    const DocumentView::Closing closing = m_view->close();
    if (closing != DocumentView::Closing::Kept && closing != DocumentView::Closing::Saved)
        QDialog::reject();
}

// --- Keys, brushes, show switches and panels ---

bool PropEditor::fieldHasFocus() const
{
    // The property sheet is a tree: its rows are fields too.
    return IsFieldFocused(this);
}

void PropEditor::keyPressEvent(QKeyEvent *event)
{
    // Nothing goes on to the dialog: the keys below are all it answers.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (!propDef)
        return;
    switch (event->key()) {
    case Qt::Key_B:
        qDebug() << "KEYPRESS CALC BOUNDS";
        on_calcBoundsButton_clicked();
        break;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5:
    case Qt::Key_6:
    case Qt::Key_7:
    case Qt::Key_8:
        selectBrush(event->key() - Qt::Key_1);
        break;
    case Qt::Key_9:
        on_showPropButton_clicked();
        break;
    case Qt::Key_0:
        on_showTilesButton_clicked();
        break;
    case Qt::Key_Minus:
        on_showBoxButton_clicked();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In a field the key has committed the field; elsewhere it is the OK button.
        if (!fieldHasFocus())
            trySavePropDef();
        break;
    default:
        break;
    }
}

void PropEditor::keyReleaseEvent(QKeyEvent *) { }

void PropEditor::selectBrush(int brush)
{
    gridFlagBrush = brush;
    QToolButton *const buttons[8] = {
        ui->passableFlagButton,       ui->impassableFlagButton,   ui->opacityNoneFlagButton,
        ui->opacityHalfFlagButton,    ui->opacityFullFlagButton,  ui->penetrableFlagButton,
        ui->penetrableHalfFlagButton, ui->impenetrableFlagButton,
    };
    for (int i = 0; i < 8; ++i)
        buttons[i]->setAutoRaise(i != brush);
}

void PropEditor::on_passableFlagButton_clicked()
{
    selectBrush(0);
}

void PropEditor::on_impassableFlagButton_clicked()
{
    selectBrush(1);
}

void PropEditor::on_opacityNoneFlagButton_clicked()
{
    selectBrush(2);
}

void PropEditor::on_opacityHalfFlagButton_clicked()
{
    selectBrush(3);
}

void PropEditor::on_opacityFullFlagButton_clicked()
{
    selectBrush(4);
}

void PropEditor::on_penetrableFlagButton_clicked()
{
    selectBrush(5);
}

void PropEditor::on_penetrableHalfFlagButton_clicked()
{
    selectBrush(6);
}

void PropEditor::on_impenetrableFlagButton_clicked()
{
    selectBrush(7);
}

void PropEditor::toggleShow(bool &flag, QToolButton *button)
{
    // Framed (auto-raise off) while the flag is on.
    button->setAutoRaise(flag);
    flag = !flag;
    refreshViews();
}

void PropEditor::on_showPropButton_clicked()
{
    toggleShow(showProp, ui->showPropButton);
}

void PropEditor::on_showTilesButton_clicked()
{
    toggleShow(showTiles, ui->showTilesButton);
}

void PropEditor::on_showBoxButton_clicked()
{
    toggleShow(showBox, ui->showBoxButton);
}

void PropEditor::togglePanel(QWidget *panel, QToolButton *button)
{
    if (panel->isHidden()) {
        panel->show();
        button->setAutoRaise(false);
    } else {
        panel->hide();
        button->setAutoRaise(true);
    }
}

void PropEditor::on_northExtensionButton_clicked()
{
    togglePanel(ui->northWidget, ui->northExtensionButton);
}

void PropEditor::on_eastExtensionButton_clicked()
{
    togglePanel(ui->eastWidget, ui->eastExtensionButton);
}

void PropEditor::on_southExtensionButton_clicked()
{
    togglePanel(ui->southWidget, ui->southExtensionButton);
}

void PropEditor::on_westExtensionButton_clicked()
{
    togglePanel(ui->westWidget, ui->westExtensionButton);
}

void PropEditor::on_propertyBrowserExtensionButton_clicked()
{
    togglePanel(ui->propertyBrowserWidget, ui->propertyBrowserExtensionButton);
}

// --- Images and meshes ---

bool PropEditor::loadImage(const QString &fileName, bool flipH, bool flipV, QImage *image)
{
    // An image taken into the pack at the save is shown from the file it comes from.
    const QString waiting = m_document->waitingImage(fileName);
    if (waiting.isEmpty()
            ? LoadImageFile(fileName, *image, flipH, flipV) && !isBrokenImagePicture(*image)
            : image->load(waiting)) {
        if (!waiting.isEmpty())
            *image = image->mirrored(flipH, flipV);
        return true;
    }
    // Once per file and dialog: opening a prop refreshes and re-meshes its views many times.
    if (!m_reportedImages.contains(fileName)) {
        m_reportedImages.insert(fileName);
        Reporter::instance()->warningBox(
            QString(), QStringLiteral("Warning: Cannot load image for prop view:") + fileName);
    }
    return false;
}

void PropEditor::regenerateMesh(ruravor::PropView *view)
{
    QImage image;
    const QString fileName = QFileInfo(FromStdString(view->texture().filename())).fileName();
    if (loadImage(fileName, view->texture().flip_horizontal(), false, &image))
        meshViewImage(view, image, fileName, MeshAlphaThreshold);
}

// --- Previews ---

void PropEditor::refreshViews()
{
    for (const ViewPanel &panel : std::as_const(viewPanels)) {
        panel.view->clear();
        ruravor::PropView *view = findView(panel.orientation);
        // Flipping and removing act on a view: without one they are off.
        panel.flipCheckBox->setEnabled(view);
        removeButton(panel.orientation)->setEnabled(view);
        if (!view) {
            panel.textureLineEdit->setText(QString());
            continue;
        }
        const ruravor::Vector &offset = view->render().offset();
        const QPointF projected = projectToScreen(offset.x(), offset.y(), offset.z());
        const QPointF at(std::trunc(projected.x()), std::trunc(projected.y()));

        if (QGraphicsPixmapItem *image = createImageItem(panel, view)) {
            image->setPos(at);
            image->setZValue(10);
            if (!showProp)
                image->setOpacity(0.1);
            panel.view->imageItem = image;
        }
        if (showBox) {
            QGraphicsItemGroup *box = createBoxItem(panel, view);
            box->setPos(at);
            box->setZValue(20);
            panel.view->boxItem = box;
        }
        if (showTiles) {
            if (QGraphicsItemGroup *tiles = createTilesItem(panel, view)) {
                panel.view->tilesItem = tiles;
                panel.view->gridData = view->mutable_grid_data();
                panel.view->refreshFlagIcons();
            }
        }
    }
}

QToolButton *PropEditor::removeButton(int orientation) const
{
    switch (orientation) {
    case ruravor::ORIENTATION_N:
        return ui->northTextureRemove;
    case ruravor::ORIENTATION_E:
        return ui->eastTextureRemove;
    case ruravor::ORIENTATION_S:
        return ui->southTextureRemove;
    default:
        return ui->westTextureRemove;
    }
}

QGraphicsPixmapItem *PropEditor::createImageItem(const ViewPanel &panel, ruravor::PropView *view)
{
    ruravor::TextureRef *texture = view->mutable_texture();
    QGraphicsPixmapItem *item = nullptr;
    const QString fileName = FromStdString(texture->filename());
    if (!fileName.isEmpty()) {
        QImage image;
        loadImage(QFileInfo(fileName).fileName(), texture->flip_horizontal(),
                  texture->flip_vertical(), &image);
        item = new QGraphicsPixmapItem(QPixmap::fromImage(image));
        panel.view->getScene()->addItem(item);
        item->setOffset(GetPropImageOffset(*view, image));
    }
    panel.textureLineEdit->setText(fileName);
    panel.flipCheckBox->setChecked(texture->flip_horizontal());
    return item;
}

QGraphicsItemGroup *PropEditor::createBoxItem(const ViewPanel &panel, ruravor::PropView *view)
{
    QGraphicsScene *scene = panel.view->getScene();
    QList<QGraphicsItem *> items;
    const auto line = [&](const QPointF &a, const QPointF &b, const QColor &color) {
        items << scene->addLine(QLineF(a, b), QPen(color));
    };

    const ruravor::Dimension &bounds = view->render().bounds();
    const double w = bounds.width() / 2.0, h = bounds.height() / 2.0, d = bounds.depth() / 2.0;
    const QColor red(255, 0, 0, 255), blue(0, 0, 255, 255), green(0, 255, 0, 255);
    for (const double z : { -d, d })
        for (const double y : { -h, h })
            line(projectToScreen(-w, y, z), projectToScreen(w, y, z), red);
    for (const double x : { -w, w })
        for (const double y : { -h, h })
            line(projectToScreen(x, y, -d), projectToScreen(x, y, d), blue);
    for (const auto &corner : { QPointF(-w, -d), QPointF(w, -d), QPointF(-w, d), QPointF(w, d) })
        line(projectToScreen(corner.x(), -h, corner.y()),
             projectToScreen(corner.x(), h, corner.y()), green);
    line(QPointF(-2, -1), QPointF(2, 1), blue);
    line(QPointF(2, -1), QPointF(-2, 1), red);
    line(QPointF(0, -1), QPointF(0, 1), green);

    if (view->mesh().has_meshdata()) {
        const ruravor::MeshData &data = view->mesh().meshdata();
        const QPen pen(QColor(50, 200, 255, 120));
        // Outlines only: the triangles of a mesh overlap on screen, and filled ones would stack
        // up over the prop's picture until it no longer shows.
        const auto triangle = [&](const QPointF &a, const QPointF &b, const QPointF &c) {
            items << scene->addPolygon(QPolygonF({ a, b, c }), pen);
        };
        // Indices come from a file: a triangle naming a vertex that is not there is skipped.
        if (data.has_vbuf_pt0n()) {
            const std::string &vertices = data.vbuf_pt0n();
            const std::string &indices = data.ibuf16_triangles();
            const std::size_t count = vertices.size() / 32;
            const auto vertex = [&](std::size_t k) {
                return projectMeshVertex(readFloat(vertices, 32 * k),
                                         readFloat(vertices, 32 * k + 4),
                                         readFloat(vertices, 32 * k + 8));
            };
            for (std::size_t t = 0; t + 6 <= indices.size(); t += 6) {
                const std::size_t a = qFromLittleEndian<quint16>(indices.data() + t);
                const std::size_t b = qFromLittleEndian<quint16>(indices.data() + t + 2);
                const std::size_t c = qFromLittleEndian<quint16>(indices.data() + t + 4);
                if (a < count && b < count && c < count)
                    triangle(vertex(a), vertex(b), vertex(c));
            }
        } else {
            const int count =
                qMin(data.position_x_size(), qMin(data.position_y_size(), data.position_z_size()));
            const auto vertex = [&](int k) {
                return projectMeshVertex(data.position_x(k), data.position_y(k),
                                         data.position_z(k));
            };
            for (int t = 0; t + 2 < data.tri_indexes_size(); t += 3) {
                const int a = data.tri_indexes(t), b = data.tri_indexes(t + 1),
                          c = data.tri_indexes(t + 2);
                if (a >= 0 && b >= 0 && c >= 0 && a < count && b < count && c < count)
                    triangle(vertex(a), vertex(b), vertex(c));
            }
        }
    }
    return scene->createItemGroup(items);
}

QGraphicsItemGroup *PropEditor::createTilesItem(const ViewPanel &panel, ruravor::PropView *view)
{
    // A view without grid data, or with a footprint larger than the editor makes, has no tiles.
    if (!view->has_grid_data())
        return nullptr;
    const int width = view->grid_data().width();
    const int depth = view->grid_data().depth();
    // Only the sizes a user can type are drawn, so that no stored size reaches a position.
    if (width < 0 || depth < 0) {
        panel.view->setNote(tr("The grid of %1 x %2 tiles has a negative side: its flags are kept "
                               "as stored and cannot be edited cell by cell.")
                                .arg(width)
                                .arg(depth));
        return nullptr;
    }
    if (width > MaxFootprintSide || depth > MaxFootprintSide) {
        panel.view->setNote(
            tr("The grid of %1 x %2 tiles is larger than the %3 x %3 tiles the editor shows: its "
               "flags are kept as stored and cannot be edited cell by cell.")
                .arg(width)
                .arg(depth)
                .arg(MaxFootprintSide));
        return nullptr;
    }

    QGraphicsScene *scene = panel.view->getScene();
    const QPixmap &tile = blankTile();
    QList<QGraphicsItem *> tiles;
    for (int a = 0; a < width; ++a) {
        for (int b = 0; b < depth; ++b) {
            QGraphicsPixmapItem *item = scene->addPixmap(tile);
            item->setOffset(-(tile.width() / 2), -(tile.height() / 2));
            item->setPos(40 * (b - a), 20 * (a + b));
            tiles << item;
        }
    }
    QGraphicsItemGroup *group = scene->createItemGroup(tiles);
    // The stored render box lifts the tiles as far as a typed one can: a larger size, or none
    // at all, would make no position.
    const auto typed = [](double stored) {
        return std::isnan(stored) ? 0.0 : qBound(-MaxRenderSide, stored, MaxRenderSide);
    };
    const double height = typed(view->render().bounds().height());
    const double lift = typed(view->render().offset().y());
    const int t1 = int(TileEdge * height * HeightFactor) / 2;
    const int t2 = lift > 0 ? int(TileEdge * lift * HeightFactor) / 2 : 0;
    group->setPos(20 * (width - depth), -10 * ((width - 1) + (depth - 1)) + t1 + t2);
    return group;
}
