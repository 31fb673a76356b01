#include "namefield.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolTip>

NameValidator::NameValidator(NameRefusal refusal, QObject *parent)
    : QValidator(parent)
    , m_refusal(std::move(refusal))
{
}

QValidator::State NameValidator::validate(QString &input, int &) const
{
    return reason(input).isEmpty() ? Acceptable : Intermediate;
}

QString NameValidator::reason(const QString &text) const
{
    return m_refusal ? m_refusal(text.trimmed()) : QString();
}

NameValidator *AttachNameRule(QLineEdit *field, NameRefusal refusal, QLabel *reasonLabel)
{
    auto *validator = new NameValidator(std::move(refusal), field);
    field->setValidator(validator);
    const auto show = [field, validator, reasonLabel](const QString &text) {
        const QString why = validator->reason(text);
        field->setToolTip(why);
        if (reasonLabel) {
            reasonLabel->setText(why);
            reasonLabel->setVisible(!why.isEmpty());
        }
        // A field in a row has no room for a label: the reason stands beside it.
        if (why.isEmpty())
            QToolTip::hideText();
        else if (!reasonLabel && field->isVisible())
            QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), why, field);
    };
    QObject::connect(field, &QLineEdit::textChanged, field, show);
    show(field->text());
    return validator;
}

NameRuleDelegate::NameRuleDelegate(RuleOf ruleOf, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_ruleOf(std::move(ruleOf))
{
}

QWidget *NameRuleDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto *field = qobject_cast<QLineEdit *>(editor);
    if (NameRefusal rule = field && m_ruleOf ? m_ruleOf(index) : NameRefusal())
        AttachNameRule(field, std::move(rule));
    return editor;
}

void NameRuleDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *field = qobject_cast<QLineEdit *>(editor);
    const auto *validator =
        field ? qobject_cast<const NameValidator *>(field->validator()) : nullptr;
    if (!validator) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // A refused name never reaches the row; the field that held it is closing already.
    if (!validator->reason(field->text()).isEmpty())
        return;
    model->setData(index, field->text().trimmed(), Qt::EditRole);
}
