#pragma once

#include "messagedocument.h"
#include "ruravor.pb.h"

// A quest item: one item definition in its pack's quest folder, its file named by its
// identifier. Each field the editor shows is changed by one step; typing into one field in a
// row is one step.
class QuestItemDocument : public TypedMessageDocument<ruravor::ItemDef>
{
    Q_OBJECT

public:
    // The fields the editor shows.
    enum Field { Identification, Name, Description, Credentials, CloseupImage, CloseupCaption };

    explicit QuestItemDocument(QObject *parent = nullptr);

    // The item's name, else its identification.
    QString displayName() const override;

    QString field(Field field) const;
    // One step that sets the field (credentials as their number); nothing when it holds that.
    void setField(Field field, const QString &value);

    // The item as a save writes it: an item without a type becomes a quest item, in the quest
    // sorting group.
    ruravor::ItemDef forSave() const;
    std::unique_ptr<google::protobuf::Message> contentForRename() const override;

    // The identifier the item's file is named by: "key" for ".../key.item.txt".
    static QString fileIdOf(const QString &path);
    // One name in the quest folder: no path separators, no "." or "..".
    static bool isUsableFileId(const QString &id);
    // The file of the pack's quest folder that holds the item of that identifier; empty when
    // there is none.
    static QString fileInPack(const QString &packRoot, const QString &id);
    static QString questFolder() { return QStringLiteral("/data/items/Quest"); }

    // The identification the item had when it was last opened or saved: a save under another
    // one renames the item.
    QString savedId() const { return m_savedId; }

    // Takes the content as saved to path by another writer (a rename that also rewrote what
    // names the item): the document stands for that file now, unmodified.
    void adoptWrittenFile(const QString &path);
    // An item of the pack saved into goes back to its own file, or beside it under a new
    // identification (a rename of its file, which every pickup and map-item call follows), in
    // that file's form; a new item or a copy of another pack's goes into the quest folder.
    SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const override;
    // The file holds the new identification: a save under it is no rename.
    void followOwnRename(const ContentRenameRecord &record, bool back) override;

protected:
    void write(const QString &mainPath, DocumentFileWriter &writer) override;

private:
    QString m_savedId;
};
