#pragma once

#include "scenedatastate.h"
#include "scenestepcommand.h"

#include <QString>

class SceneDocument;

// One undo step of the scene's data: the parts it changed, as they were and as they became.
// Its first redo is the edit that was made already; later ones put the parts back.
class CommandSceneData : public CommandSceneStep
{
public:
    CommandSceneData(SceneDocument *document, const QString &text, SceneDataState before,
                     SceneDataState after);

private:
    void restore(bool after) override;

    SceneDocument *m_document;
    SceneDataState m_before;
    SceneDataState m_after;
};

// Makes what changes the scene's data while it lives one undo step with that text: an edit of
// the Scene Data dock, a rename, the scene properties. Nested steps are part of the outer one;
// what the edit changes outside the scene (conversations) is pushed into it as children.
// withObjects: the edit may change the actors' and props' own data (their tags, teams,
// prerequisites), which the step then keeps as well.
class SceneDataStep
{
public:
    // document: the scene the edit changes; none makes no step.
    SceneDataStep(SceneDocument *document, const QString &text, bool withObjects = false);
    ~SceneDataStep();
    SceneDataStep(const SceneDataStep &) = delete;
    SceneDataStep &operator=(const SceneDataStep &) = delete;

private:
    SceneDocument *m_document;
    QString m_text;
    bool m_outer = false;
    bool m_withObjects = false;
    QMap<int, std::string> m_objects;
};
