#pragma once

#include "filestamp.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class Message;
} // namespace google::protobuf

class ContentPack;

// One content file as the content-pack model lists it. The model owns the item, the item owns
// its loaded message. Fields are public: editors read the type and message directly.
class ContentPackItem
{
public:
    ContentPackItem(ContentPack *pack, const QString &packId, const QString &packName,
                    const QString &rootPath, const QString &folder, const QString &id,
                    const QString &fileName, const google::protobuf::Descriptor *type, bool binary,
                    bool zipped);
    ~ContentPackItem();
    ContentPackItem(const ContentPackItem &) = delete;
    ContentPackItem &operator=(const ContentPackItem &) = delete;

    // Reads the file and takes name, category, item type and tag field from the message.
    bool load();
    // Loads once; a failed load is not tried again. Whether the message is available.
    bool ensureLoaded();
    // Takes the message an item of the same file read before, and what load took from it,
    // when the file is still as it was read then: a refresh parses only what changed.
    bool takeLoadedFrom(ContentPackItem *earlier);
    // rootPath + folder + "/" + fileName; inside an archive for a zipped pack.
    QString getFilePath() const;
    static QString filePath(const QString &rootPath, const QString &folder,
                            const QString &fileName);
    // packId + "||" + id: names the item across content packs.
    QString getFullId() const;
    bool isQuestItem() const;
    // The name the game and the names index give a file, in its own letter case: the whole
    // name before its type's suffix ("door.key" for "door.key.item.txt", never the text up to
    // its first dot); a file of no content type loses only ".txt" and ".bytes".
    static QString fileIdentifier(const QString &fileName);

    // The icon picture: the prop's south view, or the character picture; null for other
    // types. Made once.
    QPixmap getIcon();
    // The decoration icon, made from the picture when the scan gave the item none.
    QIcon getDecoration();

    const google::protobuf::Descriptor *type = nullptr;
    google::protobuf::Message *message = nullptr;
    ContentPack *pack = nullptr;
    QString packId;
    QString rootPath;
    QString packName;
    QString folder; // relative to rootPath, leading "/"; empty at the root
    QString fileName;
    QString id; // the whole file name before its type's suffix (fileIdentifier)
    QPixmap thumbnail;
    QIcon icon;
    bool loadFailed = false;
    bool binary = false;
    bool zipped = false;
    // The group the file states (a definition's group field, a character's team); empty
    // where it states none.
    QString group;
    QString category;
    QString name;
    int itemType = 0; // the ruravor::ItemType of an item definition; 0 otherwise
    const google::protobuf::FieldDescriptor *tagField = nullptr;
    // The file as the message was read from it; none inside an archive.
    FileStamp loadedStamp;

    // What the prefix filters offer: the group the file states, else the identifier's
    // first part.
    QString prefixGroup() const { return group.isEmpty() ? idGroup : group; }

private:
    QString idGroup;
};
