/*
 * Runs the properties dialog of a content pack from loading to saving. The static entry point gets
 * working copies of the project and story messages, from open documents where these are current
 * and otherwise from disk, and hands them to the dialog. Widget handlers write edits straight into
 * those copies and raise projectChanged or storyChanged. Story variables differ: the table model
 * holds their edits until applyVariablesToStory rebuilds the story's list after OK. The project is
 * saved and the pack reopened before the story is saved; references to renamed variables are
 * updated last.
 */
#include "projectpropertiesdialog.h"

#include "addproperty.h"
#include "closequestion.h"
#include "contentfile.h"
#include "contentpackdialoghooks.h"
#include "contentpackfiles.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "documentcontroller.h"
#include "editorcontext.h"
#include "fileoperations.h"
#include "packdocuments.h"
#include "packfiledocuments.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "storyvariabledelegate.h"
#include "stringconversion.h"
#include "ui_projectpropertiesdialog.h"
#include "windowhelpers.h"
#include "zip/unzip.h"

#include <algorithm>
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QStandardItemModel>

namespace {

// Shares its number with TypeCodeRole without a clash: this role is set on items of column 0, the
// type code on items of column 1.
const int OriginalNameRole = Qt::UserRole + 1;
const int TypeCodeRole = Qt::UserRole + 1;
// The type name of a variable whose type the table does not edit, kept for the write-back.
const int OriginalTypeRole = Qt::UserRole + 2;
const int StoryReferenceKind = 31;
// Passed to the add dialog. Anchored at both ends and at least one character long, so "act_2-done"
// matches while "act 2" and an empty name do not.
const char *const VariableNamePattern = "^[a-zA-Z0-9_\\-]+$";

// Stored under TypeCodeRole and compared with what AddProperty returns. QMetaType gives none of
// these the value 0, so a cell without a code, read as 0, matches no case.
enum TypeCode {
    BoolCode = QMetaType::Bool,
    IntCode = QMetaType::Int,
    FloatCode = QMetaType::Double,
    StringCode = QMetaType::QString
};

// A preview name is a plain file name in the pack's root; anything that could lead out of
// the pack counts as no preview.
bool isPlainFileName(const QString &name)
{
    // The name is stored without its extension, so "cover" passes and ".png" is added by the
    // caller, while "../cover" fails on the slash.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && std::none_of(name.cbegin(), name.cend(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Reads a plain file directly; for a path that points into an archive, the entry's bytes are
// unpacked and decoded from memory. Failure shows as a null image, which setPreviewImage tests
// for.
QImage loadImage(const QString &path)
{
    QString archive;
    QString entry;
    if (!LiesInsideArchive(path, &archive, &entry))
        return QImage(path);
    UnZip reader;
    if (reader.openArchive(archive) != UnZip::Ok)
        return QImage();
    return QImage::fromData(ReadFile(&reader, entry));
}

// archivePrefix is joined without a separator after it, so a non-empty prefix has to bring its own
// trailing slash: root "/packs/a" with prefix "a/" gives "/packs/a/a/data/stories".
QString storiesFolder(const ContentPackLocation &location)
{
    return location.rootPath + QLatin1Char('/') + location.archivePrefix
        + QLatin1String("data/stories");
}

// Separates a missing story from an unreadable one: the caller starts a new story for the first
// and refuses to open the dialog for the second. A zipped pack without an opened archive counts as
// having no story file, and so does a directory of that name.
bool storyFileExists(const ContentPackLocation &location, bool binary)
{
    const QString name = QLatin1String("data/stories/story.story") + DataFileExtension(binary);
    if (location.zipped)
        return location.zip && location.zip->contains(location.archivePrefix + name);
    return QFileInfo(location.rootPath + QLatin1Char('/') + name).isFile();
}

void warn(const QString &title, const QString &text)
{
    QMessageBox::warning(ContentPackDialogHooks::dialogParent(), title, text, QMessageBox::Ok);
}

} // namespace

// The two unique_ptrs own the messages and the dialog merely points at them, so the dialog must
// not use them once they are gone. An exit before the dialog is shown returns 0; afterwards the
// dialog's result is returned, except that cancelling the scene question turns it into Rejected.
int ProjectPropertiesDialog::editContentPackProperties(const QString &packId)
{
    if (packId.isEmpty())
        return 0;
    const ContentPackLocation location = ContentPackRegistry()->value(packId);
    // The pack's files as their documents hold them: the dialog's OK is one step of each.
    PackDocuments *documents = PackDocuments::instance();
    // Documents are opened here for folder packs; an archive is read through its location instead.
    if (!location.zipped)
        documents->openPack(packId);
    // What another program did to the files meanwhile is read first, as when the window comes
    // to the front; a document whose file no longer reads as it holds gives way to the file.
    DocumentController::instance()->checkFiles();
    // A document is used when it exists, its file is still there and no change on disk is pending.
    // Otherwise the file is read, so the dialog does not start from outdated content.
    const auto usable = [](const Document *document) {
        return document && QFileInfo(document->filePath()).isFile()
            && document->filesChangedOnDisk().isEmpty();
    };
    std::unique_ptr<ruravor::ProjectDef> project;
    // The null test inside usable has to come before packId() is read. The content is copied, so
    // edits that end in Cancel do not reach the document.
    if (usable(documents->project()) && documents->project()->packId() == packId)
        project = std::make_unique<ruravor::ProjectDef>(documents->project()->content());
    else
        project.reset(LoadProjectDef(location.projectFilePath, location));
    if (!project) {
        warn(tr("Unable to load Content Pack project file!"),
             tr("There was an issue when trying to load the project data file for this Content "
                "Pack."));
        return 0;
    }

    const QString folder = storiesFolder(location);
    // Story sources are tried in order: the open document of a folder pack, then the file, then a
    // new story. The last comes with a warning if the project claims a story, and silently if
    // has_story is false.
    std::unique_ptr<ruravor::StoryDef> story;
    const QString storyPath =
        folder + QLatin1String("/story.story") + DataFileExtension(location.binary);
    if (project->has_story() && usable(documents->story()) && !location.zipped) {
        story = std::make_unique<ruravor::StoryDef>(documents->story()->content());
    } else if (project->has_story() && storyFileExists(location, location.binary)) {
        story.reset(LoadStoryDef(storyPath, location));
        if (!story) {
            // Refusing here keeps the file as it is until it is mended.
            warn(tr("Unable to load story file!"),
                 tr("The story file %1 could not be read, so the Content Pack properties cannot "
                    "be edited until it is fixed.")
                     .arg(QDir::toNativeSeparators(storyPath)));
            return 0;
        }
    } else if (project->has_story()) {
        warn(tr("Story file not found"),
             tr("The story file %1 does not exist; a new story is started.")
                 .arg(QDir::toNativeSeparators(storyPath)));
    }
    // The dialog's handlers write to the story without testing for null, so even a data-only pack
    // needs one. Its id starts as the project's synopsis, the same link the title handler keeps.
    if (!story) {
        story = std::make_unique<ruravor::StoryDef>();
        story->set_id(project->synopsis());
    }
    // What the dialog starts from: a change another program makes meanwhile is asked about.
    const ruravor::ProjectDef projectRead(*project);
    // Both snapshots have to be taken before the dialog is built, because its constructor already
    // writes into the messages, for example the story id and the preview name.
    const ruravor::StoryDef storyRead(*story);

    auto *dialog = new ProjectPropertiesDialog(project.get(), story.get(),
                                               ContentPackDialogHooks::dialogParent());
    const int result = dialog->exec();
    const bool projectChanged = dialog->projectChanged;
    const bool storyChanged = dialog->storyChanged;
    if (result != QDialog::Accepted) {
        delete dialog;
        return result;
    }

    // A changed project opens the pack again, which replaces the scene: its unsaved work is
    // offered for saving first, and a cancel applies nothing of the dialog.
    if (projectChanged && !ContentPackDialogHooks::maybeSaveScene()) {
        // Rejected is returned although the user pressed OK, so the caller sees that nothing was
        // applied.
        delete dialog;
        return QDialog::Rejected;
    }
    QWidget *parent = ContentPackDialogHooks::dialogParent();
    // Tested ahead of both saves, so neither message is written without a project document. The
    // result is passed on unchanged, which means Accepted does not prove that something was saved.
    if ((projectChanged || storyChanged) && !documents->project()) {
        warn(tr("Content Pack not saved"),
             tr("%1 is an archive: its project and story files cannot be changed.")
                 .arg(QDir::toNativeSeparators(location.rootPath)));
        delete dialog;
        return result;
    }
    if (projectChanged) {
        // The picture is copied before the project is saved and reopened, so the pack already has
        // the file by then. A failed copy has shown its own warning and does not stop the project
        // from being saved.
        dialog->savePreviewImage();
        // A failure was told in the one failed-save box; nothing else is saved then.
        if (!documents->saveProject(*project, tr("Change Content Pack Properties"), parent,
                                    &projectRead)) {
            delete dialog;
            return result;
        }
        // The dialog and both messages have to outlive this call, since the story step below still
        // reads them.
        ContentPackDialogHooks::reopenContentPack(location.rootPath, location.zipped);
    }

    // A pack switched to data only keeps its story file on disk, unused.
    if (storyChanged && project->has_story()) {
        // Removals and edits made in the table are not in the message until this call, so it has
        // to run before saveStory.
        dialog->applyVariablesToStory();
        if (documents->saveStory(*story, tr("Change Story"), parent, &storyRead)) {
            // release() gives up ownership, so the story pointer is null from here on and must not
            // be used again. References are renamed only after a successful save, and in edit
            // order: with the pairs (hp, health) and (health, life), a reference to hp first
            // becomes health and then life.
            ContentPackDialogHooks::setActiveStory(story.release());
            for (const QStringList &rename : std::as_const(dialog->variableRenames))
                ContentPackDialogHooks::renameReferences(StoryReferenceKind, rename.at(0),
                                                         rename.at(1));
            dialog->variableRenames.clear();
        }
    }
    delete dialog;
    return result;
}

// Keeps both raw pointers without taking ownership; the caller must keep the messages alive as
// long as the dialog uses them. They are modified from here on, as populateFields already writes
// to them.
ProjectPropertiesDialog::ProjectPropertiesDialog(ruravor::ProjectDef *project,
                                                 ruravor::StoryDef *story, QWidget *parent)
    : QDialog(parent)
    , project(project)
    , ui(new Ui::ProjectPropertiesDialog)
    , story(story)
{
    // The generated setup also connects the slots named on_<object>_<signal>. Filling the widgets
    // in populateFields therefore runs the handlers, which is why the change flags are reset at
    // its end.
    ui->setupUi(this);
    populateFields();
}

// Frees the form's wrapper object. The project and story messages belong to the caller and are
// left alone.
ProjectPropertiesDialog::~ProjectPropertiesDialog()
{
    delete ui;
}

// Copies the messages into the widgets. Most setters here trigger the handler of their widget,
// which writes the value back and raises a flag, so values needed later are read before the setter
// that could overwrite them.
void ProjectPropertiesDialog::populateFields()
{
    ui->projectIDLabel->setText(FromStdString(project->project_id()));
    ui->projectBox0Name->setText(FromStdString(project->project_name()));
    ui->projectBox1Author->setText(FromStdString(project->author_name()));
    ui->projectBox2Version->setText(FromStdString(project->project_version()));
    {
        // A stored title longer than a typed one may be is shown whole, and kept as it is: the
        // limit holds for what is typed. As the title's handler would, it names the story.
        const QString synopsis = FromStdString(project->synopsis());
        // Blocked until the end of this scope, so that filling the box does not write the synopsis
        // back through the handler. The handler's other effect, the story id, is set by hand
        // below.
        const QSignalBlocker blocker(ui->projectBox3Synopsis);
        // Raised before setText, since QLineEdit cuts text beyond its limit. With a limit of 64, a
        // stored title of 90 characters lifts it to 90, while one of 20 leaves it at 64.
        ui->projectBox3Synopsis->setMaxLength(
            std::max(ui->projectBox3Synopsis->maxLength(), int(synopsis.size())));
        ui->projectBox3Synopsis->setText(synopsis);
        if (!synopsis.isEmpty())
            story->set_id(project->synopsis());
    }

    // Read before setPreviewImage runs, because that call replaces the stored name with "preview".
    const QString previewName = FromStdString(project->preview_image());
    if (project->has_preview_image() && isPlainFileName(previewName)) {
        existingPreviewPath = EditorContext::instance()->activeProjectPath() + QLatin1Char('/')
            + previewName + QLatin1String(".png");
        setPreviewImage(existingPreviewPath);
    } else {
        on_imageClearBtn_clicked();
    }

    populateStartScenes();

    const bool hasStory = project->has_story();
    ui->storyTypeCheckBox->setChecked(!hasStory);
    // Set directly as well as in the checkbox handler: setChecked sends no signal when the box
    // already has that state, and the frame would then keep its old setting.
    ui->storyDataFrame->setEnabled(hasStory);

    if (story->has_startscene())
        ui->startSceneComboBox->setCurrentIndex(ui->startSceneComboBox->findText(
            FromStdString(story->startscene()), Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (story->has_description())
        ui->descriptionBox->setPlainText(FromStdString(story->description()));
    ui->fallbackCharacterCheckBox->setChecked(story->allowfallbackcharacter());
    ui->chargenCheckBox->setChecked(story->allowcharactergen());
    ui->importCharCheckBox->setChecked(story->allowcharacterimport());
    ui->defaultEquipmentCheckBox->setChecked(story->usedefaultequipment());
    ui->karmaSpinBox->setValue(story->storykarmalevel());
    ui->resaleSpinBox->setValue(story->resalepercent());
    const std::pair<QCheckBox *, QSpinBox *> apWidgets[] = {
        { ui->ap3CheckBox, ui->ap3SpinBox },
        { ui->ap4CheckBox, ui->ap4SpinBox },
    };
    // A level above 0 means the upgrade is in use: 5 gives a ticked box with 5 beside it. With 0
    // or -1 the box is cleared and the spin box is disabled by hand, since an already clear box
    // sends no toggled signal.
    const int apLevels[] = { story->upgradetothreeaplevel(), story->upgradetofouraplevel() };
    for (int i = 0; i < 2; ++i) {
        if (apLevels[i] > 0) {
            apWidgets[i].second->setValue(apLevels[i]);
            apWidgets[i].first->setChecked(true);
        } else {
            apWidgets[i].first->setChecked(false);
            apWidgets[i].second->setEnabled(false);
        }
    }
    // These are called explicitly because the setChecked calls above run the handlers only where
    // the state really changed; dependent widgets would otherwise keep the form's initial state.
    updateImportCharacterCheckbox();
    updateFallbackCharacterCheckbox();
    updateDefaultEquipmentCheckbox();
    updateUseCrewVariantCheckbox();

    variableRenames.clear();
    buildVariablesTable();

    // Comes after the frame was enabled according to has_story, so that read_only has the last
    // word.
    if (project->read_only()) {
        ui->infoFrame->setEnabled(false);
        ui->storyDataFrame->setEnabled(false);
    }

    updateAllowDeadRunnersCheckBox();
    updateShowConvoActorCheckBoxCheckBox();
    updateIsStoryPersistentCheckBox();

    // Has to stay last: the handlers run by the filling above have raised these flags. Left set,
    // they would make Cancel ask about discarding and OK save a pack that nobody edited.
    projectChanged = false;
    storyChanged = false;
}

// Remembers the source and shows it; the file itself is copied by savePreviewImage after OK. The
// stored name becomes "preview" whatever the source is called: a pack naming "cover" is shown from
// cover.png, and the next project save copies that picture to preview.png.
void ProjectPropertiesDialog::setPreviewImage(const QString &path)
{
    previewSource = path;
    project->set_preview_image("preview");
    const QImage image = loadImage(path);
    QPixmap pixmap;
    // An image that could not be read leaves the pixmap empty, which clears the label instead of
    // showing the previous picture. Scaling keeps the proportions: 400x200 in a 100x100 label
    // becomes 100x50.
    if (!image.isNull())
        pixmap = QPixmap::fromImage(image).scaled(ui->previewImage->size(), Qt::KeepAspectRatio,
                                                  Qt::FastTransformation);
    ui->previewImage->setPixmap(pixmap);
    projectChanged = true;
}

// True also covers the cases with nothing to copy: no source, or a source that already is the
// target. Resolving both paths catches the same file reached by another spelling, which would
// otherwise be copied onto itself.
bool ProjectPropertiesDialog::savePreviewImage()
{
    const QString target =
        EditorContext::instance()->activeProjectPath() + QLatin1String("/preview.png");
    // The pack's own preview under any spelling is left alone.
    if (previewSource.isEmpty() || previewSource == target
        || ResolvedPath(QFileInfo(previewSource).absoluteFilePath()) == ResolvedPath(target))
        return true;
    if (ReplaceWithCopy(previewSource, target))
        return true;
    warn(tr("Preview image not saved"),
         tr("The preview image could not be copied to %1; the previous preview was kept.")
             .arg(QDir::toNativeSeparators(target)));
    return false;
}

// QDialog sends Cancel, Escape and closing the window through here, so one question covers them
// all. Returning without calling the base class keeps the dialog open with its edits.
void ProjectPropertiesDialog::done(int result)
{
    if (result == QDialog::Rejected && (projectChanged || storyChanged)) {
        // A second Cancel while the question is open (a double click) asks nothing again.
        const CloseQuestion question(this);
        if (!question.mayAsk() || !ConfirmDiscard(ContentPackDialogHooks::dialogParent()))
            return;
    }
    QDialog::done(result);
}

// --- Content-pack fields ---

void ProjectPropertiesDialog::on_projectBox0Name_textChanged(const QString &text)
{
    // Typed text goes straight into the working message; it reaches the pack's document when OK is
    // followed by saveProject.
    project->set_project_name(ToStdString(text));
    projectChanged = true;
}

void ProjectPropertiesDialog::on_projectBox1Author_textChanged(const QString &text)
{
    project->set_author_name(ToStdString(text));
    projectChanged = true;
}

void ProjectPropertiesDialog::on_projectBox2Version_textChanged(const QString &text)
{
    project->set_project_version(ToStdString(text));
    projectChanged = true;
}

// The title is also the story's id, so one edit changes both messages and both flags are raised.
void ProjectPropertiesDialog::on_projectBox3Synopsis_textChanged(const QString &text)
{
    project->set_synopsis(ToStdString(text));
    story->set_id(project->synopsis());
    projectChanged = true;
    storyChanged = true;
}

// The box means "no story", hence the inversion. Ticking it raises storyChanged too, but the
// caller also requires has_story before saving a story, so the switch to data only saves just the
// project.
void ProjectPropertiesDialog::on_storyTypeCheckBox_stateChanged(int state)
{
    const bool hasStory = state != Qt::Checked;
    project->set_has_story(hasStory);
    ui->storyDataFrame->setEnabled(hasStory);
    projectChanged = true;
    storyChanged = true;
}

void ProjectPropertiesDialog::on_imageSelectBtn_clicked()
{
    const QString chosen = ContentPackDialogHooks::pickFile(
        this, tr("Select a Preview Image"),
        EditorContext::instance()->activeProjectPath() + QLatin1String("/preview.png"),
        tr("PNG File (*.png)"));
    // An empty path means nothing was picked, and the current preview stays.
    if (!chosen.isEmpty())
        setPreviewImage(chosen);
}

// Clearing means falling back to the default picture, not to none. populateFields calls this as
// well when a pack has no usable preview; the default picture is then the source that
// savePreviewImage copies at the next project save.
void ProjectPropertiesDialog::on_imageClearBtn_clicked()
{
    setPreviewImage(
        ProjectFileIndex::instance()->getProjectFile(QStringLiteral("userDefault.png")).path);
}

// --- Story variables ---

void ProjectPropertiesDialog::buildVariablesTable()
{
    // Each row gets three items: the name, the value and a lower-case copy of the name that serves
    // as sort key. The headers name two columns because the third is hidden below.
    variablesModel = new QStandardItemModel(this);
    variablesModel->setHorizontalHeaderLabels({ tr("Variable Name"), tr("Value") });
    ui->variablesTable->setModel(variablesModel);
    ui->variablesTable->setItemDelegate(new StoryVariableDelegate(ui->variablesTable));
    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(ui->variablesTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ProjectPropertiesDialog::slot_VariableSelectionChanged);
    for (const ruravor::TsParam &param : story->variables())
        addVariableRow(param);
    // Sorting by the lower-case key puts "alpha" before "Beta"; the names themselves would compare
    // by case and put "Beta" first.
    variablesModel->sort(2);
    ui->variablesTable->hideColumn(2);
    // Connected once the stored rows are in place, so loading them cannot count as an edit.
    connect(variablesModel, &QStandardItemModel::itemChanged, this,
            &ProjectPropertiesDialog::variableDataChanged);
}

// The type name decides which value field is read and which code the cell keeps for the
// write-back. A type outside the four gets a blank cell that cannot be edited, with its type name
// kept in place of a code.
void ProjectPropertiesDialog::addVariableRow(const ruravor::TsParam &param)
{
    const QString name = FromStdString(param.name());
    auto *nameItem = new QStandardItem(name);
    nameItem->setData(name, OriginalNameRole);

    auto *valueItem = new QStandardItem;
    const std::string &type = param.typename_();
    const ruravor::TsVariant &value = param.defaultvalue();
    if (type == "bool") {
        valueItem->setData(value.bool_value(), Qt::DisplayRole);
        valueItem->setData(int(BoolCode), TypeCodeRole);
    } else if (type == "int") {
        valueItem->setData(int(value.int_value()), Qt::DisplayRole);
        valueItem->setData(int(IntCode), TypeCodeRole);
    } else if (type == "float") {
        valueItem->setData(value.float_value(), Qt::DisplayRole);
        valueItem->setData(int(FloatCode), TypeCodeRole);
    } else if (type == "string") {
        valueItem->setData(FromStdString(value.string_value()), Qt::DisplayRole);
        valueItem->setData(int(StringCode), TypeCodeRole);
    } else {
        valueItem->setEditable(false);
        valueItem->setData(FromStdString(type), OriginalTypeRole);
    }

    auto *sortItem = new QStandardItem(name.toLower());
    variablesModel->appendRow({ nameItem, valueItem, sortItem });
}

// Rebuilds the list from the table instead of patching it, so removals, renames and value edits
// need no tracking of their own. The story's variables end up in the table's sorted order.
void ProjectPropertiesDialog::applyVariablesToStory()
{
    story->clear_variables();
    for (int row = 0; row < variablesModel->rowCount(); ++row) {
        const QStandardItem *valueItem = variablesModel->item(row, 1);
        const QString name = variablesModel->item(row, 0)->text();
        // A cell without a type code yields 0 here and falls through to the default case.
        const int code = valueItem->data(TypeCodeRole).toInt();
        const QVariant value = valueItem->data(Qt::DisplayRole);

        ruravor::TsParam *param = story->add_variables();
        param->set_name(ToStdString(name));
        ruravor::TsVariant *defaultValue = param->mutable_defaultvalue();
        defaultValue->Clear();
        // Each default value carries a reference to its own variable, with the same name and type
        // and story scope. The pointer is used again after a value field is set, so the reference
        // and the values must be separate fields, not members of one oneof.
        ruravor::TsVariableRef *reference = defaultValue->mutable_variableref_value();
        reference->set_name(ToStdString(name));
        reference->set_scope(ruravor::TsVariableScope_Story);
        switch (code) {
        case BoolCode:
            param->set_typename_("bool");
            defaultValue->set_bool_value(value.toBool());
            reference->set_typename_("bool");
            break;
        case IntCode:
            param->set_typename_("int");
            defaultValue->set_int_value(value.toInt());
            reference->set_typename_("int");
            break;
        case FloatCode:
            param->set_typename_("float");
            defaultValue->set_float_value(value.toFloat());
            reference->set_typename_("float");
            break;
        case StringCode:
            param->set_typename_("string");
            defaultValue->set_string_value(ToStdString(value.toString()));
            reference->set_typename_("string");
            break;
        default:
            // The type name is required: a type the table does not edit keeps its own, or
            // the story could never be saved again.
            param->set_typename_(ToStdString(valueItem->data(OriginalTypeRole).toString()));
            break;
        }
    }
}

void ProjectPropertiesDialog::on_addVariableBtn_clicked()
{
    auto *dialog = new AddProperty(this, QLatin1String(VariableNamePattern));
    if (dialog->exec() != QDialog::Accepted) {
        delete dialog;
        return;
    }
    // Name and type are read before the dialog is deleted, as they come from it.
    const std::string name = ToStdString(dialog->getPropertyName());
    const int code = dialog->getPropertyType();
    delete dialog;

    // addVariableRow takes a message, so the variable is first added to the story. This does not
    // duplicate it on saving, because applyVariablesToStory clears the list and rebuilds it from
    // the table.
    ruravor::TsParam *param = story->add_variables();
    param->set_name(name);
    ruravor::TsVariant *defaultValue = param->mutable_defaultvalue();
    defaultValue->Clear();
    defaultValue->mutable_variableref_value()->set_name(name);
    defaultValue->mutable_variableref_value()->set_scope(ruravor::TsVariableScope_Story);
    switch (code) {
    case BoolCode:
        param->set_typename_("bool");
        defaultValue->set_bool_value(false);
        break;
    case IntCode:
        param->set_typename_("int");
        defaultValue->set_int_value(0);
        break;
    case FloatCode:
        param->set_typename_("float");
        defaultValue->set_float_value(0);
        break;
    case StringCode:
        param->set_typename_("string");
        defaultValue->set_string_value(std::string());
        break;
    default:
        break;
    }

    // Keeps variableDataChanged from treating the dialog's own insertion and sorting as a user's
    // edit.
    updatingVariables = true;
    addVariableRow(*param);
    variablesModel->sort(2);
    updatingVariables = false;
    storyChanged = true;
}

// Takes the row out of the table; the story message follows when applyVariablesToStory rebuilds
// it. If several rows are selected, the one holding the first selected index goes.
void ProjectPropertiesDialog::on_removeVariableBtn_clicked()
{
    // The selection itself, not a row number remembered before the last re-sort.
    const QModelIndexList selected = ui->variablesTable->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    if (row < 0 || row >= variablesModel->rowCount())
        return;
    variablesModel->removeRow(row);
    selectedVariableRow = -1;
    // Raised by hand, since removing a row does not send the itemChanged signal that marks other
    // table edits.
    storyChanged = true;
}

void ProjectPropertiesDialog::slot_VariableSelectionChanged(const QItemSelection &selected,
                                                            const QItemSelection &)
{
    if (!selected.indexes().isEmpty())
        selectedVariableRow = selected.indexes().first().row();
}

// Runs for changes in the table's items. A change outside the name column just marks the story;
// one in the name column is a rename, which also has to update the sort key and be recorded for
// the references elsewhere.
void ProjectPropertiesDialog::variableDataChanged(QStandardItem *item)
{
    if (updatingVariables || !item || item->row() < 0)
        return;
    if (item->column() != 0) {
        storyChanged = true;
        return;
    }
    const QString oldName = item->data(OriginalNameRole).toString();
    const QString newName = item->text();
    // itemChanged also reports data other than the text, so an unchanged name must not be recorded
    // as a rename.
    if (oldName == newName)
        return;
    // The two writes below send itemChanged again and would re-enter this method. The sort key is
    // looked up and updated before sorting, because sorting can move the item to another row.
    updatingVariables = true;
    if (QStandardItem *sortItem = variablesModel->item(item->row(), 2))
        sortItem->setText(newName.toLower());
    // The next rename of this row starts from this name, so the pairs chain.
    item->setData(newName, OriginalNameRole);
    variableRenames.append({ oldName, newName });
    variablesModel->sort(2);
    updatingVariables = false;
    storyChanged = true;
}

// --- Story settings ---

void ProjectPropertiesDialog::populateStartScenes()
{
    // Read before addItems: filling an empty combo box selects its first entry, and the handler
    // then writes that entry to the story. With scenes "a" and "b" and "b" remembered, the story
    // briefly holds "a" until the selection below puts "b" back.
    const QString remembered = FromStdString(story->startscene());
    const QString activeId = EditorContext::instance()->activeProjectId();
    const QMap<QString, ProjectFile> files =
        GetContentPackFiles(QStringLiteral("/data/scenes"), QStringLiteral("*.qvt.*"), false);
    QStringList names;
    for (const ProjectFile &file : files) {
        // The listing can contain scenes of other packs; those of the active project alone are
        // offered.
        if (file.packId != activeId)
            continue;
        // The whole name before ".qvt", as the story names its start scene.
        names.append(ContentPackItem::fileIdentifier(QFileInfo(file.path).fileName()));
    }
    names.sort(Qt::CaseSensitive);
    ui->startSceneComboBox->addItems(names);
    if (!remembered.isEmpty())
        ui->startSceneComboBox->setCurrentIndex(ui->startSceneComboBox->findText(
            remembered, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Two endings are cut in turn, first the storage one and then the type's: "guard.ch_inst.bytes"
// becomes "guard.ch_inst" and then "guard". Callers test the result with isNull to recognise a
// cancelled pick.
QString ProjectPropertiesDialog::pickContentFile(const QString &caption, const QString &filter,
                                                 const QString &typeSuffix, const QString &current)
{
    const ProjectFile file = ContentPackDialogHooks::pickContentFile(
        this, caption, QStringLiteral("/data/chars"), filter, current);
    if (file.path.isEmpty())
        return QString();
    // The whole name before the type's suffix: a suffix-like text inside it stays.
    QString name = QFileInfo(file.path).fileName();
    for (const QString &suffix : { QStringLiteral(".txt"), QStringLiteral(".bytes") })
        if (name.endsWith(suffix, Qt::CaseInsensitive)) {
            name.chop(suffix.size());
            // At most one storage ending is removed: "x.bytes.txt" loses ".txt" and keeps
            // ".bytes".
            break;
        }
    if (name.endsWith(typeSuffix, Qt::CaseInsensitive))
        name.chop(typeSuffix.size());
    return name;
}

// Shared by the initial filling and the toggle handler. The stored equipment setting is shown when
// importing is on; with importing off the dependent box is disabled and keeps what it last showed.
void ProjectPropertiesDialog::updateImportCharacterCheckbox()
{
    const bool checked = ui->importCharCheckBox->isChecked();
    ui->allowImportEquipCheckBox->setEnabled(checked);
    if (checked)
        ui->allowImportEquipCheckBox->setChecked(story->allowimportedequipment());
}

// Switching the option off leaves the stored name in the story, so switching it on again brings
// the same name back into the box.
void ProjectPropertiesDialog::updateFallbackCharacterCheckbox()
{
    const bool checked = ui->fallbackCharacterCheckBox->isChecked();
    ui->fallbackCharBtn->setEnabled(checked);
    ui->fallbackCharBox->setEnabled(checked);
    if (checked && story->has_fallbackcharactername())
        ui->fallbackCharBox->setText(FromStdString(story->fallbackcharactername()));
}

void ProjectPropertiesDialog::updateDefaultEquipmentCheckbox()
{
    const bool checked = ui->defaultEquipmentCheckBox->isChecked();
    ui->defaultEquipmentBtn->setEnabled(checked);
    ui->defaultEquipmentBox->setEnabled(checked);
    if (checked && story->has_defaultcharacterequipment())
        ui->defaultEquipmentBox->setText(FromStdString(story->defaultcharacterequipment()));
}

void ProjectPropertiesDialog::on_descriptionBox_textChanged()
{
    story->set_description(ToStdString(ui->descriptionBox->toPlainText()));
    storyChanged = true;
}

void ProjectPropertiesDialog::on_startSceneComboBox_currentIndexChanged(int index)
{
    // With no entry selected the index is -1 and itemText gives an empty text, which is stored as
    // an empty start scene.
    story->set_startscene(ToStdString(ui->startSceneComboBox->itemText(index)));
    storyChanged = true;
}

void ProjectPropertiesDialog::on_fallbackCharBtn_clicked()
{
    const QString name =
        pickContentFile(tr("Select Character"), QStringLiteral("*.ch_inst*"),
                        QStringLiteral(".ch_inst"), FromStdString(story->fallbackcharactername()));
    if (name.isNull())
        return;
    ui->fallbackCharBox->setText(name);
    // No slot of this dialog listens to the text box, so the name has to be written to the story
    // here as well as shown.
    story->set_fallbackcharactername(ToStdString(name));
    storyChanged = true;
}

void ProjectPropertiesDialog::on_fallbackCharacterCheckBox_toggled(bool checked)
{
    updateFallbackCharacterCheckbox();
    story->set_allowfallbackcharacter(checked);
    storyChanged = true;
}

void ProjectPropertiesDialog::on_chargenCheckBox_toggled(bool checked)
{
    story->set_allowcharactergen(checked);
    storyChanged = true;
}

void ProjectPropertiesDialog::on_importCharCheckBox_toggled(bool checked)
{
    updateImportCharacterCheckbox();
    story->set_allowcharacterimport(checked);
    storyChanged = true;
}

void ProjectPropertiesDialog::on_allowImportEquipCheckBox_toggled(bool checked)
{
    story->set_allowimportedequipment(checked);
    storyChanged = true;
}

void ProjectPropertiesDialog::on_defaultEquipmentCheckBox_toggled(bool checked)
{
    updateDefaultEquipmentCheckbox();
    story->set_usedefaultequipment(checked);
    storyChanged = true;
}

void ProjectPropertiesDialog::on_defaultEquipmentBtn_clicked()
{
    const QString name = pickContentFile(tr("Select Equipment Sheet"), QStringLiteral("*.eq_sht*"),
                                         QStringLiteral(".eq_sht"),
                                         FromStdString(story->defaultcharacterequipment()));
    if (name.isNull())
        return;
    ui->defaultEquipmentBox->setText(name);
    // Stored explicitly for the same reason as the fallback character: showing the name does not
    // write it to the story.
    story->set_defaultcharacterequipment(ToStdString(name));
    storyChanged = true;
}

void ProjectPropertiesDialog::on_karmaSpinBox_valueChanged(int value)
{
    story->set_storykarmalevel(value);
    storyChanged = true;
}

void ProjectPropertiesDialog::on_resaleSpinBox_valueChanged(int value)
{
    story->set_resalepercent(value);
    storyChanged = true;
}

void ProjectPropertiesDialog::on_ap3SpinBox_valueChanged(int value)
{
    story->set_upgradetothreeaplevel(value);
    storyChanged = true;
}

void ProjectPropertiesDialog::on_ap4SpinBox_valueChanged(int value)
{
    story->set_upgradetofouraplevel(value);
    storyChanged = true;
}

void ProjectPropertiesDialog::on_ap3CheckBox_toggled(bool checked)
{
    ui->ap3SpinBox->setEnabled(checked);
    // -1 stands for "off" and fails the "above 0" test in populateFields. The spin box keeps its
    // number meanwhile: with 4 in it, ticking stores 4, clearing stores -1 and ticking again
    // stores 4.
    story->set_upgradetothreeaplevel(checked ? ui->ap3SpinBox->value() : -1);
    storyChanged = true;
}

void ProjectPropertiesDialog::on_ap4CheckBox_toggled(bool checked)
{
    ui->ap4SpinBox->setEnabled(checked);
    story->set_upgradetofouraplevel(checked ? ui->ap4SpinBox->value() : -1);
    storyChanged = true;
}

void ProjectPropertiesDialog::updateAllowDeadRunnersCheckBox()
{
    ui->allowDeadRunnersCheckBox->setChecked(story->allow_killed_runners_on_hiring());
}

void ProjectPropertiesDialog::on_allowDeadRunnersCheckBox_toggled(bool checked)
{
    story->set_allow_killed_runners_on_hiring(checked);
    storyChanged = true;
}

void ProjectPropertiesDialog::updateShowConvoActorCheckBoxCheckBox()
{
    ui->showConvoActorCheckBox->setChecked(story->show_conversation_triggering_actor());
}

void ProjectPropertiesDialog::on_showConvoActorCheckBox_toggled(bool checked)
{
    story->set_show_conversation_triggering_actor(checked);
    storyChanged = true;
}

void ProjectPropertiesDialog::updateIsStoryPersistentCheckBox()
{
    // The setting is not offered to the user, but its box is still filled; a handler run by that
    // writes the same value back, so the stored setting survives.
    ui->isStoryPersistentCheckBox->hide();
    ui->isStoryPersistentCheckBox->setChecked(story->is_persistant());
}

void ProjectPropertiesDialog::on_isStoryPersistentCheckBox_toggled(bool checked)
{
    story->set_is_persistant(checked);
    storyChanged = true;
}

void ProjectPropertiesDialog::updateUseCrewVariantCheckbox()
{
    const bool useCrew = story->use_crew_advancement();
    ui->crewCheckBox->setChecked(useCrew);
    ui->crewButton->setEnabled(useCrew);
    ui->crewAdvancementLineEdit->setEnabled(useCrew);
    ui->crewAdvancementSpinBox->setEnabled(useCrew);
    // The variable name and its minimum are loaded together, and only if crew advancement is on
    // and a name is stored; otherwise both fields keep what the form gave them.
    if (useCrew && story->has_crew_advancement_variable()) {
        ui->crewAdvancementLineEdit->setText(FromStdString(story->crew_advancement_variable()));
        ui->crewAdvancementSpinBox->setValue(story->crew_advancement_min_val());
    }
}

void ProjectPropertiesDialog::on_crewButton_clicked()
{
    // The hook gets the story message itself, and its true result is what marks the story for
    // saving.
    if (ContentPackDialogHooks::editCrew(this, story))
        storyChanged = true;
}

void ProjectPropertiesDialog::on_crewCheckBox_toggled(bool checked)
{
    story->set_use_crew_advancement(checked);
    ui->crewButton->setEnabled(checked);
    ui->crewAdvancementLineEdit->setEnabled(checked);
    ui->crewAdvancementSpinBox->setEnabled(checked);
    storyChanged = true;
}

void ProjectPropertiesDialog::on_crewAdvancementLineEdit_textChanged(const QString &text)
{
    story->set_crew_advancement_variable(ToStdString(text));
    storyChanged = true;
}

void ProjectPropertiesDialog::on_crewAdvancementSpinBox_valueChanged(int value)
{
    story->set_crew_advancement_min_val(value);
    storyChanged = true;
}
