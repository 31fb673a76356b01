/*
 * Runs the raw data table: loadType points the model at one type's folder in the active pack, and
 * a proxy between model and view does the searching. Switching type, refreshing and closing first
 * go through maybeSave, which may lead to saveRows. m_typeIndex and m_packId describe the rows now
 * in the table, not the current choice in the combo box or the active pack, and are therefore set
 * together in loadType.
 */
#include "protobufdirdialog.h"

#include "contentfile.h"
#include "contentpackregistry.h"
#include "documentcontroller.h"
#include "documentquestions.h"
#include "documentsave.h"
#include "editorcontext.h"
#include "protobufdirmodel.h"
#include "protobufitemdelegate.h"
#include "ruravor.pb.h"
#include "ui_protobufdirdialog.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>

using google::protobuf::Descriptor;

namespace {

// Ties a combo box text to its message type and its files. The folder is appended to the pack's
// root and typeSuffix is joined with the pack's data extension: with ".txt", maps are the files
// ending in ".qvm.txt" below "/data/maps/".
struct RawDataType
{
    const char *name; // the combo box's text
    const Descriptor *(*descriptor)();
    const char *typeSuffix; // before ".txt" or ".bytes"
    const char *folder; // below the pack's root
};

const RawDataType RawDataTypes[] = {
    { "Abilities", &ruravor::AbilityDef::descriptor, ".ab", "/data/abilities/" },
    { "Maps", &ruravor::MapDef::descriptor, ".qvm", "/data/maps/" },
    { "Items", &ruravor::ItemDef::descriptor, ".item", "/data/items/" },
    { "Characters", &ruravor::Character::descriptor, ".ch_sht", "/data/chars/" },
    { "Props", &ruravor::PropDef::descriptor, ".pb", "/data/props/" },
};

// The text must match a table name exactly, including case. Any other text gives null, on which
// loadType leaves the present rows alone.
const RawDataType *rawDataType(const QString &name)
{
    for (const RawDataType &type : RawDataTypes) {
        if (name == QLatin1String(type.name))
            return &type;
    }
    return nullptr;
}

} // namespace

ProtobufDirDialog::ProtobufDirDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ProtobufDirDialog)
    , m_model(new ProtobufDirModel)
{
    ui->setupUi(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Column -1 makes the filter search every column.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setSourceModel(m_model);
    ui->tableView->setItemDelegate(new ProtobufItemDelegate(this));
    ui->tableView->setModel(m_proxy);
    loadType(ui->comboBox->currentIndex());
}

ProtobufDirDialog::~ProtobufDirDialog()
{
    // Frees only the struct of widget pointers; the widgets are children of the dialog and go with
    // it.
    delete ui;
    // The proxy goes before its source model.
    delete m_proxy;
    // The model was created without a parent, so it has to be deleted here.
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

bool ProtobufDirDialog::maybeSave()
{
    const int count = m_model->modifiedCount();
    if (count == 0)
        return true;
    QMessageBox box;
    box.setText(QStringLiteral("There are %1 modified item(s).").arg(count));
    box.setInformativeText(QStringLiteral("Would you like to save them?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return saveRows();
    case QMessageBox::No:
        // The rows stay marked as modified. A reload by the caller then drops them, while Close
        // only hides the dialog and keeps them.
        return true;
    default:
        return false;
    }
}

bool ProtobufDirDialog::saveRows()
{
    if (m_model->modifiedCount() == 0)
        return true;
    // Tests the pack the rows were loaded from, since another pack may have become active in the
    // meantime.
    if (m_packId.isEmpty() || !IsContentPackWritable(m_packId, true)) {
        const ContentPackLocation location = ContentPackRegistry()->value(m_packId);
        QMessageBox::warning(
            nullptr, QStringLiteral("Save"),
            QStringLiteral("Nothing was saved: the content pack '%1' is read-only, zipped or no "
                           "longer the active content pack.")
                .arg(location.name.isEmpty() ? m_packId : location.name));
        return false;
    }
    // The controller's question, as a save of a document asks it.
    const QList<SaveResult> failed = m_model->saveModified([this](const QStringList &paths) {
        return DocumentController::instance()->questions()->askSaveOverChanged(paths, this);
    });
    // An empty list alone does not mean success: a row whose changed file the user chose not to
    // overwrite is not listed as failed but is still modified, so the count decides.
    if (failed.isEmpty())
        return m_model->modifiedCount() == 0;
    ShowSaveFailure(failed, tr("%n modified item(s) were not saved.", nullptr, int(failed.size())),
                    this);
    return false;
}

void ProtobufDirDialog::on_comboBox_currentIndexChanged(int index)
{
    if (index == m_typeIndex)
        return;
    if (!maybeSave()) {
        // Puts the box back to the type still in the table. With its signals blocked, this slot is
        // not entered a second time.
        const QSignalBlocker blocker(ui->comboBox);
        ui->comboBox->setCurrentIndex(m_typeIndex);
        return;
    }
    loadType(index);
}

void ProtobufDirDialog::on_searchBox_textEdited(const QString &text)
{
    // The text is matched literally, so "." or "*" has no special meaning.
    m_proxy->setFilterFixedString(text);
}

void ProtobufDirDialog::on_refreshButton_clicked()
{
    // Loading the same type again rereads its files from disk, which is why unsaved rows are asked
    // about first.
    if (maybeSave())
        loadType(m_typeIndex);
}

void ProtobufDirDialog::on_closeButton_clicked()
{
    if (maybeSave())
        setVisible(false);
}

void ProtobufDirDialog::on_saveButton_clicked()
{
    saveRows();
}

void ProtobufDirDialog::on_newButton_clicked()
{
    // A hidden new row would look as if nothing happened.
    if (!ui->searchBox->text().isEmpty()) {
        // QLineEdit sends textEdited only for typing, not for clear(), so the filter has to be
        // reset by hand.
        ui->searchBox->clear();
        m_proxy->setFilterFixedString(QString());
    }
    // The proxy passes this on to the model, which refuses when it has no folder, as happens
    // without an active pack.
    if (!m_proxy->insertRows(m_proxy->rowCount(), 1)) {
        QMessageBox box;
        box.setText(QStringLiteral("Error inserting row."));
        box.exec();
        return;
    }
    // The model appends; the sorted view may show the row elsewhere.
    const QModelIndex added = m_proxy->mapFromSource(m_model->index(m_model->rowCount() - 1, 0));
    ui->tableView->setCurrentIndex(added);
    ui->tableView->scrollTo(added);
}

void ProtobufDirDialog::on_deleteButton_clicked()
{
    QMessageBox box;
    box.setText(QStringLiteral("Not implemented yet."));
    box.exec();
}
