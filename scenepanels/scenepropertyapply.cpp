// Scene Properties' results handed to the scene as one step.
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
    settings.sceneTitle = m_sceneTitle;
    settings.sceneSubtitle = m_sceneSubtitle;
    settings.sceneSynopsis = m_sceneSynopsis;
    settings.sceneImage = m_sceneImage;
    settings.continueButtonSkip = m_sceneContinueButtonSkip;
    settings.restoreRunnerHealth = m_sceneRestoreRunnerHealth;
    settings.canMoveOutsideCameraRegions = m_canMoveOutsideCameraRegions;
    settings.canStartBeforeTriggers = m_canStartBeforeTriggers;
    settings.isPersistantHasValue = m_isPersistantHasValue;
    settings.isPersistant = m_isPersistant;
    settings.allowDrawnWeapons = m_allowDrawnWeapons;
    settings.canUseTeamAdvancement = m_canUseTeamAdvancement;
    settings.showHiringScreenOnSceneLoad = m_showHiringScreenOnSceneLoad;
    settings.showEquipScreenOnSceneLoad = m_showEquipScreenOnSceneLoad;
    settings.hiringSlotCount = hiringSlotCount();
    settings.hiringMinimumKarma = m_hiringMinimumKarma;
    settings.hiringMaximumKarma = m_hiringMaximumKarma;
    settings.overrideHiringAverageCost = m_overrideHiringAverageCost;
    settings.useHiringCostWarning = m_useHiringCostWarning;
    settings.hiringAverageCost = m_hiringAverageCost;
    settings.hiringPrereqDescription = m_hiringPrereqDescription;
    settings.hiringPrereqConditions = m_hiringPrereqConditions;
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
    for (const ruravor::ItemDef *disguise : std::as_const(m_disguiseItems))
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
        takeSceneProperties(), m_modified ? tr("Edit Scene Properties") : QString());
    if (unresolved.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, tr("Names No Longer in the Scene"), unresolved,
                    QMessageBox::Ok, SceneWindow::dialogParent());
    // The names are the content creator's text, not markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
