#include "scenedataview.h"

#include "scenedocument.h"
#include "scenetreeview.h"

#include <QStandardItemModel>

SceneDataView::SceneDataView(QWidget *parent)
    : QWidget(parent)
{
    // The window makes its scene document before its form, so the model is there already.
    SceneDocument *scene = SceneDocument::active();
    sceneDataTree =
        SceneTreeView::create(this, "sceneDataTree", scene ? scene->dataModel : nullptr);
}
