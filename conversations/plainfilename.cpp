/*
 * Judges names by their characters alone, and compares two paths by asking the file system whether
 * they lead to one file.
 */
#include "plainfilename.h"

#include <QFile>

#include <filesystem>
#include <system_error>

bool IsPlainFileName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool IsSameFile(const QString &a, const QString &b)
{
    // The overload that takes an error code reports a missing file there instead of throwing, and
    // the result then becomes false.
    std::error_code error;
    const bool same = std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                                  std::filesystem::path(QFile::encodeName(b).toStdString()),
                                                  error);
    return !error && same;
}
