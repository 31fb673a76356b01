#pragma once

#include "messagedocument.h"
#include "ruravor.pb.h"

// An equipment sheet: a list of equipment that character instances carry.
class EquipmentSheetDocument : public TypedMessageDocument<ruravor::EquipmentSheet>
{
    Q_OBJECT

public:
    explicit EquipmentSheetDocument(QObject *parent = nullptr);

    // Saved where its editor placed it (a name typed anew), asking about what it replaces.
    SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const override;

    static const QString Kind;

protected:
    // The form follows the file's ending, whichever pack the sheet came from.
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
};
