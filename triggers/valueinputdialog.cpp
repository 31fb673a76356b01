/*
 * Turns typed text into an int or a float, written in the C locale's notation. The validator
 * limits the characters as they are typed, but unfinished text such as "-" or "1e" passes it, so
 * each change is parsed again and OK is enabled only while that parse succeeds. The static
 * functions start the dialog with the current value, run it and parse the accepted text for the
 * caller.
 */
#include "valueinputdialog.h"

#include "windowhelpers.h"

#include <cmath>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

ValueInputDialog::ValueInputDialog(Kind valueKind, const QString &text, QWidget *parent)
    : QDialog(parent)
    , kind(valueKind)
{
    setWindowTitle(tr("Enter a Value"));
    prompt = new QLabel(kind == WholeNumber ? tr("A whole number:")
                                            : tr("A number (with a dot before any decimals):"),
                        this);
    valueEdit = new QLineEdit(this);
    valueEdit->setObjectName(QStringLiteral("valueEdit"));
    // Only what can still become a number of the kind may be typed.
    const QString pattern = kind == WholeNumber
        ? QStringLiteral("[+-]?[0-9]*")
        : QStringLiteral("[+-]?[0-9]*\\.?[0-9]*([eE][+-]?[0-9]*)?");
    valueEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(pattern), valueEdit));
    valueEdit->setText(text);
    valueEdit->selectAll();
    prompt->setBuddy(valueEdit);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(valueEdit, &QLineEdit::textChanged, this, &ValueInputDialog::updateAcceptable);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(valueEdit);
    layout->addWidget(buttons);
    // The start text was set before textChanged was connected, so OK gets its first state here,
    // once the buttons exist.
    updateAcceptable();
}

ValueInputDialog::~ValueInputDialog() = default;

// Digits alone are not enough: 2147483648 passes the validator but overflows an int, so this
// returns false and leaves *value untouched. A null value only tests the text.
bool ValueInputDialog::intValue(int *value) const
{
    bool ok = false;
    const int parsed = QLocale::c().toInt(valueEdit->text(), &ok);
    if (ok && value)
        *value = parsed;
    return ok;
}

bool ValueInputDialog::floatValue(float *value) const
{
    bool ok = false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const float parsed = c.toFloat(valueEdit->text(), &ok);
    // Out of range, toFloat gives infinity and says so; the game reads finite values only.
    ok = ok && std::isfinite(parsed);
    if (ok && value)
        *value = parsed;
    return ok;
}

void ValueInputDialog::updateAcceptable()
{
    const bool acceptable = kind == WholeNumber ? intValue(nullptr) : floatValue(nullptr);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(acceptable);
}

QString ValueInputDialog::floatText(float value)
{
    // The shortest text that reads back as the same float: 0.1, not 0.100000001.
    const QLocale c = QLocale::c();
    QString text;
    for (int digits = 1; digits <= 9; ++digits) {
        text = c.toString(double(value), 'g', digits);
        if (c.toFloat(text) == value)
            break;
    }
    return text;
}

// *value is written only when the dialog is accepted and its text parses; after Cancel the
// caller's number stands.
bool ValueInputDialog::getInt(int current, int *value)
{
    ValueInputDialog dialog(WholeNumber, QString::number(current), DialogParent());
    return dialog.exec() == QDialog::Accepted && dialog.intValue(value);
}

bool ValueInputDialog::getFloat(float current, float *value)
{
    ValueInputDialog dialog(DecimalNumber, floatText(current), DialogParent());
    return dialog.exec() == QDialog::Accepted && dialog.floatValue(value);
}
