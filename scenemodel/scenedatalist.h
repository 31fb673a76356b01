#pragma once

#include <memory>
#include <unordered_map>

#include <QHash>
#include <QList>
#include <QString>

namespace ruravor {
class DimensionInformation;
class SceneGoal;
class TsVariant;
} // namespace ruravor

// The scene's variables, events, goals, teams or dimensions (one list per kind): each by a
// number for the scene's life, in the order the scene saves them, and found by name without a
// walk. A variable, a goal and a dimension keep their stored message; an event is its name; a
// team is its name and its relation row.
class SceneDataList
{
public:
    struct Entry
    {
        QString name;
        // Whether the name is the goal's stored name; a goal without one is found by none.
        bool named = true;
        std::unique_ptr<ruravor::TsVariant> variable;
        std::unique_ptr<ruravor::SceneGoal> goal;
        std::unique_ptr<ruravor::DimensionInformation> dimension;
        // A team's relation to each team of the list, in its order (0 neutral, 1 enemy).
        QList<int> relations;

        Entry();
        Entry(Entry &&) noexcept;
        Entry &operator=(Entry &&) noexcept;
        ~Entry();
    };

    const QList<int> &ids() const { return m_order; }
    const Entry *entry(int id) const;
    // The first entry of that name in saving order; 0 when none has it.
    int find(const QString &name) const;
    // position out of range appends.
    void insert(int id, Entry entry, int position);
    bool remove(int id);
    void clear();
    // The entry's message changed: its name is read from it again.
    void rename(int id, const QString &name, bool named);
    Entry *mutableEntry(int id);

private:
    QList<int> m_order;
    std::unordered_map<int, Entry> m_entries;
    QMultiHash<QString, int> m_byName;
};
