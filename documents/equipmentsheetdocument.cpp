#include "equipmentsheetdocument.h"

const QString EquipmentSheetDocument::Kind = QStringLiteral("Equipment Sheet");

EquipmentSheetDocument::EquipmentSheetDocument(QObject *parent)
    : TypedMessageDocument<ruravor::EquipmentSheet>(Kind, parent)
{
}
