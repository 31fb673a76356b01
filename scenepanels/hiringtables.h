#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace ruravor {
class CharacterInstance;
}

// The character instances of the loaded packs as the hiring panels see them, taken once when
// the scene properties open: which packs offer which runners, the copies of their messages,
// and the lookups and cost arithmetic built on them. Holds no widget.
class HiringTables
{
public:
    HiringTables() = default;
    ~HiringTables();
    HiringTables(const HiringTables &) = delete;
    HiringTables &operator=(const HiringTables &) = delete;

    // Copies message under itemId and lists the id under its pack, hireable (hireable or forced
    // runners) or other. A later copy of the same id replaces the earlier one.
    void addCharacter(const QString &packId, const QString &itemId,
                      const ruravor::CharacterInstance &message);
    // Makes packId a key of the hireable table, with an empty list when it has none.
    void addHireablePack(const QString &packId);

    // The pack of the first hireable list holding the id, compared without regard to case.
    QString packOfHireable(const QString &itemId) const;
    // The pack of the first hireable list holding the id exactly, else of the first other list.
    QString packOfCharacter(const QString &itemId) const;
    const ruravor::CharacterInstance *character(const QString &itemId) const
    {
        return characterInstances.value(itemId, nullptr);
    }
    // The character's char_name, or else its sheet's; each sheet is read once.
    QString displayName(const QString &itemId);

    // The karma level of a hiring cost: the level of an equal cost, or the lower of two levels
    // whose costs enclose it; -1 when none does.
    static int levelForCost(const QMap<int, int> &costs, int cost);
    // Whether a runner of that cost may be hired: its cost has no level, or the level lies in
    // the range (both ends included).
    static bool inLevelRange(const QMap<int, int> &costs, int cost, int minimumLevel,
                             int maximumLevel);

    struct AverageInput
    {
        QMap<int, int> costs;
        QSet<QString> hiringPacks; // the packs hired from
        QStringList overrideIds;
        int minimumLevel = 0;
        int maximumLevel = 0;
        int openSlots = 0; // hiring slots less forced hires
    };
    // The average hiring cost of the runners on offer and the overrides, rounded, times the
    // open slots; 0 without an open slot or a costed runner.
    int averageRosterCost(const AverageInput &input) const;

    // Content pack id to the item ids of its hireable and forced runners, in model order.
    QMap<QString, QStringList> hireableCharacters;
    // Content pack id to the item ids of its other character instances.
    QMap<QString, QStringList> otherCharacters;
    // Item id to the copy of the character instance met last under that id.
    QHash<QString, ruravor::CharacterInstance *> characterInstances;

private:
    void buildLookups() const;

    mutable bool m_lookupsBuilt = false;
    mutable QHash<QString, QString> m_hireablePackByFoldedId;
    mutable QHash<QString, QString> m_hireablePackById;
    mutable QHash<QString, QString> m_otherPackById;
    QHash<QString, QString> m_sheetNames;
};
