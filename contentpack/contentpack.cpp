/*
 * Presents the typed files of the content packs as a flat table model and answers lookups by id,
 * full id or message. Packs are added first; refresh() then scans them in that order, and addFile
 * enters each file in the project's file index and makes a row for each recognised type, a later
 * file replacing an earlier one of the same key. Once the scan ends, the rows are compacted and
 * the hash chains that getItem follows are built. The model owns its items, and its indexes carry
 * bare pointers to them, so an index must not outlive a reset.
 */
#include "contentpack.h"

#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "fileoperations.h"
#include "imagecache.h"
#include "imagegeometry.h"
#include "projectfileindex.h"
#include "reflection.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "zip/unzip.h"

#include <algorithm>
#include <vector>

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPixmapCache>

// Resources of static libraries are registered by hand, outside any namespace.
static void initContentPackResources()
{
    // The function-local static runs the lambda on the first call alone, so the constructor and
    // getThumbnail can both call this.
    static const bool registered = [] {
        Q_INIT_RESOURCE(editor);
        Q_INIT_RESOURCE(utilities);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

// Has to agree with the column cases in data() and headerData(), which run from 0 to 6.
const int ColumnCount = 7;
// The number of files between two progress reports.
const int ProgressStep = 250;
const char BrokenImage[] = ":/images/resources/image-broken.png";

struct FolderEntry
{
    QString name;
    bool isDir;
};

// A folder's files and sub-folders, each in name order ignoring case. Hidden and system
// entries are left out, and links to folders are not followed: one may lead back up the tree.
void listFolder(const QString &folder, QList<FolderEntry> *files, QList<FolderEntry> *dirs)
{
    std::vector<FolderEntry> entries;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (info.isDir() && info.isSymLink())
            continue;
        entries.push_back({ info.fileName(), info.isDir() });
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry &a, const FolderEntry &b) {
        // Names that differ only in case are ordered by their exact text, "Door" before "door".
        // The order is then the same on every scan, which matters because a later file can replace
        // an earlier one.
        const int order = a.name.compare(b.name, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    for (const FolderEntry &entry : entries)
        (entry.isDir ? dirs : files)->append(entry);
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Equal without regard to case, as QString's case-insensitive comparison decides; plain ASCII
// is settled here without folding.
bool sameIgnoringCase(QStringView a, QStringView b)
{
    if (a.size() == b.size()) {
        if (a == b)
            return true;
        qsizetype i = 0;
        for (; i < a.size(); ++i) {
            const char16_t x = a[i].unicode(), y = b[i].unicode();
            // Beyond ASCII a difference in code units proves nothing, so the loop gives up and
            // Qt's comparison below decides.
            if (x >= 0x80 || y >= 0x80)
                break;
            if (asciiLower(x) != asciiLower(y))
                return false;
        }
        // The loop ran to the end, so both texts are ASCII and match throughout.
        if (i == a.size())
            return true;
    }
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isReadableFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isReadable();
}

} // namespace

ContentPack::ContentPack(QObject *parent)
    : QAbstractItemModel(parent)
{
    initContentPackResources();
    // The suffix is what follows the last dot of a file's key. A suffix missing from this table
    // gives the file no row, though the file is still indexed.
    const struct
    {
        const char *suffix;
        const google::protobuf::Descriptor *type;
    } table[] = {
        { "pb", ruravor::PropDef::descriptor() },
        { "ch_sht", ruravor::Character::descriptor() },
        { "ch_inst", ruravor::CharacterInstance::descriptor() },
        { "topic", ruravor::Topic::descriptor() },
        { "convo", ruravor::Conversation::descriptor() },
        { "story", ruravor::StoryDef::descriptor() },
        { "qvt", ruravor::SceneDef::descriptor() },
        { "qvm", ruravor::MapDef::descriptor() },
        { "item", ruravor::ItemDef::descriptor() },
        { "hiring", ruravor::HiringSet::descriptor() },
    };
    for (const auto &row : table)
        suffixTypes.insert(QString::fromLatin1(row.suffix), row.type);
}

ContentPack::~ContentPack()
{
    qDeleteAll(items);
}

bool ContentPack::addPack(const QString &packId, const QString &rootPath)
{
    // Rows of the earlier scan no longer fit the new set of packs, so they go until the next
    // refresh(). The pack lists are kept and only grow here.
    if (hasPacks)
        clear();
    // The two lists run in parallel: a pack's id and its root path share one position, which
    // getPackPath and getPackId rely on.
    m_packIds.append(packId);
    packRootPaths.append(rootPath);
    if (!hasPacks) {
        hasPacks = true;
        // headerData() answers nothing until there is a pack, so views have to ask again now.
        emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    }
    return true;
}

void ContentPack::clear()
{
    // Deleting rows under a running scan would leave it writing to freed items.
    if (refreshing) {
        qWarning() << "ContentPack clear ignored during a refresh";
        return;
    }
    beginResetModel();
    deleteItems();
    // The pack ids and paths stay, but refresh() does nothing until addPack() sets this again.
    hasPacks = false;
    endResetModel();
}

void ContentPack::clearPacks()
{
    clear();
    // clear() was refused, so the lists stay as well and go on matching the rows.
    if (refreshing)
        return;
    m_packIds.clear();
    packRootPaths.clear();
}

void ContentPack::deleteItems()
{
    // The list and the lookup tables are emptied before any item is deleted, so none of them holds
    // a freed item even for a moment.
    const QList<ContentPackItem *> doomed = items;
    items.clear();
    firstEntry.clear();
    idEntries.clear();
    rowOfKey.clear();
    removedRows = 0;
    qDeleteAll(doomed);
}

QString ContentPack::getPackPath(const QString &packId) const
{
    const int position = m_packIds.indexOf(packId);
    if (position < 0 || position >= packRootPaths.size()) {
        qWarning() << "Content pack could not find pack path for id:" << packId;
        return QString();
    }
    return packRootPaths.at(position);
}

QString ContentPack::getPackId(const QString &rootPath) const
{
    const int position = packRootPaths.indexOf(rootPath);
    if (position < 0 || position >= m_packIds.size()) {
        qWarning() << "Content pack could not find pack id for path:" << rootPath;
        return QString();
    }
    return m_packIds.at(position);
}

// --- the scan ---------------------------------------------------------------------------

void ContentPack::refresh()
{
    qDebug() << ">>>>>CONTENT PACK REFRESH<<<<<";
    if (!hasPacks)
        return;
    if (refreshing) {
        qWarning() << "ContentPack refresh ignored: a refresh is running";
        return;
    }
    // Stays set until the very end, so that a clear or a second refresh called from within the
    // scan is refused.
    refreshing = true;

    QElapsedTimer clock;
    clock.start();
    Reporter *reporter = Reporter::instance();

    progressCount = 0;
    progressValue = 0;
    // The reset spans the whole scan: rows come and go without signals of their own until
    // endResetModel().
    beginResetModel();
    // Freed once the scan is done: a file unchanged since it was read is not parsed again.
    const QList<ContentPackItem *> earlier = items;
    // Emptied first, so that deleteItems() below only resets the tables and leaves the earlier
    // items alive for reuse.
    items.clear();
    deleteItems();
    for (ContentPackItem *item : earlier) {
        // Only parsed items from plain folders can be reused. They are found again by their file
        // path.
        if (item && item->message && !item->zipped)
            earlierItems.insert(item->getFilePath(), item);
    }
    ProjectFileIndex::instance()->clearFiles();

    const ContentPackRegistryTable registry = *ContentPackRegistry();
    QList<QPair<QString, ContentPackLocation>> packs;
    for (const QString &packId : std::as_const(m_packIds)) {
        QString rootPath = getPackPath(packId);
        // Paths are extended with forward slashes below, so "C:\packs" becomes "C:/packs" first.
        rootPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
        packs.append({ rootPath, registry.value(packId) });
    }

    // The files are counted before anything is loaded, since the progress display needs its total
    // at the start.
    int maximum = 0;
    for (const auto &[rootPath, record] : std::as_const(packs)) {
        if (record.zipped)
            maximum += record.zip ? int(record.zip->fileList().size()) : 0;
        else
            maximum += countFiles(rootPath);
    }
    reporter->beginProgress(tr("Refreshing Content Pack Data..."), maximum, false);
    reporter->setProgress(0);

    // The order of the packs decides which file wins: one in a later pack replaces one of the same
    // key in an earlier pack.
    for (const auto &[rootPath, record] : std::as_const(packs)) {
        if (record.zipped)
            loadArchive(record);
        else
            loadFolder(rootPath, record);
    }

    // The table goes before the items it points to. What the new items took over has left the
    // earlier ones by now.
    earlierItems.clear();
    qDeleteAll(earlier);

    // Rows replaced by later files were only marked: drop them in one pass.
    if (removedRows > 0)
        items.removeAll(nullptr);
    // The compaction moved rows, so the recorded numbers are stale: with row 1 dropped, the old
    // row 2 is now row 1. They serve the scan only.
    rowOfKey.clear();
    removedRows = 0;
    // Each entry links to the next one with the same hash, and -1 ends the chain. If rows 0 and 4
    // share a hash, firstEntry gives 0, entry 0 leads to 4, and entry 4 ends it. Rows are added in
    // ascending order, so getItem finds the lowest matching row.
    idEntries.reserve(items.size());
    QHash<size_t, int> lastEntry;
    for (int row = 0; row < items.size(); ++row) {
        const ContentPackItem *item = items.at(row);
        const size_t hash = lookupHash(item->type, item->id);
        const int entry = int(idEntries.size());
        idEntries.append({ row, -1, item->type, item->id });
        // A hash seen for the first time gets a 0 here, which is not read before it is overwritten
        // below.
        int &last = lastEntry[hash];
        if (firstEntry.contains(hash))
            idEntries[last].next = entry;
        else
            firstEntry.insert(hash, entry);
        last = entry;
    }
    endResetModel();

    // restart() returns the time so far and begins anew, so the scan and the map props are timed
    // apart.
    const qint64 scanTime = clock.restart();
    progressCount = 0;
    // advanceProgress() reports full steps only. With 600 files it reports 250 and 500, and this
    // call makes up the last 100.
    reporter->setProgress(maximum);
    // Runs after the reset has ended, when the rows and the id lookup are complete.
    EditorContext::instance()->refreshMapProps();
    reporter->setProgress(maximum);
    reporter->endProgress();
    const qint64 mapTime = clock.elapsed();
    qDebug() << "Content Pack Refresh completed in" << scanTime + mapTime << "ms, [" << scanTime
             << "+" << mapTime << "]";
    refreshing = false;
}

// Uses the same listing and the same folder test as loadFolder, so that the total agrees with the
// files added later.
int ContentPack::countFiles(const QString &folder) const
{
    // An empty root names no folder: never the working folder.
    if (!isReadableFolder(folder))
        return 0;
    qDebug() << "   Counting Items in:" << folder;
    QList<FolderEntry> files, dirs;
    listFolder(folder, &files, &dirs);
    int count = int(files.size());
    for (const FolderEntry &dir : std::as_const(dirs))
        count += countFiles(folder + QLatin1Char('/') + dir.name);
    return count;
}

void ContentPack::loadFolder(const QString &folder, const ContentPackLocation &record)
{
    if (!isReadableFolder(folder))
        return;
    // The root comes off the front once; the same text deeper in the path is a real folder.
    QString relative = folder;
    // With the root "/packs/a", the folder "/packs/a/x/packs/a" becomes "/x/packs/a", and the root
    // itself becomes an empty string.
    if (!record.rootPath.isEmpty() && relative.startsWith(record.rootPath))
        relative = relative.mid(record.rootPath.size());

    QList<FolderEntry> files, dirs;
    listFolder(folder, &files, &dirs);
    // A folder's own files come before those of its sub-folders, so a file deeper down replaces
    // one of the same key higher up.
    for (const FolderEntry &file : std::as_const(files))
        addFile(record, folder + QLatin1Char('/') + file.name, relative, file.name);
    for (const FolderEntry &dir : std::as_const(dirs))
        loadFolder(folder + QLatin1Char('/') + dir.name, record);
}

void ContentPack::loadArchive(const ContentPackLocation &record)
{
    if (!record.zip)
        return;
    const QList<UnZip::ZipEntry> entries = record.zip->entryList();
    for (const UnZip::ZipEntry &entry : entries) {
        if (!entry.isFile)
            continue;
        // "art/doors/door.png" gives the folder "/art/doors" and the name "door.png". The leading
        // slash matches the relative folders of loadFolder, and a file at the top of the archive
        // gets an empty folder.
        const QStringList parts = entry.filename.split(QLatin1Char('/'));
        QString folder;
        for (int i = 0; i < parts.size() - 1; ++i)
            folder += QLatin1Char('/') + parts.at(i);
        const QString &fileName = parts.last();
        addFile(record, record.rootPath + folder + QLatin1Char('/') + fileName, folder, fileName);
    }
}

void ContentPack::advanceProgress()
{
    // Counts up to a full step before telling the reporter, which spares it a call per file.
    if (++progressCount < ProgressStep)
        return;
    progressValue += progressCount;
    progressCount = 0;
    Reporter::instance()->setProgress(progressValue);
}

void ContentPack::addFile(const ContentPackLocation &record, const QString &path,
                          const QString &folder, const QString &fileName)
{
    advanceProgress();

    const QString key = ProjectFileIndex::fileKey(fileName);
    const int dot = key.lastIndexOf(QLatin1Char('.'));
    // A key without a dot has no type.
    const google::protobuf::Descriptor *type =
        dot < 0 ? nullptr : suffixTypes.value(key.mid(dot + 1), nullptr);

    // A later file of the same name replaces the earlier row. The row is only marked here and
    // compacted once at the end, so shadowing costs no walk.
    if (type) {
        const auto earlier = rowOfKey.constFind(key);
        if (earlier != rowOfKey.constEnd()) {
            // A reference into the list, so that the null set below lands in the row itself. The
            // other rows keep their numbers, which rowOfKey depends on during the scan.
            ContentPackItem *&slot = items[*earlier];
            delete slot;
            slot = nullptr;
            ++removedRows;
            // The new file may yet end without a row, and the key must not go on pointing at the
            // emptied slot.
            rowOfKey.erase(earlier);
        }
    }

    // Files of every kind are entered, pictures and scripts included, not just those that get a
    // row.
    ProjectFileIndex::instance()->addFile(key, record.id, folder, path, record.binary,
                                          record.zipped);
    if (!type)
        return;

    // The whole name before the type's suffix, as the build and the game name the file:
    // "door.key" for "door.key.item.txt", never the text up to its first dot.
    const QString stripped = WithoutContentFileExtensions(fileName);
    const QString id = stripped.left(stripped.lastIndexOf(QLatin1Char('.')));
    auto *item = new ContentPackItem(this, record.id, record.name, record.rootPath, folder, id,
                                     fileName, type, record.binary, record.zipped);
    item->icon = fixedIcon(type);

    // Other item definitions get no row. Their files are in the index already and stay there.
    if (type == ruravor::ItemDef::descriptor() && !item->isQuestItem()) {
        delete item;
        return;
    }
    if (item->itemType != 0)
        EditorContext::instance()->registerItemType(item->itemType);

    // Has to come before ensureLoaded(), which would otherwise parse the file afresh. On a first
    // scan there is nothing to take over.
    if (!earlierItems.isEmpty())
        item->takeLoadedFrom(earlierItems.value(item->getFilePath()));
    item->ensureLoaded();
    // The size before the append is the row the item is about to get.
    rowOfKey.insert(key, int(items.size()));
    items.append(item);
}

QString ContentPack::fixedIconPath(const google::protobuf::Descriptor *type)
{
    // A map is the ground its scenes are played on: a ground tile, apart from the scene's map.
    if (type == ruravor::Conversation::descriptor())
        return QStringLiteral(":images/resources/balloon-box.png");
    if (type == ruravor::SceneDef::descriptor())
        return QStringLiteral(":images/resources/map.png");
    if (type == ruravor::MapDef::descriptor())
        return QStringLiteral(":images/resources/ed_visibility_floor.png");
    if (type == ruravor::ItemDef::descriptor())
        return QStringLiteral(":images/resources/trophy-silver.png");
    return QString();
}

QIcon ContentPack::fixedIcon(const google::protobuf::Descriptor *type)
{
    const QString resource = fixedIconPath(type);
    if (resource.isEmpty())
        return QIcon();
    // One shared icon per type: reading the resource once, not once per file.
    auto it = fixedIcons.find(type);
    if (it == fixedIcons.end())
        it = fixedIcons.insert(type, QIcon(resource));
    return *it;
}

// --- lookups ----------------------------------------------------------------------------

ContentPackItem *ContentPack::itemFromIndex(const QModelIndex &index) const
{
    // The item comes straight from the index, without a look at the row list. An index kept from
    // before a reset would lead to a freed item.
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return nullptr;
    return static_cast<ContentPackItem *>(index.internalPointer());
}

QList<ContentPackItem *> ContentPack::getItems(const google::protobuf::Descriptor *type) const
{
    QList<ContentPackItem *> result;
    if (!type)
        return result;
    for (ContentPackItem *item : items) {
        // While a scan runs, replaced rows are null until they are compacted, so walks over the
        // list have to test for it.
        if (item && item->type == type)
            result.append(item);
    }
    return result;
}

size_t ContentPack::lookupHash(const google::protobuf::Descriptor *type, QStringView id)
{
    // Case folding, as QString's case-insensitive comparison does; plain ASCII needs no copy.
    size_t hash = qHash(type);
    auto mix = [&hash](char16_t unit) { hash = hash * 31 + unit; };
    for (const QChar c : id) {
        if (c.unicode() >= 0x80) {
            // Starts over with the whole id folded. Ids equal but for case must hash alike even
            // across the two ways: the Kelvin sign folds to a plain "k", which the ASCII way also
            // yields for "K".
            hash = qHash(type);
            for (const QChar folded : id.toString().toCaseFolded())
                mix(folded.unicode());
            return hash;
        }
        mix(asciiLower(c.unicode()));
    }
    return hash;
}

// The hash tables are emptied when a scan starts and filled when it ends, so a lookup during a
// scan finds nothing.
QModelIndex ContentPack::getItem(const QString &id, const google::protobuf::Descriptor *type) const
{
    if (!type)
        return QModelIndex();
    // The parts between "||" separators, empty ones dropped.
    QStringView parts[3];
    int partCount = 0;
    const QChar *text = id.constData();
    const qsizetype length = id.size();
    auto addPart = [&](qsizetype start, qsizetype end) {
        if (end <= start)
            return;
        // Parts beyond the third are counted but not stored. The count alone makes the check below
        // refuse the id.
        if (partCount < 3)
            parts[partCount] = QStringView(text + start, end - start);
        ++partCount;
    };
    qsizetype start = 0;
    // Most identifiers hold no "|" at all; finding that out is one vectorised search.
    const qsizetype firstBar = QStringView(id).indexOf(u'|');
    // Separators are matched from the left: "a|||b" splits into "a" and "|b". A single bar belongs
    // to the part it stands in.
    for (qsizetype i = firstBar < 0 ? length : firstBar; i + 1 < length;) {
        if (text[i] == u'|' && text[i + 1] == u'|') {
            addPart(start, i);
            i += 2;
            start = i;
        } else {
            ++i;
        }
    }
    // Adds the text after the last separator, or the whole id when there was none.
    addPart(start, length);
    if (partCount == 0)
        return QModelIndex();
    // A leading pack part only has to name a pack in use; it does not narrow the search.
    int first = 0;
    // "town||door" looks for "door" if "town" is a pack in use. If it is not, two parts remain and
    // the id is refused below. The pack's name has to match in case, unlike the id.
    if (partCount >= 2 && m_packIds.contains(parts[0]))
        first = 1;
    if (partCount - first >= 2) {
        qWarning() << "ContentPack getItem id not formatted correctly:" << id;
        return QModelIndex();
    }

    // At most one part follows the optional pack, so first is 0 or 1 and names a part that was
    // stored.
    const QStringView wanted = parts[first];
    const size_t hash = lookupHash(type, wanted);
    int found = -1;
    for (int entry = firstEntry.value(hash, -1); entry >= 0; entry = idEntries.at(entry).next) {
        const IdEntry &candidate = idEntries.at(entry);
        // Different ids can share a hash, so the type and the text are compared as well.
        if (candidate.type == type && sameIgnoringCase(wanted, candidate.id)) {
            found = candidate.row;
            break;
        }
    }
    return found < 0 ? QModelIndex() : createIndex(found, 0, items.at(found));
}

QModelIndex ContentPack::indexOfFullId(const QString &fullId,
                                       const google::protobuf::Descriptor *type) const
{
    if (!type)
        return QModelIndex();
    // The tables are keyed by the plain id, so a full id takes a walk over the rows. The first
    // match wins.
    for (int row = 0; row < items.size(); ++row) {
        ContentPackItem *item = items.at(row);
        if (item && item->type == type
            && item->getFullId().compare(fullId, Qt::CaseInsensitive) == 0)
            return createIndex(row, 0, item);
    }
    return QModelIndex();
}

QModelIndex ContentPack::indexOfMessage(const google::protobuf::Message *message) const
{
    if (!message)
        return QModelIndex();
    for (int row = 0; row < items.size(); ++row) {
        // Compares addresses, not contents: an equal copy of a message is not found.
        if (items.at(row) && items.at(row)->message == message)
            return createIndex(row, 0, items.at(row));
    }
    return QModelIndex();
}

void ContentPack::loadAllItems()
{
    if (!hasPacks)
        return;
    for (ContentPackItem *item : std::as_const(items)) {
        if (item)
            item->ensureLoaded();
    }
}

QSet<QString> ContentPack::getTags()
{
    QSet<QString> tags;
    if (!hasPacks)
        return tags;
    for (ContentPackItem *item : std::as_const(items)) {
        // Loading comes before the message is read. Items that fail to load and types without a
        // tag field add nothing.
        if (!item || !item->ensureLoaded() || !item->tagField)
            continue;
        const google::protobuf::Reflection *reflection = item->message->GetReflection();
        const int count = reflection->FieldSize(*item->message, item->tagField);
        for (int i = 0; i < count; ++i)
            tags.insert(
                FromStdString(reflection->GetRepeatedString(*item->message, item->tagField, i))
                    .toLower());
    }
    return tags;
}

// --- thumbnails -------------------------------------------------------------------------

QPixmap ContentPack::getThumbnail(const QString &rootPath, const QString &imagePath, bool flipH,
                                  bool flipV, int size)
{
    Q_UNUSED(rootPath);
    // One pass over the pattern: a path holding "%2" must not be substituted again.
    const QString key = QStringLiteral("%1?fh=%2,fv=%3,thumb=%4")
                            .arg(imagePath, QString::number(int(flipH)),
                                 QString::number(int(flipV)), QString::number(size));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;

    initContentPackResources();
    QImage image;
    if (imagePath.startsWith(QLatin1Char(':'))) {
        // The editor's own pictures are never mirrored.
        image.load(imagePath);
        if (image.isNull())
            image.load(QString::fromLatin1(BrokenImage));
    } else {
        // Only the file name is passed on. Without any slash the position is -1, and mid(0) keeps
        // the whole text.
        const int slash = std::max(imagePath.lastIndexOf(QLatin1Char('/')),
                                   imagePath.lastIndexOf(QLatin1Char('\\')));
        LoadImageFile(imagePath.mid(slash + 1), image, flipH, flipV);
        // A name no pack holds gives no image at all.
        if (image.isNull())
            image.load(QString::fromLatin1(BrokenImage));
    }

    // A size of 0 or less asks for the picture as it is, neither cut nor scaled.
    if (size <= 0) {
        pixmap = QPixmap::fromImage(image);
    } else {
        // Empty margins are cut away first, so that a small drawing on a large canvas still fills
        // its thumbnail.
        const QRect visible = GetOpaqueBounds(image, 0);
        const QImage cut = visible.isNull() ? image : image.copy(visible);
        const QImage scaled = cut.scaled(size, size, Qt::KeepAspectRatio, Qt::FastTransformation);
        // The result is a full square whatever the picture's shape. A cut of 100 by 50 at size 64
        // scales to 64 by 32 and is drawn 16 pixels down, with transparency above and below.
        pixmap = QPixmap(size, size);
        pixmap.fill(Qt::transparent);
        if (!scaled.isNull()) {
            QPainter painter(&pixmap);
            painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
        }
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap ContentPack::getTextureThumbnail(const QString &rootPath,
                                         const ruravor::TextureRef &texture, bool useFlips,
                                         int size)
{
    // Without useFlips the picture is shown as stored, whatever flips the reference asks for.
    return getThumbnail(rootPath, FromStdString(texture.filename()),
                        useFlips && texture.flip_horizontal(), useFlips && texture.flip_vertical(),
                        size);
}

// --- the model --------------------------------------------------------------------------

QModelIndex ContentPack::index(int row, int column, const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a row, and rows have no children.
    if (parent.isValid() || column < 0 || column >= columnCount(parent) || row < 0
        || row >= items.size())
        return QModelIndex();
    return createIndex(row, column, items.at(row));
}

QModelIndex ContentPack::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int ContentPack::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(items.size());
}

int ContentPack::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant ContentPack::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model() || !index.internalPointer())
        return QVariant();
    auto *item = static_cast<ContentPackItem *>(index.internalPointer());
    // Name, group, category and tags are read below, so the item is loaded first.
    item->ensureLoaded();

    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return QString::fromStdString(item->type->name());
        case 1:
            return item->id;
        case 2:
            return item->name;
        case 3:
            return item->group;
        case 4:
            return item->category;
        case 5:
            return GetFieldValue(item->message, item->tagField);
        case 6:
            return item->packName;
        default:
            return QVariant();
        }
    case Qt::DecorationRole:
        if (index.column() == 2)
            return item->getDecoration();
        return QVariant();
    case Qt::ForegroundRole:
        // Rows of the active project are black and those of other packs grey, decided by the
        // pack's id rather than by the name shown.
        return QColor(item->packId == EditorContext::instance()->activeProjectId() ? Qt::black
                                                                                   : Qt::darkGray);
    default:
        return QVariant();
    }
}

QVariant ContentPack::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Without a pack there are no titles; addPack() announces the change when the first one
    // arrives.
    if (!hasPacks || orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return tr("Type");
    case 1:
        return tr("ID");
    case 2:
        return tr("Name");
    case 3:
        return tr("Group");
    case 4:
        return tr("Category");
    case 5:
        return tr("Tags");
    case 6:
        return tr("Content Pack");
    default:
        return QVariant();
    }
}

Qt::ItemFlags ContentPack::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows can be selected and dragged out, but neither edited in place nor dropped on.
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
}
