#pragma once

#include <memory>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class SceneDocument;
class TriggerData;
class TriggerModel;
enum class SceneObjectKind;

namespace ruravor {
class TsTriggerDef;
}

// The trigger editor's trees of the open scene's triggers. A tree is made from the stored trigger
// when a view first asks for it, goes when the trigger leaves the scene and is made anew when the
// stored trigger changes under it. Whoever shows a tree follows treeReplaced. The window owns
// one for its scene; views without a registry show no trees.
class TriggerViews : public QObject
{
    Q_OBJECT
public:
    explicit TriggerViews(SceneDocument *scene, QObject *parent = nullptr);
    ~TriggerViews() override;
    TriggerViews(const TriggerViews &) = delete;
    TriggerViews &operator=(const TriggerViews &) = delete;

    // The registry following that scene, or null when none does.
    static TriggerViews *of(const SceneDocument *scene);

    SceneDocument *scene() const { return m_scene; }
    // The tree of the trigger of that identifier, made when first asked for; null when the
    // scene has no such trigger.
    TriggerModel *tree(const QString &objectId);
    // As tree, for the trigger on that row of Scene Data's Triggers group.
    TriggerModel *treeAt(int row);
    // The tree of that trigger if one was made; no tree is made.
    TriggerModel *madeTree(const QString &objectId) const;
    // The stored trigger a tree shows; null for a tree that is not one of these.
    TriggerData *dataOf(const TriggerModel *tree) const;
    // Stores the tree's edits to its trigger as one undo step with that text; nothing when the
    // stored form is unchanged or the tree is not one of these.
    void storeEdit(TriggerModel *tree, const QString &text);

signals:
    // Sent before old goes: replacement is the tree made anew from the changed trigger, or null
    // when the trigger left the scene.
    void treeReplaced(TriggerModel *old, TriggerModel *replacement);

private:
    void dropTrees(const QList<int> &ids);
    void rebuildTrees(const QList<int> &ids);
    TriggerModel *makeTree(const TriggerData &data);

    SceneDocument *m_scene = nullptr;
    // By the trigger's number in the scene's model.
    QHash<int, TriggerModel *> m_trees;
    // The trigger whose change is a tree's own edit being stored: its tree stands.
    int m_storing = 0;
};
