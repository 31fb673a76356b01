#pragma once

#include "messagedocument.h"
#include "ruravor.pb.h"

// A character sheet (its statistics, behaviour and looks) that character instances name.
class CharacterSheetDocument : public TypedMessageDocument<ruravor::Character>
{
    Q_OBJECT

public:
    explicit CharacterSheetDocument(QObject *parent = nullptr);

    static const QString Kind;
};
