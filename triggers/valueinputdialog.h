#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// Asks for one whole number or one decimal number as text. Anything that is not such a
// number cannot be typed or accepted; a decimal takes a dot, whatever the system's locale.
class ValueInputDialog : public QDialog
{
    Q_OBJECT

public:
    enum Kind { WholeNumber, DecimalNumber };

    ValueInputDialog(Kind kind, const QString &text, QWidget *parent = nullptr);
    ~ValueInputDialog() override;

    // The text as a number of the dialog's kind, or false when it is none.
    bool intValue(int *value) const;
    bool floatValue(float *value) const;

    // Run the dialog modally over the window; false when it is cancelled.
    static bool getInt(int current, int *value);
    static bool getFloat(float current, float *value);

    // The text a stored value starts the dialog with.
    static QString floatText(float value);

private:
    void updateAcceptable();

    Kind kind;
    QLabel *prompt = nullptr;
    QLineEdit *valueEdit = nullptr;
    QDialogButtonBox *buttons = nullptr;
};
