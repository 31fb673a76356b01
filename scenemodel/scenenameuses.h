#pragma once

#include "scenenamewalk.h"

#include <vector>

#include <QHash>
#include <QList>
#include <QString>

// What uses one of the scene's names: the scene itself (a tag of its own), a placed object by
// its unique number, a trigger by its identifier or a conversation by its id.
struct SceneNameUser
{
    enum Kind { Scene, Object, Trigger, Conversation };
    Kind kind = Scene;
    int number = 0; // a placed object's unique number
    QString key; // a trigger's identifier, a conversation's id

    static SceneNameUser scene() { return {}; }
    static SceneNameUser object(int number) { return { Object, number, QString() }; }
    static SceneNameUser trigger(const QString &id) { return { Trigger, 0, id }; }
    static SceneNameUser conversation(const QString &id) { return { Conversation, 0, id }; }

    bool operator==(const SceneNameUser &other) const
    {
        return kind == other.kind && number == other.number && key == other.key;
    }
    bool operator!=(const SceneNameUser &other) const { return !(*this == other); }
};

inline size_t qHash(const SceneNameUser &user, size_t seed = 0)
{
    return qHashMulti(seed, int(user.kind), user.number, user.key);
}

// The uses of the scene's tags, variables, events and goals: for each name its users, each with
// how many times it uses the name, listed the most recently found first. The uses of variables,
// events and goals come whole from a recount of the scripts; tags are added and removed as
// objects and the scene take and drop them. Adding, finding and removing one user of a name
// take constant time, however many users the name has.
class SceneNameUses
{
public:
    struct Use
    {
        SceneNameUser user;
        int count = 0;

        bool operator==(const Use &other) const
        {
            return count == other.count && user == other.user;
        }
    };
    using Uses = QList<Use>;
    // A recount's finds: for each name its users in order, a user found again after another
    // once more.
    using Found = QHash<QString, std::vector<Use>>;

    // The kinds held here; teams and dimensions are counted elsewhere.
    static bool holds(SceneNameKind kind);

    // How many uses the name has, all users together.
    int count(SceneNameKind kind, const QString &name) const;
    bool contains(SceneNameKind kind, const QString &name) const;
    bool contains(SceneNameKind kind, const QString &name, const SceneNameUser &user) const;
    // The name's users, the most recently found first, each once with its count.
    Uses uses(SceneNameKind kind, const QString &name) const;
    // Each user once per use, the most recently found first ("Used In:" lists them so).
    QList<SceneNameUser> users(SceneNameKind kind, const QString &name) const;
    // The names of the kind that have a use.
    QStringList names(SceneNameKind kind) const;
    // The uses of every name of the kind together.
    int total(SceneNameKind kind) const;

    void add(SceneNameKind kind, const QString &name, const SceneNameUser &user, int count = 1);
    // Drops every use of the name by user; true when the name has no use left.
    bool remove(SceneNameKind kind, const QString &name, const SceneNameUser &user);
    // Takes the name's uses out.
    Uses take(SceneNameKind kind, const QString &name);
    // The kind's uses as a recount found them, in place of those held. Returns a token that
    // stands, as replacedToken gives it, while nothing else changes the kind's uses.
    quint64 replace(SceneNameKind kind, const Found &found);
    // The token of the kind's last replace while the uses are still as it left them, else 0:
    // a recount that finds what it handed over last time need not hand it over again.
    quint64 replacedToken(SceneNameKind kind) const;
    void clear(SceneNameKind kind);
    void clear();
    // A placed object took another number: its uses follow it.
    void renumberObject(int oldNumber, int newNumber);

private:
    struct Held
    {
        int count = 0;
        quint64 order = 0;
    };
    struct NameUses
    {
        QHash<SceneNameUser, Held> users;
        int total = 0;
    };
    using Table = QHash<QString, NameUses>;

    // The finds a kind's table was last made from, while nothing else has changed it: a
    // recount that finds the same keeps the names it finds unchanged as they are.
    struct Replaced
    {
        Found found;
        bool current = false;
        quint64 token = 0;
    };

    Table *tableOf(SceneNameKind kind);
    const Table *tableOf(SceneNameKind kind) const;
    Replaced *replacedOf(SceneNameKind kind);
    const Replaced *replacedOf(SceneNameKind kind) const;
    void addTo(NameUses *uses, const SceneNameUser &user, int count);
    void fill(NameUses *uses, const std::vector<Use> &found);

    Table m_tags;
    Table m_variables;
    Table m_events;
    Table m_goals;
    Replaced m_replaced[4];
    // The order users were found in, across names.
    quint64 m_nextOrder = 0;
};
