/*
 * Edits one text in either of two fields and keeps m_text equal to what the field in use holds.
 * Each change runs through a slot into setCurrentText(), which also rebuilds the path preview, so
 * getString() can read the answer from m_text once the dialog has ended. setNameRule() is a
 * separate step after construction, which getString() does not take; it ties the OK button to a
 * check of the one-line field.
 */
#include "stringinputdialog.h"

#include "namefield.h"
#include "ui_stringinputdialog.h"
#include "windowhelpers.h"

#include <QLabel>
#include <QPushButton>
#include <QTextCursor>

StringInputDialog::StringInputDialog(bool singleLine, bool showFinalPath, const QString &prompt,
                                     const QString &defaultText, const QString &pathCaption,
                                     const QString &pathPrefix, const QString &pathSuffix,
                                     QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::StringInputDialog)
{
    // setupUi() also connects the slots named after a field and its signal, so renaming a field in
    // the form or a slot here cuts the link.
    ui->setupUi(this);
    m_text = defaultText;
    ui->inputBox->setVisible(singleLine);
    ui->inputTextEdit->setVisible(!singleLine);
    ui->titleText->setText(prompt);
    // Only the field in use is filled: a line edit would cut a long text, and lay it out.
    if (singleLine)
        ui->inputBox->setText(defaultText);
    else
        ui->inputTextEdit->setPlainText(defaultText);
    m_pathPrefix = pathPrefix;
    m_pathSuffix = pathSuffix;
    ui->finalPathLabel->setVisible(showFinalPath);
    ui->finalPathText->setVisible(showFinalPath);
    ui->finalPathLabel->setText(pathCaption);
    // Filling the field above may already have run setCurrentText() with both path parts still
    // empty, so the preview is built again here.
    ui->finalPathText->setText(m_pathPrefix + m_text + m_pathSuffix);
    // Typing goes into the text at once, never onto the buttons.
    if (singleLine) {
        ui->inputBox->selectAll();
        ui->inputBox->setFocus(Qt::OtherFocusReason);
    } else {
        ui->inputTextEdit->moveCursor(QTextCursor::End);
        ui->inputTextEdit->setFocus(Qt::OtherFocusReason);
    }
    adjustSize();
}

StringInputDialog::~StringInputDialog()
{
    delete ui;
}

void StringInputDialog::setNameRule(std::function<QString(const QString &)> refusal)
{
    auto *reason = new QLabel(this);
    reason->setObjectName(QStringLiteral("refusalText"));
    reason->setWordWrap(true);
    reason->setTextFormat(Qt::PlainText);
    // Under the field, above the buttons.
    ui->gridLayout->removeWidget(ui->buttonBox);
    ui->gridLayout->addWidget(reason, 5, 0);
    ui->gridLayout->addWidget(ui->buttonBox, 6, 0);
    NameValidator *validator = AttachNameRule(ui->inputBox, std::move(refusal), reason);
    QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    const auto allow = [ok, validator](const QString &text) {
        if (ok)
            ok->setEnabled(validator->reason(text).isEmpty());
    };
    connect(ui->inputBox, &QLineEdit::textChanged, this, allow);
    // textChanged reports later changes only, so the default text is judged once here; otherwise a
    // refused default could be confirmed untouched.
    allow(ui->inputBox->text());
    adjustSize();
}

QMap<int, QString> StringInputDialog::getString(bool singleLine, bool showFinalPath, QString prompt,
                                                QString defaultText, QString pathCaption,
                                                QString pathPrefix, QString pathSuffix)
{
    auto *dialog = new StringInputDialog(singleLine, showFinalPath, prompt, defaultText,
                                         pathCaption, pathPrefix, pathSuffix, DialogParent());
    const int result = dialog->exec();
    QMap<int, QString> answer;
    // Accepted is 1 and Rejected is 0, so cancelling with the default "a" gives one entry, key 0
    // with "a", whatever was typed.
    if (result == QDialog::Accepted)
        answer.insert(1, dialog->m_text);
    else
        answer.insert(result, defaultText);
    delete dialog;
    return answer;
}

void StringInputDialog::on_inputBox_textChanged(const QString &text)
{
    setCurrentText(text);
}

void StringInputDialog::on_inputTextEdit_textChanged()
{
    setCurrentText(ui->inputTextEdit->toPlainText());
}

void StringInputDialog::setCurrentText(const QString &text)
{
    m_text = text;
    // With prefix "maps/" and suffix ".txt", typing "a" shows "maps/a.txt".
    ui->finalPathText->setText(m_pathPrefix + m_text + m_pathSuffix);
}
