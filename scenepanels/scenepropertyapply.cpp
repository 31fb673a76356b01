#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenepropertydialog.h"
#include "scenewindow.h"
#include "stringconversion.h"

#include <QDebug>
#include <QMessageBox>
#include <QSet>

// The scene document takes over an accepted dialog's results. It lives with the dialog, the
// layer that knows it; the scene document itself never reaches up to its panels.
void SceneDocument::applySceneProperties(ScenePropertyDialog *dialog)
{
    sceneTitle = dialog->sceneTitle;
    sceneSubtitle = dialog->sceneSubtitle;
    sceneSynopsis = dialog->sceneSynopsis;
    sceneImage = dialog->sceneImage;
    continueButtonSkip = dialog->sceneContinueButtonSkip;
    restoreRunnerHealth = dialog->sceneRestoreRunnerHealth;
    canMoveOutsideCameraRegions = dialog->canMoveOutsideCameraRegions;
    canStartBeforeTriggers = dialog->canStartBeforeTriggers;
    isPersistantHasValue = dialog->isPersistantHasValue;
    isPersistant = dialog->isPersistant;
    allowDrawnWeapons = dialog->allowDrawnWeapons;
    canUseTeamAdvancement = dialog->canUseTeamAdvancement;
    showHiringScreenOnSceneLoad = dialog->showHiringScreenOnSceneLoad;
    showEquipScreenOnSceneLoad = dialog->showEquipScreenOnSceneLoad;
    hiringSlotCount = dialog->hiringSlotCount();
    hiringMinimumKarma = dialog->hiringMinimumKarma;
    hiringMaximumKarma = dialog->hiringMaximumKarma;
    overrideHiringAverageCost = dialog->overrideHiringAverageCost;
    useHiringCostWarning = dialog->useHiringCostWarning;
    hiringAverageCost = dialog->hiringAverageCost;
    hiringPrereqDescription = dialog->hiringPrereqDescription;
    *hiringPrereqConditions = dialog->hiringPrereqConditions;
    // A scene without forced hires keeps an empty roster, as a loaded or new one does.
    ruravor::CharacterRoster *forced = dialog->forcedHiresRoster();
    delete characterRoster;
    characterRoster = forced ? forced : new ruravor::CharacterRoster;
    delete rosterOverrides;
    rosterOverrides = dialog->rosterOverrides();
    hireFromContentPacks = dialog->hireFromContentPackIds();
    // The document keeps copies: the dialog's items belong to the window or the dialog.
    clearDisguises();
    for (const ruravor::ItemDef *disguise : std::as_const(dialog->disguiseItems)) {
        sceneDisguises.append(new ruravor::ItemDef(*disguise));
        qDebug().noquote() << QLatin1Char('"') + FromStdString(disguise->id()) + QLatin1Char('"');
    }
    const NameChanges teamChanges = dialog->teamNameChanges();
    const NameChanges dimensionChanges = dialog->dimensionNameChanges();
    const TeamRelations teams = dialog->teamRelations();
    const QMap<int, int> teamIndexes = dialog->teamIndexMap();
    const QStringList storedTeams = getTeamNames();
    // The scripts that name a removed team are found while its index still names it; the
    // remap leaves them naming no team.
    QMap<QString, QStringList> teamScripts;
    if (!teamChanges.gone.isEmpty()) {
        QSet<int> goneIndexes;
        for (auto entry = teamIndexes.cbegin(); entry != teamIndexes.cend(); ++entry) {
            if (entry.value() < 0 && teamChanges.gone.contains(storedTeams.value(entry.key())))
                goneIndexes.insert(entry.key());
        }
        const QMap<int, QStringList> users = scriptsNamingTeams(goneIndexes);
        for (auto user = users.cbegin(); user != users.cend(); ++user)
            teamScripts.insert(storedTeams.value(user.key()), user.value());
    }
    remapFactionReferences(teamIndexes);
    m_model->setTeamRelations(teams);
    rebuildFactionListType();
    std::vector<SceneDataList::Entry> dimensions;
    for (ruravor::DimensionInformation *dimension : dialog->takeSceneDimensions())
        dimensions.push_back(
            SceneModel::dimensionEntry(std::unique_ptr<ruravor::DimensionInformation>(dimension)));
    m_model->replaceData(SceneObjectKind::Dimension, std::move(dimensions));
    const QString unresolved = followNameChanges(teamChanges, dimensionChanges, teamScripts);
    if (!unresolved.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QObject::tr("Names No Longer in the Scene"),
                        unresolved, QMessageBox::Ok, SceneWindow::dialogParent());
        // The names are the content creator's text, not markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}
