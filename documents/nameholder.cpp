#include "nameholder.h"

#include "document.h"
#include "documentregistry.h"

const Document *DocumentNameHolder::document() const
{
    // Asked only once the document is made, when both are parts of one object.
    return dynamic_cast<const Document *>(this);
}

bool DocumentNameHolder::holdsFile(const QString &path) const
{
    // The registry's answer: where two documents hold one file, the first opened has it.
    const Document *self = document();
    return self && DocumentRegistry::instance()->find(path) == self;
}

QString DocumentNameHolder::holderName(const QString &) const
{
    const Document *self = document();
    return self ? QStringLiteral("%1 \"%2\"").arg(self->kind(), self->displayName()) : QString();
}

QStringList DocumentNameHolder::unsavedFiles() const
{
    QStringList files;
    const Document *self = document();
    if (!self || !self->isModified())
        return files;
    for (const Document::File &file : self->files())
        files << file.path;
    return files;
}
