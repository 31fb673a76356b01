#include "mapitemkeys.h"
#include "mapview.h"
#include "mapviewlinks.h"
#include "regiondata.h"
#include "regionitems.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"

#include <QGraphicsSimpleTextItem>

bool MapView::drawsSceneObjects() const
{
    const SceneDocument *document = MapViewLinks::sceneDocument();
    return mapScene && m_sceneModel && document && document->mapView == this
        && document->sceneModel() == m_sceneModel;
}

void MapView::showSceneObjects()
{
    if (!drawsSceneObjects())
        return;
    QList<int> missing;
    for (int id : m_sceneModel->order(SceneObjectKind::Region)) {
        if (!m_regionItems.contains(id))
            missing.append(id);
    }
    showRegions(missing);
}

void MapView::showRegions(const QList<int> &ids)
{
    const int layer = ruravor::MAPLAYER_REGIONS;
    const int dimmed = layer < layerStates.size() ? layerStates.at(layer) : 0;
    for (int id : ids) {
        const RegionData *region = m_sceneModel->region(id);
        if (!region)
            continue;
        RegionItems *items = m_regionItems.value(id);
        if (!items) {
            items = new RegionItems(region);
            m_regionItems.insert(id, items);
            if (dimmed)
                items->setDimState(dimmed);
        }
        items->show(*region, mapScene);
    }
}

void MapView::dropRegions(const QList<int> &ids)
{
    for (int id : ids) {
        RegionItems *items = m_regionItems.take(id);
        if (!items)
            continue;
        forgetItems(items->items());
        delete items;
    }
}

void MapView::forgetItems(const QList<QGraphicsItem *> &items)
{
    const qsizetype before = selectedItems.size();
    selectedItems.removeIf([&items](QGraphicsItem *item) { return items.contains(item); });
    if (hoverItem && items.contains(hoverItem)) {
        hoverItem = nullptr;
        hoverText->hide();
    }
    if (selectedItems.size() != before)
        updateSelectionBoxes(true);
}

void MapView::dropSceneObjects()
{
    dropRegions(m_regionItems.keys());
}

void MapView::renumberSceneObject(SceneObjectKind kind, int oldId, int newId)
{
    if (kind != SceneObjectKind::Region || oldId == newId)
        return;
    RegionItems *items = m_regionItems.take(oldId);
    if (!items)
        return;
    delete m_regionItems.take(newId);
    m_regionItems.insert(newId, items);
    items->setUniqueId(newId);
}
