/*
 * Runs the validator that the content type table holds for a message type, and resolves the
 * file-name references met on the way. LookUpFileNameReference decides quietly whether a reference
 * resolves; ValidateFileNameReference turns that answer into required pack ids, warnings and log
 * text. ReferringFile and ReferringObject keep per-thread context that is read only when a failure
 * is worded, so they must be alive while the references are checked.
 */
#include "filevalidation.h"

#include "contentpackdependencies.h"
#include "contentpackregistry.h"
#include "contenttypetable.h"
#include "fileoperations.h"
#include "projectfile.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"

namespace {

// The file being checked and the objects inside it, outermost first; each thread checks its own.
thread_local QString g_referringFile;
thread_local QStringList g_referringObjects;

// ", referred to by <object> in <file>" for the failure texts: the reader learns which file
// and which thing in it to mend. Empty when nothing is being checked.
QString referrer()
{
    if (g_referringFile.isEmpty())
        return QString();
    if (g_referringObjects.isEmpty())
        return QObject::tr(", referred to in %1").arg(g_referringFile);
    // Both values go in through one arg() call, so a "%1" or "%2" inside a description is not
    // taken for a placeholder.
    return QObject::tr(", referred to by %1 in %2").arg(g_referringObjects.last(), g_referringFile);
}

// The result is false in every case, so that a caller can report and fail in one return statement.
bool referenceNotFound(const QString &name, const QString &folder, const QString &extension)
{
    qWarning() << "fileName validation failed (dependency not found):" + folder + "/" + name
            + extension;
    AppendErrorLog(QObject::tr("File not Found: ") + folder + "/" + name + extension + referrer()
                   + "\n");
    return false;
}

} // namespace

// The outer scope's file and objects are copied before the body overwrites them, and the
// destructor puts them back. Scopes must therefore end in the reverse order of their creation, as
// local variables do.
ReferringFile::ReferringFile(const QString &path)
    : m_previousFile(g_referringFile)
    , m_previousObjects(g_referringObjects)
{
    g_referringFile = path;
    g_referringObjects.clear();
}

ReferringFile::~ReferringFile()
{
    g_referringFile = m_previousFile;
    g_referringObjects = m_previousObjects;
}

ReferringObject::ReferringObject(const QString &description)
{
    g_referringObjects.append(description);
}

// Takes off the last description, whichever it is. An object must end before any created earlier
// and before the ReferringFile around it, whose destructor replaces the whole list.
ReferringObject::~ReferringObject()
{
    g_referringObjects.removeLast();
}

void ReportUnloadedContentFile(const QString &path, const QString &notLoadedText,
                               const QString &notParsedText)
{
    const QString reason = LastParseError();
    if (reason.isEmpty()) {
        qWarning("File Not Found: %s", path.toLocal8Bit().constData());
        AppendErrorLog(notLoadedText + path + "\n\n");
        return;
    }
    qWarning().noquote() << "File could not be parsed:" << path + ',' << reason;
    AppendErrorLog(notParsedText + path + ", " + reason + "\n\n");
}

bool ValidateProtobufFile(const QString &path, const google::protobuf::Descriptor *type,
                          ContentPackLocation location)
{
    QString name = WithoutContentFileExtensions(path);
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name.
    name = name.mid(name.lastIndexOf('/') + 1);

    const ContentType *entry = FindContentType(type);
    if (entry && entry->validate) {
        // The project file has no name of its own to look up: it is only loaded.
        const QString fileName = type == ruravor::ProjectDef::descriptor() ? QString() : name;
        const QString folder = ProjectFileIndex::instance()->dataFolder(type);
        return entry->validate(path, fileName, folder, location);
    }

    if (name.endsWith(QLatin1String(".scratch")))
        return true;
    qWarning("Validation error: unrecognized format: %s", path.toLocal8Bit().constData());
    AppendErrorLog(QStringLiteral("Validation error: unrecognized format: ") + path + "\n");
    return false;
}

FileNameLookup LookUpFileNameReference(const QString &name, const QString &extension)
{
    FileNameLookup lookup;
    if (name.isEmpty()) {
        lookup.resolves = true;
        return lookup;
    }
    // Most names hold no pack: they are not split.
    const QStringList pieces = name.contains(QLatin1String("||"))
        ? name.split(QLatin1String("||"), Qt::SkipEmptyParts)
        : QStringList { name };
    // A name such as "||" leaves no piece; returning here keeps first() below from being called on
    // an empty list.
    if (pieces.isEmpty()) {
        lookup.invalid = true;
        return lookup;
    }
    if (pieces.size() == 1) {
        // Plain names are found through the index only: they never become a path of their own.
        ProjectFile record;
        // The key is lower-cased as a whole: "Tank" with ".PNG" is looked up as "tank.png". A
        // record with an empty path counts as not found, and then no pack is named either.
        if (ProjectFileIndex::instance()->findKey((name + extension).toLower(), &record)
            && !record.path.isEmpty()) {
            lookup.resolves = true;
            lookup.namesPack = true;
            lookup.packId = record.packId;
        }
        return lookup;
    }
    // For "12||tank" the pack id is "12", and it is set before the search so that the caller
    // learns it even if the pack is not in use. The part after the separator is not looked up
    // here.
    lookup.namesPack = true;
    lookup.packId = pieces.first();
    for (const ProjectFile &pack : std::as_const(*ContentPacksInUse())) {
        if (pack.packId == lookup.packId) {
            lookup.resolves = true;
            break;
        }
    }
    return lookup;
}

bool ValidateFileNameReference(const QString &name, const QString &folder, const QString &extension)
{
    const FileNameLookup lookup = LookUpFileNameReference(name, extension);
    // Recorded before the outcome is looked at, so a failed reference can still add its pack. An
    // empty name resolves without naming one and adds nothing.
    if (lookup.namesPack)
        AddRequiredContentPackId(lookup.packId);
    if (lookup.resolves)
        return true;
    if (lookup.invalid) {
        qWarning() << "fileName validation failed (invalid filename):" << folder << "/" << name
                   << extension;
        AppendErrorLog(QStringLiteral("Invalid Filename: ") + folder + "/" + name + extension
                       + referrer() + "\n");
        return false;
    }
    return referenceNotFound(name, folder, extension);
}
