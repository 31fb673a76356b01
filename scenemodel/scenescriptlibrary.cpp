/*
 * Finds trigger library files by folder and name pattern, merges them into one message, and
 * indexes that message's functions and types by name for script checks. The name maps hold raw
 * pointers into the message, which a shared pointer keeps alive, so copies of a library object
 * share it. Type fitting follows base type names through the type map.
 */
#include "scenescriptlibrary.h"

#include "contentfile.h"
#include "contentpackfiles.h"
#include "contentpackregistry.h"
#include "contentpackselection.h"
#include "ruravor.pb.h"

#include <QDebug>
#include <QFileInfo>

namespace {

const char *const kFolder = "/data/misc";
const char *const kPattern = "*.tlib.*";

} // namespace

void MergeLibraryFiles(google::protobuf::Message *target, const QMap<QString, ProjectFile> &files,
                       const char *warning)
{
    const ContentPackRegistryTable registry = *ContentPackRegistry();
    for (const ProjectFile &file : files) {
        std::unique_ptr<google::protobuf::Message> loaded(
            LoadProtobufFile(file.path, target->GetDescriptor(), registry.value(file.packId)));
        if (!loaded) {
            qWarning().noquote() << warning << QLatin1Char('"') + file.path + QLatin1Char('"');
            continue;
        }
        // MergeFrom appends repeated entries, so two files that both define a function leave both
        // definitions in target, the later file's last.
        target->MergeFrom(*loaded);
    }
}

QMap<QString, ProjectFile> TriggerLibraryFilesInPlay()
{
    return GetContentPackFiles(QString::fromLatin1(kFolder), QString::fromLatin1(kPattern), false);
}

QMap<QString, ProjectFile> IndexedTriggerLibraryFiles(const QString &activePackId)
{
    const QRegularExpression pattern = WildcardExpression(QString::fromLatin1(kPattern));
    const QString folder = QString::fromLatin1(kFolder);
    QMap<QString, ProjectFile> files;
    QMap<QString, ProjectFile> active;
    for (const ProjectFile &file : IndexedFilesByPath()) {
        // The added slash keeps a sibling such as /data/misc2 out, while /data/misc/sub still
        // counts.
        if (file.folder != folder && !file.folder.startsWith(folder + QLatin1Char('/')))
            continue;
        const QString name = QFileInfo(file.path).fileName();
        if (!pattern.match(name).hasMatch())
            continue;
        (file.packId == activePackId ? active : files).insert(name, file);
    }
    // Inserting the active pack's files last replaces entries of the same file name, wherever the
    // index listed them.
    files.insert(active);
    return files;
}

SceneScriptLibrary::SceneScriptLibrary() = default;

SceneScriptLibrary::SceneScriptLibrary(const ruravor::TsLibrary &library)
    : m_library(std::make_shared<const ruravor::TsLibrary>(library))
{
    // The pointers must go into the stored copy, as the parameter may end before this object does.
    // Assignment lets a later entry of the same name win.
    for (const ruravor::TsFunction &function : m_library->functions())
        m_functions[function.name()] = &function;
    for (const ruravor::TsType &type : m_library->types())
        m_types[type.name()] = &type;
}

SceneScriptLibrary::~SceneScriptLibrary() = default;

SceneScriptLibrary SceneScriptLibrary::fromFiles(const QMap<QString, ProjectFile> &files)
{
    ruravor::TsLibrary merged;
    MergeLibraryFiles(&merged, files, "parsing trigger library failed!");
    return SceneScriptLibrary(merged);
}

const ruravor::TsFunction *SceneScriptLibrary::function(const std::string &name) const
{
    const auto found = m_functions.find(name);
    return found == m_functions.end() ? nullptr : found->second;
}

const ruravor::TsType *SceneScriptLibrary::type(const std::string &name) const
{
    const auto found = m_types.find(name);
    return found == m_types.end() ? nullptr : found->second;
}

bool SceneScriptLibrary::derives(const std::string &type, const std::string &base) const
{
    // The name is compared before it is looked up, so a type fits itself even if no library
    // defines it. With n known types a walk may compare n + 1 names, the last an undefined base,
    // hence the <= in the loop.
    std::string current = type;
    // A library whose base types go round in a circle ends the walk.
    for (size_t steps = 0; steps <= m_types.size(); ++steps) {
        if (current == base)
            return true;
        const ruravor::TsType *found = this->type(current);
        if (!found || !found->has_basetypename())
            return false;
        current = found->basetypename();
    }
    return false;
}

bool SceneScriptLibrary::fits(const std::string &given, const std::string &wanted) const
{
    // Either side may be the base: with B and C both based on A, A and B fit each other both ways,
    // but B does not fit C.
    return derives(given, wanted) || derives(wanted, given);
}
