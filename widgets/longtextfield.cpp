#include "longtextfield.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTextDocument>

namespace {

// Whatever the screen, no more than this is laid out: an unbroken line costs more than
// linear time to lay out, and this many take a blink. It is about a full-screen field's worth.
constexpr qsizetype MostShown = 20000;
// Whatever the font, a field shows a few lines of text.
constexpr qsizetype LeastShown = 2000;

bool isStoredLineEnd(const QString &text, qsizetype at, qsizetype end)
{
    return text.at(at) == QLatin1Char('\r') && at + 1 < end && text.at(at + 1) == QLatin1Char('\n');
}

} // namespace

LongTextField::LongTextField(QWidget *parent)
    : QPlainTextEdit(parent)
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

void LongTextField::setPlainText(const QString &text)
{
    stored = text;
    qsizetype length = shownLength(this);
    shownInPart = stored.size() > length;
    if (shownInPart) {
        // A surrogate pair stays whole.
        if (stored.at(length - 1).isHighSurrogate())
            --length;
    } else {
        length = stored.size();
    }
    shownEnd = length;
    // The editor's own signals, sent while it is filled, read the stored text.
    showing = true;
    QPlainTextEdit::setPlainText(stored.left(length));
    given = documentText();
    showing = false;

    QString noteText;
    if (shownInPart) {
        const QLocale locale;
        noteText = tr("Shown in part: the first %1 of %2 characters. An edit changes only what "
                      "it touches; the rest is kept as stored.")
                       .arg(locale.toString(length), locale.toString(stored.size()));
        if (!noteLabel) {
            noteLabel = new QLabel(this);
            noteLabel->setObjectName(QStringLiteral("longTextNote"));
            noteLabel->setWordWrap(true);
            noteLabel->setContentsMargins(4, 2, 4, 2);
            noteLabel->setAutoFillBackground(true);
        }
        noteLabel->setText(noteText);
        noteLabel->show();
    } else if (noteLabel) {
        noteLabel->hide();
    }
    setToolTip(noteText);
    placeNote();
}

QString LongTextField::toPlainText() const
{
    if (showing)
        return stored;
    const QString now = documentText();
    if (now == given)
        return stored;
    // What the edits touched lies between the longest start and end the field's text still
    // shares with what it was given; around it the stored text stands as it was.
    const qsizetype shorter = std::min(now.size(), given.size());
    qsizetype head = 0;
    while (head < shorter && now.at(head) == given.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head
           && now.at(now.size() - 1 - tail) == given.at(given.size() - 1 - tail))
        ++tail;
    QString touched = now.mid(head, now.size() - head - tail);
    touched.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    touched.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return stored.left(storedFromStart(head)) + touched + stored.mid(storedFromEnd(tail));
}

QLabel *LongTextField::note() const
{
    return noteLabel;
}

QString LongTextField::documentText() const
{
    return document()->toRawText();
}

qsizetype LongTextField::storedFromStart(qsizetype count) const
{
    qsizetype at = 0;
    for (qsizetype i = 0; i < count && at < shownEnd; ++i)
        at += isStoredLineEnd(stored, at, shownEnd) ? 2 : 1;
    return at;
}

qsizetype LongTextField::storedFromEnd(qsizetype count) const
{
    qsizetype at = shownEnd;
    for (qsizetype i = 0; i < count && at > 0; ++i)
        at -= at >= 2 && isStoredLineEnd(stored, at - 2, shownEnd) ? 2 : 1;
    return at;
}

void LongTextField::resizeEvent(QResizeEvent *event)
{
    // The viewport's resizes come here too, as when the scroll bar comes or goes.
    QPlainTextEdit::resizeEvent(event);
    placeNote();
}

void LongTextField::placeNote()
{
    // The note takes the bottom of the field's frame, right under the text. Its room changes
    // the text's, which may bring or take the scroll bar and so change the note's width: it
    // is placed again until it fits.
    if (placing) {
        placeAgain = true;
        return;
    }
    placing = true;
    const bool shown = noteLabel && !noteLabel->isHidden();
    int height = 0;
    for (int round = 0; round < 3; ++round) {
        placeAgain = false;
        height = shown
            ? std::min(noteLabel->heightForWidth(viewport()->width()), contentsRect().height() / 2)
            : 0;
        setViewportMargins(0, 0, 0, height);
        if (!placeAgain)
            break;
    }
    if (shown) {
        const QRect text = viewport()->geometry();
        noteLabel->setGeometry(text.left(), text.bottom() + 1, text.width(), height);
    }
    placing = false;
}
