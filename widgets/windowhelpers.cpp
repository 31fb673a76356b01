#include "windowhelpers.h"

#include <google/protobuf/stubs/common.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {

const QLatin1String ScreenKey("screen");
const QLatin1String GeometryKey("geometry");

// The available area of the saved screen; a number that names no screen (gone, or never
// valid) falls back to the window's own screen, then the primary one.
QRect availableArea(int screenNumber, const QWidget *window)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *screen = nullptr;
    if (screenNumber >= 0 && screenNumber < screens.size())
        screen = screens.at(screenNumber);
    else if (screenNumber == -1)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QPointer<QWidget> g_dialogParent;

} // namespace

void SetDialogParent(QWidget *window)
{
    g_dialogParent = window;
}

QWidget *DialogParent()
{
    return g_dialogParent;
}

void SaveWindowGeometry(const QString &group, QWidget *window)
{
    QSettings settings;
    settings.beginGroup(group);
    settings.setValue(ScreenKey, QGuiApplication::screens().indexOf(window->screen()));
    settings.setValue(GeometryKey, window->geometry());
    settings.endGroup();
    settings.sync();
}

bool RestoreWindowGeometry(const QString &group, QWidget *window)
{
    QSettings settings;
    settings.beginGroup(group);
    if (!settings.contains(GeometryKey))
        return false;
    QRect r = settings.value(GeometryKey).toRect();
    const int screenNumber = settings.value(ScreenKey, -1).toInt();
    const QRect a = availableArea(screenNumber, window);

    if (!a.contains(r)) {
        if (r.width() > a.width())
            r.setWidth(a.width());
        if (r.height() > a.height())
            r.setHeight(a.height());
        if (r.right() > a.right())
            r.moveRight(a.right());
        if (r.bottom() > a.bottom())
            r.moveBottom(a.bottom());
        if (r.left() < a.left())
            r.moveLeft(a.left());
        if (r.top() < a.top())
            r.moveTop(a.top());
    }
    window->setGeometry(r);
    return true;
}

void ShowProtobufError(const google::protobuf::FatalException &exception, const QString &fileName)
{
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Duskwirel Editor Error"));
    box.setText(QStringLiteral("Error in file:") + fileName + QStringLiteral("!\n\n")
                + QFileInfo(QStringLiteral(__FILE__)).fileName() + QLatin1Char(':')
                + QString::number(__LINE__) + QStringLiteral("\n\n")
                + QString::fromLocal8Bit(exception.filename()) + QLatin1Char(':')
                + QString::number(exception.line()) + QLatin1Char('\n')
                + QString::fromUtf8(exception.message().c_str()));
    box.exec();
}
