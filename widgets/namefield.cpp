/*
 * Keeps refused names out of a model while leaving them typed for the user to mend. A validator
 * wraps the rule and AttachNameRule ties it to a line edit, showing the reason as the text
 * changes. The delegate puts such fields into item views: setModelData writes only a name the rule
 * takes, and destroyEditor notes a refused one and queues the reopening of its row. setEditorData
 * then puts the noted name back into the new field, unless Escape had marked the old one as
 * dropped.
 */
#include "namefield.h"

#include <utility>

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace {

// Set on a field whose edit Escape dropped: its name is not kept.
const char *const droppedProperty = "nameRuleDropped";

// Null for an editor that is no line edit or has no name rule; the callers take that as a row for
// the standard delegate.
const NameValidator *nameValidatorOf(QWidget *editor)
{
    auto *field = qobject_cast<QLineEdit *>(editor);
    return field ? qobject_cast<const NameValidator *>(field->validator()) : nullptr;
}

} // namespace

NameValidator::NameValidator(NameRefusal refusal, QObject *parent)
    : QValidator(parent)
    , m_refusal(std::move(refusal))
{
}

// Never Invalid, which would make the line edit reject the keystroke: a user must be able to pass
// through refused names on the way to a good one.
QValidator::State NameValidator::validate(QString &input, int &) const
{
    return reason(input).isEmpty() ? Acceptable : Intermediate;
}

QString NameValidator::reason(const QString &text) const
{
    return m_refusal ? m_refusal(text.trimmed()) : QString();
}

// The validator is the field's child and goes with it. The reason is worked out once here for the
// text already present, then on each textChanged, which setText from code sends too.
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
    // Without a rule the field gets no validator, and that is how the other methods know to leave
    // it to the standard delegate.
    if (NameRefusal rule = field && m_ruleOf ? m_ruleOf(index) : NameRefusal())
        AttachNameRule(field, std::move(rule));
    return editor;
}

// The base class fills in the model's name first, so the refused one has to be set after it.
// Taking it clears the note, so it is restored once and the queued call in destroyEditor finds
// nothing left to do.
void NameRuleDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    QStyledItemDelegate::setEditorData(editor, index);
    auto *field = qobject_cast<QLineEdit *>(editor);
    if (!field || !m_refusedRow.isValid() || m_refusedRow != index)
        return;
    field->setText(std::exchange(m_refusedText, QString()));
    m_refusedRow = QPersistentModelIndex();
}

bool NameRuleDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Marked before the base class sees the key, since its handling of Escape closes the field and
    // leads to destroyEditor, which reads the mark.
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        object->setProperty(droppedProperty, true);
    return QStyledItemDelegate::eventFilter(object, event);
}

void NameRuleDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    const NameValidator *validator = nameValidatorOf(editor);
    auto *field = qobject_cast<QLineEdit *>(editor);
    // The view's viewport holds the field.
    QWidget *viewport = editor->parentWidget();
    QPointer<QAbstractItemView> view =
        qobject_cast<QAbstractItemView *>(viewport ? viewport->parentWidget() : nullptr);
    if (validator && view && index.isValid() && !editor->property(droppedProperty).toBool()
        && !validator->reason(field->text()).isEmpty()) {
        // Left with a refused name: the name stays typed, on its row, until taken or dropped.
        m_refusedRow = index;
        m_refusedText = field->text();
        auto *self = const_cast<NameRuleDelegate *>(this);
        // Queued because the view is still closing this field. By the time it runs the view may be
        // gone or the row removed, which the guarded pointer and persistent index show. A row that
        // no longer matches m_refusedRow means the name was already put back or another field was
        // refused since.
        QTimer::singleShot(0, self, [this, view, row = m_refusedRow] {
            if (row != m_refusedRow)
                return;
            // Back on its row (which closes a field opened on another), the field that opens
            // takes the name (setEditorData).
            if (view && view->isVisible() && row.isValid()) {
                view->setCurrentIndex(row);
                // Making the row current may already have opened its field, depending on the
                // view's edit triggers.
                if (!view->indexWidget(row))
                    view->edit(row);
            }
            // Clears what is left if no field opened, so the name can't turn up in a later edit of
            // the row.
            m_refusedRow = QPersistentModelIndex();
            m_refusedText.clear();
        });
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void NameRuleDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *field = qobject_cast<QLineEdit *>(editor);
    const NameValidator *validator = nameValidatorOf(editor);
    if (!validator) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // A refused name never reaches the row; the field that held it is closing already.
    if (!validator->reason(field->text()).isEmpty())
        return;
    // Stored as it was judged: " Oak " is checked and written as "Oak".
    model->setData(index, field->text().trimmed(), Qt::EditRole);
}
