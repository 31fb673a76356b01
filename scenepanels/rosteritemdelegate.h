#pragma once

#include <memory>

#include <QStyledItemDelegate>

class RosterOverrideTable;

namespace ruravor {
class TsBlock;
}

// The "Prerequisites" column of the roster override table. Asked for an editor, it edits the
// row's hiring prerequisites in the trigger popup instead and gives the cell no editor.
class RosterItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int PrerequisitesColumn = 3;

    explicit RosterItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *, const QModelIndex &) const override { }
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override { }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &,
                     const QModelIndex &) override
    {
        return false;
    }

    // Stores an accepted block as the prerequisites of the row's character: the cell's icon
    // follows it, the row is checked when it holds a call, and the scene properties dialog's
    // block of that id is replaced by a copy.
    void applyPrerequisites(const QModelIndex &index, const ruravor::TsBlock &block) const;

    static QString scriptIcon() { return QStringLiteral(":images/resources/script.png"); }
    static QString scriptBlockIcon()
    {
        return QStringLiteral(":images/resources/script-block.png");
    }

    RosterOverrideTable *table = nullptr;

private:
    // Edits a copy of block (null: none yet) in the trigger popup; the edited block when the
    // popup is accepted, null when it is not.
    std::unique_ptr<ruravor::TsBlock> runConditionsPopup(const ruravor::TsBlock *block) const;

    // The popup runs its own event loop, in which the view may ask again.
    mutable bool m_busy = false;
};
