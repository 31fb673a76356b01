#include "commandclipboardadd.h"
#include "commandclipboardclear.h"
#include "commandcontext.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancedeselect.h"
#include "commandpropinstancepaste.h"
#include "commandpropinstanceselect.h"
#include "editorwindow.h"
#include "heldmapobjects.h"
#include "mapview.h"
#include "mapviewshared.h"
#include "propinstance.h"

#include <QApplication>
#include <QGraphicsPolygonItem>

using namespace MapViewLinks;

void MapView::finishAreaSelection()
{
    if (areaEnd.z < areaStart.z) {
        const double oldStart = areaStart.z;
        areaStart.z = areaEnd.z;
        areaEnd.z = int(oldStart);
    }
    if (areaEnd.x < areaStart.x) {
        const double oldStart = areaStart.x;
        areaStart.x = areaEnd.x;
        areaEnd.x = int(oldStart);
    }
    auto *select =
        new CommandPropInstanceSelect(QApplication::keyboardModifiers() & Qt::ShiftModifier);
    // The corners of this view, whichever view the window holds.
    select->startX = CommandContext::toCell(areaStart.x);
    select->endX = CommandContext::toCell(areaEnd.x);
    select->startZ = CommandContext::toCell(areaStart.z);
    select->endZ = CommandContext::toCell(areaEnd.z);
    CommandContext::push(select);
    CommandContext::clearPropertyBrowser();
    if (areaPolygon)
        areaPolygon->hide();
}

void MapView::copyTiles()
{
    CommandContext::beginMacro(tr("Copy Tiles"));
    CommandContext::push(new CommandClipboardClear);
    CommandContext::push(new CommandClipboardAdd);
    CommandContext::endMacro();
}

void MapView::cutTiles()
{
    CommandContext::beginMacro(tr("Cut Tiles"));
    CommandContext::push(new CommandClipboardClear);
    CommandContext::push(new CommandClipboardAdd);
    CommandContext::push(new CommandPropInstanceDeleteActive(sceneDocument(), selectedObjects()));
    CommandContext::endMacro();
}

void MapView::pasteTiles()
{
    // A paste that adds nothing is no edit: no step, no modified mark.
    const HeldMapObjects *clipboard = CommandContext::clipboard();
    if (!clipboard || clipboard->isEmpty())
        return;
    CommandContext::beginMacro(tr("Paste Tiles"));
    CommandContext::push(new CommandPropInstanceDeselect);
    pushPaste(*clipboard, CommandContext::clipboardOffset(), m_map->extent);
    CommandContext::endMacro();
}

QList<MapObjectRef> MapView::selectedObjects(bool *regionCorner) const
{
    if (regionCorner)
        *regionCorner =
            selectedItems.size() == 1 && CommandContext::isRegionCorner(selectedItems.first());
    return CommandContext::mapObjectsOf(selectedItems);
}

void MapView::pushPaste(const HeldMapObjects &objects, const QVector3 &offset, const QRect &extent)
{
    EditorWindow *w = mainWindow();
    if (!w)
        return;
    auto *paste = new CommandPropInstancePaste(sceneDocument(), objects, offset);
    paste->setMapExtent({ m_map->extent, extent });
    w->pushUndoCommand(paste);
    // The copies come selected, as the user goes on to move them.
    CommandContext::selectObjects(paste->pasted());
}
