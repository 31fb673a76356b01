#pragma once

#include <QPointer>
#include <QWidgetAction>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QMenu;
class QSpinBox;

// A menu entry that holds a value editor: a check box, a whole-number or decimal spin box or a
// line of text. Finishing an edit (Enter, leaving the field, a click on the box) chooses the
// entry once, as a click on a plain entry would.
class VariableWidgetAction : public QWidgetAction
{
    Q_OBJECT

public:
    explicit VariableWidgetAction(QObject *parent);
    ~VariableWidgetAction() override;

    // 0 check box, 1 whole number, 2 decimal, 3 text; any other type gives no editor.
    void createEditor(int valueType);
    // The property on the action and on its editor, so that either carries it.
    void setEditorProperty(const char *name, const QVariant &value);

    int valueType = -1;
    QCheckBox *checkBox = nullptr;
    QSpinBox *spinBox = nullptr;
    QDoubleSpinBox *doubleSpinBox = nullptr;
    QLineEdit *lineEdit = nullptr;
    // The menu the entry stands in; set by whoever shows it. A finished edit makes the entry
    // that menu's active action and closes it.
    QPointer<QMenu> ownerMenu;

public slots:
    void lineEditReturnPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *container = nullptr;
    // Cleared when the entry is chosen, set again when its editor is shown: the focus that the
    // closing menu takes away must not choose it a second time.
    bool armed = true;
};
