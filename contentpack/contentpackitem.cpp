/*
 * Represents one content file of a pack. The constructor derives a provisional name and category
 * from the identifier, and load() replaces them with what the parsed message states. Reading waits
 * for ensureLoaded(), except for item definitions, which are read during construction. The item
 * owns its message: load() replaces it, and takeLoadedFrom() moves it over from an item of an
 * earlier scan while the file is unchanged. getIcon() loads on demand and keeps the picture it
 * makes.
 */
#include "contentpackitem.h"

#include "contentdisplayname.h"
#include "contentfile.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackregistry.h"
#include "fileoperations.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "writtenmessages.h"

#include <QDebug>

using google::protobuf::FieldDescriptor;

namespace {

// A singular string field of that name, or null.
const FieldDescriptor *stringField(const google::protobuf::Descriptor *type, const char *name)
{
    // Reflection getters abort the program on a field of the wrong kind, so the kind is checked
    // here and callers treat null as a field the type does not have. Bytes fields pass too, as
    // they share this C++ type.
    const FieldDescriptor *field = type->FindFieldByName(name);
    if (!field || field->is_repeated() || field->cpp_type() != FieldDescriptor::CPPTYPE_STRING)
        return nullptr;
    return field;
}

const FieldDescriptor *enumField(const google::protobuf::Descriptor *type, const char *name)
{
    const FieldDescriptor *field = type->FindFieldByName(name);
    if (!field || field->is_repeated() || field->cpp_type() != FieldDescriptor::CPPTYPE_ENUM)
        return nullptr;
    return field;
}

} // namespace

ContentPackItem::ContentPackItem(ContentPack *pack, const QString &packId, const QString &packName,
                                 const QString &rootPath, const QString &folder, const QString &id,
                                 const QString &fileName, const google::protobuf::Descriptor *type,
                                 bool binary, bool zipped)
    : type(type)
    , pack(pack)
    , packId(packId)
    , rootPath(rootPath)
    , packName(packName)
    , folder(folder)
    , fileName(fileName)
    , id(id)
    , binary(binary)
    , zipped(zipped)
{
    Q_ASSERT_X(pack != nullptr, "contentpack", "pack != NULL");
    Q_ASSERT_X(type != nullptr, "contentpack", "desc != NULL");

    // "town_guard_anna" gives the group "town", the category "guard" and the name "anna";
    // "town_anna" has no category. An identifier without an underscore, even an empty one, is the
    // name as it stands.
    const QStringList parts = id.split(QLatin1Char('_'));
    if (parts.size() == 1) {
        name = id;
    } else {
        idGroup = parts.at(0);
        name = parts.size() == 2 ? parts.at(1) : parts.at(2);
        if (parts.size() >= 3)
            category = parts.at(1);
    }

    // A scene's and a map's name is all of it: "dockside_quay" is no group and name.
    if (type == ruravor::SceneDef::descriptor() || type == ruravor::MapDef::descriptor())
        name = id;
    // The scan keeps quest items only, so it needs the item type before the row exists.
    if (type == ruravor::ItemDef::descriptor())
        load();
}

ContentPackItem::~ContentPackItem()
{
    delete message;
    message = nullptr;
}

// Reads on every call, even after a failure, unlike ensureLoaded(). When reading fails, the name,
// group, category and item type keep their earlier values, while the tag field and the pictures
// are cleared.
bool ContentPackItem::load()
{
    const ContentPackLocation location = ContentPackRegistry()->value(packId);
    // A reload replaces the message the item owns.
    delete message;
    // Taken before the read: a change made while it reads shows at the next refresh.
    loadedStamp = zipped ? FileStamp() : FileStamp::of(getFilePath());
    // A file a rename just wrote comes as written rather than parsed again.
    std::unique_ptr<google::protobuf::Message> written =
        zipped ? nullptr : WrittenMessages::take(getFilePath(), type);
    // release() hands the written message to this item, so either source leaves a pointer that the
    // destructor deletes.
    message = written ? written.release() : LoadProtobufFile(getFilePath(), type, location, false);
    if (!message) {
        loadFailed = true;
        tagField = nullptr;
        thumbnail = QPixmap();
        icon = QIcon();
        return false;
    }
    loadFailed = false;

    const google::protobuf::Reflection *reflection = message->GetReflection();
    auto readString = [&](const FieldDescriptor *field) {
        return FromStdString(reflection->GetString(*message, field));
    };

    if (const FieldDescriptor *field = stringField(type, "ui_name"))
        name = readString(field);
    // The group is the one the file states: a part of its name is no group a user gave it.
    const FieldDescriptor *groupField = stringField(type, "ui_group");
    group = groupField ? readString(groupField) : QString();

    const FieldDescriptor *tags = type->FindFieldByName("ui_tag");
    // Kept only when it is a repeated string field, so code reading tags through it can use the
    // repeated string getters.
    tagField = tags && tags->is_repeated() && tags->cpp_type() == FieldDescriptor::CPPTYPE_STRING
        ? tags
        : nullptr;

    if (type == ruravor::Topic::descriptor()) {
        if (const FieldDescriptor *field = stringField(type, "title"))
            name = readString(field);
        if (const FieldDescriptor *field = enumField(type, "topicType")) {
            // The full name of an enum value has the package in front but not the enum's own name,
            // so "ruravor.TopicType_X" becomes "X".
            category = FromStdString(reflection->GetEnum(*message, field)->full_name());
            category.remove(QStringLiteral("ruravor.TopicType_"));
        }
    } else if (type == ruravor::StoryDef::descriptor()) {
        if (const FieldDescriptor *field = stringField(type, "id"))
            name = readString(field);
    } else if (type == ruravor::CharacterInstance::descriptor()) {
        // Shown by the name a user gave it; its identifier where it has none.
        name = ContentDisplayName(*message);
        if (name.isEmpty())
            name = id;
        category = QStringLiteral("Characters");
        // A character stands with its team.
        if (const FieldDescriptor *field = stringField(type, "team_id"))
            group = readString(field);
    } else if (type == ruravor::ItemDef::descriptor()) {
        name = ContentDisplayName(*message);
        if (const FieldDescriptor *field = stringField(type, "id"); field && name.isEmpty())
            name = readString(field);
        const FieldDescriptor *field = enumField(type, "type");
        const google::protobuf::EnumValueDescriptor *value =
            field ? reflection->GetEnum(*message, field) : nullptr;
        // Without a singular enum field called "type" there is no value; the type's name then
        // serves as category and itemType stays as it was.
        if (value) {
            category = FromStdString(value->name());
            itemType = value->number();
        } else {
            category = QStringLiteral("ItemDef");
        }
    }
    return true;
}

// A failed read is remembered, so repeated calls do not try a broken file again; only a direct
// load() does.
bool ContentPackItem::ensureLoaded()
{
    if (message)
        return true;
    if (loadFailed)
        return false;
    return load();
}

// Refuses unless both items stand for the same unzipped file, type and format, and the file still
// matches the stamp taken before it was read. An item that already has a message keeps it. False
// changes nothing, and the message is then read on demand.
bool ContentPackItem::takeLoadedFrom(ContentPackItem *earlier)
{
    if (!earlier || earlier == this || message || zipped || earlier->zipped || !earlier->message
        || earlier->type != type || earlier->binary != binary || !earlier->loadedStamp.exists
        || earlier->getFilePath() != getFilePath()
        || earlier->loadedStamp.changedOnDisk(getFilePath()))
        return false;
    message = earlier->message;
    // Both destructors delete their message, so the earlier item must let go of it or it would be
    // freed twice.
    earlier->message = nullptr;
    loadedStamp = earlier->loadedStamp;
    loadFailed = false;
    // These were derived from the message by load(), which does not run for a message taken over.
    // Pictures are not copied; getIcon() makes them again.
    name = earlier->name;
    group = earlier->group;
    category = earlier->category;
    itemType = earlier->itemType;
    tagField = earlier->tagField;
    return true;
}

QString ContentPackItem::getFilePath() const
{
    return filePath(rootPath, folder, fileName);
}

QString ContentPackItem::filePath(const QString &rootPath, const QString &folder,
                                  const QString &fileName)
{
    // No separator is put between root and folder, so the folder must bring its own:
    // "/packs/base", "/data/chars" and "anna.txt" give "/packs/base/data/chars/anna.txt".
    return rootPath + folder + QLatin1Char('/') + fileName;
}

QString ContentPackItem::getFullId() const
{
    // Pack "base" and identifier "town_anna" give "base||town_anna", the form
    // ContentPack::getItem() accepts.
    return packId + QStringLiteral("||") + id;
}

bool ContentPackItem::isQuestItem() const
{
    // Only load() sets the item type, and only for item definitions, so the answer depends on the
    // file having been read.
    return itemType == ruravor::ItemType_QuestItem || itemType == ruravor::ItemType_QuestNote;
}

// A null thumbnail means none has been made yet. Types without a picture here, and files that
// cannot be read, give a null pixmap.
QPixmap ContentPackItem::getIcon()
{
    if (!thumbnail.isNull())
        return thumbnail;
    if (!ensureLoaded())
        return thumbnail;

    if (type == ruravor::PropDef::descriptor()) {
        const auto *definition = static_cast<const ruravor::PropDef *>(message);
        const ruravor::PropView *shown = nullptr;
        for (const ruravor::PropView &view : definition->views()) {
            // The loop does not stop at a match, so the last of several south-facing views is the
            // one shown.
            if (view.orientation() == ruravor::ORIENTATION_S)
                shown = &view;
        }
        // With no south-facing view the first one stands in; a prop without views gets no
        // thumbnail.
        if (!shown && definition->views_size() > 0)
            shown = &definition->views(0);
        if (shown)
            thumbnail = ContentPack::getTextureThumbnail(rootPath, shown->texture(), true, 200);
    } else if (type == ruravor::Character::descriptor()
               || type == ruravor::CharacterInstance::descriptor()) {
        thumbnail = ContentPack::getThumbnail(
            rootPath, QStringLiteral(":/images/resources/iconChar.png"), false, false, 200);
    }

    if (!thumbnail.isNull()) {
        icon = QIcon();
        icon.addPixmap(thumbnail, QIcon::Normal, QIcon::On);
    }
    return thumbnail;
}

QIcon ContentPackItem::getDecoration()
{
    // Called for its side effect: it fills the icon along with the thumbnail. The icon stays null
    // when no thumbnail could be made.
    if (icon.isNull())
        getIcon();
    return icon;
}

QString ContentPackItem::fileIdentifier(const QString &fileName)
{
    QString suffix;
    ContentIndex::identifierOf(fileName, &suffix);
    const QString stripped = WithoutContentFileExtensions(fileName);
    // The extra 1 drops the separator before the suffix: for "anna.char" and the suffix "char", 9
    // - 4 - 1 keeps the 4 letters of "anna".
    return suffix.isEmpty() ? stripped : stripped.left(stripped.size() - suffix.size() - 1);
}
