#pragma once

#include "contentrename.h"

class DocumentRegistry;

// The registry's open documents as one listener of the rename of identifiers: each document
// that stands for a referring file and holds names (NameHolder) takes the rename as an edit.
class DocumentRenames : public ContentRenameListener
{
public:
    explicit DocumentRenames(const DocumentRegistry *registry);
    ~DocumentRenames() override;

    bool holdsFile(const QString &path) const override;
    bool renameReferences(const QString &path, const QString &suffix, const QString &oldIdentifier,
                          const QString &newIdentifier,
                          const QList<ContentReference> &references) override;
    bool renameObjectIds(const QString &path, const QString &suffix, const QString &oldId,
                         const QString &newId) override;
    QString openDocumentName(const QString &path) const override;
    QStringList unsavedFiles() const override;

private:
    const DocumentRegistry *m_registry;
};
