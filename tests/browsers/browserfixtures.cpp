/*
 * Builds three small content packs in a temporary folder and opens them in a real main window. The
 * constructor writes the project files and the archive, callers add definitions with writeActive
 * or writeBinary, and openWindow writes fresh settings before it creates the window. The temporary
 * folder belongs to the BrowserPacks object, so that object has to outlive the window it opened.
 */
#include "browserfixtures.h"

#include "mainwindow.h"
#include "ruravor.pb.h"
#include "standardfolders.h"
#include "testfiles.h"
#include "zip/zip.h"

#include <google/protobuf/text_format.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QSettings>

const QString BrowserPacks::ActiveId = QStringLiteral("harbour01");
const QString BrowserPacks::BinaryId = QStringLiteral("basebin01");
const QString BrowserPacks::ZippedId = QStringLiteral("zipped001");

QImage testImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 60, 30));
    return image;
}

QByteArray pngOf(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    testImage(width, height).save(&buffer, "PNG");
    return bytes;
}

BrowserPacks::BrowserPacks(const QString &activeFolder)
    : m_activeFolder(activeFolder)
{
    // The active pack names the other two by id as its dependencies, so opening it alone also
    // brings their assets into the library.
    writeFile(activeRoot() + "/project.cpack.txt",
              textOf(packProject(ActiveId, QStringLiteral("Harbour"), { BinaryId, ZippedId })));
    writeFile(binaryRoot() + "/project.cpack.bytes",
              binaryOf(packProject(BinaryId, QStringLiteral("Base Bin"))));

    ruravor::PropDef barrel;
    barrel.set_ui_name("Barrel");
    barrel.add_views()->mutable_texture()->set_filename("zbarrel.png");
    writeArchive(zipRoot(),
                 { { "Zipped/project.cpack.bytes",
                     binaryOf(packProject(ZippedId, QStringLiteral("Zipped"))) },
                   { "Zipped/data/props/zbarrel.pb.bytes", binaryOf(barrel) },
                   { "Zipped/art/icons/zdoor.png", pngOf(40, 20) } });
}

void BrowserPacks::writeActive(const QString &relative, const google::protobuf::Message &message)
{
    writeFile(activeRoot() + '/' + relative, textOf(message));
}

void BrowserPacks::writeBinary(const QString &relative, const google::protobuf::Message &message)
{
    writeFile(binaryRoot() + '/' + relative, binaryOf(message));
}

std::unique_ptr<MainWindow> BrowserPacks::openWindow()
{
    const QString settingsPath = DuskwirelDocumentsPath() + QStringLiteral("/DuskwirelEditor.ini");
    // Starts from no file at all, so no key set through an earlier window carries over.
    QFile::remove(settingsPath);
    {
        // The inner scope ends this object's life, which writes its values to the ini file before
        // MainWindow is constructed.
        QSettings settings(settingsPath, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("options"));
        settings.setValue(QStringLiteral("firstStartup"), false);
        // With the default active folder both entries are the same packs folder; for an active
        // folder such as other/Harbour the second entry would be other.
        const QStringList directories = { path(QStringLiteral("packs")),
                                          QFileInfo(activeRoot()).path() };
        settings.beginWriteArray(QStringLiteral("workingContentDirectories"),
                                 int(directories.size()));
        for (int i = 0; i < directories.size(); ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("path"), directories.at(i));
        }
        settings.endArray();
        settings.endGroup();
    }
    auto window = std::make_unique<MainWindow>(QString());
    window->openContentPack(activeRoot(), false);
    return window;
}
