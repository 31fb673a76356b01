/*
 * Counts the uses of tags, variables, events and goals in one hash table per kind, from name to
 * users. Single edits go through add, remove and take, while a recount goes through replace, which
 * remembers its finds and remakes only the names that differ. That holds only while the table
 * still matches those finds, so a change made elsewhere clears the kind's current flag. Users
 * carry a stamp from one rising counter, and uses sorts by it.
 */
#include "scenenameuses.h"

#include <algorithm>
#include <atomic>

// Must name the same kinds as the switches in tableOf and replacedOf.
bool SceneNameUses::holds(SceneNameKind kind)
{
    return kind == SceneNameKind::Tag || kind == SceneNameKind::Variable
        || kind == SceneNameKind::Event || kind == SceneNameKind::Goal;
}

SceneNameUses::Table *SceneNameUses::tableOf(SceneNameKind kind)
{
    switch (kind) {
    case SceneNameKind::Tag:
        return &m_tags;
    case SceneNameKind::Variable:
        return &m_variables;
    case SceneNameKind::Event:
        return &m_events;
    case SceneNameKind::Goal:
        return &m_goals;
    default:
        return nullptr;
    }
}

// Gives a record for exactly the kinds tableOf has a table for, so callers that found a table use
// the result without a null check.
SceneNameUses::Replaced *SceneNameUses::replacedOf(SceneNameKind kind)
{
    switch (kind) {
    case SceneNameKind::Tag:
        return &m_replaced[0];
    case SceneNameKind::Variable:
        return &m_replaced[1];
    case SceneNameKind::Event:
        return &m_replaced[2];
    case SceneNameKind::Goal:
        return &m_replaced[3];
    default:
        return nullptr;
    }
}

const SceneNameUses::Replaced *SceneNameUses::replacedOf(SceneNameKind kind) const
{
    return const_cast<SceneNameUses *>(this)->replacedOf(kind);
}

quint64 SceneNameUses::replacedToken(SceneNameKind kind) const
{
    const Replaced *last = replacedOf(kind);
    // Tokens start at 1, so 0 can't be mistaken for one.
    return last && last->current ? last->token : 0;
}

const SceneNameUses::Table *SceneNameUses::tableOf(SceneNameKind kind) const
{
    return const_cast<SceneNameUses *>(this)->tableOf(kind);
}

int SceneNameUses::count(SceneNameKind kind, const QString &name) const
{
    const Table *held = tableOf(kind);
    if (!held)
        return 0;
    const auto found = held->constFind(name);
    return found == held->cend() ? 0 : found->total;
}

bool SceneNameUses::contains(SceneNameKind kind, const QString &name) const
{
    const Table *held = tableOf(kind);
    return held && held->contains(name);
}

bool SceneNameUses::contains(SceneNameKind kind, const QString &name,
                             const SceneNameUser &user) const
{
    const Table *held = tableOf(kind);
    if (!held)
        return false;
    const auto found = held->constFind(name);
    return found != held->cend() && found->users.contains(user);
}

SceneNameUses::Uses SceneNameUses::uses(SceneNameKind kind, const QString &name) const
{
    const Table *held = tableOf(kind);
    if (!held)
        return {};
    const auto found = held->constFind(name);
    if (found == held->cend())
        return {};
    // The hash keeps no order of its own, so each use is paired with its stamp to sort by.
    std::vector<std::pair<quint64, Use>> ordered;
    ordered.reserve(size_t(found->users.size()));
    for (auto it = found->users.cbegin(); it != found->users.cend(); ++it)
        ordered.push_back({ it->order, { it.key(), it->count } });
    // The most recent use first.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    Uses list;
    list.reserve(qsizetype(ordered.size()));
    for (const auto &entry : ordered)
        list.append(entry.second);
    return list;
}

QList<SceneNameUser> SceneNameUses::users(SceneNameKind kind, const QString &name) const
{
    QList<SceneNameUser> list;
    // A user with a count of 3 comes three times in a row.
    for (const Use &use : uses(kind, name)) {
        for (int i = 0; i < use.count; ++i)
            list.append(use.user);
    }
    return list;
}

QStringList SceneNameUses::names(SceneNameKind kind) const
{
    const Table *held = tableOf(kind);
    return held ? held->keys() : QStringList();
}

int SceneNameUses::total(SceneNameKind kind) const
{
    const Table *held = tableOf(kind);
    int sum = 0;
    if (held) {
        for (const NameUses &uses : *held)
            sum += uses.total;
    }
    return sum;
}

void SceneNameUses::addTo(NameUses *uses, const SceneNameUser &user, int count)
{
    // Looking up a new user creates it with count 0, which marks it as needing a stamp. A user
    // already there keeps its old one: after A, B, A the stamps are A 0 and B 1, so B is listed
    // first and A second with count 2.
    Held &held = uses->users[user];
    if (held.count == 0)
        held.order = m_nextOrder++;
    held.count += count;
    uses->total += count;
}

void SceneNameUses::add(SceneNameKind kind, const QString &name, const SceneNameUser &user,
                        int count)
{
    Table *held = tableOf(kind);
    // A count of zero or less must stop here: the lookup below would create an entry without
    // users, and contains would take the name for used.
    if (held && count > 0) {
        replacedOf(kind)->current = false;
        addTo(&(*held)[name], user, count);
    }
}

bool SceneNameUses::remove(SceneNameKind kind, const QString &name, const SceneNameUser &user)
{
    Table *held = tableOf(kind);
    if (!held)
        return true;
    const auto found = held->find(name);
    // Nothing was held, so the table still matches the last recount and its token stays good.
    if (found == held->end())
        return true;
    replacedOf(kind)->current = false;
    const auto use = found->users.constFind(user);
    if (use != found->users.cend()) {
        // The total loses all the user's uses at once, read before the erase ends the iterator.
        found->total -= use->count;
        found->users.erase(use);
    }
    // A name stays in the table only while it has a user; contains and names rely on that.
    if (!found->users.isEmpty())
        return false;
    held->erase(found);
    return true;
}

SceneNameUses::Uses SceneNameUses::take(SceneNameKind kind, const QString &name)
{
    Uses taken = uses(kind, name);
    if (Table *held = tableOf(kind)) {
        replacedOf(kind)->current = false;
        held->remove(name);
    }
    return taken;
}

void SceneNameUses::fill(NameUses *uses, const std::vector<Use> &found)
{
    // Starting from nothing gives every user a new stamp in the order found, so the last new one
    // is listed first.
    uses->users.clear();
    uses->total = 0;
    uses->users.reserve(qsizetype(found.size()));
    for (const Use &use : found)
        addTo(uses, use.user, use.count);
}

quint64 SceneNameUses::replace(SceneNameKind kind, const Found &found)
{
    Table *held = tableOf(kind);
    if (!held)
        return 0;
    Replaced *last = replacedOf(kind);
    // The table has changed since the last finds, or was never filled from any, so comparing with
    // them would prove nothing and all names are made anew.
    if (!last->current) {
        held->clear();
        held->reserve(found.size());
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            if (!it->empty())
                fill(&(*held)[it.key()], *it);
        }
    } else if (!(last->found == found)) {
        // Only the names whose users changed are made again; the others keep theirs, in the
        // same order among themselves.
        for (auto it = held->begin(); it != held->end();) {
            // Names the recount no longer finds, or finds without users, go first.
            const auto now = found.constFind(it.key());
            if (now == found.cend() || now->empty())
                it = held->erase(it);
            else
                ++it;
        }
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            if (it->empty())
                continue;
            // The lists are compared in order, so the same users found in another order count as a
            // change and get new stamps.
            const auto before = last->found.constFind(it.key());
            if (before != last->found.cend() && *before == *it && held->contains(it.key()))
                continue;
            fill(&(*held)[it.key()], *it);
        }
    }
    // Kept only after the comparison above, which needs the earlier finds.
    last->found = found;
    last->current = true;
    // Unique across every scene's uses, so that a token kept for one never stands for another.
    static std::atomic<quint64> tokens { 0 };
    // Even a replace with equal finds takes a new token, which ends the one before it.
    last->token = ++tokens;
    return last->token;
}

void SceneNameUses::clear(SceneNameKind kind)
{
    if (Table *held = tableOf(kind)) {
        replacedOf(kind)->current = false;
        held->clear();
    }
}

void SceneNameUses::clear()
{
    for (Table *held : { &m_tags, &m_variables, &m_events, &m_goals })
        held->clear();
    for (Replaced &last : m_replaced)
        last.current = false;
}

void SceneNameUses::renumberObject(int oldNumber, int newNumber)
{
    if (oldNumber == newNumber)
        return;
    // The remembered finds still name the old number, so the next replace must not compare with
    // them.
    for (Replaced &last : m_replaced)
        last.current = false;
    const SceneNameUser from = SceneNameUser::object(oldNumber);
    const SceneNameUser to = SceneNameUser::object(newNumber);
    for (Table *held : { &m_tags, &m_variables, &m_events, &m_goals }) {
        for (NameUses &uses : *held) {
            const auto found = uses.users.constFind(from);
            if (found == uses.users.cend())
                continue;
            // Copied out because the erase and the insertion below can both invalidate the
            // iterator.
            const Held moved = *found;
            uses.users.erase(found);
            Held &target = uses.users[to];
            // A number new to the name takes over the old stamp and so the same place in the list.
            // One that already uses it keeps its own stamp and the counts join, 2 and 3 making 5;
            // the name's total stays right, since uses only move between its users.
            if (target.count == 0)
                target.order = moved.order;
            target.count += moved.count;
        }
    }
}
