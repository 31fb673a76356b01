/*
 * Completes a save plan whose target is already set: it settles the pack, the wording of the
 * overwrite question and the conflicts to ask about. Instance documents call PlanCharacterFileSave
 * directly, sheets through PlanSheetSave. WriteInFormOfFile serves the later write.
 */
#include "characterfileplan.h"

#include "contentfile.h"
#include "contentindex.h"
#include "document.h"
#include "documentfilewriter.h"
#include "fileoperations.h"

#include <QCoreApplication>
#include <QFileInfo>

void PlanCharacterFileSave(SavePlan *plan, const Document &document,
                           const google::protobuf::Descriptor *type, const char *typeSuffix,
                           const QString &what, const QString &replaceTitle)
{
    // An actor's character has no file: the controller says so.
    if (plan->target.isEmpty() || plan->target == QLatin1String("."))
        return;
    const QString fileName = QFileInfo(plan->target).fileName();
    QString name = fileName;
    // With the type suffix ".ch_sht", "guard.ch_sht.txt" first loses ".txt" and then ".ch_sht", so
    // the question speaks of "guard".
    for (const QLatin1String form : { QLatin1String(".txt"), QLatin1String(".bytes") }) {
        if (name.endsWith(form)) {
            name.chop(form.size());
            break;
        }
    }
    if (name.endsWith(QLatin1String(typeSuffix)))
        name.chop(qsizetype(qstrlen(typeSuffix)));
    // The pack holding the target replaces the one planned before. This has to precede the
    // filtering below, which compares and keeps by packId.
    const QString packOfTarget = ContentIndex::packOfPath(plan->target);
    if (!packOfTarget.isEmpty())
        plan->packId = packOfTarget;
    const QString opened = document.filePath();
    const bool own = !document.neverSaved() && !opened.isEmpty()
        && (plan->target == opened || IsSameFile(plan->target, opened));
    plan->what = what.arg(name);
    plan->replaceTitle = replaceTitle;
    plan->conflicts = ContentIndex::instance()->conflictsForWrite(
        plan->target, type, ContentIndex::identifierOf(fileName), own ? opened : QString());
    // A document of pack A written into pack B keeps only B's conflicts. A new name within the
    // same pack keeps them all.
    if (own || (!document.packId().isEmpty() && document.packId() != plan->packId))
        plan->keepConflictsOfPack(plan->packId);
}

void PlanSheetSave(SavePlan *plan, const Document &sheet, const char *typeSuffix)
{
    PlanCharacterFileSave(
        plan, sheet, nullptr, typeSuffix,
        QCoreApplication::translate("CharacterFiles", "the %1 \"%2\"").arg(sheet.kind()),
        QCoreApplication::translate("CharacterFiles", "Overwrite Existing File"));
}

void WriteInFormOfFile(DocumentFileWriter &writer, const QString &path,
                       const google::protobuf::Message &content)
{
    writer.add(path, content, !path.endsWith(DataFileExtension(true)));
}
