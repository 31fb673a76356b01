/*
 * Plans and writes the saving of a character sheet, leaving the conflict rules to PlanSheetSave
 * and the file's form to WriteInFormOfFile.
 */
#include "charactersheetdocument.h"

#include "characterfileplan.h"

const QString CharacterSheetDocument::Kind = QStringLiteral("Character Sheet");

CharacterSheetDocument::CharacterSheetDocument(QObject *parent)
    : TypedMessageDocument<ruravor::Character>(Kind, parent)
{
}

SavePlan CharacterSheetDocument::planSave(const SavePlan::Pack &pack, const QString &asked) const
{
    // PlanSheetSave works on the target found by the base class, so this call comes first.
    SavePlan plan = TypedMessageDocument<ruravor::Character>::planSave(pack, asked);
    PlanSheetSave(&plan, *this, ".ch_sht");
    return plan;
}

void CharacterSheetDocument::write(const QString &mainPath, DocumentFileWriter &writer)
{
    WriteInFormOfFile(writer, mainPath, content());
}
