#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenepropertydialog.h"
#include "scenesettings.h"
#include "scenewindow.h"

#include <memory>

#include <QMessageBox>
#include <QSet>

// The scene document takes over an accepted dialog's results. It lives with the dialog, the
// layer that knows it; the scene document itself never reaches up to its panels.
void SceneDocument::applySceneProperties(ScenePropertyDialog *dialog)
{
    SceneSettings settings = m_model->settings();
    settings.sceneTitle = dialog->sceneTitle;
    settings.sceneSubtitle = dialog->sceneSubtitle;
    settings.sceneSynopsis = dialog->sceneSynopsis;
    settings.sceneImage = dialog->sceneImage;
    settings.continueButtonSkip = dialog->sceneContinueButtonSkip;
    settings.restoreRunnerHealth = dialog->sceneRestoreRunnerHealth;
    settings.canMoveOutsideCameraRegions = dialog->canMoveOutsideCameraRegions;
    settings.canStartBeforeTriggers = dialog->canStartBeforeTriggers;
    settings.isPersistantHasValue = dialog->isPersistantHasValue;
    settings.isPersistant = dialog->isPersistant;
    settings.allowDrawnWeapons = dialog->allowDrawnWeapons;
    settings.canUseTeamAdvancement = dialog->canUseTeamAdvancement;
    settings.showHiringScreenOnSceneLoad = dialog->showHiringScreenOnSceneLoad;
    settings.showEquipScreenOnSceneLoad = dialog->showEquipScreenOnSceneLoad;
    settings.hiringSlotCount = dialog->hiringSlotCount();
    settings.hiringMinimumKarma = dialog->hiringMinimumKarma;
    settings.hiringMaximumKarma = dialog->hiringMaximumKarma;
    settings.overrideHiringAverageCost = dialog->overrideHiringAverageCost;
    settings.useHiringCostWarning = dialog->useHiringCostWarning;
    settings.hiringAverageCost = dialog->hiringAverageCost;
    settings.hiringPrereqDescription = dialog->hiringPrereqDescription;
    settings.hiringPrereqConditions = dialog->hiringPrereqConditions;
    // A scene without forced hires keeps an empty roster, as a loaded or new one does.
    const std::unique_ptr<ruravor::CharacterRoster> forced(dialog->forcedHiresRoster());
    settings.characterRoster = forced ? *forced : ruravor::CharacterRoster();
    const std::unique_ptr<ruravor::CharacterRoster> overrides(dialog->rosterOverrides());
    settings.rosterOverrides.reset();
    if (overrides)
        settings.rosterOverrides = *overrides;
    settings.hireFromContentPacks = dialog->hireFromContentPackIds();
    // The settings keep copies: the dialog's items belong to the window or the dialog.
    settings.sceneDisguises.clear();
    for (const ruravor::ItemDef *disguise : std::as_const(dialog->disguiseItems))
        settings.sceneDisguises.push_back(*disguise);
    m_model->setSettings(settings);
    const NameChanges teamChanges = dialog->teamNameChanges();
    const NameChanges dimensionChanges = dialog->dimensionNameChanges();
    const TeamRelations teams = dialog->teamRelations();
    const QMap<int, int> teamIndexes = dialog->teamIndexMap();
    const QStringList storedTeams = m_names.getTeamNames();
    // The scripts that name a removed team are found while its index still names it; the
    // remap leaves them naming no team.
    QMap<QString, QStringList> teamScripts;
    if (!teamChanges.gone.isEmpty()) {
        QSet<int> goneIndexes;
        for (auto entry = teamIndexes.cbegin(); entry != teamIndexes.cend(); ++entry) {
            if (entry.value() < 0 && teamChanges.gone.contains(storedTeams.value(entry.key())))
                goneIndexes.insert(entry.key());
        }
        const QMap<int, QStringList> users = m_names.scriptsNamingTeams(goneIndexes);
        for (auto user = users.cbegin(); user != users.cend(); ++user)
            teamScripts.insert(storedTeams.value(user.key()), user.value());
    }
    m_names.remapFactionReferences(teamIndexes);
    m_model->setTeamRelations(teams);
    m_names.rebuildFactionListType();
    std::vector<SceneDataList::Entry> dimensions;
    for (ruravor::DimensionInformation *dimension : dialog->takeSceneDimensions())
        dimensions.push_back(
            SceneModel::dimensionEntry(std::unique_ptr<ruravor::DimensionInformation>(dimension)));
    m_model->replaceData(SceneObjectKind::Dimension, std::move(dimensions));
    const QString unresolved =
        m_names.followNameChanges(teamChanges, dimensionChanges, teamScripts);
    if (!unresolved.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QObject::tr("Names No Longer in the Scene"),
                        unresolved, QMessageBox::Ok, SceneWindow::dialogParent());
        // The names are the content creator's text, not markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}
