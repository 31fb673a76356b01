#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// How a list of names that other data refers to (teams, dimensions) changed while it was
// edited. The entries are followed by identity: each entry now in the list knows the place of
// the stored entry it came from, so a renamed entry is told apart from a removed one and a new
// one that took its name.
struct NameChanges
{
    // A stored name to the one name its entries carry now.
    QHash<QString, QString> renamed;
    // Stored names no entry carries any more, in stored order; references to them are left
    // as they are, since no entry can be told to be theirs.
    QStringList gone;

    bool isEmpty() const { return renamed.isEmpty() && gone.isEmpty(); }
};

struct NamedEntry
{
    int origin = -1; // the place in the stored list, -1 for an entry added since
    QString name;
};

// stored: the names as they were; now: the entries as they are.
NameChanges nameChanges(const QStringList &stored, const QList<NamedEntry> &now);
