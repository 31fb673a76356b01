// The map view's input (mouse, keys, drag and drop) and its following of the scene's model.
#include "commandcontext.h"
#include "commandpropinstanceadd.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancelocalpropertymodify.h"
#include "commandpropinstancelod.h"
#include "commandpropinstancemove.h"
#include "commandpropinstancepaste.h"
#include "commandpropinstancerotate.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "editorwindow.h"
#include "maphighlight.h"
#include "mapitemkeys.h"
#include "mapselection.h"
#include "mapview.h"
#include "mapviewshared.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenehost.h"
#include "scenemodel.h"
#include "stringconversion.h"
#include "tile.h"

#include <algorithm>

#include <QDataStream>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QStandardItem>
#include <QStatusBar>
#include <QWheelEvent>

using namespace MapViewLinks;

namespace {

// The object as the scene's lists name it.
QString shownName(const SceneDocument *document, const PropInstance *prop)
{
    return prop->isActor() && document ? document->actors().actorLabel(prop) : prop->displayName();
}

// A cell as the status bar writes it.
QString cellText(double x, double z)
{
    return QStringLiteral("(%1,%2)").arg(x, 0, 'g').arg(z, 0, 'g');
}

} // namespace

// --- Editing input ---

static Qt::KeyboardModifiers modifiers()
{
    return QGuiApplication::keyboardModifiers();
}

// A step of the scene the view shows; a view of a map of its own keeps no history.
static void pushCommand(SceneDocument *document, QUndoCommand *command)
{
    if (document)
        document->pushStep(command);
    else
        delete command;
}

void MapView::countFamilyMember(const FamilyMembership &membership, int change)
{
    if (membership.lod >= 0 && membership.lod < 4)
        familyLodCounts[membership.family][membership.lod] += change;
}

void MapView::forgetFamilyMember(PropInstance *instance)
{
    const auto found = memberFamily.constFind(instance);
    if (found == memberFamily.cend())
        return;
    countFamilyMember(found.value(), -1);
    memberFamily.erase(found);
}

void MapView::forgetFamilyMembers(const QList<PropInstance *> &instances)
{
    // The props of one step are most often placed family by family: a run of one family
    // finds its counts once rather than hashing the name for each prop.
    std::array<int, 4> *counts = nullptr;
    const QString *countsFamily = nullptr;
    for (PropInstance *instance : instances) {
        const auto found = memberFamily.constFind(instance);
        if (found == memberFamily.cend())
            continue;
        const FamilyMembership membership = found.value();
        memberFamily.erase(found);
        if (membership.lod < 0 || membership.lod >= 4)
            continue;
        if (!counts || *countsFamily != membership.family) {
            // Found or made as countFamilyMember would; the row stays while the run lasts,
            // since nothing else is added to the counts meanwhile.
            const auto row = familyLodCounts.find(membership.family);
            if (row == familyLodCounts.end()) {
                countFamilyMember(membership, -1);
                counts = nullptr;
                continue;
            }
            counts = &row.value();
            countsFamily = &row.key();
        }
        --(*counts)[membership.lod];
    }
}

void MapView::propLodChanged(PropInstance *instance)
{
    const auto found = memberFamily.find(instance);
    if (found == memberFamily.end() || found->lod == instance->lod())
        return;
    countFamilyMember(found.value(), -1);
    found->lod = instance->lod();
    countFamilyMember(found.value(), 1);
}

void MapView::familyUseCounts(const QString &familyName, int counts[4]) const
{
    const auto found = familyLodCounts.constFind(familyName);
    if (found == familyLodCounts.cend())
        return;
    for (int level = 0; level < 4; ++level)
        counts[level] += found.value()[level];
}

bool MapView::updateHover(int x, int y)
{
    if (!m_mapReady || m_panning)
        return false;
    m_previousScenePos = m_cursorScenePos;
    m_cursorScenePos = mapToScene(QPoint(x, y));
    m_hoverText->hide();
    m_cursorCell = sceneToGridCell(QPoint(CommandContext::toCell(m_cursorScenePos.x()),
                                          CommandContext::toCell(m_cursorScenePos.y())));
    EditorWindow *w = mainWindow();
    QStatusBar *status = w ? w->getStatusBar() : nullptr;
    if (m_leftButtonDown) {
        if (status)
            status->showMessage(cellText(m_cursorCell.x, m_cursorCell.z));
        return m_hoverItem && m_selectedItems.contains(m_hoverItem);
    }

    QGraphicsItem *old = m_hoverItem;
    itemAtScenePoint(m_cursorScenePos);
    if (status) {
        // A prop's picture rises above its cell: the cell under the pointer is then not the
        // prop's, and the prop's own is named beside it.
        QString text = cellText(m_cursorCell.x, m_cursorCell.z);
        const PropInstance *over = m_hoverItem ? propInstanceOfItem(m_hoverItem) : nullptr;
        if (over && over->instanceData())
            text += tr("   %1 at %2")
                        .arg(shownName(sceneDocument(), over),
                             cellText(over->position().x, over->position().z));
        status->showMessage(text);
    }
    const bool selected = m_hoverItem && m_selectedItems.contains(m_hoverItem);
    if (m_hoverItem != old) {
        restoreItemHighlight(old);
        HighlightMapItem(m_hoverItem, selected ? 3 : 1);
        QString text = MapItemKeys::hoverText(m_hoverItem);
        if (m_hoverItem && w && w->isShowCountsOnHover()) {
            int counts[4] = { 0, 0, 0, 0 };
            const int layer = MapItemKeys::layer(m_hoverItem);
            if (MapItemKeys::owner(m_hoverItem) && layer != 6 && layer != 7) {
                auto *owner = static_cast<PropInstance *>(MapItemKeys::owner(m_hoverItem));
                familyUseCounts(owner->familyName(), counts);
            }
            text += QStringLiteral("\nUses: %1 [%2, %3, %4, %5]")
                        .arg(counts[0] + counts[1] + counts[2] + counts[3])
                        .arg(counts[0])
                        .arg(counts[1])
                        .arg(counts[2])
                        .arg(counts[3]);
        }
        m_hoverText->setText(text);
    }
    if (m_hoverItem) {
        m_hoverText->setPos(m_cursorScenePos.x() + 15, m_cursorScenePos.y() + 10);
        m_hoverText->show();
    }
    return selected;
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_dragMovesSelection = updateHover(pos.x(), pos.y());
    m_mouseOverView = true;
    if (event->button() == Qt::LeftButton) {
        m_leftButtonDown = true;
        m_duplicateOnDrag = false;
        if (m_hoverItem)
            m_pressedOnItem = true;
        beginLeftPress();
        m_previousCell = m_cursorCell;
    } else if (event->button() == Qt::RightButton) {
        setCursor(Qt::ClosedHandCursor);
        m_panning = true;
        m_panOrigin = pos;
    }
    event->accept();
}

void MapView::beginLeftPress()
{
    const Qt::KeyboardModifiers held = modifiers();
    const bool shift = held & Qt::ShiftModifier;
    if (!shift) {
        if (!m_dragMovesSelection) {
            clearSelection();
            m_areaStart = m_cursorCell;
            m_areaEnd = m_cursorCell;
            finishAreaSelection();
            if (!m_selectedItems.isEmpty())
                m_dragMovesSelection = true;
        }
    } else {
        m_areaStart = QVector3(m_cursorCell.x, 0, m_cursorCell.z);
        m_areaEnd = m_areaStart;
    }
    if (held & Qt::ControlModifier)
        m_duplicateOnDrag = true;
    macroOpen = false;
    if (!shift && m_dragMovesSelection && m_document) {
        m_document->beginMacro(QStringLiteral("Move Props"));
        macroOpen = true;
    }
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    updateHover(pos.x(), pos.y());
    m_mouseOverView = true;
    if (m_leftButtonDown
        && (qAbs(m_cursorCell.x - m_previousCell.x) > 1e-12
            || qAbs(m_cursorCell.y - m_previousCell.y) > 1e-12
            || qAbs(m_cursorCell.z - m_previousCell.z) > 1e-12)) {
        dragStep();
        m_previousCell = m_cursorCell;
    }
    if (m_panning) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + m_panOrigin.x() - pos.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() + m_panOrigin.y() - pos.y());
        m_panOrigin = pos;
    }
    event->accept();
}

void MapView::dragStep()
{
    if (m_duplicateOnDrag) {
        m_duplicateOnDrag = false;
        duplicateSelection();
    }
    if (!(modifiers() & Qt::ShiftModifier)) {
        // A drag stops at the map's edge.
        const QVector3 step(m_cursorCell.x - m_previousCell.x, m_cursorCell.y - m_previousCell.y,
                            m_cursorCell.z - m_previousCell.z);
        if (m_dragMovesSelection && selectionStaysOnMap(step))
            pushMove(step, true);
    } else {
        m_areaEnd = QVector3(m_cursorCell.x, 0, m_cursorCell.z);
        showSelectionArea();
    }
}

void MapView::leaveEvent(QEvent *event)
{
    m_mouseOverView = false;
    QGraphicsView::leaveEvent(event);
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    updateHover(pos.x(), pos.y());
    if (event->button() == Qt::LeftButton) {
        endLeftPress();
        m_leftButtonDown = false;
        m_pressedOnItem = false;
        m_dragMovesSelection = false;
    } else if (event->button() == Qt::RightButton) {
        m_panning = false;
        setCursor(Qt::ArrowCursor);
    }
    event->accept();
}

void MapView::endLeftPress()
{
    EditorWindow *w = mainWindow();
    // A macro opened at the press is closed at its release, whatever Shift does meanwhile:
    // one left open would refuse every undo.
    if (macroOpen) {
        macroOpen = false;
        if (m_document)
            m_document->endMacro();
    }
    if (!(modifiers() & Qt::ShiftModifier)) {
        if (m_pressedOnItem && !m_selectedItems.isEmpty() && w)
            w->showItemProperties(m_selectedItems.first());
    } else {
        m_areaEnd = QVector3(m_cursorCell.x, 0, m_cursorCell.z);
        finishAreaSelection();
    }
}

void MapView::moveSelection(const QVector3 &offset)
{
    // A key's step that would take an object off the map asks to make the map larger, as a
    // drop there does; the larger map is part of the step.
    bool regionCorner = false;
    const QList<MapObjectRef> objects = selectedObjects(&regionCorner);
    if (objects.isEmpty() || !m_sceneModel)
        return;
    const QList<SceneMap::Standing> standings =
        SceneMap::movedStandings(*m_sceneModel, objects, offset, false, regionCorner);
    QRect extent;
    if (!acceptPlacement(standings, tr("The selection"), &extent))
        return;
    pushMove(offset, offset.x != 0.0, extent);
}

void MapView::pushMove(const QVector3 &offset, bool showProperties, const QRect &extent)
{
    bool regionCorner = false;
    const QList<MapObjectRef> objects = selectedObjects(&regionCorner);
    if (objects.isEmpty())
        return;
    auto *move = new CommandPropInstanceMove(sceneDocument(), objects, offset, false, regionCorner);
    if (!extent.isNull())
        move->setMapExtent({ m_map->extent(), extent });
    pushCommand(m_document, move);
    EditorWindow *w = mainWindow();
    if (!m_selectedItems.isEmpty() && showProperties && w)
        w->showItemProperties(m_selectedItems.first());
}

void MapView::rotateSelection(int orientation)
{
    // Nothing selected turns nothing: no step, no modified mark.
    const QList<MapObjectRef> objects = selectedObjects();
    if (objects.isEmpty())
        return;
    // A footprint turned off the map asks to make the map larger, inside the step.
    QRect extent;
    if (!acceptPlacement(
            CommandPropInstanceRotate::turnedStandings(sceneDocument(), objects, orientation),
            tr("The selection"), &extent))
        return;
    CommandPropInstanceRotate::pushOn(sceneDocument(), objects, orientation, extent);
    if (EditorWindow *w = mainWindow(); w && !m_selectedItems.isEmpty())
        w->showItemProperties(m_selectedItems.first());
}

void MapView::duplicateSelection()
{
    // Nothing selected duplicates nothing: no step, and the clipboard keeps what it holds.
    const QList<MapObjectRef> objects = selectedObjects();
    if (!m_document || objects.isEmpty())
        return;
    m_document->beginMacro(tr("Duplicate"));
    CommandContext::copyToClipboard(objects);
    HeldMapObjects copies = CommandContext::clipboard()->copy(true);
    clearSelection();
    // The copies stand on the originals, which the drag then takes away.
    pushPaste(copies, QVector3(), m_map->extent());
    m_document->endMacro();
}

void MapView::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    if (m_leftButtonDown)
        return;
    const Qt::KeyboardModifiers held = modifiers();
    const bool shift = held & Qt::ShiftModifier;
    const bool control = held & Qt::ControlModifier;
    const bool alt = held & Qt::AltModifier;
    const int key = event->key();

    auto move = [this, key](double step) {
        switch (key) {
        case Qt::Key_Up:
            moveSelection(QVector3(-step, 0, 0));
            return true;
        case Qt::Key_Down:
            moveSelection(QVector3(step, 0, 0));
            return true;
        case Qt::Key_Left:
            moveSelection(QVector3(0, 0, -step));
            return true;
        case Qt::Key_Right:
            moveSelection(QVector3(0, 0, step));
            return true;
        case Qt::Key_PageUp:
            moveSelection(QVector3(0, step, 0));
            return true;
        case Qt::Key_PageDown:
            moveSelection(QVector3(0, -step, 0));
            return true;
        default:
            return false;
        }
    };

    if (shift) {
        if (alt) {
            move(0.01);
            return;
        }
        switch (key) {
        case Qt::Key_Up:
            rotateSelection(0);
            break;
        case Qt::Key_Right:
            rotateSelection(1);
            break;
        case Qt::Key_Down:
            rotateSelection(2);
            break;
        case Qt::Key_Left:
            rotateSelection(3);
            break;
        default:
            break;
        }
        return;
    }
    if (control) {
        if (key == Qt::Key_D)
            duplicateSelection();
        return;
    }
    if (alt) {
        if (move(0.1))
            return;
        if (key >= Qt::Key_1 && key <= Qt::Key_4)
            setSelectionLod(key - Qt::Key_1);
        return;
    }
    if (move(1.0))
        return;
    if (key == Qt::Key_Delete) {
        if (selectedObjects().isEmpty())
            return;
        pushCommand(m_document,
                    new CommandPropInstanceDeleteActive(sceneDocument(), selectedObjects()));
    } else if (key == Qt::Key_R) {
        m_rotateKeyOrientation = m_rotateKeyOrientation >= 3 ? 0 : m_rotateKeyOrientation + 1;
        rotateSelection(m_rotateKeyOrientation);
    }
}

void MapView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasFormat(QStringLiteral("application/x-dnditemdata"))) {
        event->ignore();
        return;
    }
    if (event->source() != this) {
        m_outsideDragActive = true;
        event->acceptProposedAction();
    } else {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }
}

void MapView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasFormat(QStringLiteral("application/x-dnditemdata"))) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    updateHover(pos.x(), pos.y());
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

void MapView::dropEvent(QDropEvent *event)
{
    const QString format = QStringLiteral("application/x-dnditemdata");
    if (!event->mimeData()->hasFormat(format)) {
        event->ignore();
        return;
    }
    m_outsideDragActive = false;
    QByteArray bytes = event->mimeData()->data(format);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(QDataStream::Qt_4_8);
    QString id;
    stream >> id;
    const bool player = id.section(QStringLiteral("||"), -1).contains(QStringLiteral("player"));

    EditorWindow *w = mainWindow();
    SceneDocument *document = sceneDocument();
    // The definitions a drop places are those of the pack the scene is edited in.
    SceneHost *host = document ? document->host() : nullptr;
    ContentPack *pack = host ? host->contentPack() : nullptr;
    if (!pack || !w || !document) {
        event->ignore();
        return;
    }
    const ruravor::PropDef *definition = nullptr;
    const ruravor::CharacterInstance *character = nullptr;
    QString packId;
    // The identifier the new object refers to its definition by.
    QString definitionId;
    bool actor = false;
    ContentPackItem *characterItem =
        pack->itemFromIndex(pack->getItem(id, ruravor::CharacterInstance::descriptor()));
    if (characterItem && characterItem->ensureLoaded() && !player) {
        definition = document ? document->editorLibraries()->playerIcon() : nullptr;
        definitionId = QLatin1String(PropInstance::PlayerIconPropDefId);
        packId = characterItem->packId;
        actor = true;
        character = static_cast<const ruravor::CharacterInstance *>(characterItem->message);
    } else {
        if (characterItem && characterItem->ensureLoaded())
            character = static_cast<const ruravor::CharacterInstance *>(characterItem->message);
        ContentPackItem *propItem =
            pack->itemFromIndex(pack->getItem(id, ruravor::PropDef::descriptor()));
        if (!propItem) {
            event->ignore();
            return;
        }
        if (propItem->ensureLoaded())
            definition = static_cast<const ruravor::PropDef *>(propItem->message);
        packId = propItem->packId;
        definitionId = propItem->id;
        actor = player;
    }
    // A definition without a view cannot be drawn or placed.
    if (!definition || !PropInstance::isPlaceable(definition)) {
        event->ignore();
        return;
    }
    QRect extent;
    if (!acceptPlacement(
            { { m_cursorCell, SceneMap::cellsNeeded(definition, actor, m_cursorCell) } },
            FromStdString(definition->ui_name()), &extent)) {
        event->ignore();
        return;
    }
    clearSelection();
    m_document->beginMacro(actor ? tr("Drop Actor") : tr("Drop Prop"));
    auto *add = new CommandPropInstanceAdd(sceneDocument(), definition, packId, m_cursorCell, actor,
                                           actor ? character : nullptr);
    add->setDefinitionId(definitionId);
    add->setMapExtent({ m_map->extent(), extent });
    if (definition->maplayer() == ruravor::MAPLAYER_LIGHTS) {
        // Part of the command, so that undo and redo keep the light.
        ruravor::Light light;
        light.set_range(5.0f);
        light.mutable_color()->set_r(1.0f);
        light.mutable_color()->set_g(1.0f);
        light.mutable_color()->set_b(1.0f);
        add->setInitialLight(light);
    }
    m_document->pushStep(add);
    m_document->endMacro();
    // Undo goes to the scene the drop changed, as after a click on the map, and what was
    // dropped comes selected.
    activateWindow();
    setFocus(Qt::MouseFocusReason);
    if (add->createdId())
        selectObjects({ { SceneObjectKind::PlacedObject, add->createdId() } });
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

void MapView::closeEvent(QCloseEvent *event)
{
    EditorWindow *w = mainWindow();
    if (w && !w->maybeSaveScene()) {
        event->ignore();
        return;
    }
    event->ignore();
    // The window forgets and deletes the view, and tells the commands first.
    if (w && w->getMapView() == this)
        QMetaObject::invokeMethod(
            w->asWidget(), [w] { w->closeMapWindow(); }, Qt::QueuedConnection);
    else
        deleteLater();
}

bool MapView::removePropInstance(PropInstance *instance)
{
    if (!instance)
        return false;
    // An actor belongs to the scene, which registers it. The model tells this view and the
    // docks that the prop goes; nothing tells of a prop it does not register.
    if (SceneModel *model = instance->sceneModel(); model && !instance->isActor())
        model->removePlacedObject(instance);
    else if (!instance->isActor())
        dropTile(instance);
    else
        dropFromSelection(instance);
    if (SceneDocument *document = sceneDocument())
        document->actors().removeInteractableProp(instance);
    const bool found = m_map->removePropInstance(instance->uniqueId());
    forgetFamilyMember(instance);
    // The tags counted when the prop was added; a later add counts them again.
    if (found) {
        if (SceneDocument *document = sceneDocument())
            document->mapObjects().dropMapPropTags(instance);
    }
    if (instance->instanceData() && instance->instanceData()->has_light())
        m_mapScene->invalidate(QRectF(), QGraphicsScene::AllLayers);
    return found;
}

// A step that needs a larger map sets the extent with its objects, and its undo gives it back:
// the outline behind the map is drawn again when the extent it was drawn for has changed.
static void followExtent(MapView *view)
{
    const QRect now = view->mapExtent();
    const QVariant drawn = view->property("drawnExtent");
    if (drawn.isValid() && drawn.toRect() == now)
        return;
    view->setProperty("drawnExtent", now);
    if (view->mapScene())
        view->mapScene()->invalidate(QRectF(), QGraphicsScene::BackgroundLayer);
}

void MapView::watchSceneModel(SceneModel *model)
{
    if (model == m_sceneModel)
        return;
    if (m_sceneModel)
        disconnect(m_sceneModel, nullptr, this, nullptr);
    // The items drawn stand for the other model's objects.
    dropSceneObjects();
    m_activeRouteId = 0;
    m_sceneModel = model;
    if (!model)
        return;
    connect(model, &SceneModel::objectsAdded, this,
            [this](SceneObjectKind kind, const QList<int> &ids) {
                if (!m_sceneModel)
                    return;
                followExtent(this);
                if (kind == SceneObjectKind::PlacedObject) {
                    freeOrphanedTiles();
                    showAddedObjects(ids);
                } else if (drawsSceneObjects()) {
                    if (kind == SceneObjectKind::Region)
                        showRegions(ids);
                    else if (kind == SceneObjectKind::Route)
                        layRoutes(QSet<int>(ids.cbegin(), ids.cend()));
                    else if (kind == SceneObjectKind::RouteNode)
                        layRoutes(routesOf(ids));
                }
            });
    connect(model, &SceneModel::objectRenumbered, this, &MapView::renumberSceneObject);
    showRegisteredObjects();
    connect(model, &SceneModel::objectsChanged, this,
            [this](SceneObjectKind kind, const QList<int> &ids) {
                if (!m_sceneModel)
                    return;
                followExtent(this);
                showChangedObjects(kind, ids);
            });
    connect(model, &SceneModel::objectsRemoved, this, [this] {
        if (m_sceneModel)
            followExtent(this);
    });
    connect(model, &SceneModel::mapExtentChanged, this, [this] { followExtent(this); });
    // A step is done, or the scene was read again: the tiles of the props the history let go
    // of meanwhile go too.
    connect(model, &SceneModel::placedObjectsEdited, this, &MapView::freeOrphanedTiles);
    connect(model, &SceneModel::reloaded, this, &MapView::freeOrphanedTiles);
    connect(model, &SceneModel::objectsAboutToBeRemoved, this,
            [this](SceneObjectKind kind, const QList<int> &ids) {
                if (!m_sceneModel)
                    return;
                if (kind == SceneObjectKind::PlacedObject) {
                    // The leaving objects go from the selection together: one at a time, each
                    // would walk the whole selection and draw its outlines again.
                    QSet<const void *> leaving;
                    leaving.reserve(ids.size());
                    QList<QPair<PropInstance *, Tile *>> shown;
                    shown.reserve(ids.size());
                    // An item's owner is the map's object, as the model registered it.
                    for (int id : ids) {
                        auto *instance =
                            static_cast<PropInstance *>(m_sceneModel->placedObject(id));
                        // Named twice, it is parked once.
                        if (!instance || leaving.contains(instance))
                            continue;
                        leaving.insert(instance);
                        if (Tile *tile = tileOf(instance))
                            shown.append({ instance, tile });
                    }
                    dropFromSelection(leaving);
                    // A prop or actor that leaves may come back with an undo: its tile waits,
                    // hidden, until the prop is shown again or is found freed. The property dock
                    // hears it from the model itself.
                    QList<PropInstance *> members;
                    members.reserve(shown.size());
                    for (const auto &entry : std::as_const(shown))
                        members.append(entry.first);
                    forgetFamilyMembers(members);
                    bool light = false;
                    for (const auto &[instance, tile] : std::as_const(shown)) {
                        parkTile(instance, tile);
                        light = light
                            || (instance->instanceData() && instance->instanceData()->has_light());
                    }
                    if (light && m_mapScene)
                        m_mapScene->invalidate(QRectF(), QGraphicsScene::AllLayers);
                }
                // The property dock follows the model itself: it shows a region or route an undo
                // puts back in place of the one it showed.
                if (kind == SceneObjectKind::Region) {
                    for (int id : ids)
                        dropFromSelection(m_sceneModel->region(id));
                    dropRegions(ids);
                    return;
                }
                if (kind == SceneObjectKind::RouteNode) {
                    for (int id : ids)
                        dropFromSelection(m_sceneModel->routeNode(id));
                    dropRouteNodes(ids);
                    // The nodes left in their routes close up.
                    if (drawsSceneObjects())
                        layRoutes(routesOf(ids), QSet<int>(ids.cbegin(), ids.cend()));
                    return;
                }
                if (kind == SceneObjectKind::Route) {
                    for (int id : ids)
                        dropFromSelection(m_sceneModel->route(id));
                    if (ids.contains(m_activeRouteId))
                        m_activeRouteId = 0;
                    return;
                }
            });
}

void MapView::dropFromSelection(const void *object)
{
    if (!object || (m_selectedItems.isEmpty() && !m_hoverItem))
        return;
    // A step parks thousands of tiles, most neither selected nor hovered: those are passed
    // over without making a set for each.
    const auto ownedBy = [object](const QGraphicsItem *item) {
        return MapItemKeys::owner(item) == object;
    };
    if ((m_hoverItem && ownedBy(m_hoverItem))
        || std::any_of(m_selectedItems.cbegin(), m_selectedItems.cend(), ownedBy))
        dropFromSelection(QSet<const void *> { object });
}

void MapView::dropFromSelection(const QSet<const void *> &objects)
{
    if (objects.isEmpty() || (m_selectedItems.isEmpty() && !m_hoverItem))
        return;
    QList<QGraphicsItem *> goneItems;
    // Unmarked as it leaves: a tile that comes back with an undo is not selected.
    m_selectedItems.removeIf([&objects, &goneItems](QGraphicsItem *item) {
        if (!objects.contains(MapItemKeys::owner(item)))
            return false;
        goneItems.append(item);
        HighlightMapItem(item, 0);
        return true;
    });
    if (m_hoverItem && objects.contains(MapItemKeys::owner(m_hoverItem))) {
        HighlightMapItem(m_hoverItem, 0);
        m_hoverItem = nullptr;
        m_hoverText->hide();
    }
    if (!goneItems.isEmpty()) {
        updateSelectionBoxes(true);
        m_selection->remove(CommandContext::mapObjectsOf(goneItems));
    }
}

// --- Tablet and level-of-detail flags ---

static bool isSensitive(const PropInstance *prop)
{
    return prop->isActor() || prop->isPlayerSpawner()
        || (prop->instanceData() && prop->instanceData()->has_interactionroot());
}

void MapView::setSelectionLod(int lod)
{
    if (m_selectedItems.isEmpty())
        return;
    EditorWindow *w = mainWindow();
    // Ask first, then change exactly the props the user accepted.
    QList<QGraphicsItem *> accepted;
    for (QGraphicsItem *item : std::as_const(m_selectedItems)) {
        PropInstance *prop = propInstanceOfItem(item);
        if (!prop)
            continue;
        if (lod != 0 && isSensitive(prop)) {
            const QMessageBox::StandardButton answer = QMessageBox::warning(
                EditorWindow::dialogParent(), tr("Hide With Level of Detail"),
                tr("The prop \"%1\" is an actor or has an interaction on it. Are you sure you "
                   "want to possibly disable it for level of detail switches?")
                    .arg(shownName(sceneDocument(), prop)),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes)
                continue;
        }
        accepted.append(item);
    }
    if (accepted.isEmpty() || !m_document)
        return;
    m_document->pushStep(
        new CommandPropInstanceLOD(sceneDocument(), CommandContext::mapObjectsOf(accepted), lod));
    if (w)
        w->showItemProperties(m_selectedItems.first());
}

void MapView::toggleTabletOptional()
{
    if (m_selectedItems.isEmpty())
        return;
    if (!m_document)
        return;
    EditorWindow *w = mainWindow();
    PropInstance *first = propInstanceOfItem(m_selectedItems.first());
    const bool value =
        !(first && first->instanceData() && first->instanceData()->tablet_optional());
    m_document->beginMacro(tr("Toggle Tablet Optional"));
    bool firstPushed = false;
    for (int i = 0; i < m_selectedItems.size(); ++i) {
        PropInstance *prop = propInstanceOfItem(m_selectedItems.at(i));
        if (!prop)
            continue;
        if (value && isSensitive(prop)) {
            const QMessageBox::StandardButton answer = QMessageBox::warning(
                EditorWindow::dialogParent(), tr("Hide on Tablets"),
                tr("The prop \"%1\" is an actor or has an interaction on it. Are you sure you "
                   "want to disable it for tablets?")
                    .arg(shownName(sceneDocument(), prop)),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes)
                continue;
        }
        m_document->pushStep(new CommandPropInstanceLocalPropertyModify(
            sceneDocument(), prop, QStringLiteral("Hide Prop on Tablets"), value));
        if (i == 0)
            firstPushed = true;
    }
    if (firstPushed && w)
        w->showPropInstanceProperties(first);
    m_document->endMacro();
}
