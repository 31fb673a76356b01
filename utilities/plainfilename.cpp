/*
 * Judges a name by its characters alone, without looking at the disk.
 */
#include "plainfilename.h"

bool IsPlainFileName(const QString &name)
{
    // ".." is refused anywhere, even in "a..b".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
