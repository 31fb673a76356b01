/*
 * Flattens the five number lists into one, each kind led by its count in a fixed order, and reads
 * such a list back by those counts.
 */
#include "sceneobjectids.h"

QList<int> SceneObjectIds::encoded() const
{
    QList<int> list;
    for (const QList<int> *kind : { &props, &triggers, &regions, &nodes, &actors }) {
        list.append(int(kind->size()));
        list.append(*kind);
    }
    return list;
}

SceneObjectIds SceneObjectIds::decoded(const QList<int> &list)
{
    SceneObjectIds ids;
    if (list.isEmpty())
        return ids;
    qsizetype at = 0;
    for (QList<int> *kind : { &ids.props, &ids.triggers, &ids.regions, &ids.nodes, &ids.actors }) {
        // Props 7 and 9 alone are stored as 2, 7, 9, 0, 0, 0, 0.
        const qsizetype count = at < list.size() ? list.at(at) : -1;
        if (count < 0 || at + 1 + count > list.size())
            return SceneObjectIds();
        *kind = list.mid(at + 1, count);
        at += 1 + count;
    }
    return ids;
}
