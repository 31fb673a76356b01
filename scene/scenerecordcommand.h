#pragma once

#include "scenedatastate.h"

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
class TsTriggerDef;
}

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

// An edit made in place that names beforehand what it may change: the records that changed
// make one step with the edit's text, together with what the edit pushed meanwhile (its edits
// outside the scene). Edits begun inside it are part of it; one that changes nothing makes no
// step. Only renames, whose uses are found as they are made, are still made so.
class SceneRecordEdit : public SceneRecordWatch
{
public:
    SceneRecordEdit(SceneDocument *document, const QString &text);
    ~SceneRecordEdit();
};

// Renames the variable, event or goal (kind and number in the model) and what names it in the
// scene, as one step with that text: what changed, one line each, and in failures what could
// not be rewritten (SceneDocument::renameSceneNames).
QStringList RenameSceneEntry(SceneDocument *document, const QString &text, SceneObjectKind kind,
                             int id, const QString &name, QStringList *failures = nullptr);
// Renames the tag wherever it is (SceneDocument::renameTag), as one step with that text.
bool RenameSceneTag(SceneDocument *document, const QString &text, const QString &oldName,
                    const QString &newName, QStringList *changes = nullptr);
