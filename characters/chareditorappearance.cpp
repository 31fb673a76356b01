// The character editor's model and portrait.
#include "chareditor.h"
#include "chareditorhelpers.h"
#include "editorwindow.h"
#include "imagecache.h"
#include "imagedropdowndialog.h"
#include "projectfileindex.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "stringconversion.h"
#include "ui_chareditor.h"

#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMenu>
#include <QToolButton>

using namespace chareditorhelpers;

// --- Prefab and portrait ---

QString CharEditor::prefabDisplayName(const QString &reference)
{
    // A reference reads "bundle:group/name" or "group/name", and the part after the first slash is
    // what the button shows: "Harrowmere:Core/HumanMale" gives "HumanMale". Text without a slash
    // comes back unchanged, and "Core/" gives an empty string because empty parts are kept.
    if (!reference.contains(QLatin1Char('/')))
        return reference;
    return reference.split(QLatin1Char('/'), Qt::KeepEmptyParts).value(1);
}

// The code is whatever follows the last "_pcref_" in a portrait's name, so "guard_pcref_s2h4"
// gives "s2h4". Without that marker the result is empty, which the portrait picker takes as "leave
// the stored code alone".
QString CharEditor::portraitCodeFromName(const QString &name)
{
    const QStringList parts = name.split(QStringLiteral("_pcref_"), Qt::KeepEmptyParts);
    return parts.size() >= 2 ? parts.constLast() : QString();
}

namespace {

// The model a character shows when neither its instance nor its sheet names one.
const QString DefaultPrefabReference = QStringLiteral("Harrowmere:Core/HumanMale");

// Builds the text stored in an instance's prefab_name. An entry with no bundle group gets no
// colon, so its reference is just "group/name".
QString prefabReference(const ruravor::CharacterPrefabData &entry)
{
    const QString group = FromStdString(entry.prefab_group());
    const QString name = FromStdString(entry.prefab_name());
    if (entry.bundle_group().empty())
        return QStringLiteral("%1/%2").arg(group, name);
    return QStringLiteral("%1:%2/%3").arg(FromStdString(entry.bundle_group()), group, name);
}

// Null without a scene, so callers test the result before they walk the entries.
const ruravor::CharacterPrefabLibrary *prefabLibrary(const SceneDocument *scene)
{
    return scene ? scene->editorLibraries()->prefabLibrary() : nullptr;
}

} // namespace

// Sorts the library's entries into submenus by bundle and then by group, making a submenu when its
// first entry turns up. Without a scene or library the menu is left empty.
void CharEditor::buildCharacterPrefabMenu()
{
    characterPrefabMenu->clear();
    if (const ruravor::CharacterPrefabLibrary *library = prefabLibrary(m_scene)) {
        QHash<QString, QMenu *> bundleMenus;
        QHash<QString, QMenu *> groupMenus;
        for (const ruravor::CharacterPrefabData &entry : library->entries()) {
            const QString bundle = FromStdString(entry.bundle_group());
            const QString group = FromStdString(entry.prefab_group());
            QMenu *bundleMenu = bundleMenus.value(bundle);
            if (!bundleMenu)
                bundleMenu = bundleMenus[bundle] = characterPrefabMenu->addMenu(bundle);
            // The bundle is part of the key because two bundles may use the same group name; keyed
            // by group alone, the second bundle's entries would land in the first one's submenu.
            const QString groupKey = bundle + QLatin1Char(':') + group;
            QMenu *groupMenu = groupMenus.value(groupKey);
            if (!groupMenu)
                groupMenu = groupMenus[groupKey] = bundleMenu->addMenu(group);
            // The entry's full reference: names repeat across groups.
            const QString reference = prefabReference(entry);
            QAction *action = groupMenu->addAction(FromStdString(entry.prefab_name()));
            action->setData(reference);
            connect(action, &QAction::triggered, this,
                    [this, reference] { on_characterPrefabMenuSelected(reference); });
        }
    }
    ui->characterPrefabButton->setText(tr("Select Character Prefab"));
}

// Text with a slash counts as a full reference and passes through untouched. A bare name takes the
// first library entry that bears it, so the library's order decides between duplicates; a name
// without a match is logged and returned as it came.
QString CharEditor::prefabReferenceForName(const QString &name) const
{
    if (name.contains(QLatin1Char('/')))
        return name;
    if (const ruravor::CharacterPrefabLibrary *library = prefabLibrary(m_scene))
        for (const ruravor::CharacterPrefabData &entry : library->entries())
            if (FromStdString(entry.prefab_name()) == name)
                return prefabReference(entry);
    qDebug() << QString(QStringLiteral("Could not match character prefab name ") + name);
    return name;
}

QString CharEditor::sheetPrefabReference() const
{
    return characterSheet && characterSheet->has_prefab_name()
        ? FromStdString(characterSheet->prefab_name())
        : DefaultPrefabReference;
}

// Changes the display alone: callers set or clear the instance's prefab_name themselves. The full
// reference is kept in shownPrefabReference because the button's text has lost the bundle and
// group.
void CharEditor::showPrefab(const QString &reference, bool instanceOwn)
{
    shownPrefabReference = reference;
    ui->characterPrefabButton->setText(prefabDisplayName(reference));
    setPrefabModified(instanceOwn);
}

void CharEditor::on_characterPrefabButton_clicked()
{
    QToolButton *button = ui->characterPrefabButton;
    characterPrefabMenu->exec(button->mapToGlobal(QPoint(0, button->height())));
}

void CharEditor::on_characterPrefabMenuSelected(const QString &reference)
{
    // The edit is taken when this object goes out of scope, after the writes below and on the
    // early returns too. It therefore has to be declared ahead of them; a handler that changed
    // nothing adds no step, since takeEdit compares the instance with the document.
    const FieldEdit edit(this, ui->characterPrefabButton);
    if (!characterInstance || reference.isEmpty())
        return;
    const QString full = prefabReferenceForName(reference);
    // The model already shown is stored too: a choice is the instance's own from then on.
    if (full == shownPrefabReference && characterInstance->has_prefab_name())
        return;
    showPrefab(full, true);
    characterInstance->set_prefab_name(ToStdString(full));
    updateModifiedState();
    updatePortraitCodeVisibility();
}

// Clears the field rather than copying the sheet's model into it, so the instance follows its
// sheet again. The code fields are refreshed last because they depend on prefab_name being set.
void CharEditor::on_prefabRevert_clicked()
{
    const FieldEdit edit(this, ui->prefabRevert);
    if (!characterInstance)
        return;
    characterInstance->clear_prefab_name();
    showPrefab(sheetPrefabReference(), false);
    updateModifiedState();
    updatePortraitCodeVisibility();
}

void CharEditor::setPrefabModified(bool modified)
{
    ui->prefabModified->setVisible(modified);
    setRevertEnabled(modified, ui->prefabRevert);
}

// The code fields show just for an instance with a model of its own whose reference contains
// "core/" in either case, such as "Harrowmere:Core/HumanMale". A model that comes from the sheet
// or the default does not count, so reverting the model hides them.
void CharEditor::updatePortraitCodeVisibility()
{
    const bool core = characterInstance && characterInstance->has_prefab_name()
        && FromStdString(characterInstance->prefab_name())
               .contains(QLatin1String("core/"), Qt::CaseInsensitive);
    ui->PortraitCodeLineEdit->setVisible(core);
    ui->PortraitCodeRandomButton->setVisible(core);
    if (core && characterInstance->has_portrait_code_override())
        ui->PortraitCodeLineEdit->setText(
            FromStdString(characterInstance->portrait_code_override()));
}

void CharEditor::showPortrait(const QString &path, const QString &name)
{
    // The item is deleted and its pointer reset before the scene is cleared: clear() deletes the
    // items it still holds, which would leave portraitItem dangling for the next call to delete
    // again.
    delete portraitItem;
    portraitItem = nullptr;
    portraitScene->clear();
    ui->PortraitLineEdit->setText(name);
    if (characterInstance && characterInstance->has_portrait_code_override())
        ui->PortraitCodeLineEdit->setText(
            FromStdString(characterInstance->portrait_code_override()));
    if (path.isEmpty() && name.isEmpty())
        return;
    QImage image;
    // The image is looked up by its file name, without the folder. If it cannot be loaded, the
    // name stays in the field but the instance's portrait is not written here.
    if (!LoadImageFile(QFileInfo(path).fileName(), image, false, false))
        return;
    portraitItem = new QGraphicsPixmapItem(QPixmap::fromImage(image));
    portraitScene->addItem(portraitItem);
    portraitItem->setTransform(QTransform::fromScale(0.5, 0.5));
    // Showing a portrait also stores its name. Callers that just want to display one must restore
    // the instance afterwards, as showInstance and the portrait's revert do.
    if (characterInstance)
        characterInstance->mutable_portrait()->set_filename(ToStdString(name));
}

void CharEditor::showPortraitNamed(const QString &name)
{
    ProjectFile file;
    // An empty name skips the lookup, which would otherwise search for a file called ".png".
    const bool found =
        !name.isEmpty() && ProjectFileIndex::instance()->find(name + QLatin1String(".png"), &file);
    showPortrait(found ? file.path : QString(), name);
    ui->PortraitLineEdit->setToolTip(
        found || name.isEmpty()
            ? QString()
            : tr("No loaded content pack holds the portrait image \"%1.png\"; the name is kept as "
                 "it is stored.")
                  .arg(name));
}

void CharEditor::setPortraitModified(bool modified)
{
    ui->portraitModified->setVisible(modified);
    setRevertEnabled(modified, ui->portraitRevert);
    ui->portraitLabel->setText(modified ? tr("<b>Portrait</b>") : tr("Portrait"));
}

// Compares the text in the field with the sheet's portrait, so it has to run after showPortrait
// has set that text. Without a portrait on the sheet the mark stays off.
void CharEditor::updatePortraitModified()
{
    setPortraitModified(characterSheet && characterSheet->has_portrait()
                        && ui->PortraitLineEdit->text()
                            != FromStdString(characterSheet->portrait().filename()));
}

void CharEditor::on_PortraitSelectionBtn_clicked()
{
    const FieldEdit edit(this, ui->PortraitSelectionBtn);
    if (!characterInstance)
        return;
    const QString current = characterInstance->has_portrait()
        ? FromStdString(characterInstance->portrait().filename())
        : QString();
    const ProjectFile file = ImageDropdownDialog::getImage(
        tr("Select Portrait"), QStringLiteral("/art/portraits"), QStringLiteral("*.png"), current);
    // An empty path means no picture was chosen, and the portrait and code stay as they are.
    if (!file.path.isEmpty()) {
        const QString name = QFileInfo(file.path).fileName().remove(QLatin1String(".png"));
        characterInstance->mutable_portrait()->set_filename(ToStdString(name));
        // The code is stored before showPortrait runs, as that refills the code field from the
        // instance. A name without a code keeps the earlier override.
        const QString code = portraitCodeFromName(name);
        if (!code.isEmpty()) {
            characterInstance->set_portrait_code_override(ToStdString(code));
            ui->PortraitCodeLineEdit->setText(code);
        }
        showPortrait(file.path, name);
        updatePortraitModified();
    }
    updateModifiedState();
}

void CharEditor::on_PortraitClearButton_clicked()
{
    const FieldEdit edit(this, ui->PortraitClearButton);
    if (!characterInstance)
        return;
    // An empty file name is stored, so the portrait field stays present; the revert button removes
    // the field instead.
    characterInstance->mutable_portrait()->set_filename(std::string());
    showPortrait(QString(), QString());
    updatePortraitModified();
    updateModifiedState();
}

void CharEditor::on_portraitRevert_clicked()
{
    const FieldEdit edit(this, ui->portraitRevert);
    if (!characterInstance || !characterSheet)
        return;
    showPortraitNamed(FromStdString(characterSheet->portrait().filename()));
    // Has to follow showPortraitNamed, which writes the sheet's portrait into the instance when
    // its image loads. Cleared any earlier, the field would come straight back.
    characterInstance->clear_portrait();
    setPortraitModified(false);
    updateModifiedState();
}

void CharEditor::on_PortraitCodeLineEdit_textChanged(const QString &text)
{
    // Text set by another handler can bring control here while that handler's own FieldEdit is
    // open; this one then merely nests, and the outer one takes the step.
    const FieldEdit edit(this, ui->PortraitCodeLineEdit);
    if (characterInstance)
        characterInstance->set_portrait_code_override(ToStdString(text));
}

void CharEditor::on_PortraitCodeRandomButton_clicked()
{
    const FieldEdit edit(this, ui->PortraitCodeRandomButton);
    generatePortraitCode();
}

// Puts together a random code from letter and number pairs. With "HumanMale" on the button and
// draws that leave 3, 0 and 5 after the remainder, it gives "s4b6": 3 + 1, no "h" part for 0, then
// 5 + 1.
void CharEditor::generatePortraitCode()
{
    if (!characterInstance)
        return;
    const QString model = ui->characterPrefabButton->text();
    // The remainder keeps the value between 0 and 0x7ffffffe, so the cast to int cannot turn it
    // negative and the remainders taken below stay in range.
    const auto draw = [] { return int(portraitCodeRandom.generate() % 0x7fffffffu); };
    QString code = QStringLiteral("s%1").arg(draw() % 6 + 1);
    const int hair = draw() % 7;
    if (hair > 0)
        code += QStringLiteral("h%1").arg(hair);
    // Tests for "female" because a search for "male" would match both words.
    if (!model.contains(QLatin1String("female"), Qt::CaseInsensitive))
        code += QStringLiteral("b%1").arg(draw() % 6 + 1);
    if (model.contains(QLatin1String("troll"), Qt::CaseInsensitive))
        code += QStringLiteral("t%1").arg(draw() % 6 + 1);
    characterInstance->set_portrait_code_override(ToStdString(code));
    ui->PortraitCodeLineEdit->setText(FromStdString(characterInstance->portrait_code_override()));
}
