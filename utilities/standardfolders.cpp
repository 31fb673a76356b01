/*
 * Works out the folders for user data, test builds, game assets, documents and content packs,
 * building the narrower paths from the wider ones through makeSubFolder. Apart from the active
 * pack's path, which is asked of the editor context on each call, a path is worked out once and
 * held in function-local statics. A separate done flag, not an empty path, marks that work as
 * finished, so a location that came out empty is not looked up again.
 */
#include "standardfolders.h"

#include "editorcontext.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QLatin1String ApplicationFolder("Duskwirel Editor");
const QLatin1String DataFolder("Duskwirel Cindermoor");

// A folder below a base getter's path; empty (and nothing made) while the base is empty, so
// that a missing location never turns into a folder at the file-system root.
QString makeSubFolder(const QString &base, const QString &name)
{
    if (base.isEmpty())
        return QString();
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + name);
    QDir().mkpath(path);
    return path;
}

} // namespace

QString UserDataPath()
{
    static bool done = false;
    static QString path;
    if (!done) {
        done = true;
        QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Where the platform's location contains the application name in this exact case, it is
        // swapped for the data name; a location without it stays unchanged.
        location.replace(ApplicationFolder, DataFolder, Qt::CaseSensitive);
        if (!location.isEmpty()) {
            path = QDir::cleanPath(location);
            QDir().mkpath(path);
        }
    }
    qDebug() << "UserDataPath:" << path;
    return path;
}

QString EditorDataTestPath()
{
    static bool done = false;
    static QString path;
    if (!done) {
        done = true;
        path = makeSubFolder(UserDataPath(), QStringLiteral("Editor Temp"));
    }
    qDebug() << "EditorDataTestPath:" << path;
    return path;
}

QString StreamingAssetsPath()
{
    static bool done = false;
    static QString path;
    if (!done) {
        done = true;
        path = QDir::currentPath() + QLatin1String("/Duskwirel_Data/StreamingAssets");
    }
    // Tested outside the done block, so the result turns from empty to the path once the folder
    // appears, and back if it goes.
    if (!QFileInfo(path).isDir())
        return QString();
    path = QDir::cleanPath(path);
    qDebug() << "StreamingAssetsPath:" << path;
    return path;
}

QString DuskwirelDocumentsPath()
{
    static bool done = false;
    static QString path;
    if (!done) {
        done = true;
        const QString location =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!location.isEmpty()) {
            QDir().mkpath(location);
            path = QDir::cleanPath(location);
            // A location such as /home/u/Dokumente becomes /home/u/Dokumente/Documents, while
            // /home/u/Documents is kept, so the data folder's parent is named Documents in both
            // cases.
            if (!path.endsWith(QLatin1String("/Documents"), Qt::CaseSensitive))
                path += QLatin1String("/Documents");
            path = makeSubFolder(path, DataFolder);
        }
    }
    qDebug() << "DuskwirelDocumentsPath:" << path;
    return path;
}

QString UserDataContentPackPath()
{
    static bool done = false;
    static QString path;
    if (!done) {
        done = true;
        path = makeSubFolder(UserDataPath(), QStringLiteral("ContentPacks"));
    }
    qDebug() << "UserDataContentPackPath:" << path;
    return path;
}

QString StreamingAssetsContentPackPath()
{
    static bool done = false;
    static QString path;
    if (!done) {
        done = true;
        // Decided once: a game folder that appears later is not picked up.
        path = makeSubFolder(StreamingAssetsPath(), QStringLiteral("ContentPacks"));
        // A missing asset folder gives an empty path, and done is already set, so later calls
        // return empty too.
        if (path.isEmpty())
            return path;
    }
    qDebug() << "StreamingAssetsContentPackPath:" << path;
    return path;
}

QString DuskwirelDocumentsContentPackPath()
{
    static bool done = false;
    static QString path;
    if (!done) {
        done = true;
        path = makeSubFolder(DuskwirelDocumentsPath(), QStringLiteral("ContentPacks"));
    }
    qDebug() << "DuskwirelDocumentsContentPackPath:" << path;
    return path;
}

QString ActiveContentPackPath()
{
    return EditorContext::instance()->activeProjectPath();
}
