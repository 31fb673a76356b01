#include "questitemdocument.h"

#include "contentfile.h"
#include "contentrename.h"
#include "documentfilewriter.h"
#include "recoverystore.h"
#include "stringconversion.h"

#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

QuestItemDocument::QuestItemDocument(QObject *parent)
    : TypedMessageDocument<ruravor::ItemDef>(tr("Quest Item"), parent)
{
    // Whenever the content is the saved one (opened, saved, undone back to it).
    const auto noteSaved = [this] {
        if (undoStack()->isClean())
            m_savedId = field(Identification);
    };
    connect(undoStack(), &QUndoStack::indexChanged, this, noteSaved);
    connect(this, &Document::saved, this, noteSaved);
    // Opened or made anew: the stack was empty already and did not move.
    connect(this, &Document::changed, this, [this, noteSaved] {
        if (undoStack()->count() == 0)
            noteSaved();
    });
}

QString QuestItemDocument::displayName() const
{
    const QString name = field(Name);
    if (!name.isEmpty())
        return name;
    const QString id = field(Identification);
    return id.isEmpty() ? Document::displayName() : id;
}

QString QuestItemDocument::field(Field which) const
{
    const ruravor::ItemDef &item = content();
    switch (which) {
    case Identification:
        return FromStdString(item.id());
    case Name:
        return FromStdString(item.uirep().name());
    case Description:
        return FromStdString(item.uirep().description());
    case Credentials:
        return QString::number(item.credentials());
    case CloseupImage:
        return item.has_closeupimage() ? FromStdString(item.closeupimage().filename()) : QString();
    case CloseupCaption:
        return FromStdString(item.closeupcaption());
    }
    return QString();
}

void QuestItemDocument::setField(Field which, const QString &value)
{
    static const char *const texts[] = {
        QT_TR_NOOP("Change Identification"), QT_TR_NOOP("Change Name"),
        QT_TR_NOOP("Change Description"),    QT_TR_NOOP("Change Credentials"),
        QT_TR_NOOP("Change Close-up Image"), QT_TR_NOOP("Change Close-up Caption"),
    };
    const std::string text = ToStdString(value);
    // Typing into one field is one step; a choice is a step of its own.
    const int merge = which == Credentials || which == CloseupImage ? -1 : 0x5100 + int(which);
    edit(
        tr(texts[which]),
        [which, &value, &text](ruravor::ItemDef &item) {
            switch (which) {
            case Identification:
                item.set_id(text);
                break;
            case Name:
                if (text.empty())
                    item.mutable_uirep()->clear_name();
                else
                    item.mutable_uirep()->set_name(text);
                break;
            case Description:
                if (text.empty())
                    item.mutable_uirep()->clear_description();
                else
                    item.mutable_uirep()->set_description(text);
                break;
            case Credentials:
                item.set_credentials(value.toInt());
                break;
            case CloseupImage:
                if (text.empty())
                    item.clear_closeupimage();
                else
                    item.mutable_closeupimage()->set_filename(text);
                break;
            case CloseupCaption:
                if (text.empty())
                    item.clear_closeupcaption();
                else
                    item.set_closeupcaption(text);
                break;
            }
        },
        merge);
}

ruravor::ItemDef QuestItemDocument::forSave() const
{
    ruravor::ItemDef saved(content());
    // A quest note stays a note; a new item becomes a quest item.
    if (!saved.has_type())
        saved.set_type(ruravor::ItemType_QuestItem);
    saved.set_sorting_group("Quest");
    if (!saved.has_credentials())
        saved.set_credentials(0);
    return saved;
}

void QuestItemDocument::write(const QString &mainPath, DocumentFileWriter &writer)
{
    writer.add(mainPath, forSave(), !mainPath.endsWith(QLatin1String(".bytes")));
}

QString QuestItemDocument::fileIdOf(const QString &path)
{
    return path.isEmpty() ? QString()
                          : QFileInfo(path).fileName().section(QLatin1String(".item"), 0, 0);
}

QString QuestItemDocument::fileInPack(const QString &packRoot, const QString &id)
{
    if (packRoot.isEmpty() || id.isEmpty())
        return QString();
    for (const bool binary : { false, true }) {
        const QString candidate =
            QDir::cleanPath(packRoot + questFolder() + QLatin1Char('/') + id
                            + QStringLiteral(".item") + DataFileExtension(binary));
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

void QuestItemDocument::followOwnRename(const ContentRenameRecord &record, bool back)
{
    const QString &from = back ? record.newIdentifier : record.oldIdentifier;
    TypedMessageDocument<ruravor::ItemDef>::followOwnRename(record, back);
    if (m_savedId.compare(from, Qt::CaseInsensitive) == 0)
        m_savedId = back ? record.oldIdentifier : record.newIdentifier;
}

void QuestItemDocument::adoptWrittenFile(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    for (const File &file : files())
        forgetFile(file.path);
    recordFile(clean);
    setFilePath(clean);
    setNeverSaved(false);
    undoStack()->setClean();
    recovery()->noteClean();
    emit saved(clean);
}
