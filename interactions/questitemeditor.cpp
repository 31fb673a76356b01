#include "questitemeditor.h"

#include "contentfile.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "fileoperations.h"
#include "imagedropdowndialog.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_questitemeditor.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString QuestFolder = QStringLiteral("/data/items/Quest/");

// The identifier becomes a file name: nothing that leaves the quest folder or names it.
bool isUsableFileId(const QString &id)
{
    if (id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    for (const QChar c : id) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// The image's key below the pack's "/art" folder, without the ".png" suffix.
QString imageReference(const ProjectFile &image)
{
    QString name = QFileInfo(image.path).fileName();
    if (name.endsWith(QLatin1String(".png")))
        name.chop(4);
    QString folder = image.folder;
    if (folder == QLatin1String("/art"))
        folder.clear();
    else if (folder.startsWith(QLatin1String("/art/")))
        folder = folder.mid(5);
    else if (folder.startsWith(QLatin1Char('/')))
        folder = folder.mid(1);
    if (folder.isEmpty())
        return name;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name;
}

} // namespace

QuestItemEditor::QuestItemEditor(ruravor::ItemDef *item, const QString &id,
                                 const QString &contentPackId, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuestItemEditor)
    , contentPackId(contentPackId)
    , fileId(id)
    , item(item ? item : new ruravor::ItemDef)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocus(Qt::OtherFocusReason);
    setFocusPolicy(Qt::StrongFocus);

    const ruravor::ItemDef &message = *this->item;
    itemId = FromStdString(message.id());
    itemName = FromStdString(message.uirep().name());
    itemDescription = FromStdString(message.uirep().description());
    credentials = message.credentials();
    if (message.has_closeupimage() && message.closeupimage().has_filename())
        closeupImagePath = FromStdString(message.closeupimage().filename());
    closeupCaption = FromStdString(message.closeupcaption());
    updateWidgets();
}

QuestItemEditor::~QuestItemEditor()
{
    delete ui;
}

void QuestItemEditor::editQuestItem(ContentPackItem *item)
{
    if (!item || item->type != ruravor::ItemDef::descriptor() || !item->message)
        return;
    auto *copy = new ruravor::ItemDef;
    copy->CopyFrom(*item->message);
    auto *editor = new QuestItemEditor(copy, item->id, item->packId, MainWindow::instance());
    editor->show();
}

void QuestItemEditor::updateWidgets()
{
    ui->idEdit->setText(itemId);
    ui->nameEdit->setText(itemName);
    ui->descriptionEdit->setPlainText(itemDescription);
    ui->imageLineEdit->setText(closeupImagePath);
    ui->captionLineEdit->setText(closeupCaption);
    ui->credentialsComboBox->addItems(MainWindow::instance()->getCredentialValues());
    setCredentials(credentials);
}

QuestItemEditor::Values QuestItemEditor::readWidgets() const
{
    Values values;
    values.id = ui->idEdit->text();
    values.name = ui->nameEdit->text();
    values.description = ui->descriptionEdit->toPlainText();
    values.credentials = getCredentials();
    values.closeupImagePath = ui->imageLineEdit->text();
    values.closeupCaption = ui->captionLineEdit->text();
    return values;
}

void QuestItemEditor::commitValues(const Values &values)
{
    previousItemId = itemId;
    itemId = values.id;
    itemIdChanged = itemId != previousItemId;
    itemName = values.name;
    itemDescription = values.description;
    credentials = values.credentials;
    closeupImagePath = values.closeupImagePath;
    closeupCaption = values.closeupCaption;
}

bool QuestItemEditor::hasChanges() const
{
    return ui->idEdit->text() != itemId || ui->nameEdit->text() != itemName
        || ui->descriptionEdit->toPlainText() != itemDescription
        || getCredentials() != credentials || ui->imageLineEdit->text() != closeupImagePath
        || ui->captionLineEdit->text() != closeupCaption;
}

void QuestItemEditor::setCredentials(int value)
{
    ui->credentialsComboBox->setCurrentIndex(
        ui->credentialsComboBox->findText(QString::number(value), Qt::MatchExactly));
}

int QuestItemEditor::getCredentials() const
{
    if (ui->credentialsComboBox->currentIndex() < 0)
        return 0;
    return ui->credentialsComboBox->currentText().toInt();
}

void QuestItemEditor::on_addImageButton_clicked()
{
    QString current;
    if (item->has_closeupimage() && item->closeupimage().has_filename())
        current = FromStdString(item->closeupimage().filename());
    const ProjectFile image = ImageDropdownDialog::getImage(
        tr("Select Closeup Image"), QStringLiteral("/art"), QStringLiteral("*.png"), current);
    if (image.path.isEmpty())
        return;
    ui->imageLineEdit->setText(imageReference(image));
}

void QuestItemEditor::on_removeImageButton_clicked()
{
    ui->imageLineEdit->setText(QString());
}

void QuestItemEditor::done(int result)
{
    if (result == QDialog::Accepted) {
        if (saveQuestItem())
            QDialog::done(result);
        return;
    }
    if (result == QDialog::Rejected) {
        if (hasChanges()) {
            const QMessageBox::StandardButton answer = QMessageBox::warning(
                MainWindow::instance(), tr("Confirm Discard"),
                tr("Are you sure you want to discard changes?"),
                QMessageBox::Yes | QMessageBox::Cancel);
            if (answer != QMessageBox::Yes)
                return;
        }
        QDialog::done(result);
        return;
    }
    qDebug() << QStringLiteral("QuestItemEditor recieved unkown result %1").arg(result);
    QDialog::done(result);
}

bool QuestItemEditor::saveQuestItem()
{
    MainWindow *window = MainWindow::instance();
    const ruravor::ProjectDef *project = window->getActiveProjectDef();
    const QString activeId = window->getActiveProjectId();
    const QString activePath = window->getActiveProjectPath();
    // The dialog outlives nothing it needs but the active pack, which may have been closed.
    if (!project || activePath.isEmpty()) {
        QMessageBox::warning(this, tr("No active Content Pack!"),
                             tr("You must have a Content Pack loaded to save a Quest Item."));
        return false;
    }
    if (project->read_only() || window->getActiveProjectArchive()) {
        QMessageBox::warning(this, tr("Read-Only Content Pack"),
                             tr("Saving data is disabled for Read-Only Content Packs."),
                             QMessageBox::Ok);
        return false;
    }

    // An item of any other pack, an unregistered one included, is saved as a copy into the
    // active pack.
    const ContentPackRegistryTable *registry = ContentPackRegistry();
    const bool ownPack = registry->contains(contentPackId)
        && !registry->value(contentPackId).rootPath.isEmpty()
        && IsContentPackWritable(contentPackId, true);
    QString basePath = ownPack ? registry->value(contentPackId).rootPath : QString();
    if (!ownPack) {
        const QMessageBox::StandardButton answer = QMessageBox::warning(
            window, QObject::tr("External Content Pack"),
            QObject::tr("WARNING: The Quest Item you are trying to save belongs to an external "
                        "Content Pack.\nSaving will create a local copy in your active Content "
                        "Pack.\nAre you sure you want to save?"),
            QMessageBox::Save | QMessageBox::Cancel);
        if (answer != QMessageBox::Save)
            return false;
        basePath = activePath;
    }

    const Values values = readWidgets();
    const bool idChanged = values.id != itemId;
    if (idChanged) {
        const QString title = QObject::tr("ID Changed");
        const QMessageBox::StandardButton answer =
            QMessageBox::warning(window, title, QObject::tr("ID Changed, story view must refresh."),
                                 QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) {
            ui->idEdit->setText(itemId);
            return false;
        }
    }
    if (values.id.isEmpty()) {
        QMessageBox::warning(window, QObject::tr("Error"),
                             QObject::tr("Quest Items must have an identification."));
        return false;
    }
    if (!isUsableFileId(values.id)) {
        QMessageBox::warning(window, QObject::tr("Error"),
                             QObject::tr("Quest Item identifications cannot hold path "
                                         "separators."));
        return false;
    }

    // The message takes the form's values only once they are on disk.
    ruravor::ItemDef saved(*item);
    saved.set_id(ToStdString(values.id));
    saved.set_type(ruravor::ItemType_QuestItem);
    saved.set_sorting_group("Quest");
    ruravor::UIRep *uirep = saved.mutable_uirep();
    if (values.name.isEmpty())
        uirep->clear_name();
    else
        uirep->set_name(ToStdString(values.name));
    if (values.description.isEmpty())
        uirep->clear_description();
    else
        uirep->set_description(ToStdString(values.description));
    saved.set_credentials(values.credentials);
    if (values.closeupImagePath.isEmpty())
        saved.clear_closeupimage();
    else
        saved.mutable_closeupimage()->set_filename(ToStdString(values.closeupImagePath));
    if (values.closeupCaption.isEmpty())
        saved.clear_closeupcaption();
    else
        saved.set_closeupcaption(ToStdString(values.closeupCaption));

    const QString folder = QDir::cleanPath(basePath + QuestFolder);
    const bool binary = registry->value(activeId).binary;
    const QString extension = QStringLiteral(".item") + DataFileExtension(binary);
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + values.id + extension);
    if (QFileInfo(path).dir().path() != folder || !PathLiesInside(path, folder)) {
        QMessageBox::warning(window, QObject::tr("Error"),
                             QObject::tr("Quest Item identifications cannot hold path "
                                         "separators."));
        return false;
    }
    if (!QDir().mkpath(folder) || !SaveProtobufFile(saved, path, !binary)) {
        qDebug() << QStringLiteral("%1 failed to save!").arg(values.id);
        QMessageBox::warning(this, tr("Save Failed"),
                             tr("The Quest Item could not be saved to:\n%1").arg(path));
        return false;
    }

    // A rename takes the item's own file away once the new one is written; a copy from another
    // pack never touches the active pack's item of the old identifier.
    if (idChanged && ownPack && !fileId.isEmpty() && isUsableFileId(fileId)) {
        const QString previous = QDir::cleanPath(folder + QLatin1Char('/') + fileId + extension);
        if (previous != path && PathLiesInside(previous, folder) && QFileInfo(previous).isFile())
            RemoveFile(previous);
    }

    item->CopyFrom(saved);
    commitValues(values);
    fileId = values.id;

    if (ContentPack *model = window->getContentPack()) {
        const QModelIndex index = model->indexOfFullId(activeId + QStringLiteral("||") + itemId,
                                                       ruravor::ItemDef::descriptor());
        ContentPackItem *listed = model->itemFromIndex(index);
        if (listed && listed->ensureLoaded())
            listed->message->CopyFrom(*item);
    }
    if (itemIdChanged) {
        window->loadItemDefs();
        window->refreshStoryDataView();
    }
    return true;
}
