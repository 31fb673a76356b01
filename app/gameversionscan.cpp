/*
 * Folds versions into one maximum, starting from 1.0. The pack-wide call takes the dependencies'
 * declared versions first, then loads each indexed scene, conversation and map and passes it to
 * the method for its type. Those methods pick out script blocks, and each call in a block is
 * resolved by name through the lookup and weighed together with the functions its parameter
 * defaults call. Results and cycle state are kept by function address across calls on one object,
 * so the functions the lookup returns must stay alive and unchanged while the object is in use.
 */
#include "gameversionscan.h"

#include "contentfile.h"
#include "contentpackregistry.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "stringconversion.h"

#include <QScopedPointer>

namespace {

// A candidate that is not greater, NaN included, changes nothing, so the 1.0 each caller starts
// from is a floor: 0.0 leaves it at 1.0.
void raise(float &version, float candidate)
{
    if (candidate > version)
        version = candidate;
}

ContentPackLocation registeredLocation(const QString &id)
{
    return ContentPackRegistry()->value(id);
}

} // namespace

GameVersionScan::GameVersionScan(FunctionLookup lookup)
    : m_lookup(std::move(lookup))
{
}

float GameVersionScan::blockVersion(const ruravor::TsBlock &block)
{
    float version = 1.0f;
    for (const ruravor::TsCall &call : block.ops()) {
        // A name the lookup does not find adds nothing to the result.
        if (const ruravor::TsFunction *function = m_lookup(FromStdString(call.functionname())))
            raise(version, functionVersion(*function));
    }
    return version;
}

float GameVersionScan::functionVersion(const ruravor::TsFunction &function)
{
    const auto known = m_known.constFind(&function);
    if (known != m_known.constEnd())
        return known.value();
    if (m_inProgress.contains(&function)) {
        // The count tells every evaluation still on the stack that its result may be partial.
        ++m_cyclesCut;
        return 1.0f;
    }

    m_inProgress.insert(&function);
    // If A (1.3) and B (1.2) default to each other, a walk from A gives B only 1.2, since A counts
    // 1.0 there, while a walk from B gives 1.3. The count moved from 0 to 1 during both
    // evaluations, so neither result is stored.
    const int cyclesBefore = m_cyclesCut;
    float version = 1.0f;
    raise(version, function.game_version_added());
    for (const ruravor::TsParam &param : function.params()) {
        if (!param.has_defaultvalue() || !param.defaultvalue().has_call_value())
            continue;
        const QString name = FromStdString(param.defaultvalue().call_value().functionname());
        if (const ruravor::TsFunction *called = m_lookup(name))
            raise(version, functionVersion(*called));
    }
    // Without this, a second parameter defaulting to the same function would be taken for a cycle.
    m_inProgress.remove(&function);
    if (m_cyclesCut == cyclesBefore)
        m_known.insert(&function, version);
    return version;
}

float GameVersionScan::sceneVersion(const ruravor::SceneDef &scene)
{
    float version = 1.0f;
    for (const ruravor::TsTriggerDef &trigger : scene.triggers()) {
        if (trigger.has_events())
            raise(version, blockVersion(trigger.events()));
        if (trigger.has_conditions())
            raise(version, blockVersion(trigger.conditions()));
        if (trigger.has_actions())
            raise(version, blockVersion(trigger.actions()));
        if (trigger.has_elseactions())
            raise(version, blockVersion(trigger.elseactions()));
    }
    for (const ruravor::PropInstance &character : scene.characters()) {
        if (character.has_interactionroot() && character.interactionroot().has_prerequisites())
            raise(version, blockVersion(character.interactionroot().prerequisites()));
    }
    return version;
}

float GameVersionScan::conversationVersion(const ruravor::Conversation &conversation)
{
    float version = 1.0f;
    for (const ruravor::ConversationLink &link : conversation.roots()) {
        if (link.has_conditions())
            raise(version, blockVersion(link.conditions()));
        if (link.has_actions())
            raise(version, blockVersion(link.actions()));
    }
    // A node's own branch links are not part of what the game checks here.
    for (const ruravor::ConversationNode &node : conversation.nodes()) {
        if (node.has_actions())
            raise(version, blockVersion(node.actions()));
    }
    return version;
}

float GameVersionScan::mapVersion(const ruravor::MapDef &map)
{
    float version = 1.0f;
    for (const ruravor::PropInstance &prop : map.props()) {
        if (prop.has_interactionroot() && prop.interactionroot().has_prerequisites())
            raise(version, blockVersion(prop.interactionroot().prerequisites()));
    }
    return version;
}

// The project's own stated requirement is not read, so the result can be lower than it. A
// dependency at 1.2 and a scene calling a function added in 1.4 give 1.4.
float GameVersionScan::requiredGameVersion(const ruravor::ProjectDef &project)
{
    const QString packId = FromStdString(project.project_id());
    const ContentPackLocation location = registeredLocation(packId);
    float version = 1.0f;

    for (const ruravor::PackageRef &dependency : project.content_pack_dependencies()) {
        const ContentPackLocation dependencyLocation =
            registeredLocation(FromStdString(dependency.package_id()));
        QScopedPointer<ruravor::ProjectDef> dependencyProject(
            LoadProjectDef(dependencyLocation.projectFilePath, dependencyLocation));
        // A dependency counts by the version it declares; its scenes and scripts are not scanned.
        // One that yields no project is passed over.
        if (dependencyProject)
            raise(version, dependencyProject->game_version_required());
    }

    const ProjectFileIndex *index = ProjectFileIndex::instance();
    for (const ProjectFile &file : index->getFilesOfType(ruravor::SceneDef::descriptor(), packId)) {
        QScopedPointer<ruravor::SceneDef> scene(LoadSceneDef(file.path, location));
        // A file that yields no scene is skipped and the scan goes on, as with conversations and
        // maps below.
        if (scene)
            raise(version, sceneVersion(*scene));
    }
    for (const ProjectFile &file :
         index->getFilesOfType(ruravor::Conversation::descriptor(), packId)) {
        QScopedPointer<ruravor::Conversation> conversation(LoadConversation(file.path, location));
        if (conversation)
            raise(version, conversationVersion(*conversation));
    }
    for (const ProjectFile &file : index->getFilesOfType(ruravor::MapDef::descriptor(), packId)) {
        QScopedPointer<ruravor::MapDef> map(LoadMapDef(file.path, location));
        if (map)
            raise(version, mapVersion(*map));
    }
    return version;
}
