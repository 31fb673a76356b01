#pragma once

#include "contentindex.h"

#include <QList>
#include <QString>

class QWidget;

// The questions every editor asks before it writes a content file: whether to replace the
// other things a write collides with, and the refusals of names in use. Parented to
// DialogParent() when parent is null.
class ContentWriteQuestion
{
public:
    // True when there is nothing to ask or the user chose Replace; Cancel gives false. what
    // names the thing being saved ("the Quest Item \"door\""). Each conflict is named with its
    // kind, identifier, file and pack.
    // title defaults to "Replace Existing Content".
    static bool askReplace(const QString &what, const QList<ContentIndexEntry> &conflicts,
                           const QString &title = QString(), QWidget *parent = nullptr);
    // Refuses a rename onto an identifier in use, listing what uses it as askReplace does,
    // under the one refusal title.
    static void refuseRename(const QString &identifier, const QList<ContentIndexEntry> &conflicts,
                             QWidget *parent = nullptr);

    // The one refusal of a new name that is in use or cannot be a name: why, as the user reads
    // it, under one title for every editor and dock. The caller asks again with the typed name
    // in the field.
    static void refuseName(const QString &why, QWidget *parent = nullptr);
    static QString refusalTitle();

    // One line naming a conflicting thing, as the question lists it.
    static QString describe(const ContentIndexEntry &entry);
};
