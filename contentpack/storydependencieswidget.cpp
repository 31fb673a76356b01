/*
 * Fills a table with one row per pack, lets the user tick and reorder rows, and turns the included
 * rows into package references for the project. setProject has to run before refresh, since it
 * loads the required ids and stored dependencies that the rows are built from. A changed tick is
 * recorded under the pack's id and queues a full rebuild, because one choice can lock or release
 * other packs. applyDependencies then reads the table itself, so rows moved by hand count, and
 * saveDependenciesToActiveProject writes what it collected.
 */
#include "storydependencieswidget.h"

#include "contentfile.h"
#include "contentpackdependencies.h"
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "contentpackvalidation.h"
#include "editorcontext.h"
#include "objectid.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_storydependencieswidget.h"

#include <memory>

#include <QDebug>
#include <QTableWidgetItem>

namespace {

// The name item carries the pack's id and version under these roles, so code that works on the
// table needs no PackRow.
const int IdRole = Qt::UserRole + 1;
const int VersionRole = Qt::UserRole + 2;

bool isBasePack(const QTableWidgetItem *item)
{
    // The null test covers an empty cell, for which QTableWidget::item returns null.
    return item && item->data(IdRole).toString() == BaseContentPackId;
}

} // namespace

StoryDependenciesWidget::StoryDependenciesWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::StoryDependenciesWidget)
{
    ui->setupUi(this);
    // itemClicked fires for clicks that change no box too, so the handler compares states before
    // it acts.
    connect(ui->storyDependenciesTable, &QTableWidget::itemClicked, this,
            &StoryDependenciesWidget::handleTableItemChecked);
}

StoryDependenciesWidget::~StoryDependenciesWidget()
{
    clearPackageRefs();
    delete ui;
}

void StoryDependenciesWidget::setProject(bool hideCurrentDataFrame, ruravor::ProjectDef *project)
{
    // These lists describe one project. Clearing them before the early return below keeps entries
    // of an earlier project out when the new one is null.
    requiredPackIds.clear();
    projectDependencyIds.clear();
    storedDependencies.clear();
    if (hideCurrentDataFrame)
        ui->currentDataFrame->hide();
    this->project = project;

    if (project)
        requiredPackIds = GetRequiredContentPackIds(true);
    // The base pack is locked in even when there is no project or the required ids do not name it.
    if (!requiredPackIds.contains(BaseContentPackId))
        requiredPackIds.prepend(BaseContentPackId);
    if (!project)
        return;

    ui->thisProjectNameLbl->setText(FromStdString(project->project_name()));
    ui->thisProjectSynopsisLbl->setText(FromStdString(project->synopsis()));
    ui->thisProjectPathLbl->setText(EditorContext::instance()->activeProjectPath());
    for (const ruravor::PackageRef &dependency : project->content_pack_dependencies()) {
        PackRow row;
        row.id = FromStdString(dependency.package_id());
        row.name = FromStdString(dependency.package_name());
        row.version = FromStdString(dependency.package_version());
        row.synopsis = FromStdString(dependency.package_description());
        // Assumed until refresh finds a loaded pack with the same id; this row is then left out in
        // favour of that pack's own.
        row.missing = true;
        projectDependencyIds.append(row.id);
        storedDependencies.append(row);
    }
}

bool StoryDependenciesWidget::refresh(bool fromCheckStates)
{
    QTableWidget *table = ui->storyDependenciesTable;
    // The constructor or the previous refresh has connected this signal. Without this disconnect,
    // the connect at the end would add a second connection and the handler would run twice per
    // click.
    disconnect(table, &QTableWidget::itemClicked, this,
               &StoryDependenciesWidget::handleTableItemChecked);
    // The keys are item pointers, which setRowCount(0) is about to delete. packCheckStates is
    // keyed by pack id instead and has to survive, since a rebuild from check states reads it.
    itemCheckStates.clear();
    table->setRowCount(0);

    const QString ownId = project ? FromStdString(project->project_id()) : QString();
    QStringList visited;
    QStringList dependencies = GetProjectDependencies(project, visited);
    if (fromCheckStates)
        dependencies.clear();

    // The registry is ordered by pack id, so the rows come out the same in every run.
    QList<PackRow> rows;
    // The loop runs over a copy, so a change to the registry while project files load cannot
    // disturb it.
    const ContentPackRegistryTable registry = *ContentPackRegistry();
    for (const ContentPackLocation &location : registry) {
        const std::unique_ptr<ruravor::ProjectDef> def(
            LoadProjectDef(location.projectFilePath, location));
        // A pack whose project file does not load gets no row here. If the project depends on it,
        // it still appears below through its stored reference.
        if (!def)
            continue;
        PackRow row;
        row.id = FromStdString(def->project_id());
        row.name = FromStdString(def->project_name());
        row.version = FromStdString(def->project_version());
        row.synopsis = FromStdString(def->synopsis());
        row.path = registry.value(row.id).rootPath;
        row.hasStory = def->has_has_story();
        rows.append(row);
        // value() gives false for a pack that has not been recorded yet, so a newly found pack
        // starts unticked.
        if (fromCheckStates && packCheckStates.value(row.id))
            dependencies.append(row.id);
    }
    // A dependency no registered pack provides keeps a row of its own, from what the project
    // file says of it.
    for (const PackRow &missing : std::as_const(storedDependencies)) {
        // The search also covers rows appended by earlier rounds of this loop, so an id stored
        // twice gets one row.
        const bool known = std::any_of(rows.cbegin(), rows.cend(),
                                       [&](const PackRow &row) { return row.id == missing.id; });
        if (known)
            continue;
        rows.append(missing);
        if (fromCheckStates && packCheckStates.value(missing.id))
            dependencies.append(missing.id);
    }
    // The ticked ids were gathered in registry order, with the unprovided ones last. The order
    // GetDependencies returns is the one the rows take below.
    if (fromCheckStates)
        dependencies = GetDependencies(dependencies, QStringList());

    // Each dependency is asked on its own what it needs, and whatever comes back besides itself is
    // implied. If the list is A, B and asking for A returns B and A, then B is locked while A
    // stays optional, unless another entry needs A. Required packs are left out because they are
    // locked already.
    impliedPackIds.clear();
    for (const QString &dependency : std::as_const(dependencies)) {
        const QStringList needed = GetDependencies({ dependency }, QStringList());
        for (const QString &id : needed) {
            if (id != dependency && !requiredPackIds.contains(id) && !impliedPackIds.contains(id))
                impliedPackIds.append(id);
        }
    }

    // A pack is not offered as a dependency of itself.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const PackRow &row) { return row.id == ownId; }),
               rows.end());

    // The dependencies first, in load order; then the other packs in registry order. The base
    // pack moves to the front without disturbing the order of the rest.
    QList<PackRow> ordered;
    // takeAt removes each row as it is placed, so a repeated id cannot place it twice, and an id
    // without a row is skipped. With rows A, B, C, D and dependencies C, A, the result is C, A, B,
    // D; if B is the base pack, the move below makes it B, C, A, D.
    for (const QString &dependency : std::as_const(dependencies)) {
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).id == dependency) {
                ordered.append(rows.takeAt(i));
                break;
            }
        }
    }
    ordered.append(rows);
    for (int i = 0; i < ordered.size(); ++i) {
        if (ordered.at(i).id == BaseContentPackId) {
            ordered.move(i, 0);
            break;
        }
    }

    const QBrush grey(Qt::lightGray);
    table->setRowCount(int(ordered.size()));
    for (int r = 0; r < ordered.size(); ++r) {
        const PackRow &pack = ordered.at(r);
        auto *nameItem = new QTableWidgetItem(pack.name);
        nameItem->setData(IdRole, pack.id);
        nameItem->setData(VersionRole, pack.version);
        if (pack.hasStory)
            nameItem->setIcon(QIcon(QStringLiteral(":/images/resources/book-open-text-image.png")));
        auto *descriptionItem = new QTableWidgetItem(pack.synopsis);
        auto *pathItem = new QTableWidgetItem(pack.path);
        table->setItem(r, 0, nameItem);
        table->setItem(r, 1, descriptionItem);
        table->setItem(r, 2, pathItem);

        const bool required = requiredPackIds.contains(pack.id);
        const bool base = pack.id == BaseContentPackId;
        const bool implied = impliedPackIds.contains(pack.id);
        // A locked row is given no check state, so no box is drawn and its checkState() reads
        // Unchecked. Its true state is kept only in the two maps.
        if (required || base || implied) {
            nameItem->setForeground(grey);
            packCheckStates.insert(pack.id, true);
            itemCheckStates.insert(nameItem, true);
        } else {
            nameItem->setFlags(nameItem->flags() | Qt::ItemIsUserCheckable);
            const bool checked = dependencies.contains(pack.id);
            nameItem->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
            packCheckStates.insert(pack.id, checked);
            itemCheckStates.insert(nameItem, checked);
        }
        // An implied pack that is registered greys only its name, which sets it apart from a
        // required one.
        if (required || base || pack.missing) {
            descriptionItem->setForeground(grey);
            pathItem->setForeground(grey);
        }
        if (pack.missing) {
            nameItem->setForeground(grey);
            const QString tip = tr("No registered content pack provides this dependency.");
            for (QTableWidgetItem *item : { nameItem, descriptionItem, pathItem })
                item->setToolTip(tip);
        }
    }

    connect(table, &QTableWidget::itemClicked, this,
            &StoryDependenciesWidget::handleTableItemChecked);
    return true;
}

void StoryDependenciesWidget::handleTableItemChecked(QTableWidgetItem *modifiedItem)
{
    if (!modifiedItem || !modifiedItem->tableWidget() || modifiedItem->column() != 0)
        return;
    // The recorded state is the one from before the click, as the view has already toggled the box
    // when this slot runs.
    const bool oldState = itemCheckStates.value(modifiedItem, false);
    const bool newState = modifiedItem->checkState() == Qt::Checked;
    if (oldState == newState)
        return;
    qDebug() << "item changed:" << modifiedItem->text() << (newState ? "true" : "false");
    itemCheckStates.insert(modifiedItem, newState);
    // Must be recorded before the queued rebuild runs, because refresh(true) takes its choices
    // from this map and discards the items.
    packCheckStates.insert(modifiedItem->data(IdRole).toString(), newState);
    // The rebuild deletes the clicked item, which the view still uses while it finishes the
    // click: run it once the click is over.
    QMetaObject::invokeMethod(
        this, [this] { refresh(true); }, Qt::QueuedConnection);
}

void StoryDependenciesWidget::on_upButton_clicked()
{
    const QList<QTableWidgetItem *> selected = ui->storyDependenciesTable->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = selected.first()->row();
    if (row <= 0)
        return;
    // Row 1 may not take the base pack's place at the top.
    if (row - 1 == 0 && isBasePack(ui->storyDependenciesTable->item(0, 0)))
        return;
    moveRow(row, row - 1);
}

void StoryDependenciesWidget::on_downButton_clicked()
{
    const QList<QTableWidgetItem *> selected = ui->storyDependenciesTable->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = selected.first()->row();
    if (row >= ui->storyDependenciesTable->rowCount() - 1)
        return;
    // The base pack may not leave the top either, so it stays first however the other rows are
    // moved.
    if (row == 0 && isBasePack(ui->storyDependenciesTable->item(0, 0)))
        return;
    moveRow(row, row + 1);
}

// Swaps two rows by moving the items themselves, so ids, versions, ticks and colours travel along
// and the pointers in itemCheckStates stay valid. Both row numbers must exist; the callers check
// that.
void StoryDependenciesWidget::moveRow(int from, int to)
{
    QTableWidget *table = ui->storyDependenciesTable;
    for (int column = 0; column < table->columnCount(); ++column) {
        // takeItem hands the item over without deleting it. Both cells have to be emptied first,
        // because setItem deletes the item it replaces.
        QTableWidgetItem *moving = table->takeItem(from, column);
        QTableWidgetItem *other = table->takeItem(to, column);
        table->setItem(to, column, moving);
        table->setItem(from, column, other);
    }
    // Makes the moved pack current, so that pressing the button again can carry on with the same
    // one.
    table->setCurrentCell(to, 0);
}

void StoryDependenciesWidget::applyDependencies()
{
    if (dependenciesApplied)
        return;
    dependenciesApplied = true;
    dependenciesUnchanged = false;
    // Deletes the references of the previous run, so pointers copied from packageRefs before this
    // call are no longer valid.
    clearPackageRefs();

    QStringList applied;
    const QTableWidget *table = ui->storyDependenciesTable;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *nameItem = table->item(row, 0);
        const QTableWidgetItem *descriptionItem = table->item(row, 1);
        if (!nameItem)
            continue;
        const QString id = nameItem->data(IdRole).toString();
        // Locked rows have to be recognised by id, because they carry no check state and would
        // otherwise be dropped.
        const bool included = requiredPackIds.contains(id) || impliedPackIds.contains(id)
            || nameItem->checkState() == Qt::Checked;
        if (!included)
            continue;
        applied.append(id);
        auto *ref = new ruravor::PackageRef;
        ref->set_package_id(ToStdString(id));
        ref->set_package_version(ToStdString(nameItem->data(VersionRole).toString()));
        ref->set_package_name(ToStdString(nameItem->text()));
        ref->set_package_description(
            ToStdString(descriptionItem ? descriptionItem->text() : QString()));
        packageRefs.append(ref);
    }
    // Compares ids and their order only. Stored A, B against a table with B, A counts as a change,
    // whereas a new version or description under the same ids does not.
    dependenciesUnchanged = applied == projectDependencyIds;
}

void StoryDependenciesWidget::saveDependenciesToActiveProject(ruravor::ProjectDef *projectToSave)
{
    if (!projectToSave)
        return;
    // The new list is built in a copy so that the project is untouched until saving succeeds. When
    // nothing changed, saveProject is not called and the project just takes the refreshed names,
    // versions and descriptions in memory.
    ruravor::ProjectDef changed(*projectToSave);
    changed.clear_content_pack_dependencies();
    for (const ruravor::PackageRef *ref : std::as_const(packageRefs)) {
        // The message owns the element it adds, so the fields are copied and packageRefs remains
        // the widget's to delete.
        ruravor::PackageRef *copy = changed.add_content_pack_dependencies();
        copy->set_package_id(ref->package_id());
        copy->set_package_version(ref->package_version());
        copy->set_package_name(ref->package_name());
        copy->set_package_description(ref->package_description());
    }
    // The project takes the list once its file holds it: a write refused or failed leaves
    // both as they were.
    if (dependenciesUnchanged || ContentPackDialogHooks::saveProject(&changed))
        projectToSave->CopyFrom(changed);
}

void StoryDependenciesWidget::clearPackageRefs()
{
    qDeleteAll(packageRefs);
    packageRefs.clear();
}
