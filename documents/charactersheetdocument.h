#pragma once

#include "messagedocument.h"
#include "ruravor.pb.h"

// A character sheet (its statistics, behaviour and looks) that character instances name.
class CharacterSheetDocument : public TypedMessageDocument<ruravor::Character>
{
    Q_OBJECT

public:
    explicit CharacterSheetDocument(QObject *parent = nullptr);

    // Saved where its editor placed it (a name typed anew), asking about what it replaces.
    SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const override;

    static const QString Kind;

protected:
    // The form follows the file's ending, whichever pack the sheet came from.
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
};
