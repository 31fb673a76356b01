#include "namechanges.h"

#include <QSet>

NameChanges nameChanges(const QStringList &stored, const QList<NamedEntry> &now)
{
    NameChanges changes;
    QSet<QString> current;
    for (const NamedEntry &entry : now)
        current.insert(entry.name);
    QSet<QString> seen;
    for (const QString &name : stored) {
        if (seen.contains(name))
            continue;
        seen.insert(name);
        // A name may be stored twice: every entry that came from one of its places counts.
        QSet<QString> carried;
        bool survives = false;
        for (const NamedEntry &entry : now) {
            if (entry.origin >= 0 && entry.origin < stored.size()
                && stored.at(entry.origin) == name) {
                survives = true;
                carried.insert(entry.name);
            }
        }
        if (carried.contains(name))
            continue;
        if (survives && carried.size() == 1) {
            changes.renamed.insert(name, *carried.cbegin());
            continue;
        }
        // Another entry that has the name now still answers to it.
        if (!current.contains(name))
            changes.gone.append(name);
    }
    return changes;
}
