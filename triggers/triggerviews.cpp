/*
 * Keeps the editable trees of a scene's triggers: each is made when first asked for and then held
 * by the trigger's unique id. Edits go from a tree through storeEdit() to the scene document,
 * while changes in the scene model come back as signals that drop, refresh or replace trees.
 * Whoever holds a tree pointer must listen to treeReplaced, which is emitted just before the old
 * tree is deleted.
 */
#include "triggerviews.h"

#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "stringconversion.h"
#include "triggerdata.h"
#include "triggermodel.h"

namespace {

QHash<const SceneDocument *, TriggerViews *> &registries()
{
    static QHash<const SceneDocument *, TriggerViews *> held;
    return held;
}

} // namespace

// The scene must not be null, and its scene model must already exist. A second instance for the
// same scene takes over the registry entry.
TriggerViews::TriggerViews(SceneDocument *scene, QObject *parent)
    : QObject(parent)
    , m_scene(scene)
{
    registries().insert(scene, this);
    SceneModel *model = scene->sceneModel();
    connect(model, &SceneModel::objectsAboutToBeRemoved, this,
            [this](SceneObjectKind kind, const QList<int> &ids) {
                if (kind == SceneObjectKind::Trigger)
                    dropTrees(ids);
            });
    connect(model, &SceneModel::objectsChanged, this,
            [this](SceneObjectKind kind, const QList<int> &ids) {
                if (kind == SceneObjectKind::Trigger)
                    rebuildTrees(ids);
            });
}

TriggerViews::~TriggerViews()
{
    // The entry may belong to a later instance for the same scene, which must stay registered.
    if (registries().value(m_scene) == this)
        registries().remove(m_scene);
    // keys() is a copy, so dropTrees() can take entries out while it walks the ids.
    dropTrees(m_trees.keys());
}

TriggerViews *TriggerViews::of(const SceneDocument *scene)
{
    return registries().value(scene);
}

// The object id finds the trigger, but the tree is kept under the unique id. Null when the scene
// has no such trigger.
TriggerModel *TriggerViews::tree(const QString &objectId)
{
    const TriggerData *data = m_scene->sceneModel()->findTrigger(objectId);
    if (!data)
        return nullptr;
    if (TriggerModel *made = m_trees.value(data->uniqueId()))
        return made;
    TriggerModel *made = makeTree(*data);
    m_trees.insert(data->uniqueId(), made);
    return made;
}

TriggerModel *TriggerViews::treeAt(int row)
{
    const TriggerData *data = m_scene->sceneModel()->triggerAt(row);
    return data ? tree(data->objectId()) : nullptr;
}

TriggerModel *TriggerViews::madeTree(const QString &objectId) const
{
    const TriggerData *data = m_scene->sceneModel()->findTrigger(objectId);
    return data ? m_trees.value(data->uniqueId()) : nullptr;
}

TriggerData *TriggerViews::dataOf(const TriggerModel *tree) const
{
    // Reads the tree's id, so the tree must still exist; one that is no longer the held tree for
    // its id gets null.
    if (!tree || m_trees.value(tree->uniqueId) != tree)
        return nullptr;
    return m_scene->sceneModel()->trigger(tree->uniqueId);
}

void TriggerViews::storeEdit(TriggerModel *tree, const QString &text)
{
    const TriggerData *data = dataOf(tree);
    if (!data)
        return;
    // The change told of is this tree's own: it stands.
    const int was = m_storing;
    // Makes rebuildTrees() skip this trigger while the edit is recorded; otherwise the tree being
    // stored could be deleted during its own call.
    m_storing = data->uniqueId();
    m_scene->recordTriggerEdit(data->objectId(),
                               std::unique_ptr<ruravor::TsTriggerDef>(tree->toTriggerDef()), text);
    // Puts back the earlier value rather than a fixed one, so that nested stores work.
    m_storing = was;
}

void TriggerViews::dropTrees(const QList<int> &ids)
{
    for (int id : ids) {
        // Taken out before the signal, so a listener that calls madeTree() does not get the tree
        // about to be deleted.
        TriggerModel *tree = m_trees.take(id);
        if (!tree)
            continue;
        emit treeReplaced(tree, nullptr);
        delete tree;
    }
}

void TriggerViews::rebuildTrees(const QList<int> &ids)
{
    for (int id : ids) {
        TriggerModel *old = m_trees.value(id);
        const TriggerData *data = m_scene->sceneModel()->trigger(id);
        if (!old || !data || id == m_storing)
            continue;
        // A new name or new options only: the tree keeps its rows and takes them.
        const ruravor::TsTriggerDef &stored = data->stored();
        // Takes the tree's present content and gives it the stored name, flags and comment. If the
        // bytes then match the stored ones, nothing else differs.
        const std::unique_ptr<ruravor::TsTriggerDef> shown(old->toTriggerDef());
        shown->set_name(stored.name());
        shown->set_isactive(stored.isactive());
        shown->set_is_oneshot(stored.is_oneshot());
        // A comment set to empty text and no comment at all serialize differently, so presence is
        // copied too.
        if (stored.has_comment())
            shown->set_comment(stored.comment());
        else
            shown->clear_comment();
        if (shown->SerializePartialAsString() == data->serialized()) {
            old->name = data->name();
            old->isActive = stored.isactive();
            old->is_oneshot = stored.is_oneshot();
            old->comment = FromStdString(stored.comment());
            // Row layouts made under the old revision are no longer reused.
            ++old->revision;
            continue;
        }
        TriggerModel *made = makeTree(*data);
        // Replaces the old entry first, so listeners that ask for the tree get the new one.
        m_trees.insert(id, made);
        emit treeReplaced(old, made);
        delete old;
    }
}

TriggerModel *TriggerViews::makeTree(const TriggerData &data)
{
    auto *made =
        new TriggerModel(m_scene, &data.stored(), TriggerModel::OfStored { data.uniqueId() },
                         QStringLiteral("When:"), QStringLiteral("If:"), QStringLiteral("Do:"),
                         QStringLiteral("Otherwise:"));
    // The stored form carries the identifier the tree writes back.
    made->objectId = data.objectId();
    made->views = this;
    return made;
}
