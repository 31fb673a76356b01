#pragma once

#include "mapcommandscene.h"
#include "ruravor.pb.h"

#include <memory>
#include <utility>

#include <QHash>
#include <QList>
#include <QString>
#include <QUndoCommand>

// Points the open map's props and the scene's actors that refer to one definition identifier
// at another (a renamed definition), and back on undo; the map's props' other strings equal to
// the old identifier follow too. The objects are found once, at the first redo, and remembered
// by their unique numbers.
class CommandPropDefRename : public QUndoCommand
{
public:
    using PropDefPtr = std::shared_ptr<const ruravor::PropDef>;

    // definition: what the objects draw after the rename; null keeps what they draw.
    CommandPropDefRename(SceneDocument *scene, const QString &oldId, const QString &newId,
                         PropDefPtr definition, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    // The objects that referred to the old identifier at the first redo.
    int count() const { return int(m_ids.size()); }

    // The unique numbers of the open map's props and the scene's actors that refer to the
    // identifier.
    static QList<int> instancesOf(const SceneDocument *scene, const QString &identifier);
    // The open map's props whose other strings name the old identifier, by unique number, each
    // with its message as the rename leaves it.
    static QHash<int, ruravor::PropInstance>
    renamedStrings(const SceneDocument *scene, const QString &oldId, const QString &newId);

private:
    void recordStrings();
    void putStrings(int id, const ruravor::PropInstance &message);

    QString m_oldId;
    QString m_newId;
    PropDefPtr m_definition;
    QList<int> m_ids;
    QHash<int, PropDefPtr> m_oldDefinitions;
    bool m_recorded = false;
    // The map props whose other strings name the definition: their message before and after.
    QHash<int, std::pair<ruravor::PropInstance, ruravor::PropInstance>> m_strings;
    bool m_stringsRecorded = false;
    MapCommandScene m_scene;
};
