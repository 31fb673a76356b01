// The scene's properties set at once, as Scene Properties' OK sets them.

#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "sceneproperties.h"
#include "scenerecordcommand.h"

#include <memory>

#include <QSet>

namespace {

// Sets them as they come, recording nothing: the step's first redo, or the whole edit.
QString applyProperties(SceneModel *model, SceneNames &names, SceneProperties properties)
{
    model->setSettings(properties.settings);
    const NameChanges &teamChanges = properties.teamChanges;
    const QStringList storedTeams = names.getTeamNames();
    // The scripts that name a removed team are found while its index still names it; the
    // remap leaves them naming no team.
    QMap<QString, QStringList> teamScripts;
    if (!teamChanges.gone.isEmpty()) {
        QSet<int> goneIndexes;
        for (auto entry = properties.teamIndexes.cbegin(); entry != properties.teamIndexes.cend();
             ++entry) {
            if (entry.value() < 0 && teamChanges.gone.contains(storedTeams.value(entry.key())))
                goneIndexes.insert(entry.key());
        }
        const QMap<int, QStringList> users = names.scriptsNamingTeams(goneIndexes);
        for (auto user = users.cbegin(); user != users.cend(); ++user)
            teamScripts.insert(storedTeams.value(user.key()), user.value());
    }
    names.remapFactionReferences(properties.teamIndexes);
    model->setTeamRelations(properties.teams);
    names.rebuildFactionListType();
    std::vector<SceneDataList::Entry> dimensions;
    for (std::unique_ptr<ruravor::DimensionInformation> &dimension : properties.dimensions)
        dimensions.push_back(SceneModel::dimensionEntry(std::move(dimension)));
    model->replaceData(SceneObjectKind::Dimension, std::move(dimensions));
    return names.followNameChanges(teamChanges, properties.dimensionChanges, teamScripts);
}

} // namespace

QUndoCommand *SceneDocument::propertiesStep(SceneProperties properties, const QString &stepText,
                                            QString *unresolved)
{
    // The steps hold copyable changes; the properties go to the first redo alone.
    auto held = std::make_shared<SceneProperties>(std::move(properties));
    return new CommandSceneEdit(
        this, stepText,
        // The actors' teams and the scripts a team change renumbers are what it may change.
        [](SceneRecordWatch *watch) {
            watch->watchAllTriggers();
            watch->watchSettings();
            watch->watchAllObjects();
        },
        [this, held, unresolved] {
            const QString left = applyProperties(m_model, m_names, std::move(*held));
            if (unresolved)
                *unresolved = left;
        });
}

QString SceneDocument::setProperties(SceneProperties properties, const QString &stepText)
{
    if (!stepText.isEmpty()) {
        QString unresolved;
        pushStep(propertiesStep(std::move(properties), stepText, &unresolved));
        return unresolved;
    }
    const QString unresolved = applyProperties(m_model, m_names, std::move(properties));
    // Without a step the values are the scene's as it stands: later steps start from them.
    m_dataUndo.resetBaseline();
    return unresolved;
}

SceneProperties SceneDocument::currentProperties() const
{
    SceneProperties properties;
    properties.settings = m_model->settings();
    properties.teams = m_model->teamRelations();
    for (int i = 0; i < properties.teams.teamNames.size(); ++i)
        properties.teamIndexes.insert(i, i);
    for (const int id : m_model->dataList(SceneObjectKind::Dimension).ids()) {
        if (const ruravor::DimensionInformation *dimension = m_model->dimension(id))
            properties.dimensions.push_back(
                std::make_unique<ruravor::DimensionInformation>(*dimension));
    }
    return properties;
}
