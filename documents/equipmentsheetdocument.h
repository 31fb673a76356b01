#pragma once

#include "messagedocument.h"
#include "ruravor.pb.h"

// An equipment sheet: a list of equipment that character instances carry.
class EquipmentSheetDocument : public TypedMessageDocument<ruravor::EquipmentSheet>
{
    Q_OBJECT

public:
    explicit EquipmentSheetDocument(QObject *parent = nullptr);

    static const QString Kind;
};
