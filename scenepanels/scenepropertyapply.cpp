#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "sceneproperties.h"
#include "scenepropertydialog.h"
#include "scenewindow.h"

#include <memory>

#include <QMessageBox>

SceneProperties ScenePropertyDialog::takeSceneProperties()
{
    SceneProperties properties;
    SceneSettings &settings = properties.settings;
    settings = m_scene->sceneModel()->settings();
    settings.sceneTitle = sceneTitle;
    settings.sceneSubtitle = sceneSubtitle;
    settings.sceneSynopsis = sceneSynopsis;
    settings.sceneImage = sceneImage;
    settings.continueButtonSkip = sceneContinueButtonSkip;
    settings.restoreRunnerHealth = sceneRestoreRunnerHealth;
    settings.canMoveOutsideCameraRegions = canMoveOutsideCameraRegions;
    settings.canStartBeforeTriggers = canStartBeforeTriggers;
    settings.isPersistantHasValue = isPersistantHasValue;
    settings.isPersistant = isPersistant;
    settings.allowDrawnWeapons = allowDrawnWeapons;
    settings.canUseTeamAdvancement = canUseTeamAdvancement;
    settings.showHiringScreenOnSceneLoad = showHiringScreenOnSceneLoad;
    settings.showEquipScreenOnSceneLoad = showEquipScreenOnSceneLoad;
    settings.hiringSlotCount = hiringSlotCount();
    settings.hiringMinimumKarma = hiringMinimumKarma;
    settings.hiringMaximumKarma = hiringMaximumKarma;
    settings.overrideHiringAverageCost = overrideHiringAverageCost;
    settings.useHiringCostWarning = useHiringCostWarning;
    settings.hiringAverageCost = hiringAverageCost;
    settings.hiringPrereqDescription = hiringPrereqDescription;
    settings.hiringPrereqConditions = hiringPrereqConditions;
    // A scene without forced hires keeps an empty roster, as a loaded or new one does.
    const std::unique_ptr<ruravor::CharacterRoster> forced(forcedHiresRoster());
    settings.characterRoster = forced ? *forced : ruravor::CharacterRoster();
    const std::unique_ptr<ruravor::CharacterRoster> overrides(rosterOverrides());
    settings.rosterOverrides.reset();
    if (overrides)
        settings.rosterOverrides = *overrides;
    settings.hireFromContentPacks = hireFromContentPackIds();
    // The settings keep copies: the dialog's items belong to the window or the dialog.
    settings.sceneDisguises.clear();
    for (const ruravor::ItemDef *disguise : std::as_const(disguiseItems))
        settings.sceneDisguises.push_back(*disguise);
    properties.teamChanges = teamNameChanges();
    properties.dimensionChanges = dimensionNameChanges();
    properties.teams = teamRelations();
    properties.teamIndexes = teamIndexMap();
    // The dialog hands its copies over.
    for (ruravor::DimensionInformation *dimension : takeSceneDimensions())
        properties.dimensions.emplace_back(dimension);
    return properties;
}

void ScenePropertyDialog::applyToScene()
{
    // One step per OK; values the dialog only derived (a slot count raised to the forced hires)
    // are taken without a step or a mark.
    const QString unresolved = m_scene->setProperties(
        takeSceneProperties(), modified ? tr("Edit Scene Properties") : QString());
    if (unresolved.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, tr("Names No Longer in the Scene"), unresolved,
                    QMessageBox::Ok, SceneWindow::dialogParent());
    // The names are the content creator's text, not markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
