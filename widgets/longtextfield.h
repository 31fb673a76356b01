#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

class QLabel;

// The multi-line field of every form that shows a stored text. Laying out a very long text,
// worst of all one without a break, holds the window for seconds to minutes, so a text longer
// than the field's screen can hold is shown in part, with a note under it that says so. An
// edit changes what it touches; everything else, shown or not, is kept as stored, character for
// character (line ends, separators and all).
class LongTextField : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit LongTextField(QWidget *parent = nullptr);

    // These stand for the editor's own, so that every caller goes through the stored text.
    // Shows the stored text, or its beginning; the field's signals go out as for the editor's
    // own, and what they read is already the stored text.
    void setPlainText(const QString &stored);
    // The stored text with the user's edits.
    QString toPlainText() const;

    // Whether the field shows only the beginning of the stored text.
    bool isShownInPart() const { return shownInPart; }
    // The note under the text; null until a text was first shown in part.
    QLabel *note() const;

    // The most characters a field can show at once: as many as fit on its screen in its font.
    static qsizetype shownLength(const QWidget *field);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The document's characters, one for one: a paragraph separator for every line end.
    QString documentText() const;
    // Where in the stored text the shown part's first (or, from the end, last) count characters
    // end: the document holds a stored "\r\n" as one separator.
    qsizetype storedFromStart(qsizetype count) const;
    qsizetype storedFromEnd(qsizetype count) const;
    void placeNote();

    QPointer<QLabel> noteLabel;
    QString stored;
    // The length of the stored text's part that is shown, and the document as it showed it.
    qsizetype shownEnd = 0;
    QString given;
    bool shownInPart = false;
    bool showing = false;
    bool placing = false;
    bool placeAgain = false;
};
