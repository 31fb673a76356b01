/*
 * Keeps the one context pointer behind instance(), with a static headless object to fall back on,
 * and merges repeated refresh requests into one.
 */
#include "editorcontext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace {
HeadlessEditorContext headlessContext;
EditorContext *registeredContext = nullptr;
} // namespace

EditorContext::~EditorContext() = default;

EditorContext *EditorContext::instance()
{
    return registeredContext ? registeredContext : &headlessContext;
}

void EditorContext::setInstance(EditorContext *context)
{
    registeredContext = context;
}

void EditorContext::refreshContentPackSoon()
{
    static bool pending = false;
    if (pending || !instance()->hasWindow() || !QCoreApplication::instance())
        return;
    pending = true;
    // The zero timer fires from the event loop, after the current call chain returns. Clearing
    // pending first lets a request made during the refresh queue another.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        pending = false;
        instance()->refreshContentPack();
    });
}

QString HeadlessEditorContext::packIdForPath(const QString &rootPath) const
{
    qWarning() << "Content pack could not find pack id for path:" << rootPath;
    return QString();
}
