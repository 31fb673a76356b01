/*
 * Keeps the open scene and its map as one list of recovery parts, the scene's first and the map's
 * after it. Recovery copies, whole-state undo steps and renames all work on that form: takeState
 * reads it from the content, and putState parses it and hands it to the content's restore. Steps
 * go onto the undo stack through pushStep, which opens a pending macro there first. Without a
 * content the parts are empty, and putState refuses.
 */
#include "scenemapdocument.h"

#include "contentindex.h"
#include "contentrename.h"
#include "documentfilewriter.h"
#include "ruravor.pb.h"
#include "scenecontent.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>

namespace {

// Steps the scene's history keeps; older ones go.
constexpr int UndoLimit = 30;

QString typeName(const google::protobuf::Descriptor *type)
{
    return QString::fromStdString(type->full_name());
}

// A part may be split in two: lead and bytes joined are one encoding, and either half alone would
// lose fields. The type name is compared first, since bytes of another type can parse by chance;
// on a mismatch message stays untouched. Partial parsing accepts a message whose required fields
// are unset.
template<typename Message> bool parsePart(const RecoveryPart &part, Message *message)
{
    const QByteArray bytes = part.lead + part.bytes;
    return part.typeName == typeName(Message::descriptor())
        && message->ParsePartialFromArray(bytes.constData(), int(bytes.size()));
}

// A step that puts the whole scene and map back, each side as stored. Pushed after the edit
// was made: its first redo does nothing.
class SceneStateStep : public QUndoCommand
{
public:
    SceneStateStep(SceneMapDocument *document, const QString &text, SceneMapDocument::State before,
                   SceneMapDocument::State after)
        : QUndoCommand(text)
        , m_document(document)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }

    void undo() override { put(&m_before); }
    void redo() override
    {
        // QUndoStack::push calls redo at once, while the edit is already in place. That one call
        // is swallowed here; redos after it put m_after.
        if (m_done) {
            m_done = false;
            return;
        }
        put(&m_after);
    }

private:
    // Takes a pointer because putState writes the objects' numbers back into the state, so the
    // next undo or redo asks for the numbers last taken.
    void put(SceneMapDocument::State *state)
    {
        // The QPointer turns null once the document is destroyed; a step that outlives it does
        // nothing.
        if (!m_document)
            return;
        QString why;
        if (!m_document->putState(state, &why))
            qWarning().noquote() << "The scene could not be put back:" << why;
        m_document->noteChanged();
    }

    QPointer<SceneMapDocument> m_document;
    SceneMapDocument::State m_before;
    SceneMapDocument::State m_after;
    bool m_done = true;
};

// The copy taken a slice of the map at a time: the map's part from the content's job, then
// the scene's part at once.
class SceneCopyJob : public RecoverySnapshotJob
{
public:
    using Finish = std::function<QList<RecoveryPart>(QList<RecoveryPart>)>;

    SceneCopyJob(std::unique_ptr<RecoverySnapshotJob> mapJob, Finish finish)
        : m_mapJob(std::move(mapJob))
        , m_finish(std::move(finish))
    {
    }

    bool step(qint64 budgetUs) override
    {
        // False means slices remain and step must be called again. Without a map job the first
        // call finishes everything.
        if (m_mapJob && !m_mapJob->step(budgetUs))
            return false;
        // The scene is encoded here, in the call that ends the job, not when the job was made.
        m_parts = m_finish(m_mapJob ? m_mapJob->takeParts() : QList<RecoveryPart>());
        return true;
    }

    QList<RecoveryPart> takeParts() override { return std::move(m_parts); }

private:
    std::unique_ptr<RecoverySnapshotJob> m_mapJob;
    Finish m_finish;
    QList<RecoveryPart> m_parts;
};

} // namespace

QString SceneMapDocument::kindName()
{
    return QCoreApplication::translate("SceneMapDocument", "Scene");
}

SceneMapDocument::SceneMapDocument(QObject *parent)
    : Document(kindName(), parent)
{
    // Qt accepts an undo limit only while the stack is empty, so it is set before any step can be
    // pushed.
    undoStack()->setUndoLimit(UndoLimit);
    // A large map takes longer than the pause between two keys: its copy is taken in slices.
    recovery()->setSteppedSnapshot([this]() -> std::unique_ptr<RecoverySnapshotJob> {
        prepareCopy();
        return std::make_unique<SceneCopyJob>(
            m_content ? m_content->mapCopyJob() : nullptr,
            [this](QList<RecoveryPart> mapParts) { return partsWithMap(std::move(mapParts)); });
    });
}

SceneMapDocument::~SceneMapDocument() = default;

void SceneMapDocument::setContent(SceneContent *content)
{
    m_content = content;
}

void SceneMapDocument::reset(const QString &scenePath, const QString &mapPath, bool created)
{
    // The macro fields go with the history: an endMacro arriving after the reset finds depth 0 and
    // returns.
    m_macroDepth = 0;
    m_macroOnStack = false;
    m_macroText.clear();
    undoStack()->clear();
    recovery()->noteClean();
    for (const File &file : files())
        forgetFile(file.path);
    setFilePath(scenePath);
    // A created scene gets an empty stamp, as it was not read from a file; an opened one is
    // stamped with its file's hash. The map below follows the same rule.
    if (!scenePath.isEmpty())
        recordFile(scenePath, created ? FileStamp() : FileStamp::withHash(scenePath));
    if (!mapPath.isEmpty())
        recordFile(mapPath, created ? FileStamp() : FileStamp::withHash(mapPath));
    setNeverSaved(created);
    noteChanged();
}

QString SceneMapDocument::displayName() const
{
    if (filePath().isEmpty())
        return m_newName.isEmpty() ? Document::displayName() : m_newName;
    QString name = Document::displayName();
    // "pier.qvt" and "pier.QVT" both show as "pier"; 4 is the length of the ending.
    if (name.endsWith(QLatin1String(".qvt"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

// The depth counts open calls. Begin A takes it from 0 to 1 and records the text, begin B from 1
// to 2 and returns; the first end brings it to 1 and returns, the second to 0 and closes A.
void SceneMapDocument::beginMacro(const QString &text)
{
    // Nested macros are part of the outermost one.
    if (m_macroDepth++ > 0)
        return;
    m_macroText = text;
    m_macroOnStack = false;
}

void SceneMapDocument::pushStep(QUndoCommand *command)
{
    // A step that changes nothing is no step: no row in the history, no modified mark.
    if (command->isObsolete()) {
        // The document owns the command from the call on, so a dropped one is deleted here and the
        // caller must not touch it afterwards.
        delete command;
        return;
    }
    if (m_macroDepth > 0 && !m_macroOnStack) {
        undoStack()->beginMacro(m_macroText);
        m_macroOnStack = true;
    }
    push(command);
}

void SceneMapDocument::endMacro()
{
    // A close without an open macro changes nothing.
    if (m_macroDepth == 0 || --m_macroDepth > 0)
        return;
    // A macro in which no step was pushed never opened one on the stack, so there is nothing to
    // end.
    if (m_macroOnStack)
        undoStack()->endMacro();
    m_macroOnStack = false;
    m_macroText.clear();
}

void SceneMapDocument::dropHistory()
{
    // Depth and text stay as they are: a step pushed later in the same edit opens the macro on the
    // stack anew, and the pending endMacro still finds its match.
    if (m_macroOnStack) {
        undoStack()->endMacro();
        m_macroOnStack = false;
    }
    // Clearing leaves a QUndoStack clean, which is why the clean mark has to be taken away after
    // it.
    undoStack()->clear();
    // What the steps and the edit did stays unsaved, though no undo reaches it any more.
    undoStack()->resetClean();
}

QList<RecoveryPart> SceneMapDocument::partsWithMap(QList<RecoveryPart> mapParts) const
{
    // The scene's part must come first: putState and renameNames read part 0 as the scene and the
    // rest as maps.
    QList<RecoveryPart> parts;
    if (!m_content)
        return parts;
    const std::unique_ptr<ruravor::SceneDef> scene = m_content->sceneMessage();
    parts.append(
        RecoverySource::part(typeName(ruravor::SceneDef::descriptor()), filePath(),
                             QByteArray::fromStdString(scene->SerializePartialAsString())));
    const QString mapPath = m_content->mapFilePath(!packIsBinary());
    for (RecoveryPart &map : mapParts) {
        // Map parts arrive with their bytes only; type and path are filled in here, for the sliced
        // copy and the one taken at once alike. Without the type name parsePart would reject them.
        map.typeName = typeName(ruravor::MapDef::descriptor());
        map.originalPath = QDir::cleanPath(mapPath);
        parts.append(std::move(map));
    }
    describeOriginals(&parts);
    return parts;
}

QList<RecoveryPart> SceneMapDocument::recoveryParts() const
{
    QList<RecoveryPart> map;
    if (m_content && m_content->hasMap())
        map.append(RecoverySource::part(QString(), QString(), m_content->encodedMap()));
    return partsWithMap(std::move(map));
}

void SceneMapDocument::write(const QString &mainPath, DocumentFileWriter &writer)
{
    if (!m_content)
        return;
    // One flag serves both files, so scene and map are written in the same form.
    const bool asText = !packIsBinary();
    m_content->writeScene(writer, mainPath, asText);
    if (!m_content->hasMap())
        return;
    ruravor::MapDef map;
    m_content->writeMap(&map);
    writer.add(m_content->mapFilePath(asText), map, asText);
}

bool SceneMapDocument::restoreParts(const QList<RecoveryPart> &parts, QString *why)
{
    // No numbers are passed along, so the restored objects are not tied to earlier ones.
    State state { parts, {} };
    return putState(&state, why);
}

SceneMapDocument::State SceneMapDocument::takeState() const
{
    return { recoveryParts(), m_content ? m_content->objectIds() : QList<int>() };
}

// Every part is parsed before restore is called, so a parse failure leaves the open scene as it
// was. A failure of restore itself does not, and the caller must then put back a state it holds.
bool SceneMapDocument::putState(State *state, QString *why)
{
    if (!m_content) {
        *why = tr("no scene is open");
        return false;
    }
    ruravor::SceneDef scene;
    if (state->parts.isEmpty() || !parsePart(state->parts.first(), &scene)) {
        *why = tr("the copy's scene does not parse");
        return false;
    }
    std::unique_ptr<ruravor::MapDef> map;
    QString mapPath;
    // With no map part, map stays null and the scene is restored without one; if there were
    // several, the last would win.
    for (int i = 1; i < state->parts.size(); ++i) {
        auto read = std::make_unique<ruravor::MapDef>();
        if (!parsePart(state->parts.at(i), read.get())) {
            *why = tr("the copy's map does not parse");
            return false;
        }
        map = std::move(read);
        mapPath = state->parts.at(i).originalPath;
    }
    QList<int> made;
    if (!m_content->restore(scene, map.get(), mapPath, state->objectIds, &made, why))
        return false;
    state->objectIds = made;
    return true;
}

// The edit is already in place when this is called, so the state taken now is the redo side. Only
// the parts are compared: a difference in object numbers alone makes no step.
void SceneMapDocument::pushStateStep(const QString &text, State before)
{
    State after = takeState();
    if (sameParts(before.parts, after.parts))
        return;
    pushStep(new SceneStateStep(this, text, std::move(before), std::move(after)));
    noteChanged();
}

int SceneMapDocument::renameNames(const QString &text, const QString &suffix,
                                  const QString &oldIdentifier, const QString &newIdentifier,
                                  const QString &packId, bool unqualified)
{
    if (!m_content)
        return 0;
    // The scene and its map hear the rename once each (one file each): the first takes it for
    // both, the second then finds nothing left to change.
    State before = takeState();
    State after = before;
    int count = 0;
    for (int i = 0; i < after.parts.size(); ++i) {
        RecoveryPart &part = after.parts[i];
        std::unique_ptr<google::protobuf::Message> message;
        bool parsed = false;
        if (i == 0) {
            auto scene = std::make_unique<ruravor::SceneDef>();
            parsed = parsePart(part, scene.get());
            message = std::move(scene);
        } else {
            auto map = std::make_unique<ruravor::MapDef>();
            parsed = parsePart(part, map.get());
            message = std::move(map);
        }
        // Only the copied state has been altered so far, so leaving here changes nothing that is
        // open.
        if (!parsed)
            return 0;
        const int changed = ContentIndex::replaceReferences(message.get(), suffix, oldIdentifier,
                                                            newIdentifier, packId, unqualified);
        if (changed == 0)
            continue;
        count += changed;
        // The whole message is encoded again into bytes. A lead left in front would be parsed as
        // well, and its repeated fields would appear twice.
        part.lead.clear();
        part.bytes = QByteArray::fromStdString(message->SerializePartialAsString());
    }
    if (count == 0)
        return 0;
    QString why;
    // A failed restore may have left anything open, so the state from before the rename goes back
    // in and 0 is reported.
    if (!putState(&after, &why)) {
        qWarning().noquote() << "The scene could not take the rename:" << why;
        QString ignored;
        putState(&before, &ignored);
        noteChanged();
        return 0;
    }
    pushStateStep(text, std::move(before));
    return count;
}

void SceneMapDocument::followOwnRename(const ContentRenameRecord &record, bool back)
{
    // Taken before followRename, so the parts still carry the path and names from before it.
    State state = takeState();
    // The scene's name follows its file before the state goes in, which shows it.
    followRename(record, back);
    QString why;
    // The content is rebuilt only when followInParts reports a change. No step is pushed for it
    // here.
    if (followInParts(&state.parts, record, back) && !putState(&state, &why))
        qWarning().noquote() << "The scene could not follow the rename:" << why;
    followRenamedFiles(record, back);
}

bool SceneMapDocument::recoverCopy(const RecoveryCopy &copy, QString *why)
{
    State before = takeState();
    State after { copy.parts, {} };
    // The originals are recorded and the step is pushed only once the copy is in place; on failure
    // the earlier state returns with its numbers.
    if (!putState(&after, why)) {
        QString ignored;
        putState(&before, &ignored);
        noteChanged();
        return false;
    }
    // Saves compare the disk with the originals the copy recorded.
    recordOriginals(copy.parts);
    pushStateStep(QCoreApplication::translate("Document", "Recover Unsaved Work"),
                  std::move(before));
    noteChanged();
    recovery()->writeNow();
    return true;
}
