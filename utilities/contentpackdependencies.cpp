/*
 * Expands pack ids into a list with the packs they need placed ahead of them. Two functions
 * recurse through each other: one reads a project's direct ids, the other loads each registered
 * pack and hands it back to the first. Separately, a per-thread list gathers required ids.
 */
#include "contentpackdependencies.h"

#include "contentfile.h"
#include "contentpackregistry.h"
#include "ruravor.pb.h"
#include "stringconversion.h"

#include <memory>

#include <QDebug>

QStringList GetProjectDependencies(const ruravor::ProjectDef *project, QStringList &visited)
{
    if (!project)
        return QStringList();
    const QString id = FromStdString(project->project_id());
    if (visited.contains(id))
        return QStringList();

    QStringList direct;
    for (const ruravor::PackageRef &dependency : project->content_pack_dependencies())
        direct.append(FromStdString(dependency.package_id()));
    visited.append(id);
    return GetDependencies(direct, visited);
}

QStringList GetDependencies(QStringList packIds, QStringList visited)
{
    QStringList result = packIds;
    const ContentPackRegistryTable *registry = ContentPackRegistry();
    for (const QString &id : std::as_const(packIds)) {
        // An id that is unregistered or fails to load still stays in the result, so callers must
        // expect it.
        if (!registry->contains(id)) {
            qWarning() << "ERROR! PROJECT" << id << "NOT IN PROJECT LIST!!!";
            continue;
        }
        const ContentPackLocation location = registry->value(id);
        const std::unique_ptr<ruravor::ProjectDef> project(
            LoadProjectDef(location.projectFilePath, location));
        if (!project) {
            qWarning() << "ERROR! PROJECT" << id << "FAILED TO LOAD!!!";
            continue;
        }
        QStringList ownDependencies;
        if (!visited.contains(FromStdString(project->project_id()))) {
            // Each branch gets its own copy, so visited holds only the path down to this pack:
            // cycles end, while siblings can share a dependency.
            QStringList pathVisited = visited;
            ownDependencies = GetProjectDependencies(project.get(), pathVisited);
        }
        for (const QString &dependency : std::as_const(ownDependencies)) {
            if (result.contains(dependency))
                continue;
            // The position is looked up anew each time, keeping order: for A, B where A needs C,
            // D, the result is C, D, A, B.
            result.insert(result.indexOf(id), dependency);
        }
    }
    return result;
}

QStringList *RequiredContentPackIds()
{
    // A validation's worker threads note their own; the ids are merged in file order.
    thread_local QStringList ids;
    return &ids;
}

void AddRequiredContentPackId(const QString &id)
{
    QStringList *ids = RequiredContentPackIds();
    if (!ids->contains(id))
        ids->append(id);
}

void ClearRequiredContentPackIds()
{
    // Empties the calling thread's list only.
    RequiredContentPackIds()->clear();
}
