// The scene model's data lists: variables, events, goals, teams and dimensions.
#include "ruravor.pb.h"
#include "scenemodel.h"
#include "stringconversion.h"

#include <algorithm>

#include <QMultiHash>

// The scene's variables, events, goals, teams and dimensions.

SceneDataList::Entry SceneModel::variableEntry(std::unique_ptr<ruravor::TsVariant> variable)
{
    SceneDataList::Entry entry;
    // Read before the message is moved into the entry, since the pointer is null afterwards.
    entry.name = FromStdString(variable->variableref_value().name());
    entry.variable = std::move(variable);
    return entry;
}

SceneDataList::Entry SceneModel::eventEntry(const QString &name)
{
    SceneDataList::Entry entry;
    entry.name = name;
    return entry;
}

SceneDataList::Entry SceneModel::goalEntry(std::unique_ptr<ruravor::SceneGoal> goal)
{
    SceneDataList::Entry entry;
    entry.name = FromStdString(goal->name());
    // Kept apart from the name itself, so that a goal with no name and a goal whose name is set
    // but empty stay different.
    entry.named = goal->has_name();
    entry.goal = std::move(goal);
    return entry;
}

SceneDataList::Entry SceneModel::teamEntry(const QString &name, const QList<int> &relations)
{
    SceneDataList::Entry entry;
    entry.name = name;
    entry.relations = relations;
    return entry;
}

SceneDataList::Entry
SceneModel::dimensionEntry(std::unique_ptr<ruravor::DimensionInformation> dimension)
{
    SceneDataList::Entry entry;
    entry.name = FromStdString(dimension->dimension_name());
    entry.dimension = std::move(dimension);
    return entry;
}

// The one place that maps a kind to its list. Null for kinds kept otherwise, such as regions or
// triggers, so callers that take any kind check for it.
SceneDataList *SceneModel::dataTable(SceneObjectKind kind)
{
    switch (kind) {
    case SceneObjectKind::Variable:
        return &m_variables;
    case SceneObjectKind::Event:
        return &m_events;
    case SceneObjectKind::Goal:
        return &m_goals;
    case SceneObjectKind::Tag:
        return &m_tags;
    case SceneObjectKind::Team:
        return &m_teams;
    case SceneObjectKind::Dimension:
        return &m_dimensions;
    default:
        return nullptr;
    }
}

const SceneDataList &SceneModel::dataList(SceneObjectKind kind) const
{
    static const SceneDataList none;
    // The cast only lets both versions share one switch; the list is handed on as const again. A
    // kind without a list reads as an empty one, so the lookups by kind below need no check of
    // their own.
    const SceneDataList *list = const_cast<SceneModel *>(this)->dataTable(kind);
    return list ? *list : none;
}

int SceneModel::insertData(SceneObjectKind kind, SceneDataList::Entry entry, int position)
{
    SceneDataList *list = dataTable(kind);
    if (!list)
        return 0;
    // One counter serves all the data kinds and is raised before use, so the first number is 1 and
    // 0 stays free to mean "no entry".
    const int id = ++m_lastDataId;
    list->insert(id, std::move(entry), position);
    tellGathered();
    emit objectsAdded(kind, { id });
    return id;
}

int SceneModel::addVariable(std::unique_ptr<ruravor::TsVariant> variable, int position)
{
    // variableEntry reads the name through the pointer, so null has to be turned away first.
    if (!variable)
        return 0;
    return insertData(SceneObjectKind::Variable, variableEntry(std::move(variable)), position);
}

int SceneModel::addEvent(const QString &name, int position)
{
    return insertData(SceneObjectKind::Event, eventEntry(name), position);
}

int SceneModel::addGoal(std::unique_ptr<ruravor::SceneGoal> goal, int position)
{
    if (!goal)
        return 0;
    return insertData(SceneObjectKind::Goal, goalEntry(std::move(goal)), position);
}

// The message stays owned by the entry. setVariable assigns into it rather than replacing it, so
// the pointer outlives an edit but not the entry's removal.
const ruravor::TsVariant *SceneModel::variable(int id) const
{
    const SceneDataList::Entry *entry = m_variables.entry(id);
    return entry ? entry->variable.get() : nullptr;
}

const ruravor::SceneGoal *SceneModel::goal(int id) const
{
    const SceneDataList::Entry *entry = m_goals.entry(id);
    return entry ? entry->goal.get() : nullptr;
}

const ruravor::DimensionInformation *SceneModel::dimension(int id) const
{
    const SceneDataList::Entry *entry = m_dimensions.entry(id);
    return entry ? entry->dimension.get() : nullptr;
}

QString SceneModel::dataName(SceneObjectKind kind, int id) const
{
    const SceneDataList::Entry *entry = dataList(kind).entry(id);
    return entry ? entry->name : QString();
}

QStringList SceneModel::dataNames(SceneObjectKind kind) const
{
    const SceneDataList &list = dataList(kind);
    QStringList names;
    for (const int id : list.ids())
        names.append(list.entry(id)->name);
    return names;
}

int SceneModel::findData(SceneObjectKind kind, const QString &name) const
{
    return dataList(kind).find(name);
}

bool SceneModel::setVariable(int id, const ruravor::TsVariant &variable)
{
    SceneDataList::Entry *entry = m_variables.mutableEntry(id);
    // The two messages are compared by their serialized bytes, which cover the name as well, so an
    // equal message sends no signal.
    if (!entry || entry->variable->SerializeAsString() == variable.SerializeAsString())
        return false;
    *entry->variable = variable;
    // The list keeps its own copy of the name, which has to follow the message before the change
    // is told: outside a batch, views may read it at once.
    m_variables.rename(id, FromStdString(variable.variableref_value().name()), true);
    tellChanged(SceneObjectKind::Variable, { id });
    return true;
}

bool SceneModel::setGoal(int id, const ruravor::SceneGoal &goal)
{
    SceneDataList::Entry *entry = m_goals.mutableEntry(id);
    if (!entry || entry->goal->SerializeAsString() == goal.SerializeAsString())
        return false;
    *entry->goal = goal;
    // Passes on whether the name is set at all, so replacing a goal with an unnamed one leaves the
    // entry unnamed too.
    m_goals.rename(id, FromStdString(goal.name()), goal.has_name());
    tellChanged(SceneObjectKind::Goal, { id });
    return true;
}

bool SceneModel::renameData(SceneObjectKind kind, int id, const QString &name)
{
    if (kind == SceneObjectKind::Tag)
        return m_tags.entry(id) && renameTag(m_tags.entry(id)->name, name);
    SceneDataList *list = dataTable(kind);
    SceneDataList::Entry *entry = list ? list->mutableEntry(id) : nullptr;
    // The same name counts as no change only when the entry is named already: giving an unnamed
    // goal the empty name still goes through and marks the name as set.
    if (!entry || (entry->name == name && entry->named))
        return false;
    // Events and teams hold no message, so for them only the entry's name changes.
    if (entry->variable)
        entry->variable->mutable_variableref_value()->set_name(ToStdString(name));
    if (entry->goal)
        entry->goal->set_name(ToStdString(name));
    if (entry->dimension)
        entry->dimension->set_dimension_name(ToStdString(name));
    list->rename(id, name, true);
    tellChanged(kind, { id });
    return true;
}

bool SceneModel::removeData(SceneObjectKind kind, int id)
{
    SceneDataList *list = dataTable(kind);
    if (!list || !list->entry(id) || kind == SceneObjectKind::Tag)
        return false;
    // Taken before the removal, because a team's place in saving order is also its column in every
    // relation row.
    const qsizetype place = list->ids().indexOf(id);
    tellGathered();
    emit objectsAboutToBeRemoved(kind, { id });
    list->remove(id);
    emit objectsRemoved(kind, { id });
    QList<int> changed;
    // With teams A, B and C, removing B (place 1) turns A's row 0, 1, 2 into 0, 2. A row too short
    // to reach that column stays as it is. The entries built for other kinds have empty rows, so
    // nothing happens to them here.
    for (const int other : list->ids()) {
        QList<int> &row = list->mutableEntry(other)->relations;
        if (place < row.size()) {
            row.removeAt(place);
            changed.append(other);
        }
    }
    if (!changed.isEmpty())
        tellChanged(kind, changed);
    return true;
}

void SceneModel::clearData(SceneObjectKind kind)
{
    if (kind == SceneObjectKind::Tag)
        m_nameUses.clear(SceneNameKind::Tag);
    SceneDataList *list = dataTable(kind);
    if (!list || list->ids().isEmpty())
        return;
    // A copy, since the list is empty by the time the second signal names these ids.
    const QList<int> ids = list->ids();
    tellGathered();
    emit objectsAboutToBeRemoved(kind, ids);
    list->clear();
    emit objectsRemoved(kind, ids);
}

namespace {

// The bytes by which two entries are compared. An entry without a message gives only its name, so
// relation rows have to be compared separately.
QByteArray storedForm(const SceneDataList::Entry &entry)
{
    if (entry.variable)
        return QByteArray::fromStdString(entry.variable->SerializeAsString());
    if (entry.goal)
        return QByteArray::fromStdString(entry.goal->SerializeAsString());
    if (entry.dimension)
        return QByteArray::fromStdString(entry.dimension->SerializeAsString());
    return entry.name.toUtf8();
}

} // namespace

void SceneModel::replaceData(SceneObjectKind kind, std::vector<SceneDataList::Entry> entries)
{
    if (kind != SceneObjectKind::Tag)
        replaceEntries(kind, std::move(entries));
}

// Works in stages: pair new entries with old ones by name, then by turn if the counts allow it,
// drop the pairing if it would reorder the list, remove what is left over, and finally insert or
// update in the new order.
void SceneModel::replaceEntries(SceneObjectKind kind, std::vector<SceneDataList::Entry> entries)
{
    SceneDataList *list = dataTable(kind);
    if (!list)
        return;
    // Each new entry takes the first unclaimed old one of its name.
    QMultiHash<QString, int> unclaimed;
    const QList<int> old = list->ids();
    // Backwards, because QMultiHash finds the value inserted last for a key first: of two old
    // entries "a" with ids 3 and 5, the first new "a" gets 3.
    for (auto it = old.crbegin(); it != old.crend(); ++it) {
        const SceneDataList::Entry *entry = list->entry(*it);
        // Unnamed entries share a key of one null character, so they pair with each other and not
        // with an entry whose name is set but empty.
        unclaimed.insert(entry->named ? entry->name : QString(QChar(0)), *it);
    }
    // The old id each new entry takes over; 0 marks one without a partner.
    std::vector<int> kept(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString key = entries[i].named ? entries[i].name : QString(QChar(0));
        const auto found = unclaimed.find(key);
        if (found == unclaimed.end())
            continue;
        kept[i] = found.value();
        unclaimed.erase(found);
    }
    // As many new names as old ones left: those were renamed, and keep their numbers in turn.
    if (qsizetype(std::count(kept.cbegin(), kept.cend(), 0)) == unclaimed.size()) {
        // Old A(1), B(2), C(3) and new A, X, C give 1, 0, 3 with one old id left, so X takes 2 and
        // counts as B renamed. The equal counts keep next from running past the end.
        auto next = old.cbegin();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (kept[i])
                continue;
            while (std::find(kept.cbegin(), kept.cend(), *next) != kept.cend())
                ++next;
            kept[i] = *next++;
        }
    }
    // Kept ids must appear in their old order, because the steps below never move an entry. Old 1,
    // 2, 3 paired as 1, 3, 2 gives places 0, 2, 1 and fails, so every entry then gets a new
    // number.
    qsizetype lastPlace = -1;
    bool inOrder = true;
    for (const int id : kept) {
        if (!id)
            continue;
        const qsizetype place = old.indexOf(id);
        inOrder = inOrder && place > lastPlace;
        lastPlace = place;
    }
    // Lists reordered otherwise than by additions and removals start over.
    if (!inOrder)
        std::fill(kept.begin(), kept.end(), 0);
    QList<int> removed;
    for (const int id : old) {
        if (std::find(kept.cbegin(), kept.cend(), id) == kept.cend())
            removed.append(id);
    }
    // Removals come before insertions, so that the positions used below count only entries that
    // stay.
    if (!removed.isEmpty()) {
        tellGathered();
        emit objectsAboutToBeRemoved(kind, removed);
        for (const int id : std::as_const(removed))
            list->remove(id);
        emit objectsRemoved(kind, removed);
    }
    QList<int> added;
    QList<int> changed;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!kept[i]) {
            const int id = ++m_lastDataId;
            // Everything before i is in its final place by now, so i is the right position: with 1
            // and 3 kept around a new entry, inserting at 1 puts it between them.
            list->insert(id, std::move(entries[i]), int(i));
            added.append(id);
            continue;
        }
        SceneDataList::Entry *held = list->mutableEntry(kept[i]);
        // An entry equal in all four respects is left alone and not reported; its old message
        // object stays and the new one is dropped.
        if (storedForm(*held) == storedForm(entries[i]) && held->name == entries[i].name
            && held->named == entries[i].named && held->relations == entries[i].relations)
            continue;
        list->rename(kept[i], entries[i].name, entries[i].named);
        // In place: whoever shows the message keeps a live one.
        if (held->variable && entries[i].variable)
            *held->variable = *entries[i].variable;
        if (held->goal && entries[i].goal)
            *held->goal = *entries[i].goal;
        if (held->dimension && entries[i].dimension)
            *held->dimension = *entries[i].dimension;
        held->relations = entries[i].relations;
        changed.append(kept[i]);
    }
    if (!added.isEmpty())
        tellGathered();
    emit objectsAdded(kind, added);
    // Told last, when the list already has its final content and order.
    if (!changed.isEmpty())
        tellChanged(kind, changed);
}

TeamRelations SceneModel::teamRelations() const
{
    // Names and rows run in parallel: row i belongs to name i, and its columns follow the same
    // order.
    TeamRelations relations;
    for (const int id : m_teams.ids()) {
        const SceneDataList::Entry *entry = m_teams.entry(id);
        relations.teamNames.append(entry->name);
        relations.relationRows.append(entry->relations);
    }
    return relations;
}

void SceneModel::setTeamRelations(const TeamRelations &relations)
{
    const qsizetype count = relations.teamNames.size();
    std::vector<SceneDataList::Entry> entries;
    for (qsizetype i = 0; i < count; ++i) {
        // A team without a row gets an empty one here, which the resize fills with zeros. With
        // three teams, a row of just 1 becomes 1, 0, 0, and a row of five loses its last two.
        QList<int> row = relations.relationRows.value(i);
        row.resize(count, 0);
        entries.push_back(teamEntry(relations.teamNames.at(i), row));
    }
    replaceData(SceneObjectKind::Team, std::move(entries));
}

TeamRelations SceneModel::teamRelationsOf(const ruravor::SceneDef &scene)
{
    TeamRelations relations;
    for (const ruravor::TeamAffiliation &team : scene.team_affiliations()) {
        relations.teamNames.append(FromStdString(team.team_name()));
        // Rows are taken at the length the message has; setTeamRelations evens them out.
        relations.relationRows.append(
            QList<int>(team.affiliation().begin(), team.affiliation().end()));
    }
    return relations;
}

void SceneModel::writeTeamsAndDimensions(ruravor::SceneDef *scene) const
{
    // Entries are appended to what the message already holds, so it should come without teams or
    // dimensions of its own, or they would be saved twice.
    for (const int id : m_teams.ids()) {
        const SceneDataList::Entry *entry = m_teams.entry(id);
        ruravor::TeamAffiliation *team = scene->add_team_affiliations();
        team->set_team_name(ToStdString(entry->name));
        for (const int relation : entry->relations)
            team->add_affiliation(relation);
    }
    // Copies each message whole, so it relies on every dimension entry holding one, as
    // dimensionEntry provides.
    for (const int id : m_dimensions.ids())
        *scene->add_scene_dimensions() = *m_dimensions.entry(id)->dimension;
}
