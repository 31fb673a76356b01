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
