#pragma once

#include <memory>
#include <string>

#include <QMap>
#include <QString>
#include <QStringList>

class SceneDocument;
class SceneModel;
struct SceneDataState;

// Undo of a scene's data (triggers, variables, events, goals, tags, properties, the objects'
// data) as whole stored parts: steps are recorded against the state last recorded, which a
// load and a new scene set, and a step puts the parts it holds back. Owned by its scene
// (SceneDocument::dataUndo()); the scene's steps use it.
class SceneDataUndo
{
public:
    explicit SceneDataUndo(SceneDocument &scene);
    ~SceneDataUndo();
    SceneDataUndo(const SceneDataUndo &) = delete;
    SceneDataUndo &operator=(const SceneDataUndo &) = delete;

    // The actors' and props' messages by unique number.
    QMap<int, std::string> captureObjects() const;
    // The scene as it is now is what the next step is recorded against.
    void resetBaseline();
    // Makes what changed since the last recorded state one undo step with that text, with the
    // objects that changed since objectsBefore. push false: the change is recorded, no step.
    void recordStep(const QString &text, const QMap<int, std::string> *objectsBefore = nullptr,
                    bool push = true);
    // Whether a step is putting stored parts back: rows come and go meanwhile.
    bool isRestoring() const { return m_restoring; }
    // Puts back the parts the state holds.
    void restore(const SceneDataState &state);
    // A step of its own renamed or moved triggers: the state later steps are recorded against
    // takes the triggers' order, and the stored forms of those named, as they are now.
    void keepTriggersRecorded(const QStringList &ids);

private:
    friend class SceneDocument;
    // The scene's data as a step records it.
    SceneDataState captureState() const;
    // Later steps are recorded against that trigger's stored form.
    void keepTriggerRecorded(const QString &id, std::string stored);

    SceneDocument &m_scene;
    // The scene's model, which lives as long as the scene.
    SceneModel *const m_model;
    std::unique_ptr<SceneDataState> m_recorded;
    bool m_restoring = false;
};
