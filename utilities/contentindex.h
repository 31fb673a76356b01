#pragma once

#include "filestamp.h"
#include "projectfile.h"
#include "scenenamewalk.h"

#include <functional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class Message;
} // namespace google::protobuf

// One file of the open packs, as the build and the game see it.
struct ContentIndexEntry
{
    QString path; // full path (inside an archive: archive path, folder, file name)
    QString packId;
    QString folder; // relative to the pack's root, leading "/", no trailing "/"
    QString fileName; // as on disk
    QString suffix; // the type's suffix ("item", "pb"); empty for a file of no message type
    const google::protobuf::Descriptor *type = nullptr;
    // The whole file name before ".<suffix>", lower-cased as the game looks it up:
    // "door.key" for "Door.Key.item.txt". For a file of no type, its name without ".txt" and
    // ".bytes", lower-cased.
    QString identifier;
    QString name; // the identifier as the file name spells it, for the user
    QString
        outputName; // what the build writes below the output folder ("/data/items/x.item.bytes")
    bool binary = false;
    bool zipped = false;

    bool isValid() const { return !path.isEmpty(); }
    // The game's lookup key: identifier, ".", suffix.
    QString key() const { return suffix.isEmpty() ? identifier : identifier + '.' + suffix; }
    // Whether an editor may write the file: its pack is neither read-only nor an archive.
    bool writable() const;
};

// One place where a content file names another file by identifier.
struct ContentReference
{
    QString path; // the referring file
    QString where; // the field path inside it, e.g. "props[3].name" or "nodes[2].actions.ops[0]"
    // The type of the file referred to ("item", "pb", "qvm"); "png" for an image (a texture or
    // portrait), whose identifier is its file name without folders and ".png".
    QString suffix;
    QString identifier; // lower-cased, without a pack qualifier; an object id as written
    QString written; // the value as the file holds it (may carry "pack||")
    // Names the file by the object id its message holds (a topic's related conversations), not
    // by its file identifier: a rename of the file leaves it as it is, and validation does not
    // look it up among file names.
    bool byObjectId = false;
};

// One step of the walk from a walked message down to a reference: the message, the field taken
// from it and the element (-1 for a field that is not repeated).
struct ContentReferenceStep
{
    const google::protobuf::Message *message = nullptr;
    const google::protobuf::FieldDescriptor *field = nullptr;
    int index = -1;
};

// The index of every file of the open packs: each content file's type, identifier, output
// name, file and pack, and the identifiers it refers to. Filled beside ProjectFileIndex (every
// record added there is added here), kept current by the editors through updateFile and
// removeFile after every save, rename and delete, and by a comparison of each file's stamp on
// the queries that read references.
class ContentIndex
{
public:
    static ContentIndex *instance();

    // Empties the index (ProjectFileIndex::clearFiles calls it).
    void clear();
    // Records one file of the project file index (ProjectFileIndex::addFile calls it). Kept
    // aside until the index is first asked or changed otherwise: a command-line build indexes
    // thousands of files and never asks.
    void addRecord(const ProjectFile &file);
    // addRecord for each record of the lists, in order (ProjectFileIndex::addFiles calls it).
    void addRecords(const QVector<QList<ProjectFile>> &records);
    // Reads the file at path again after a save, or adds it when it is new; a path outside the
    // open packs is ignored. A path whose file is gone is removed.
    void updateFile(const QString &path);
    void removeFile(const QString &path);
    // removeFile(from) then updateFile(to).
    void renameFile(const QString &from, const QString &to);
    // Lists the folders of the indexed packs again (archives aside): files another program
    // added are indexed and files it removed are dropped. Changed files are read again by the
    // next query that needs them.
    void rescanPacks();

    // The entry of that path, or an invalid entry.
    ContentIndexEntry entryForPath(const QString &path) const;
    // The entry that builds to outputName in the pack, or an invalid entry.
    ContentIndexEntry entryForOutput(const QString &packId, const QString &outputName) const;
    // The entry the game finds for a (type, identifier) from the active pack (its own, else its
    // dependencies' in order), else the last pack's, or an invalid entry. Identifier in any
    // letter case; a "pack||" qualifier picks the pack.
    ContentIndexEntry entryFor(const google::protobuf::Descriptor *type,
                               const QString &identifier) const;
    // Every entry of that (type, identifier), in all packs, the one the active pack sees last.
    QList<ContentIndexEntry> entriesFor(const google::protobuf::Descriptor *type,
                                        const QString &identifier) const;
    // Every entry of a type (null: every content file), in identifier order.
    QList<ContentIndexEntry> entriesOfType(const google::protobuf::Descriptor *type) const;
    int size() const
    {
        settle();
        return int(m_entries.size());
    }

    // Every OTHER file that a write of (type, identifier) at path would collide with: a file of
    // the same pack that builds to the same output (any folder, any letter case, another type
    // or form whose output is the same), or a file of any open pack that owns the identifier.
    // The file at path itself is never listed. Type may be null: it is taken from the path.
    // Files made on disk in the pack of path since the packs opened are indexed first.
    QList<ContentIndexEntry> conflictsForWrite(const QString &path,
                                               const google::protobuf::Descriptor *type,
                                               const QString &identifier);
    // As above for a write by an editor whose own file is ownPath (empty for a new thing): the
    // file at path is listed when it is not the editor's own; ownPath, under any spelling of
    // the same file, never is.
    QList<ContentIndexEntry> conflictsForWrite(const QString &path,
                                               const google::protobuf::Descriptor *type,
                                               const QString &identifier, const QString &ownPath);

    // What the file at path builds to below the output folder, as entries' outputName; empty
    // for a path outside the open packs.
    static QString outputNameOf(const QString &path);
    // The pack whose root holds path (the longest root), or an empty text.
    static QString packOfPath(const QString &path, QString *relativePath = nullptr);
    // Identifier and suffix of a file name ("Door.Key.item.txt" gives "door.key", "item");
    // an empty suffix for a name of no content type.
    static QString identifierOf(const QString &fileName, QString *suffix = nullptr);
    // The suffixes of a message type ("pb" for PropDef; "mlib", "slib" for SoundLibrary).
    static QStringList suffixesOf(const google::protobuf::Descriptor *type);
    // The suffix's message type, or null.
    static const google::protobuf::Descriptor *typeOfSuffix(const QString &suffix);
    // What the user calls a thing of the type ("Prop Definition", "Item"); empty for null.
    static QString kindName(const google::protobuf::Descriptor *type);

    // The packs a reference made in the pack looks in, in order: the pack itself, then each
    // of its dependencies (with theirs after it), each once.
    QStringList lookupOrder(const QString &packId) const;
    // The pack whose file a reference from fromPack to (suffix, identifier) means: a "pack||"
    // qualifier's pack, else the first of lookupOrder(fromPack) that holds such a file; empty
    // when none does.
    QString resolvingPack(const QString &fromPack, const QString &suffix,
                          const QString &written) const;

    // --- references ------------------------------------------------------------------------
    // Every place that refers to the (type, identifier): each referring file and where, also
    // where a file names it by the object id its message holds. With a "pack||" qualifier,
    // only the references that resolve to that pack's file (lookupOrder of the referring
    // file's pack). Files changed on disk since they were read are read again first.
    QList<ContentReference> usesOf(const google::protobuf::Descriptor *type,
                                   const QString &identifier);
    // The references one file holds (read again when changed on disk).
    QList<ContentReference> referencesOf(const QString &path);
    // Reads every content file's references now (a query does it on first use).
    void readAllReferences();
    // Every place that refers to the file at path (a content file or an image), as usesOf.
    QList<ContentReference> usesOfFile(const QString &path);
    // The references a message holds, from the walk of every reference field; path only fills
    // ContentReference::path.
    static QList<ContentReference> referencesIn(const google::protobuf::Message &message,
                                                const QString &path);
    // The same walk, in field order, with the steps from the message down to each reference,
    // the last one the field that holds it. Without whole, each reference's where and
    // identifier are left empty: a caller that reads neither spares their making.
    using ReferenceVisitor = std::function<void(const ContentReference &reference,
                                                const QList<ContentReferenceStep> &steps)>;
    static void visitReferences(const google::protobuf::Message &message, const QString &path,
                                const ReferenceVisitor &visitor, bool whole = true);
    // The object that holds a reference, as the user knows it: the innermost placed prop or
    // actor, trigger or conversation node of the steps (the prop "crate", the trigger "Start",
    // the conversation node 3); empty when none holds it.
    static QString referringObject(const QList<ContentReferenceStep> &steps);
    // The suffix of the files a field of the walk names ("qvt" for a transition's scene), by
    // file identifier or by object id; empty for a field that names no file.
    static QString referenceSuffixOf(const google::protobuf::FieldDescriptor *field);
    // Points every reference of the message to (suffix, oldIdentifier), in any letter case, at
    // newIdentifier instead, keeping a "pack||" qualifier; one qualified with another pack than
    // packId (when given) is left alone, and without unqualified so is every reference without
    // a qualifier (the message's pack sees another file of that name first). A prop
    // definition's rename ("pb") in a map or a placed prop message also renames every other
    // string equal to the old identifier, as the game may read any of them as the prop's name
    // (a custom property value, a script's text argument, a label taken from the identifier);
    // strings that name a file of another kind stay. Returns how many it changed.
    static int replaceReferences(google::protobuf::Message *message, const QString &suffix,
                                 const QString &oldIdentifier, const QString &newIdentifier,
                                 const QString &packId = QString(), bool unqualified = true);

    // The entries of the type whose message holds the object id (a conversation's idRef), the
    // one the active pack sees last. Files changed on disk are read again first.
    QList<ContentIndexEntry> entriesWithObjectId(const google::protobuf::Descriptor *type,
                                                 const QString &objectId);
    // The one stored form: every reference of the message that names a file by name but holds
    // the object id of a file of that type (an older form that names a conversation by its
    // idRef), and no file has that name, is pointed at the file's identifier instead. Returns
    // how many it changed. With the path of the file the message came from, a change is noted
    // in the status line.
    int useFileNames(google::protobuf::Message *message, const QString &notePath = QString());

    // --- scene-scoped names --------------------------------------------------------------
    // Where files name a scene's own things (variables, events, goals, tags, team indices,
    // dimensions), from the scene-name walk over the same reading of each file. Scene-scoped
    // names mean nothing across scenes: callers keep the files of the scene they ask for.
    struct SceneNameUse
    {
        QString path;
        SceneNameRef reference;
    };
    // Every place of that kind and name (for a team: of that index, name ignored), declarations
    // included, by file path then field order. Files changed on disk are read again first.
    QList<SceneNameUse> sceneNameUses(SceneNameKind kind, const QString &name, int teamIndex = -1);
    // The scene-scoped names one file holds (read again when changed on disk).
    QList<SceneNameRef> sceneNamesOf(const QString &path);

private:
    ContentIndex() = default;

    struct Record
    {
        ContentIndexEntry entry;
        FileStamp stamp; // when the references were read
        bool referencesRead = false;
        QList<ContentReference> references;
        QList<SceneNameRef> sceneNames;
        // The object id of a file that others name by it (a conversation's, a topic's idRef).
        QString objectId;
    };

    void record(const ProjectFile &file);
    // Records the files kept aside by addRecord.
    void settle() const;
    void insert(const ContentIndexEntry &entry);
    void erase(const QString &path);
    void readReferences(Record *record);
    // Whether files of the type are parsed for references: those that name content files,
    // and those that name only images once images were asked about.
    bool parsesType(const google::protobuf::Descriptor *type) const;
    void refreshChanged();
    // Orders entries as entriesFor gives them: the one the active pack sees last.
    void sortByPackOrder(QList<ContentIndexEntry> *entries) const;
    // Adds files of the folder of path not yet indexed (made on disk since the packs opened).
    void indexFolderOf(const QString &path);
    // Adds the files of a folder pack not yet indexed, every sub-folder listed; each file found
    // goes to seen when given.
    void rescanPack(const QString &packId, QSet<QString> *seen = nullptr);

    // Added, not yet recorded: lists of records, in order. The last one is addRecord's own
    // while m_pendingOpen.
    QList<QVector<QList<ProjectFile>>> m_pending;
    bool m_pendingOpen = false;
    QHash<QString, Record> m_entries; // by path
    QHash<QString, QStringList> m_byKey; // lookup key to paths, in the order added
    QHash<QString, QStringList> m_byOutput; // packId + output name to paths
    bool m_allReferencesRead = false;
    bool m_readImages = false;
    // Key named (identifier "." suffix; usesKey) to the paths of the files that name it, for
    // usesOf.
    QHash<QString, QSet<QString>> m_usesByKey;
    // Packs in the order their first file was recorded, for an order without an active pack.
    QStringList m_packOrder;
    mutable QHash<QString, QStringList> m_lookupOrders; // pack id to lookupOrder
};
