#include "contentpackoutputname.h"

#include <QDir>

namespace {

bool isPlainComponent(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0));
}

} // namespace

QString ContentPackOutputName(const QString &rootPath, const QString &packId)
{
    // An empty path or the root would name the working folder or nothing at all.
    const QString folderName = rootPath.isEmpty() ? QString() : QDir(rootPath).dirName();
    if (!isPlainComponent(folderName))
        return QString();
    const QString name = folderName.contains(packId, Qt::CaseSensitive)
        ? folderName
        : packId + QLatin1Char('-') + folderName;
    return isPlainComponent(name) ? name : QString();
}

QString ContentPackArchiveName(const QString &packName, const QString &fallback)
{
    QString name;
    for (const QChar c : packName.simplified()) {
        const bool unsafe = c.category() == QChar::Other_Control
            || QStringLiteral("/\\:*?\"<>|").contains(c);
        name += unsafe ? QLatin1Char('_') : c;
    }
    // A leading dot would hide the file, a trailing one is dropped by some systems.
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    if (QString(name).remove(QLatin1Char('_')).isEmpty())
        return fallback;
    return name;
}
