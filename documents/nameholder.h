#pragma once

#include "contentrename.h"

class Document;

// What every open document that holds names has alike as a name holder: the files it holds
// (those the registry finds it by), its name in a report, and its files while it is modified.
// Such a document derives it beside Document and gives the renames themselves.
class DocumentNameHolder : public NameHolder
{
public:
    bool holdsFile(const QString &path) const override;
    QString holderName(const QString &path) const override;
    QStringList unsavedFiles() const override;

private:
    const Document *document() const;
};
