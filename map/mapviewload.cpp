// The map view's load of a map: its props shown as the model holds them, with progress.
#include "mapitemindex.h"
#include "mapview.h"
#include "mapviewshared.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "tile.h"

#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>

namespace {

// When the map-load dialog shows, and how often it moves then.
constexpr int MapLoadProgressDelayMs = 500;
constexpr int MapLoadProgressIntervalMs = 100;

} // namespace

using namespace MapViewLinks;

// --- Loading and saving ---

bool MapView::loadMap(const QString &path, const QString &contentPackId)
{
    QString why;
    std::unique_ptr<ruravor::MapDef> map = m_map->read(path, contentPackId, &why);
    if (!why.isEmpty()) {
        QMessageBox box(QMessageBox::Critical, tr("Duskwirel Editor Error"), why);
        box.exec();
    }
    const SceneEditorLibraries *libraries = m_document ? m_document->editorLibraries() : nullptr;
    if (!map
        || !m_map->place(path, std::move(map), libraries ? libraries->playerSpawner() : nullptr))
        return false;
    showMap();
    return true;
}

void MapView::showMap()
{
    QList<PropInstance *> props;
    props.reserve(m_map->propInstances().size());
    for (PropInstance *instance : std::as_const(m_map->propInstances())) {
        if (!tileOf(instance))
            props.append(instance);
    }
    showMapProps(props);
    initializeMap();
}

void MapView::showMapProps(const QList<PropInstance *> &props)
{
    const int count = int(props.size());
    if (count == 0)
        return;
    // The dialog moves every hundred props: a smaller show, such as one step's prop, never
    // builds it.
    std::optional<QProgressDialog> progress;
    if (count >= 100) {
        progress.emplace(tr("Loading Map Data..."), QString(), 0, count, this);
        progress->setWindowFlags(progress->windowFlags() & ~Qt::WindowContextHelpButtonHint);
        progress->setCancelButton(nullptr);
        progress->setMinimumDuration(MapLoadProgressDelayMs);
        progress->setWindowModality(Qt::WindowModal);
        progress->setValue(0);
    }
    // Showing the modal dialog runs the event loop and repaints it, which costs more than
    // showing a hundred props: it shows only for a load that outlasts its minimum duration,
    // and then moves a few times a second. The event loop also runs the scene's own upkeep,
    // which grows with the props shown so far: the next move waits at least four times as
    // long as the last one took, so that the upkeep stays a small part of a load of any size.
    QElapsedTimer loadTime;
    loadTime.start();
    qint64 progressShownAt = -1;
    qint64 progressPause = MapLoadProgressIntervalMs;
    auto showProgress = [&](int value) {
        const qint64 now = loadTime.elapsed();
        if (now < MapLoadProgressDelayMs
            || (progressShownAt >= 0 && now - progressShownAt < progressPause))
            return;
        progress->setValue(value);
        progressShownAt = loadTime.elapsed();
        progressPause = qMax<qint64>(MapLoadProgressIntervalMs, 4 * (progressShownAt - now));
    };

    int shown = 0;
    for (PropInstance *instance : props) {
        showPropInstance(instance, instance->position(), instance->orientation());
        ++shown;
        // The item grid takes the new props while they are fresh in memory.
        if (shown % 64 == 0)
            itemIndex->catchUp();
        if (shown % 100 == 0)
            showProgress(shown);
    }
    itemIndex->catchUp();
    if (progress && progress->isVisible())
        progress->setValue(progress->maximum());
}
