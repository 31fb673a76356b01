#include "propdefdocument.h"

#include "contentfile.h"
#include "contentindex.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "documentfilewriter.h"
#include "fileoperations.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>

namespace {

const int FieldStepId = 0x70726f70;
// The identifier rows a copy's extra starts with; the images' pairs follow them.
const int RowCount = 3;

QString typeName()
{
    return QString::fromStdString(ruravor::PropDef::descriptor()->full_name());
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One step of a prop definition: its state before and after an edit, put back whole.
class PropDefStep : public QUndoCommand
{
public:
    PropDefStep(PropDefDocument *document, const QString &text, const QString &field,
                PropDefDocument::State before, PropDefDocument::State after)
        : QUndoCommand(text)
        , m_document(document)
        , m_field(field)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }

    int id() const override { return m_field.isEmpty() ? -1 : FieldStepId; }

    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = dynamic_cast<const PropDefStep *>(other);
        if (!next || next->m_document != m_document || next->m_field != m_field)
            return false;
        m_after = next->m_after;
        // Typed back to what it was: the step takes nothing back any more.
        setObsolete(m_after == m_before);
        return true;
    }

    void undo() override
    {
        if (m_document)
            m_document->putState(m_before);
    }

    void redo() override
    {
        // Pushed after the edit was made: the first redo has nothing to do.
        if (std::exchange(m_done, false))
            return;
        if (m_document)
            m_document->putState(m_after);
    }

private:
    QPointer<PropDefDocument> m_document;
    QString m_field;
    PropDefDocument::State m_before;
    PropDefDocument::State m_after;
    bool m_done = true;
};

} // namespace

PropDefDocument::PropDefDocument(QObject *parent)
    : Document(tr("Prop Definition"), parent)
    , m_definition(std::make_unique<ruravor::PropDef>())
    , m_rows(RowCount)
    , m_savedRows(RowCount)
{
    connect(this, &Document::saved, this, &PropDefDocument::takeSaved);
    connect(this, &Document::fileNameChanged, this, &PropDefDocument::followFile);
}

PropDefDocument::~PropDefDocument() = default;

std::unique_ptr<ruravor::PropDef> PropDefDocument::read(const QString &path, QString *why) const
{
    ContentPackLocation location = ContentPackRegistry()->value(packId());
    location.binary = path.endsWith(QLatin1String(".bytes"));
    std::unique_ptr<google::protobuf::Message> read(
        LoadProtobufFile(path, ruravor::PropDef::descriptor(), location));
    if (!read) {
        const QString reason = LastParseError();
        *why = reason.isEmpty() ? tr("%1 could not be read").arg(QDir::toNativeSeparators(path))
                                : reason;
        return nullptr;
    }
    return std::unique_ptr<ruravor::PropDef>(static_cast<ruravor::PropDef *>(read.release()));
}

bool PropDefDocument::load(const QString &path, QString *why)
{
    const QString clean = QDir::cleanPath(path);
    const std::unique_ptr<ruravor::PropDef> definition = read(clean, why);
    if (!definition)
        return false;
    setOpened(*definition, identifierOfFile(clean), clean);
    return true;
}

bool PropDefDocument::reloadUnderHistory(QString *why)
{
    // Every step puts a whole state back: those before the reload still fit.
    const QString path = filePath();
    const std::unique_ptr<ruravor::PropDef> definition = read(path, why);
    if (!definition)
        return false;
    const QString identifier = identifierOfFile(path);
    State opened;
    opened.definition = definition->SerializePartialAsString();
    opened.rows = rowsOf(identifier);
    m_identifier = identifier;
    m_savedRows = opened.rows;
    m_written.clear();
    recordFile(path);
    setNeverSaved(false);
    putState(opened);
    return true;
}

void PropDefDocument::setOpened(const ruravor::PropDef &definition, const QString &identifier,
                                const QString &path)
{
    m_definition->CopyFrom(definition);
    setFilePath(path);
    if (!path.isEmpty())
        recordFile(path);
    setNeverSaved(false);
    opened(identifier);
}

void PropDefDocument::setNew(const ruravor::PropDef &definition, const QString &path)
{
    m_definition->CopyFrom(definition);
    setFilePath(path);
    if (!path.isEmpty())
        recordFile(path, FileStamp());
    setNeverSaved(true);
    opened(path.isEmpty() ? QString() : identifierOfFile(path));
}

void PropDefDocument::opened(const QString &identifier)
{
    m_identifier = identifier;
    m_rows = m_savedRows = rowsOf(identifier);
    m_images.clear();
    m_written.clear();
    undoStack()->clear();
    noteChanged();
}

void PropDefDocument::setIdentifierRow(int row, const QString &value)
{
    if (row >= 0 && row < m_rows.size())
        m_rows[row] = value;
}

QString PropDefDocument::savedIdentifier() const
{
    // The rows show the identifier's parts by the image-name rule, which drops orientation
    // tokens: untouched, the definition keeps the identifier it has.
    if (!m_identifier.isEmpty() && m_rows == m_savedRows)
        return m_identifier;
    return composeIdentifier(m_rows.value(0), m_rows.value(1), m_rows.value(2));
}

void PropDefDocument::addImage(const QString &target, const QString &source)
{
    const QString clean = QDir::cleanPath(target);
    m_images.erase(
        std::remove_if(m_images.begin(), m_images.end(),
                       [&clean](const ImageCopy &image) { return image.target == clean; }),
        m_images.end());
    m_images.append({ clean, QDir::cleanPath(source) });
}

QString PropDefDocument::waitingImage(const QString &fileName) const
{
    for (const ImageCopy &image : m_images) {
        if (QFileInfo(image.target).fileName() == fileName)
            return image.source;
    }
    return QString();
}

void PropDefDocument::edit(const QString &text, const QString &field,
                           const std::function<void()> &change)
{
    if (m_editDepth > 0) {
        change();
        return;
    }
    State before = state();
    ++m_editDepth;
    change();
    --m_editDepth;
    State after = state();
    if (after == before)
        return;
    push(new PropDefStep(this, text, field, std::move(before), std::move(after)));
    noteChanged();
}

PropDefDocument::State PropDefDocument::state() const
{
    return { m_definition->SerializePartialAsString(), m_rows, m_images };
}

void PropDefDocument::putState(const State &state)
{
    // Parsed into the same message: the definition keeps its address.
    m_definition->ParsePartialFromString(state.definition);
    m_rows = state.rows;
    m_images = state.images;
    noteChanged();
}

bool PropDefDocument::recover(const RecoveryCopy &copy, QString *why)
{
    ruravor::PropDef recovered;
    const QByteArray bytes =
        copy.parts.isEmpty() ? QByteArray() : copy.parts.first().lead + copy.parts.first().bytes;
    if (copy.parts.isEmpty() || copy.parts.first().typeName != typeName()) {
        *why = tr("the copy holds no %1").arg(typeName());
        return false;
    }
    if (!recovered.ParsePartialFromArray(bytes.constData(), int(bytes.size()))) {
        *why = tr("the copy's %1 does not parse").arg(typeName());
        return false;
    }
    const State before = state();
    State after = before;
    after.definition = recovered.SerializePartialAsString();
    if (copy.extra.size() >= RowCount)
        after.rows = copy.extra.mid(0, RowCount);
    after.images.clear();
    for (int i = RowCount; i + 1 < copy.extra.size(); i += 2)
        after.images.append({ copy.extra.at(i), copy.extra.at(i + 1) });
    recordOriginals(copy.parts);
    if (after != before) {
        putState(after);
        push(new PropDefStep(this, QCoreApplication::translate("Document", "Recover Unsaved Work"),
                             QString(), before, after));
    }
    noteChanged();
    recovery()->writeNow();
    return true;
}

bool PropDefDocument::packTakesSaves(const QString &packId)
{
    const ContentPackLocation own = ContentPackRegistry()->value(packId);
    if (own.rootPath.isEmpty() || own.binary || own.zipped)
        return false;
    const std::unique_ptr<ruravor::ProjectDef> project(LoadProjectDef(own.projectFilePath, own));
    return project && !project->read_only();
}

SavePlan PropDefDocument::planSave(const SavePlan::Pack &pack, const QString &asked) const
{
    SavePlan plan = Document::planSave(pack, asked);
    const QString identifier = savedIdentifier();
    plan.what = tr("the prop definition \"%1\"").arg(identifier);
    plan.replaceTitle = tr("Replace Prop Definition");
    if (!asked.isEmpty())
        return plan;
    if (identifier.isEmpty()) {
        plan.refusalTitle = tr("Prop Editor");
        plan.refusal = tr("This PropDef needs a Tileset, Category or Internal Name before "
                          "saving: they make its file name.");
        return plan;
    }
    if (plan.refuseUnplainIdentifier(identifier, kind()))
        return plan;

    // The pack written to: the definition's own, the one holding a new definition's image, or
    // the active pack.
    const QString ownId = packId();
    const bool ownUsable = packTakesSaves(ownId);
    QString targetId = pack.id;
    QString root = pack.path;
    bool binary = pack.binary;
    if (ownUsable && !m_identifier.isEmpty()) {
        targetId = ownId;
        root = ContentPackRegistry()->value(ownId).rootPath;
        binary = false;
    } else if (ownUsable && m_definition->views_size() > 0) {
        const QString image = QString::fromStdString(m_definition->views(0).texture().filename())
                                  .section(QLatin1Char('/'), 1, 1);
        ProjectFile record;
        if (!image.isEmpty() && ProjectFileIndex::instance()->find(image, &record)) {
            const ContentPackLocation holder = ContentPackRegistry()->value(record.packId);
            // Only a registered pack the editor may write into.
            if (!holder.rootPath.isEmpty() && !holder.zipped
                && IsContentPackWritable(record.packId, false)) {
                targetId = record.packId;
                root = holder.rootPath;
                binary = holder.binary;
            }
        }
    }
    root = QDir::cleanPath(root);
    const QString extension = QStringLiteral(".pb") + DataFileExtension(binary);

    // A definition of its own pack saves back to the file it was opened from, wherever below
    // the pack that lies; a new one, or a local copy, goes to "data/props/".
    const QString openedPath = filePath();
    const bool ownFile = targetId == ownId && !openedPath.isEmpty()
        && QFileInfo(openedPath).isFile()
        && PathLiesInside(ResolvedPath(openedPath), ResolvedPath(root));
    const QString folder =
        ownFile ? QFileInfo(openedPath).path() : root + QStringLiteral("/data/props");
    plan.target = QDir::cleanPath(folder + QLatin1Char('/') + identifier + extension);
    plan.packId = targetId;
    if (!PathLiesInside(plan.target, root)) {
        plan.refusalTitle = tr("Prop Editor");
        plan.refusal = tr("The prop definition's file would lie outside the content pack.");
        return plan;
    }
    // The file the definition was opened from, when it lies in the pack written to.
    QString opened;
    if (ownFile)
        opened = openedPath;
    else if (targetId == ownId && !m_identifier.isEmpty())
        opened = root + QStringLiteral("/data/props/") + m_identifier + extension;
    const QString ownPath = opened.isEmpty() ? openedPath : opened;
    const bool renaming = !m_identifier.isEmpty() && m_identifier != identifier;
    plan.conflicts = ContentIndex::instance()->conflictsForWrite(
        plan.target, ruravor::PropDef::descriptor(), identifier, ownPath);
    if (renaming && ownFile && !IsSameFile(opened, plan.target)) {
        // The one rename of identifiers: every reference follows, and a name anything else
        // has, in any pack, folder or letter case, refuses it.
        plan.renameTo = identifier;
        return plan;
    }
    if (renaming && !ownFile) {
        // No file of its own to rename: a name in use is refused now, and the save writes a
        // copy under the identifier it has, which the next save renames.
        if (!plan.conflicts.isEmpty()) {
            QStringList users;
            for (const ContentIndexEntry &other : std::as_const(plan.conflicts))
                users << ContentRename::shownPath(other.path);
            plan.refusalTitle = tr("Rename Refused");
            plan.refusal = tr("\"%1\" is already used by:\n%2").arg(identifier, users.join('\n'));
            return plan;
        }
        plan.target = QDir::cleanPath(folder + QLatin1Char('/') + m_identifier + extension);
        plan.conflicts = ContentIndex::instance()->conflictsForWrite(
            plan.target, ruravor::PropDef::descriptor(), m_identifier, ownPath);
    }
    // Another pack's definition of the identifier is overridden, as a local copy does: only
    // what the pack written into holds is replaced.
    plan.keepConflictsOfPack(targetId);
    return plan;
}

std::unique_ptr<google::protobuf::Message> PropDefDocument::contentForRename() const
{
    return std::make_unique<ruravor::PropDef>(*m_definition);
}

QString PropDefDocument::displayName() const
{
    const QString name = QString::fromStdString(m_definition->ui_name());
    if (!name.isEmpty())
        return name;
    const QString identifier = savedIdentifier();
    return identifier.isEmpty() ? Document::displayName() : identifier;
}

void PropDefDocument::write(const QString &mainPath, DocumentFileWriter &writer)
{
    writer.add(mainPath, *m_definition, !mainPath.endsWith(QLatin1String(".bytes")));
    for (const ImageCopy &image : std::as_const(m_images)) {
        // Taken in by an earlier save, and still there (its source may be gone since).
        if (m_written.contains(image) && QFileInfo(image.target).isFile()
            && (!QFileInfo(image.source).isFile()
                || contentsOf(image.source) == contentsOf(image.target)))
            continue;
        writer.addCopy(image.target, image.source);
    }
}

void PropDefDocument::followFile(const QString &path, const QString &oldPath)
{
    // A rename of the file (or its undo) renames what the definition was opened as; rows the
    // user left as they were show the new identifier, changed ones stay to be saved.
    if (path.isEmpty() || oldPath.isEmpty() || m_identifier.isEmpty()
        || m_identifier.compare(identifierOfFile(oldPath), Qt::CaseInsensitive) != 0)
        return;
    const QString renamed = identifierOfFile(path);
    if (renamed == m_identifier)
        return;
    const bool untouched = m_rows == m_savedRows;
    m_identifier = renamed;
    m_savedRows = rowsOf(renamed);
    if (untouched)
        m_rows = m_savedRows;
    noteChanged();
}

void PropDefDocument::takeSaved(const QString &path)
{
    const QString intended = savedIdentifier();
    m_identifier = identifierOfFile(path);
    // Written under the identifier it had while its rows name another (a copy made before its
    // rename): the rows stay to be saved.
    m_savedRows = intended == m_identifier ? m_rows : rowsOf(m_identifier);
    for (const ImageCopy &image : std::as_const(m_images)) {
        if (!m_written.contains(image))
            m_written.append(image);
    }
}

QList<RecoveryPart> PropDefDocument::recoveryParts() const
{
    return { RecoverySource::part(
        typeName(), filePath(),
        QByteArray::fromStdString(m_definition->SerializePartialAsString())) };
}

bool PropDefDocument::restoreParts(const QList<RecoveryPart> &parts, QString *why)
{
    if (parts.isEmpty() || parts.first().typeName != typeName()) {
        *why = tr("the copy holds no %1").arg(typeName());
        return false;
    }
    const QByteArray bytes = parts.first().lead + parts.first().bytes;
    ruravor::PropDef read;
    if (!read.ParsePartialFromArray(bytes.constData(), int(bytes.size()))) {
        *why = tr("the copy's %1 does not parse").arg(typeName());
        return false;
    }
    m_definition->Swap(&read);
    return true;
}

QStringList PropDefDocument::recoveryExtra() const
{
    // The rows make the file name, and the definition does not hold them.
    QStringList extra = m_rows;
    for (const ImageCopy &image : m_images)
        extra << image.target << image.source;
    return extra;
}

QStringList PropDefDocument::splitPropName(QString name)
{
    name = name.split(QLatin1Char('/')).last();
    for (const char *token : { "_s.", "_n.", "_w.", "_e." })
        name.replace(QLatin1String(token), QLatin1String("."));
    for (const char *token : { "_s_", "_n_", "_w_", "_e_" })
        name.replace(QLatin1String(token), QLatin1String("_"));
    for (const char *suffix : { ".png", ".pb", ".txt", ".bytes" })
        name.remove(QLatin1String(suffix));
    return name.split(QLatin1Char('_'));
}

QString PropDefDocument::composeIdentifier(const QString &tileset, const QString &category,
                                           const QString &internalName)
{
    QString identifier;
    if (!tileset.isEmpty())
        identifier += tileset + QLatin1Char('_');
    if (!category.isEmpty())
        identifier += category + QLatin1Char('_');
    if (!internalName.isEmpty())
        identifier += internalName;
    return identifier;
}

QStringList PropDefDocument::rowsOf(const QString &identifier)
{
    const QStringList parts = splitPropName(identifier);
    if (parts.size() >= 3)
        return { parts.at(0), parts.at(1), parts.mid(2).join(QLatin1Char('_')) };
    if (parts.size() == 1)
        return { QString(), QString(), parts.at(0) };
    // Two parts make no tileset and category: the whole identifier is the internal name, so
    // that the rows still name the definition.
    return { QString(), QString(), identifier };
}

QString PropDefDocument::identifierOfFile(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    for (const char *suffix : { ".pb.txt", ".pb.bytes", ".txt", ".bytes" }) {
        if (name.endsWith(QLatin1String(suffix))) {
            name.chop(int(qstrlen(suffix)));
            break;
        }
    }
    return name;
}
