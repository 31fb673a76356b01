/*
 * Moves map objects by an offset or to one position, and undo restores the recorded positions. The
 * constructor tests whether anything would move and marks the command obsolete if not. redo
 * changes the map extent, records where each object stands, then places them all in one call; undo
 * reverts the extent and places the objects from that record.
 */
#include "commandpropinstancemove.h"

#include "scenedocument.h"
#include "scenemap.h"

namespace {

QVector3 movedTo(const QVector3 &from, const QVector3 &vector, bool absolute)
{
    return absolute ? vector : QVector3(from.x + vector.x, from.y + vector.y, from.z + vector.z);
}

} // namespace

CommandPropInstanceMove::CommandPropInstanceMove(SceneDocument *scene,
                                                 const QList<MapObjectRef> &objects,
                                                 const QVector3 &offsetOrPosition, bool isAbsolute,
                                                 bool regionCorner, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_absolute(isAbsolute)
    , m_vector(offsetOrPosition)
    , m_objects(objects)
    , m_regionCorner(regionCorner)
    , m_scene(scene)
{
    setText(QObject::tr("Move"));
    dropIfStill();
}

void CommandPropInstanceMove::dropIfStill()
{
    bool moves = false;
    if (const SceneDocument *scene = m_scene) {
        for (const MapObjectRef &object : std::as_const(m_objects)) {
            const std::optional<QVector3> from =
                MapObjectEdits::position(*scene->sceneModel(), object, m_regionCorner);
            // An object without a position counts as still. So with no scene, an empty list or an
            // offset of 0, 0, 0, moves stays false.
            moves = moves || (from && movedTo(*from, m_vector, m_absolute) != *from);
        }
    }
    // QUndoStack deletes an obsolete command on push instead of adding it.
    setObsolete(!moves);
}

void CommandPropInstanceMove::redo()
{
    SceneDocument *scene = m_scene;
    if (!scene)
        return;
    m_extent.apply(scene->sceneMap(), true);
    const SceneModel &model = *scene->sceneModel();
    m_before.clear();
    QList<MapObjectEdits::Placement> after;
    for (const MapObjectRef &object : std::as_const(m_objects)) {
        const std::optional<QVector3> from =
            MapObjectEdits::position(model, object, m_regionCorner);
        if (!from)
            continue;
        // The start itself is stored, not worked out backwards: x 3 moved by 2 goes to 5, and undo
        // writes 3 again. An absolute move could not be reversed from its vector.
        m_before.append({ object, *from });
        after.append({ object, movedTo(*from, m_vector, m_absolute) });
    }
    MapObjectEdits::place(scene->sceneModel(), after, m_regionCorner);
}

void CommandPropInstanceMove::undo()
{
    SceneDocument *scene = m_scene;
    if (!scene)
        return;
    // The map is as small again as the objects come back to it.
    m_extent.apply(scene->sceneMap(), false);
    MapObjectEdits::place(scene->sceneModel(), m_before, m_regionCorner);
}
