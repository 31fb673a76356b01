/*
 * Lists the content files of one message type in a searchable table and settles unsaved rows
 * before the listing is replaced. A static table ties each type's name to its descriptor, file
 * suffix and folder, and loadType combines that entry with the active pack to point the model at a
 * directory. The view works with rows of the sorting proxy while documents are found by rows of
 * the source model, so indexes must be mapped when passing between them. Recovered documents come
 * in by another path: a registered callback finds or makes the dialog, switches it to the right
 * type and hands the document to the model.
 */
#include "protobufdirdialog.h"

#include "contentfile.h"
#include "contentpackregistry.h"
#include "documentchangebar.h"
#include "documentcontroller.h"
#include "documentregistry.h"
#include "documentreopen.h"
#include "documentsave.h"
#include "documentview.h"
#include "editorcontext.h"
#include "editorwindow.h"
#include "protobufdirmodel.h"
#include "protobufitemdelegate.h"
#include "rawdatadocument.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "ui_protobufdirdialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QUndoGroup>
#include <QVBoxLayout>

using google::protobuf::Descriptor;

namespace {

struct RawDataType
{
    const char *name; // the combo box's text
    // Storing the function and not its result keeps protobuf's descriptors from being asked for
    // during static initialisation.
    const Descriptor *(*descriptor)();
    const char *typeSuffix; // before ".txt" or ".bytes"
    const char *folder; // below the pack's root
};

// The names must equal the combo box's texts exactly, since a text without an entry makes loadType
// return without listing anything.
const RawDataType RawDataTypes[] = {
    { "Abilities", &ruravor::AbilityDef::descriptor, ".ab", "/data/abilities/" },
    { "Maps", &ruravor::MapDef::descriptor, ".qvm", "/data/maps/" },
    { "Items", &ruravor::ItemDef::descriptor, ".item", "/data/items/" },
    { "Characters", &ruravor::Character::descriptor, ".ch_sht", "/data/chars/" },
    { "Props", &ruravor::PropDef::descriptor, ".pb", "/data/props/" },
};

const RawDataType *rawDataType(const QString &name)
{
    for (const RawDataType &type : RawDataTypes) {
        if (name == QLatin1String(type.name))
            return &type;
    }
    return nullptr;
}

// Constructed at static initialisation, so the registration function is handed over without a
// dialog having to exist.
const DocumentViewKind rawDataKind(&ProtobufDirDialog::registerDocumentKind);

} // namespace

ProtobufDirDialog::ProtobufDirDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ProtobufDirDialog)
    , m_model(new ProtobufDirModel)
{
    ui->setupUi(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Column -1 makes the search look at all columns, not just the first.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setSourceModel(m_model);
    ui->tableView->setItemDelegate(new ProtobufItemDelegate(this));
    ui->tableView->setModel(m_proxy);

    // The bars of the rows whose files changed on disk, over the table.
    m_bars = new QVBoxLayout;
    m_bars->setContentsMargins(0, 0, 0, 0);
    ui->verticalLayout->insertLayout(0, m_bars);
    connect(DocumentController::instance(), &DocumentController::diskChanged, this,
            [this](Document *document, DocumentController::DiskChange change) {
                // The change is passed as an int because the header does not declare
                // DocumentController's enum.
                tellDiskChange(document, int(change));
            });

    // The keys act on the current row's history, as Edit > Undo does.
    QUndoGroup *group = DocumentRegistry::instance()->undoGroup();
    QAction *undo = group->createUndoAction(this, tr("Undo"));
    QAction *redo = group->createRedoAction(this, tr("Redo"));
    undo->setObjectName(QStringLiteral("undoAction"));
    redo->setObjectName(QStringLiteral("redoAction"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    for (QAction *action : { undo, redo }) {
        // The keys work only while the focus is inside this dialog, which keeps them apart from
        // the same shortcuts elsewhere in the application.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    // This has to come after setModel, which gives the view a new selection model; a connection to
    // the earlier one would hear nothing.
    connect(ui->tableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ProtobufDirDialog::followCurrentRow);
    // A selection model emits no signal when it is reset, so a reloaded table has to be followed
    // separately.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ProtobufDirDialog::followCurrentRow);
    loadType(ui->comboBox->currentIndex());
}

// The model has no parent and must be deleted here. Deleting ui frees only the struct of pointers;
// the widgets go with the dialog.
ProtobufDirDialog::~ProtobufDirDialog()
{
    delete ui;
    // The proxy goes before its source model.
    delete m_proxy;
    delete m_model;
}

void ProtobufDirDialog::showEvent(QShowEvent *event)
{
    // Shown again after another pack was opened: list that pack's files, unless rows of the
    // old one are still unsaved (Refresh asks about those).
    if (m_packId != EditorContext::instance()->activeProjectId() && m_model->modifiedCount() == 0)
        loadType(m_typeIndex);
    QDialog::showEvent(event);
}

// Asks nothing about unsaved rows, so callers settle those first. For Items with the root /p, the
// folder is /p/data/items/ and the suffix is .item plus the pack's data extension. An unknown text
// returns before m_typeIndex and m_packId change, so both keep describing the rows still listed.
void ProtobufDirDialog::loadType(int index)
{
    const RawDataType *type = rawDataType(ui->comboBox->itemText(index));
    if (!type)
        return;
    m_typeIndex = index;
    const EditorContext *context = EditorContext::instance();
    m_packId = context->activeProjectId();
    const ContentPackLocation location = ContentPackRegistry()->value(m_packId);
    const QString root = context->activeProjectPath();
    // Without an active pack there is no folder, so nothing is listed or written.
    m_model->setDirectory(root.isEmpty() ? QString() : root + QLatin1String(type->folder),
                          QLatin1String(type->typeSuffix) + DataFileExtension(location.binary),
                          type->descriptor(), location);
}

Document *ProtobufDirDialog::currentDocument() const
{
    // Sorting and searching move rows, so the view's row 0 may be row 7 of the model.
    const QModelIndex current = m_proxy->mapToSource(ui->tableView->currentIndex());
    return current.isValid() ? m_model->document(current.row()) : nullptr;
}

void ProtobufDirDialog::followCurrentRow()
{
    Document *document = currentDocument();
    SetViewDocument(this, document);
    // Working in the table, the keys and the window's Undo History follow the row.
    if (document && isActiveWindow())
        DocumentRegistry::instance()->setActiveDocument(document);
}

void ProtobufDirDialog::tellDiskChange(Document *document, int change)
{
    // The controller reports documents of the whole application; those without a row here are
    // ignored.
    if (m_model->rowOf(document) < 0)
        return;
    // The lookup inserts a null entry for a new document, and the reference points into the hash,
    // so nothing may be added to m_barOf until the bar is assigned.
    DocumentChangeBar *&bar = m_barOf[document];
    if (bar)
        return;
    // Made once there is something to tell, so that a table of many files holds few bars.
    bar = new DocumentChangeBar(document, this);
    bar->setNamesDocument(true);
    m_bars->addWidget(bar);
    // The dying document serves only as a key here. Taking the entry out also lets a later
    // document at the same address get a bar of its own.
    connect(document, &QObject::destroyed, this, [this, document] {
        if (DocumentChangeBar *gone = m_barOf.take(document))
            gone->deleteLater();
    });
    bar->showChange(DocumentController::DiskChange(change));
}

// Stops at the first refusal, when earlier rows may already have been saved. True means the caller
// may go on, not that no row is modified: rows given up can still count as modified until the
// table is reloaded.
bool ProtobufDirDialog::maybeSave()
{
    // The controller's question for each unsaved row, shown as the current one.
    for (RawDataDocument *document : m_model->modifiedDocuments()) {
        // A row hidden by the search has no index in the proxy; its question is still asked,
        // without the row being selected.
        const QModelIndex row = m_proxy->mapFromSource(m_model->index(m_model->rowOf(document), 0));
        if (row.isValid())
            ui->tableView->setCurrentIndex(row);
        if (!DocumentController::instance()->close(document, this, [this, document] {
                return ProtobufDirModel::saveRow(document, this);
            }))
            return false;
    }
    return true;
}

bool ProtobufDirDialog::saveRows()
{
    if (m_model->modifiedCount() == 0)
        return true;
    return m_model->saveModified(this);
}

// Both the message type and the folder must match. With the root /p, a file in /p/data/items gives
// that path, and cleanPath strips the final slash from /p/data/items/, so the two compare equal.
// If the type is already shown, the table is not reloaded.
bool ProtobufDirDialog::showTypeOf(const RawDataDocument &document, const QString &file,
                                   QString *why)
{
    const QString root = EditorContext::instance()->activeProjectPath();
    for (int index = 0; index < ui->comboBox->count(); ++index) {
        const RawDataType *type = rawDataType(ui->comboBox->itemText(index));
        if (!type || type->descriptor() != document.type() || root.isEmpty()
            || QDir::cleanPath(QFileInfo(file).absolutePath())
                != QDir::cleanPath(root + QLatin1String(type->folder)))
            continue;
        if (index != m_typeIndex) {
            if (!maybeSave()) {
                *why = tr("the Raw Data Editor keeps unsaved rows of another type");
                return false;
            }
            // Without the blocker the combo box's slot would run too, asking and loading a second
            // time.
            const QSignalBlocker blocker(ui->comboBox);
            ui->comboBox->setCurrentIndex(index);
            loadType(index);
        }
        return true;
    }
    *why = tr("the file is no raw data of the active Content Pack");
    return false;
}

void ProtobufDirDialog::registerDocumentKind()
{
    // Any of the table's types: known by the kind's name.
    DocumentRegistry::instance()->registerKind(
        { RawDataDocument::kindName(), QString(), 1, [](const RecoveryCopy &copy, QString *why) {
             std::unique_ptr<RawDataDocument> document =
                 RawDataDocument::forTypeName(copy.parts.first().typeName);
             if (!document) {
                 *why = tr("the copy holds no type of the schema");
                 return false;
             }
             QWidget *window = EditorWindow::dialogParent();
             // An existing dialog of the window is reused, so recovered rows of one type gather in
             // one table.
             auto *dialog = window
                 ? window->findChild<ProtobufDirDialog *>(QString(), Qt::FindDirectChildrenOnly)
                 : nullptr;
             if (!dialog)
                 dialog = new ProtobufDirDialog(window);
             // The type is switched before the document is adopted, because loading afterwards
             // would replace the rows it had just joined.
             if (!dialog->showTypeOf(*document, copy.originalPath(), why))
                 return false;
             return ReopenRecovered(
                 *document, copy,
                 [&document, dialog] {
                     // Ownership leaves the unique_ptr only here; if the reopening fails before
                     // this, the document is deleted on return.
                     dialog->model()->adopt(document.release());
                     dialog->show();
                     dialog->raise();
                 },
                 why);
         } });
}

void ProtobufDirDialog::on_comboBox_currentIndexChanged(int index)
{
    if (index == m_typeIndex)
        return;
    if (!maybeSave()) {
        // The combo box already shows the new type by now, so it is set back to the one the table
        // still lists.
        const QSignalBlocker blocker(ui->comboBox);
        ui->comboBox->setCurrentIndex(m_typeIndex);
        return;
    }
    loadType(index);
}

void ProtobufDirDialog::on_searchBox_textEdited(const QString &text)
{
    // The text is matched literally, so a dot or an asterisk is no wildcard.
    m_proxy->setFilterFixedString(text);
}

void ProtobufDirDialog::on_refreshButton_clicked()
{
    // loadType reads the active pack anew, so a refresh also moves the table to a pack opened
    // since.
    if (maybeSave())
        loadType(m_typeIndex);
}

void ProtobufDirDialog::on_closeButton_clicked()
{
    if (!maybeSave())
        return;
    // The dialog is only hidden and keeps its model, so it can be shown again.
    setVisible(false);
    // The rows given up go: the table shows the files as they are.
    if (m_model->modifiedCount() > 0)
        loadType(m_typeIndex);
}

void ProtobufDirDialog::on_saveButton_clicked()
{
    saveRows();
}

void ProtobufDirDialog::on_newButton_clicked()
{
    // A hidden new row would look as if nothing happened.
    if (!ui->searchBox->text().isEmpty()) {
        ui->searchBox->clear();
        // Clearing the box in code emits no textEdited, so the filter has to be emptied
        // separately.
        m_proxy->setFilterFixedString(QString());
    }
    if (!m_proxy->insertRows(m_proxy->rowCount(), 1)) {
        QMessageBox box;
        box.setText(QStringLiteral("Error inserting row."));
        box.exec();
        return;
    }
    // The model appends; the sorted view may show the row elsewhere.
    const QModelIndex added = m_proxy->mapFromSource(m_model->index(m_model->rowCount() - 1, 0));
    // Making the new row current also runs followCurrentRow, which points the undo keys at its
    // document.
    ui->tableView->setCurrentIndex(added);
    ui->tableView->scrollTo(added);
}
