/*
 * Holds one unowned window pointer for lookups; the registered window's destructor clears it, so
 * they then give null.
 */
#include "editorwindow.h"

namespace {
EditorWindow *g_window = nullptr;
} // namespace

EditorWindow::~EditorWindow()
{
    if (g_window == this)
        g_window = nullptr;
}

EditorWindow *EditorWindow::instance()
{
    return g_window;
}

void EditorWindow::setInstance(EditorWindow *window)
{
    g_window = window;
}

QWidget *EditorWindow::dialogParent()
{
    return g_window ? g_window->asWidget() : nullptr;
}
