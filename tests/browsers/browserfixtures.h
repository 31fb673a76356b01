#pragma once

#include "dialogscript.h"
#include "testfiles.h"

#include <functional>
#include <memory>

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

namespace google::protobuf {
class Message;
}

class MainWindow;
class QWidget;

// Content packs the dock and picker tests open in the real main window:
// - "harbour01" (Harbour), the active text pack, depending on the two below;
// - "basebin01" (Base Bin), a binary folder pack;
// - "zipped001" (Zipped), a binary pack in a zip archive.
class BrowserPacks
{
public:
    static const QString ActiveId;
    static const QString BinaryId;
    static const QString ZippedId;

    // activeFolder: where the active pack lives below the work folder.
    explicit BrowserPacks(const QString &activeFolder = QStringLiteral("packs/Harbour"));

    QString path(const QString &relative) const { return m_dir.path() + '/' + relative; }
    QString activeRoot() const { return path(m_activeFolder); }
    QString binaryRoot() const { return path(QStringLiteral("packs/Base")); }
    QString zipRoot() const { return path(QStringLiteral("packs/Zipped.zip")); }

    // Writes a file of the active pack (text) or the binary one below its root.
    void writeActive(const QString &relative, const google::protobuf::Message &message);
    void writeBinary(const QString &relative, const google::protobuf::Message &message);

    // Writes the settings and opens the active pack in a new window.
    std::unique_ptr<MainWindow> openWindow();

private:
    QTemporaryDir m_dir;
    QString m_activeFolder;
};

QImage testImage(int width, int height);
QByteArray pngOf(int width, int height);
