/*
 * Supplies file names and lazily made icons for a list of images, whether the files lie loose or
 * inside an archive. data() passes the path stored in a row to getIcon(), which decodes the image
 * at icon size and keeps the result for the life of the model.
 */
#include "imagelistviewmodel.h"

#include "contentpackregistry.h"
#include "fileoperations.h"
#include "zip/unzip.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

ImageListViewModel::ImageListViewModel(QObject *parent)
    : QStandardItemModel(parent)
{
}

ImageListViewModel::~ImageListViewModel() = default;

QVariant ImageListViewModel::data(const QModelIndex &index, int role) const
{
    const QStandardItem *item = index.isValid() ? itemFromIndex(index) : nullptr;
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::DecorationRole:
        return getIcon(item->data(Qt::DecorationRole).toString());
    case Qt::DisplayRole:
        return item->data(Qt::DisplayRole);
    default:
        // Other roles stay hidden from the view; the record that PickerItems stores is read from
        // the item directly.
        return QVariant();
    }
}

QSize ImageListViewModel::iconSizeFor(const QSize &imageSize)
{
    const int w = imageSize.width();
    const int h = imageSize.height();
    if (w <= 0 || h <= 0)
        return QSize();
    // A 144 by 36 image gives 72 by 18. The short side is cut to a whole number, so 1000 by 5
    // gives height 0, and getIcon() then makes no icon.
    if (h < w)
        return QSize(IconExtent, int(float(h) / float(w) * IconExtent));
    return QSize(int(float(w) / float(h) * IconExtent), IconExtent);
}

QByteArray ImageListViewModel::readImageBytes(const QString &path)
{
    QString archive;
    QString entry;
    if (!LiesInsideArchive(path, &archive, &entry)) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A zipped pack's image is read through the registry's open reader of that archive.
    const ContentPackRegistryTable *registry = ContentPackRegistry();
    for (const ContentPackLocation &location : *registry) {
        if (location.zip && location.rootPath == archive)
            return ReadFile(location.zip, entry);
    }
    // No registered pack has this archive open, so it is opened just for this read.
    UnZip reader;
    if (reader.openArchive(archive) != UnZip::Ok)
        return QByteArray();
    return ReadFile(&reader, entry);
}

QIcon ImageListViewModel::getIcon(const QString &path) const
{
    const auto cached = iconCache.constFind(path);
    if (cached != iconCache.constEnd())
        return cached.value();

    // Declared before the reader, so that the buffer and its bytes outlive it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageReader reader;
    if (LiesInsideArchive(path)) {
        bytes = readImageBytes(path);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    } else {
        reader.setFileName(path);
    }
    QIcon icon;
    const QSize scaled = iconSizeFor(reader.size());
    if (!scaled.isEmpty()) {
        // Set before reading, so that the image comes out at icon size.
        reader.setScaledSize(scaled);
        const QPixmap pixmap = QPixmap::fromImageReader(&reader);
        if (!pixmap.isNull())
            icon = QIcon(pixmap);
    }
    // An empty icon is stored too, so an unreadable image is not tried again at each repaint.
    iconCache.insert(path, icon);
    return icon;
}
