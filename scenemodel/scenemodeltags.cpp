// The scene model's tags, each from its first use to its last.
#include "scenemodel.h"

#include <QSet>

// The scene's tags: a list entry for each name that has a use, kept in step with the uses.

bool SceneModel::addTagUse(const QString &tag, const SceneNameUser &user)
{
    if (tag.isEmpty())
        return false;
    const bool brought = !m_nameUses.contains(SceneNameKind::Tag, tag);
    // The use first: whoever shows the new tag sees who brought it.
    m_nameUses.add(SceneNameKind::Tag, tag, user);
    if (brought)
        insertData(SceneObjectKind::Tag, eventEntry(tag), -1);
    return brought;
}

void SceneModel::dropUnusedTags(const QList<int> &ids)
{
    if (ids.isEmpty())
        return;
    tellGathered();
    emit objectsAboutToBeRemoved(SceneObjectKind::Tag, ids);
    for (const int id : ids)
        m_tags.remove(id);
    emit objectsRemoved(SceneObjectKind::Tag, ids);
}

bool SceneModel::removeTagUses(const QString &tag, const SceneNameUser &user)
{
    const int id = m_tags.find(tag);
    if (!id || !m_nameUses.remove(SceneNameKind::Tag, tag, user))
        return false;
    dropUnusedTags({ id });
    return true;
}

void SceneModel::removeTagUses(const QList<QPair<QString, SceneNameUser>> &uses)
{
    QList<int> emptied;
    QSet<int> gone;
    for (const auto &[tag, user] : uses) {
        const int id = m_tags.find(tag);
        if (id && !gone.contains(id) && m_nameUses.remove(SceneNameKind::Tag, tag, user)) {
            gone.insert(id);
            emptied.append(id);
        }
    }
    dropUnusedTags(emptied);
}

bool SceneModel::renameTag(const QString &oldName, const QString &newName)
{
    const int id = m_tags.find(oldName);
    if (!id || oldName == newName || newName.isEmpty())
        return false;
    const SceneNameUses::Uses owners = m_nameUses.take(SceneNameKind::Tag, oldName);
    // A user of both names uses the one tag as it used the new name, so that a tag the scene
    // alone uses stays its own; an object uses it once however often it used the old name.
    for (const SceneNameUses::Use &owner : owners) {
        if (!m_nameUses.contains(SceneNameKind::Tag, newName, owner.user))
            m_nameUses.add(SceneNameKind::Tag, newName, owner.user,
                           owner.user.kind == SceneNameUser::Scene ? owner.count : 1);
    }
    if (const int onto = m_tags.find(newName)) {
        dropUnusedTags({ id });
        tellChanged(SceneObjectKind::Tag, { onto });
        return true;
    }
    m_tags.rename(id, newName, true);
    tellChanged(SceneObjectKind::Tag, { id });
    return true;
}

QStringList SceneModel::tagsOf(const SceneNameUser &user) const
{
    QStringList tags;
    for (const int id : m_tags.ids()) {
        const QString &name = m_tags.entry(id)->name;
        if (m_nameUses.contains(SceneNameKind::Tag, name, user))
            tags.append(name);
    }
    return tags;
}

void SceneModel::restoreTagUses(const QList<TagUsesChange> &changes, const QStringList &order)
{
    QStringList brought;
    bool changed = false;
    for (const TagUsesChange &change : changes) {
        if (change.before == change.after)
            continue;
        changed = true;
        // A tag the user keeps keeps its uses, and its place among the users.
        for (const QString &tag : change.before) {
            if (!change.after.contains(tag))
                m_nameUses.remove(SceneNameKind::Tag, tag, change.user);
        }
        for (const QString &tag : change.after) {
            if (tag.isEmpty() || change.before.contains(tag))
                continue;
            m_nameUses.add(SceneNameKind::Tag, tag, change.user);
            brought.append(tag);
        }
    }
    if (!changed)
        return;
    const auto used = [this](const QString &tag) {
        return m_nameUses.contains(SceneNameKind::Tag, tag);
    };
    // The tags that stay, in their order; each that comes back goes after the one it followed
    // in order.
    QHash<QString, qsizetype> place;
    QStringList kept;
    for (const int id : m_tags.ids()) {
        const QString &name = m_tags.entry(id)->name;
        if (used(name)) {
            place.insert(name, kept.size());
            kept.append(name);
        }
    }
    QSet<QString> placed(kept.cbegin(), kept.cend());
    QHash<qsizetype, QStringList> after;
    qsizetype last = -1;
    for (const QString &name : order) {
        if (const auto found = place.constFind(name); found != place.cend()) {
            last = found.value();
        } else if (used(name) && !placed.contains(name)) {
            placed.insert(name);
            after[last].append(name);
        }
    }
    std::vector<SceneDataList::Entry> entries;
    const auto add = [&entries](const QString &name) { entries.push_back(eventEntry(name)); };
    for (const QString &name : after.value(-1))
        add(name);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        add(kept.at(i));
        for (const QString &name : after.value(i))
            add(name);
    }
    // What the order does not know comes last.
    for (const QString &name : std::as_const(brought)) {
        if (used(name) && !placed.contains(name)) {
            placed.insert(name);
            add(name);
        }
    }
    replaceEntries(SceneObjectKind::Tag, std::move(entries));
}
