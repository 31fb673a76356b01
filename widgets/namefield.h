#pragma once

#include <functional>

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QValidator>

class QLabel;
class QLineEdit;

// Why a typed name cannot be taken, empty when it can (a NameRule with its kind's uses bound).
using NameRefusal = std::function<QString(const QString &)>;

// A field's validator for a name rule: a refused name is "intermediate", so the field keeps it
// typed and neither Return nor an item view's commit takes it. The text is judged trimmed, as
// it is taken.
class NameValidator : public QValidator
{
    Q_OBJECT

public:
    NameValidator(NameRefusal refusal, QObject *parent);

    State validate(QString &input, int &pos) const override;
    QString reason(const QString &text) const;

private:
    NameRefusal m_refusal;
};

// Puts the rule on the field. While the typed name is refused its reason is the field's tool
// tip, shown beside it, and the text of reasonLabel when one is given.
NameValidator *AttachNameRule(QLineEdit *field, NameRefusal refusal, QLabel *reasonLabel = nullptr);

// Item views' names edited in place: rows that have a rule get a field with it, and only a
// name the rule takes reaches the model (trimmed). A field left with a refused name (another
// row or widget clicked) opens again on its row with the name typed; Escape drops it.
class NameRuleDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // The rule of a row; an empty function for a row edited as the standard delegate does.
    using RuleOf = std::function<NameRefusal(const QModelIndex &)>;

    NameRuleDelegate(RuleOf ruleOf, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    RuleOf m_ruleOf;
    // The row whose field closed on a refused name, and that name, until the field opens again.
    mutable QPersistentModelIndex m_refusedRow;
    mutable QString m_refusedText;
};
