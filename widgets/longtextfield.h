#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QString>

class QAbstractScrollArea;
class QLabel;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

// Shows a stored text in a multi-line text field. Laying out a very long text, worst of all
// one without a break, holds the window for seconds to minutes, and the field can never show
// more than its screen holds at once: a longer text is shown in part, and a note under the
// field says so and gives the text's length. text() gives the stored text back unchanged until
// the user edits the field; an edited field holds only what it showed, and that is its text.
class LongTextField
{
    Q_DECLARE_TR_FUNCTIONS(LongTextField)

public:
    explicit LongTextField(QTextEdit *field);
    explicit LongTextField(QPlainTextEdit *field);
    LongTextField(const LongTextField &) = delete;
    LongTextField &operator=(const LongTextField &) = delete;

    // Puts the stored text, or its beginning, into the field as plain text; the field's signals
    // go out as for setPlainText.
    void show(const QString &stored);
    // The stored text while the field still shows what show() put there, else the field's text.
    QString text() const;
    // Whether the field shows only the beginning of the stored text.
    bool isShownInPart() const { return shownInPart; }
    // The note under the field; null until a text was first shown in part.
    QLabel *note() const { return noteLabel; }

    // The most characters a field can show at once: as many as fit on its screen in its font.
    static qsizetype shownLength(const QWidget *field);

private:
    QString fieldText() const;
    void setFieldText(const QString &text);
    void showNote(const QString &text);

    QPointer<QTextEdit> textEdit;
    QPointer<QPlainTextEdit> plainTextEdit;
    QAbstractScrollArea *field = nullptr;
    QPointer<QLabel> noteLabel;
    QString stored;
    QString shown;
    bool shownInPart = false;
    bool showing = false;
};
