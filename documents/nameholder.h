#pragma once

#include <QString>

// An open document that holds names of other files in memory (a map, a scene, a quest item,
// a character). A rename of a named file reaches it as one edit on its own history, marked
// modified and undoable, instead of a rewrite of its file behind it. Every open document is
// in the registry, which hears each rename for them (DocumentRenames) and passes it on to the
// ones that implement this.
class NameHolder
{
public:
    virtual ~NameHolder();

    // Points the names of (suffix, oldIdentifier) at newIdentifier as one step named text.
    // Names qualified with another pack than packId stay; so do unqualified names unless
    // unqualified (the document's pack sees the renamed file under that name). Returns how
    // many it changed.
    virtual int renameNames(const QString &text, const QString &suffix,
                            const QString &oldIdentifier, const QString &newIdentifier,
                            const QString &packId, bool unqualified) = 0;
    // Points the names by object id of files of the suffix from oldId to newId as one step
    // named text (a renamed file whose object id changed with it). Returns how many it changed.
    virtual int renameObjectIds(const QString &text, const QString &suffix, const QString &oldId,
                                const QString &newId);
};
