#include "editorcontext.h"

#include <QDebug>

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

QString HeadlessEditorContext::packIdForPath(const QString &rootPath) const
{
    qWarning() << "Content pack could not find pack id for path:" << rootPath;
    return QString();
}
