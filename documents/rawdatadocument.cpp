/*
 * Holds one message whose type is known only at run time and writes it out as it stands, without
 * filling in or checking fields. planSave() settles the target and the pack, and write() puts the
 * message there.
 */
#include "rawdatadocument.h"

#include "documentfilewriter.h"
#include "schemapool.h"

#include <google/protobuf/descriptor.h>

#include <QCoreApplication>
#include <QDir>

RawDataDocument::RawDataDocument(const google::protobuf::Descriptor *type, QObject *parent)
    : MessageDocument(kindName(), type, parent)
{
}

QString RawDataDocument::kindName()
{
    return QCoreApplication::translate("RawDataDocument", "Raw Data");
}

std::unique_ptr<RawDataDocument> RawDataDocument::forTypeName(const QString &typeName)
{
    // The lookup needs the full name with its package, such as "ruravor.ItemDef".
    const google::protobuf::Descriptor *type =
        SchemaPool()->FindMessageTypeByName(typeName.toStdString());
    return type ? std::make_unique<RawDataDocument>(type) : nullptr;
}

SavePlan RawDataDocument::planSave(const SavePlan::Pack &pack, const QString &asked) const
{
    SavePlan plan;
    // A path asked for wins over the document's own.
    plan.target = QDir::cleanPath(asked.isEmpty() ? filePath() : asked);
    plan.packId = packId().isEmpty() ? pack.id : packId();
    plan.what = tr("the file \"%1\"").arg(displayName());
    // A document without a pack is not refused; it takes the given pack's id above.
    if (!packId().isEmpty() && packId() != pack.id) {
        plan.refusalTitle = tr("Save");
        plan.refusal = tr("Nothing was saved: \"%1\" belongs to a Content Pack that is no longer "
                          "the active Content Pack.")
                           .arg(displayName());
    }
    return plan;
}

void RawDataDocument::write(const QString &mainPath, DocumentFileWriter &writer)
{
    // The last argument asks for text: true for every name that does not end in ".bytes", in
    // exactly that letter case.
    writer.add(mainPath, message(), !mainPath.endsWith(QLatin1String(".bytes")));
}
