/*
 * Gives equipment sheets their kind, their save plan and their way of writing, on top of the typed
 * message document.
 */
#include "equipmentsheetdocument.h"

#include "characterfileplan.h"

const QString EquipmentSheetDocument::Kind = QStringLiteral("Equipment Sheet");

EquipmentSheetDocument::EquipmentSheetDocument(QObject *parent)
    : TypedMessageDocument<ruravor::EquipmentSheet>(Kind, parent)
{
}

SavePlan EquipmentSheetDocument::planSave(const SavePlan::Pack &pack, const QString &asked) const
{
    // The base plan comes first: PlanSheetSave takes it by pointer, already filled, with the
    // sheet's ending.
    SavePlan plan = TypedMessageDocument<ruravor::EquipmentSheet>::planSave(pack, asked);
    PlanSheetSave(&plan, *this, ".eq_sht");
    return plan;
}

void EquipmentSheetDocument::write(const QString &mainPath, DocumentFileWriter &writer)
{
    WriteInFormOfFile(writer, mainPath, content());
}
