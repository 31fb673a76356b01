#include "charactersheetdocument.h"

const QString CharacterSheetDocument::Kind = QStringLiteral("Character Sheet");

CharacterSheetDocument::CharacterSheetDocument(QObject *parent)
    : TypedMessageDocument<ruravor::Character>(Kind, parent)
{
}
