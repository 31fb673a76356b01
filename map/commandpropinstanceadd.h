#pragma once

#include "mapextentchange.h"
#include "qvector3.h"
#include "ruravor.pb.h"

#include <memory>

class SceneDocument;

#include <QObject>
#include <QString>
#include <QUndoCommand>

// Places a new prop or actor from a definition at a grid position.
class CommandPropInstanceAdd : public QObject, public QUndoCommand
{
    Q_OBJECT

public:
    CommandPropInstanceAdd(SceneDocument *scene, const ruravor::PropDef *def,
                           const QString &contentPackId, const QVector3 &position, bool isActor,
                           const ruravor::CharacterInstance *characterInstance,
                           QUndoCommand *parent = nullptr);
    ~CommandPropInstanceAdd() override;

    // A light that every redo gives the new object (a dropped light prop).
    void setInitialLight(const ruravor::Light &light);
    // The identifier of the definition the new object refers to. Without one a prop refers to
    // its image's family and an actor to the actor definition it is drawn with.
    void setDefinitionId(const QString &identifier);
    // The map grows to hold the object as it is added, and shrinks back as it is undone.
    void setMapExtent(const MapExtentChange &change) { m_extent = change; }

    void undo() override;
    void redo() override;

    // The unique number of the new object, fixed at the first redo so that later commands
    // find it again after an undo and redo; 0 before it.
    int createdId() const { return m_createdId; }

public slots:
    void handlePropDefRefresh();

private:
    bool m_isActor = false;
    std::shared_ptr<const ruravor::PropDef> m_propDef;
    QString m_propFamilyName;
    QString m_propDefId;
    QString m_contentPackId;
    QVector3 m_position;
    int m_createdId = 0;
    std::unique_ptr<ruravor::CharacterInstance> m_characterInstance;
    std::unique_ptr<ruravor::Light> m_initialLight;
    // The object's message as it was taken off the map, for the next redo.
    std::unique_ptr<ruravor::PropInstance> m_created;
    QString m_createdName;
    MapExtentChange m_extent;
    SceneDocument *m_scene = nullptr;
};
