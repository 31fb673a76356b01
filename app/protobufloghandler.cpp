/*
 * Passes one library message through ever narrower outputs: debug output, then standard error,
 * then a modal box.
 */
#include "protobufloghandler.h"

#include "commandline.h"
#include "contentfile.h"

#include <cstdio>

#include <QApplication>
#include <QDebug>
#include <QMessageBox>

void ProtobufLogHandler(google::protobuf::LogLevel level, const char *filename, int line,
                        const std::string &message)
{
    Q_UNUSED(filename)
    Q_UNUSED(line)
    const QString text = QStringLiteral("ERROR: Protobuf Error in file %1:\n\n%2")
                             .arg(GetCurrentFile(), QString::fromUtf8(message.c_str()));
    qDebug().noquote() << text;
    // The library's levels rise in severity, so errors and fatal messages go on from here while
    // information and warnings stop.
    if (level < google::protobuf::LOGLEVEL_ERROR)
        return;

    std::fprintf(stderr, "Duskwirel Editor Error: %s", text.toLocal8Bit().constData());
    // Flushed now because exec() below blocks until the user closes the box.
    std::fflush(stderr);
    // A box needs the widget application; a command-line action never shows one.
    if (CommandLineMode || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Duskwirel Editor Error"));
    box.setText(text);
    box.exec();
}
