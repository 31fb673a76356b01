/*
 * Sorts the cells of a square table by position and gives each sort its own drawing and editor:
 * the diagonal stays blank, row 0 and column 0 hold names, the rest relations. Painting, the name
 * rule and the editor methods take the sort from kindOf, so they agree on what a cell is. An edit
 * runs from createEditor through setEditorData to setModelData, which writes the model and then
 * tells the matrix, if one is set.
 */
#include "teammatrixdelegate.h"

#include "namerule.h"
#include "scenenamewalk.h"
#include "teamrelationmatrix.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>

namespace {

enum class CellKind { Diagonal, Name, Relation };

// The diagonal is tested first, so the corner (0, 0) counts as Diagonal and not as a name: it is
// neither drawn nor edited.
CellKind kindOf(const QModelIndex &index)
{
    if (index.row() == index.column())
        return CellKind::Diagonal;
    if (index.row() == 0 || index.column() == 0)
        return CellKind::Name;
    return CellKind::Relation;
}

// A missing cell (a column added after its row) reads as Neutral.
int relationOf(const QModelIndex &index)
{
    return index.data(Qt::EditRole).toInt();
}

// The pixmaps are made on the first call, not at program start, because a QPixmap needs the
// application object. Any value but 0 and 1 gets the null pixmap, for which paint draws nothing.
const QPixmap &relationPixmap(int value)
{
    static const QPixmap neutral(TeamMatrixDelegate::neutralIcon());
    static const QPixmap enemy(TeamMatrixDelegate::enemyIcon());
    static const QPixmap none;
    return value == 0 ? neutral : value == 1 ? enemy : none;
}

} // namespace

TeamMatrixDelegate::TeamMatrixDelegate(QObject *parent)
    : NameRuleDelegate(
        [](const QModelIndex &index) -> NameRefusal {
            // An empty refusal leaves the cell without a name rule; relation cells are edited by a
            // combo box instead.
            if (kindOf(index) != CellKind::Name)
                return {};
            return [](const QString &name) {
                return NameRule::sceneName(SceneNameKind::Team, name, {});
            };
        },
        parent)
{
}

void TeamMatrixDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    switch (kindOf(index)) {
    case CellKind::Diagonal:
        return;
    case CellKind::Name:
        QStyledItemDelegate::paint(painter, option, index);
        return;
    case CellKind::Relation: {
        const QPixmap &pixmap = relationPixmap(relationOf(index));
        if (pixmap.isNull())
            return;
        painter->save();
        painter->drawPixmap(option.rect.topLeft(), pixmap);
        painter->restore();
        return;
    }
    }
}

QSize TeamMatrixDelegate::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // Only row 0 swaps the sides: a title measuring 60 by 14 asks for a cell 14 wide and 60 high.
    // The font is the table's, so without tableView the base hint is used.
    if (index.row() != 0 || !tableView)
        return QStyledItemDelegate::sizeHint(option, index);
    const QRect text = QFontMetrics(tableView->font()).boundingRect(index.data().toString());
    return QSize(text.height(), text.width());
}

QWidget *TeamMatrixDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    switch (kindOf(index)) {
    case CellKind::Diagonal:
        return nullptr;
    case CellKind::Name: {
        QWidget *editor = NameRuleDelegate::createEditor(parent, option, index);
        if (editor)
            editor->setFocusPolicy(Qt::StrongFocus);
        return editor;
    }
    case CellKind::Relation: {
        auto *combo = new QComboBox(parent);
        // The order of the entries is the stored value: index 0 is Neutral and 1 is Enemy.
        // setEditorData and setModelData use index and value interchangeably.
        combo->addItem(QIcon(neutralIcon()),
                       QCoreApplication::translate("TeamMatrixDelegate", "Neutral"));
        combo->addItem(QIcon(enemyIcon()),
                       QCoreApplication::translate("TeamMatrixDelegate", "Enemy"));
        return combo;
    }
    }
    return nullptr;
}

void TeamMatrixDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    switch (kindOf(index)) {
    case CellKind::Diagonal:
        return;
    case CellKind::Name:
        NameRuleDelegate::setEditorData(editor, index);
        return;
    case CellKind::Relation:
        // A stored 2 is past the last entry, so the combo box ends up with index -1, which
        // setModelData takes as no choice.
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentIndex(relationOf(index));
        return;
    }
}

void TeamMatrixDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    switch (kindOf(index)) {
    case CellKind::Diagonal:
        return;
    case CellKind::Name: {
        auto *line = qobject_cast<QLineEdit *>(editor);
        const auto *rule = line ? qobject_cast<const NameValidator *>(line->validator()) : nullptr;
        const QString name = line ? line->text().trimmed() : QString();
        // An editor opens on every move of the current cell: only a new name is an edit; a
        // refused one never reaches the matrix.
        if (!line || name == index.data().toString() || (rule && !rule->reason(name).isEmpty()))
            return;
        // Row and column titles name the same team.
        model->setData(model->index(index.column(), index.row()), name);
        model->setData(index, name);
        // The model is written directly, so the dialog learns of the edit only through this call;
        // the early return above keeps an unchanged name from raising the flag.
        if (matrix)
            matrix->markModified();
        return;
    }
    case CellKind::Relation: {
        auto *combo = qobject_cast<QComboBox *>(editor);
        // A value without an entry (a stored 2) stays unless an entry is chosen.
        if (!combo || combo->currentIndex() < 0 || combo->currentIndex() == relationOf(index))
            return;
        // Only this direction changes: setting row 1, column 2 leaves row 2, column 1 as it was.
        model->setData(index, combo->currentIndex(), Qt::EditRole);
        if (matrix)
            matrix->markModified();
        return;
    }
    }
}

void TeamMatrixDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
