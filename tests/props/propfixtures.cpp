/*
 * Builds the content packs, sprites and dialog drivers that the prop tests share. A PropPacks
 * object writes three project files into a temporary folder; a test then adds its props and
 * images, and openWindow writes the settings and opens the active pack in a main window. For modal
 * dialogs, a ModalSteps object must exist before the call that opens the dialog, since that call
 * does not return until the dialog closes. Its timer fires inside the dialog's event loop and
 * hands the window to the next action, such as one made by answerBox or addPropertyNamed.
 */
#include "propfixtures.h"

#include "dialogscript.h"
#include "mainwindow.h"
#include "propertyrows.h"
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"
#include "ruravor.pb.h"
#include "standardfolders.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTest>

const QString PropPacks::ActiveId = QStringLiteral("workshop01");
const QString PropPacks::ReadOnlyId = QStringLiteral("stock01");
const QString PropPacks::BinaryId = QStringLiteral("binary01");

PropPacks::PropPacks(const QString &activeFolder)
    : m_activeFolder(activeFolder)
{
    // activeRoot reads both m_dir and m_activeFolder, which are set up before the body runs. The
    // active project lists the other two as what it depends on.
    writeFile(activeRoot() + "/project.cpack.txt",
              textOf(packProject(ActiveId, QStringLiteral("Workshop"), { ReadOnlyId, BinaryId })));
    writeFile(readOnlyRoot() + "/project.cpack.txt",
              textOf(packProject(ReadOnlyId, QStringLiteral("Stock"), {}, true)));
    writeFile(binaryRoot() + "/project.cpack.bytes",
              binaryOf(packProject(BinaryId, QStringLiteral("Binary"))));
}

void PropPacks::writeActive(const QString &relative, const google::protobuf::Message &message)
{
    writeFile(activeRoot() + '/' + relative, textOf(message));
}

void PropPacks::writeReadOnly(const QString &relative, const google::protobuf::Message &message)
{
    writeFile(readOnlyRoot() + '/' + relative, textOf(message));
}

void PropPacks::writeBinary(const QString &relative, const google::protobuf::Message &message)
{
    writeFile(binaryRoot() + '/' + relative, binaryOf(message));
}

void PropPacks::writeImage(const QString &path, const QImage &image)
{
    // QImage::save does not create folders, so the image's folder is made first.
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, "PNG"))
        writeFile(path, QByteArray()); // fails the test with the path
}

std::unique_ptr<MainWindow> PropPacks::openWindow()
{
    const QString settingsPath = DuskwirelDocumentsPath() + QStringLiteral("/DuskwirelEditor.ini");
    // Removed first, so that no key of an earlier window survives beside those written below.
    QFile::remove(settingsPath);
    {
        // The inner block ends the QSettings object, which writes the file out before the window
        // is created.
        QSettings settings(settingsPath, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("options"));
        settings.setValue(QStringLiteral("firstStartup"), false);
        settings.beginWriteArray(QStringLiteral("workingContentDirectories"), 1);
        settings.setArrayIndex(0);
        // The working directory is the parent folder of all three packs.
        settings.setValue(QStringLiteral("path"), path(QStringLiteral("packs")));
        settings.endArray();
        settings.endGroup();
    }
    auto window = std::make_unique<MainWindow>(QString());
    window->openContentPack(activeRoot(), false);
    return window;
}

QImage spriteImage(int width, int height, int margin)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // With 60 x 50 pixels and a margin of 4, columns 4 to 55 and rows 4 to 45 are opaque: 52 x 42
    // pixels.
    for (int y = margin; y < height - margin; ++y)
        for (int x = margin; x < width - margin; ++x)
            image.setPixel(x, y, qRgba(120, 90, 60, 255));
    return image;
}

ruravor::PropDef propWithViews(const QString &name, const QStringList &images)
{
    ruravor::PropDef def;
    def.set_ui_name(name.toStdString());
    int orientation = 0;
    for (const QString &image : images) {
        ruravor::PropView *view = def.add_views();
        view->set_orientation(ruravor::Orientation(orientation++));
        view->mutable_texture()->set_filename(image.toStdString());
        // x and y stay at zero, so with width and height 1 the rectangle spans the whole image.
        ruravor::Rect *uv = view->mutable_texture()->mutable_uv_rect();
        uv->set_width(1);
        uv->set_height(1);
        ruravor::Dimension *bounds = view->mutable_render()->mutable_bounds();
        bounds->set_width(1);
        bounds->set_height(1);
        bounds->set_depth(1);
    }
    return def;
}

namespace {

QImage filledOutline(int width, int height, const QPolygon &outline, const QColor &color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Without a pen or antialiasing the shape has hard edges: a pixel is either transparent or the
    // full colour.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(outline);
    return image;
}

} // namespace

QImage boxSprite(const QColor &color)
{
    // The hexagon is centred on (50, 50) with slanted edges of 40 x 20 pixels and upright ones of
    // 40.
    return filledOutline(101, 101,
                         QPolygon({ QPoint(50, 10), QPoint(90, 30), QPoint(90, 70), QPoint(50, 90),
                                    QPoint(10, 70), QPoint(10, 30) }),
                         color);
}

QImage wideBoxSprite(const QColor &color)
{
    // Twice the tiles each way doubles the slanted edges to 80 x 40 pixels, while the upright
    // edges stay at 40, the same height.
    return filledOutline(181, 141,
                         QPolygon({ QPoint(90, 10), QPoint(170, 50), QPoint(170, 90),
                                    QPoint(90, 130), QPoint(10, 90), QPoint(10, 50) }),
                         color);
}

void writeBigCrate(PropPacks &packs)
{
    PropPacks::writeImage(packs.activeRoot() + "/art/ts/ts_crate_big_n.png",
                          boxSprite(Qt::darkYellow));
    ruravor::PropDef crate =
        propWithViews("Crate", { "ts/ts_crate_big_n.png", "ts/ts_crate_big_n.png" });
    // Index 1 exists because two image names were passed above.
    crate.mutable_views(1)->mutable_texture()->set_flip_horizontal(true);
    for (ruravor::PropView &view : *crate.mutable_views()) {
        view.mutable_grid_data()->set_width(2);
        view.mutable_grid_data()->set_depth(2);
        for (int flag : { 1, 2, 4, 8 })
            view.mutable_grid_data()->add_flagmap(flag);
    }
    packs.writeActive("data/props/ts_crate_big.pb.txt", crate);
}

QtVariantProperty *rowOf(QWidget *editor, const char *sheet, const QString &name)
{
    return propertyRow(editor, sheet, name);
}

void typeInto(QWidget *editor, const char *sheet, const QString &name, const QString &text)
{
    typeIntoRow(editor->findChild<QtTreePropertyBrowser *>(QLatin1String(sheet)),
                rowOf(editor, sheet, name), text);
}

std::function<void(QWidget *)> addPropertyNamed(const QString &name, const QString &type)
{
    // Name and type are captured by copy, as the action runs after this function has returned. OK
    // is clicked last, once both inputs are filled. A type missing from the list gives index -1,
    // which clears the selection.
    return [name, type](QWidget *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>("nameLineEdit"), name);
        auto *types = dialog->findChild<QComboBox *>("typeComboBox");
        types->setCurrentIndex(types->findText(type));
        dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    };
}

void clickOk(QWidget *editor)
{
    editor->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
}

ModalSteps::ModalSteps(QList<std::function<void(QWidget *)>> actions)
    : m_actions(std::move(actions))
{
    m_clock.start();
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

void ModalSteps::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A window gets one action at most, even if it stays open over many polls. m_last is a
    // QPointer, so it turns null when its window is deleted and a later window at the same address
    // still counts as new.
    if (modal && modal != m_last && !m_actions.isEmpty()) {
        m_last = modal;
        m_clock.restart();
        // Taken off the list before it runs, so whatever the action opens, the list no longer
        // holds it.
        const std::function<void(QWidget *)> action = m_actions.takeFirst();
        action(modal);
        // The action may have closed or deleted the window, so modal is not touched again.
        return;
    }
    // A window left open too long is closed, so the test goes on and fails.
    if (modal && m_clock.elapsed() > 10000) {
        // The ten seconds run from the start or the last action. Restarting here gives a window
        // that refuses to close another ten.
        m_clock.restart();
        modal->close();
    }
}

std::function<void(QWidget *)> answerBox(QString *text, const QString &button)
{
    return [text, button](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box) {
            // Some other kind of window is closed and the text stays as it was, so the caller's
            // comparison shows the mismatch.
            widget->close();
            return;
        }
        // A box that says more below its text, as the failed-save box does, is read whole.
        const QString more = box->informativeText();
        SeenBox seen;
        // Calls the overload that fills a SeenBox, which does the answering; a box still visible
        // afterwards gets Escape below. With more text the result is the main text, a line break
        // and then the extra text.
        answerBox(&seen, button)(box);
        if (text)
            *text = more.isEmpty() ? seen.text : seen.text + QLatin1Char('\n') + more;
        if (box->isVisible())
            QTest::keyClick(box, Qt::Key_Escape);
    };
}
