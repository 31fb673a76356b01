#pragma once

// What the content-file loader targets share: a scratch folder and the message type of an
// input. An input starts with a line naming its file as a pack would ("dockside.qvt.txt"),
// which picks the type as the editor picks it; a name of no known type picks one by its
// first byte.
#include "fileoperations.h"
#include "fuzzsupport.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"

#include <QByteArray>
#include <QList>

struct LoaderFuzzWorkspace
{
    explicit LoaderFuzzWorkspace(const QString &name)
        : dir(name)
    {
        for (const ProjectFileIndex::FileType &row : ProjectFileIndex::instance()->fileTypeTable())
            types.append(row.type);
        types.append(ruravor::StringList::descriptor());
        types.append(ruravor::TsCall::descriptor()); // the deepest nesting of the schema
    }

    // Splits the input into its file name and contents, and gives the type they stand for.
    const google::protobuf::Descriptor *read(const uint8_t *data, size_t size, QString *fileName,
                                             QByteArray *contents) const
    {
        const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
        const qsizetype newline = input.indexOf('\n');
        *fileName = QString::fromUtf8(newline < 0 ? input : input.left(newline));
        *contents = newline < 0 ? QByteArray() : input.mid(newline + 1);
        if (const google::protobuf::Descriptor *type =
                ProjectFileIndex::instance()->getFileType(WithoutContentFileExtensions(*fileName)))
            return type;
        return types.at((size ? data[0] : 0) % types.size());
    }

    FuzzScratch dir;
    QList<const google::protobuf::Descriptor *> types;
};
