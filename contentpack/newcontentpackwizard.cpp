/*
 * Mirrors the wizard's inputs onto its summary page, whose boxes most getters read back. Name,
 * author, synopsis and the resource-only choice are copied as they change, while dependencies are
 * gathered when the summary opens. Folder and name join into one path, rebuilt when either
 * changes.
 */
#include "newcontentpackwizard.h"

#include "contentpackdialoghooks.h"
#include "ruravor.pb.h"
#include "standardfolders.h"
#include "stringconversion.h"
#include "ui_newcontentpackwizard.h"

#include <QAbstractButton>

namespace {

// Must match the id the form gives the summary page; the name check and the dependency text depend
// on it.
const int SummaryPage = 2;

} // namespace

NewContentPackWizard::NewContentPackWizard(QWidget *parent)
    : QWizard(parent)
    , ui(new Ui::NewContentPackWizard)
{
    // setupUi also connects the on_ slots by object and signal name, so renaming a widget in the
    // form cuts off its slot.
    ui->setupUi(this);
    ui->dependencyWidget->setProject(true, nullptr);
    ui->dependencyWidget->refresh(false);
    directory = DuskwirelDocumentsContentPackPath();
    ui->directoryBox->setText(directory);
    ui->finalDirectoryPathBox->setText(directory);
    connect(this, &QWizard::currentIdChanged, this, &NewContentPackWizard::handleIDChange);
}

NewContentPackWizard::~NewContentPackWizard()
{
    delete ui;
}

QString NewContentPackWizard::getDirectoryPath() const
{
    return ui->finalDirectoryPathBox->text();
}

QString NewContentPackWizard::getContentPackName() const
{
    return ui->finalContentPackNameBox->text();
}

QString NewContentPackWizard::getAuthorName() const
{
    return ui->finalAuthorNameBox->text();
}

QString NewContentPackWizard::getDescription() const
{
    return ui->finalDescriptionBox->text();
}

QList<ruravor::PackageRef *> NewContentPackWizard::getDependencies() const
{
    return ui->dependencyWidget->packageRefs;
}

bool NewContentPackWizard::isResourceOnly() const
{
    // The box text is the stored value, so this must stay the same untranslated YES that
    // handleIDChange and the checkbox slot write.
    return ui->finalResourceOnlyBox->text() == QLatin1String("YES");
}

void NewContentPackWizard::handleIDChange(int id)
{
    // A summary visit without a name disables these buttons, so each page change enables them
    // before the name is checked again.
    for (const WizardButton which : { FinishButton, NextButton }) {
        if (QAbstractButton *b = button(which))
            b->setEnabled(true);
    }
    if (id != SummaryPage)
        return;

    StoryDependenciesWidget *dependencies = ui->dependencyWidget;
    // Done on every visit, since the user may go back and change the dependencies.
    dependencies->applyDependencies();
    dependencies->dependenciesApplied = false;
    QString names;
    for (const ruravor::PackageRef *ref : std::as_const(dependencies->packageRefs))
        names += FromStdString(ref->package_name()) + QLatin1String(", ");
    ui->finalDependencyBox->setText(names);
    ui->finalResourceOnlyBox->setText(ui->resourceOnlyCheckBox->isChecked() ? QStringLiteral("YES")
                                                                            : QStringLiteral("NO"));

    // An empty name turns its label red and blocks Finish until the user goes back and enters one.
    const bool named = !ui->finalContentPackNameBox->text().isEmpty();
    QPalette palette = ui->contentPackNameLbl->palette();
    palette.setColor(QPalette::Text, named ? Qt::black : Qt::red);
    palette.setColor(QPalette::WindowText, named ? Qt::black : Qt::red);
    ui->contentPackNameLbl->setPalette(palette);
    if (!named) {
        for (const WizardButton which : { FinishButton, NextButton }) {
            if (QAbstractButton *b = button(which))
                b->setEnabled(false);
        }
    }
}

void NewContentPackWizard::on_directoryEditButton_clicked()
{
    const QString chosen = ContentPackDialogHooks::pickFolder(
        this, tr("Please choose where to create the new Content Pack"),
        DuskwirelDocumentsContentPackPath());
    // An empty choice keeps the earlier directory and the paths shown.
    if (chosen.isEmpty())
        return;
    directory = chosen;
    showTargetPath();
}

void NewContentPackWizard::on_authorNameBox_textChanged(const QString &text)
{
    ui->finalAuthorNameBox->setText(text);
}

void NewContentPackWizard::on_contentPackNameBox_textChanged(const QString &text)
{
    ui->finalContentPackNameBox->setText(text);
    showTargetPath();
}

void NewContentPackWizard::on_contentPackSynopsisBox_textChanged()
{
    ui->finalDescriptionBox->setText(ui->contentPackSynopsisBox->text());
}

void NewContentPackWizard::on_resourceOnlyCheckBox_toggled(bool checked)
{
    ui->finalResourceOnlyBox->setText(checked ? QStringLiteral("YES") : QStringLiteral("NO"));
}

void NewContentPackWizard::showTargetPath()
{
    // Directory /packs and name Town give /packs/Town in both boxes.
    const QString path = directory + QLatin1Char('/') + ui->contentPackNameBox->text();
    ui->directoryBox->setText(path);
    ui->finalDirectoryPathBox->setText(path);
}
