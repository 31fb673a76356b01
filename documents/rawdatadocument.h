#pragma once

#include "messagedocument.h"

#include <memory>

namespace google::protobuf {
class Descriptor;
} // namespace google::protobuf

// A content file of any message type as the Raw Data Editor's table shows it, one row each:
// every cell edit is one step of the file's own history, with its stamp and recovery copy.
// Written in the form its file name says, to its own file only.
class RawDataDocument : public MessageDocument
{
    Q_OBJECT

public:
    explicit RawDataDocument(const google::protobuf::Descriptor *type, QObject *parent = nullptr);

    // The kind's name, as copies record it.
    static QString kindName();
    // A document of the type a copy's first part holds; null for a type the schema lacks.
    static std::unique_ptr<RawDataDocument> forTypeName(const QString &typeName);

    // Back to its own file in its own pack; a row of a pack that is no longer the active one is
    // refused, as the table can no longer show it.
    SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const override;

protected:
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
};
