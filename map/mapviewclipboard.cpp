#include "commandclipboardadd.h"
#include "commandclipboardclear.h"
#include "commandcontext.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancedeselect.h"
#include "commandpropinstancepaste.h"
#include "commandpropinstanceselect.h"
#include "mapview.h"

#include <QApplication>
#include <QGraphicsPolygonItem>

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
    CommandContext::push(new CommandPropInstanceDeleteActive);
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
    CommandContext::push(new CommandPropInstancePaste);
    CommandContext::endMacro();
}
