#pragma once

#include <functional>

#include <QDialog>
#include <QMap>

namespace Ui {
class StringInputDialog;
}

// Asks for one text, on one line or in a multi-line box, optionally with a live preview of
// the file path it will produce: prefix, the text as typed, suffix.
class StringInputDialog : public QDialog
{
    Q_OBJECT

public:
    StringInputDialog(bool singleLine, bool showFinalPath, const QString &prompt,
                      const QString &defaultText, const QString &pathCaption,
                      const QString &pathPrefix, const QString &pathSuffix, QWidget *parent);
    ~StringInputDialog() override;

    // The rule a one-line name follows: while the typed text is refused, OK is disabled and
    // the reason stands under the field ("refusalText"), the text kept as typed.
    void setNameRule(std::function<QString(const QString &)> refusal);

    // Runs the dialog modally over the main window. The one entry's key is 1 for OK, with
    // the text entered; otherwise the dialog's result code, with defaultText.
    static QMap<int, QString> getString(bool singleLine, bool showFinalPath, QString prompt,
                                        QString defaultText, QString pathCaption,
                                        QString pathPrefix, QString pathSuffix);

private slots:
    void on_inputBox_textChanged(const QString &text);
    void on_inputTextEdit_textChanged();

private:
    void setCurrentText(const QString &text);

    QString m_text;
    QString m_pathPrefix;
    QString m_pathSuffix;
    Ui::StringInputDialog *ui;
};
