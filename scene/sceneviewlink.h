#pragma once

class QGraphicsItem;
class SceneModel;

// What the scene document asks of the view that shows its map. The view draws the scene from
// its model's signals; the document only tells it when to catch up (a view attached, a load
// done) and asks which item stands for an object.
class SceneViewLink
{
public:
    virtual ~SceneViewLink() = default;
    // Follows the model and shows every object it has registered that is not shown yet.
    virtual void showScene(SceneModel *model) = 0;
    // The item drawn for a prop, actor, region or route node; null when none is drawn.
    virtual QGraphicsItem *itemForId(int uniqueId) const = 0;
};
