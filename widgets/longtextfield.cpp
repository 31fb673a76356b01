#include "longtextfield.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Whatever the screen, no more than this is laid out: an unbroken line costs more than
// linear time to lay out, and this many take a blink. It is about a full-screen field's worth.
constexpr qsizetype MostShown = 20000;
// Whatever the font, a field shows a few lines of text.
constexpr qsizetype LeastShown = 2000;

} // namespace

LongTextField::LongTextField(QTextEdit *field)
    : textEdit(field)
    , field(field)
{
}

LongTextField::LongTextField(QPlainTextEdit *field)
    : plainTextEdit(field)
    , field(field)
{
}

qsizetype LongTextField::shownLength(const QWidget *field)
{
    const QScreen *screen = field ? field->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->geometry().size() : QSize(1920, 1080);
    const QFontMetrics metrics(field ? field->font() : QGuiApplication::font());
    // Narrow letters fill a line with the most characters.
    const qsizetype columns =
        area.width() / std::max(1, metrics.horizontalAdvance(QLatin1Char('i')));
    const qsizetype rows = area.height() / std::max(1, metrics.lineSpacing());
    return std::clamp(columns * rows, LeastShown, MostShown);
}

void LongTextField::show(const QString &text)
{
    if (!field)
        return;
    stored = text;
    // The field's own signals, sent while it is filled, read the stored text.
    showing = true;
    qsizetype length = shownLength(field);
    shownInPart = stored.size() > length;
    if (shownInPart) {
        // A surrogate pair stays whole.
        if (stored.at(length - 1).isHighSurrogate())
            --length;
        setFieldText(stored.left(length));
        const QLocale locale;
        showNote(tr("Shown in part: the first %1 of %2 characters. The text is kept as stored "
                    "unless you edit it; an edit keeps only what is shown.")
                     .arg(locale.toString(length), locale.toString(stored.size())));
    } else {
        setFieldText(stored);
        showNote(QString());
    }
    // What the field gives back for what it was given (it turns line separators into breaks).
    shown = fieldText();
    showing = false;
}

QString LongTextField::text() const
{
    if (showing)
        return stored;
    const QString now = fieldText();
    return now == shown ? stored : now;
}

QString LongTextField::fieldText() const
{
    if (textEdit)
        return textEdit->toPlainText();
    if (plainTextEdit)
        return plainTextEdit->toPlainText();
    return QString();
}

void LongTextField::setFieldText(const QString &text)
{
    if (textEdit)
        textEdit->setPlainText(text);
    else if (plainTextEdit)
        plainTextEdit->setPlainText(text);
}

void LongTextField::showNote(const QString &text)
{
    field->setToolTip(text);
    if (text.isEmpty()) {
        if (noteLabel)
            noteLabel->hide();
        return;
    }
    if (!noteLabel) {
        // The field and its note share the field's place in its layout.
        QWidget *parent = field->parentWidget();
        const bool hidden = field->isHidden();
        auto *holder = new QWidget;
        QLayoutItem *replaced = nullptr;
        if (parent && parent->layout())
            replaced = parent->layout()->replaceWidget(field, holder);
        auto *splitter = qobject_cast<QSplitter *>(parent);
        if (!replaced && splitter)
            splitter->replaceWidget(splitter->indexOf(field), holder);
        if (!replaced && !splitter) {
            // Nowhere to put a note: the tooltip says it.
            delete holder;
            return;
        }
        delete replaced;
        holder->setSizePolicy(field->sizePolicy());
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        layout->addWidget(field);
        noteLabel = new QLabel;
        noteLabel->setObjectName(QStringLiteral("longTextNote"));
        noteLabel->setWordWrap(true);
        layout->addWidget(noteLabel);
        // A widget given a new parent is hidden until shown again.
        field->setVisible(true);
        holder->setVisible(!hidden);
    }
    noteLabel->setText(text);
    noteLabel->show();
}
