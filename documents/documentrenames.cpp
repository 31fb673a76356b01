/*
 * Carries renames into the open documents that hold names, instead of into their files on disk.
 * From construction to destruction the object is a ContentRename listener. Each rename looks its
 * path up in the registry, casts the document found to NameHolder and hands it the change with a
 * translated step title. False means that no open document took the rename.
 */
#include "documentrenames.h"

#include "document.h"
#include "documentregistry.h"
#include "nameholder.h"

#include <QObject>

NameHolder::~NameHolder() = default;

// Default for holders without object ids: nothing changes. DocumentRenames ignores the count, so
// it still returns true for such a holder.
int NameHolder::renameObjectIds(const QString &, const QString &, const QString &, const QString &)
{
    return 0;
}

namespace {

NameHolder *holderOf(Document *document)
{
    // A cross cast, as Document itself is no NameHolder; a null document, as find gives for a path
    // not open, stays null.
    return dynamic_cast<NameHolder *>(document);
}

} // namespace

DocumentRenames::DocumentRenames(const DocumentRegistry *registry)
    : m_registry(registry)
{
    ContentRename::addListener(this);
}

DocumentRenames::~DocumentRenames()
{
    ContentRename::removeListener(this);
}

bool DocumentRenames::holdsFile(const QString &path) const
{
    return holderOf(m_registry->find(path)) != nullptr;
}

bool DocumentRenames::renameReferences(const QString &path, const QString &suffix,
                                       const QString &oldIdentifier, const QString &newIdentifier,
                                       const QList<ContentReference> &references)
{
    Document *document = m_registry->find(path);
    NameHolder *holder = holderOf(document);
    if (!holder)
        return false;
    // The index lists the names that mean the renamed file; an unqualified one among them
    // says that every unqualified name of the document does.
    QString packId;
    bool unqualified = false;
    for (const ContentReference &reference : references) {
        // "abc||def" has its bars at 3, so packId becomes "abc"; with several qualified names the
        // last one sets it.
        const int bars = reference.written.indexOf(QLatin1String("||"));
        if (bars < 0)
            unqualified = true;
        else
            packId = reference.written.left(bars);
    }
    holder->renameNames(QObject::tr("Rename \"%1\" to \"%2\"").arg(oldIdentifier, newIdentifier),
                        suffix, oldIdentifier, newIdentifier, packId, unqualified);
    return true;
}

bool DocumentRenames::renameObjectIds(const QString &path, const QString &suffix,
                                      const QString &oldId, const QString &newId)
{
    NameHolder *holder = holderOf(m_registry->find(path));
    if (!holder)
        return false;
    holder->renameObjectIds(QObject::tr("Rename \"%1\" to \"%2\"").arg(oldId, newId), suffix, oldId,
                            newId);
    return true;
}

QString DocumentRenames::openDocumentName(const QString &path) const
{
    const Document *document = m_registry->find(path);
    // Works for documents of every kind, name holder or not.
    return document ? QStringLiteral("%1 \"%2\"").arg(document->kind(), document->displayName())
                    : QString();
}

QStringList DocumentRenames::unsavedFiles() const
{
    QStringList files;
    for (Document *document : m_registry->documents()) {
        if (!holderOf(document) || !document->isModified())
            continue;
        // Modification is known per document, not per file, so all its files count as unsaved.
        for (const Document::File &file : document->files())
            files << file.path;
    }
    return files;
}
