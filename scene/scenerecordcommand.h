#pragma once

#include "nameservice.h"
#include "scenedatastate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUndoCommand>

class SceneDocument;
enum class SceneObjectKind;
enum class SceneNameKind;

namespace ruravor {
class SceneGoal;
class TsTriggerDef;
} // namespace ruravor

// One change of the scene's data as the records it touches, each stored as it was and as it
// became (none where there is no such record on that side): entries of the variables, events
// and goals at their places, triggers by identifier at their places, the scene's own tags, its
// properties and the actors' and props' data. Redo puts the after side in the scene's model,
// undo the before side; the views follow the model's signals.
class CommandSceneRecords : public QUndoCommand
{
public:
    CommandSceneRecords(SceneDocument *document, const QString &text);

    // A variable's or goal's message, an event's name.
    void changeEntry(SceneObjectKind kind, int position, std::optional<std::string> before,
                     std::optional<std::string> after);
    void changeTrigger(const QString &id, int position, std::optional<std::string> before,
                       std::optional<std::string> after);
    // The tags the scene itself uses, with the order of every tag on each side.
    void changeSceneTags(QStringList before, QStringList after, QStringList orderBefore,
                         QStringList orderAfter);
    // The properties and the objects' data, as a data step's sides hold them.
    void changeParts(SceneDataState before, SceneDataState after);
    // The change is made already: the first redo leaves it as it is.
    void setDone() { m_done = true; }
    bool changesNothing() const;

    void undo() override { apply(false); }
    void redo() override;

    // One record changed, read from the scene as it is now; obsolete when it changes nothing.
    static CommandSceneRecords *addEntry(SceneDocument *document, const QString &text,
                                         SceneObjectKind kind, std::string stored);
    static CommandSceneRecords *removeEntry(SceneDocument *document, const QString &text,
                                            SceneObjectKind kind, int id);
    static CommandSceneRecords *replaceEntry(SceneDocument *document, const QString &text,
                                             SceneObjectKind kind, int id, std::string stored);
    // The triggers go after the last one, bound as the scene binds them, each under an
    // identifier of its own where the scene has theirs already.
    static CommandSceneRecords *addTriggers(SceneDocument *document, const QString &text,
                                            const std::vector<const ruravor::TsTriggerDef *> &defs);
    static CommandSceneRecords *removeTriggers(SceneDocument *document, const QString &text,
                                               const QStringList &ids);
    // What a delete takes at once: triggers by identifier, entries by kind and number in the
    // model, and the scene's own uses of tags; what is not there is skipped.
    static CommandSceneRecords *removeAll(SceneDocument *document, const QString &text,
                                          const QStringList &triggerIds,
                                          const QList<QPair<SceneObjectKind, int>> &entries,
                                          const QStringList &sceneTags);
    // The scene uses the tag itself, or no longer.
    static CommandSceneRecords *sceneTag(SceneDocument *document, const QString &text,
                                         const QString &tag, bool used);

    // The stored form of the entry (kind and number in the model); none when there is none.
    static std::optional<std::string> storedEntry(const SceneDocument *document,
                                                  SceneObjectKind kind, int id);

private:
    struct Change
    {
        // Variable, Event, Goal or Trigger.
        SceneObjectKind kind;
        QString id;
        int position = -1;
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    void apply(bool forward);
    void applyChange(const Change &change, bool forward);

    SceneDocument *m_document;
    std::vector<Change> m_changes;
    bool m_hasTags = false;
    QStringList m_tagsBefore;
    QStringList m_tagsAfter;
    QStringList m_tagOrderBefore;
    QStringList m_tagOrderAfter;
    SceneDataState m_partsBefore;
    SceneDataState m_partsAfter;
    bool m_done = false;
};

// The records an edit may change, named beforehand and read as it starts; finish() makes the
// step of those that changed, as the edit left them (the change already made: its first redo
// leaves it). None while a step of the scene's data is being applied.
class SceneRecordWatch
{
public:
    // document: the scene the edit changes; none watches nothing.
    SceneRecordWatch(SceneDocument *document, const QString &text);
    SceneRecordWatch(const SceneRecordWatch &) = delete;
    SceneRecordWatch &operator=(const SceneRecordWatch &) = delete;

    void watchEntry(SceneObjectKind kind, int id);
    void watchTriggers(const QStringList &ids);
    void watchAllTriggers();
    void watchSettings();
    void watchObjects(const QList<int> &uniqueIds);
    void watchAllObjects();
    void watchSceneTags();
    // What names it in the scene: the triggers, the properties and the objects (for a tag,
    // also those that carry it).
    void watchUsesOf(SceneNameKind kind, const QString &name);

    SceneDocument *document() const { return m_document; }
    // The step; null when nothing changed or nothing was watched.
    CommandSceneRecords *finish();

private:
    struct Entry
    {
        SceneObjectKind kind;
        int id;
        int position;
        std::optional<std::string> before;
    };
    SceneDocument *m_document;
    QString m_text;
    std::vector<Entry> m_entries;
    QHash<QString, std::string> m_triggers;
    QStringList m_triggerOrder;
    bool m_settings = false;
    std::string m_settingsBefore;
    QMap<int, std::string> m_objects;
    bool m_sceneTags = false;
    QStringList m_tagsBefore;
    QStringList m_tagOrderBefore;
};

// An edit whose records are found only as it is made (a rename's uses), made before anything
// changes: its first redo names what it may change (watch), makes the change and keeps the
// records that changed, with what the change pushed meanwhile (its edits outside the scene) as
// its parts; later redos and every undo put those back. Obsolete when it changed nothing.
class CommandSceneEdit : public QUndoCommand
{
public:
    using Watch = std::function<void(SceneRecordWatch *)>;
    using Change = std::function<void()>;
    CommandSceneEdit(SceneDocument *document, const QString &text, Watch watch, Change change);
    ~CommandSceneEdit() override;

    void undo() override;
    void redo() override;

private:
    SceneDocument *m_document;
    Watch m_watch;
    Change m_change;
    std::unique_ptr<CommandSceneRecords> m_records;
    bool m_made = false;
};

// The step that renames the variable, event or goal (kind and number in the model) and what
// names it in the scene, with that text; a goal's editor gives the whole goal (edited), its
// other fields changed in the same step. Its first redo tells outcome what it did.
CommandSceneEdit *RenameSceneEntry(SceneDocument *document, const QString &text,
                                   SceneObjectKind kind, int id, const QString &name,
                                   std::shared_ptr<NameOutcome> outcome = {},
                                   const ruravor::SceneGoal *edited = nullptr);
// The step that renames the tag wherever it is (SceneDocument::renameTag).
CommandSceneEdit *RenameSceneTag(SceneDocument *document, const QString &text,
                                 const QString &oldName, const QString &newName,
                                 std::shared_ptr<NameOutcome> outcome = {});
