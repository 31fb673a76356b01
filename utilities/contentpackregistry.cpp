#include "contentpackregistry.h"

#include "contentfile.h"
#include "editorcontext.h"
#include "ruravor.pb.h"
#include "zip/unzip.h"

#include <memory>

namespace {

void releaseReader(UnZip *zip)
{
    if (!zip)
        return;
    zip->closeArchive();
    delete zip;
}

} // namespace

ContentPackRegistryTable *ContentPackRegistry()
{
    static ContentPackRegistryTable registry;
    return &registry;
}

void RegisterContentPack(ContentPackRegistryTable *registry, const QString &id, const QString &name,
                         const QString &projectFilePath, const QString &rootPath,
                         const QString &archivePrefix, bool binary, bool readOnly, UnZip *zip)
{
    const auto existing = registry->constFind(id);
    if (existing != registry->constEnd() && existing->zip != zip)
        releaseReader(existing->zip);

    ContentPackLocation location;
    location.rootPath = rootPath;
    location.archivePrefix = archivePrefix;
    location.projectFilePath = projectFilePath;
    location.name = name;
    location.id = id;
    location.binary = binary;
    location.readOnly = readOnly;
    location.zipped = zip != nullptr;
    location.zip = zip;
    registry->insert(id, location);
}

void ClearContentPackRegistry(ContentPackRegistryTable *registry)
{
    for (const ContentPackLocation &location : std::as_const(*registry))
        releaseReader(location.zip);
    registry->clear();
}

QList<ProjectFile> *ContentPacksInUse()
{
    static QList<ProjectFile> packs;
    return &packs;
}

void AddContentPackInUse(QList<ProjectFile> *list, const QString &id, const QString &rootPath)
{
    ProjectFile entry;
    entry.packId = id;
    entry.folder = rootPath;
    list->append(entry);
}

bool IsContentPackWritable(const QString &packId, bool activeOnly)
{
    const ContentPackLocation location = ContentPackRegistry()->value(packId);
    const std::unique_ptr<ruravor::ProjectDef> project(
        LoadProjectDef(location.projectFilePath, location));
    // Without its project file there is no telling whether the pack is read-only; a pack
    // opened read-only stays so whatever its file says now.
    if (!project || project->read_only() || location.readOnly || location.zipped)
        return false;
    if (packId == EditorContext::instance()->activeProjectId())
        return true;
    return !activeOnly && !location.binary;
}
