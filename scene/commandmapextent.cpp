#include "commandmapextent.h"

#include "scenedocument.h"
#include "scenemap.h"
#include "scenemodel.h"

CommandMapExtent::CommandMapExtent(SceneDocument *document, const MapExtentChange &change)
    : m_document(document)
    , m_change(change)
{
    setText(QObject::tr("Make Map Larger"));
}

void CommandMapExtent::pushOn(SceneDocument *document, const QRect &extent)
{
    if (!document)
        return;
    const MapExtentChange change { document->sceneMap()->extent(), extent };
    if (change.changes())
        document->pushStep(new CommandMapExtent(document, change));
}

void CommandMapExtent::apply(bool done)
{
    if (!m_document)
        return;
    m_change.apply(m_document->sceneMap(), done);
    emit m_document->sceneModel()->mapExtentChanged();
}
