/*
 * Shows and edits story variables, choosing the editor by column first and then by value type.
 * Names in column 0 get a line edit with a naming rule, float values get one with a number
 * validator, and the rest goes to the base class. Floats are shown, loaded and parsed in the C
 * locale throughout, so text from one step can be read by the next.
 */
#include "storyvariabledelegate.h"

#include "namefield.h"
#include "namerule.h"

#include <QDoubleValidator>
#include <QLineEdit>

namespace {

bool holdsFloat(const QModelIndex &index)
{
    return index.data(Qt::EditRole).typeId() == QMetaType::Float;
}

} // namespace

QString StoryVariableDelegate::floatText(float value)
{
    // Six digits are enough for 0.1, which gives "0.1". 16777216 fails at six and seven digits,
    // which read back as 16777200 and 16777220, and succeeds at eight. Nine digits identify every
    // finite float, so the fallback needs no test.
    for (int precision = 6; precision < 9; ++precision) {
        const QString text = QString::number(value, 'g', precision);
        if (text.toFloat() == value)
            return text;
    }
    return QString::number(value, 'g', 9);
}

QString StoryVariableDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (value.typeId() == QMetaType::Float)
        return floatText(value.toFloat());
    return QStyledItemDelegate::displayText(value, locale);
}

QWidget *StoryVariableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    if (index.column() == 0) {
        // A name follows the story variables' rule, as their rename does; another row's name is
        // taken, the row's own is no rename.
        auto *editor = new QLineEdit(parent);
        // A persistent index follows its row if others are inserted or removed while the editor is
        // open. If the row itself goes, model() is null and the loop below finds no clash.
        const QPersistentModelIndex row(index);
        const QString shown = index.data(Qt::DisplayRole).toString();
        AttachNameRule(editor, [row, shown](const QString &name) {
            if (name == shown)
                return QString();
            // An empty string means that the name is accepted; other text is the reason for
            // refusing it.
            return NameRule::storyVariable(name, [&row](const QString &other) {
                const QAbstractItemModel *model = row.model();
                for (int i = 0; model && i < model->rowCount(); ++i) {
                    if (i != row.row() && model->index(i, 0).data().toString() == other)
                        return true;
                }
                return false;
            });
        });
        return editor;
    }
    if (!holdsFloat(index))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *editor = new QLineEdit(parent);
    auto *validator = new QDoubleValidator(editor);
    validator->setLocale(QLocale::c());
    // floatText can produce an exponent, as in 1e+20, so the validator has to accept that form.
    validator->setNotation(QDoubleValidator::ScientificNotation);
    editor->setValidator(validator);
    return editor;
}

void StoryVariableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (line && holdsFloat(index)) {
        line->setText(floatText(index.data(Qt::EditRole).toFloat()));
        return;
    }
    // This also fills the name editor, through the line edit's text property.
    QStyledItemDelegate::setEditorData(editor, index);
}

void StoryVariableDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                         const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (line && index.column() == 0) {
        // A refused name never reaches the row.
        const auto *rule = qobject_cast<const NameValidator *>(line->validator());
        // An editor without a NameValidator has no rule to break, so its text is stored.
        if (!rule || rule->reason(line->text()).isEmpty())
            model->setData(index, line->text().trimmed(), Qt::EditRole);
        return;
    }
    if (line && holdsFloat(index)) {
        bool ok = false;
        const float value = line->text().trimmed().toFloat(&ok);
        // Text that is no number (or out of range) leaves the old value.
        if (ok && qIsFinite(value))
            model->setData(index, QVariant(value), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}
