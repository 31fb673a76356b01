#include "scenecontentsview.h"

#include "scenedocument.h"
#include "scenetreeview.h"

#include <QStandardItemModel>

SceneContentsView::SceneContentsView(QWidget *parent)
    : QWidget(parent)
{
    // The window makes its scene document before its form, so the model is there already.
    SceneDocument *scene = SceneDocument::active();
    contentsTree =
        SceneTreeView::create(this, "contentsTree", scene ? scene->contentsModel : nullptr);
}
