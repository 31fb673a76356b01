#pragma once

#include <QString>
#include <QStringList>

namespace ruravor {
class ProjectDef;
}

// Every pack the project depends on, directly or not, each preceded by its own dependencies.
// The project's id is appended to visited; a project already in visited gives nothing.
QStringList GetProjectDependencies(const ruravor::ProjectDef *project, QStringList &visited);

// The given ids with their dependencies inserted before them, looked up in the registry.
QStringList GetDependencies(QStringList packIds, QStringList visited);

// Ids of the packs whose files were listed or referenced, each once, in order of first use.
QStringList *RequiredContentPackIds();
// Appends the id unless the list already holds exactly that text.
void AddRequiredContentPackId(const QString &id);
void ClearRequiredContentPackIds();
