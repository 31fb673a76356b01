/*
 * Remembers a parent widget for dialogs, keeps windows within their screens and orders how they
 * close. Saving writes a window's screen index and geometry to a settings group; restoring turns
 * the index back into an available area and fits the rectangle into it before applying it. Two
 * event filters handle what depends on timing: one on the application resizes oversized windows at
 * their Show event, the other holds up a window's Close event until an editor has closed.
 */
#include "windowhelpers.h"

#include <google/protobuf/stubs/common.h>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>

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
    // With no screen at all, the empty rectangle makes fittedInto leave the geometry alone.
    return screen ? screen->availableGeometry() : QRect();
}

// The rectangle moved and shrunk as little as it takes to lie inside the area.
QRect fittedInto(QRect r, const QRect &a)
{
    if (a.isEmpty() || a.contains(r))
        return r;
    // Shrinking comes first, so that no move below pushes the opposite edge out. In an area 1000
    // wide from x 0, a window 400 wide at x 800 ends at 1199; moving its right edge to 999 puts it
    // at x 600.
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
    return r;
}

// Its filter returns false on every path, so the window still receives its Show event after being
// resized.
class WindowFitter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        const Qt::WindowType type = window->windowType();
        if (!window->isWindow() || type == Qt::Popup || type == Qt::ToolTip
            || type == Qt::SplashScreen)
            return false;
        QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return false;
        // The frame, where the platform already knows it, must fit too.
        const QMargins frame =
            window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
        // geometry() leaves the frame out, so the area gives up that room: 1040 high less a 30
        // high title bar leaves 1010.
        const QRect area = screen->availableGeometry().marginsRemoved(frame);
        const QRect r = window->geometry();
        if (r.width() <= area.width() && r.height() <= area.height())
            return false;
        // A window that cannot shrink that far keeps its smallest size.
        QRect fitted = fittedInto(r, area);
        // setSize holds the top-left corner, so what exceeds the area runs over the right or
        // bottom edge.
        fitted.setSize(fitted.size().expandedTo(window->minimumSize()));
        window->setGeometry(fitted);
        return false;
    }
};

// Becomes null by itself when the widget is destroyed, so DialogParent never returns a dangling
// pointer.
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
    // A missing key reads as -1, which is also what indexOf saves for an unlisted screen;
    // availableArea then tries the window's own screen.
    const int screenNumber = settings.value(ScreenKey, -1).toInt();
    const QRect a = availableArea(screenNumber, window);

    window->setGeometry(fittedInto(r, a));
    return true;
}

void FitWindowsToScreen()
{
    // Repeated calls install no second filter, and the pointer clears when the application deletes
    // its child.
    static QPointer<WindowFitter> fitter;
    if (!fitter && qApp) {
        fitter = new WindowFitter(qApp);
        qApp->installEventFilter(fitter);
    }
}

namespace {

class EditorClosesFirst : public QObject
{
public:
    EditorClosesFirst(QWidget *editor, std::function<bool()> ask)
        : QObject(editor)
        , m_editor(editor)
        , m_ask(std::move(ask))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The order matters: a hidden editor is skipped, a refusal from ask leaves the editor
        // open, and only then is it told to close. Either refusal ignores the event and stops it
        // here, so the window's own close handling never runs.
        if (event->type() == QEvent::Close && m_editor->isVisible()
            && ((m_ask && !m_ask()) || !m_editor->close())) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The filter is the editor's child: it goes with the editor.
    QWidget *m_editor;
    std::function<bool()> m_ask;
};

} // namespace

void CloseBeforeWindow(QWidget *editor, QWidget *window, const std::function<bool()> &ask)
{
    // Close events go to the top-level window, so a nested widget may be passed too.
    if (editor && window)
        window->window()->installEventFilter(new EditorClosesFirst(editor, ask));
}

bool ConfirmDiscard(QWidget *parent)
{
    // Escape counts as Cancel, so dismissing the box returns false.
    return QMessageBox::warning(parent, QObject::tr("Confirm Discard"),
                                QObject::tr("Are you sure you want to discard changes?"),
                                QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Yes;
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
