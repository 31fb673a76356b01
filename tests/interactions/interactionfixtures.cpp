#include "interactionfixtures.h"

#include "ruravor.pb.h"
#include "standardfolders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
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

ModalSteps::ModalSteps(QList<std::function<void(QWidget *)>> actions)
    : m_actions(std::move(actions))
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

void ModalSteps::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Progress of a long run is watched, never answered.
    if (!modal || modal == m_last || qobject_cast<QProgressDialog *>(modal))
        return;
    m_last = modal;
    if (m_actions.isEmpty()) {
        ++m_unexpected;
        qWarning() << "Unexpected window:" << modal->metaObject()->className()
                   << modal->windowTitle();
    } else {
        m_actions.takeFirst()(modal);
    }
    if (QApplication::activeModalWidget() == modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

std::function<void(QWidget *)> answerBox(SeenBox *seen, const QString &buttonText)
{
    return [seen, buttonText](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        seen->title = box->windowTitle();
        seen->text = box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (!buttonText.isEmpty() && button->text().remove(QLatin1Char('&')) == buttonText) {
                button->click();
                return;
            }
        }
    };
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
