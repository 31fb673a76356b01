/*
 * Turns the request to rename one scene name or story variable into an undo step that the caller
 * pushes. Scene names get a step on the scene's own history, and nothing changes until it runs. A
 * story variable reaches further: open scenes and conversations are changed first, then the closed
 * files of one pack, and each change becomes a child of a single step. The same walk over protobuf
 * messages finds the variable's uses in all of them. Documents that are open are handled first, so
 * that the pass over the disk leaves their files alone.
 */
#include "scenenameadapters.h"

#include "contentfile.h"
#include "contentindex.h"
#include "contentpackitem.h"
#include "contentpacklocation.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "conversationdocument.h"
#include "documentregistry.h"
#include "editorcontext.h"
#include "namerule.h"
#include "nameservice.h"
#include "packfiledocuments.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenenames.h"
#include "sceneoutsideedits.h"
#include "sceneproperties.h"
#include "scenerecordcommand.h"
#include "stringconversion.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QUndoStack>

namespace {

// These adapters are not QObjects and have no tr of their own, so each text here is looked up
// under this one fixed context.
QString tr(const char *text)
{
    return QCoreApplication::translate("SceneNameAdapters", text);
}

// rfind with position 0 can match only at the start, so this is a prefix test. What follows the
// opening bracket does not matter, but the bracket must be there: "Get Story Variable Count ("
// does not match.
bool readsStoryVariable(const std::string &functionName)
{
    return functionName.rfind("Get Story Variable (", 0) == 0;
}

// Replaces the text only when the whole of it is a key, compared exactly, and returns how many
// texts changed, 0 or 1. With gold to coins, "gold" becomes "coins", while "gold bar" and "Gold"
// stay. There is one lookup per text, so a result that is itself a key is not renamed again in the
// same pass.
int renameText(std::string *text, const QHash<QString, QString> &renames)
{
    const auto to = renames.constFind(FromStdString(*text));
    if (to == renames.constEnd())
        return 0;
    *text = ToStdString(to.value());
    return 1;
}

// --- The scene's own names ---

SceneNameKind sceneKindOf(NameRef::Kind kind)
{
    switch (kind) {
    case NameRef::Kind::SceneVariable:
        return SceneNameKind::Variable;
    case NameRef::Kind::SceneEvent:
        return SceneNameKind::Event;
    case NameRef::Kind::SceneGoal:
        return SceneNameKind::Goal;
    case NameRef::Kind::SceneTeam:
        return SceneNameKind::Team;
    case NameRef::Kind::SceneDimension:
        return SceneNameKind::Dimension;
    // SceneTag lands here, but so would any kind the adapter does not take. Call this only with
    // kinds that takes() accepts, and give a new scene kind its own case, or it will be treated as
    // a tag.
    default:
        return SceneNameKind::Tag;
    }
}

// Renames what a scene itself declares. rename() checks the holder and the new name, then builds
// the step for that kind; a refusal comes back as an error text with ok left unset. The kinds in
// takes(), sceneKindOf(), namesOf() and the switch in rename() have to be kept in agreement.
class SceneNameAdapter : public NameAdapter
{
public:
    bool takes(NameRef::Kind kind) const override
    {
        return kind == NameRef::Kind::SceneVariable || kind == NameRef::Kind::SceneEvent
            || kind == NameRef::Kind::SceneGoal || kind == NameRef::Kind::SceneTag
            || kind == NameRef::Kind::SceneTeam || kind == NameRef::Kind::SceneDimension;
    }

    // The step is made before the change: pushed on the scene's history, it renames.
    NameRename rename(Document *, const NameRef &name, const QString &to,
                      const google::protobuf::Message *newContent) override
    {
        NameRename made;
        auto *scene = qobject_cast<SceneDocument *>(name.holder.data());
        if (!scene) {
            made.error = tr("no scene holds the name");
            return made;
        }
        const SceneNameKind kind = sceneKindOf(name.kind);
        const QString from = name.name;
        // The present name is not reported as taken, since it is about to be given up. Asking for
        // the same name again is left to the comparison further down, which has its own message.
        made.error = NameRule::sceneName(kind, to, [scene, kind, from](const QString &taken) {
            return taken != from && namesOf(scene, kind).contains(taken);
        });
        if (!made.error.isEmpty())
            return made;
        if (to == from) {
            made.error = tr("the names are the same");
            return made;
        }
        // Shared with the caller, so that it can be read after the step has been handed over. For
        // teams and dimensions it is filled while the step is built; the other kinds pass it on to
        // the function that makes their step.
        made.outcome = std::make_shared<NameOutcome>();
        made.history = scene->undoStack();
        // Takes ownership of the step. The scene may be gone by the time the caller pushes, hence
        // the QPointer; the step is then deleted here, as nobody else would free it.
        made.pushVia = [scene = QPointer<SceneDocument>(scene)](QUndoCommand *step) {
            if (scene)
                scene->pushStep(step);
            else
                delete step;
        };
        switch (name.kind) {
        case NameRef::Kind::SceneTag:
            made.step.reset(RenameSceneTag(scene, tr("Rename Tag"), from, to, made.outcome));
            break;
        case NameRef::Kind::SceneTeam:
        case NameRef::Kind::SceneDimension:
            // Null means that the name was not found. The error is set by then and ok is still
            // false, so made can be returned as it is.
            made.step = teamOrDimension(scene, name, to, made.outcome, &made.error);
            if (!made.step)
                return made;
            break;
        // Variables, events and goals are found by id, unlike tags, teams and dimensions, which
        // are found by their old name. newContent matters only if it is a SceneGoal: the cast
        // gives null for other content and for a null pointer.
        default: {
            const SceneObjectKind entry = name.kind == NameRef::Kind::SceneVariable
                ? SceneObjectKind::Variable
                : name.kind == NameRef::Kind::SceneEvent ? SceneObjectKind::Event
                                                         : SceneObjectKind::Goal;
            const QString text = entry == SceneObjectKind::Variable ? tr("Rename Variable")
                : entry == SceneObjectKind::Event                   ? tr("Rename Event")
                                                                    : tr("Rename Goal");
            made.step.reset(RenameSceneEntry(scene, text, entry, name.id, to, made.outcome,
                                             dynamic_cast<const ruravor::SceneGoal *>(newContent)));
            break;
        }
        }
        made.ok = true;
        return made;
    }

private:
    static QStringList namesOf(const SceneDocument *scene, SceneNameKind kind)
    {
        const SceneModel *model = scene->sceneModel();
        switch (kind) {
        case SceneNameKind::Variable:
            return model->dataNames(SceneObjectKind::Variable);
        case SceneNameKind::Event:
            return model->dataNames(SceneObjectKind::Event);
        case SceneNameKind::Goal:
            return model->dataNames(SceneObjectKind::Goal);
        case SceneNameKind::Team:
            return model->teamRelations().teamNames;
        case SceneNameKind::Dimension:
            return model->dataNames(SceneObjectKind::Dimension);
        default:
            return model->dataNames(SceneObjectKind::Tag);
        }
    }

    // As Scene Properties renames one: the scene's properties as they stand, with the one name
    // changed and followed by the actors, scripts and conversations that name it.
    static std::unique_ptr<QUndoCommand> teamOrDimension(SceneDocument *scene, const NameRef &name,
                                                         const QString &to,
                                                         std::shared_ptr<NameOutcome> outcome,
                                                         QString *error)
    {
        // A working set of values: the edits below touch only this object, and the scene changes
        // when the returned step runs. If the name is not found, it is simply dropped.
        SceneProperties properties = scene->currentProperties();
        const bool team = name.kind == NameRef::Kind::SceneTeam;
        bool found = false;
        if (team) {
            const int at = int(properties.teams.teamNames.indexOf(name.name));
            if (at >= 0) {
                // Two things go together here: the list gets the new name in the same position,
                // and the renamed map tells which old name it came from. For "Red" at index 2,
                // teamNames[2] becomes "Blue" and renamed holds Red to Blue. The list alone would
                // not say that "Blue" used to be "Red".
                properties.teams.teamNames[at] = to;
                properties.teamChanges.renamed.insert(name.name, to);
                found = true;
            }
        } else {
            for (const std::unique_ptr<ruravor::DimensionInformation> &dimension :
                 properties.dimensions) {
                if (FromStdString(dimension->dimension_name()) == name.name) {
                    dimension->set_dimension_name(ToStdString(to));
                    found = true;
                }
            }
            if (found)
                properties.dimensionChanges.renamed.insert(name.name, to);
        }
        if (!found) {
            *error = team ? tr("the scene has no team of that name")
                          : tr("the scene has no dimension of that name");
            return nullptr;
        }
        outcome->renamed = true;
        outcome->changes << (team ? tr("Team \"%1\" is now \"%2\"")
                                  : tr("Dimension \"%1\" is now \"%2\""))
                                .arg(name.name, to);
        // The properties hold their dimensions through unique_ptr and so cannot be copied, only
        // moved. They must not be used after this call.
        return std::unique_ptr<QUndoCommand>(scene->propertiesStep(
            std::move(properties), team ? tr("Rename Team") : tr("Rename Dimension")));
    }
};

// --- The story's variables ---

// The open scene's own uses (triggers, properties, objects) as its records stood on both sides,
// changed in memory with no step of the scene's history: the scene shows unsaved while it differs
// from its files. Once the scene lets go of its content unsaved, its files take the side the
// story stands on, and Undo and Redo rewrite them from then on.
class SceneStoryNames : public QUndoCommand, public DocumentTie
{
public:
    // Built after the scene has been edited, with records already holding both sides; this object
    // takes ownership of them. The parent step owns this command in turn, and undoes and redoes it
    // with its other children.
    SceneStoryNames(SceneDocument *scene, CommandSceneRecords *records,
                    QHash<QString, QString> renames, QUndoCommand *parent)
        : QUndoCommand(parent)
        , m_scene(scene)
        , m_records(records)
        , m_renames(std::move(renames))
    {
        for (const Document::File &file : scene->files())
            m_files << file.path;
        QUndoStack *stack = scene->undoStack();
        // Both values must be read before markUnsaved(true) below, which drops the clean mark.
        // They describe the only state in which an undo may call the scene clean again.
        m_cleanBefore = stack->isClean() && !scene->isModified();
        m_indexBefore = stack->index();
        // The flag is shared with the lambda because the connection lives as long as the scene,
        // which can be longer than this step. A save after the step's deletion then still writes
        // to a live bool.
        QObject::connect(scene, &Document::saved, scene, [saved = m_savedSince] { *saved = true; });
        markUnsaved(true);
    }

    void undo() override { put(false); }
    void redo() override
    {
        // Pushing a command on a QUndoStack calls redo at once, but the scene already has the new
        // names by then. Only redos that follow an undo have work to do.
        if (std::exchange(m_first, false))
            return;
        put(true);
    }

    void lettingGo(Document *document) override
    {
        if (document != m_scene || m_letGo)
            return;
        // m_letGo is set first, so that a second call returns early and later undos and redos go
        // to the files. The records are released here because they belong to the scene's content,
        // which is going away.
        m_letGo = true;
        m_scene = nullptr;
        m_records.reset();
        // The files hold what the scene last saved: they take the side the story stands on.
        rewriteFiles(m_after);
    }

    // Ties need a shared owner: the step keeps one of itself for the registry, never owning.
    std::shared_ptr<DocumentTie> tie()
    {
        // Made once and returned again on later calls. The deleter does nothing because the parent
        // command deletes this object; an ordinary shared_ptr would free it a second time.
        if (!m_tie)
            m_tie = std::shared_ptr<DocumentTie>(this, [](DocumentTie *) {});
        return m_tie;
    }

private:
    void put(bool after)
    {
        // Stored before anything else, as lettingGo() reads it to know which names the files
        // should carry.
        m_after = after;
        if (m_letGo || !m_scene) {
            rewriteFiles(after);
            return;
        }
        after ? m_records->redo() : m_records->undo();
        markUnsaved(after);
    }

    void markUnsaved(bool after)
    {
        QUndoStack *stack = m_scene->undoStack();
        // Going back makes the scene clean only if it was clean before the rename, has not been
        // saved since and its history stands at the same index. Say it was clean at index 4:
        // undoing there restores the mark, but after one more scene step (index 5) or a save the
        // files no longer match. In the other cases a clean mark is removed, because these changes
        // add no step to the scene's history that would make it unsaved.
        if (!after && m_cleanBefore && !*m_savedSince && stack->index() == m_indexBefore)
            stack->setClean();
        else if (stack->isClean())
            stack->resetClean();
        m_scene->noteChanged();
    }

    void rewriteFiles(bool after)
    {
        QHash<QString, QString> renames;
        // An undo needs the map the other way round: gold to coins becomes coins to gold.
        for (auto it = m_renames.cbegin(); it != m_renames.cend(); ++it)
            after ? renames.insert(it.key(), it.value()) : renames.insert(it.value(), it.key());
        for (const QString &path : std::as_const(m_files)) {
            const bool map = path.contains(QLatin1String(".qvm."));
            ContentPackLocation form;
            form.binary = path.endsWith(QLatin1String(".bytes"));
            // Taken before the file is rewritten, so that the change describes the file as it was
            // found.
            ContentRenameFileChange change = ContentRename::noteFile(path);
            std::unique_ptr<google::protobuf::Message> message(LoadProtobufFile(
                path, map ? ruravor::MapDef::descriptor() : ruravor::SceneDef::descriptor(), form));
            // A file that cannot be loaded, or that already stands on the wanted side, is left
            // untouched. This makes repeated calls harmless, for example when the scene was saved
            // after the rename and is then closed.
            if (!message || RenameStoryVariableUses(message.get(), renames) == 0)
                continue;
            if (const SaveResult saved = ContentRename::rewrite(*message, &change); !saved)
                qWarning().noquote()
                    << "The story's names could not follow in" << path << saved.reason;
        }
    }

    QPointer<SceneDocument> m_scene;
    std::unique_ptr<CommandSceneRecords> m_records;
    QHash<QString, QString> m_renames;
    QStringList m_files;
    bool m_first = true;
    bool m_after = true;
    bool m_letGo = false;
    bool m_cleanBefore = false;
    int m_indexBefore = -1;
    std::shared_ptr<bool> m_savedSince = std::make_shared<bool>(false);
    std::shared_ptr<DocumentTie> m_tie;
};

// The step of a story variable's rename, its parts the uses it changed. The story document's
// content is the same on both sides of it (the declaration is renamed by a step of its own), so
// a story saved on one side stays saved on the other.
class StoryNamesStep : public QUndoCommand
{
public:
    // story may be null when no story document holds the variable; keepClean() then does nothing.
    // The real work is in the child commands, which the base class redoes in order and undoes in
    // reverse.
    StoryNamesStep(const QString &text, Document *story)
        : QUndoCommand(text)
        , m_story(story)
    {
    }

    void undo() override
    {
        keepClean(-1);
        QUndoCommand::undo();
    }
    void redo() override
    {
        keepClean(1);
        QUndoCommand::redo();
    }

private:
    // Carries the story's clean mark along with the index; towards is -1 for undo and 1 for redo.
    // Clean at index 5, an undo leads to index 4 and the mark is set there; without this the story
    // would show as unsaved although its content is the same. It must run before the command
    // returns, while the index is still the old one.
    void keepClean(int towards)
    {
        QUndoStack *stack = m_story ? m_story->undoStack() : nullptr;
        if (!stack || !stack->isClean())
            return;
        const int at = stack->index();
        // The stack moves its index once the command returns: the clean mark follows it then.
        QObject::connect(
            stack, &QUndoStack::indexChanged, m_story,
            [stack, at, towards](int index) {
                // The connection fires once. If the index lands anywhere but one step on, the mark
                // is not moved, and no later move can set it by mistake.
                if (index == at + towards)
                    stack->setClean();
            },
            Qt::SingleShotConnection);
    }

    QPointer<Document> m_story;
};

// The loaded copies the open scenes' pack holds of the rewritten conversations read their files
// again, so that an editor opened next shows them as they are.
void followPackCopies(const QStringList &paths)
{
    for (Document *open : DocumentRegistry::instance()->documents()) {
        auto *scene = qobject_cast<SceneDocument *>(open);
        if (!scene)
            continue;
        for (const QString &path : paths) {
            ContentPackItem *item = scene->names().findConversationItem(
                ContentIndex::identifierOf(QFileInfo(path).fileName()));
            // The path is compared as well because the lookup goes by identifier, and the item
            // found may come from a file that was not rewritten.
            if (!item || !item->message || item->getFilePath() != path)
                continue;
            ContentPackLocation form;
            form.binary = item->binary;
            const std::unique_ptr<google::protobuf::Message> onDisk(
                LoadProtobufFile(path, ruravor::Conversation::descriptor(), form));
            // Copied into the existing message rather than replacing it, so that pointers to it
            // stay valid. If the file cannot be read, the loaded copy keeps its content.
            if (onDisk)
                item->message->CopyFrom(*onDisk);
        }
        scene->names().recountReferences(false);
    }
}

// Renames a story variable wherever it is read. Unlike the scene adapter, rename() makes the
// changes at once and returns a step that already stands on its new side, so the caller should
// push it to make the rename undoable.
class StoryVariableAdapter : public NameAdapter
{
public:
    bool takes(NameRef::Kind kind) const override { return kind == NameRef::Kind::StoryVariable; }

    NameRename rename(Document *origin, const NameRef &name, const QString &to,
                      const google::protobuf::Message *) override
    {
        NameRename made;
        const QString from = name.name;
        if (to.isEmpty() || from == to) {
            made.error = tr("the names are the same or the new one is empty");
            return made;
        }
        const QHash<QString, QString> renames = { { from, to } };
        const QString text = tr("Rename Story Variable \"%1\" to \"%2\"").arg(from, to);
        auto *story = qobject_cast<StoryDocument *>(name.holder.data());
        auto step = std::make_unique<StoryNamesStep>(text, story);
        if (story) {
            // The story's own declaration, where the dialog that asked has not renamed it.
            ruravor::StoryDef def = story->content();
            // Works on a copy and replaces the story's content only if a declaration was renamed.
            // When the asking dialog has done so already, the count is 0 and the story gets no
            // extra step.
            if (StoryDocument::renameVariable(&def, from, to) > 0)
                story->replaceWith(text, def);
        }
        const SceneDocument::ActivePack pack = packOfRename(story, origin);
        const auto edit = [&renames](google::protobuf::Message *message) {
            return RenameStoryVariableUses(message, renames);
        };
        DocumentRegistry *registry = DocumentRegistry::instance();
        // Paths of files that belong to open documents, whether or not the rename changed anything
        // in them. Those documents carry the new names in memory, and their files are not to be
        // rewritten beneath them.
        QStringList handled;
        for (Document *open : registry->documents()) {
            if (auto *scene = qobject_cast<SceneDocument *>(open)) {
                renameInScene(scene, renames, step.get(), &made.changes);
                for (const Document::File &file : scene->files())
                    handled << file.path;
            } else if (auto *conversation = qobject_cast<ConversationDocument *>(open)) {
                int places = 0;
                if (std::shared_ptr<SceneConversationEdit> change =
                        SceneConversationEdit::make(conversation, edit, &places)) {
                    // Not a leak: the step given as parent owns the new command and deletes it
                    // with itself.
                    new SceneOutsideEdit(nullptr, std::move(change), step.get());
                    made.changes << tr("Conversation \"%1\" (open in its editor, not yet saved)")
                                        .arg(conversation->displayName());
                }
                for (const Document::File &file : conversation->files())
                    handled << file.path;
            }
        }
        QList<ContentRenameFileChange> files;
        if (!pack.path.isEmpty())
            files = rewriteClosedFiles(pack, renames, handled, &made.changes, &made.failures);
        if (!files.isEmpty()) {
            // The paths are copied out first, because the list of files is moved into the edit
            // below while the callback still needs them each time it runs.
            QStringList paths;
            for (const ContentRenameFileChange &change : std::as_const(files))
                paths << change.path;
            followPackCopies(paths);
            new SceneOutsideEdit(
                nullptr,
                std::make_shared<SceneFilesEdit>(std::move(files),
                                                 [paths] {
                                                     followPackCopies(paths);
                                                     EditorContext::refreshContentPackSoon();
                                                 }),
                step.get());
        }
        EditorContext::refreshContentPackSoon();
        // Also true when some closed files failed: those are listed in failures, and the changes
        // made elsewhere stay and can be undone.
        made.ok = true;
        // On the history where the user made it: the story's (the pack's properties), else the
        // origin's.
        Document *holder = story ? static_cast<Document *>(story) : origin;
        // With neither a story nor an origin, the step goes to the registry's history for file
        // steps, so that it can still be undone.
        made.history = holder ? holder->undoStack() : registry->fileSteps();
        made.step = std::move(step);
        return made;
    }

private:
    static void renameInScene(SceneDocument *scene, const QHash<QString, QString> &renames,
                              QUndoCommand *step, QStringList *changes)
    {
        // The order matters: the watch is set on triggers, settings and objects before
        // editOwnNames() changes them, and finish() comes after, so that the records hold both
        // sides. The empty text is enough, since these records are not pushed as a step by
        // themselves.
        SceneRecordWatch watch(scene, QString());
        watch.watchAllTriggers();
        watch.watchSettings();
        watch.watchAllObjects();
        const QStringList changed =
            scene->names().editOwnNames([&renames](google::protobuf::Message *message) {
                return RenameStoryVariableUses(message, renames);
            });
        // Null when there is nothing to record; the scene then gets no part in the step and stays
        // as saved as it was.
        CommandSceneRecords *records = watch.finish();
        if (!records)
            return;
        auto *part = new SceneStoryNames(scene, records, renames, step);
        // Through the tie the part learns that the scene lets go of its content, and switches from
        // records to files.
        DocumentRegistry::instance()->tie(scene, part->tie());
        for (const QString &line : changed)
            *changes << tr("%1 (open, not yet saved)").arg(line);
    }

    // The pack whose closed files the rename rewrites: the story's, else the one the asking
    // document is edited in (a scene's saves go into its active pack).
    static SceneDocument::ActivePack packOfRename(const StoryDocument *story,
                                                  const Document *origin)
    {
        if (story)
            return { story->packId(), story->packPath() };
        if (const auto *scene = qobject_cast<const SceneDocument *>(origin))
            return { scene->activePackId(), scene->activePackPath() };
        if (origin)
            return { origin->packId(), origin->packPath() };
        return {};
    }

    static QList<ContentRenameFileChange> rewriteClosedFiles(const SceneDocument::ActivePack &pack,
                                                             const QHash<QString, QString> &renames,
                                                             const QStringList &handled,
                                                             QStringList *changes,
                                                             QStringList *failures)
    {
        QList<ContentRenameFileChange> files;
        const QString &packPath = pack.path;
        const ContentPackLocation location = ContentPackRegistry()->value(pack.id);
        // A zipped or read-only pack cannot be rewritten in place. The empty list makes the caller
        // add no file edit to the step.
        if (location.zipped || location.readOnly)
            return files;
        QDirIterator it(packPath + QLatin1String("/data"), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString file = QFileInfo(path).fileName();
            // The type comes from a marker inside the file name, not from its ending, since the
            // ending only tells the binary form from the text one. Files with none of the three
            // markers are passed over.
            const google::protobuf::Descriptor *type = file.contains(QLatin1String(".qvt."))
                ? ruravor::SceneDef::descriptor()
                : file.contains(QLatin1String(".qvm."))   ? ruravor::MapDef::descriptor()
                : file.contains(QLatin1String(".convo.")) ? ruravor::Conversation::descriptor()
                                                          : nullptr;
            if (!type || handled.contains(path))
                continue;
            ContentPackLocation form;
            form.binary = path.endsWith(QLatin1String(".bytes"));
            ContentRenameFileChange change = ContentRename::noteFile(path);
            std::unique_ptr<google::protobuf::Message> message(LoadProtobufFile(path, type, form));
            if (!message) {
                *failures
                    << tr("%1: the file could not be read").arg(ContentRename::shownPath(path));
                continue;
            }
            if (RenameStoryVariableUses(message.get(), renames) == 0)
                continue;
            if (const SaveResult saved = ContentRename::rewrite(*message, &change); !saved) {
                *failures << tr("%1: the file could not be written: %2")
                                 .arg(ContentRename::shownPath(path), saved.reason);
                continue;
            }
            *changes << ContentRename::shownPath(path);
            // Reached only after a successful write, so an undo touches just the files that were
            // really changed. A failure above skips one file and the loop goes on with the rest.
            files << change;
        }
        return files;
    }
};

} // namespace

// Goes one level down: edit is called for each message held directly in a field, and the sum of
// its results is returned. To reach deeper levels, edit has to call this function again, as
// RenameStoryVariableUses() does.
int EditNestedMessages(google::protobuf::Message *message,
                       const std::function<int(google::protobuf::Message *)> &edit)
{
    int changed = 0;
    const google::protobuf::Reflection *reflection = message->GetReflection();
    const google::protobuf::Descriptor *descriptor = message->GetDescriptor();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const google::protobuf::FieldDescriptor *field = descriptor->field(i);
        if (field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        if (field->is_repeated()) {
            for (int j = 0; j < reflection->FieldSize(*message, field); ++j)
                changed += edit(reflection->MutableRepeatedMessage(message, field, j));
        } else if (reflection->HasField(*message, field)) {
            changed += edit(reflection->MutableMessage(message, field));
        }
    }
    return changed;
}

int RenameStoryVariableUses(google::protobuf::Message *message,
                            const QHash<QString, QString> &renames)
{
    if (!message || renames.isEmpty())
        return 0;
    // A call as stored or bound: its text arguments, and the calls nested in them.
    const auto arguments = [&renames](bool reads, int count, auto argumentAt) {
        int changed = 0;
        for (int i = 0; i < count; ++i) {
            ruravor::TsVariant *argument = argumentAt(i);
            if (argument->has_call_value())
                changed += RenameStoryVariableUses(argument->mutable_call_value(), renames);
            else if (reads && argument->has_string_value())
                changed += renameText(argument->mutable_string_value(), renames);
        }
        return changed;
    };
    // Calls and functions are handled here and return, so their other fields are not walked. Any
    // other message is only a container: it is searched field by field until a call or function
    // turns up.
    if (auto *call = dynamic_cast<ruravor::TsCall *>(message))
        return arguments(readsStoryVariable(call->functionname()), call->args_size(),
                         [call](int i) { return call->mutable_args(i); });
    if (auto *function = dynamic_cast<ruravor::TsFunction *>(message))
        return arguments(
            readsStoryVariable(function->name()), function->params_size(),
            [function](int i) { return function->mutable_params(i)->mutable_defaultvalue(); });
    return EditNestedMessages(message, [&renames](google::protobuf::Message *nested) {
        return RenameStoryVariableUses(nested, renames);
    });
}

// No kind is taken by both adapters, so the order in which these two are added makes no difference
// between them.
void RegisterSceneNameAdapters()
{
    NameService::instance()->addAdapter(std::make_shared<SceneNameAdapter>());
    NameService::instance()->addAdapter(std::make_shared<StoryVariableAdapter>());
}
