#pragma once

#include <QIcon>
#include <QMap>
#include <QStandardItemModel>
#include <QString>

// The image picker's list: each row keeps its image's path as its decoration, and the icon
// is read from it, at icon size, the first time the view asks.
class ImageListViewModel : public QStandardItemModel
{
    Q_OBJECT

public:
    static constexpr int IconExtent = 72;

    explicit ImageListViewModel(QObject *parent = nullptr);
    ~ImageListViewModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QIcon getIcon(const QString &path) const;

    // An image's size, scaled so that its longer side is the icon's.
    static QSize iconSizeFor(const QSize &imageSize);
    // The bytes of an image file, also inside a zipped pack; empty when it cannot be read.
    static QByteArray readImageBytes(const QString &path);

private:
    mutable QMap<QString, QIcon> iconCache;
};
