/*
 * Checks the grids of a definition's views in order and stops at the first whose width or depth is
 * outside 0 to MaxPropGridSide.
 */
#include "propgrid.h"

#include "ruravor.pb.h"

#include <QCoreApplication>

QString PropGridFault(const ruravor::PropDef &definition)
{
    for (int i = 0; i < definition.views_size(); ++i) {
        const ruravor::PropView &view = definition.views(i);
        // A view without a grid has no size to fault.
        if (!view.has_grid_data())
            continue;
        const int width = view.grid_data().width();
        const int depth = view.grid_data().depth();
        const auto inside = [](int side) { return side >= 0 && side <= MaxPropGridSide; };
        // Views are counted from 1 in the message, so views(0) is reported as view 1.
        if (!inside(width) || !inside(depth))
            return QCoreApplication::translate("SceneMap",
                                               "its view %1 has a grid of %2 x %3 cells, and a "
                                               "side has 0 to %4")
                .arg(i + 1)
                .arg(width)
                .arg(depth)
                .arg(MaxPropGridSide);
    }
    return QString();
}
