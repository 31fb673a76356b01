// The scene's properties set at once, as Scene Properties' OK sets them.

#include "commandsceneproperties.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "sceneproperties.h"

#include <QSet>

QString SceneDocument::setProperties(SceneProperties properties, const QString &stepText)
{
    // Sets them as they come, recording nothing: the step's first redo, or the whole edit.
    auto apply = [this](SceneProperties properties) {
        m_model->setSettings(properties.settings);
        const NameChanges &teamChanges = properties.teamChanges;
        const QStringList storedTeams = m_names.getTeamNames();
        // The scripts that name a removed team are found while its index still names it; the
        // remap leaves them naming no team.
        QMap<QString, QStringList> teamScripts;
        if (!teamChanges.gone.isEmpty()) {
            QSet<int> goneIndexes;
            for (auto entry = properties.teamIndexes.cbegin();
                 entry != properties.teamIndexes.cend(); ++entry) {
                if (entry.value() < 0 && teamChanges.gone.contains(storedTeams.value(entry.key())))
                    goneIndexes.insert(entry.key());
            }
            const QMap<int, QStringList> users = m_names.scriptsNamingTeams(goneIndexes);
            for (auto user = users.cbegin(); user != users.cend(); ++user)
                teamScripts.insert(storedTeams.value(user.key()), user.value());
        }
        m_names.remapFactionReferences(properties.teamIndexes);
        m_model->setTeamRelations(properties.teams);
        m_names.rebuildFactionListType();
        std::vector<SceneDataList::Entry> dimensions;
        for (std::unique_ptr<ruravor::DimensionInformation> &dimension : properties.dimensions)
            dimensions.push_back(SceneModel::dimensionEntry(std::move(dimension)));
        m_model->replaceData(SceneObjectKind::Dimension, std::move(dimensions));
        return m_names.followNameChanges(teamChanges, properties.dimensionChanges, teamScripts);
    };
    if (!stepText.isEmpty()) {
        QString unresolved;
        pushStep(
            new CommandSceneProperties(this, stepText, std::move(properties), apply, &unresolved));
        return unresolved;
    }
    const QString unresolved = apply(std::move(properties));
    // Without a step the values are the scene's as it stands: later steps start from them.
    m_dataUndo.resetBaseline();
    return unresolved;
}
