#pragma once

#include "scenemapstate.h"
#include "scenestepcommand.h"

#include <QString>

class SceneDocument;

// One undo step of the scene's regions and patrol routes: the objects it changed, as they
// were and as they became. Its first redo is the edit that was made already; later ones put
// the objects back under their unique numbers, so that map steps before and after still find
// them.
class CommandSceneMap : public CommandSceneStep
{
public:
    CommandSceneMap(SceneDocument *document, const QString &text, SceneMapState before,
                    SceneMapState after);

private:
    void restore(bool after) override;

    SceneDocument *m_document;
    SceneMapState m_before;
    SceneMapState m_after;
};

// Makes what changes the regions and patrol routes while it lives one undo step with that
// text: a region or route created or deleted in Scene Contents, nodes added or removed, a
// value typed in the Properties dock. Nested steps are part of the outer one; a change that
// leaves the objects as they were makes no step.
class SceneMapStep
{
public:
    // document: the scene the edit changes; none makes no step.
    SceneMapStep(SceneDocument *document, const QString &text);
    ~SceneMapStep();
    SceneMapStep(const SceneMapStep &) = delete;
    SceneMapStep &operator=(const SceneMapStep &) = delete;

private:
    SceneDocument *m_document;
    QString m_text;
    bool m_outer = false;
    SceneMapState m_before;
};
