/*
 * Small helpers behind a save plan: they turn an unusable identifier into a refusal text, narrow
 * the conflicts to one pack and test whether a file's folder lies under a pack.
 */
#include "saveplan.h"

#include "fileoperations.h"
#include "plainfilename.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFileInfo>

bool SavePlan::refuseUnplainIdentifier(const QString &identifier, const QString &kind)
{
    if (IsPlainFileName(identifier))
        return false;
    refusalTitle = QCoreApplication::translate("SavePlan", "Invalid %1 ID").arg(kind);
    // The two-argument arg fills all places in one pass, so an identifier that itself contains
    // "%2" is shown as typed.
    refusal = QCoreApplication::translate(
                  "SavePlan",
                  "\"%1\" cannot be used as a %2 id, since it names the %2's file. "
                  "Use a plain name without \"/\", \"\\\", \"..\", a leading \".\" "
                  "or control characters.")
                  .arg(identifier, kind.toLower());
    return true;
}

void SavePlan::keepConflictsOfPack(const QString &packId)
{
    conflicts.erase(std::remove_if(conflicts.begin(), conflicts.end(),
                                   [&packId](const ContentIndexEntry &other) {
                                       return other.packId != packId;
                                   }),
                    conflicts.end());
}

bool SavePlan::liesInPack(const QString &path, const QString &packPath)
{
    // An empty path, or a pack whose path resolves to nothing, counts as outside.
    const QString root = ResolvedPath(packPath);
    return !path.isEmpty() && !root.isEmpty()
        && PathLiesInside(ResolvedPath(QFileInfo(path).absolutePath()), root);
}
