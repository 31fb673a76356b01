#include "contentindex.h"

#include "contentfile.h"
#include "contentpackbuild.h"
#include "contentpackregistry.h"
#include "contentpackselection.h"
#include "editorcontext.h"
#include "fileoperations.h"
#include "folderlisting.h"
#include "projectfileindex.h"
#include "referringobject.h"
#include "reflection.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "stringconversion.h"

#include <algorithm>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace {

// The file's path below its pack's root, as the build names its output from it.
QString relativePathOf(const ProjectFile &file, const QString &fileName)
{
    const QString relative = file.folder + QLatin1Char('/') + fileName;
    if (!file.zipped)
        return relative;
    return WithoutArchivePrefix(relative, ContentPackRegistry()->value(file.packId).archivePrefix);
}

QString outputKey(const QString &packId, const QString &outputName)
{
    return packId + QLatin1Char('\n') + outputName;
}

// A reference as written: "pack||name" or "name".
QString withoutPack(const QString &written, QString *packId = nullptr)
{
    const int bars = written.indexOf(QLatin1String("||"));
    if (bars < 0) {
        if (packId)
            packId->clear();
        return written;
    }
    if (packId)
        *packId = written.left(bars);
    return written.mid(bars + 2);
}

// The key under which the uses of a name are kept: an object id never meets a file identifier
// (no identifier holds a control character).
QString usesKey(const QString &identifier, const QString &suffix, bool byObjectId)
{
    const QString key = identifier + QLatin1Char('.') + suffix;
    return byObjectId ? QLatin1Char('\x01') + key : key;
}

QString usesKey(const ContentReference &reference)
{
    return usesKey(reference.identifier, reference.suffix, reference.byObjectId);
}

} // namespace

// --- entries ----------------------------------------------------------------------------

bool ContentIndexEntry::writable() const
{
    return !zipped && IsContentPackWritable(packId, false);
}

ContentIndex *ContentIndex::instance()
{
    // Lives as long as the process, as the file index does.
    static ContentIndex *const index = new ContentIndex;
    return index;
}

void ContentIndex::clear()
{
    m_pending.clear();
    m_pendingOpen = false;
    m_entries.clear();
    m_byKey.clear();
    m_byOutput.clear();
    m_usesByKey.clear();
    m_allReferencesRead = false;
    m_readImages = false;
    m_packOrder.clear();
    m_lookupOrders.clear();
}

QString ContentIndex::identifierOf(const QString &fileName, QString *suffix)
{
    const QString stripped = WithoutContentFileExtensions(fileName);
    const Descriptor *type = ProjectFileIndex::instance()->getFileType(stripped);
    if (!type) {
        if (suffix)
            suffix->clear();
        return stripped.toLower();
    }
    const int dot = stripped.lastIndexOf(QLatin1Char('.'));
    if (suffix)
        *suffix = stripped.mid(dot + 1);
    return stripped.left(dot).toLower();
}

QStringList ContentIndex::suffixesOf(const Descriptor *type)
{
    QStringList suffixes;
    for (const ProjectFileIndex::FileType &row : ProjectFileIndex::instance()->fileTypeTable()) {
        if (row.type == type)
            suffixes.append(row.suffix);
    }
    return suffixes;
}

const Descriptor *ContentIndex::typeOfSuffix(const QString &suffix)
{
    for (const ProjectFileIndex::FileType &row : ProjectFileIndex::instance()->fileTypeTable()) {
        if (row.suffix == suffix)
            return row.type;
    }
    return nullptr;
}

QString ContentIndex::kindName(const Descriptor *type)
{
    static const QHash<QString, const char *> names = {
        { QStringLiteral("ruravor.PropDef"), QT_TR_NOOP("Prop Definition") },
        { QStringLiteral("ruravor.Character"), QT_TR_NOOP("Character Sheet") },
        { QStringLiteral("ruravor.CharacterInstance"), QT_TR_NOOP("Character") },
        { QStringLiteral("ruravor.EquipmentSheet"), QT_TR_NOOP("Equipment Sheet") },
        { QStringLiteral("ruravor.MapDef"), QT_TR_NOOP("Map") },
        { QStringLiteral("ruravor.SceneDef"), QT_TR_NOOP("Scene") },
        { QStringLiteral("ruravor.ItemDef"), QT_TR_NOOP("Item") },
        { QStringLiteral("ruravor.Topic"), QT_TR_NOOP("Topic") },
        { QStringLiteral("ruravor.Conversation"), QT_TR_NOOP("Conversation") },
        { QStringLiteral("ruravor.StoryDef"), QT_TR_NOOP("Story") },
        { QStringLiteral("ruravor.ProjectDef"), QT_TR_NOOP("Content Pack Project") },
        { QStringLiteral("ruravor.TsLibrary"), QT_TR_NOOP("Trigger Library") },
    };
    if (!type)
        return QString();
    const auto found = names.constFind(QString::fromStdString(type->full_name()));
    if (found != names.cend())
        return QObject::tr(*found);
    return QString::fromStdString(type->name());
}

QString ContentIndex::packOfPath(const QString &path, QString *relativePath)
{
    QString bestId;
    QString bestRelative;
    int bestRoot = -1;
    const ContentPackRegistryTable &registry = *ContentPackRegistry();
    for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
        if (it->rootPath.size() <= bestRoot)
            continue;
        const QString relative = ContentPackSelection(it->rootPath).relativePath(path);
        if (relative.isEmpty())
            continue;
        bestId = it.key();
        bestRelative = relative;
        bestRoot = int(it->rootPath.size());
    }
    if (relativePath)
        *relativePath = bestRelative;
    return bestId;
}

QString ContentIndex::outputNameOf(const QString &path)
{
    QString relative;
    if (packOfPath(path, &relative).isEmpty())
        return QString();
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const bool content =
        ProjectFileIndex::instance()->getFileType(WithoutContentFileExtensions(fileName))
        != nullptr;
    return BuildOutputName(relative, content);
}

void ContentIndex::addRecord(const ProjectFile &file)
{
    if (!m_pendingOpen) {
        m_pending.emplace_back();
        m_pendingOpen = true;
    }
    m_pending.last().append(QList<ProjectFile> { file });
}

void ContentIndex::addRecords(const QVector<QList<ProjectFile>> &records)
{
    // Kept as they are, shared with the file index.
    m_pending.append(records);
    m_pendingOpen = false;
}

void ContentIndex::settle() const
{
    if (m_pending.isEmpty())
        return;
    // Only the one index exists, and it is never const itself.
    auto *index = const_cast<ContentIndex *>(this);
    const QList<QVector<QList<ProjectFile>>> pending = std::exchange(index->m_pending, {});
    index->m_pendingOpen = false;
    for (const QVector<QList<ProjectFile>> &lists : pending) {
        for (const QList<ProjectFile> &files : lists) {
            for (const ProjectFile &file : files)
                index->record(file);
        }
    }
}

void ContentIndex::record(const ProjectFile &file)
{
    ContentIndexEntry entry;
    entry.path = file.path;
    entry.packId = file.packId;
    entry.folder = file.folder;
    entry.fileName = file.path.mid(file.path.lastIndexOf(QLatin1Char('/')) + 1);
    entry.type = file.type;
    entry.binary = file.binary;
    entry.zipped = file.zipped;
    const QString stripped = WithoutContentFileExtensions(entry.fileName);
    if (file.type) {
        const int dot = stripped.lastIndexOf(QLatin1Char('.'));
        entry.suffix = stripped.mid(dot + 1);
        entry.name = stripped.left(dot);
    } else {
        entry.name = stripped;
    }
    entry.identifier = entry.name.toLower();
    entry.outputName = BuildOutputName(relativePathOf(file, entry.fileName), file.type != nullptr);
    insert(entry);
}

void ContentIndex::insert(const ContentIndexEntry &entry)
{
    if (m_entries.contains(entry.path))
        erase(entry.path);
    Record &record = m_entries[entry.path];
    record.entry = entry;
    if (!m_packOrder.contains(entry.packId))
        m_packOrder.append(entry.packId);
    m_byKey[entry.key()].append(entry.path);
    m_byOutput[outputKey(entry.packId, entry.outputName)].append(entry.path);
    // A new file's references are read on the next query that needs them.
    if (entry.type)
        m_allReferencesRead = false;
}

void ContentIndex::erase(const QString &path)
{
    const auto it = m_entries.find(path);
    if (it == m_entries.end())
        return;
    const ContentIndexEntry &entry = it->entry;
    auto dropFrom = [&path](QHash<QString, QStringList> *table, const QString &key) {
        const auto found = table->find(key);
        if (found == table->end())
            return;
        found->removeAll(path);
        if (found->isEmpty())
            table->erase(found);
    };
    dropFrom(&m_byKey, entry.key());
    dropFrom(&m_byOutput, outputKey(entry.packId, entry.outputName));
    for (const ContentReference &reference : std::as_const(it->references)) {
        const auto uses = m_usesByKey.find(usesKey(reference));
        if (uses != m_usesByKey.end()) {
            uses->remove(path);
            if (uses->isEmpty())
                m_usesByKey.erase(uses);
        }
    }
    m_entries.erase(it);
}

void ContentIndex::updateFile(const QString &path)
{
    settle();
    if (!QFileInfo(path).isFile()) {
        removeFile(path);
        return;
    }
    ProjectFile file;
    QString relative;
    const auto known = m_entries.constFind(path);
    if (known != m_entries.cend()) {
        file.packId = known->entry.packId;
        file.folder = known->entry.folder;
        file.binary = known->entry.binary;
    } else {
        file.packId = packOfPath(path, &relative);
        if (file.packId.isEmpty())
            return;
        file.folder = relative.left(relative.lastIndexOf(QLatin1Char('/')));
        file.binary = ContentPackRegistry()->value(file.packId).binary;
    }
    file.path = path;
    file.type = ProjectFileIndex::instance()->getFileType(
        WithoutContentFileExtensions(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)));
    file.image = path.endsWith(QLatin1String(".png"));
    record(file);
}

void ContentIndex::removeFile(const QString &path)
{
    settle();
    erase(path);
}

void ContentIndex::renameFile(const QString &from, const QString &to)
{
    removeFile(from);
    updateFile(to);
}

void ContentIndex::rescanPacks()
{
    settle();
    QSet<QString> seen;
    for (const QString &packId : std::as_const(m_packOrder))
        rescanPack(packId, &seen);
    QStringList gone;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!it->entry.zipped && !seen.contains(it.key()) && !QFileInfo::exists(it.key()))
            gone << it.key();
    }
    for (const QString &path : std::as_const(gone))
        erase(path);
}

void ContentIndex::rescanPack(const QString &packId, QSet<QString> *seen)
{
    const ContentPackLocation pack = ContentPackRegistry()->value(packId);
    if (pack.rootPath.isEmpty() || pack.zipped)
        return;
    const QHash<QString, QList<FolderEntry>> tree = ListFolderTree(pack.rootPath, 1);
    for (auto folder = tree.cbegin(); folder != tree.cend(); ++folder) {
        const QString base = folder.key().isEmpty()
            ? pack.rootPath
            : pack.rootPath + QLatin1Char('/') + folder.key();
        for (const FolderEntry &entry : folder.value()) {
            if (!entry.isFile)
                continue;
            const QString path = base + QLatin1Char('/') + entry.name;
            if (seen)
                seen->insert(path);
            // A file of a nested pack belongs to that pack, which updateFile finds.
            if (!m_entries.contains(path))
                updateFile(path);
        }
    }
}

// --- lookups ----------------------------------------------------------------------------

ContentIndexEntry ContentIndex::entryForPath(const QString &path) const
{
    settle();
    const auto it = m_entries.constFind(path);
    return it == m_entries.cend() ? ContentIndexEntry() : it->entry;
}

ContentIndexEntry ContentIndex::entryForOutput(const QString &packId,
                                               const QString &outputName) const
{
    settle();
    const QStringList paths = m_byOutput.value(outputKey(packId, outputName.toLower()));
    return paths.isEmpty() ? ContentIndexEntry() : entryForPath(paths.last());
}

QList<ContentIndexEntry> ContentIndex::entriesFor(const Descriptor *type,
                                                  const QString &identifier) const
{
    settle();
    QList<ContentIndexEntry> result;
    QString packId;
    const QString name = withoutPack(identifier, &packId).toLower();
    for (const QString &suffix : suffixesOf(type)) {
        for (const QString &path : m_byKey.value(name + '.' + suffix)) {
            const ContentIndexEntry entry = entryForPath(path);
            if (entry.suffix == suffix && (packId.isEmpty() || entry.packId == packId))
                result.append(entry);
        }
    }
    sortByPackOrder(&result);
    return result;
}

void ContentIndex::sortByPackOrder(QList<ContentIndexEntry> *entries) const
{
    // By pack, never by when a file was last saved: the active pack's own last, its
    // dependencies before it in reverse lookup order, packs it does not see first.
    const QStringList seen = lookupOrder(EditorContext::instance()->activeProjectId());
    auto rank = [&](const QString &pack) {
        const int position = seen.indexOf(pack);
        return position >= 0 ? int(m_packOrder.size()) + int(seen.size()) - position
                             : int(m_packOrder.indexOf(pack));
    };
    std::stable_sort(entries->begin(), entries->end(),
                     [&](const ContentIndexEntry &a, const ContentIndexEntry &b) {
                         return rank(a.packId) < rank(b.packId);
                     });
}

ContentIndexEntry ContentIndex::entryFor(const Descriptor *type, const QString &identifier) const
{
    const QList<ContentIndexEntry> entries = entriesFor(type, identifier);
    return entries.isEmpty() ? ContentIndexEntry() : entries.last();
}

QStringList ContentIndex::lookupOrder(const QString &packId) const
{
    if (packId.isEmpty())
        return {};
    const auto cached = m_lookupOrders.constFind(packId);
    if (cached != m_lookupOrders.cend())
        return *cached;
    QStringList order;
    std::function<void(const QString &)> add = [&](const QString &id) {
        if (order.contains(id))
            return;
        order.append(id);
        const ContentPackLocation location = ContentPackRegistry()->value(id);
        if (location.projectFilePath.isEmpty())
            return;
        const std::unique_ptr<ruravor::ProjectDef> project(
            LoadProjectDef(location.projectFilePath, location));
        if (!project)
            return;
        for (const ruravor::PackageRef &dependency : project->content_pack_dependencies())
            add(FromStdString(dependency.package_id()));
    };
    add(packId);
    m_lookupOrders.insert(packId, order);
    return order;
}

QString ContentIndex::resolvingPack(const QString &fromPack, const QString &suffix,
                                    const QString &written) const
{
    settle();
    QString qualifier;
    const QString name = withoutPack(written, &qualifier).toLower();
    if (!qualifier.isEmpty())
        return qualifier;
    const QStringList paths = m_byKey.value(name + '.' + suffix);
    if (paths.isEmpty())
        return QString();
    for (const QString &pack : lookupOrder(fromPack)) {
        for (const QString &path : paths) {
            const auto record = m_entries.constFind(path);
            if (record != m_entries.cend() && record->entry.packId == pack
                && record->entry.suffix == suffix)
                return pack;
        }
    }
    return QString();
}

QList<ContentIndexEntry> ContentIndex::entriesOfType(const Descriptor *type) const
{
    settle();
    QList<ContentIndexEntry> result;
    for (const Record &record : m_entries) {
        if (type ? record.entry.type == type : record.entry.type != nullptr)
            result.append(record.entry);
    }
    std::sort(result.begin(), result.end(),
              [](const ContentIndexEntry &a, const ContentIndexEntry &b) {
                  return a.key() != b.key() ? a.key() < b.key() : a.path < b.path;
              });
    return result;
}

void ContentIndex::indexFolderOf(const QString &path)
{
    settle();
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    if (folder.isEmpty() || LiesInsideArchive(path))
        return;
    QList<FolderEntry> listing;
    if (!ListFolder(folder, &listing))
        return;
    for (const FolderEntry &entry : std::as_const(listing)) {
        const QString entryPath = folder + QLatin1Char('/') + entry.name;
        if (entry.isFile && !m_entries.contains(entryPath))
            updateFile(entryPath);
    }
}

QList<ContentIndexEntry> ContentIndex::conflictsForWrite(const QString &path,
                                                         const Descriptor *type,
                                                         const QString &identifier)
{
    return conflictsForWrite(path, type, identifier, path);
}

QList<ContentIndexEntry> ContentIndex::conflictsForWrite(const QString &path,
                                                         const Descriptor *type,
                                                         const QString &identifier,
                                                         const QString &ownPath)
{
    settle();
    QList<ContentIndexEntry> result;
    QString relative;
    const QString packId = packOfPath(path, &relative);
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    QString suffix;
    const QString pathIdentifier = identifierOf(fileName, &suffix);
    if (!type)
        type = typeOfSuffix(suffix);
    if (suffix.isEmpty() || typeOfSuffix(suffix) != type) {
        const QStringList suffixes = suffixesOf(type);
        suffix = suffixes.isEmpty() ? QString() : suffixes.first();
    }
    const QString name = withoutPack(identifier.isEmpty() ? pathIdentifier : identifier).toLower();

    // Another program may have added a file anywhere in the pack since it was listed (a
    // source of the same output in another folder): the pack is listed again; a path outside
    // the open packs has its own folder looked at.
    if (packId.isEmpty())
        indexFolderOf(path);
    else
        rescanPack(packId);

    QStringList candidates;
    if (!packId.isEmpty())
        candidates += m_byOutput.value(outputKey(packId, outputNameOf(path)));
    if (!suffix.isEmpty())
        candidates += m_byKey.value(name + '.' + suffix);
    QSet<QString> seen;
    QStringList gone;
    for (const QString &candidate : std::as_const(candidates)) {
        if (candidate == ownPath || seen.contains(candidate) || IsSameFile(candidate, ownPath))
            continue;
        seen.insert(candidate);
        const ContentIndexEntry entry = entryForPath(candidate);
        // A file deleted behind the index no longer owns anything.
        if (!entry.zipped && !QFileInfo::exists(candidate)) {
            gone.append(candidate);
            continue;
        }
        result.append(entry);
    }
    for (const QString &candidate : std::as_const(gone))
        removeFile(candidate);
    return result;
}

// --- references -------------------------------------------------------------------------

namespace {

// Which string fields name a file, and the suffix of the file they name.
struct ReferenceField
{
    const char *message;
    const char *field;
    const char *suffix;
};

const ReferenceField referenceFields[] = {
    { "ruravor.SceneDef", "mapName", "qvm" },
    { "ruravor.StoryDef", "startScene", "qvt" },
    { "ruravor.StoryDef", "scenes", "qvt" },
    { "ruravor.InteractionBehaviorTransition", "scene_name", "qvt" },
    { "ruravor.ItemDef", "abilityModes", "mode" },
    { "ruravor.ItemDef", "modelessAbilities", "ab" },
    { "ruravor.ItemDef", "character_sheet_id", "ch_sht" },
    { "ruravor.ItemDef", "equipment_sheet_id", "eq_sht" },
    { "ruravor.ItemDef", "decking_default_weapon", "item" },
    { "ruravor.CharacterVariant", "equipment_sheet_to_add", "eq_sht" },
    { "ruravor.CharacterVariant", "equipment_sheet_to_remove", "eq_sht" },
    { "ruravor.CrewNode", "associated_char_sheet", "ch_sht" },
    { "ruravor.ModeDef", "abilities", "ab" },
    { "ruravor.Character", "archetypeName", "ai" },
    { "ruravor.CharacterMod", "archetypeName", "ai" },
    { "ruravor.CharacterInstance", "character_sheet_id", "ch_sht" },
    { "ruravor.CharacterInstance", "equipment_sheet_id", "eq_sht" },
    { "ruravor.CharacterInstance", "cyberware_body", "item" },
    { "ruravor.CharacterInstance", "cyberware_eyes", "item" },
    { "ruravor.CharacterInstance", "cyberware_jack", "item" },
    { "ruravor.CharacterInstance", "cyberware_left_arm", "item" },
    { "ruravor.CharacterInstance", "cyberware_left_leg", "item" },
    { "ruravor.CharacterInstance", "cyberware_right_arm", "item" },
    { "ruravor.CharacterInstance", "cyberware_right_leg", "item" },
    { "ruravor.Equipment", "prefab_name", "item" },
    { "ruravor.PropInstance", "name", "pb" },
    { "ruravor.CharacterRosterEntry", "reference_id", "ch_inst" },
    { "ruravor.InteractionBehaviorPickup", "itemName", "item" },
    { "ruravor.InteractionBehaviorConversation", "conversationID", "convo" },
    // Images: textures and portraits by file name, a scene's picture and a hiring set's
    // portraits by name without ".png".
    { "ruravor.TextureRef", "filename", "png" },
    { "ruravor.SceneDef", "scene_image", "png" },
    { "ruravor.HiringSet", "portrait", "png" },
};

// Which IDRef fields name another content file by the object id in its own idRef, and the
// file's type. Other IDRef fields name objects inside a scene (placed props, regions, the
// speaker of a node) or the game's running state, never a file.
struct ObjectIdField
{
    const char *message;
    const char *field;
    const char *suffix;
    const char *target; // the message type whose idRef holds the id
};

const ObjectIdField objectIdFields[] = {
    { "ruravor.Topic", "relatedConversations", "convo", "ruravor.Conversation" },
    // A conversation node's source and subject topics.
    { "ruravor.ConversationTopicRef", "topicIDRef", "topic", "ruravor.Topic" },
};

// The identifier an image reference names: its file name without folders and ".png".
QString imageIdentifier(const QString &written)
{
    QString name = written.mid(written.lastIndexOf(QLatin1Char('/')) + 1).toLower();
    if (name.endsWith(QLatin1String(".png")))
        name.chop(4);
    return name;
}

// Trigger calls that fetch a file by the name in their first argument.
const struct
{
    const char *function;
    const char *suffix;
} mapItemCalls[] = {
    { "Get Map Item (Scene)", "qvt" },
    { "Get Map Item (Conversation)", "convo" },
    { "Get Map Item (Item)", "item" },
};

// One step of a walk down a message: the field taken, and the element for a repeated one.
struct PlaceStep
{
    const FieldDescriptor *field = nullptr;
    int index = -1;
};

// Where a reference lies in its message ("nodes[2].links[0].conversation"), put into words only
// when a reference is found there: a walk passes through thousands of places that hold none.
class WalkPlace
{
public:
    explicit WalkPlace(const std::vector<PlaceStep> &steps, const char *tail = nullptr)
        : m_steps(steps)
        , m_tail(tail)
    {
    }

    QString text() const
    {
        QString text;
        for (const PlaceStep &step : m_steps) {
            if (!text.isEmpty())
                text += QLatin1Char('.');
            text += QString::fromStdString(step.field->name());
            if (step.index >= 0)
                text += QLatin1Char('[') + QString::number(step.index) + QLatin1Char(']');
        }
        if (m_tail) {
            if (!text.isEmpty())
                text += QLatin1Char('.');
            text += QLatin1String(m_tail);
        }
        return text;
    }

private:
    const std::vector<PlaceStep> &m_steps;
    const char *m_tail;
};

class ReferenceWalk
{
public:
    static const ReferenceWalk &instance()
    {
        static const ReferenceWalk walk;
        return walk;
    }

    // Calls visit(message, field, index, suffix, where, byObjectId) for every reference field
    // set in the message, at any depth; index is -1 for a field that is not repeated, where is
    // the field's place (a WalkPlace), and byObjectId tells an IDRef's id from a file
    // identifier. With a trail, the steps down to the holding message are kept there while
    // visit runs.
    template<class Visit>
    void walk(Message *message, Visit &visit,
              std::vector<ContentReferenceStep> *trail = nullptr) const
    {
        std::vector<PlaceStep> place;
        walkIn(message, place, visit, trail);
    }

private:
    ReferenceWalk()
    {
        for (const ReferenceField &row : referenceFields) {
            const Descriptor *type = FindMessageType(QString::fromLatin1(row.message));
            const FieldDescriptor *field = type ? type->FindFieldByName(row.field) : nullptr;
            Q_ASSERT(field);
            if (field)
                m_fields.insert(field, QString::fromLatin1(row.suffix));
        }
        m_call = ruravor::TsCall::descriptor();
        m_args = m_call->FindFieldByName("args");
        m_functionName = m_call->FindFieldByName("functionName");
        m_stringValue = ruravor::TsVariant::descriptor()->FindFieldByName("string_value");
        m_idValue = ruravor::IDRef::descriptor()->FindFieldByName("id");
        for (const ObjectIdField &row : objectIdFields) {
            const Descriptor *type = FindMessageType(QString::fromLatin1(row.message));
            const FieldDescriptor *field = type ? type->FindFieldByName(row.field) : nullptr;
            const Descriptor *target = FindMessageType(QString::fromLatin1(row.target));
            Q_ASSERT(field && field->message_type() == ruravor::IDRef::descriptor() && target);
            if (!field || field->message_type() != ruravor::IDRef::descriptor() || !target)
                continue;
            m_idFields.insert(field, QString::fromLatin1(row.suffix));
            if (const FieldDescriptor *own = target->FindFieldByName("idRef"))
                m_idTargets.insert(target, own);
        }

        // Every message type of the schema, nested ones included; then what reaches a
        // reference, to a fixed point (the schema's types refer to each other in cycles).
        QList<const Descriptor *> types;
        const google::protobuf::FileDescriptor *schema = m_call->file();
        for (int i = 0; i < schema->message_type_count(); ++i)
            types.append(schema->message_type(i));
        for (int i = 0; i < types.size(); ++i) {
            const Descriptor *type = types.at(i);
            for (int n = 0; n < type->nested_type_count(); ++n)
                types.append(type->nested_type(n));
        }
        m_reaches = reachingTypes(types, false);
        m_reachesNames = reachingTypes(types, true);

        // For each type that can hold a reference, the fields a walk looks at, by number (the
        // order a listing of the set fields gives): the rest cannot lead to one.
        for (const Descriptor *type : std::as_const(types)) {
            if (!m_reaches.value(type))
                continue;
            std::vector<PlannedField> plan;
            for (int f = 0; f < type->field_count(); ++f) {
                const FieldDescriptor *field = type->field(f);
                PlannedField planned { field, PlannedField::Reference, nullptr };
                if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                    const auto idSuffix = m_idFields.constFind(field);
                    if (idSuffix != m_idFields.cend()) {
                        planned.kind = PlannedField::ObjectIds;
                        planned.suffix = &*idSuffix;
                    } else if (reaches(field->message_type())) {
                        planned.kind = PlannedField::Message;
                    } else {
                        continue;
                    }
                } else {
                    const auto suffix = m_fields.constFind(field);
                    if (suffix == m_fields.cend())
                        continue;
                    planned.suffix = &*suffix;
                }
                plan.push_back(planned);
            }
            std::sort(plan.begin(), plan.end(), [](const PlannedField &a, const PlannedField &b) {
                return a.field->number() < b.field->number();
            });
            m_plans.insert(type, std::move(plan));
        }
    }

    // A field a walk looks at, and what it does there.
    struct PlannedField
    {
        const FieldDescriptor *field;
        enum Kind { Reference, ObjectIds, Message } kind;
        const QString *suffix; // of a reference or object-id field
    };

    // Each type, whether it holds a reference field at any depth (without images: a file
    // name reference), to a fixed point: the schema's types refer to each other in cycles.
    QHash<const Descriptor *, bool> reachingTypes(const QList<const Descriptor *> &types,
                                                  bool namesOnly) const
    {
        QHash<const Descriptor *, bool> reaching;
        for (const Descriptor *type : types) {
            bool direct = type == m_call;
            for (int f = 0; f < type->field_count() && !direct; ++f) {
                const auto suffix = m_fields.constFind(type->field(f));
                direct = m_idFields.contains(type->field(f))
                    || (suffix != m_fields.cend()
                        && !(namesOnly && *suffix == QLatin1String("png")));
            }
            reaching.insert(type, direct);
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (const Descriptor *type : types) {
                if (reaching.value(type))
                    continue;
                for (int f = 0; f < type->field_count(); ++f) {
                    const FieldDescriptor *field = type->field(f);
                    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE
                        && reaching.value(field->message_type(), true)) {
                        reaching.insert(type, true);
                        changed = true;
                        break;
                    }
                }
            }
        }
        return reaching;
    }

public:
    // Whether a message of the type can hold a reference, at any depth, so that a walk skips
    // whole sub-trees that cannot (a map's tiles, say). A type of another schema is walked.
    bool reaches(const Descriptor *type) const { return m_reaches.value(type, true); }
    // The same for references to content files by name, images left out.
    bool reachesNames(const Descriptor *type) const { return m_reachesNames.value(type, true); }
    // The object id a message of a type that others name by object id holds; empty for any
    // other message.
    QString objectIdOf(const Message &message) const
    {
        const FieldDescriptor *own = m_idTargets.value(message.GetDescriptor());
        if (!own)
            return QString();
        const Reflection *reflection = message.GetReflection();
        if (!reflection->HasField(message, own))
            return QString();
        const Message &idRef = reflection->GetMessage(message, own);
        return FromStdString(idRef.GetReflection()->GetString(idRef, m_idValue));
    }
    // The suffix of the files a field names (by file identifier or by object id), or empty.
    QString suffixOf(const FieldDescriptor *field) const
    {
        const auto name = m_fields.constFind(field);
        if (name != m_fields.cend())
            return *name;
        return m_idFields.value(field);
    }
    // Whether others name files of the type by object id, so the index reads its id.
    bool namedByObjectId(const Descriptor *type) const { return m_idTargets.contains(type); }

private:
    template<class Visit>
    void walkIn(Message *message, std::vector<PlaceStep> &place, Visit &visit,
                std::vector<ContentReferenceStep> *trail) const
    {
        const Descriptor *type = message->GetDescriptor();
        if (!reaches(type))
            return;
        const Reflection *reflection = message->GetReflection();
        if (type == m_call)
            walkCall(message, place, visit, trail);
        const auto plan = m_plans.constFind(type);
        if (plan != m_plans.cend()) {
            for (const PlannedField &planned : *plan) {
                const FieldDescriptor *field = planned.field;
                const bool repeated = field->is_repeated();
                const int count = repeated ? reflection->FieldSize(*message, field)
                                           : (reflection->HasField(*message, field) ? 1 : 0);
                if (count == 0)
                    continue;
                if (planned.kind == PlannedField::ObjectIds) {
                    walkObjectIds(message, field, place, *planned.suffix, visit, trail);
                } else if (planned.kind == PlannedField::Message) {
                    walkMessages(message, field, count, place, visit, trail);
                } else {
                    for (int i = 0; i < count; ++i) {
                        const int index = repeated ? i : -1;
                        place.push_back({ field, index });
                        visit(message, field, index, *planned.suffix, WalkPlace(place), false);
                        place.pop_back();
                    }
                }
            }
            return;
        }
        // A type of another schema: its set fields as they come.
        std::vector<const FieldDescriptor *> fields;
        reflection->ListFields(*message, &fields);
        for (const FieldDescriptor *field : fields) {
            if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                const auto idSuffix = m_idFields.constFind(field);
                if (idSuffix != m_idFields.cend()) {
                    walkObjectIds(message, field, place, *idSuffix, visit, trail);
                    continue;
                }
                if (reaches(field->message_type()))
                    walkMessages(message, field,
                                 field->is_repeated() ? reflection->FieldSize(*message, field) : 1,
                                 place, visit, trail);
                continue;
            }
            const auto suffix = m_fields.constFind(field);
            if (suffix == m_fields.cend())
                continue;
            const int count = field->is_repeated() ? reflection->FieldSize(*message, field) : 1;
            for (int i = 0; i < count; ++i) {
                const int index = field->is_repeated() ? i : -1;
                place.push_back({ field, index });
                visit(message, field, index, *suffix, WalkPlace(place), false);
                place.pop_back();
            }
        }
    }

    // The count messages a message field holds, each walked in turn.
    template<class Visit>
    void walkMessages(Message *message, const FieldDescriptor *field, int count,
                      std::vector<PlaceStep> &place, Visit &visit,
                      std::vector<ContentReferenceStep> *trail) const
    {
        const Reflection *reflection = message->GetReflection();
        const bool repeated = field->is_repeated();
        for (int i = 0; i < count; ++i) {
            const int index = repeated ? i : -1;
            if (trail)
                trail->push_back({ message, field, index });
            place.push_back({ field, index });
            walkIn(repeated ? reflection->MutableRepeatedMessage(message, field, i)
                            : reflection->MutableMessage(message, field),
                   place, visit, trail);
            place.pop_back();
            if (trail)
                trail->pop_back();
        }
    }

    template<class Visit>
    void walkCall(Message *call, const std::vector<PlaceStep> &place, Visit &visit,
                  std::vector<ContentReferenceStep> *trail) const
    {
        const Reflection *reflection = call->GetReflection();
        const std::string function = reflection->GetString(*call, m_functionName);
        for (const auto &kind : mapItemCalls) {
            if (function.find(kind.function) == std::string::npos)
                continue;
            if (reflection->FieldSize(*call, m_args) == 0)
                return;
            Message *argument = reflection->MutableRepeatedMessage(call, m_args, 0);
            if (argument->GetReflection()->HasField(*argument, m_stringValue)) {
                if (trail)
                    trail->push_back({ call, m_args, 0 });
                visit(argument, m_stringValue, -1, QString::fromLatin1(kind.suffix),
                      WalkPlace(place, "args[0].string_value"), false);
                if (trail)
                    trail->pop_back();
            }
            return;
        }
    }

    // Each IDRef element of an object-id field, as a reference held in its "id".
    template<class Visit>
    void walkObjectIds(Message *message, const FieldDescriptor *field,
                       std::vector<PlaceStep> &place, const QString &suffix, Visit &visit,
                       std::vector<ContentReferenceStep> *trail) const
    {
        const Reflection *reflection = message->GetReflection();
        const int count = field->is_repeated() ? reflection->FieldSize(*message, field) : 1;
        for (int i = 0; i < count; ++i) {
            const int index = field->is_repeated() ? i : -1;
            Message *idRef = index < 0 ? reflection->MutableMessage(message, field)
                                       : reflection->MutableRepeatedMessage(message, field, i);
            if (trail)
                trail->push_back({ message, field, index });
            place.push_back({ field, index });
            visit(idRef, m_idValue, -1, suffix, WalkPlace(place, "id"), true);
            place.pop_back();
            if (trail)
                trail->pop_back();
        }
    }

    QHash<const FieldDescriptor *, QString> m_fields;
    QHash<const FieldDescriptor *, QString> m_idFields;
    QHash<const Descriptor *, const FieldDescriptor *> m_idTargets; // type to its own idRef
    const FieldDescriptor *m_idValue = nullptr;
    QHash<const Descriptor *, bool> m_reaches;
    QHash<const Descriptor *, bool> m_reachesNames;
    QHash<const Descriptor *, std::vector<PlannedField>> m_plans;
    const Descriptor *m_call = nullptr;
    const FieldDescriptor *m_args = nullptr;
    const FieldDescriptor *m_functionName = nullptr;
    const FieldDescriptor *m_stringValue = nullptr;
};

} // namespace

namespace {

std::string referenceValue(const Message *message, const FieldDescriptor *field, int index)
{
    const Reflection *reflection = message->GetReflection();
    return index < 0 ? reflection->GetString(*message, field)
                     : reflection->GetRepeatedString(*message, field, index);
}

} // namespace

namespace {

// The reference a field holds, or false for an empty one; without whole, its where and
// identifier are left empty.
bool makeReference(const Message *holder, const FieldDescriptor *field, int index,
                   const QString &suffix, const WalkPlace &where, const QString &path,
                   bool byObjectId, ContentReference *reference, bool whole = true)
{
    const std::string value = referenceValue(holder, field, index);
    if (value.empty())
        return false;
    reference->path = path;
    reference->suffix = suffix;
    reference->written = FromStdString(value);
    reference->byObjectId = byObjectId;
    if (!whole)
        return true;
    reference->where = where.text();
    if (byObjectId)
        reference->identifier = reference->written;
    else if (suffix == QLatin1String("png"))
        reference->identifier = imageIdentifier(reference->written);
    else
        reference->identifier = withoutPack(reference->written).toLower();
    return true;
}

} // namespace

QList<ContentReference> ContentIndex::referencesIn(const Message &message, const QString &path)
{
    QList<ContentReference> references;
    auto collect = [&](Message *holder, const FieldDescriptor *field, int index,
                       const QString &suffix, const WalkPlace &where, bool byObjectId) {
        ContentReference reference;
        if (makeReference(holder, field, index, suffix, where, path, byObjectId, &reference))
            references.append(reference);
    };
    // The walk only reads through the mutable accessors it shares with replaceReferences.
    ReferenceWalk::instance().walk(const_cast<Message *>(&message), collect);
    return references;
}

void ContentIndex::visitReferences(const Message &message, const QString &path,
                                   const ReferenceVisitor &visitor, bool whole)
{
    std::vector<ContentReferenceStep> trail;
    QList<ContentReferenceStep> steps;
    auto collect = [&](Message *holder, const FieldDescriptor *field, int index,
                       const QString &suffix, const WalkPlace &where, bool byObjectId) {
        ContentReference reference;
        if (!makeReference(holder, field, index, suffix, where, path, byObjectId, &reference,
                           whole))
            return;
        steps.clear();
        for (const ContentReferenceStep &step : trail)
            steps.append(step);
        steps.append({ holder, field, index });
        visitor(reference, steps);
    };
    ReferenceWalk::instance().walk(const_cast<Message *>(&message), collect, &trail);
}

QString ContentIndex::referringObject(const QList<ContentReferenceStep> &steps)
{
    return ReferringObjectShown(steps, {});
}

QString ReferringObjectShown(const QList<ContentReferenceStep> &steps,
                             const std::function<QString(const QString &)> &propShownName)
{
    for (auto step = steps.crbegin(); step != steps.crend(); ++step) {
        const Message *message = step->message;
        const Descriptor *type = message->GetDescriptor();
        if (type == ruravor::PropInstance::descriptor()) {
            // Named as the map shows it, with the definition it places when the two differ.
            const auto *object = static_cast<const ruravor::PropInstance *>(message);
            const QString name = FromStdString(object->name());
            QString shown = FromStdString(object->displayname());
            if (shown.isEmpty() && propShownName)
                shown = propShownName(name);
            const bool actor = object->has_character_instance();
            if (shown.isEmpty() || shown == name)
                return (actor ? QObject::tr("the actor \"%1\"") : QObject::tr("the prop \"%1\""))
                    .arg(name);
            return (actor ? QObject::tr("the actor \"%1\" (%2)")
                          : QObject::tr("the prop \"%1\" (%2)"))
                .arg(shown, name);
        }
        if (type == ruravor::TsTriggerDef::descriptor()) {
            const auto *trigger = static_cast<const ruravor::TsTriggerDef *>(message);
            return trigger->name().empty()
                ? QObject::tr("a trigger without a name")
                : QObject::tr("the trigger \"%1\"").arg(FromStdString(trigger->name()));
        }
        if (type == ruravor::ConversationNode::descriptor())
            return QObject::tr("the conversation node %1")
                .arg(static_cast<const ruravor::ConversationNode *>(message)->index());
    }
    return QString();
}

namespace {

// The value a rename of (oldName, lower-cased) to newIdentifier gives a name as written, or
// false when the name means another file: one qualified with another pack than packId (when
// given), or without a qualifier where unqualified names mean another pack's file.
bool renamedName(const QString &written, const QString &oldName, const QString &newIdentifier,
                 const QString &packId, bool unqualified, QString *renamed)
{
    QString qualifier;
    if (withoutPack(written, &qualifier).toLower() != oldName)
        return false;
    if (!qualifier.isEmpty() && !packId.isEmpty() && qualifier != packId)
        return false;
    if (qualifier.isEmpty() && !unqualified)
        return false;
    *renamed =
        qualifier.isEmpty() ? newIdentifier : qualifier + QLatin1String("||") + newIdentifier;
    return true;
}

void setString(Message *holder, const FieldDescriptor *field, int index, const QString &value)
{
    const Reflection *reflection = holder->GetReflection();
    if (index < 0)
        reflection->SetString(holder, field, ToStdString(value));
    else
        reflection->SetRepeatedString(holder, field, index, ToStdString(value));
}

using StringPlace = std::tuple<const Message *, const FieldDescriptor *, int>;

// What a string of a map names beside files, which a prop definition's rename leaves alone:
// the places of the reference walk (a file of another kind, or the prop's own name, which the
// walk renames) and the scene's own names (a tag, a variable), by the name walk's field paths.
struct KeptPlaces
{
    std::set<StringPlace> references;
    QSet<QString> sceneNames;
};

// Every other string of the message, at any depth, that names the renamed prop definition as
// the game reads a map: a label, a custom property value, a script's text argument. path: the
// message's field path from the walked one, as the name walk spells it.
int renamePlainNames(Message *message, const QString &path, const KeptPlaces &kept,
                     const QString &oldName, const QString &newIdentifier, const QString &packId,
                     bool unqualified)
{
    const Reflection *reflection = message->GetReflection();
    std::vector<const FieldDescriptor *> fields;
    reflection->ListFields(*message, &fields);
    // A script's argument that holds a scene's name holds it in its text value.
    const bool namesInScene = message->GetDescriptor() == ruravor::TsVariant::descriptor()
        && kept.sceneNames.contains(path);
    int count = 0;
    for (const FieldDescriptor *field : fields) {
        const int size = field->is_repeated() ? reflection->FieldSize(*message, field) : 1;
        const QString name = FromStdString(field->name());
        for (int i = 0; i < size; ++i) {
            const int index = field->is_repeated() ? i : -1;
            const QString place = (path.isEmpty() ? QString() : path + QLatin1Char('.'))
                + (index < 0 ? name : name + QLatin1Char('[') + QString::number(i) + ']');
            if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                count += renamePlainNames(
                    index < 0 ? reflection->MutableMessage(message, field)
                              : reflection->MutableRepeatedMessage(message, field, index),
                    place, kept, oldName, newIdentifier, packId, unqualified);
                continue;
            }
            if (field->type() != FieldDescriptor::TYPE_STRING || namesInScene
                || kept.references.count({ message, field, index })
                || kept.sceneNames.contains(place))
                continue;
            QString renamed;
            if (renamedName(FromStdString(referenceValue(message, field, index)), oldName,
                            newIdentifier, packId, unqualified, &renamed)) {
                setString(message, field, index, renamed);
                ++count;
            }
        }
    }
    return count;
}

} // namespace

int ContentIndex::replaceReferences(Message *message, const QString &suffix,
                                    const QString &oldIdentifier, const QString &newIdentifier,
                                    const QString &packId, bool unqualified)
{
    int count = 0;
    const QString oldName = oldIdentifier.toLower();
    // A prop definition's rename reaches every string of a map or a placed prop that names it.
    const Descriptor *type = message->GetDescriptor();
    const bool plain = suffix == QLatin1String("pb")
        && (type == ruravor::MapDef::descriptor() || type == ruravor::PropInstance::descriptor());
    KeptPlaces kept;
    auto replace = [&](Message *holder, const FieldDescriptor *field, int index,
                       const QString &fieldSuffix, const WalkPlace &, bool byObjectId) {
        if (plain)
            kept.references.insert({ holder, field, index });
        // An object id is no file identifier: a rename of the file leaves it as it is.
        if (byObjectId || fieldSuffix != suffix)
            return;
        QString renamed;
        if (!renamedName(FromStdString(referenceValue(holder, field, index)), oldName,
                         newIdentifier, packId, unqualified, &renamed))
            return;
        setString(holder, field, index, renamed);
        ++count;
    };
    ReferenceWalk::instance().walk(message, replace);
    if (plain) {
        for (const SceneNameRef &name : SceneNameWalk::references(*message))
            kept.sceneNames.insert(name.where);
        count +=
            renamePlainNames(message, QString(), kept, oldName, newIdentifier, packId, unqualified);
    }
    return count;
}

QString ContentIndex::referenceSuffixOf(const FieldDescriptor *field)
{
    return ReferenceWalk::instance().suffixOf(field);
}

bool ContentIndex::parsesType(const Descriptor *type) const
{
    if (!type)
        return false;
    const ReferenceWalk &walk = ReferenceWalk::instance();
    if (walk.namedByObjectId(type))
        return true;
    return m_readImages ? walk.reaches(type) : walk.reachesNames(type);
}

void ContentIndex::readReferences(Record *record)
{
    const QString &path = record->entry.path;
    for (const ContentReference &reference : std::as_const(record->references)) {
        const auto uses = m_usesByKey.find(usesKey(reference));
        if (uses != m_usesByKey.end())
            uses->remove(path);
    }
    record->references.clear();
    record->sceneNames.clear();
    record->objectId.clear();
    record->referencesRead = true;
    // Only types that can hold a reference are parsed at all.
    if (!parsesType(record->entry.type))
        return;
    // Taken before the read: a change made while it reads shows at the next comparison.
    if (!record->entry.zipped)
        record->stamp = FileStamp::of(path);
    ContentPackLocation readAs;
    if (record->entry.zipped)
        readAs = ContentPackRegistry()->value(record->entry.packId);
    else
        readAs.binary = path.endsWith(QLatin1String(".bytes"));
    std::unique_ptr<Message> message(LoadProtobufFile(path, record->entry.type, readAs));
    if (!message)
        return;
    record->references = referencesIn(*message, path);
    record->sceneNames = SceneNameWalk::references(*message);
    record->objectId = ReferenceWalk::instance().objectIdOf(*message);
    for (const ContentReference &reference : std::as_const(record->references))
        m_usesByKey[usesKey(reference)].insert(path);
}

void ContentIndex::refreshChanged()
{
    settle();
    QStringList gone;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        Record &record = *it;
        // A file that cannot refer to anything costs no look at the disk.
        if (record.entry.zipped || !parsesType(record.entry.type)) {
            if (!record.referencesRead)
                readReferences(&record);
            continue;
        }
        const FileStamp now = FileStamp::of(record.entry.path);
        if (!now.exists)
            gone << it.key();
        else if (!record.referencesRead || now != record.stamp)
            readReferences(&record);
    }
    // Deleted behind the index: they neither own nor refer to anything now. Erased after the
    // walk, which an erase would upset.
    for (const QString &path : std::as_const(gone))
        erase(path);
    m_allReferencesRead = true;
}

void ContentIndex::readAllReferences()
{
    refreshChanged();
}

QList<ContentReference> ContentIndex::usesOf(const Descriptor *type, const QString &identifier)
{
    refreshChanged();
    QList<ContentReference> result;
    QString packId;
    const QString name = withoutPack(identifier, &packId).toLower();
    for (const QString &suffix : suffixesOf(type)) {
        // The object ids of the files of that name, which others may name them by; an object
        // id names a thing in whichever pack holds it.
        QSet<QString> objectIds;
        for (const QString &path : m_byKey.value(name + '.' + suffix)) {
            const auto record = m_entries.constFind(path);
            if (record != m_entries.cend() && record->entry.suffix == suffix
                && (packId.isEmpty() || record->entry.packId == packId)
                && !record->objectId.isEmpty())
                objectIds.insert(record->objectId);
        }
        QSet<QString> referring = m_usesByKey.value(usesKey(name, suffix, false));
        for (const QString &objectId : std::as_const(objectIds))
            referring.unite(m_usesByKey.value(usesKey(objectId, suffix, true)));
        QStringList paths = referring.values();
        std::sort(paths.begin(), paths.end());
        for (const QString &path : std::as_const(paths)) {
            const auto record = m_entries.constFind(path);
            if (record == m_entries.cend())
                continue;
            for (const ContentReference &reference : std::as_const(record->references)) {
                if (reference.suffix != suffix)
                    continue;
                if (reference.byObjectId) {
                    if (objectIds.contains(reference.identifier))
                        result.append(reference);
                    continue;
                }
                if (reference.identifier != name)
                    continue;
                // A reference means the file its own pack sees: another pack's file of that
                // name, which it sees first, or that it does not see at all, is not this one.
                if (!packId.isEmpty()
                    && resolvingPack(record->entry.packId, suffix, reference.written) != packId)
                    continue;
                result.append(reference);
            }
        }
    }
    return result;
}

QList<ContentIndexEntry> ContentIndex::entriesWithObjectId(const Descriptor *type,
                                                           const QString &objectId)
{
    if (objectId.isEmpty() || !ReferenceWalk::instance().namedByObjectId(type))
        return {};
    refreshChanged();
    QList<ContentIndexEntry> result;
    for (const ContentIndexEntry &entry : entriesOfType(type)) {
        const auto record = m_entries.constFind(entry.path);
        if (record != m_entries.cend() && record->objectId == objectId)
            result.append(entry);
    }
    sortByPackOrder(&result);
    return result;
}

int ContentIndex::useFileNames(Message *message, const QString &notePath)
{
    int count = 0;
    QHash<QString, QString> fileNames; // object id to the file name it stands for
    auto adopt = [&](Message *holder, const FieldDescriptor *field, int index,
                     const QString &suffix, const WalkPlace &, bool byObjectId) {
        const Descriptor *type = byObjectId ? nullptr : typeOfSuffix(suffix);
        if (!type || !ReferenceWalk::instance().namedByObjectId(type))
            return;
        const QString written = FromStdString(referenceValue(holder, field, index));
        if (written.isEmpty() || entryFor(type, written).isValid())
            return;
        // Each object id looked up once: a lookup reads every file's id.
        auto known = fileNames.find(written);
        if (known == fileNames.end()) {
            const QList<ContentIndexEntry> named = entriesWithObjectId(type, written);
            known = fileNames.insert(written, named.isEmpty() ? QString() : named.last().name);
        }
        if (known->isEmpty())
            return;
        const std::string name = ToStdString(*known);
        const Reflection *reflection = holder->GetReflection();
        if (index < 0)
            reflection->SetString(holder, field, name);
        else
            reflection->SetRepeatedString(holder, field, index, name);
        ++count;
    };
    ReferenceWalk::instance().walk(message, adopt);
    if (count && !notePath.isEmpty())
        Reporter::instance()->statusMessage(
            QObject::tr("%1: %n reference(s) named a conversation by its object id; they name "
                        "its file now, and the next save writes them so.",
                        nullptr, count)
                .arg(QDir::toNativeSeparators(notePath)));
    return count;
}

QList<ContentReference> ContentIndex::usesOfFile(const QString &path)
{
    const ContentIndexEntry entry = entryForPath(path);
    if (!entry.isValid())
        return {};
    if (entry.type)
        return usesOf(entry.type, entry.packId + QLatin1String("||") + entry.identifier);
    if (!entry.fileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return {};
    // An image is named by its file name alone, from any pack: the game finds it by name.
    // Files that name nothing but images (prop definitions) are read from the first such
    // question on, so that a pack open does not parse them.
    if (!m_readImages) {
        m_readImages = true;
        for (Record &record : m_entries) {
            if (record.entry.type && !ReferenceWalk::instance().reachesNames(record.entry.type))
                record.referencesRead = false;
        }
    }
    refreshChanged();
    const QString name = imageIdentifier(entry.fileName);
    QStringList paths = m_usesByKey.value(name + QLatin1String(".png")).values();
    std::sort(paths.begin(), paths.end());
    QList<ContentReference> result;
    for (const QString &file : std::as_const(paths)) {
        const auto record = m_entries.constFind(file);
        if (record == m_entries.cend())
            continue;
        for (const ContentReference &reference : std::as_const(record->references)) {
            if (reference.suffix == QLatin1String("png") && reference.identifier == name)
                result.append(reference);
        }
    }
    return result;
}

QList<ContentReference> ContentIndex::referencesOf(const QString &path)
{
    settle();
    const auto it = m_entries.find(path);
    if (it == m_entries.end())
        return {};
    if (!it->referencesRead || (!it->entry.zipped && FileStamp::of(path) != it->stamp))
        readReferences(&*it);
    return it->references;
}

QList<ContentIndex::SceneNameUse> ContentIndex::sceneNameUses(SceneNameKind kind,
                                                              const QString &name, int teamIndex)
{
    refreshChanged();
    QStringList paths;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!it->sceneNames.isEmpty())
            paths << it.key();
    }
    std::sort(paths.begin(), paths.end());
    QList<SceneNameUse> result;
    for (const QString &path : std::as_const(paths)) {
        for (const SceneNameRef &reference : std::as_const(m_entries.constFind(path)->sceneNames)) {
            if (reference.kind != kind)
                continue;
            const bool match = kind == SceneNameKind::Team && teamIndex >= 0
                ? reference.index == teamIndex
                : reference.name == name;
            if (match)
                result.append({ path, reference });
        }
    }
    return result;
}

QList<SceneNameRef> ContentIndex::sceneNamesOf(const QString &path)
{
    referencesOf(path);
    const auto it = m_entries.constFind(path);
    return it == m_entries.cend() ? QList<SceneNameRef>() : it->sceneNames;
}
