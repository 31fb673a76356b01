#pragma once

#include <memory>

#include <QHash>
#include <QList>
#include <QString>
#include <QUndoCommand>

namespace ruravor {
class PropDef;
}

// Points the open map's props and the scene's actors that refer to one definition identifier
// at another (a renamed definition), and back on undo. The objects are found once, at the first
// redo, and remembered by their unique numbers.
class CommandPropDefRename : public QUndoCommand
{
public:
    using PropDefPtr = std::shared_ptr<const ruravor::PropDef>;

    // definition: what the objects draw after the rename; null keeps what they draw.
    CommandPropDefRename(const QString &oldId, const QString &newId, PropDefPtr definition,
                         QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    // The objects that referred to the old identifier at the first redo.
    int count() const { return int(m_ids.size()); }

    // The unique numbers of the open map's props and the scene's actors that refer to the
    // identifier.
    static QList<int> instancesOf(const QString &identifier);

private:
    QString m_oldId;
    QString m_newId;
    PropDefPtr m_definition;
    QList<int> m_ids;
    QHash<int, PropDefPtr> m_oldDefinitions;
    bool m_recorded = false;
    // The map it was made on: on any other the step does nothing.
    int m_mapSerial = 0;
};
