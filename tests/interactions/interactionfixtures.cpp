#include "interactionfixtures.h"

#include "ruravor.pb.h"
#include "standardfolders.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QSettings>

QByteArray smallPng()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(QColor(40, 90, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void writeEditorSettings(const QStringList &directories)
{
    const QString path = DuskwirelDocumentsPath() + QStringLiteral("/DuskwirelEditor.ini");
    QFile::remove(path);
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("options"));
    settings.setValue(QStringLiteral("firstStartup"), false);
    settings.beginWriteArray(QStringLiteral("workingContentDirectories"), int(directories.size()));
    for (int i = 0; i < directories.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), directories.at(i));
    }
    settings.endArray();
    settings.endGroup();
}

PopupStep::PopupStep(std::function<void(QMenu *)> action)
    : m_action(std::move(action))
{
    m_clock.start();
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            if (m_clock.elapsed() > 5000)
                m_timer.stop();
            return;
        }
        m_timer.stop();
        m_done = true;
        m_action(menu);
        if (QApplication::activePopupWidget() == menu)
            menu->close();
    });
    m_timer.start();
}
