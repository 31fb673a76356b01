#include "stringinputdialog.h"

#include "ui_stringinputdialog.h"
#include "windowhelpers.h"

#include <QTextCursor>

StringInputDialog::StringInputDialog(bool singleLine, bool showFinalPath, const QString &prompt,
                                     const QString &defaultText, const QString &pathCaption,
                                     const QString &pathPrefix, const QString &pathSuffix,
                                     QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::StringInputDialog)
{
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

QMap<int, QString> StringInputDialog::getString(bool singleLine, bool showFinalPath, QString prompt,
                                                QString defaultText, QString pathCaption,
                                                QString pathPrefix, QString pathSuffix)
{
    auto *dialog = new StringInputDialog(singleLine, showFinalPath, prompt, defaultText,
                                         pathCaption, pathPrefix, pathSuffix, DialogParent());
    const int result = dialog->exec();
    QMap<int, QString> answer;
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
    ui->finalPathText->setText(m_pathPrefix + m_text + m_pathSuffix);
}
