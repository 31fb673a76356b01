#include "contentpackfiles.h"

#include "contentpackdependencies.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "fileoperations.h"
#include "folderlisting.h"
#include "projectfileindex.h"
#include "zip/unzip.h"

#include <algorithm>

#include <QDebug>
#include <QDirIterator>
#include <QFileInfo>

namespace {

// The folder part of a path: everything before its last "/", empty when there is none.
QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? path.left(slash) : QString();
}

// Translates the inside of a "[...]" set starting after the "["; returns the index after
// the closing "]", or -1 when the set is not closed.
int translateSet(const QString &pattern, int i, QString *regex)
{
    QString set = QStringLiteral("[");
    if (i < pattern.size()
        && (pattern.at(i) == QLatin1Char('!') || pattern.at(i) == QLatin1Char('^'))) {
        set += QLatin1Char('^');
        ++i;
    }
    // A "]" right after the opening (or its negation) belongs to the set.
    bool first = true;
    for (; i < pattern.size(); ++i, first = false) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char(']') && !first) {
            *regex += set + QLatin1Char(']');
            return i + 1;
        }
        if (c == QLatin1Char('-'))
            set += c;
        else if (c == QLatin1Char('\\') || c == QLatin1Char('[') || c == QLatin1Char(']')
                 || c == QLatin1Char('^'))
            set += QLatin1Char('\\') + c;
        else
            set += c;
    }
    return -1;
}

ProjectFile fileRecord(const ContentPackLocation &location, const QString &packId,
                       const QString &fullPath, const QString &pathForType, const QString &folder)
{
    ProjectFile file;
    file.packId = packId;
    file.folder = folder;
    file.path = fullPath;
    file.binary = location.binary;
    file.image = pathForType.endsWith(QStringLiteral(".png"), Qt::CaseSensitive);
    file.zipped = location.zipped;
    file.type =
        ProjectFileIndex::instance()->getFileType(WithoutContentFileExtensions(pathForType));
    return file;
}

// A wildcard pattern ready to match. The common "*text*" form (text without wildcards) is a
// plain search: over the thousands of paths of a listing it costs far less than an expression.
class PathMatcher
{
public:
    explicit PathMatcher(const QString &pattern)
    {
        if (pattern.size() >= 2 && pattern.startsWith(QLatin1Char('*'))
            && pattern.endsWith(QLatin1Char('*'))) {
            const QString inner = pattern.mid(1, pattern.size() - 2);
            const bool plain = std::none_of(inner.cbegin(), inner.cend(), [](QChar c) {
                return c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[')
                    || c == QLatin1Char('\\');
            });
            if (plain) {
                m_contained = inner;
                m_plain = true;
                return;
            }
        }
        m_expression = WildcardExpression(pattern);
    }

    bool matches(const QString &path) const
    {
        return m_plain ? path.contains(m_contained, Qt::CaseSensitive)
                       : m_expression.match(path).hasMatch();
    }

private:
    QRegularExpression m_expression;
    QString m_contained;
    bool m_plain = false;
};

// Every file below folder whose full path matches, as a QDirIterator over the folder and
// its sub-folders lists them: hidden entries, dangling links and special files left out, links
// to folders not followed. Listings tell the kinds, so no file costs a status call. A path
// goes to the list of each pattern it matches.
void collectMatches(const QString &folder, const QList<PathMatcher> &matchers,
                    QList<QStringList> *matches)
{
    QList<FolderEntry> entries;
    if (!ListFolder(folder, &entries))
        return;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const FolderEntry &entry : std::as_const(entries)) {
        if (!entry.isFileOrDir())
            continue;
        const QString path = prefix + entry.name;
        if (entry.isDir) {
            if (!entry.isSymLink)
                collectMatches(path, matchers, matches);
            continue;
        }
        for (qsizetype i = 0; i < matchers.size(); ++i) {
            if (matchers.at(i).matches(path))
                (*matches)[i].append(path);
        }
    }
}

// One pattern's matches of one folder pack into its result; false when there were none.
bool addFolderMatches(QStringList matches, const QString &packId,
                      const ContentPackLocation &location, bool keyByPath,
                      QMap<QString, ProjectFile> *result)
{
    if (matches.isEmpty())
        return false;
    // The walk's order is the file system's; of two same-named files the later one stays,
    // so walk in a fixed order.
    std::sort(matches.begin(), matches.end());

    const ProjectFileIndex *index = ProjectFileIndex::instance();
    // Thousands of files share a few folders: their records share one folder text.
    QString folderText;
    bool folderKnown = false;
    ProjectFile file;
    file.packId = packId;
    file.binary = location.binary;
    file.zipped = location.zipped;
    for (const QString &path : std::as_const(matches)) {
        QStringView relative = path;
        if (!location.rootPath.isEmpty() && relative.startsWith(location.rootPath))
            relative = relative.mid(location.rootPath.size());
        const qsizetype folderEnd = relative.lastIndexOf(QLatin1Char('/'));
        if (folderEnd < 0) {
            file.folder = QString();
            folderKnown = false;
        } else {
            const QStringView folderPart = relative.left(folderEnd);
            if (!folderKnown || folderPart != folderText) {
                folderText = folderPart.toString();
                folderKnown = true;
            }
            file.folder = folderText;
        }
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        file.path = path;
        file.image = path.endsWith(QLatin1String(".png"), Qt::CaseSensitive);
        // The type depends on the file name alone: neither suffix holds a "/".
        file.type = index->getFileType(WithoutContentFileExtensions(name));
        result->insert(keyByPath ? path : name, file);
    }
    return true;
}

// The packs each pattern found files in, in the order they were found.
using MatchingPacks = QList<QStringList>;

void noteMatchingPack(QStringList *packs, const QString &packId)
{
    if (!packs->contains(packId))
        packs->append(packId);
}

void listFolderPack(const QString &rootPath, const QString &folder,
                    const QList<PathMatcher> &matchers, bool keyByPath,
                    const ContentPackRegistryTable &registry,
                    QList<QMap<QString, ProjectFile>> *results, MatchingPacks *packs)
{
    QList<QStringList> matches(matchers.size());
    collectMatches(rootPath + folder, matchers, &matches);
    QString packId;
    ContentPackLocation location;
    bool packKnown = false;
    for (qsizetype i = 0; i < matchers.size(); ++i) {
        if (matches.at(i).isEmpty())
            continue;
        if (!packKnown) {
            packId = EditorContext::instance()->packIdForPath(rootPath);
            location = registry.value(packId);
            packKnown = true;
        }
        addFolderMatches(std::move(matches[i]), packId, location, keyByPath, &(*results)[i]);
        noteMatchingPack(&(*packs)[i], packId);
    }
}

void listArchivePack(const ContentPackLocation &location, UnZip *archive, const QString &folder,
                     const QList<PathMatcher> &matchers, bool keyByPath,
                     QList<QMap<QString, ProjectFile>> *results, MatchingPacks *packs)
{
    if (!archive)
        return;
    // Only entries below the pack's folder inside the archive and the data folder, as a
    // folder pack lists only files below its root and the data folder.
    QString scope = folder;
    while (scope.startsWith(QLatin1Char('/')))
        scope.remove(0, 1);
    while (scope.endsWith(QLatin1Char('/')))
        scope.chop(1);
    scope = location.archivePrefix + (scope.isEmpty() ? QString() : scope + QLatin1Char('/'));

    const QList<UnZip::ZipEntry> entries = archive->entryList();
    for (const UnZip::ZipEntry &entry : entries) {
        if (!entry.isFile || !entry.filename.startsWith(scope))
            continue;
        const QString &name = entry.filename;
        for (qsizetype i = 0; i < matchers.size(); ++i) {
            if (!matchers.at(i).matches(name))
                continue;
            noteMatchingPack(&(*packs)[i], location.id);
            const ProjectFile file =
                fileRecord(location, location.id, location.rootPath + QLatin1Char('/') + name, name,
                           folderOf(name));
            const QString key = keyByPath ? name : name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
            (*results)[i].insert(key, file);
        }
    }
}

QList<PathMatcher> pathMatchers(const QStringList &patterns)
{
    QList<PathMatcher> matchers;
    matchers.reserve(patterns.size());
    for (const QString &pattern : patterns)
        matchers.append(PathMatcher(pattern));
    return matchers;
}

// Records the packs as one listing per pattern, one after the other, would have.
void addRequiredPacks(const MatchingPacks &packs)
{
    for (const QStringList &ids : packs)
        for (const QString &id : ids)
            AddRequiredContentPackId(id);
}

} // namespace

QRegularExpression WildcardExpression(const QString &pattern)
{
    QString regex;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('*')) {
            regex += QStringLiteral(".*");
            ++i;
        } else if (c == QLatin1Char('?')) {
            regex += QLatin1Char('.');
            ++i;
        } else if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            regex += QRegularExpression::escape(pattern.mid(i + 1, 1));
            i += 2;
        } else if (c == QLatin1Char('[')) {
            const int next = translateSet(pattern, i + 1, &regex);
            if (next < 0) {
                regex += QRegularExpression::escape(QStringLiteral("["));
                ++i;
            } else {
                i = next;
            }
        } else {
            regex += QRegularExpression::escape(QString(c));
            ++i;
        }
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(regex),
                              QRegularExpression::DotMatchesEverythingOption);
}

QMap<QString, ProjectFile> GetContentPackFiles(const QString &folder, const QString &pattern,
                                               bool keyByPath)
{
    return GetContentPackFileLists(folder, QStringList(pattern), keyByPath).first();
}

QList<QMap<QString, ProjectFile>>
GetContentPackFileLists(const QString &folder, const QStringList &patterns, bool keyByPath)
{
    QList<QMap<QString, ProjectFile>> results(patterns.size());
    MatchingPacks packs(patterns.size());
    const ContentPackRegistryTable registry = *ContentPackRegistry();

    EditorContext *context = EditorContext::instance();
    QStringList rootPaths = context->projectPathList();
    const QString activePath = context->activeProjectPath();
    if (!activePath.isEmpty() && !rootPaths.contains(activePath))
        rootPaths.append(activePath);

    const QList<PathMatcher> matchers = pathMatchers(patterns);
    for (const QString &rootPath : std::as_const(rootPaths)) {
        // An unregistered dependency has no root: walking the folder text alone would list
        // whatever lies at that absolute path.
        if (rootPath.isEmpty()) {
            qWarning() << "Content pack without a root path skipped while listing" << folder;
            continue;
        }
        // A registered archive that is gone still is no folder to walk.
        const ContentPackLocation location = registry.value(context->packIdForPath(rootPath));
        const bool archive = location.zipped || IsArchiveFile(rootPath)
            || (HasArchiveSuffix(rootPath) && !QFileInfo(rootPath).isDir());
        if (archive) {
            if (!location.zip) {
                qWarning() << "Content pack archive is not open, its files are not listed:"
                           << rootPath;
                continue;
            }
            listArchivePack(location, location.zip, folder, matchers, keyByPath, &results, &packs);
            continue;
        }
        listFolderPack(rootPath, folder, matchers, keyByPath, registry, &results, &packs);
    }
    addRequiredPacks(packs);
    return results;
}

QMap<QString, ProjectFile> ListArchiveFiles(const ContentPackLocation &location, UnZip *archive,
                                            const QString &folder, const QString &pattern,
                                            bool keyByPath)
{
    QList<QMap<QString, ProjectFile>> results(1);
    MatchingPacks packs(1);
    listArchivePack(location, archive, folder, { PathMatcher(pattern) }, keyByPath, &results,
                    &packs);
    addRequiredPacks(packs);
    return results.first();
}

QString StripContentPackPrefix(const QString &reference)
{
    const int separator = reference.lastIndexOf(QStringLiteral("||"));
    if (separator < 0)
        return reference;
    return reference.mid(separator + 2);
}

QString ReplaceContentPackPrefix(const QString &reference, const QString &packId)
{
    const int separator = reference.lastIndexOf(QStringLiteral("||"));
    if (separator < 0)
        return packId + QStringLiteral("||") + reference;
    return packId + reference.mid(separator);
}
