#include "commandpropinstanceadd.h"

#include "commandcontext.h"
#include "editorwindow.h"
#include "imagegeometry.h"
#include "mapview.h"
#include "propinstance.h"
#include "scenedocument.h"

#include <QDebug>
#include <QStandardItem>

CommandPropInstanceAdd::CommandPropInstanceAdd(const ruravor::PropDef *def, const QString &packId,
                                               const QVector3 &at, bool actor,
                                               const ruravor::CharacterInstance *characterInstance,
                                               QUndoCommand *parent)
    : QUndoCommand(parent)
    , isActor(actor)
    , propDef(PropInstance::sharedPropDef(def))
    , propFamilyName(GetPropFamilyName(def))
    , contentPackId(packId)
    , position(at)
    , m_viewSerial(CommandContext::viewSerial())
{
    setText(actor ? QObject::tr("Add Actor") : QObject::tr("Add Prop"));
    if (characterInstance)
        m_characterInstance = std::make_unique<ruravor::CharacterInstance>(*characterInstance);
    if (CommandContext::window()) {
        connect(EditorWindow::events(), &EditorWindowEvents::mapViewClosed, this,
                &CommandPropInstanceAdd::handleMapViewClosed);
        connect(EditorWindow::events(), &EditorWindowEvents::mapPropDefsRefreshed, this,
                &CommandPropInstanceAdd::handlePropDefRefresh);
    }
}

CommandPropInstanceAdd::~CommandPropInstanceAdd()
{
    handleMapViewClosed();
}

void CommandPropInstanceAdd::setInitialLight(const ruravor::Light &light)
{
    m_initialLight = std::make_unique<ruravor::Light>(light);
}

void CommandPropInstanceAdd::setDefinitionId(const QString &identifier)
{
    propDefId = identifier;
}

void CommandPropInstanceAdd::redo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    SceneDocument *scene = CommandContext::scene();
    if (!view || !scene)
        return;
    if (!isActor && !PropInstance::isPlaceable(propDef.get())) {
        qWarning() << "Cannot place" << propFamilyName << "- its definition has no views";
        return;
    }
    PropInstance *created = nullptr;
    if (isActor) {
        // The scene copies the definition it is given; it never writes to it.
        auto *def = const_cast<ruravor::PropDef *>(propDef.get());
        created = m_created ? scene->addActor(position, def, m_created.get(), nullptr)
                            : scene->addActor(position, def, nullptr, m_characterInstance.get());
        if (created && !m_created && !propDefId.isEmpty())
            created->setPropDefId(propDefId);
    } else {
        created = new PropInstance(propDef, contentPackId, m_created.get(), true, false, nullptr,
                                   propDefId);
    }
    if (!created || !created->instanceData) {
        qWarning() << "Cannot place" << propFamilyName;
        if (!isActor)
            delete created;
        return;
    }
    // A redo brings back the object of the first one, so later steps still find it.
    if (propDefId.isEmpty())
        propDefId = created->propDefId;
    if (createdId)
        created->setUniqueId(createdId);
    else
        createdId = created->uniqueId;
    if (m_initialLight)
        *created->instanceData->mutable_light() = *m_initialLight;
    // The name it was shown under: a message without one of its own reads as another.
    if (m_created && !m_createdName.isEmpty() && created->displayName != m_createdName) {
        created->displayName = m_createdName;
        view->renewHoverText(created->uniqueId);
        if (isActor)
            CommandContext::placedObjectsChanged({ created->uniqueId });
    }
    if (!isActor) {
        const int orientation = m_created ? created->orientation : -1;
        view->showPropInstance(created, position, orientation);
        scene->placeMapProp(created, position, orientation, view->sceneMap(), true);
    }
    scene->updateActorAppearance(created);
    if (createdIdRef.isEmpty() && created->instanceData->has_idref())
        createdIdRef = QString::fromStdString(created->instanceData->idref().id());
    CommandContext::finishPlacedObjectsEdit();
}

void CommandPropInstanceAdd::undo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    SceneDocument *scene = CommandContext::scene();
    if (!view || !scene)
        return;
    PropInstance *created = CommandContext::findPropInstance(createdId);
    if (!created || created->isActor != isActor)
        return;
    m_created = std::make_unique<ruravor::PropInstance>(*created->instanceData);
    m_createdName = created->displayName;
    if (isActor) {
        scene->removeActor(created);
    } else {
        view->removePropInstance(created);
        delete created;
    }
    CommandContext::finishPlacedObjectsEdit();
}

void CommandPropInstanceAdd::handlePropDefRefresh()
{
    qWarning("CommandPropInstanceAdd handlePropDefRefresh");
    const QString identifier = propDefId.isEmpty() ? propFamilyName : propDefId;
    if (auto refreshed = CommandContext::findPropDef(identifier))
        propDef = refreshed;
    else
        CommandContext::notePropDefMissing(identifier);
}

void CommandPropInstanceAdd::handleMapViewClosed()
{
    disconnect(EditorWindow::events(), nullptr, this, nullptr);
}
