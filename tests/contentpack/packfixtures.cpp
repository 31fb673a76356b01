/*
 * Writes pack files for the tests, registers packs and clears the shared state afterwards. The
 * writers build their bytes in memory and leave folders and failure reports to writeFile.
 * Registered packs outlive the call that added them, so tests that must not see each other's packs
 * need resetFileServices between them.
 */
#include "packfixtures.h"

#include "contentpackregistry.h"
#include "imagecache.h"
#include "projectfileindex.h"
#include "testfiles.h"
#include "zip/unzip.h"
#include "zip/zip.h"

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPixmapCache>

bool writeMessage(const QString &path, const google::protobuf::Message &message, bool binary)
{
    std::string bytes;
    // The partial form lets a message without its required fields be written.
    if (binary)
        message.SerializePartialToString(&bytes);
    else
        google::protobuf::TextFormat::PrintToString(message, &bytes);
    return writeFile(path, QByteArray::fromStdString(bytes));
}

bool writeImage(const QString &path, const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return writeFile(path, bytes);
}

void registerFolderPack(const QString &id, const QString &root, bool binary)
{
    // A folder pack is read from disk, so it passes no reader.
    RegisterContentPack(ContentPackRegistry(), id, id + QStringLiteral(" Pack"),
                        root + QStringLiteral("/project.cpack.txt"), root, QString(), binary, false,
                        nullptr);
}

bool registerArchivePack(const QString &id, const QString &archivePath)
{
    // The reader is deleted here only when the archive does not open; otherwise it goes along with
    // the registration and must stay alive.
    auto *reader = new UnZip;
    if (reader->openArchive(archivePath) != UnZip::Ok) {
        delete reader;
        return false;
    }
    RegisterContentPack(ContentPackRegistry(), id, id + QStringLiteral(" Pack"), QString(),
                        archivePath, QString(), true, true, reader);
    return true;
}

void resetFileServices()
{
    ClearContentPackRegistry(ContentPackRegistry());
    ProjectFileIndex::instance()->clearFiles();
    ClearImageCaches();
    QPixmapCache::clear();
}
