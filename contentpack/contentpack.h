#pragma once

#include "contentpacklocation.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace google::protobuf {
class Descriptor;
class Message;
} // namespace google::protobuf

namespace ruravor {
class TextureRef;
}

class ContentPackItem;

// The content files of ten message types of the packs in use (the active pack last), one row
// per file, seven read-only columns. The rows are rebuilt by refresh(), which also refills the
// project file index; items are looked up by identifier and message type.
class ContentPack : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit ContentPack(QObject *parent = nullptr);
    ~ContentPack() override;

    // Appends a pack to the list; the rows of an earlier scan are dropped first.
    bool addPack(const QString &packId, const QString &rootPath);
    // Drops the rows; the pack list stays.
    void clear();
    // Drops the rows and the pack list.
    void clearPacks();
    QString getPackPath(const QString &packId) const;
    QString getPackId(const QString &rootPath) const;
    const QStringList &packIds() const { return m_packIds; }

    // Rebuilds the rows and the project file index from the packs of the list.
    void refresh();

    ContentPackItem *itemFromIndex(const QModelIndex &index) const;
    QList<ContentPackItem *> getItems(const google::protobuf::Descriptor *type) const;
    // The first row of that type whose identifier matches without regard to case. The text may
    // carry a pack part ("pack||id") naming any pack of the list.
    QModelIndex getItem(const QString &id, const google::protobuf::Descriptor *type) const;
    QModelIndex indexOfFullId(const QString &fullId,
                              const google::protobuf::Descriptor *type) const;
    QModelIndex indexOfMessage(const google::protobuf::Message *message) const;
    void loadAllItems();
    // Every "ui_tag" value of the rows, lower-cased.
    QSet<QString> getTags();

    // A square thumbnail of an image: cut to its visible pixels, scaled to fit and centred.
    // The path is a resource (":...") or a file name found among the loaded packs' files.
    // Kept in the process-wide pixmap cache.
    static QPixmap getThumbnail(const QString &rootPath, const QString &imagePath, bool flipH,
                                bool flipV, int size);
    static QPixmap getTextureThumbnail(const QString &rootPath, const ruravor::TextureRef &texture,
                                       bool useFlips, int size);
    // The resource of the icon every item of the type shows; empty for types without one.
    static QString fixedIconPath(const google::protobuf::Descriptor *type);

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // The hash of a (type, identifier) pair, the same for every case of the identifier.
    static size_t lookupHash(const google::protobuf::Descriptor *type, QStringView id);

    void deleteItems();
    int countFiles(const QString &folder) const;
    void loadFolder(const QString &folder, const ContentPackLocation &record);
    void loadArchive(const ContentPackLocation &record);
    void addFile(const ContentPackLocation &record, const QString &path, const QString &folder,
                 const QString &fileName);
    void advanceProgress();
    QIcon fixedIcon(const google::protobuf::Descriptor *type);

    bool hasPacks = false;
    QStringList m_packIds; // read through packIds()
    QStringList packRootPaths;
    QHash<QString, const google::protobuf::Descriptor *> suffixTypes;
    QList<ContentPackItem *> items;
    int progressCount = 0;

    // Rows by identifier, rebuilt with the rows, so lookups cost no walk and, for any case of
    // the identifier, no copy. firstEntry maps lookupHash to the first of a chain of entries in
    // row order; different identifiers only share a chain when their hashes collide.
    struct IdEntry
    {
        int row;
        int next; // the next entry of the same hash, or -1
        const google::protobuf::Descriptor *type;
        QString id; // shares the item's text, so a lookup need not visit the item
    };
    QHash<size_t, int> firstEntry;
    QList<IdEntry> idEntries;
    // During a scan: the row of each file key, so a later file of the same name replaces it.
    QHash<QString, int> rowOfKey;
    // During a refresh: the items of the scan before by path, whose messages the new items
    // take where the file has not changed.
    QHash<QString, ContentPackItem *> earlierItems;
    int removedRows = 0;
    int progressValue = 0;
    bool refreshing = false;
    QHash<const google::protobuf::Descriptor *, QIcon> fixedIcons;
};
