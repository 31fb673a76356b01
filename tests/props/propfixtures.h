#pragma once

#include "testfiles.h"

#include <functional>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

namespace google::protobuf {
class Message;
}
namespace ruravor {
class PropDef;
}

class MainWindow;
class QColor;
class QtVariantProperty;
class QWidget;

// Content packs the prop tests open in the real main window, below one work folder:
// - "workshop01" (Workshop), the active text pack, depending on the two below;
// - "stock01" (Stock), a read-only text pack;
// - "binary01" (Binary), a binary pack.
class PropPacks
{
public:
    static const QString ActiveId;
    static const QString ReadOnlyId;
    static const QString BinaryId;

    // The active pack lies in "packs/" + activeFolder.
    explicit PropPacks(const QString &activeFolder = QStringLiteral("Workshop"));

    QString path(const QString &relative) const { return m_dir.path() + '/' + relative; }
    QString activeRoot() const { return path(QStringLiteral("packs/") + m_activeFolder); }
    QString readOnlyRoot() const { return path(QStringLiteral("packs/Stock")); }
    QString binaryRoot() const { return path(QStringLiteral("packs/Binary")); }

    // Writes a message below a pack's root, as text or (binary pack) binary.
    void writeActive(const QString &relative, const google::protobuf::Message &message);
    void writeReadOnly(const QString &relative, const google::protobuf::Message &message);
    void writeBinary(const QString &relative, const google::protobuf::Message &message);
    // Writes a PNG below a folder.
    static void writeImage(const QString &path, const QImage &image);

    // Writes the settings and opens the active pack in a new window.
    std::unique_ptr<MainWindow> openWindow();

private:
    QTemporaryDir m_dir;
    QString m_activeFolder;
};

// An image with an opaque rectangle in a transparent margin.
QImage spriteImage(int width, int height, int margin = 4);

// A prop definition with one view per named image (orientations 0, 1, ... in order).
ruravor::PropDef propWithViews(const QString &name, const QStringList &images);

// A box of one tile each way, as drawn by an artist.
QImage boxSprite(const QColor &color);
// A box of two tiles each way and one high.
QImage wideBoxSprite(const QColor &color);
// The active pack's big crate ("ts_crate_big") and its image: two views of that image, the
// second flipped, each two tiles each way with a flag in each cell.
void writeBigCrate(PropPacks &packs);

template<typename Message> Message parsed(const QByteArray &text)
{
    Message message;
    google::protobuf::TextFormat::Parser parser;
    parser.ParseFromString(text.toStdString(), &message);
    return message;
}

// The prop editor's sheets, as the user works them.
QtVariantProperty *rowOf(QWidget *editor, const char *sheet, const QString &name);
void typeInto(QWidget *editor, const char *sheet, const QString &name, const QString &text);
// Answers the Add Property dialog with a name and a type.
std::function<void(QWidget *)> addPropertyNamed(const QString &name, const QString &type);
void clickOk(QWidget *editor);

// Acts on the next modal windows as soon as they show, one action each, in order, from inside
// their event loops (nested ones too). Kept apart from DialogScript: a step here starts drivers of
// its own for the boxes its dialog opens, which DialogScript would reject as beyond its script. A
// window an action leaves open is closed after ten seconds, so a test fails instead of hanging.
// Stops when it goes out of scope.
class ModalSteps
{
public:
    explicit ModalSteps(QList<std::function<void(QWidget *)>> actions);
    // Whether every action found its window.
    bool done() const { return m_actions.isEmpty(); }

private:
    void poll();

    QList<std::function<void(QWidget *)>> m_actions;
    QPointer<QWidget> m_last;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// The text of a message box; the box is closed with the button of that text, or Escape, since
// ModalSteps closes nothing it has answered.
std::function<void(QWidget *)> answerBox(QString *text, const QString &button = QString());
