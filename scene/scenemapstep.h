#pragma once

#include "scenemapstate.h"
#include "scenestepcommand.h"

#include <QString>

class RegionData;
class RouteData;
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

// Makes what an edit of the regions and patrol routes changes one undo step with that text:
// the regions and routes watched as it starts, and those it makes, as they were and as they
// became. What it pushes meanwhile is part of the step; one that changes nothing makes none.
class SceneMapEdit
{
public:
    // document: the scene the edit changes; none makes no step.
    SceneMapEdit(SceneDocument *document, const QString &text);
    ~SceneMapEdit();
    SceneMapEdit(const SceneMapEdit &) = delete;
    SceneMapEdit &operator=(const SceneMapEdit &) = delete;

    // The edit may change or delete it; null is nothing.
    void watch(const RegionData *region);
    // Routes that share its id go with it: their keys change with it.
    void watch(const RouteData *route);

private:
    SceneDocument *m_document;
    QString m_text;
    SceneMapState m_before;
};
