/*
 * Holds one item definition as a message, changes it field by field through undo steps, and works
 * out which file a save writes. field() reads the message as text and setField() writes text back
 * as a step. m_savedId keeps the identification of the last clean state; planSave() compares the
 * current one with it to tell a plain save from a rename. write() and contentForRename() both take
 * their content from forSave(), so a save and a rename put out the same message.
 */
#include "questitemdocument.h"

#include "contentfile.h"
#include "contentindex.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "documentfilewriter.h"
#include "fileoperations.h"
#include "recoverystore.h"
#include "stringconversion.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

QuestItemDocument::QuestItemDocument(QObject *parent)
    : TypedMessageDocument<ruravor::ItemDef>(tr("Quest Item"), parent)
{
    // Whenever the content is the saved one (opened, saved, undone back to it).
    const auto noteSaved = [this] {
        // indexChanged comes with every step, so an unclean stack must leave m_savedId alone. With
        // "key" saved and "key2" typed, it stays "key", which is how planSave() sees the change.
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
        // An unset number reads as the field's default, so the text alone does not show whether it
        // was set.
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
    // Indexed by Field, so the order must match the enum. The texts are only marked for
    // translation here; tr() looks them up when the step is made.
    static const char *const texts[] = {
        QT_TR_NOOP("Change Identification"), QT_TR_NOOP("Change Name"),
        QT_TR_NOOP("Change Description"),    QT_TR_NOOP("Change Credentials"),
        QT_TR_NOOP("Change Close-up Image"), QT_TR_NOOP("Change Close-up Caption"),
    };
    const std::string text = ToStdString(value);
    // Typing into one field is one step; a choice is a step of its own.
    const int merge = which == Credentials || which == CloseupImage ? -1 : 0x5100 + int(which);
    // Each text field has its own merge number (Name 0x5101, Description 0x5102), so typing in one
    // never joins a step of another. The function holds value and text by reference and is valid
    // only during this call.
    edit(
        tr(texts[which]),
        [which, &value, &text](ruravor::ItemDef &item) {
            switch (which) {
            case Identification:
                item.set_id(text);
                break;
            case Name:
                // Empty text removes the field instead of storing an empty string; field() returns
                // an empty text either way.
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
                // Text that is no number gives 0.
                item.set_credentials(value.toInt());
                break;
            case CloseupImage:
                // Clearing drops the whole image message, while a new file name leaves its other
                // fields as they are.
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
    // Works on a copy: the values filled in below reach the file without becoming a step or
    // changing the open content.
    ruravor::ItemDef saved(content());
    // A quest note stays a note; a new item becomes a quest item.
    if (!saved.has_type())
        saved.set_type(ruravor::ItemType_QuestItem);
    saved.set_sorting_group("Quest");
    // Sets the zero explicitly so that the field is present in what is written.
    if (!saved.has_credentials())
        saved.set_credentials(0);
    return saved;
}

void QuestItemDocument::write(const QString &mainPath, DocumentFileWriter &writer)
{
    writer.add(mainPath, forSave(), !mainPath.endsWith(QLatin1String(".bytes")));
}

std::unique_ptr<google::protobuf::Message> QuestItemDocument::contentForRename() const
{
    return std::make_unique<ruravor::ItemDef>(forSave());
}

QString QuestItemDocument::fileIdOf(const QString &path)
{
    // Cuts at the first ".item", so "key.item.bytes" gives "key"; a name without ".item" comes
    // back whole, suffix included.
    return path.isEmpty() ? QString()
                          : QFileInfo(path).fileName().section(QLatin1String(".item"), 0, 0);
}

QString QuestItemDocument::fileInPack(const QString &packRoot, const QString &id)
{
    // With an empty root the path would start at the file system's own root.
    if (packRoot.isEmpty() || id.isEmpty())
        return QString();
    // The text form is tried first and wins when both files exist.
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
    // Runs when the old side's name is the saved one, in any letter case. After "key" became
    // "key2", m_savedId is "key2" and planSave() finds no change; going back swaps the two.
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
    // Must come before saved() is emitted: the constructor's handler takes the new m_savedId only
    // while the stack is clean.
    undoStack()->setClean();
    recovery()->noteClean();
    emit saved(clean);
}

bool QuestItemDocument::isUsableFileId(const QString &id)
{
    // Only the exact names are refused; "..key" passes. An empty identifier passes too, so callers
    // check for that themselves.
    if (id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    for (const QChar c : id) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

SavePlan QuestItemDocument::planSave(const SavePlan::Pack &pack, const QString &asked) const
{
    // The asked path goes to the base plan only; the target is set anew below from the
    // identification.
    SavePlan plan = TypedMessageDocument<ruravor::ItemDef>::planSave(pack, asked);
    const QString id = field(Identification);
    if (id.isEmpty() || !isUsableFileId(id)) {
        plan.refusalTitle = tr("Error");
        plan.refusal = id.isEmpty() ? tr("Quest Items must have an identification.")
                                    : tr("Quest Item identifications cannot hold path separators.");
        return plan;
    }
    const ContentPackLocation own = ContentPackRegistry()->value(packId());
    // An item of any other pack, an unregistered one included, is saved as a copy.
    const bool ownPack = !own.rootPath.isEmpty() && packId() == pack.id;
    // Empty for a new item or a copy, which sends the rest down the quest folder path with the
    // pack's own form.
    const QString source = ownPack ? filePath() : QString();
    const QString root = QDir::cleanPath(ownPack ? own.rootPath : pack.path);
    QString folder = QDir::cleanPath(root + questFolder());
    bool binary = pack.binary;
    if (!source.isEmpty()) {
        // An item kept in a subfolder stays there, and a binary one stays binary whatever the
        // pack's setting.
        folder = QFileInfo(source).absolutePath();
        binary = source.endsWith(QLatin1String(".bytes"));
    }
    const bool idChanged = id != m_savedId;
    // An unchanged identification keeps the file even if its name differs from it. Changed from
    // "key" to "key2", "key.item.bytes" gets the target "key2.item.bytes" in the same folder.
    plan.target = !source.isEmpty() && !idChanged
        ? source
        : QDir::cleanPath(folder + QLatin1Char('/') + id + QStringLiteral(".item")
                          + DataFileExtension(binary));
    // Checks the finished path as well: once cleaned, it must still lie directly in the chosen
    // folder and inside the pack.
    if (QFileInfo(plan.target).absolutePath() != folder || !PathLiesInside(plan.target, root)) {
        plan.refusalTitle = tr("Error");
        plan.refusal = tr("Quest Item identifications cannot hold path separators.");
        return plan;
    }
    plan.what = tr("the Quest Item \"%1\"").arg(id);
    plan.replaceTitle = tr("Replace Quest Item");
    // Anything but the item's own file (also under another spelling) that has the identifier
    // or builds to the same output, in any pack, any folder, any letter case.
    plan.conflicts = ContentIndex::instance()->conflictsForWrite(
        plan.target, ruravor::ItemDef::descriptor(), id, filePath());
    // A rename needs a file on disk that the index knows; otherwise the plan stays a plain write
    // to the new target.
    if (!source.isEmpty() && plan.target != source && QFileInfo(source).isFile()
        && ContentIndex::instance()->entryForPath(source).isValid()) {
        plan.renameTo = id;
        return plan;
    }
    // Saved back to its own file, an item that overrides another pack's was made so before:
    // only a collision inside its own pack is new.
    if (plan.target == filePath())
        plan.keepConflictsOfPack(pack.id);
    return plan;
}
