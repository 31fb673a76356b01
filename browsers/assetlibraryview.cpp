/*
 * Lists the prop definitions and character instances of a content pack in a tree, and lets the
 * user filter, drag and edit them. The constructor wires the filters and menu once; setContentPack
 * then attaches a pack, sizes the columns and applies the stored icon size. Editors, stored
 * settings and the mesher are reached through BrowserHooks, whose entries may be unset, so they
 * are tested before use. An edit that changed something ends in a refresh that keeps the current
 * item. Mesh generation walks the pack's rows and goes through the open document or the file on
 * disk, whichever holds the definition.
 */
#include "assetlibraryview.h"

#include "assetlibrarysortfilterproxymodel.h"
#include "browserhooks.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "documentregistry.h"
#include "documentsave.h"
#include "editorcontext.h"
#include "propdefdocument.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_assetlibraryview.h"
#include "windowhelpers.h"

#include <algorithm>
#include <memory>

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QDialog>
#include <QDrag>
#include <QHash>
#include <QHeaderView>
#include <QIODevice>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QSet>
#include <QStatusBar>

namespace {

// One row of the table that applyIconSize indexes with the stored value, so the order of the rows
// must not change.
struct IconSize
{
    QSize size;
    // The least width of column 2 at this icon size; fitColumn widens it when the contents need
    // more.
    int nameWidth;
};

// By the stored value: small (the style's own size), medium, large.
const IconSize IconSizes[] = {
    { QSize(-1, -1), 160 },
    { QSize(40, 40), 180 },
    { QSize(120, 120), 260 },
};

// Handed to the mesh hook for each view, whether the definition is open in an editor or read from
// its file.
const int MeshAlphaThreshold = 15;

} // namespace

const QString AssetLibraryView::MimeType = QStringLiteral("application/x-dnditemdata");

AssetLibraryView::AssetLibraryView(QWidget *parent)
    : ContentBrowserView(parent)
    , ui(new Ui::AssetLibraryView)
{
    // setupUi also connects the slots named on_object_signal, so renaming an action or its slot on
    // one side only breaks the link without a compile error.
    ui->setupUi(this);
    setUpFilters(new AssetLibrarySortFilterProxyModel(this), ui->treeView, ui->prefixComboBox,
                 ui->filterLineEdit, ui->filterToolButton);
    // A view gets a new selection model whenever its model is set, so this connection has to
    // follow setUpFilters.
    connect(ui->treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &AssetLibraryView::treeViewSelectionModel_selectionChanged);

    // The same two types are named again in fillPrefixComboBox, editItem and the Edit Asset check;
    // a further type has to be added in each.
    proxyModel->typeFilter.insert(ruravor::PropDef::descriptor());
    proxyModel->typeFilter.insert(ruravor::CharacterInstance::descriptor());

    filterMenu->addAction(ui->actionNew_Prop);
    filterMenu->addAction(ui->actionEdit_Asset);
    filterMenu->addSeparator();
    filterMenu->addAction(ui->actionLarge_Icons);
    filterMenu->addAction(ui->actionMedium_Icons);
    filterMenu->addAction(ui->actionSmall_Icons);
    filterMenu->addSeparator();
    filterMenu->addAction(ui->actionRefresh);
    filterMenu->addAction(ui->actionGenerateImageMeshes);
    filterMenu->addSeparator();
    rebuildContentPackFilterMenu(true);

    // Without a mesher there is nothing to generate.
    ui->actionGenerateImageMeshes->setEnabled(bool(BrowserHooks::instance().generateImageMesh));
}

AssetLibraryView::~AssetLibraryView()
{
    delete ui;
}

// Packs the full id alone, so the receiver has to look the item up itself. The caller owns the
// result until it hands it to a QDrag.
QMimeData *AssetLibraryView::createMimeData(const QString &fullId)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The map view reads the stream as the editor always wrote it.
    stream.setVersion(QDataStream::Qt_4_8);
    stream << fullId;
    auto *mimeData = new QMimeData;
    mimeData->setData(MimeType, bytes);
    return mimeData;
}

// Attaches the pack first, because the column widths below are measured from its contents. A null
// pack is accepted and leaves the prefix box unfilled here.
void AssetLibraryView::setContentPack(ContentPack *pack)
{
    attachContentPack(pack);
    ui->treeView->setColumnHidden(0, true);
    ui->treeView->setColumnHidden(1, true);
    // This width lasts only when the stored icon size is none of 0, 1 or 2; otherwise
    // applyIconSize fits the column again below.
    fitColumn(2, 160);
    for (int column = 3; column <= 6; ++column)
        fitColumn(column, 60);
    if (pack)
        rebuildPrefixComboBox();

    // Without a hook the size is 0, small. Going through the action slots also hands the value
    // straight back to the storing hook.
    switch ((BrowserHooks::instance().assetLibraryIconSize
                 ? BrowserHooks::instance().assetLibraryIconSize()
                 : 0)) {
    case 0:
        on_actionSmall_Icons_triggered();
        break;
    case 1:
        on_actionMedium_Icons_triggered();
        break;
    case 2:
        on_actionLarge_Icons_triggered();
        break;
    default:
        break;
    }
    ui->actionGenerateImageMeshes->setEnabled(bool(BrowserHooks::instance().generateImageMesh));
}

bool AssetLibraryView::packShownByDefault(const QString &) const
{
    return true;
}

QString AssetLibraryView::prefixText() const
{
    return ui->prefixComboBox->currentText();
}

// Offers each prefix group and category once, in one sorted list. A prop with group "tree" and
// category "nature" adds both words; a second one with "tree" and no category adds nothing. Needs
// an attached pack, as contentPack is used without a test.
void AssetLibraryView::fillPrefixComboBox()
{
    ui->prefixComboBox->addItem(QStringLiteral("<All>"));
    QSet<QString> seen;
    QStringList texts;
    for (const google::protobuf::Descriptor *type :
         { ruravor::PropDef::descriptor(), ruravor::CharacterInstance::descriptor() }) {
        const QList<ContentPackItem *> items = contentPack->getItems(type);
        for (const ContentPackItem *item : items) {
            for (const QString &text : { item->prefixGroup(), item->category }) {
                if (!text.isEmpty() && !seen.contains(text)) {
                    seen.insert(text);
                    texts.append(text);
                }
            }
        }
    }
    // "<All>" is already in the box, so it stays first whatever the texts sort to.
    texts.sort();
    ui->prefixComboBox->addItems(texts);
}

void AssetLibraryView::addContextActions(QMenu *menu, ContentPackItem *)
{
    menu->addAction(ui->actionEdit_Asset);
}

void AssetLibraryView::on_actionEdit_Asset_triggered()
{
    editItem(getCurrentItem());
}

// Opens the editor that fits the item's type. With no hook, or for another type, result stays 0,
// which is QDialog::Rejected, and the list is not reloaded. The item is not used after the hook
// returns, since the editor may have deleted it.
void AssetLibraryView::editItem(ContentPackItem *item)
{
    if (!item)
        return;
    const BrowserHooks &hooks = BrowserHooks::instance();
    int result = 0;
    if (item->type == ruravor::PropDef::descriptor()) {
        if (hooks.editPropDef)
            result = hooks.editPropDef(item);
    } else if (item->type == ruravor::CharacterInstance::descriptor()) {
        if (hooks.editCharacterInstance)
            result = hooks.editCharacterInstance(item, item->packId);
    }
    // Accepted, or ended by a delete: the list follows what the editor wrote or removed.
    if (result != QDialog::Rejected)
        on_actionRefresh_triggered();
}

void AssetLibraryView::on_actionNew_Prop_triggered()
{
    const BrowserHooks &hooks = BrowserHooks::instance();
    if (!hooks.newPropDef)
        return;
    // The editor works on the definition in place; it goes once the dialog has closed.
    ruravor::PropDef definition;
    // Only 1, an accepted dialog, brings a refresh here, while editItem refreshes on any result
    // but 0.
    if (hooks.newPropDef(&definition, EditorContext::instance()->activeProjectId(), DialogParent())
        == 1)
        on_actionRefresh_triggered();
}

void AssetLibraryView::treeViewSelectionModel_selectionChanged(const QModelIndex &current,
                                                               const QModelIndex &)
{
    if (!contentPack)
        return;
    ContentPackItem *item = itemAt(current);
    // Edit Asset opens what a double click opens: a prop definition or a character instance.
    ui->actionEdit_Asset->setEnabled(
        item
        && (item->type == ruravor::PropDef::descriptor()
            || item->type == ruravor::CharacterInstance::descriptor()));
    updateFileActions(item);
    // Sent with a null item too, when the current index has none, so receivers have to expect
    // null.
    emit itemSelectionChanged(item);
}

void AssetLibraryView::on_actionRefresh_triggered()
{
    refreshKeepingCurrent();
}

void AssetLibraryView::on_treeView_doubleClicked(const QModelIndex &index)
{
    if (contentPack && index.isValid())
        editItem(itemAt(index));
}

// Starts the drag on the press itself. exec returns only when the drag has ended, and Qt then
// deletes the QDrag along with the mime data it took over, so nothing is freed here.
void AssetLibraryView::on_treeView_pressed(const QModelIndex &index)
{
    ContentPackItem *item = itemAt(index);
    if (!item)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(createMimeData(item->getFullId()));
    // The type changes only the cursor picture; both kinds are offered as a copy.
    const bool character = item->type == ruravor::CharacterInstance::descriptor();
    drag->setDragCursor(QPixmap(character ? QStringLiteral(":/images/resources/iconCopy.png")
                                          : QStringLiteral(":/images/resources/iconPlus.png")),
                        Qt::CopyAction);
    drag->setPixmap(item->getIcon());
    drag->setHotSpot(QPoint(0, 0));
    drag->exec(Qt::CopyAction);
}

// Stores the size, then applies it. It indexes IconSizes directly, so it must be 0, 1 or 2: 1
// gives 40 px icons and a name column at least 180 wide.
void AssetLibraryView::applyIconSize(int size)
{
    if (const auto &store = BrowserHooks::instance().setAssetLibraryIconSize)
        store(size);
    // Comes before fitColumn, because the width measured there includes the icons.
    ui->treeView->setIconSize(IconSizes[size].size);
    fitColumn(2, IconSizes[size].nameWidth);
}

void AssetLibraryView::fitColumn(int column, int width)
{
    // At least the layout's width, and wide enough that no name or pack is cut short.
    QTreeView *tree = ui->treeView;
    // The tree's own measure of the column's cells, which it keeps protected.
    const int cells = static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(column);
    // The largest of the three wins: with width 60, cells 85 and a header of 70 the column becomes
    // 85.
    tree->setColumnWidth(column,
                         std::max({ width, cells, tree->header()->sectionSizeHint(column) }));
}

void AssetLibraryView::on_actionLarge_Icons_triggered()
{
    applyIconSize(2);
}

void AssetLibraryView::on_actionSmall_Icons_triggered()
{
    applyIconSize(0);
}

void AssetLibraryView::on_actionMedium_Icons_triggered()
{
    applyIconSize(1);
}

// Regenerates the meshes of the loaded prop definitions in writable packs, row by row. Props that
// cannot be read or saved are collected and the loop goes on, so one bad file does not hold up the
// rest.
void AssetLibraryView::on_actionGenerateImageMeshes_triggered()
{
    const BrowserHooks &hooks = BrowserHooks::instance();
    if (!contentPack || !hooks.generateImageMesh)
        return;
    // The progress belongs to the window's status bar, as the window's own work does.
    auto *window = qobject_cast<QMainWindow *>(DialogParent());
    QProgressDialog progress(tr("Analyzing images and generating meshes..."), tr("Cancel"), 0, 0,
                             window ? window->statusBar() : nullptr);
    progress.setWindowFlags(progress.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Shows the dialog at once instead of after Qt's default delay.
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::WindowModal);
    progress.setValue(0);
    const int rows = contentPack->rowCount();
    progress.setMaximum(rows);

    // Remembers the answer per pack id, so a pack with a thousand props is asked about once.
    QHash<QString, bool> writable;
    QList<SaveResult> failed;
    for (int row = 0; row < rows; ++row) {
        if (progress.wasCanceled())
            break;
        progress.setValue(row);
        ContentPackItem *item = contentPack->itemFromIndex(contentPack->index(row, 0));
        if (item && item->type == ruravor::PropDef::descriptor() && item->message) {
            auto known = writable.constFind(item->packId);
            if (known == writable.constEnd())
                known = writable.insert(item->packId, IsContentPackWritable(item->packId, false));
            if (!known.value())
                continue;
            qDebug() << "Generating imagemesh for" << item->name;
            // Shared by both paths below; it changes the views of the given definition in place
            // and saves nothing.
            const auto meshViews = [&hooks](ruravor::PropDef *definition) {
                for (int view = 0; view < definition->views_size(); ++view) {
                    ruravor::PropView *propView = definition->mutable_views(view);
                    qDebug().noquote() << "\tview: "
                                       << QLatin1Char('"')
                            + FromStdString(propView->texture().filename()) + QLatin1Char('"');
                    hooks.generateImageMesh(propView, MeshAlphaThreshold);
                }
            };
            const QString path = item->getFilePath();
            // A definition open in its editor takes the meshes as a step of its document, which
            // the user saves.
            if (auto *open =
                    qobject_cast<PropDefDocument *>(DocumentRegistry::instance()->find(path))) {
                open->edit(tr("Generate Image Meshes"), QString(),
                           [&] { meshViews(open->mutableDefinition()); });
                continue;
            }
            // Any other as its file holds it now, not as the library last read it, written only
            // over what was read.
            ContentRenameFileChange noted = ContentRename::noteFile(path);
            // The file is read in the form, binary or text, that the library noted for the item.
            ContentPackLocation form;
            form.binary = item->binary;
            const std::unique_ptr<google::protobuf::Message> onDisk(
                noted.existedBefore ? LoadProtobufFile(path, ruravor::PropDef::descriptor(), form)
                                    : nullptr);
            // Null for two reasons, a file that is gone or one that does not parse; the message
            // tells them apart.
            if (!onDisk) {
                failed.append(SaveResult::failure(
                    path,
                    noted.existedBefore ? tr("the file could not be read: %1").arg(LastParseError())
                                        : tr("another program renamed or deleted the file")));
                continue;
            }
            // The cast rests on the PropDef descriptor given to LoadProtobufFile above.
            meshViews(static_cast<ruravor::PropDef *>(onDisk.get()));
            // The note taken before the load goes along, so that the rewrite can compare. The
            // library's own copy follows only after a successful save, and so keeps its old meshes
            // when the file does.
            if (const SaveResult saved = ContentRename::rewrite(*onDisk, &noted); !saved)
                failed.append(saved);
            else
                item->message->CopyFrom(*onDisk);
        }
        // Lets a click on Cancel arrive; it takes effect at the top of the next row, and props
        // already saved keep their new meshes.
        QCoreApplication::processEvents();
    }
    progress.close();

    // One message for all failures, shown after a cancelled run as well.
    if (!failed.isEmpty())
        ShowSaveFailure(failed,
                        tr("Generate Image Meshes: the meshes of %n prop(s) could not be saved.",
                           nullptr, int(failed.size())),
                        DialogParent());
}
