#include "commandcontext.h"

#include "mainwindow.h"

#include <QGraphicsItem>
#include <QUndoCommand>

// Stand-ins until the window's and the map's own operations are merged.
MapView *CommandContext::mapView()
{
    return nullptr;
}

int CommandContext::viewSerial()
{
    return 0;
}

MapView *CommandContext::mapViewFor(int serial)
{
    return serial == viewSerial() ? mapView() : nullptr;
}

SceneDocument *CommandContext::scene()
{
    return nullptr;
}

SceneAnalysisView *CommandContext::analysis()
{
    return nullptr;
}

void CommandContext::push(QUndoCommand *command)
{
    delete command;
}

void CommandContext::beginMacro(const QString &) { }

void CommandContext::endMacro() { }

void CommandContext::setModified() { }

void CommandContext::clearPropertyBrowser() { }

void CommandContext::showItemProperties(QGraphicsItem *) { }

void CommandContext::showPropInstanceProperties(PropInstance *) { }

QList<QGraphicsItem *> *CommandContext::clipboard()
{
    return nullptr;
}

QVector3 CommandContext::clipboardOrigin()
{
    return QVector3();
}

void CommandContext::setClipboardOrigin(const QVector3 &) { }

void *CommandContext::owner(const QGraphicsItem *item)
{
    if (!item)
        return nullptr;
    const QVariant value = item->data(34);
    if (value.typeId() == QMetaType::VoidStar)
        return value.value<void *>();
    return nullptr;
}

int CommandContext::layer(const QGraphicsItem *item)
{
    return item ? item->data(35).toInt() : 0;
}

int CommandContext::uniqueId(const QGraphicsItem *item)
{
    return item ? item->data(36).toInt() : 0;
}

void CommandContext::highlight(QGraphicsItem *, int) { }

bool CommandContext::isLayerDimmed(const QGraphicsItem *)
{
    return false;
}

QGraphicsItem *CommandContext::findItem(int)
{
    return nullptr;
}

PropInstance *CommandContext::findPropInstance(int)
{
    return nullptr;
}

std::shared_ptr<const ruravor::PropDef> CommandContext::findPropDef(const QString &)
{
    return nullptr;
}

void CommandContext::destroyDetachedCopy(QGraphicsItem *) { }

MapView *CommandContext::sceneMapView(SceneDocument *)
{
    return nullptr;
}

QGraphicsScene *CommandContext::graphicsScene(MapView *)
{
    return nullptr;
}

QPoint CommandContext::gridToScene(int a, int b)
{
    return QPoint(40 * (b - a), 20 * (a + b));
}

QColor CommandContext::highlightColor(const QColor &normal, int state)
{
    switch (state) {
    case 1:
        return QColor(0, 0, 210);
    case 2:
        return QColor(0, 140, 0);
    case 3:
        return QColor(0, 220, 0);
    case 4:
        return QColor(192, 0, 0);
    default:
        return normal;
    }
}

void CommandContext::applyHighlightEffect(QGraphicsItem *, int) { }

void CommandContext::setItemOpacity(QGraphicsItem *item, int state)
{
    if (!item)
        return;
    if (state == 0)
        item->setOpacity(1.0);
    else if (state == 1)
        item->setOpacity(0.15);
}
